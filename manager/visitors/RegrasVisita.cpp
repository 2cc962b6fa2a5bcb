#include "RegrasVisita.h"

#include "Db.h"
#include "Funcoes.h"
#include "RegistroTabela.h"
#include "VelmorMain.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace velmor {

// ---- Clocks -------------------------------------------------------------------------------

RelogiosVisita &RelogiosVisita::atual()
{
    static RelogiosVisita r;
    return r;
}

QDateTime RelogiosVisita::agoraEstacao() const { return estacao ? estacao() : QDateTime::currentDateTime(); }

QDateTime RelogiosVisita::agoraServidor(const QSqlDatabase &db) const
{
    if (servidor)
        return servidor(db);
    SqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT NOW()")) || !q.next())
        return QDateTime();
    return q.value(0).toDateTime();
}

// ---- Expiry -------------------------------------------------------------------------------

ParametrosValidade ParametrosValidade::lidos()
{
    auto hora = [](const char *c) {
        const QString t = parametro(QString::fromLatin1(c));
        QDateTime d = QDateTime::fromString(t, Qt::ISODate);
        if (d.isValid())
            return d.time();
        QTime h = QTime::fromString(t, QStringLiteral("HH:mm:ss"));
        return h.isValid() ? h : QTime::fromString(t.right(8), QStringLiteral("HH:mm:ss"));
    };
    ParametrosValidade p;
    p.fimExpediente = parametro(QStringLiteral("IC_FIM_EXPEDIENTE_PAR")) != QLatin1String("N");
    p.dias = parametro(QStringLiteral("NR_DIAVALIDADE_PAR")).toInt();
    p.horas = parametro(QStringLiteral("NR_HRSVALIDADE_PAR")).toInt();
    p.minutos = parametro(QStringLiteral("NR_MINVALIDADE_PAR")).toInt();
    p.fimSemana = hora("HR_FIM_EXPEDIENTE_PAR");
    p.fimSabado = hora("HR_FIM_EXPED_SABADO_PAR");
    p.fimDomingo = hora("HR_FIM_EXPED_DOMINGO_PAR");
    return p;
}

QDateTime ValidadeVisita::calcular(const QDateTime &chegada, const QDate &hojeEstacao, const ParametrosValidade &p)
{
    if (!p.fimExpediente) {
        if (p.dias == 0 && p.horas == 0 && p.minutos == 0)
            return QDateTime(chegada.date().addDays(1), QTime(0, 0, 0));
        return chegada.addSecs(qint64(p.dias) * 86400 + qint64(p.horas) * 3600 + qint64(p.minutos) * 60);
    }
    const int dia = hojeEstacao.dayOfWeek();
    const QTime fim = dia == Qt::Sunday ? p.fimDomingo : dia == Qt::Saturday ? p.fimSabado : p.fimSemana;
    return QDateTime(chegada.date(), fim.isValid() ? QTime(fim.hour(), fim.minute(), fim.second()) : QTime(0, 0, 0));
}

QDateTime ValidadeVisita::mover(const QDateTime &expira, const QDateTime &chegada, qint64 segundos, bool *ajustada)
{
    QDateTime nova = expira.addSecs(segundos);
    const bool antes = chegada.isValid() && nova < chegada;
    if (antes)
        nova = chegada;
    if (ajustada)
        *ajustada = antes;
    return nova;
}

// ---- Reads of the document pass -----------------------------------------------------------

bool DadosVisita::avisos(const QString &documento, QList<AvisoVisitante> *lista)
{
    m_sql = QStringLiteral(
        "SELECT CD_PERMISSAO_VIA, DS_NOME_VIA, DS_AVISO_VIA, DT_INI_VALIDADE_VIA, DT_FIM_VALIDADE_VIA "
        "FROM VISITANTE_AVISOS WHERE CD_DOCUMENTO_VIA = ? AND CD_STATUS_VIA = \"ATIVO\" "
        "AND DATE(DT_INI_VALIDADE_VIA) <= CURDATE() AND DATE(DT_FIM_VALIDADE_VIA) >= CURDATE()");
    SqlQuery q(m_db);
    if (!q.exec(m_sql, {documento}))
        return false;
    while (q.next())
        lista->append({q.text(0), q.text(1), q.text(2), q.value(3).toDate(), q.value(4).toDate()});
    return true;
}

qlonglong DadosVisita::visitaAberta(const QString &documento, qlonglong exceto)
{
    m_sql = QStringLiteral(
        "SELECT ID_CODIGO_VIS FROM VISITANTE WHERE CD_DOCUMENTO_VIS = ? AND TS_SAIDA_VIS IS NULL AND ID_CODIGO_VIS <> ? "
        "ORDER BY TS_CHEGADA_VIS DESC LIMIT 1");
    SqlQuery q(m_db);
    if (!q.exec(m_sql, {documento, exceto}))
        return -1;
    return q.next() ? q.value(0).toLongLong() : 0;
}

bool DadosVisita::visitaAnterior(const QString &documento, QVariantMap *linha)
{
    m_sql = QStringLiteral("SELECT * FROM VISITANTE WHERE CD_DOCUMENTO_VIS = ? ORDER BY TS_CHEGADA_VIS DESC LIMIT 1");
    RegistroTabela r(QStringLiteral("VISITANTE"), QStringLiteral("ID_CODIGO_VIS"));
    r.setConexao(m_db);
    QList<QVariantMap> linhas;
    if (!r.ler(m_sql, {documento}, &linhas))
        return false;
    *linha = linhas.isEmpty() ? QVariantMap() : linhas.first();
    return true;
}

bool DadosVisita::visitantesDaPlaca(const QString &placa, QList<VisitantePlaca> *lista)
{
    m_sql = QStringLiteral(
        "SELECT ID_CODIGO_VIS, NM_VISITANTE_VIS, CD_DOCUMENTO_VIS, ID_CODIGO_FOTO_VIS FROM VISITANTE "
        "WHERE CD_PLACA_VEIC_VIS = ? ORDER BY NM_VISITANTE_VIS, TS_CHEGADA_VIS DESC LIMIT 50");
    SqlQuery q(m_db);
    if (!q.exec(m_sql, {placa}))
        return false;
    QString anterior;
    bool primeiro = true;
    while (q.next()) {
        const QString nome = q.text(1);
        if (primeiro || nome != anterior)
            lista->append({q.text(0), nome, q.text(2), q.text(3)});
        anterior = nome;
        primeiro = false;
    }
    return true;
}

int DadosVisita::contarFaciais()
{
    m_sql = QStringLiteral(
        "SELECT COUNT(*) FROM EQUIPAMENTOS E JOIN EQUIPAMENTO_TIPOS T ON T.ID_CODIGO_EQT = E.ID_CODIGO_EQT_EQP "
        "WHERE E.IC_HABILITADO_EQP = \"True\" AND E.CD_STATUS_EQP = \"ATIVO\" AND E.CD_IP_EQP <> \"\" "
        "AND T.CD_STATUS_EQT = \"ATIVO\" AND T.IC_FACIAL_EQT = \"S\"");
    SqlQuery q(m_db);
    if (!q.exec(m_sql) || !q.next())
        return -1;
    return q.value(0).toInt();
}

bool DadosVisita::rotaComEquipamento(const QString &rota)
{
    m_sql = QStringLiteral(
        "Select ID_CODIGO_EQR From EQUIPAMENTO_ROTAS WHERE ID_CODIGO_ROT_EQR = ? AND CD_STATUS_EQR = \"ATIVO\" LIMIT 1");
    SqlQuery q(m_db);
    if (!q.exec(m_sql, {rota.toLongLong()}))
        return false;
    m_sql.clear();
    return q.countRows() > 0;
}

bool DadosVisita::codigoEmUso(const QString &codigo, qlonglong visita, QString *nome)
{
    m_sql = QStringLiteral(
        "SELECT NM_VISITANTE_VIS FROM VISITANTE WHERE ID_CODIGO_VIS <> ? AND CD_DISP_ACESSO_VIS = ? "
        "AND CD_STATUS_VIS = \"ATIVO\"");
    SqlQuery q(m_db);
    if (!q.exec(m_sql, {visita, codigo}))
        return false;
    m_sql.clear();
    nome->clear();
    if (q.next())
        *nome = q.text(0);
    return true;
}

// ---- The document pass --------------------------------------------------------------------

const QString PassagemDocumento::kSemDocumento = QStringLiteral("99999999999999999999");

QVariantMap PassagemDocumento::copiar(const QVariantMap &anterior, const QString &pastaFotos, const QVariant &fotoAtual)
{
    QVariantMap c;
    // The model after the make: a new make empties the model.
    for (const char *col : {"ID_CODIGO_ROT_VIS", "ID_CODIGO_VTP_VIS", "ID_CODIGO_VOR_VIS", "ID_CODIGO_FBV_VIS",
                            "ID_CODIGO_MDV_VIS", "ID_CODIGO_COR_VIS"})
        c.insert(QString::fromLatin1(col), anterior.value(QString::fromLatin1(col)));
    const QString id = RegistroTabela::texto(anterior.value(QStringLiteral("ID_CODIGO_VIS")));
    const QString foto = RegistroTabela::texto(anterior.value(QStringLiteral("ID_CODIGO_FOTO_VIS")));
    QVariant escolhida = fotoAtual;
    if (!id.isEmpty() && QFileInfo::exists(pastaFotos + id + QStringLiteral(".jpg")))
        escolhida = id.toLongLong();
    else if (FotoVisita::idValido(foto) && foto != QLatin1String("0")
             && QFileInfo::exists(pastaFotos + foto + QStringLiteral(".jpg")))
        escolhida = foto.toLongLong();
    c.insert(QStringLiteral("ID_CODIGO_FOTO_VIS"), escolhida);
    for (const char *col : {"NM_VISITANTE_VIS", "DS_TELEFONE_VIS", "CD_PLACA_VEIC_VIS", "DS_OBSERVACAO_VIS"})
        c.insert(QString::fromLatin1(col), anterior.value(QString::fromLatin1(col)));
    return c;
}

ResultadoDocumento PassagemDocumento::passar(DadosVisita &dados, const QString &documento, const QString &tipo,
                                             qlonglong exceto, const QString &pastaFotos, const QVariant &fotoAtual,
                                             bool lerPlaca)
{
    ResultadoDocumento r;
    r.documento = documento;
    if (documento.isEmpty())
        return r;
    // Notices are kept with the document as it was typed there: compared before any clean-up.
    if (!dados.avisos(documento, &r.avisos))
        r.erros << QStringLiteral("Erro Sql\r") + dados.ultimoSql();
    for (const AvisoVisitante &a : std::as_const(r.avisos))
        if (a.permissao == QLatin1String("PROIBIDO")) {
            r.desfecho = ResultadoDocumento::Proibido;
            return r;
        }
    if (tipo == QLatin1String("CPF")) {
        r.desfecho = IsCPF(SoNumero(documento)) ? ResultadoDocumento::CpfValido : ResultadoDocumento::CpfInvalido;
        return r;
    }
    if (documento == kSemDocumento) {
        r.desfecho = ResultadoDocumento::SemDocumento;
        return r;
    }
    r.documento = LimpaNumero(documento);
    const qlonglong aberta = dados.visitaAberta(r.documento, exceto);
    if (aberta < 0) {
        // The read failed: no open visit can be shown, and none is copied either.
        r.erros << QStringLiteral("Erro Sql\r") + dados.ultimoSql();
        r.desfecho = ResultadoDocumento::Aberta;
        return r;
    }
    if (aberta > 0) {
        r.visitaAberta = aberta;
        r.desfecho = ResultadoDocumento::Aberta;
        return r;
    }
    QVariantMap anterior;
    if (!dados.visitaAnterior(r.documento, &anterior)) {
        r.erros << QStringLiteral("Erro Sql\r") + dados.ultimoSql();
        r.desfecho = ResultadoDocumento::Nova;
        return r;
    }
    if (!anterior.isEmpty()) {
        r.copia = copiar(anterior, pastaFotos, fotoAtual);
        r.desfecho = ResultadoDocumento::Copiada;
        return r;
    }
    r.desfecho = ResultadoDocumento::Nova;
    if (lerPlaca && r.documento.size() >= 3 && IsAlpha(r.documento.left(3))) {
        if (!dados.visitantesDaPlaca(r.documento, &r.placas))
            r.erros << QStringLiteral("Erro Sql\r") + dados.ultimoSql();
        else if (!r.placas.isEmpty())
            r.desfecho = ResultadoDocumento::Placa;
    }
    return r;
}

QStringList PassagemDocumento::linhasAvisos(const QList<AvisoVisitante> &avisos)
{
    QStringList l;
    const QString data = QStringLiteral("dd/MM/yyyy");
    for (const AvisoVisitante &a : avisos) {
        l << QStringLiteral("Nome do Visitante : ") + a.permissao + QStringLiteral(" - ") + a.nome;
        l << QStringLiteral("Aviso : ") + a.aviso;
        l << QStringLiteral("Período do Aviso : DE ") + a.inicio.toString(data) + QStringLiteral(" FINAL : ")
                 + a.fim.toString(data);
        l << QString(80, QLatin1Char('-'));
    }
    return l;
}

// ---- Photos -------------------------------------------------------------------------------

bool FotoVisita::idValido(const QString &id)
{
    static const QRegularExpression digitos(QStringLiteral("^[0-9]+$"));
    return id == QLatin1String("VISITA") || digitos.match(id).hasMatch();
}

QString FotoVisita::arquivo(const QString &pasta, const QString &id, const QString &emprestada)
{
    if (pasta.isEmpty())
        return QString();
    for (const QString &i : {id, emprestada})
        if (!i.isEmpty() && i != QLatin1String("0") && idValido(i) && QFileInfo::exists(pasta + i + QStringLiteral(".jpg")))
            return pasta + i + QStringLiteral(".jpg");
    const QString semFoto = pasta + QStringLiteral("SemFoto.JPG");
    return QFileInfo::exists(semFoto) ? semFoto : QString();
}

QString FotoVisita::alvo(const QString &idVisita)
{
    return idVisita.isEmpty() || idVisita == QLatin1String("0") ? QStringLiteral("VISITA") : idVisita;
}

// ---- Hand-over ----------------------------------------------------------------------------

OfertaAtualizacao ofertaAtualizacao(bool controlaVisitantes, bool rotaComEquipamento, bool emAndamento, bool temFoto)
{
    if (!controlaVisitantes || !rotaComEquipamento)
        return OfertaAtualizacao::Nenhuma;
    if (emAndamento)
        return OfertaAtualizacao::Ocupado;
    return temFoto ? OfertaAtualizacao::Perguntar : OfertaAtualizacao::Nenhuma;
}

QString mensagemResultado(const QString &texto, const QString &estacao)
{
    // A result that is no object names no station: it is meant for nobody here.
    const QJsonDocument d = QJsonDocument::fromJson(texto.trimmed().toUtf8());
    if (!d.isObject())
        return QString();
    const QJsonObject o = d.object();
    if (o.value(QStringLiteral("client")).toVariant().toString() != estacao)
        return QString();
    QString falhas;
    for (const QJsonValue &e : o.value(QStringLiteral("erros")).toArray())
        falhas += QStringLiteral("->") + e.toVariant().toString() + QStringLiteral("\r\n");
    return falhas.isEmpty() ? QStringLiteral("Visitante atualizado com sucesso!")
                            : QStringLiteral("Não foram atualizada(s) as seguintes faciais: \r") + falhas;
}

} // namespace velmor
