#include "Validacao.h"
#include "Db.h"
#include "DbNativa.h"
#include "GravaLog.h"
#include "InstallSettings.h"
#include "Mensagem.h"
#include "ValidacaoInterno.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace velmor {

namespace validacao {

QString textoDe(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

QVariant numero(const QString &valor)
{
    const QString t = valor.trimmed();
    if (t.isEmpty())
        return QVariant(qlonglong(0));
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    return ok ? QVariant(n) : QVariant(valor);
}

bool identificadorSql(const QString &nome)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}$"));
    return re.match(nome).hasMatch();
}

QString tempoSql(const QString &valor, QVariantList &valores)
{
    const QString t = valor.trimmed();
    if (t.isEmpty() || t.compare(QLatin1String("NOW()"), Qt::CaseInsensitive) == 0
        || t.compare(QLatin1String("NOW"), Qt::CaseInsensitive) == 0
        || t.compare(QLatin1String("CURRENT_TIMESTAMP"), Qt::CaseInsensitive) == 0
        || t.compare(QLatin1String("CURRENT_TIMESTAMP()"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("NOW()");
    valores << t;
    return QStringLiteral("STR_TO_DATE(?, '%d/%m/%Y %H:%i:%s')");
}

} // namespace validacao

using namespace validacao;

QVariant TdmValidacoes::Resultado::valor(int linha, int coluna) const
{
    if (linha < 0 || linha >= linhas.size())
        return {};
    return linhas.at(linha).value(coluna);
}

QString TdmValidacoes::Resultado::texto(int linha, int coluna) const
{
    return textoDe(valor(linha, coluna));
}

TdmValidacoes::TdmValidacoes(const QSqlDatabase &db, Avisos avisos)
    : m_db(db), m_avisos(avisos)
{
}

TdmValidacoes::~TdmValidacoes() = default;

bool TdmValidacoes::DataModuleCreate(const QString &habMensagens)
{
    return AppLog::start(QDate::currentDate(), habMensagens);
}

TdmValidacoes::Resultado TdmValidacoes::executar(const QString &sql, const QVariantList &valores)
{
    Resultado r;
    r.sql = sql;
    QSqlQuery *q = nullptr;
    const bool ok = Db::executar(m_db, [&](QSqlError &erro) {
        // Statements prepared before the connection was reopened belong to the old session.
        const int geracao = Db::geracao(m_db);
        if (geracao != m_geracao) {
            m_preparados.clear();
            m_geracao = geracao;
        }
        auto it = m_preparados.find(sql);
        if (it == m_preparados.end()) {
            auto novo = std::make_unique<QSqlQuery>(m_db);
            novo->setForwardOnly(true);
            if (!novo->prepare(sql)) {
                erro = novo->lastError();
                r.preparado = false;
                r.erro = erro.text();
                return false;
            }
            it = m_preparados.emplace(sql, std::move(novo)).first;
        }
        r.preparado = true;
        q = it->second.get();
        for (int i = 0; i < valores.size(); ++i)
            q->bindValue(i, Db::bindable(valores.at(i), m_db));
        if (q->exec())
            return true;
        erro = q->lastError();
        r.erro = erro.text();
        // A statement that failed is prepared afresh next time.
        m_preparados.erase(it);
        q = nullptr;
        return false;
    });
    if (!ok) {
        if (Db::caida(m_db))
            r.erro = Db::textoConexaoIndisponivel();
        m_ultimoErro = r.erro;
        return r;
    }
    r.ok = true;
    if (q->isSelect()) {
        while (q->next())
            r.linhas.append(q->record());
    }
    q->finish();
    return r;
}

void TdmValidacoes::logTexto(const QString &local, const QString &mensagem, const QString &alerta,
                             const QString &exibe, const QString &programa)
{
    if (!auxGAL)
        return;
    Grava_Log(programa.isEmpty() ? kPrograma : programa, alerta, local, cm_G_Modo_Arq_A_F, cm_S_GravaLog, exibe,
              cm_N_2min_Mens, mensagem, cm_N_envia_email, AppLog::habMensagens());
}

void TdmValidacoes::logSql(const Resultado &r, const QString &local, const QString &alerta, const QString &exibe,
                           const QString &programa)
{
    logTexto(local, QStringLiteral("Erro Sql ") + r.sql, alerta, exibe, programa);
}

void TdmValidacoes::aviso(const QString &local, const QString &mensagem)
{
    if (m_avisos == Avisos::Log || Mensagens::mode() == MessageMode::Unattended)
        logTexto(local, mensagem);
    else
        ShowMessage(mensagem);
}

QString TdmValidacoes::ultimoIdInserido()
{
    const Resultado r = executar(QStringLiteral("SELECT LAST_INSERT_ID()"));
    if (!r.ok || r.count() != 1)
        return QString();
    const qlonglong id = r.valor(0, 0).toLongLong();
    return id > 0 ? QString::number(id) : QString();
}

// ---------------------------------------------------------------------------------------
// Operator rights

TPrivilegioProg Valida_PrivilegioProg(const QString &auxBotaoPrograma, const QSqlDatabase &db, qint32 auxGrupoUsuPar)
{
    TPrivilegioProg p;
    const QString sql = QStringLiteral(
        "SELECT G.IC_INCLUIR_GUP, G.IC_ALTERAR_GUP, G.IC_EXCLUIR_GUP, G.IC_CONSULTAR_GUP, G.IC_LISTAR_GUP "
        "FROM GRUPO_USUARIO_PROG G JOIN PROGRAMA P ON P.ID_CODIGO_PRO = G.ID_CODIGO_PRO_GUP "
        "WHERE G.ID_CODIGO_GRU_GUP = ? AND P.CD_BOTAO_MENU_PRO = ?");
    SqlQuery q(db);
    if (!q.exec(sql, {QVariant(auxGrupoUsuPar), QVariant(auxBotaoPrograma)})) {
        ShowMessage(QStringLiteral("Erro Sql\n") + sql);
        return p;
    }
    const QString falso = QStringLiteral("False");
    if (q.countRows() != 1) {
        p = {falso, falso, falso, falso, falso};
        return p;
    }
    q.next();
    p.auxIncluir = q.text(0);
    p.auxAlterar = q.text(1);
    p.auxExcluir = q.text(2);
    p.auxConsultar = q.text(3);
    p.auxListar = q.text(4);
    return p;
}

// ---------------------------------------------------------------------------------------
// Shared lookups

QDateTime TdmValidacoes::Validacao_TimeStamp_Servidor()
{
    const Resultado r = executar(QStringLiteral("SELECT CURRENT_TIMESTAMP() as auxtimeStamp"));
    if (!r.ok || r.count() != 1) {
        if (!r.ok)
            logSql(r, QStringLiteral("Orty@&"));
        return QDateTime();
    }
    return r.valor(0, 0).toDateTime();
}

namespace {

// One value of the only row, or the fallback when the statement failed or did not give
// exactly one row.
QString umValor(const TdmValidacoes::Resultado &r, const QString &fallback)
{
    if (!r.ok || r.count() != 1)
        return fallback;
    return r.texto(0, 0);
}

const QString kNaoLocalizado = QStringLiteral("Não Localizado");

} // namespace

QString TdmValidacoes::Validacao_Pegar_ID_Fabricante(const QString &auxFabricante)
{
    const Resultado r = executar(
        QStringLiteral("SELECT ID_CODIGO_FBV FROM FABRICANTES_VEIC WHERE DS_FABRICANTE_FBV = ?"), {auxFabricante});
    if (!r.ok)
        logSql(r, QStringLiteral("VEI%$r"));
    return umValor(r, QStringLiteral("0"));
}

QString TdmValidacoes::Validacao_Pegar_ID_Cor(const QString &auxCor)
{
    const Resultado r = executar(QStringLiteral("SELECT ID_CODIGO_COR FROM CORES WHERE DS_COR_COR = ?"), {auxCor});
    if (!r.ok)
        logSql(r, QStringLiteral("cor%$r"));
    return umValor(r, QStringLiteral("0"));
}

QString TdmValidacoes::Validacao_Ultimo_ID(const QString &auxTabela, const QString &auxColuna)
{
    // Table and column are names chosen by the program; anything else is refused.
    if (!identificadorSql(auxTabela) || !identificadorSql(auxColuna)) {
        logTexto(QStringLiteral("LastID"),
                 QStringLiteral("Nome inválido de tabela ou coluna: ") + auxTabela + QLatin1Char(' ') + auxColuna);
        return QString();
    }
    const Resultado r = executar(QStringLiteral("SELECT COALESCE(MAX(%2), 0) AS LastID FROM %1")
                                     .arg(auxTabela, auxColuna));
    if (!r.ok)
        logSql(r, QStringLiteral("LastID"));
    return umValor(r, QString());
}

QString TdmValidacoes::Validacao_Pegar_ID_Veiculo_Unidade(const QString &auxPlaca, const QString &auxId_Codigo_Uni)
{
    if (auxPlaca.trimmed().isEmpty())
        return QStringLiteral("0");
    const Resultado r = executar(
        QStringLiteral("SELECT ID_CODIGO_VEI FROM VEICULOS WHERE ID_CODIGO_UNI_VEI = ? AND CD_PLACA_VEI = ?"),
        {numero(auxId_Codigo_Uni), auxPlaca});
    if (!r.ok)
        logSql(r, QStringLiteral("JuECE#"));
    return umValor(r, QStringLiteral("0"));
}

QString TdmValidacoes::Validacao_Pegar_Nome_Pessoa(const QString &auxpID_CODIGO_PES)
{
    if (auxpID_CODIGO_PES.trimmed().isEmpty())
        return kNaoLocalizado;
    const Resultado r = executar(QStringLiteral("SELECT NM_PESSOA_PES FROM PESSOA WHERE ID_CODIGO_PES = ?"),
                                 {auxpID_CODIGO_PES});
    if (!r.ok)
        logSql(r, QStringLiteral("JudfrS"));
    return umValor(r, kNaoLocalizado);
}

Rec_Unidade TdmValidacoes::Validacao_Pegar_Unidade(const QString &auxpid_codigo_uni)
{
    Rec_Unidade u{kNaoLocalizado, QString(), QString()};
    if (auxpid_codigo_uni.trimmed().isEmpty())
        return u;
    const Resultado r = executar(QStringLiteral("SELECT CD_UNIDADE1_UNI, CD_UNIDADE2_UNI, CD_UNIDADE3_UNI "
                                                "FROM UNIDADES WHERE ID_CODIGO_UNI = ?"),
                                 {auxpid_codigo_uni});
    if (!r.ok)
        logSql(r, QStringLiteral("HygRWq"));
    if (r.ok && r.count() == 1)
        u = {r.texto(0, 0), r.texto(0, 1), r.texto(0, 2)};
    return u;
}

QString TdmValidacoes::Validacao_Pegar_Unidade_Pessoa(const QString &auxpid_codigo_pes)
{
    if (auxpid_codigo_pes.trimmed().isEmpty())
        return QStringLiteral("0");
    const Resultado r = executar(QStringLiteral("SELECT ID_CODIGO_UNI_PES FROM PESSOA WHERE ID_CODIGO_PES = ?"),
                                 {auxpid_codigo_pes});
    if (!r.ok)
        logSql(r, QStringLiteral("HGtRE#"));
    return umValor(r, QStringLiteral("0"));
}

QString TdmValidacoes::Validacao_Pegar_Unidade_Agrupada(const QString &auxpid_codigo_uni)
{
    if (auxpid_codigo_uni.trimmed().isEmpty())
        return QString();
    const Resultado r = executar(QStringLiteral("SELECT CD_UNIDADE1_UNI, CD_UNIDADE2_UNI, CD_UNIDADE3_UNI "
                                                "FROM UNIDADES WHERE ID_CODIGO_UNI = ?"),
                                 {auxpid_codigo_uni});
    if (!r.ok)
        logSql(r, QStringLiteral("kDGt9("));
    if (!r.ok || r.count() != 1)
        return kNaoLocalizado;
    return r.texto(0, 0) + QLatin1Char(' ') + r.texto(0, 1) + QLatin1Char(' ') + r.texto(0, 2);
}

QString TdmValidacoes::Validacao_Pegar_Nome_Local(const QString &auxpid_codigo_eqp, const QString &auxpNrRele)
{
    // The column is one of four fixed names; any other reader number reads nothing.
    const int n = leitorValido(auxpNrRele, 4);
    if (n == 0)
        return kNaoLocalizado;
    const Resultado r = executar(QStringLiteral("SELECT DS_POSICAO%1_EQP FROM EQUIPAMENTOS "
                                                "WHERE ID_CODIGO_EQP = ? AND CD_STATUS_EQP = 'ATIVO'")
                                     .arg(n),
                                 {auxpid_codigo_eqp});
    if (!r.ok)
        logSql(r, QStringLiteral("lKJuYt"));
    return umValor(r, kNaoLocalizado);
}

QString TdmValidacoes::Validacao_Pegar_ID_Unidade_From_ID_Pessoa(const QString &auxId_Codigo_Pes)
{
    const Resultado r = executar(QStringLiteral("SELECT ID_CODIGO_UNI_PES FROM PESSOA "
                                                "WHERE ID_CODIGO_PES = ? AND CD_STATUS_PES = 'ATIVO'"),
                                 {numero(auxId_Codigo_Pes)});
    if (!r.ok)
        logSql(r, QStringLiteral("kIfDqA"));
    return umValor(r, QString());
}

QString TdmValidacoes::Validacao_Pegar_Tipo_Encomenda(const QString &auxpID_CODIGO_ENC)
{
    if (auxpID_CODIGO_ENC.trimmed().isEmpty())
        return kNaoLocalizado;
    const Resultado r = executar(
        QStringLiteral("SELECT DS_TIPO_ENCOMENDA_ECT FROM ENCOMENDA_TIPOS WHERE ID_CODIGO_ECT = ?"),
        {auxpID_CODIGO_ENC});
    if (!r.ok)
        logSql(r, QStringLiteral("DSDE67"));
    return umValor(r, kNaoLocalizado);
}

QString TdmValidacoes::Validacao_Pegar_Nome_Condominio()
{
    const Resultado r = executar(QStringLiteral("SELECT NM_CONDOMINIO_CND FROM CONDOMINIO"));
    if (!r.ok)
        logSql(r, QStringLiteral("cndTRE"));
    return umValor(r, QString());
}

Rec_Cryp_Pessoa TdmValidacoes::Validacao_Pegar_Pessoa_Crypt(const QString &auxpID_CODIGO_PES)
{
    Rec_Cryp_Pessoa p;
    if (auxpID_CODIGO_PES.trimmed().isEmpty())
        return p;
    // The key is bound, so that neither the statement nor its log line ever holds it.
    const QString chave = installSetting(Instalacao::ChaveDadosPessoais);
    static const QString coluna = QStringLiteral("CAST(AES_DECRYPT(%1, ?) AS CHAR(255) CHARACTER SET utf8mb4)");
    const QString sql = QStringLiteral("SELECT ") + coluna.arg(QStringLiteral("DS_EMAIL_PSC")) + QStringLiteral(", ")
        + coluna.arg(QStringLiteral("NR_TELEFONE_PSC")) + QStringLiteral(", ")
        + coluna.arg(QStringLiteral("NR_TELEFONE_CEL_PSC")) + QStringLiteral(", ")
        + coluna.arg(QStringLiteral("NR_CPF_PSC")) + QStringLiteral(", ") + coluna.arg(QStringLiteral("NR_RG_PSC"))
        + QStringLiteral(", ") + coluna.arg(QStringLiteral("DT_NASCIMENTO_PSC"))
        + QStringLiteral(" FROM PESSOA_CRYP WHERE ID_CODIGO_PSC = ?");
    const Resultado r = executar(sql, {chave, chave, chave, chave, chave, chave, auxpID_CODIGO_PES});
    if (!r.ok)
        logSql(r, QStringLiteral("KjVcd3"));
    if (r.ok && r.count() == 1) {
        p.Find = true;
        p.auxDS_EMAIL_PSC = r.texto(0, 0);
        p.auxNR_TELEFONE_PSC = r.texto(0, 1);
        p.auxNR_TELEFONE_CEL_PSC = r.texto(0, 2);
        p.auxNR_CPF_PSC = r.texto(0, 3);
        p.auxNR_RG_PSC = r.texto(0, 4);
        p.auxDT_NASCIMENTO_PSC = r.texto(0, 5);
    }
    return p;
}

QString TdmValidacoes::Validacao_Pegar_Senha_Crypt_PASS_EMAIL()
{
    const QString chave = installSetting(Instalacao::ChaveEmail);
    const Resultado r = executar(
        QStringLiteral("SELECT CAST(AES_DECRYPT(DS_PASS_EMAIL_PAR, ?) AS CHAR(255) CHARACTER SET utf8mb4) "
                       "FROM PARAMETROS"),
        {chave});
    if (!r.ok)
        logSql(r, QStringLiteral("Trgdfr"));
    return umValor(r, QString());
}

// ---------------------------------------------------------------------------------------
// Get-or-create

QString TdmValidacoes::Validacao_Pegar_ID_Unidade(const QString &auxApto, const QString &auxBloco,
                                                  const QString &auxUsuario)
{
    const Resultado r = executar(QStringLiteral("SELECT ID_CODIGO_UNI FROM UNIDADES WHERE CD_UNIDADE1_UNI = ? "
                                                "AND CD_UNIDADE2_UNI = ? AND CD_STATUS_UNI = 'ATIVO' "
                                                "ORDER BY ID_CODIGO_UNI"),
                                 {auxApto, auxBloco});
    if (!r.ok)
        logSql(r, QStringLiteral("hYt56$"));
    if (r.ok && r.count() >= 1) {
        if (r.count() > 1)
            logTexto(QStringLiteral("hYtDup"), QStringLiteral("Existem %1 unidades ativas %2 %3; usada a de código %4")
                                                    .arg(r.count())
                                                    .arg(auxApto, auxBloco, r.texto(0, 0)));
        return r.texto(0, 0);
    }
    const Resultado ins = executar(
        QStringLiteral("INSERT INTO UNIDADES (CD_UNIDADE1_UNI, CD_UNIDADE2_UNI, CD_UNIDADE3_UNI, CD_STATUS_UNI, "
                       "QT_VAGAS_UNI, QT_VAGAS_OCUPADA_UNI, CD_USU_CAD_UNI, TS_CADASTRO_UNI, CD_USU_ULT_ATU_UNI, "
                       "TS_ULT_ATU_UNI) VALUES (?, ?, NULL, 'ATIVO', 0, 0, ?, NOW(), ?, NOW())"),
        {auxApto, auxBloco, numero(auxUsuario), numero(auxUsuario)});
    if (!ins.ok) {
        logSql(ins, QStringLiteral("U(lKJG"));
        return QString();
    }
    return ultimoIdInserido();
}

QString TdmValidacoes::Validacao_Pegar_ID_Veiculo(const QString &auxPlaca, const QString &auxId_Codigo_Fbv,
                                                  const QString &auxId_Codigo_Mdv, const QString &auxId_Codigo_Cor,
                                                  const QString &auxId_Codigo_Uni, const QString &auxUsuario)
{
    const QVariantList chaves{numero(auxId_Codigo_Uni), numero(auxId_Codigo_Fbv), numero(auxId_Codigo_Cor),
                              numero(auxId_Codigo_Mdv), auxPlaca};
    const Resultado r = executar(QStringLiteral("SELECT ID_CODIGO_VEI FROM VEICULOS WHERE ID_CODIGO_UNI_VEI = ? "
                                                "AND ID_CODIGO_FBV_VEI = ? AND ID_CODIGO_COR_VEI = ? "
                                                "AND ID_CODIGO_MDV_VEI = ? AND CD_PLACA_VEI = ? "
                                                "ORDER BY ID_CODIGO_VEI"),
                                 chaves);
    if (!r.ok)
        logSql(r, QStringLiteral("FFT6rQ"));
    if (r.ok && r.count() >= 1) {
        if (r.count() > 1)
            logTexto(QStringLiteral("FFTDup"), QStringLiteral("Existem %1 veículos %2 na unidade %3; usado o de código %4")
                                                    .arg(r.count())
                                                    .arg(auxPlaca, auxId_Codigo_Uni, r.texto(0, 0)));
        return r.texto(0, 0);
    }
    const Resultado ins = executar(
        QStringLiteral("INSERT INTO VEICULOS (ID_CODIGO_UNI_VEI, ID_CODIGO_FBV_VEI, ID_CODIGO_COR_VEI, "
                       "ID_CODIGO_MDV_VEI, CD_PLACA_VEI, DS_VAGA_VEI, CD_STATUS_VEI, CD_USU_CAD_VEI, TS_CADASTRO_VEI, "
                       "CD_USU_ULT_ATU_VEI, TS_ULT_ATU_VEI) VALUES (?, ?, ?, ?, ?, '', 'ATIVO', ?, NOW(), ?, NOW())"),
        chaves + QVariantList{numero(auxUsuario), numero(auxUsuario)});
    if (!ins.ok) {
        logSql(ins, QStringLiteral("12UI8G"));
        return QString();
    }
    return ultimoIdInserido();
}

// ---------------------------------------------------------------------------------------
// Credential rows

bool TdmValidacoes::Validacao_Cadastrar_DISPOSITIVOS(
    const QString &auxID_CODIGO_PES_DSP, const QString &auxID_CODIGO_DPT_DSP, const QString &auxID_CODIGO_VEI_DSP,
    const QString &auxCD_DISPOSITIVO_DSP, const QString &auxCD_STATUS_DSP, const QString &auxIC_ATUAL_DIST_DSP,
    const QString &auxTS_ATUAL_DIST_DSP, const QString &auxCD_USU_CAD_DSP, const QString &auxTS_CADASTRO_DSP,
    const QString &auxCD_USU_ULT_ATU_DSP, const QString &auxTS_ULT_ATU_DSP)
{
    Q_UNUSED(auxTS_ATUAL_DIST_DSP); // the distribution time keeps the column's default
    QVariantList v{numero(auxID_CODIGO_PES_DSP), numero(auxID_CODIGO_DPT_DSP), numero(auxID_CODIGO_VEI_DSP),
                   auxCD_DISPOSITIVO_DSP,        auxCD_STATUS_DSP,             auxIC_ATUAL_DIST_DSP,
                   numero(auxCD_USU_CAD_DSP)};
    const QString tsCadastro = tempoSql(auxTS_CADASTRO_DSP, v);
    v << numero(auxCD_USU_ULT_ATU_DSP);
    const QString tsUltAtu = tempoSql(auxTS_ULT_ATU_DSP, v);
    const Resultado r = executar(
        QStringLiteral("INSERT INTO DISPOSITIVOS (ID_CODIGO_PES_DSP, ID_CODIGO_DPT_DSP, ID_CODIGO_VEI_DSP, "
                       "CD_DISPOSITIVO_DSP, CD_STATUS_DSP, IC_ATUAL_DIST_DSP, CD_USU_CAD_DSP, TS_CADASTRO_DSP, "
                       "CD_USU_ULT_ATU_DSP, TS_ULT_ATU_DSP) VALUES (?, ?, ?, ?, ?, ?, ?, %1, ?, %2)")
            .arg(tsCadastro, tsUltAtu),
        v);
    if (!r.ok)
        logSql(r, QStringLiteral("HJyrU1"));
    return r.ok;
}

bool TdmValidacoes::Validacao_Cria_Dispositivo(const QString &auxProg, const QString &auxIC_CODIGO_PES,
                                               const QString &auxID_CODIGO_DPT, const QString &auxID_CODIGO_VEI,
                                               const QString &auxCD_DISPOSITIVO_DSP, const QString &auxCd_Usuario)
{
    // "N": the new credential waits for the distribution update to send it to its equipment.
    const Resultado r = executar(
        QStringLiteral("INSERT INTO DISPOSITIVOS (ID_CODIGO_PES_DSP, ID_CODIGO_DPT_DSP, ID_CODIGO_VEI_DSP, "
                       "CD_DISPOSITIVO_DSP, CD_STATUS_DSP, IC_ATUAL_DIST_DSP, TS_ATUAL_DIST_DSP, CD_USU_CAD_DSP, "
                       "TS_CADASTRO_DSP, CD_USU_ULT_ATU_DSP, TS_ULT_ATU_DSP) VALUES (?, ?, ?, ?, 'ATIVO', 'N', "
                       "'2000-01-01 00:00:00', ?, NOW(), ?, NOW())"),
        {numero(auxIC_CODIGO_PES), numero(auxID_CODIGO_DPT), numero(auxID_CODIGO_VEI), auxCD_DISPOSITIVO_DSP,
         numero(auxCd_Usuario), numero(auxCd_Usuario)});
    if (!r.ok)
        logSql(r, QStringLiteral("DspSdf"), cm_N_Alerta_verm, cm_S_Exibe_Mens, kPrograma + QStringLiteral("->") + auxProg);
    return r.ok;
}

QString TdmValidacoes::Validacao_Gravar_Dispositivo(const QString &auxCD_DISPOSITIVO_DSP,
                                                    const QString &auxID_CODIGO_PES,
                                                    const QString &auxCD_DISPOSITIVO_DPT, const QString &auxPlaca,
                                                    const QString &auxCD_DISPOSITIVO_UNI)
{
    const QString veiculo = Validacao_Pegar_ID_Veiculo_Unidade(auxPlaca, auxCD_DISPOSITIVO_UNI);
    const Resultado r = executar(
        QStringLiteral("INSERT INTO DISPOSITIVOS (ID_CODIGO_PES_DSP, ID_CODIGO_DPT_DSP, ID_CODIGO_VEI_DSP, "
                       "CD_DISPOSITIVO_DSP, IC_ULT_SENTIDO_VAGA_DSP, IC_ULT_SENTIDO_DSP, IC_ATUAL_DIST_DSP, "
                       "TS_ATUAL_DIST_DSP, TS_ULTIMO_ACESSO_DSP, TS_CADASTRO_DSP, TS_ULT_ATU_DSP, CD_STATUS_DSP, "
                       "CD_USU_CAD_DSP, CD_USU_ULT_ATU_DSP) VALUES (?, ?, ?, ?, 'X', 'X', 'N', NOW(), NOW(), NOW(), "
                       "NOW(), 'ATIVO', ?, ?)"),
        {numero(auxID_CODIGO_PES), numero(auxCD_DISPOSITIVO_DPT), numero(veiculo), auxCD_DISPOSITIVO_DSP,
         QVariant(auxUsuario), QVariant(auxUsuario)});
    if (!r.ok) {
        logSql(r, QStringLiteral("GrvDsp"));
        aviso(QStringLiteral("GrvDsp"), r.preparado
                                            ? QStringLiteral("Não foi possível inserir o dispositivo ") + auxCD_DISPOSITIVO_DSP
                                            : QStringLiteral("Erro Sql\n") + r.sql);
        return QString();
    }
    return ultimoIdInserido();
}

} // namespace velmor
