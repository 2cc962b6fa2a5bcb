#include "BravasSim.h"

#include <QRegularExpression>

namespace velmor::sim {

using Json = BravasSim::Json;

static const QByteArray kTipoJson = "application/vnd.api+json";

static Json parse(const QByteArray &b)
{
    Json j = Json::parse(b.constData(), b.constData() + b.size(), nullptr, false);
    return j.is_discarded() ? Json() : j;
}

static QString s(const Json &j, const char *k)
{
    return j.is_object() && j.contains(k) && j[k].is_string() ? QString::fromStdString(j[k].get<std::string>())
                                                                : QString();
}

// The strings of an array member; ok false when it is missing or holds anything else.
static QStringList textos(const Json &j, const char *k, bool *ok)
{
    QStringList out;
    if (!j.is_object() || !j.contains(k) || !j[k].is_array()) {
        *ok = false;
        return out;
    }
    for (const Json &e : j[k]) {
        if (!e.is_string()) {
            *ok = false;
            return out;
        }
        out << QString::fromStdString(e.get<std::string>());
    }
    return out;
}

static SimAnswer ok(const char *acao)
{
    Json j;
    j["result"] = "ok";
    j["action"] = acao;
    return SimAnswer::json(QByteArray::fromStdString(j.dump()));
}

static SimAnswer erro(int status, const QString &texto)
{
    Json j;
    j["error"] = texto.toStdString();
    return SimAnswer::status_(status, QByteArray::fromStdString(j.dump()));
}

BravasSim::BravasSim(QObject *parent) : QObject(parent)
{
    m_cert = SimCertificado::gerar(QStringLiteral("bravas-sim"));
    m_http.setTls(m_cert);
    m_http.setHandler([this](const SimRequest &r) { return handle(r); });
}

bool BravasSim::listen(const QHostAddress &address, quint16 port)
{
    return m_http.listen(address, port);
}

void BravasSim::setCredenciais(const QString &usuario, const QString &senha)
{
    m_http.setAuth(SimHttpServer::Auth::Basic, usuario, senha, QStringLiteral("bravas"));
}

void BravasSim::trocarCertificado()
{
    m_cert = SimCertificado::gerar(QStringLiteral("bravas-sim"));
    m_http.setTls(m_cert);
    m_http.reiniciar();
}

void BravasSim::scriptAcao(const QString &acao, const SimAnswer &resposta, int vezes)
{
    m_scripts[acao].append({resposta, vezes});
}

SimAnswer BravasSim::handle(const SimRequest &r)
{
    const QByteArray tipo = r.header("content-type");
    const QString p = r.path;
    QString nome;
    Json corpo, config;
    if (p == QLatin1String("/portaria/v1/bravas/config/device-info")) {
        if (r.method != QLatin1String("GET"))
            return erro(405, QStringLiteral("method"));
        nome = QStringLiteral("deviceInfo");
    } else {
        if (r.method != QLatin1String("POST"))
            return erro(405, QStringLiteral("method"));
        corpo = parse(r.body);
        if (!corpo.is_object())
            return erro(400, QStringLiteral("body"));
        // The clock takes the XML content type the controllers were always sent, with JSON in it.
        const bool relogio = p == QLatin1String("/portaria/v1/bravas/config/clock/");
        if (tipo != (relogio ? QByteArray("application/xml") : kTipoJson))
            return erro(415, QStringLiteral("content type"));
        if (p == QLatin1String("/portaria/v1/bravas/biometric")) {
            const Json b = corpo.value("biometric", Json());
            nome = s(b, "command");
            if (nome != QLatin1String("sync") && nome != QLatin1String("status"))
                return erro(400, QStringLiteral("command"));
            config = b;
        } else {
            config = corpo.value("config", Json());
            nome = s(config, "action");
            static const QMap<QString, QStringList> porPath{
                {QStringLiteral("/portaria/v1/bravas/config/clock/"), {QStringLiteral("setClock")}},
                {QStringLiteral("/portaria/v1/bravas/config/group/"),
                 {QStringLiteral("deleteGroup"), QStringLiteral("addGroup")}},
                {QStringLiteral("/portaria/v1/bravas/config/user/"),
                 {QStringLiteral("deleteUser"), QStringLiteral("deleteAllUsers"), QStringLiteral("addUser")}},
                {QStringLiteral("/portaria/v1/bravas/config/access/"), {QStringLiteral("getAccessList")}}};
            if (!porPath.contains(p))
                return erro(404, QStringLiteral("path"));
            if (!porPath.value(p).contains(nome))
                return erro(400, QStringLiteral("action"));
        }
    }
    auto it = m_scripts.find(nome);
    if (it != m_scripts.end() && !it->isEmpty()) {
        auto &primeiro = it->first();
        const SimAnswer a = primeiro.first;
        if (primeiro.second > 0 && --primeiro.second == 0)
            it->removeFirst();
        return a;
    }
    return acao(nome, config, corpo);
}

SimAnswer BravasSim::acao(const QString &nome, const Json &config, const Json &)
{
    static const QRegularExpression reData(QStringLiteral("^(0[1-9]|[12]\\d|3[01])-(0[1-9]|1[0-2])-\\d{4}$"));
    static const QRegularExpression reHora(QStringLiteral("^([01]\\d|2[0-3]):[0-5]\\d:[0-5]\\d$"));
    static const QRegularExpression reHoraMin(QStringLiteral("^([01]\\d|2[0-3]):[0-5]\\d$"));
    if (nome == QLatin1String("deviceInfo")) {
        acoes << nome;
        return SimAnswer::json(R"({"device":{"model":"Bravas","firmware":"1.0"}})");
    }
    if (nome == QLatin1String("setClock")) {
        const Json c = config.value("clock", Json());
        const QString d = s(c, "date"), h = s(c, "time");
        if (!reData.match(d).hasMatch() || !reHora.match(h).hasMatch())
            return erro(400, QStringLiteral("clock"));
        data = d;
        hora = h;
        acoes << nome;
        return ok("setClock");
    }
    if (nome == QLatin1String("deleteGroup")) {
        const QString uuid = s(config.value("target", Json()), "uuid");
        if (uuid.isEmpty())
            return erro(400, QStringLiteral("uuid"));
        grupos.remove(uuid);   // an unknown group is no error
        acoes << nome;
        return ok("deleteGroup");
    }
    if (nome == QLatin1String("addGroup")) {
        bool bom = true;
        Grupo g;
        g.nome = s(config, "name");
        g.inicio = s(config, "start_time");
        g.fim = s(config, "end_time");
        g.dias = textos(config, "week", &bom);
        g.acessos = textos(config, "accesses", &bom);
        g.corpo = config;
        const QString uuid = s(config, "uuid");
        static const QStringList semana{QStringLiteral("Sunday"),   QStringLiteral("Monday"), QStringLiteral("Tuesday"),
                                        QStringLiteral("Wednesday"), QStringLiteral("Thursday"),
                                        QStringLiteral("Friday"),   QStringLiteral("Saturday")};
        for (const QString &d : g.dias)
            bom &= semana.contains(d);
        if (!bom || uuid.isEmpty() || g.nome.isEmpty() || !reHoraMin.match(g.inicio).hasMatch()
            || !reHoraMin.match(g.fim).hasMatch())
            return erro(400, QStringLiteral("group"));
        grupos.insert(uuid, g);
        acoes << nome;
        return ok("addGroup");
    }
    if (nome == QLatin1String("deleteUser")) {
        const QString uuid = s(config.value("target", Json()), "uuid");
        if (uuid.isEmpty())
            return erro(400, QStringLiteral("uuid"));
        usuarios.remove(uuid);
        acoes << nome;
        return ok("deleteUser");
    }
    if (nome == QLatin1String("deleteAllUsers")) {
        usuarios.clear();
        acoes << nome;
        return ok("deleteAllUsers");
    }
    if (nome == QLatin1String("addUser")) {
        bool bom = true;
        Usuario u;
        u.nome = s(config, "name");
        u.tags = textos(config, "tags", &bom);
        u.remotes = textos(config, "remotes", &bom);
        u.groups = textos(config, "groups", &bom);
        u.readers = textos(config, "readers", &bom);
        u.veiculos = config.value("vehicules", Json());
        const Json foto = config.value("picture", Json());
        const QByteArray dados = s(foto, "data").toLatin1();
        u.foto = QByteArray::fromBase64(dados, QByteArray::AbortOnBase64DecodingErrors);
        u.corpo = config;
        const QString uuid = s(config, "uuid");
        if (!bom || !u.veiculos.is_array() || uuid.isEmpty() || usuarios.contains(uuid) || m_recusados.contains(uuid)
            || (!dados.isEmpty() && u.foto.isEmpty()))
            return erro(400, QStringLiteral("user"));
        usuarios.insert(uuid, u);
        acoes << nome;
        return ok("addUser");
    }
    if (nome == QLatin1String("sync") || nome == QLatin1String("status")) {
        if (nome == QLatin1String("sync")) {
            ++sincronizacoes;
            m_ocupado = m_pollsOcupado;
        } else if (m_ocupado > 0) {
            --m_ocupado;
        }
        acoes << nome;
        Json j;
        if (!m_infosSync.isEmpty()) {
            j["biometric"]["info"] = m_infosSync.takeFirst();
            return SimAnswer::json(QByteArray::fromStdString(j.dump()));
        }
        j["biometric"]["info"]["status"] = m_ocupado > 0 ? "Busy" : "Idle";
        return SimAnswer::json(QByteArray::fromStdString(j.dump()));
    }
    if (nome == QLatin1String("getAccessList")) {
        Json j;
        j["config"]["accesses"] = Json::array();
        for (const QString &a : acessos)
            j["config"]["accesses"].push_back(a.toStdString());
        acoes << nome;
        return SimAnswer::json(QByteArray::fromStdString(j.dump()));
    }
    return erro(400, QStringLiteral("action"));
}

std::shared_ptr<SimEnvio> BravasSim::pushEvento(const QHostAddress &host, quint16 port, const QByteArray &corpo,
                                                std::function<void(const SimEnvio &)> aoTerminar)
{
    return m_http.post(host, port, "/", "application/json", corpo, 5000, std::move(aoTerminar));
}

QByteArray BravasSim::evento(const Evento &e)
{
    Json j;
    j["access"]["name"] = e.acesso.toStdString();
    Json ev;
    ev["name"] = e.nome.toStdString();
    ev["type"] = e.tipo.toStdString();
    ev["result"] = e.resultado.toStdString();
    ev["info"] = e.info.toStdString();
    ev["detail"] = e.detalhe.toStdString();
    j["event"] = ev;
    if (!e.userUuid.isEmpty())
        j["user_uuid"] = e.userUuid.toStdString();
    j["date"] = e.quando.toString(QStringLiteral("dd-MM-yyyy")).toStdString();
    j["time"] = e.quando.toString(QStringLiteral("HH:mm:ss")).toStdString();
    j["data"] = e.dado.toStdString();
    return QByteArray::fromStdString(j.dump());
}

} // namespace velmor::sim
