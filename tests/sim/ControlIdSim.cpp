#include "ControlIdSim.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <algorithm>

namespace velmor::sim {

using Json = nlohmann::ordered_json;

static const QStringList kComId = {QStringLiteral("users"),  QStringLiteral("cards"),        QStringLiteral("templates"),
                                    QStringLiteral("groups"), QStringLiteral("access_rules"), QStringLiteral("time_zones"),
                                    QStringLiteral("time_spans")};
static const QStringList kTipos = kComId
    + QStringList{QStringLiteral("user_roles"), QStringLiteral("user_groups"), QStringLiteral("group_access_rules"),
                  QStringLiteral("access_rule_time_zones"), QStringLiteral("portal_access_rules")};

static QByteArray dump(const Json &j)
{
    return QByteArray::fromStdString(j.dump());
}

static Json parse(const QByteArray &b)
{
    Json j = Json::parse(b.constData(), b.constData() + b.size(), nullptr, false);
    return j.is_discarded() ? Json() : j;
}

static SimAnswer erro(const QString &texto, int status = 400)
{
    Json j;
    j["error"] = texto.toStdString();
    j["code"] = 1;
    return SimAnswer::json(dump(j), status);
}

ControlIdSim::ControlIdSim(QObject *parent) : QObject(parent)
{
    m_http.setHandler([this](const SimRequest &r) { return handle(r); });
    reset();
}

bool ControlIdSim::listen(const QHostAddress &address, quint16 port)
{
    return m_http.listen(address, port);
}

void ControlIdSim::setCredentials(const QString &login, const QString &password)
{
    m_login = login;
    m_password = password;
}

void ControlIdSim::reset()
{
    m_store.clear();
    m_photos.clear();
    m_store[QStringLiteral("groups")].append(Json{{"id", 1}, {"name", "Padrao"}});
    m_store[QStringLiteral("access_rules")].append(Json{{"id", 1}, {"name", "Padrao"}, {"type", 1}, {"priority", 0}});
    m_store[QStringLiteral("time_zones")].append(Json{{"id", 1}, {"name", "Padrao"}});
    m_store[QStringLiteral("time_spans")].append(Json{{"id", 1}, {"time_zone_id", 1}, {"start", 0}, {"end", 86399}});
}

Json ControlIdSim::user(qint64 id) const
{
    for (const Json &u : m_store.value(QStringLiteral("users")))
        if (u.value("id", Json()).is_number() && u["id"].get<qint64>() == id)
            return u;
    return Json();
}

QSet<qint64> ControlIdSim::userIds() const
{
    QSet<qint64> out;
    for (const Json &u : m_store.value(QStringLiteral("users")))
        if (u.contains("id") && u["id"].is_number())
            out.insert(u["id"].get<qint64>());
    return out;
}

QList<Json> ControlIdSim::bodies(const QString &endpoint) const
{
    QList<Json> out;
    for (const SimRequest &r : m_http.requestsTo(endpoint))
        out.append(parse(r.body));
    return out;
}

SimAnswer ControlIdSim::handle(const SimRequest &r)
{
    if (r.method != QLatin1String("POST"))
        return erro(QStringLiteral("method not allowed"), 405);
    const QString ep = r.path.mid(1);
    const Json body = r.body.isEmpty() ? Json::object() : parse(r.body);
    if (ep == QLatin1String("login.fcgi")) {
        if (!body.is_object() || body.value("login", std::string()) != m_login.toStdString()
            || body.value("password", std::string()) != m_password.toStdString())
            return erro(QStringLiteral("Invalid login or password"), 401);
        m_lastSession = QStringLiteral("sim%1x%2").arg(++m_sessionCounter).arg(QRandomGenerator::global()->generate(), 0, 16);
        m_sessions.insert(m_lastSession);
        return SimAnswer::json(dump(Json{{"session", m_lastSession.toStdString()}}));
    }
    const bool valida = m_sessions.contains(r.queryItem(QStringLiteral("session")));
    if (ep == QLatin1String("session_is_valid.fcgi"))
        return SimAnswer::json(dump(Json{{"session_is_valid", valida}}));
    if (!valida)
        return erro(QStringLiteral("Invalid session"), 401);
    if (!body.is_object())
        return erro(QStringLiteral("invalid json"));
    if (ep == QLatin1String("user_hash_password.fcgi")) {
        const std::string senha = body.value("password", std::string());
        const QByteArray salt = QByteArray::number(QRandomGenerator::global()->generate(), 16);
        const QByteArray hash =
            QCryptographicHash::hash(salt + QByteArray::fromStdString(senha), QCryptographicHash::Sha256).toHex();
        Json j;
        j["password"] = hash.toStdString();
        j["salt"] = salt.toStdString();
        return SimAnswer::json(dump(j));
    }
    if (ep == QLatin1String("create_objects.fcgi"))
        return create(body);
    if (ep == QLatin1String("destroy_objects.fcgi"))
        return destroy(body);
    if (ep == QLatin1String("load_objects.fcgi"))
        return load(body);
    if (ep == QLatin1String("user_set_image_list.fcgi"))
        return images(body);
    if (ep == QLatin1String("remote_enroll.fcgi"))
        return remoteEnroll(body);
    return erro(QStringLiteral("not found"), 404);
}

SimAnswer ControlIdSim::remoteEnroll(const Json &body)
{
    if (body.value("type", std::string()) != "face" || !body.contains("user_id"))
        return erro(QStringLiteral("invalid enroll"));
    return SimAnswer::json("{}");
}

SimAnswer ControlIdSim::create(const Json &body)
{
    const QString kind = QString::fromStdString(body.value("object", std::string()));
    if (!kTipos.contains(kind) || !body.contains("values") || !body["values"].is_array())
        return erro(QStringLiteral("invalid object"));
    QList<Json> &rows = m_store[kind];
    Json ids = Json::array();
    for (const Json &v : body["values"]) {
        if (!v.is_object())
            return erro(QStringLiteral("invalid values"));
        for (auto it = v.begin(); it != v.end(); ++it) {
            const std::string &k = it.key();
            const bool numerico = k == "id" || k.ends_with("_id") || k == "value" || k == "begin_time" || k == "end_time"
                || k == "role" || k == "type" || k == "priority" || k == "finger_type" || k == "start" || k == "end";
            if (numerico && !it.value().is_number_integer())
                return erro(QStringLiteral("field %1 must be an integer").arg(QString::fromStdString(k)));
        }
        if (kComId.contains(kind)) {
            if (!v.contains("id"))
                return erro(QStringLiteral("missing id"));
            auto dup = std::find_if(rows.begin(), rows.end(), [&](const Json &x) { return x["id"] == v["id"]; });
            if (dup != rows.end()) {
                if (m_refuseDuplicates)
                    return erro(QStringLiteral("UNIQUE constraint failed: %1.id").arg(kind));
                *dup = v;
            } else {
                rows.append(v);
            }
            ids.push_back(v["id"]);
        } else if (!rows.contains(v)) {
            rows.append(v);
        }
    }
    return SimAnswer::json(dump(Json{{"ids", ids}}));
}

bool ControlIdSim::matches(const Json &row, const Json &where)
{
    if (!where.is_object())
        return true;
    for (auto it = where.begin(); it != where.end(); ++it) {
        if (!row.contains(it.key()))
            return false;
        const Json &v = row[it.key()];
        const Json &cond = it.value();
        if (!cond.is_object()) {
            if (v != cond)
                return false;
            continue;
        }
        for (auto c = cond.begin(); c != cond.end(); ++c) {
            if (!v.is_number() || !c.value().is_number())
                return false;
            const double a = v.get<double>(), b = c.value().get<double>();
            const std::string &op = c.key();
            const bool ok = op == ">" ? a > b : op == "<" ? a < b : op == ">=" ? a >= b : op == "<=" ? a <= b : a == b;
            if (!ok)
                return false;
        }
    }
    return true;
}

void ControlIdSim::cascadeUser(qint64 id)
{
    for (const QString &k : {QStringLiteral("cards"), QStringLiteral("templates"), QStringLiteral("user_groups"),
                             QStringLiteral("user_roles")}) {
        QList<Json> &rows = m_store[k];
        rows.removeIf([id](const Json &x) { return x.contains("user_id") && x["user_id"] == id; });
    }
    m_photos.remove(id);
}

SimAnswer ControlIdSim::destroy(const Json &body)
{
    const QString kind = QString::fromStdString(body.value("object", std::string()));
    if (!kTipos.contains(kind))
        return erro(QStringLiteral("invalid object"));
    Json where;
    if (body.contains("where") && body["where"].is_object() && body["where"].contains(kind.toStdString()))
        where = body["where"][kind.toStdString()];
    QList<Json> &rows = m_store[kind];
    int changes = 0;
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        if (!matches(rows[i], where))
            continue;
        const Json row = rows.takeAt(i);
        ++changes;
        if (kind == QLatin1String("users"))
            cascadeUser(row["id"].get<qint64>());
        else if (kind == QLatin1String("time_zones"))
            m_store[QStringLiteral("time_spans")].removeIf(
                [&](const Json &x) { return x.contains("time_zone_id") && x["time_zone_id"] == row["id"]; });
    }
    return SimAnswer::json(dump(Json{{"changes", changes}}));
}

SimAnswer ControlIdSim::load(const Json &body)
{
    const QString kind = QString::fromStdString(body.value("object", std::string()));
    if (!kTipos.contains(kind))
        return erro(QStringLiteral("invalid object"));
    QList<Json> rows = m_store.value(kind);
    if (body.contains("order") && body["order"].is_array() && !body["order"].empty()) {
        const std::string campo = body["order"][0].get<std::string>();
        const bool desc = body["order"].size() > 1 && body["order"][1] == "descending";
        std::stable_sort(rows.begin(), rows.end(), [&](const Json &a, const Json &b) {
            const Json va = a.value(campo, Json(0)), vb = b.value(campo, Json(0));
            return desc ? vb < va : va < vb;
        });
    }
    if (body.contains("limit") && body["limit"].is_number_integer())
        rows = rows.mid(0, body["limit"].get<int>());
    Json lista = Json::array();
    for (const Json &r : rows) {
        if (body.contains("fields") && body["fields"].is_array()) {
            Json p = Json::object();
            for (const Json &f : body["fields"])
                if (f.is_string() && r.contains(f.get<std::string>()))
                    p[f.get<std::string>()] = r[f.get<std::string>()];
            lista.push_back(p);
        } else {
            lista.push_back(r);
        }
    }
    Json out;
    out[kind.toStdString()] = lista;
    return SimAnswer::json(dump(out));
}

SimAnswer ControlIdSim::images(const Json &body)
{
    if (!body.contains("user_images") || !body["user_images"].is_array())
        return erro(QStringLiteral("invalid user_images"));
    QList<QPair<qint64, QByteArray>> fotos;
    for (const Json &i : body["user_images"]) {
        if (!i.contains("user_id") || !i["user_id"].is_number_integer() || !i.contains("image") || !i["image"].is_string()
            || !i.contains("timestamp") || !i["timestamp"].is_number_integer())
            return erro(QStringLiteral("invalid user image"));
        const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(i["image"].get<std::string>()));
        if (bytes.size() > m_maxPhoto)
            return erro(QStringLiteral("Image size (%1) is greater than maximum accepted (%2)")
                            .arg(bytes.size())
                            .arg(m_maxPhoto));
        fotos.append({i["user_id"].get<qint64>(), bytes});
    }
    Json results = Json::array();
    const QSet<qint64> users = userIds();
    for (const auto &f : fotos) {
        const bool jpeg = f.second.startsWith("\xFF\xD8") && users.contains(f.first);
        if (jpeg)
            m_photos.insert(f.first, f.second);
        Json r;
        r["user_id"] = f.first;
        r["success"] = jpeg;
        if (!jpeg)
            r["errors"] = Json::array({Json{{"message", "Face not detected"}}});
        results.push_back(r);
    }
    return SimAnswer::json(dump(Json{{"results", results}}));
}

} // namespace velmor::sim
