#include "ControlIdSim.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <algorithm>

namespace velmor::sim {

using Json = nlohmann::ordered_json;

static const QStringList kComId = {QStringLiteral("users"),  QStringLiteral("cards"),        QStringLiteral("templates"),
                                    QStringLiteral("groups"), QStringLiteral("access_rules"), QStringLiteral("time_zones"),
                                    QStringLiteral("time_spans")};
static const QStringList kTipos = kComId
    + QStringList{QStringLiteral("user_roles"), QStringLiteral("user_groups"), QStringLiteral("group_access_rules"),
                  QStringLiteral("access_rule_time_zones"), QStringLiteral("portal_access_rules")};

// The references between kinds: rows of `kind` name a row of `target` by `field`.
struct Referencia {
    const char *kind, *field, *target;
};
static const Referencia kReferencias[] = {
    {"cards", "user_id", "users"},
    {"templates", "user_id", "users"},
    {"user_groups", "user_id", "users"},
    {"user_groups", "group_id", "groups"},
    {"user_roles", "user_id", "users"},
    {"group_access_rules", "group_id", "groups"},
    {"group_access_rules", "access_rule_id", "access_rules"},
    {"access_rule_time_zones", "access_rule_id", "access_rules"},
    {"access_rule_time_zones", "time_zone_id", "time_zones"},
    {"time_spans", "time_zone_id", "time_zones"},
    {"portal_access_rules", "access_rule_id", "access_rules"},
};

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
    m_http.setHandler([this](const SimRequest &r) {
        SimAnswer a = handle(r);
        if (a.status >= 400)
            m_refusals << QStringLiteral("%1 %2 %3").arg(r.path).arg(a.status).arg(QString::fromUtf8(a.body));
        return a;
    });
    reset();
    configurationDefaults();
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

void ControlIdSim::setStrict(bool strict)
{
    m_strict = strict;
    if (strict && m_maxBody == 0)
        m_maxBody = 2 * 1024 * 1024;
}

void ControlIdSim::reset()
{
    m_store.clear();
    m_photos.clear();
    m_store[QStringLiteral("groups")].append(Json{{"id", 1}, {"name", "Padrao"}});
    m_store[QStringLiteral("access_rules")].append(Json{{"id", 1}, {"name", "Padrao"}, {"type", 1}, {"priority", 0}});
    m_store[QStringLiteral("time_zones")].append(Json{{"id", 1}, {"name", "Padrao"}});
    m_store[QStringLiteral("time_spans")].append(Json{{"id", 1}, {"time_zone_id", 1}, {"start", 0}, {"end", 86399}});
    m_store[QStringLiteral("access_rule_time_zones")].append(Json{{"access_rule_id", 1}, {"time_zone_id", 1}});
    m_store[QStringLiteral("portal_access_rules")].append(Json{{"portal_id", 1}, {"access_rule_id", 1}});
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
    const QString ep = r.path.mid(1);
    // The object and image endpoints also take PUT, as the daily cleanup and the visitor
    // chain send them.
    static const QStringList kAceitaPut = {QStringLiteral("destroy_objects.fcgi"), QStringLiteral("create_objects.fcgi"),
                                           QStringLiteral("user_destroy_image.fcgi"),
                                           QStringLiteral("user_set_image_list.fcgi")};
    if (r.method != QLatin1String("POST") && !(r.method == QLatin1String("PUT") && kAceitaPut.contains(ep)))
        return erro(QStringLiteral("method not allowed"), 405);
    if (m_maxBody > 0 && r.body.size() > m_maxBody)
        return erro(QStringLiteral("Request size (%1) is greater than maximum accepted (%2)").arg(r.body.size()).arg(m_maxBody));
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
    if (SimAnswer a; terminal(r, ep, body, &a))
        return a;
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
    if (ep == QLatin1String("create_or_modify_objects.fcgi"))
        return create(body, true);
    if (ep == QLatin1String("destroy_objects.fcgi"))
        return destroy(body);
    if (ep == QLatin1String("load_objects.fcgi"))
        return load(body);
    if (ep == QLatin1String("user_set_image_list.fcgi"))
        return images(body);
    if (ep == QLatin1String("user_destroy_image.fcgi")) {
        if (!body.contains("user_ids") || !body["user_ids"].is_array())
            return erro(QStringLiteral("invalid user_ids"));
        for (const Json &id : body["user_ids"]) {
            if (!id.is_number_integer())
                return erro(QStringLiteral("invalid user_ids"));
            m_photos.remove(id.get<qint64>());
        }
        return SimAnswer::json("{}");
    }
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

SimAnswer ControlIdSim::create(const Json &body, bool modify)
{
    const QString kind = QString::fromStdString(body.value("object", std::string()));
    if (!kTipos.contains(kind) || !body.contains("values") || !body["values"].is_array())
        return erro(QStringLiteral("invalid object"));
    QList<Json> &rows = m_store[kind];
    const bool comId = kComId.contains(kind);
    // Every row is checked before any is written: a refused request changes nothing.
    QList<Json> novas;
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
        if (comId && !v.contains("id"))
            return erro(QStringLiteral("missing id"));
        if (m_strict) {
            const QString falta = missingReference(kind, v);
            if (!falta.isEmpty())
                return erro(falta);
        }
        auto igual = [&](const Json &x) { return comId ? x["id"] == v["id"] : x == v; };
        const bool existe = std::any_of(rows.begin(), rows.end(), igual) || std::any_of(novas.begin(), novas.end(), igual);
        if (existe && !modify && (m_strict || (comId && m_refuseDuplicates)))
            return erro(comId ? QStringLiteral("UNIQUE constraint failed: %1.id").arg(kind)
                              : QStringLiteral("UNIQUE constraint failed: %1").arg(kind));
        novas.append(v);
    }
    Json ids = Json::array();
    for (const Json &v : novas) {
        if (comId) {
            auto dup = std::find_if(rows.begin(), rows.end(), [&](const Json &x) { return x["id"] == v["id"]; });
            if (dup != rows.end())
                *dup = v;
            else
                rows.append(v);
            ids.push_back(v["id"]);
        } else if (!rows.contains(v)) {
            rows.append(v);
        }
    }
    if (modify)
        return SimAnswer::json(dump(Json{{"changes", novas.size()}}));
    return SimAnswer::json(dump(Json{{"ids", ids}}));
}

QString ControlIdSim::missingReference(const QString &kind, const Json &row) const
{
    for (const Referencia &ref : kReferencias) {
        if (kind != QLatin1String(ref.kind) || !row.contains(ref.field))
            continue;
        const QList<Json> alvo = m_store.value(QString::fromLatin1(ref.target));
        const Json &id = row[ref.field];
        if (std::none_of(alvo.begin(), alvo.end(), [&](const Json &x) { return x.contains("id") && x["id"] == id; }))
            return QStringLiteral("FOREIGN KEY constraint failed: %1.%2 = %3 not in %4")
                .arg(kind, QLatin1String(ref.field), QString::fromStdString(id.dump()), QLatin1String(ref.target));
    }
    return QString();
}

QString ControlIdSim::heldReference(const QString &kind, const QList<Json> &removed) const
{
    for (const Referencia &ref : kReferencias) {
        if (kind != QLatin1String(ref.target))
            continue;
        const QList<Json> quem = m_store.value(QString::fromLatin1(ref.kind));
        for (const Json &r : removed) {
            if (std::any_of(quem.begin(), quem.end(),
                            [&](const Json &x) { return x.contains(ref.field) && x[ref.field] == r["id"]; }))
                return QStringLiteral("FOREIGN KEY constraint failed: %1 %2 still named by %3.%4")
                    .arg(kind, QString::fromStdString(r["id"].dump()), QLatin1String(ref.kind), QLatin1String(ref.field));
        }
    }
    return QString();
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
    if (m_strict) {
        QList<Json> saem;
        for (const Json &x : rows)
            if (matches(x, where))
                saem.append(x);
        const QString preso = heldReference(kind, saem);
        if (!preso.isEmpty())
            return erro(preso);
    }
    int changes = 0;
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        if (!matches(rows[i], where))
            continue;
        const Json row = rows.takeAt(i);
        ++changes;
        if (kind == QLatin1String("users") && m_strict)
            m_photos.remove(row["id"].get<qint64>());
        else if (kind == QLatin1String("users"))
            cascadeUser(row["id"].get<qint64>());
        else if (m_strict)
            continue;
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
    if (body.contains("where") && body["where"].is_object() && body["where"].contains(kind.toStdString())) {
        const Json where = body["where"][kind.toStdString()];
        rows.removeIf([&](const Json &x) { return !matches(x, where); });
    }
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

// ---- The terminal's own life: stored logs, clock, actuations, pushes and on-line mode ----

static const QStringList kLogs = {QStringLiteral("access_logs"), QStringLiteral("alarm_logs")};

qint64 ControlIdSim::addAccessLog(Json values)
{
    values["id"] = ++m_proximoLog;
    m_store[QStringLiteral("access_logs")].append(values);
    return m_proximoLog;
}

qint64 ControlIdSim::addAlarmLog(Json values)
{
    values["id"] = ++m_proximoLog;
    m_store[QStringLiteral("alarm_logs")].append(values);
    return m_proximoLog;
}

void ControlIdSim::invalidateSessions()
{
    m_sessions.clear();
}

Json ControlIdSim::accessLogValues(qint64 id, qint64 time, int event, const QString &userId, qint64 card,
                                   qint64 identifierId, int portal, bool asText) const
{
    Json v;
    auto put = [&](const char *k, qint64 n) {
        if (asText)
            v[k] = std::to_string(n);
        else
            v[k] = n;
    };
    put("id", id);
    put("time", time);
    put("event", event);
    put("device_id", m_deviceId);
    put("identifier_id", identifierId);
    v["user_id"] = asText ? Json(userId.toStdString()) : Json(userId.toLongLong());
    put("portal_id", portal);
    put("identification_rule_id", 0);
    put("card_value", card);
    return v;
}

bool ControlIdSim::terminal(const SimRequest &r, const QString &ep, const Json &body, SimAnswer *answer)
{
    const QString kind = QString::fromStdString(body.value("object", std::string()));
    if (setup(ep, body, answer))
        return true;
    if (ep == QLatin1String("logout.fcgi")) {
        m_sessions.remove(r.queryItem(QStringLiteral("session")));
        *answer = SimAnswer::json("{}");
        return true;
    }
    if (ep == QLatin1String("load_objects.fcgi") && kLogs.contains(kind)) {
        *answer = loadLogs(kind, body);
        return true;
    }
    if (ep == QLatin1String("destroy_objects.fcgi") && kLogs.contains(kind)) {
        Json where;
        if (body.contains("where") && body["where"].is_object() && body["where"].contains(kind.toStdString()))
            where = body["where"][kind.toStdString()];
        QList<Json> &rows = m_store[kind];
        const qsizetype antes = rows.size();
        rows.removeIf([&](const Json &x) { return matches(x, where); });
        *answer = SimAnswer::json(dump(Json{{"changes", antes - rows.size()}}));
        return true;
    }
    if (ep == QLatin1String("set_system_time.fcgi")) {
        for (const char *k : {"day", "month", "year", "hour", "minute", "second"})
            if (!body.contains(k) || !body[k].is_number_integer()) {
                *answer = erro(QStringLiteral("field %1 must be an integer").arg(QLatin1String(k)));
                return true;
            }
        const QDateTime t(QDate(body["year"].get<int>(), body["month"].get<int>(), body["day"].get<int>()),
                          QTime(body["hour"].get<int>(), body["minute"].get<int>(), body["second"].get<int>()));
        if (!t.isValid()) {
            *answer = erro(QStringLiteral("invalid date"));
            return true;
        }
        m_relogio = t;
        m_relogios.append(body);
        *answer = SimAnswer::json("{}");
        return true;
    }
    if (ep == QLatin1String("execute_actions.fcgi")) {
        if (!body.contains("actions") || !body["actions"].is_array()) {
            *answer = erro(QStringLiteral("invalid actions"));
            return true;
        }
        for (const Json &a : body["actions"])
            if (!a.is_object() || !a.contains("action") || !a["action"].is_string() || !a.contains("parameters")
                || !a["parameters"].is_string()) {
                *answer = erro(QStringLiteral("invalid action"));
                return true;
            }
        carryOut(QStringLiteral("comando"), body["actions"], 0, 0);
        // The documented answer: status 200 and no body at all.
        *answer = SimAnswer::status_(200, QByteArray(), QByteArray());
        return true;
    }
    return false;
}

SimAnswer ControlIdSim::loadLogs(const QString &kind, const Json &body)
{
    Json where;
    if (body.contains("where") && body["where"].is_object() && body["where"].contains(kind.toStdString()))
        where = body["where"][kind.toStdString()];
    QList<Json> rows;
    for (const Json &x : m_store.value(kind))
        if (matches(x, where))
            rows.append(x);
    std::stable_sort(rows.begin(), rows.end(), [](const Json &a, const Json &b) { return a["id"] < b["id"]; });
    if (body.contains("limit") && body["limit"].is_number_integer())
        rows = rows.mid(0, body["limit"].get<int>());
    Json lista = Json::array();
    for (const Json &x : rows)
        lista.push_back(x);
    Json out;
    out[kind.toStdString()] = lista;
    return SimAnswer::json(dump(out));
}

void ControlIdSim::carryOut(const QString &origem, const Json &actions, int evento, int portal)
{
    for (const Json &a : actions) {
        Atuacao at;
        at.origem = origem;
        at.acao = QString::fromStdString(a.value("action", std::string()));
        at.parametros = QString::fromStdString(a.value("parameters", std::string()));
        at.evento = evento;
        at.portal = portal;
        m_atuacoes.append(at);
        emit actuated(at);
    }
    if (actions.empty() && origem == QLatin1String("online")) {
        Atuacao at{origem, QString(), QString(), evento, portal};
        m_atuacoes.append(at);
        emit actuated(at);
    }
}

std::shared_ptr<ControlIdSim::Envio> ControlIdSim::post(const QHostAddress &host, quint16 port, const QByteArray &path,
                                                        const QByteArray &contentType, const QByteArray &body,
                                                        int timeoutMs, std::function<void(const Envio &)> aoTerminar)
{
    return m_http.post(host, port, path, contentType, body, timeoutMs, std::move(aoTerminar));
}

std::shared_ptr<ControlIdSim::Envio> ControlIdSim::pushAccessLog(const QHostAddress &host, quint16 port,
                                                                 const Json &values, const QString &type)
{
    Json j;
    j["object_changes"] = Json::array({Json{{"object", "access_logs"}, {"type", type.toStdString()}, {"values", values}}});
    j["device_id"] = m_deviceId;
    return post(host, port, "/api/notification/dao", "application/json", dump(j));
}

std::shared_ptr<ControlIdSim::Envio> ControlIdSim::identify(const QHostAddress &host, quint16 port,
                                                            const QList<QPair<QString, QString>> &form,
                                                            const QByteArray &path, int timeoutMs)
{
    QByteArray corpo;
    for (const auto &[k, v] : form) {
        if (!corpo.isEmpty())
            corpo += '&';
        corpo += QUrl::toPercentEncoding(k) + '=' + QUrl::toPercentEncoding(v);
    }
    QHash<QString, QString> campos;
    for (const auto &[k, v] : form)
        campos.insert(k, v);
    // The terminal carries out the answer when it comes: it reads the result's actions, then
    // writes the access log of that identification (granted 7, refused 6) and, with a monitor
    // set, notifies it as it notifies every log it writes.
    return post(host, port, path, "application/x-www-form-urlencoded", corpo, timeoutMs, [this, campos](const Envio &e) {
        if (e.status != 200)
            return;
        const Json j = parse(e.corpo);
        if (!j.is_object() || !j.contains("result") || !j["result"].is_object())
            return;
        const Json &r = j["result"];
        const int evento = r.value("event", 0);
        carryOut(QStringLiteral("online"), r.value("actions", Json::array()), evento, r.value("portal_id", 0));
        if (evento != 7 && evento != 6)
            return;
        Json v = accessLogValues(0, campos.value(QStringLiteral("time")).toLongLong(), evento,
                                 campos.value(QStringLiteral("user_id")), campos.value(QStringLiteral("card_value")).toLongLong(),
                                 campos.value(QStringLiteral("identifier_id")).toLongLong(), r.value("portal_id", 1));
        logAccess(v);
    });
}

// ---- Set-up: identity, "devices" objects and configuration ----

void ControlIdSim::configurationDefaults()
{
    // Every value the terminal holds, as texts; set_configuration may change only these.
    m_config = Json::parse(R"({
      "general": {"online": "0", "beep_enabled": "1", "bell_enabled": "0", "bell_relay": "2",
                  "local_identification": "1", "exception_mode": "none", "language": "pt_BR",
                  "daylight_savings_time_start": "0", "daylight_savings_time_end": "0", "auto_reboot": "0"},
      "mifare": {"byte_order": "LSB"},
      "sec_box": {"out_mode": "0"},
      "alarm": {"siren_enabled": "0", "siren_relay": "1"},
      "identifier": {"verbose_logging": "1", "log_type": "0", "multi_factor_authentication": "0"},
      "bio_id": {"similarity_threshold_1ton": "12500"},
      "online_client": {"server_id": "", "extract_template": "0", "max_request_attempts": "3"},
      "bio_module": {"var_min": "1000"},
      "monitor": {"path": "", "hostname": "", "port": "", "request_timeout": "5000"},
      "push_server": {"push_request_timeout": "15000", "push_request_period": "60", "push_remote_address": ""},
      "camera_overlay": {"vertical_crop": "0", "zoom": "1"},
      "face_id": {"max_identified_duration": "30000", "vehicle_mode": "0", "mask_detection_enabled": "0"},
      "pjsip": {"enabled": "0", "server_ip": "", "server_port": "5060", "login": "ramal", "password": "sip-segredo",
                "auto_answer_enabled": "0", "auto_answer_delay": "0", "auto_call_enabled": "0",
                "auto_call_target": "", "mic_volume": "5", "speaker_volume": "5"},
      "uhf": {"read_interval": "1000", "read_interval_diff_tags": "100"}
    })");
}

QList<Json> ControlIdSim::devices() const
{
    QList<Json> out{Json{{"id", m_deviceId}, {"name", m_deviceName.toStdString()}, {"ip", ""}, {"public_key", ""}}};
    out += m_devices;
    return out;
}

QString ControlIdSim::config(const QString &section, const QString &name) const
{
    const std::string s = section.toStdString(), n = name.toStdString();
    if (!m_config.contains(s) || !m_config[s].contains(n))
        return QString();
    return QString::fromStdString(m_config[s][n].get<std::string>());
}

void ControlIdSim::setConfig(const QString &section, const QString &name, const QString &value)
{
    m_config[section.toStdString()][name.toStdString()] = value.toStdString();
}

bool ControlIdSim::setup(const QString &ep, const Json &body, SimAnswer *answer)
{
    const QString kind = QString::fromStdString(body.value("object", std::string()));
    if (ep == QLatin1String("system_information.fcgi")) {
        *answer = SimAnswer::json(dump(Json{{"uptime", Json{{"days", 0}, {"hours", 1}}},
                                            {"time", 1709373909},
                                            {"version", "5.10.2"},
                                            {"serial", m_serial.toStdString()},
                                            {"device_id", m_deviceId},
                                            {"network", Json{{"ip", m_http.address().toString().toStdString()}}}}));
        return true;
    }
    if (ep == QLatin1String("set_configuration.fcgi")) {
        // Checked whole before anything changes: known sections and names, text values.
        for (auto sec = body.begin(); sec != body.end(); ++sec) {
            if (!m_config.contains(sec.key()) || !sec.value().is_object()) {
                *answer = erro(QStringLiteral("invalid section %1").arg(QString::fromStdString(sec.key())));
                return true;
            }
            for (auto v = sec.value().begin(); v != sec.value().end(); ++v)
                if (!m_config[sec.key()].contains(v.key()) || !v.value().is_string()) {
                    *answer = erro(QStringLiteral("invalid value %1.%2")
                                       .arg(QString::fromStdString(sec.key()), QString::fromStdString(v.key())));
                    return true;
                }
        }
        for (auto sec = body.begin(); sec != body.end(); ++sec)
            for (auto v = sec.value().begin(); v != sec.value().end(); ++v)
                m_config[sec.key()][v.key()] = v.value();
        *answer = SimAnswer::json("{}");
        return true;
    }
    if (ep == QLatin1String("get_configuration.fcgi")) {
        Json out = Json::object();
        for (auto sec = body.begin(); sec != body.end(); ++sec) {
            if (!sec.value().is_array()) {
                *answer = erro(QStringLiteral("invalid section %1").arg(QString::fromStdString(sec.key())));
                return true;
            }
            Json valores = Json::object();
            for (const Json &n : sec.value())
                if (n.is_string() && m_config.contains(sec.key()) && m_config[sec.key()].contains(n.get<std::string>()))
                    valores[n.get<std::string>()] = m_config[sec.key()][n.get<std::string>()];
            out[sec.key()] = valores;
        }
        *answer = SimAnswer::json(dump(out));
        return true;
    }
    if (kind != QLatin1String("devices"))
        return false;
    Json where;
    if (body.contains("where") && body["where"].is_object() && body["where"].contains("devices"))
        where = body["where"]["devices"];
    if (ep == QLatin1String("load_objects.fcgi")) {
        Json lista = Json::array();
        for (const Json &d : devices())
            if (matches(d, where))
                lista.push_back(d);
        *answer = SimAnswer::json(dump(Json{{"devices", lista}}));
        return true;
    }
    if (ep == QLatin1String("destroy_objects.fcgi")) {
        const qsizetype antes = m_devices.size();
        m_devices.removeIf([&](const Json &d) { return matches(d, where); });
        *answer = SimAnswer::json(dump(Json{{"changes", antes - m_devices.size()}}));
        return true;
    }
    if (ep == QLatin1String("create_objects.fcgi")) {
        if (!body.contains("values") || !body["values"].is_array()) {
            *answer = erro(QStringLiteral("invalid object"));
            return true;
        }
        for (const Json &v : body["values"])
            if (!v.is_object() || !v.contains("name") || !v["name"].is_string() || !v.contains("ip") || !v["ip"].is_string()
                || v.contains("id")) {
                *answer = erro(QStringLiteral("invalid values"));
                return true;
            }
        qint64 proximo = 0;
        for (const Json &d : devices())
            proximo = qMax(proximo, d["id"].get<qint64>());
        Json ids = Json::array();
        for (Json v : body["values"]) {
            v["id"] = ++proximo;
            if (!v.contains("public_key"))
                v["public_key"] = "";
            m_devices.append(v);
            ids.push_back(proximo);
        }
        *answer = SimAnswer::json(dump(Json{{"ids", ids}}));
        return true;
    }
    return false;
}

std::shared_ptr<ControlIdSim::Envio> ControlIdSim::logAccess(Json values)
{
    values["id"] = addAccessLog(values);
    const QHostAddress host(config(QStringLiteral("monitor"), QStringLiteral("hostname")));
    const quint16 port = quint16(config(QStringLiteral("monitor"), QStringLiteral("port")).toUInt());
    if (host.isNull() || port == 0)
        return nullptr;
    Json j;
    j["object_changes"] = Json::array({Json{{"object", "access_logs"}, {"type", "inserted"}, {"values", values}}});
    j["device_id"] = m_deviceId;
    const int prazo = config(QStringLiteral("monitor"), QStringLiteral("request_timeout")).toInt();
    const QByteArray path = '/' + config(QStringLiteral("monitor"), QStringLiteral("path")).toUtf8() + "/dao";
    m_ultimoEnvio = post(host, port, path, "application/json", dump(j), prazo > 0 ? prazo : 5000);
    return m_ultimoEnvio;
}

std::shared_ptr<ControlIdSim::Envio> ControlIdSim::identifyOnline(const QList<QPair<QString, QString>> &form,
                                                                  const QByteArray &path, int timeoutMs)
{
    if (config(QStringLiteral("general"), QStringLiteral("online")) != QLatin1String("1"))
        return nullptr;
    const QString servidor = config(QStringLiteral("online_client"), QStringLiteral("server_id"));
    for (const Json &d : m_devices) {
        if (QString::number(d["id"].get<qint64>()) != servidor)
            continue;
        const QString ip = QString::fromStdString(d["ip"].get<std::string>());
        const qsizetype dois = ip.lastIndexOf(QLatin1Char(':'));
        const QHostAddress host(ip.left(dois));
        const quint16 port = quint16(ip.mid(dois + 1).toUInt());
        if (dois < 0 || host.isNull() || port == 0)
            return nullptr;
        return identify(host, port, form, path, timeoutMs);
    }
    return nullptr;
}

} // namespace velmor::sim
