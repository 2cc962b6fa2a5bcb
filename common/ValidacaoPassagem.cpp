// Passage and critique recording, and the lookups the monitor makes on every event.
#include "GravaLog.h"
#include "Validacao.h"
#include "Db.h"
#include "ValidacaoInterno.h"

#include <QDebug>
#include <QSqlError>

namespace velmor {

using namespace validacao;

namespace {

bool soDigitos(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

Rec_Critica TdmValidacoes::Validacao_Carregar_Critica(const QString &auxCritica)
{
    return carregarCritica(auxCritica, nullptr);
}

void TdmValidacoes::lembrarCriticas(bool ligado)
{
    m_lembrarCriticas = ligado;
    m_criticas.clear();
}

Rec_Critica TdmValidacoes::carregarCritica(const QString &auxCritica, bool *lida)
{
    if (m_lembrarCriticas) {
        const auto it = m_criticas.constFind(auxCritica);
        if (it != m_criticas.constEnd()) {
            if (lida)
                *lida = true;
            return it.value();
        }
    }
    Rec_Critica c;
    const Resultado r = executar(QStringLiteral("SELECT DS_CRITICA_CRT, CD_COR_AVISO_CRT, TP_PASSAGEM_CRT "
                                                "FROM CRITICAS WHERE SG_CRITICA_CRT = ?"),
                                 {auxCritica});
    if (lida)
        *lida = r.ok;
    if (!r.ok)
        logSql(r, QStringLiteral("HjfgrU"));
    else if (r.count() == 1)
        c = {r.texto(0, 0), r.texto(0, 1), r.texto(0, 2)};
    if (r.ok && m_lembrarCriticas)
        m_criticas.insert(auxCritica, c);
    return c;
}

bool TdmValidacoes::Validacao_GRAVA_Critica_DD(const QString &auxid_codigo_eqp, const QString &auxRele)
{
    const int n = leitorValido(auxRele, 4);
    if (n == 0)
        return true;
    const Resultado r = executar(
        QStringLiteral("SELECT IC_GRAVA%1_DD_EQP FROM EQUIPAMENTOS WHERE ID_CODIGO_EQP = ?").arg(n),
        {numero(auxid_codigo_eqp)});
    if (!r.ok) {
        logSql(r, QStringLiteral("jhswq@"));
        return true;
    }
    for (int i = 0; i < r.count(); ++i)
        if (r.texto(i, 0) == QLatin1String("N"))
            return false;
    return true;
}

bool TdmValidacoes::Validacao_Gravar_Passagem(const QString &auxID_CODIGO_PES_PAS, const QString &auxID_CODIGO_DSP_PAS,
                                              const QString &auxID_CODIGO_EQP_PAS, const QString &auxIC_TIPO_PESSOA_PAS,
                                              const QString &auxCD_CRITICA_PAS, const QString &auxNR_LEITOR_PAS,
                                              const QString &auxIC_SENTIDO_PAS, const QString &auxTP_EVENTO_PAS,
                                              const QString &auxID_EVENTO_PAS, const QString &auxTS_EVENTO_PAS,
                                              const QString &auxCtrlVaga)
{
    Q_UNUSED(auxID_EVENTO_PAS); // the device's own event number is not kept
    bool lida = false;
    const Rec_Critica critica = carregarCritica(auxCD_CRITICA_PAS, &lida);
    if (!lida) {
        // Without its critique the event's table is unknown: it is reported as not recorded,
        // rather than taken for a critique that records nothing.
        qWarning().noquote() << "Passagem não gravada: crítica" << auxCD_CRITICA_PAS << "não lida; pessoa"
                             << auxID_CODIGO_PES_PAS << "equipamento" << auxID_CODIGO_EQP_PAS << "evento"
                             << auxTS_EVENTO_PAS;
        return false;
    }
    return gravarPassagemTabela(critica, auxID_CODIGO_PES_PAS, auxID_CODIGO_DSP_PAS, auxID_CODIGO_EQP_PAS,
                                auxIC_TIPO_PESSOA_PAS, auxCD_CRITICA_PAS, auxNR_LEITOR_PAS, auxIC_SENTIDO_PAS,
                                auxTP_EVENTO_PAS, auxTS_EVENTO_PAS, auxCtrlVaga);
}

bool TdmValidacoes::gravarPassagemTabela(const Rec_Critica &critica, const QString &pes, const QString &dsp,
                                         const QString &eqp, const QString &tipoPessoa, const QString &codCritica,
                                         const QString &leitor, const QString &sentido, const QString &tpEvento,
                                         const QString &tsEvento, const QString &ctrlVaga)
{
    if (critica.auxTpPassagem == QLatin1String("P")) {
        // A granted passage and its credential's last direction are written in one
        // transaction: one flush to disk per event instead of two. Inside a caller's
        // transaction they already commit together, and nothing here is undone but a failed
        // insert, which wrote nothing.
        const bool ok = codCritica == QLatin1String("OK");
        const bool transacao = ok && Db::transactionDepth(m_db) == 0 && Db::begin(m_db);
        const Resultado ins = executar(
            QStringLiteral("INSERT INTO PASSAGEM (ID_CODIGO_PES_PAS, ID_CODIGO_DSP_PAS, ID_CODIGO_EQP_PAS, "
                           "IC_TIPO_PESSOA_PAS, CD_CRITICA_PAS, NR_LEITOR_PAS, IC_SENTIDO_PAS, TP_EVENTO_PAS, "
                           "TS_EVENTO_PAS, TS_CADASTRO_PAS) VALUES (?, ?, ?, ?, ?, ?, ?, ?, STR_TO_DATE(?, ")
                + kFormatoEvento + QStringLiteral("), NOW())"),
            {numero(pes), numero(dsp), numero(eqp), tipoPessoa, codCritica, numero(leitor), sentido, tpEvento,
             tsEvento});
        // Never dropped in silence: the log holds the statement, the console the values.
        auto perdida = [&](const Resultado &r, const QString &erro) {
            logSql(r, QStringLiteral("KtuGa5"));
            qWarning().noquote() << "PASSAGEM não gravada:" << erro << "pessoa" << pes << "dispositivo" << dsp
                                 << "equipamento" << eqp << "critica" << codCritica << "leitor" << leitor
                                 << "evento" << tsEvento;
        };
        if (!ins.ok) {
            if (transacao)
                Db::rollback(m_db);
            perdida(ins, ins.erro);
            return false;
        }
        if (ok) {
            const bool vaga = ctrlVaga == QLatin1String("S") && tpEvento == QLatin1String("ON");
            const Resultado upd = vaga
                ? executar(QStringLiteral("UPDATE DISPOSITIVOS SET IC_ULT_SENTIDO_DSP = ?, TS_ULTIMO_ACESSO_DSP = NOW(), "
                                          "IC_ULT_SENTIDO_VAGA_DSP = ? WHERE ID_CODIGO_DSP = ?"),
                           {sentido, sentido, numero(dsp)})
                : executar(QStringLiteral("UPDATE DISPOSITIVOS SET IC_ULT_SENTIDO_DSP = ?, TS_ULTIMO_ACESSO_DSP = NOW() "
                                          "WHERE ID_CODIGO_DSP = ?"),
                           {sentido, numero(dsp)});
            if (!upd.ok)
                logSql(upd, QStringLiteral("SlavaU"));   // the passage stays recorded
            if (transacao && !Db::commit(m_db)) {
                const QString erro = m_db.lastError().text();
                Db::rollback(m_db);
                perdida(ins, erro);
                return false;
            }
        }
        return true;
    }
    if (critica.auxTpPassagem == QLatin1String("D")) {
        if (codCritica == QLatin1String("DD") && !Validacao_GRAVA_Critica_DD(eqp, leitor))
            return true;
        const Resultado ins = executar(
            QStringLiteral("INSERT INTO PASSAGEM_DIVERSOS (ID_CODIGO_EQP_PAD, ID_PESSOA_PAD, CD_CRITICA_PAD, "
                           "NR_LEITOR_PAD, IC_SENTIDO_PAD, CD_DISPOSITIVO_PAD, TP_EVENTO_PAD, TS_EVENTO_PAD, "
                           "TS_CADASTRO_PAD) VALUES (?, ?, ?, ?, ?, ?, ?, STR_TO_DATE(?, ")
                + kFormatoEvento + QStringLiteral("), NOW())"),
            {numero(eqp), soDigitos(pes) ? QVariant(pes.toLongLong()) : QVariant(qlonglong(0)), codCritica,
             numero(leitor), sentido, dsp, tpEvento, tsEvento});
        if (!ins.ok) {
            logSql(ins, QStringLiteral("KtuDIV"));
            qWarning().noquote() << "PASSAGEM_DIVERSOS não gravada:" << ins.erro << "dispositivo" << dsp
                                 << "equipamento" << eqp << "critica" << codCritica << "leitor" << leitor
                                 << "evento" << tsEvento;
            return false;
        }
        return true;
    }
    return true;
}

// The device event already recorded among the other events (a log read twice).
TdmValidacoes::Resultado TdmValidacoes::diversoGravado(const QString &serial, const QString &tsEvento)
{
    return executar(QStringLiteral("SELECT ID_CODIGO_PAD FROM PASSAGEM_DIVERSOS WHERE CD_DISPOSITIVO_PAD = ? "
                                   "AND TS_EVENTO_PAD = STR_TO_DATE(?, ")
                        + kFormatoEvento + QStringLiteral(") LIMIT 1"),
                    {serial, tsEvento});
}

TPass_Val TdmValidacoes::Validacao_Valida_Passagem(const QString &auxID_CODIGO_PES_PAS,
                                                   const QString &auxID_CODIGO_DSP_PAS,
                                                   const QString &auxID_CODIGO_EQP_PAS,
                                                   const QString &auxIC_TIPO_PESSOA_PAS,
                                                   const QString &auxCD_CRITICA_PAS, const QString &auxNR_LEITOR_PAS,
                                                   const QString &auxIC_SENTIDO_PAS, const QString &auxTP_EVENTO_PAS,
                                                   const QString &auxID_EVENTO_PAS, const QString &auxTS_EVENTO_PAS,
                                                   const QString &auxSerial)
{
    TPass_Val v;
    const QString pessoa = auxID_CODIGO_PES_PAS == QLatin1String("N/C") ? QStringLiteral("0") : auxID_CODIGO_PES_PAS;

    if (pessoa != QLatin1String("0")) {
        const Resultado r = executar(QStringLiteral("SELECT ID_CODIGO_PAS FROM PASSAGEM WHERE ID_CODIGO_PES_PAS = ? "
                                                    "AND TS_EVENTO_PAS = STR_TO_DATE(?, ")
                                         + kFormatoEvento + QStringLiteral(") LIMIT 1"),
                                     {numero(pessoa), auxTS_EVENTO_PAS});
        if (!r.ok) {
            logSql(r, QStringLiteral("NRBsP9"));
            v.auxErroCode = QStringLiteral("NRBsP9");
            return v;
        }
        if (r.count() > 0
            || Validacao_Gravar_Passagem(pessoa, auxID_CODIGO_DSP_PAS, auxID_CODIGO_EQP_PAS, auxIC_TIPO_PESSOA_PAS,
                                         auxCD_CRITICA_PAS, auxNR_LEITOR_PAS, auxIC_SENTIDO_PAS, auxTP_EVENTO_PAS,
                                         auxID_EVENTO_PAS, auxTS_EVENTO_PAS, QStringLiteral("N")))
            v.auxBoolean = true;
        else
            v.auxErroCode = QStringLiteral("jUyt$#");
        return v;
    }

    const Resultado r = diversoGravado(auxSerial, auxTS_EVENTO_PAS);
    if (!r.ok) {
        logSql(r, QStringLiteral("JuyTR9"));
        v.auxErroCode = QStringLiteral("JuyTR9");
        return v;
    }
    if (r.count() > 0) {
        v.auxBoolean = true;
        return v;
    }
    const Resultado d = executar(QStringLiteral("SELECT ID_CODIGO_DSP FROM DISPOSITIVOS WHERE CD_DISPOSITIVO_DSP = ? "
                                                "AND CD_STATUS_DSP = 'ATIVO' LIMIT 1"),
                                 {auxSerial});
    if (!d.ok) {
        logSql(d, QStringLiteral("JuyTR9"));
        v.auxErroCode = QStringLiteral("Jhyct9");
        return v;
    }
    const QString critica = d.count() > 0 ? QStringLiteral("OF") : QStringLiteral("DD");
    if (Validacao_Gravar_Passagem(pessoa, auxSerial, auxID_CODIGO_EQP_PAS, auxIC_TIPO_PESSOA_PAS, critica,
                                  auxNR_LEITOR_PAS, auxIC_SENTIDO_PAS, auxTP_EVENTO_PAS, auxID_EVENTO_PAS,
                                  auxTS_EVENTO_PAS, QStringLiteral("N")))
        v.auxBoolean = true;
    else
        v.auxErroCode = QStringLiteral("KiuQ%4");
    return v;
}

TPass_Val TdmValidacoes::Validacao_Valida_Passagem_Desconhecido(
    const QString &auxID_CODIGO_PES_PAS, const QString &auxID_CODIGO_DSP_PAS, const QString &auxID_CODIGO_EQP_PAS,
    const QString &auxIC_TIPO_PESSOA_PAS, const QString &auxCD_CRITICA_PAS, const QString &auxNR_LEITOR_PAS,
    const QString &auxIC_SENTIDO_PAS, const QString &auxTP_EVENTO_PAS, const QString &auxID_EVENTO_PAS,
    const QString &auxTS_EVENTO_PAS, const QString &auxSerial)
{
    TPass_Val v;
    if (auxCD_CRITICA_PAS == QLatin1String("DD") && !Validacao_GRAVA_Critica_DD(auxID_CODIGO_EQP_PAS, auxNR_LEITOR_PAS)) {
        v.auxBoolean = true;
        return v;
    }
    const Resultado r = diversoGravado(auxSerial, auxTS_EVENTO_PAS);
    if (!r.ok) {
        logSql(r, QStringLiteral("hUoP)9"));
        v.auxErroCode = QStringLiteral("hUoP)9");
        return v;
    }
    if (r.count() > 0
        || Validacao_Gravar_Passagem(auxID_CODIGO_PES_PAS, auxID_CODIGO_DSP_PAS, auxID_CODIGO_EQP_PAS,
                                     auxIC_TIPO_PESSOA_PAS, auxCD_CRITICA_PAS, auxNR_LEITOR_PAS, auxIC_SENTIDO_PAS,
                                     auxTP_EVENTO_PAS, auxID_EVENTO_PAS, auxTS_EVENTO_PAS, QStringLiteral("N")))
        v.auxBoolean = true;
    else
        v.auxErroCode = QStringLiteral("HBVfeD");
    return v;
}

// ---------------------------------------------------------------------------------------
// Lookups of the monitor

bool TdmValidacoes::Validacao_Dispositivo_Visitante_Cartao(const QString &auxCodDisp)
{
    const Resultado r = executar(QStringLiteral("SELECT ID_CODIGO_VCT FROM VISITANTE_CARTOES "
                                                "WHERE CD_CARTAO_VCT = ? AND CD_STATUS_VCT = 'ATIVO'"),
                                 {auxCodDisp});
    if (!r.ok)
        logSql(r, QStringLiteral("jIkH10"));
    return r.ok && r.count() == 1;
}

QString TdmValidacoes::Validacao_Pegar_Tipo_CTL(const QString &auxID_CODIGO_EQP)
{
    const Resultado r = executar(QStringLiteral("SELECT T.ID_CODIGO_CTL_EQT FROM EQUIPAMENTOS E JOIN EQUIPAMENTO_TIPOS T "
                                                "ON T.ID_CODIGO_EQT = E.ID_CODIGO_EQT_EQP WHERE E.ID_CODIGO_EQP = ? "
                                                "AND E.CD_STATUS_EQP = 'ATIVO' AND T.CD_STATUS_EQT = 'ATIVO'"),
                                 {numero(auxID_CODIGO_EQP)});
    if (!r.ok)
        logSql(r, QStringLiteral("lKIYfD"));
    if (r.ok && r.count() == 1)
        return r.texto(0, 0);
    return QStringLiteral("0");
}

TVisita_rec TdmValidacoes::Validacao_Visitante_Off_Line(const QString &auxCodDisp, const QString &auxPortal,
                                                        const QString &auxIC_CATRACA_EQT, const QString &auxNIVEL_EQP,
                                                        const QString &auxCONTROLA_ES)
{
    TVisita_rec v{QStringLiteral("0"), auxPortal, QStringLiteral("OK"), QStringLiteral("0")};
    const int nivel = leitorValido(auxNIVEL_EQP, 3);
    if (nivel == 0)
        return v;
    const Resultado r = executar(QStringLiteral("SELECT ID_CODIGO_VIS, IC_NIVEL_ACES%1_VIS, ID_CODIGO_GRH_VIS "
                                                "FROM VISITANTE WHERE CD_DISP_ACESSO_VIS = ? AND CD_STATUS_VIS = 'ATIVO' "
                                                "ORDER BY TS_CHEGADA_VIS DESC")
                                     .arg(nivel),
                                 {auxCodDisp});
    if (!r.ok)
        logSql(r, QStringLiteral("jIkH10"));
    if (r.ok && r.count() == 1) {
        v.auxID_CODIGO_VIS = r.texto(0, 0);
        v.auxGrupo_Hor_Vis = r.texto(0, 2);
        if (auxIC_CATRACA_EQT == QLatin1String("S") && auxCONTROLA_ES == QLatin1String("N"))
            v.auxPortal_VIS = QStringLiteral("3");
    }
    return v;
}

void TdmValidacoes::Validacao_Atualiza_Visitante(const QString &auxVisitante, const QString &auxNivel,
                                                 const QString &auxSentido)
{
    const int nivel = leitorValido(auxNivel, 3);
    if (nivel == 0)
        return;
    const Resultado r =
        executar(QStringLiteral("UPDATE VISITANTE SET IC_NIVEL_ACES%1_VIS = ? WHERE ID_CODIGO_VIS = ?").arg(nivel),
                 {auxSentido, numero(auxVisitante)});
    if (!r.ok)
        logSql(r, QStringLiteral("viFRD@"));
}

void TdmValidacoes::Validacao_Atualiza_Pessoa(const QString &auxPessoa, const QString &auxNivel,
                                              const QString &auxSentido)
{
    const int nivel = leitorValido(auxNivel, 3);
    if (nivel == 0)
        return;
    const Resultado r =
        executar(QStringLiteral("UPDATE PESSOA SET IC_NIVEL_ACES%1_PES = ? WHERE ID_CODIGO_PES = ?").arg(nivel),
                 {auxSentido, numero(auxPessoa)});
    if (!r.ok)
        logSql(r, QStringLiteral("jHGRD@"));
}

QString TdmValidacoes::Validacao_Pegar_ID_Dispositivo_Tipo(const QString &auxCd_Tipo, const QString &auxFabrica)
{
    // The events of ZKTeco, Hikvision and Intelbras terminals name their credential type.
    const QString coluna = auxFabrica == QLatin1String("CTI") ? QString() : colunaCodigoFabricante(auxFabrica);
    if (coluna.isEmpty()) {
        logTexto(QStringLiteral("tpdsc1"), QStringLiteral("Fabricante ") + auxFabrica + QStringLiteral(" desconhecido!"));
        return QStringLiteral("0");
    }
    const Resultado r = executar(QStringLiteral("SELECT ID_CODIGO_DPT FROM DISPOSITIVO_TIPOS WHERE %1 = ? "
                                                "AND CD_STATUS_DPT = 'ATIVO'")
                                     .arg(coluna),
                                 {auxCd_Tipo});
    if (!r.ok)
        logSql(r, QStringLiteral("NhGTr("));
    if (r.ok && r.count() == 1)
        return r.texto(0, 0);
    return QStringLiteral("0");
}

Rec_tp_Leitor Validacao_Pegar_Info_Leitor(const QString &auxident_id, const QString &auxevent)
{
    struct Linha {
        const char *id, *rele, *tipo;
    };
    static const Linha tabela[] = {
        {"0", "", ""},
        {"1919314176", "1", "3"},
        {"1717658368", "1", "2"},
        {"2003398144", "1", "3"},
        {"2003398145", "2", "3"},
        {"1651076864", "1", "5"},
        {"1969776128", "1", "6"},
    };
    for (const Linha &l : tabela)
        if (auxident_id == QLatin1String(l.id))
            return {QString::fromLatin1(l.rele), QString::fromLatin1(l.tipo)};
    if (auxGAL)
        Grava_Log(kPrograma, cm_S_Alerta_verm, QStringLiteral("MkIRz#"), cm_G_Modo_Arq_A_F, cm_S_GravaLog,
                  cm_S_Exibe_Mens, cm_N_2min_Mens,
                  QStringLiteral("Erro identifier_id ") + auxident_id + QStringLiteral(" desconhecido event = ")
                      + auxevent + QStringLiteral("!"),
                  cm_N_envia_email, AppLog::habMensagens());
    return {};
}

Rec_IP_Porta TdmValidacoes::Validacao_Pegar_IP_Porta(const QString &auxid_codigo_eqp)
{
    Rec_IP_Porta p;
    const Resultado r = executar(QStringLiteral("SELECT CD_IP_EQP, CD_PORTA_EQP FROM EQUIPAMENTOS "
                                                "WHERE ID_CODIGO_EQP = ? AND CD_STATUS_EQP = 'ATIVO'"),
                                 {numero(auxid_codigo_eqp)});
    if (!r.ok)
        logSql(r, QStringLiteral("s73Aqw"));
    if (r.ok && r.count() == 1) {
        p.auxIP = r.texto(0, 0);
        p.auxPorta = r.texto(0, 1);
        p.auxResult = true;
    }
    return p;
}

QString TdmValidacoes::Validacao_Pegar_ID_Dispositivo(const QString &auxID_CODIGO_PES, const QString &auxID_CODIGO_DST,
                                                      const QString &auxCD_DISPOSITIVO_DSP)
{
    const Resultado r = executar(QStringLiteral("SELECT ID_CODIGO_DSP FROM DISPOSITIVOS WHERE ID_CODIGO_PES_DSP = ? "
                                                "AND ID_CODIGO_DPT_DSP = ? AND CD_DISPOSITIVO_DSP = ? "
                                                "AND CD_STATUS_DSP = 'ATIVO'"),
                                 {numero(auxID_CODIGO_PES), numero(auxID_CODIGO_DST), auxCD_DISPOSITIVO_DSP});
    if (!r.ok)
        logSql(r, QStringLiteral("s73Aqw"));
    if (r.ok && r.count() == 1)
        return r.texto(0, 0);
    return QStringLiteral("0");
}

QString TdmValidacoes::Validacao_Pegar_ID_CODIGO_EQT(const QString &auxID_CODIGO_EQP)
{
    const Resultado r = executar(QStringLiteral("SELECT ID_CODIGO_EQT_EQP FROM EQUIPAMENTOS "
                                                "WHERE ID_CODIGO_EQP = ? AND CD_STATUS_EQP = 'ATIVO'"),
                                 {numero(auxID_CODIGO_EQP)});
    if (!r.ok) {
        logSql(r, QStringLiteral("vBDTO%"));
        return QString();
    }
    if (r.count() == 1)
        return r.texto(0, 0);
    logTexto(QStringLiteral("juYHO%"),
             QStringLiteral("Tipo Equipamento do equipamento ") + auxID_CODIGO_EQP + QStringLiteral(" não localizado!"));
    return QString();
}

QString TdmValidacoes::Validacao_Pegar_ID_Equipamento(const QString &auxCD_IP_EQP)
{
    const Resultado r = executar(QStringLiteral("SELECT ID_CODIGO_EQP FROM EQUIPAMENTOS "
                                                "WHERE CD_IP_EQP = ? AND CD_STATUS_EQP = 'ATIVO'"),
                                 {auxCD_IP_EQP});
    if (!r.ok) {
        logSql(r, QStringLiteral("vBaQWT"));
        return QString();
    }
    if (r.count() == 1)
        return r.texto(0, 0);
    if (r.count() == 0)
        logTexto(QStringLiteral("juYHO%"),
                 QStringLiteral("ID equipamento não localizado com IP ") + auxCD_IP_EQP + QStringLiteral("!"));
    else
        logTexto(QStringLiteral("hYTgFR"), QStringLiteral("Existem ") + QString::number(r.count())
                                               + QStringLiteral(" equipamentos cadastrados com o IP ") + auxCD_IP_EQP
                                               + QStringLiteral("!"));
    return QString();
}

TPessoa_rec TdmValidacoes::Validacao_Pegar_Pessoa_Dispositivo(const QString &auxCD_DISPOSITIVO_DSP)
{
    TPessoa_rec p;
    const Resultado r = executar(QStringLiteral("SELECT D.ID_CODIGO_PES_DSP, P.NM_PESSOA_PES FROM DISPOSITIVOS D "
                                                "JOIN PESSOA P ON P.ID_CODIGO_PES = D.ID_CODIGO_PES_DSP "
                                                "WHERE D.CD_DISPOSITIVO_DSP = ? AND D.CD_STATUS_DSP = 'ATIVO'"),
                                 {auxCD_DISPOSITIVO_DSP});
    if (!r.ok)
        logSql(r, QStringLiteral("pesRD@"));
    if (r.ok && r.count() == 1) {
        p.auxID_PESSOA_PES = r.texto(0, 0);
        p.auxNM_PESSOA_PES = r.texto(0, 1);
    }
    return p;
}

bool TdmValidacoes::Validacao_Atualiza_Baixa_Visitante(const QString &auxVisitante)
{
    const Resultado r = executar(QStringLiteral("UPDATE VISITANTE SET TS_SAIDA_VIS = NOW(), CD_STATUS_VIS = 'INATIVO' "
                                                "WHERE ID_CODIGO_VIS = ?"),
                                 {numero(auxVisitante)});
    if (!r.ok)
        logSql(r, QStringLiteral("vTgs%3"));
    return r.ok;
}

} // namespace velmor
