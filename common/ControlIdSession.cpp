#include "ControlIdSession.h"
#include "JsonEntrada.h"

#include <QRegularExpression>
#include <QTimer>
#include <cmath>

namespace velmor {

using Json = nlohmann::ordered_json;

static std::string u8(const QString &s)
{
    return s.toStdString();
}

// ---- Conversions ------------------------------------------------------------------------

qint64 wiegandToCard(const QString &wiegand)
{
    if (wiegand.size() != 9 || wiegand.at(3) != QLatin1Char(','))
        return 0;
    bool okF = false, okC = false;
    qint64 facility = wiegand.left(3).toLongLong(&okF);
    qint64 card = wiegand.mid(4, 5).toLongLong(&okC);
    if (!okF)
        facility = 0;
    if (!okC)
        card = 0;
    return facility * 4294967296LL + card;
}

qint64 DateTimeToUnixBr(const QTime &time, const QDate &date)
{
    if (!date.isValid())
        return 0;
    return QDateTime(date, time.isValid() ? time : QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
}

qint32 DateTimeToUNIXTimeFAST(const QDateTime &dateTime, bool *ok)
{
    // The local value counted as universal time, in whole seconds (milliseconds rounded).
    const QDateTime utc(dateTime.date(), dateTime.time(), Qt::UTC);
    const double secs = std::round(double(utc.toMSecsSinceEpoch()) / 1000.0);
    const bool cabe = secs >= double(INT32_MIN) && secs <= double(INT32_MAX);
    if (ok)
        *ok = cabe;
    return cabe ? qint32(secs) : 0;
}

qint32 segundosDoDia(const QTime &time)
{
    return time.isValid() ? time.msecsSinceStartOfDay() / 1000 : 0;
}

// ---- Bodies -----------------------------------------------------------------------------

namespace ControlIdCorpo {

QByteArray login(const QString &usuario, const QString &senha)
{
    Json j;
    j["login"] = u8(usuario);
    j["password"] = u8(senha);
    return corpoJson(j);
}

QByteArray hashSenha(const QString &senha)
{
    Json j;
    j["password"] = u8(senha);
    return corpoJson(j);
}

QByteArray apagarUsuario(qint64 id)
{
    Json j;
    j["object"] = "users";
    j["where"]["users"]["id"] = id;
    return corpoJson(j);
}

QByteArray apagarTodosUsuarios()
{
    return QByteArrayLiteral("{\"object\":\"users\"}");
}

QByteArray ultimoId(const QString &objeto)
{
    Json j;
    j["object"] = u8(objeto);
    j["fields"] = Json::array({"id"});
    j["limit"] = 1;
    j["order"] = Json::array({"id", "descending"});
    return corpoJson(j);
}

QByteArray papelAdministrador(qint64 idAdministrador)
{
    Json linha;
    linha["user_id"] = idAdministrador;
    linha["role"] = 1;
    return criarObjetos(QStringLiteral("user_roles"), Json::array({linha}));
}

QByteArray criarObjetos(const QString &objeto, const Json &linhas)
{
    Json j;
    j["object"] = u8(objeto);
    j["values"] = linhas.is_array() ? linhas : Json::array();
    return corpoJson(j);
}

QByteArray lerObjetos(const QString &objeto)
{
    Json j;
    j["object"] = u8(objeto);
    return corpoJson(j);
}

QList<QByteArray> apagarVinculosUsuarios(qint64 id)
{
    QList<QByteArray> out;
    for (const char *kind : {"cards", "templates", "user_groups", "user_roles"}) {
        Json j;
        j["object"] = kind;
        if (id > 0)
            j["where"][kind]["user_id"] = id;
        out.append(corpoJson(j));
    }
    return out;
}

QByteArray apagarUserGroupsHorario()
{
    return QByteArrayLiteral("{\"object\":\"user_groups\",\"where\":{\"user_groups\":{\"group_id\":{\">\":1}}}}");
}

QByteArray apagarTimeSpans()
{
    return QByteArrayLiteral("{\"object\":\"time_spans\",\"where\":{\"time_spans\":{\"time_zone_id\":{\">\":1}}}}");
}

QByteArray apagarGroups()
{
    return QByteArrayLiteral("{\"object\":\"groups\",\"where\":{\"groups\":{\"id\":{\">\":1}}}}");
}
QByteArray apagarAccessRules()
{
    return QByteArrayLiteral("{\"object\":\"access_rules\",\"where\":{\"access_rules\":{\"id\":{\">\":1}}}}");
}
QByteArray apagarGroupAccessRules()
{
    return QByteArrayLiteral(
        "{\"object\":\"group_access_rules\",\"where\":{\"group_access_rules\":{\"group_id\":{\">\":0}}}}");
}
QByteArray apagarTimeZones()
{
    return QByteArrayLiteral("{\"object\":\"time_zones\",\"where\":{\"time_zones\":{\"id\":{\">\":1}}}}");
}
QByteArray apagarAccessRuleTimeZones()
{
    return QByteArrayLiteral("{\"object\":\"access_rule_time_zones\",\"where\":{\"access_rule_time_zones\":"
                             "{\"access_rule_id\":{\">\":1}}}}");
}
QByteArray apagarPortalAccessRules()
{
    return QByteArrayLiteral("{\"object\":\"portal_access_rules\"}");
}

QByteArray faces(const QList<ItemFace> &itens, bool match)
{
    // Photos make this body large: it is written piece by piece rather than as one tree.
    qsizetype total = 40;
    for (const ItemFace &i : itens)
        total += i.base64.size() + 64;
    QByteArray out;
    out.reserve(total);
    out += match ? "{\"match\":true,\"user_images\":[" : "{\"match\":false,\"user_images\":[";
    bool primeiro = true;
    for (const ItemFace &i : itens) {
        if (!primeiro)
            out += ',';
        primeiro = false;
        out += "{\"user_id\":";
        out += QByteArray::number(i.userId);
        out += ",\"timestamp\":";
        out += QByteArray::number(kTimestampFace);
        out += ",\"image\":\"";
        // Base64 holds no character that JSON must escape; anything else is left out.
        for (char c : i.base64) {
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/'
                || c == '=')
                out += c;
        }
        out += "\"}";
    }
    out += "]}";
    return out;
}

QString paraLog(const QByteArray &corpo, int limite)
{
    QString s = QString::fromUtf8(corpo);
    static const QRegularExpression senha(QStringLiteral("(\"password\"\\s*:\\s*)\"(?:[^\"\\\\]|\\\\.)*\""));
    s.replace(senha, QStringLiteral("\\1\"***\""));
    if (limite > 0 && s.size() > limite)
        s = s.left(limite) + QStringLiteral("...");
    return s;
}

} // namespace ControlIdCorpo

namespace ControlIdPasso {

int timeOut(int passo)
{
    switch (passo) {
    case SessaoValida:
        return 3;
    case ApagarPessoa:
    case ApagarVinculos:
        return 90;
    case Users:
        return 50;
    case Faces:
        return 45;
    default:
        return 10;
    }
}

QString endpoint(int passo)
{
    switch (passo) {
    case Login:
        return QStringLiteral("login.fcgi");
    case SessaoValida:
        return QStringLiteral("session_is_valid.fcgi");
    case HashSenha:
        return QStringLiteral("user_hash_password.fcgi");
    case UltimoCartao:
    case UltimoTemplate:
    case LerAccessRuleTimeZones:
        return QStringLiteral("load_objects.fcgi");
    // Objects whose ids the loader fixes itself: a terminal that holds the id (a factory
    // row, or a row of the previous load) gets it modified instead of refusing the create.
    case EnviarGroups:
    case EnviarAccessRules:
    case EnviarTimeZones:
    case EnviarTimeSpans:
    case EnviarGruposPessoas:
        return QStringLiteral("create_or_modify_objects.fcgi");
    case Faces:
        return QStringLiteral("user_set_image_list.fcgi");
    case ApagarPessoa:
    case ApagarVinculos:
    case ApagarUserGroupsHorario:
    case ApagarTimeSpans:
    case LimparEquipamento:
    case ApagarGroups:
    case ApagarAccessRules:
    case ApagarGroupAccessRules:
    case ApagarTimeZones:
    case ApagarAccessRuleTimeZones:
    case ApagarPortalAccessRules:
        return QStringLiteral("destroy_objects.fcgi");
    default:
        return QStringLiteral("create_objects.fcgi");
    }
}

} // namespace ControlIdPasso

// ---- Answers ------------------------------------------------------------------------------

bool ControlIdResposta::ok() const
{
    return RespostaHttp::ok() && corpo.trimmed() != "{}";
}

Json ControlIdResposta::objeto() const
{
    Json j = lerJsonExterno(corpo.constData(), corpo.constData() + corpo.size());
    if (j.is_discarded() || !j.is_object())
        return Json();
    return j;
}

// ---- Client -------------------------------------------------------------------------------

ControlIdSession::ControlIdSession(QObject *parent) : QObject(parent), m_nucleo(new NucleoHttp(this))
{
    qRegisterMetaType<ControlIdResposta>();
    // The terminals are told a plain browser.
    m_nucleo->setAgente(QByteArrayLiteral("Mozilla/4.0"));
    connect(m_nucleo, &NucleoHttp::requestDone, this, [this](const RespostaHttp &r) {
        m_emVoo = false;
        emit requestDone(ControlIdResposta(r));
    });
}

ControlIdSession::~ControlIdSession()
{
    abortar();
}

void ControlIdSession::definirEquipamento(const QString &ip, const QString &porta)
{
    cidIp = ip.trimmed();
    bool ok = false;
    cidPorta = porta.trimmed().toInt(&ok);
    if (!ok)
        cidPorta = 0;
}

QString ControlIdSession::url(const QString &endpoint, bool comSessao) const
{
    QString u = QStringLiteral("http://%1:%2/%3").arg(cidIp).arg(cidPorta).arg(endpoint);
    if (comSessao)
        u += QStringLiteral("?session=") + cidSession;
    return u;
}

void ControlIdSession::setTimeoutCliente(int ms)
{
    m_nucleo->setTimeoutCliente(ms);
}

bool ControlIdSession::httpPost(int passo, const QString &endpoint, const QByteArray &corpo, bool comSessao)
{
    return enviar(passo, "POST", endpoint, corpo, comSessao);
}

void ControlIdSession::setCredenciais(const QString &usuario, const QString &senha)
{
    m_nucleo->setCredenciais(usuario, senha);
}

bool ControlIdSession::enviar(int passo, const QByteArray &metodo, const QString &endpoint, const QByteArray &corpo,
                              bool comSessao)
{
    auxRequestAnt = corpo;
    if (m_emVoo)
        return false;
    m_emVoo = true;
    cidIndex = passo;
    const quint64 geracao = ++m_geracao;
    const QUrl endereco(url(endpoint, comSessao));
    QTimer::singleShot(m_pausaMs, this, [this, geracao, passo, metodo, endereco, corpo] {
        if (geracao != m_geracao || !m_emVoo)
            return;   // aborted during the pause
        if (!m_nucleo->enviar(passo, metodo, endereco, QByteArrayLiteral("application/json; charset=utf-8"), corpo)) {
            m_emVoo = false;
            ControlIdResposta r;
            r.passo = passo;
            r.erroTransporte = true;
            r.textoErro = QStringLiteral("request not sent");
            emit requestDone(r);
        }
    });
    return true;
}

void ControlIdSession::abortar()
{
    ++m_geracao;
    m_emVoo = false;
    m_nucleo->abortar();
}

QString ControlIdSession::sessaoDaResposta(const ControlIdResposta &r)
{
    const Json j = r.objeto();
    if (!j.is_object() || !j.contains("session"))
        return QString();
    const Json &s = j["session"];
    if (s.is_string())
        return QString::fromStdString(s.get<std::string>());
    if (s.is_null())
        return QString();
    return QString::fromStdString(s.dump());
}

} // namespace velmor
