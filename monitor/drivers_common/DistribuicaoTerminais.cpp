#include "DistribuicaoTerminais.h"

#include "Conversions.h"
#include "Db.h"
#include "GravaLog.h"
#include "Validacao.h"

#include <QTime>

namespace velmor::drivers {

namespace {
const QString S = QStringLiteral("S");
const QString N = QStringLiteral("N");
} // namespace

DistribuicaoTerminais::Configuracao DistribuicaoTerminais::zkteco()
{
    return {QStringLiteral("btnZKTeco"), 9, true, true, false, FormaDispositivo::ZKTeco, false};
}

DistribuicaoTerminais::Configuracao DistribuicaoTerminais::hikvision()
{
    return {QStringLiteral("btnHikvision"), 4, false, true, false, FormaDispositivo::HikvisionIntelbras, false};
}

DistribuicaoTerminais::Configuracao DistribuicaoTerminais::intelbras()
{
    return {QStringLiteral("btnIntelbras"), 7, true, true, false, FormaDispositivo::HikvisionIntelbras, false};
}

DistribuicaoTerminais::Configuracao DistribuicaoTerminais::niceFacial()
{
    return {QStringLiteral("btnFacialNice"), 10, true, true, false, FormaDispositivo::NiceFacial, false};
}

DistribuicaoTerminais::Configuracao DistribuicaoTerminais::bravas()
{
    return {QStringLiteral("btnBravas"), 2, false, false, true, FormaDispositivo::Bravas, true};
}

DistribuicaoTerminais::DistribuicaoTerminais(const Configuracao &cfg, const QSqlDatabase &db, QObject *parent)
    : DistribuicaoTerminais(cfg, db, Intervalos{}, parent)
{
}

DistribuicaoTerminais::DistribuicaoTerminais(const Configuracao &cfg, const QSqlDatabase &db, const Intervalos &iv,
                                             QObject *parent)
    : QObject(parent), m_cfg(cfg), m_iv(iv), m_db(db), m_dm(new TdmValidacoes(db, TdmValidacoes::Avisos::Log))
{
    m_terminais.append(TRec_SN{});
    m_tmPreparaCarga.setSingleShot(true);
    m_tmPreparaCarga.setInterval(m_iv.preparaCargaMs);
    connect(&m_tmPreparaCarga, &QTimer::timeout, this, &DistribuicaoTerminais::tmPreparaCargaTimer);
    m_tmTOutCargaTotal.setSingleShot(true);
    m_tmTOutCargaTotal.setInterval(m_iv.tOutCargaTotalMs);
    connect(&m_tmTOutCargaTotal, &QTimer::timeout, this, &DistribuicaoTerminais::tmTOutCargaTotalTimer);
    m_tmVerificar_Carga.setSingleShot(true);
    m_tmVerificar_Carga.setInterval(m_iv.verificarPrimeiraMs);
    connect(&m_tmVerificar_Carga, &QTimer::timeout, this, &DistribuicaoTerminais::tmVerificar_CargaTimer);
    if (m_cfg.verificacaoPeriodica)
        m_tmVerificar_Carga.start();
}

DistribuicaoTerminais::~DistribuicaoTerminais()
{
    delete m_dm;
}

void DistribuicaoTerminais::alerta(const QString &local, const QString &texto, bool vermelho) const
{
    alerta(m_cfg, local, texto, vermelho);
}

void DistribuicaoTerminais::alerta(const Configuracao &cfg, const QString &local, const QString &texto, bool vermelho)
{
    if (!auxGAL)
        return;
    Grava_Log(cfg.programa, vermelho ? cm_S_Alerta_verm : cm_N_Alerta_verm, local, cm_G_Modo_Arq_A_F, cm_S_GravaLog,
              cm_N_Exibe_Mens, cm_N_2min_Mens, texto, cm_N_envia_email, AppLog::habMensagens());
}

// ---- Terminal table --------------------------------------------------------------------

void DistribuicaoTerminais::limpar()
{
    m_terminais.clear();
    m_terminais.append(TRec_SN{});
    auxCargaAtual = 0;
    auxIndEqpExec = 0;
    auxEqptoEmCarga = 0;
}

int DistribuicaoTerminais::adicionar(const TRec_SN &rec)
{
    m_terminais.append(rec);
    return auxRecCountEqpto();
}

TRec_SN &DistribuicaoTerminais::terminal(int k)
{
    if (k <= 0 || k >= m_terminais.size()) {
        // Whatever a caller wrote into the empty record is wiped, so it stays empty.
        m_terminais[0] = TRec_SN{};
        return m_terminais[0];
    }
    return m_terminais[k];
}

const TRec_SN &DistribuicaoTerminais::terminal(int k) const
{
    return (k <= 0 || k >= m_terminais.size()) ? m_terminais[0] : m_terminais[k];
}

int DistribuicaoTerminais::Pegar_ID_Serial(const QString &auxSN) const
{
    for (int k = 1; k < m_terminais.size(); ++k)
        if (m_terminais[k].auxSN == auxSN)
            return k;
    return 0;
}

int DistribuicaoTerminais::Pegar_ID_IP(const QString &auxIP) const
{
    for (int k = 1; k < m_terminais.size(); ++k)
        if (m_terminais[k].auxIP == auxIP)
            return k;
    return 0;
}

void DistribuicaoTerminais::setVerde(int k, bool verde)
{
    if (k > 0 && k < m_terminais.size())
        m_terminais[k].verde = verde;
}

void DistribuicaoTerminais::setMarcado(int k, bool marcado)
{
    if (k > 0 && k < m_terminais.size())
        m_terminais[k].marcado = marcado;
}

// ---- Person-load flag ------------------------------------------------------------------

void DistribuicaoTerminais::Habilitar_Carga_Pessoa()
{
    if (auxCargaAtual == kPickEmCurso)
        auxCargaAtual = 0;
    for (int k = 1; k < m_terminais.size(); ++k)
        if (!m_cfg.habilitarSoVerdes || m_terminais[k].verde)
            m_terminais[k].auxZKAtualizar = S;
}

void DistribuicaoTerminais::Desabilitar_Carga_Pessoa()
{
    for (int k = 1; k < m_terminais.size(); ++k)
        m_terminais[k].auxZKAtualizar = N;
    auxCargaAtual = 0;
}

// ---- Distribution rows -----------------------------------------------------------------

QString DistribuicaoTerminais::filtroEquipamento(bool carga) const
{
    const bool status = carga ? m_cfg.statusEquipamentoCarga : m_cfg.statusEquipamento;
    return QStringLiteral("IC_HABILITADO_EQP = 'True' ")
           + (status ? QStringLiteral("AND CD_STATUS_EQP = 'ATIVO' ") : QString());
}

QString DistribuicaoTerminais::Verificar_Distribuicao(const QString &auxID_CODIGO_EQP, int auxIndSN)
{
    return Atualizacao_PESSOA_Distribuicao(auxID_CODIGO_EQP, auxIndSN);
}

QString DistribuicaoTerminais::Atualizacao_PESSOA_Distribuicao(const QString &auxID_CODIGO_EQP, int auxIndSN)
{
    // Rows in the order they were written, so a terminal takes its changes in turn.
    SqlQuery q(m_db);
    const bool ok = q.exec(
        QStringLiteral("SELECT ID_CODIGO_DDE, ID_CODIGO_EQP_DDE, IC_EXCLUSAO_DDE, TS_EXCLUSAO_DDE, IC_INCLUSAO_DDE, "
                       "TS_INCLUSAO_DDE, CD_STATUS_DDE, ID_CODIGO_PES_DSP AS ID_CODIGO_PES, ID_CODIGO_GRH_PES, "
                       "NM_PESSOA_PES, CD_DISPOSITIVO_DSP, IC_VIRTUAL_AUTOM_EQP, ID_CODIGO_EQT_EQP, "
                       "IC_HORARIO_LIVRE_EQP, CD_SEQ_CARGA_DDE "
                       "FROM DISTRIBUICAO_DISP_EQUIP, DISPOSITIVOS, DISPOSITIVO_TIPOS, EQUIPAMENTOS, "
                       "EQUIPAMENTO_TIPOS, PESSOA "
                       "WHERE CD_STATUS_DDE = 'ATIVO' AND ID_CODIGO_EQP_DDE = ? AND ID_CODIGO_DSP = ID_CODIGO_DSP_DDE "
                       "AND ID_CODIGO_DPT = ID_CODIGO_DPT_DSP AND ID_CODIGO_EQP = ID_CODIGO_EQP_DDE AND ")
            + filtroEquipamento(false)
            + QStringLiteral("AND ID_CODIGO_EQT = ID_CODIGO_EQT_EQP AND ID_CODIGO_CTL_EQT = ? "
                             "AND ID_CODIGO_PES = ID_CODIGO_PES_DSP ORDER BY ID_CODIGO_DDE LIMIT 1"),
        {auxID_CODIGO_EQP.toLongLong(), m_cfg.familia});
    if (!ok)
        q.logFailure(m_cfg.programa, QStringLiteral("PkDd01"), cm_S_Alerta_verm);
    if (ok && q.countRows() > 0) {
        const QSqlRecord linha = q.rows().first();
        auto texto = [&linha](const char *c) { return linha.value(QLatin1String(c)).toString(); };
        TRec_SN &t = terminal(auxIndSN);
        auxCargaAtual = auxIndSN;
        ++t.auxCmdExecucao;
        t.auxCD_SEQ_CARGA_DDE = texto("CD_SEQ_CARGA_DDE");
        t.auxID_CODIGO_DDE = texto("ID_CODIGO_DDE");
        t.auxIC_INCLUSAO_DDE = texto("IC_INCLUSAO_DDE");
        return construirComando ? construirComando(auxIndSN, linha) : QString();
    }
    SqlQuery c(m_db);
    const bool okc = c.exec(
        QStringLiteral("SELECT COUNT(*) FROM DISTRIBUICAO_DISP_EQUIP, DISPOSITIVOS, DISPOSITIVO_TIPOS, EQUIPAMENTOS, "
                       "EQUIPAMENTO_TIPOS WHERE CD_STATUS_DDE = 'ATIVO' AND ID_CODIGO_DSP = ID_CODIGO_DSP_DDE "
                       "AND ID_CODIGO_DPT = ID_CODIGO_DPT_DSP AND ID_CODIGO_EQP = ID_CODIGO_EQP_DDE AND ")
            + filtroEquipamento(false)
            + QStringLiteral("AND ID_CODIGO_EQT = ID_CODIGO_EQT_EQP AND ID_CODIGO_CTL_EQT = ?"),
        {m_cfg.familia});
    if (!okc)
        c.logFailure(m_cfg.programa, QStringLiteral("PkDd02"), cm_S_Alerta_verm);
    const qlonglong pendentes = okc && c.next() ? c.value(0).toLongLong() : 0;
    if (pendentes > 0) {
        Habilitar_Carga_Pessoa();
    } else {
        Desabilitar_Carga_Pessoa();
        emit registro(QStringLiteral("Não existe pessoas para Atualizar no IP ") + terminal(auxIndSN).auxIP
                      + QStringLiteral("!"));
    }
    return QString();
}

bool DistribuicaoTerminais::Atualizar_Registro_Distribuicao(int auxIndSN)
{
    TRec_SN &t = terminal(auxIndSN);
    const bool inclusao = t.auxIC_INCLUSAO_DDE == S;
    SqlQuery q(m_db);
    const bool ok = q.exec(
        QStringLiteral("UPDATE DISTRIBUICAO_DISP_EQUIP SET CD_STATUS_DDE = 'INATIVO', IC_EXCLUSAO_DDE = 'N', "
                       "TS_EXCLUSAO_DDE = NOW()")
            + (inclusao ? QStringLiteral(", IC_INCLUSAO_DDE = 'N', TS_INCLUSAO_DDE = NOW()") : QString())
            + QStringLiteral(" WHERE ID_CODIGO_DDE = ?"),
        {t.auxID_CODIGO_DDE.toLongLong()});
    if (!ok) {
        alerta(QStringLiteral("PkDd03"), QStringLiteral("Erro Sql  - ") + q.sql());
        return false;
    }
    t.auxZKAtualizar = N;
    auxCargaAtual = 0;
    return true;
}

// ---- A person's credentials --------------------------------------------------------------

QString DistribuicaoTerminais::pegarUnico(const QString &tipo, const QString &pessoa, const QString &local,
                                          const QString &aviso)
{
    SqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT CD_DISPOSITIVO_DSP FROM DISPOSITIVOS, DISPOSITIVO_TIPOS "
                               "WHERE ID_CODIGO_PES_DSP = ? AND ID_CODIGO_DPT_DSP = ? AND CD_STATUS_DSP = 'ATIVO' "
                               "AND ID_CODIGO_DPT = ID_CODIGO_DPT_DSP AND CD_STATUS_DPT = 'ATIVO' "
                               "ORDER BY ID_CODIGO_DSP"),
                {pessoa.toLongLong(), tipo.toInt()})) {
        alerta(local, QStringLiteral("Erro Sql") + q.sql());
        return QString();
    }
    if (q.countRows() == 0)
        return QString();
    if (q.countRows() > 1)
        alerta(local, aviso, false);
    q.next();
    return q.text(0);
}

QString DistribuicaoTerminais::Pegar_Cartao(const QString &auxID_CODIGO_PES)
{
    const QString cod = pegarUnico(QStringLiteral("3"), auxID_CODIGO_PES, QStringLiteral("PkCr01"),
                                   QStringLiteral("Existe mais de 1 cartao para essa Pessoa, apenas 1 sera cadastrado!"));
    if (cod.isEmpty())
        return cod;
    bool ok = false;
    const qint32 n = cod.trimmed().toInt(&ok);
    if (!ok) {
        alerta(QStringLiteral("PkCr02"), QStringLiteral("Erro Sql") + QStringLiteral(" '") + cod
                                              + QStringLiteral("' is not a valid integer value"));
        return QString();
    }
    return QString::number(n);
}

QString DistribuicaoTerminais::Pegar_Senha(const QString &auxID_CODIGO_PES)
{
    return pegarUnico(QStringLiteral("4"), auxID_CODIGO_PES, QStringLiteral("PkSn01"),
                      QStringLiteral("Existe mais de 1 senha para essa Pessoa, apenas 1 sera cadastrada!"));
}

QString DistribuicaoTerminais::Pegar_ID_Dispositivo_Pessoa(const QString &auxID_CODIGO_PES,
                                                           const QString &auxID_CODIGO_DPT,
                                                           const QString &auxCD_DISPOSITIVO_DSP)
{
    return Pegar_ID_Dispositivo_Pessoa(m_db, m_cfg, auxID_CODIGO_PES, auxID_CODIGO_DPT, auxCD_DISPOSITIVO_DSP);
}

QString DistribuicaoTerminais::Pegar_ID_Dispositivo_Pessoa(const QSqlDatabase &db, const Configuracao &cfg,
                                                           const QString &auxID_CODIGO_PES,
                                                           const QString &auxID_CODIGO_DPT,
                                                           const QString &auxCD_DISPOSITIVO_DSP)
{
    static const QString NC = QStringLiteral("N/C");
    if (auxID_CODIGO_PES == QLatin1String("0"))
        return NC;
    bool numero = false;
    const qlonglong pessoa = auxID_CODIGO_PES.toLongLong(&numero);
    if (!numero)
        return NC;
    const bool zk = cfg.forma == FormaDispositivo::ZKTeco;
    if (!zk && pessoa >= 50001)
        return QStringLiteral("0");

    QString tipo = auxID_CODIGO_DPT;
    QString codigo = auxCD_DISPOSITIVO_DSP;
    bool filtrar = true;
    bool logar = zk;
    switch (cfg.forma) {
    case FormaDispositivo::ZKTeco:
    case FormaDispositivo::HikvisionIntelbras:
        filtrar = tipo != QLatin1String("4");
        break;
    case FormaDispositivo::NiceFacial:
        // The second argument is a recognition kind: a face, or a card by number.
        if (auxID_CODIGO_DPT != QLatin1String("0")) {
            tipo = QStringLiteral("2");
            codigo = QStringLiteral("0");
        } else {
            tipo = QStringLiteral("9");
        }
        break;
    case FormaDispositivo::Bravas: {
        logar = true;
        const int t = tipo.toInt();
        if (t == 2) {
            codigo = QStringLiteral("0");
        } else if (t == 4) {
            filtrar = false;
        } else if (t == 3 || t == 6) {
            const QString hex = Int64ToHex(auxCD_DISPOSITIVO_DSP.toLongLong(), 14).right(6);
            codigo = t == 3 ? Hex2Wieg(hex) : hex;
        } else if (t != 13) {
            alerta(cfg, QStringLiteral("PkDs02"), QStringLiteral("Tipo de dispositivo desconhecido ") + tipo
                                                  + QStringLiteral("!"));
            return QStringLiteral("0");
        }
        break;
    }
    }
    QString sql = QStringLiteral("SELECT ID_CODIGO_DSP FROM DISPOSITIVOS WHERE ID_CODIGO_PES_DSP = ? "
                                 "AND ID_CODIGO_DPT_DSP = ? AND CD_STATUS_DSP = 'ATIVO'");
    QVariantList valores{pessoa, tipo.toInt()};
    if (filtrar) {
        sql += QStringLiteral(" AND CD_DISPOSITIVO_DSP = ?");
        valores << Db::text(codigo);
    }
    SqlQuery q(db);
    if (!q.exec(sql, valores)) {
        alerta(cfg, QStringLiteral("PkDs01"), QStringLiteral("Erro Sql ") + q.sql());
        return NC;
    }
    if (q.countRows() == 1) {
        q.next();
        return q.text(0);
    }
    if (logar)
        alerta(cfg, QStringLiteral("PkDs03"), QStringLiteral("Foram localizados %1 dispositivos cadastrados para esta Pessoa!")
                                             .arg(q.countRows()),
               false);
    return NC;
}

// ---- Full reload -------------------------------------------------------------------------

void DistribuicaoTerminais::Verificar_Atualizacao_Equipamentos()
{
    if (Marcar_Equipamentos())
        Atualizacao_Total_Eqptos();
}

bool DistribuicaoTerminais::Marcar_Equipamentos()
{
    for (int k = 1; k < m_terminais.size(); ++k)
        m_terminais[k].marcado = false;
    SqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT ID_CODIGO_EQP_ATG FROM ATUALIZACAO_GERAL WHERE CD_STATUS_ATG = 'ATIVO' "
                               "AND TP_ATUALIZACAO_ATG IN ('S', 'C')"))) {
        alerta(QStringLiteral("PkMc01"), QStringLiteral("Erro Sql\r") + q.sql());
        emit marcadosMudaram();
        return false;
    }
    bool algum = false;
    while (q.next()) {
        const QString eqp = q.text(0);
        for (int k = 1; k < m_terminais.size(); ++k)
            if (m_terminais[k].auxID == eqp && m_terminais[k].verde) {
                m_terminais[k].marcado = true;
                algum = true;
            }
    }
    emit marcadosMudaram();
    return algum;
}

bool DistribuicaoTerminais::Equipamentos_Ativos()
{
    for (int k = 1; k < m_terminais.size(); ++k)
        if (m_terminais[k].marcado && m_terminais[k].verde)
            return true;
    emit registro(QStringLiteral("Não existe equipamentos selecionados!"));
    return false;
}

void DistribuicaoTerminais::Atualizacao_Total_Eqptos()
{
    if (!Equipamentos_Ativos())
        return;
    auxIndEqpExec = 0;
    m_tmPreparaCarga.start();
}

void DistribuicaoTerminais::proximoTerminal()
{
    m_tmPreparaCarga.start();
}

void DistribuicaoTerminais::tmPreparaCargaTimer()
{
    m_tmPreparaCarga.stop();
    if (auxIndEqpExec >= auxRecCountEqpto()) {
        emit registro(QStringLiteral("Final da Carga"));
        emit cargaTerminou();
        return;
    }
    ++auxIndEqpExec;
    Validar_Executar_Atualizacao_TOTAL(auxIndEqpExec);
}

bool DistribuicaoTerminais::Validar_Executar_Atualizacao_TOTAL(int auxIndEqp)
{
    const TRec_SN &t = terminal(auxIndEqp);
    qryCarga.clear();
    SqlQuery q(m_db);
    // DISTINCT: two open requests of one terminal still load each person once.
    const bool ok = q.exec(
        QStringLiteral("SELECT DISTINCT ID_CODIGO_PES, NM_PESSOA_PES, ID_CODIGO_GRH_PES, DS_ROTA_ROT, ID_CODIGO_EQT_EQP, "
                       "IC_VIRTUAL_AUTOM_EQP, IC_HORARIO_LIVRE_EQP "
                       "FROM ATUALIZACAO_GERAL, EQUIPAMENTOS, EQUIPAMENTO_TIPOS, EQUIPAMENTO_ROTAS, ROTAS, PESSOA "
                       "WHERE ID_CODIGO_EQP_ATG = ? AND CD_STATUS_ATG = 'ATIVO' AND ID_CODIGO_EQP = ID_CODIGO_EQP_ATG AND ")
            + filtroEquipamento(true)
            + QStringLiteral("AND ID_CODIGO_EQT = ID_CODIGO_EQT_EQP AND ID_CODIGO_EQP_EQR = ID_CODIGO_EQP "
                             "AND CD_STATUS_EQR = 'ATIVO' AND ID_CODIGO_ROT = ID_CODIGO_ROT_EQR "
                             "AND ID_CODIGO_ROT_PES = ID_CODIGO_ROT AND CD_STATUS_PES = 'ATIVO' "
                             "AND DT_VALIDADE_DE_PES <= NOW() AND NOW() <= DT_VALIDADE_ATE_PES "
                             "ORDER BY ID_CODIGO_PES"),
        {t.auxID.toLongLong()});
    if (!ok)
        alerta(QStringLiteral("PkVe01"), QStringLiteral("Erro Sql ") + q.sql());
    else
        qryCarga = q.rows();
    if (qryCarga.isEmpty()) {
        m_tmPreparaCarga.start();
        return false;
    }
    const QString traco = QStringLiteral("//--------------------------------------------------");
    emit registro(traco);
    emit registro(QStringLiteral("// Atualização TOTAL iniciada"));
    emit registro(traco);
    if (recarregarParametros)
        recarregarParametros();
    m_dm->Validacao_Atualiza_Exec_ATUALIZACAO_GERAL(t.auxID);
    auxIniciou_Carga = true;
    if (!construirCarga)
        return false;
    return construirCarga(auxIndEqp);
}

void DistribuicaoTerminais::reiniciarTimeOut()
{
    m_tmTOutCargaTotal.start();
}

void DistribuicaoTerminais::pararTimeOut()
{
    m_tmTOutCargaTotal.stop();
}

void DistribuicaoTerminais::tmTOutCargaTotalTimer()
{
    m_tmTOutCargaTotal.stop();
    if (auxEqptoEmCarga != 0) {
        const TRec_SN &t = terminal(auxEqptoEmCarga);
        if (m_dm->Validacao_Finalizar_Exec_ATUALIZACAO_GERAL(t.auxID, QStringLiteral("ATIVO"), N))
            alerta(QStringLiteral("PkTo01"), QStringLiteral("Time out Atualização Equipamento ") + t.auxIP
                                                 + QStringLiteral("!"));
        else
            alerta(QStringLiteral("PkTo02"), QStringLiteral("Erro Atualização Time out, Atualização Equipamento ")
                                                 + t.auxIP + QStringLiteral("!"));
    }
    auxEqptoEmCarga = 0;
}

void DistribuicaoTerminais::tmVerificar_CargaTimer()
{
    if (atualizandoDataHora)
        atualizandoDataHora();
    m_tmVerificar_Carga.stop();
    m_tmVerificar_Carga.setInterval(m_iv.verificarMs);
    Verificar_Atualizacao_Equipamentos();
    m_tmVerificar_Carga.start();
}

qint64 DistribuicaoTerminais::Converter_Horario_ZK(const QTime &auxHorarioIni, const QTime &auxHorarioFim)
{
    const qint64 ini = auxHorarioIni.hour() * 100 + auxHorarioIni.minute();
    const qint64 fim = auxHorarioFim.hour() * 100 + auxHorarioFim.minute();
    return ini * 65536 + fim;
}

} // namespace velmor::drivers
