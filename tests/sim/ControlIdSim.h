#pragma once
#include "SimHttpServer.h"

#include <QDateTime>
#include <QMap>
#include <QSet>
#include <nlohmann/json.hpp>

#include <memory>

namespace velmor::sim {

// A Control iD terminal: login and sessions, password hashing, and an object store
// (users, user_roles, user_groups, cards, templates, groups, access_rules,
// group_access_rules, time_zones, access_rule_time_zones, time_spans, portal_access_rules)
// with the photos of its users, so that a test can check what a load left on it.
//
// In the permissive mode, removing a user removes its cards, templates, groups, roles and
// photo, removing a time zone removes its time spans, and creating an object whose id exists
// replaces it (or, with setRefuseDuplicates, is refused with 400); setStrict gives the
// documented behaviour instead. A photo longer than maxPhotoBytes refuses the
// whole photo request with 400 "... greater than maximum accepted"; a photo that is not a
// JPEG gets success false for its user. Every answer is JSON; 401 without a valid session.
class ControlIdSim : public QObject {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    explicit ControlIdSim(QObject *parent = nullptr);

    bool listen(const QHostAddress &address, quint16 port);
    SimHttpServer &http() { return m_http; }

    void setCredentials(const QString &login, const QString &password);
    void setMaxPhotoBytes(qsizetype bytes) { m_maxPhoto = bytes; }
    void setRefuseDuplicates(bool refuse) { m_refuseDuplicates = refuse; }
    // Strict: the terminal's database on the strictest reading of its makers' documentation
    // (unique ids, foreign keys, no promised cascade, a request size limit). A create_objects whose id
    // (for a link, whose whole row) is held is refused with 400 (create_or_modify_objects
    // modifies it); a row naming a user, group, access rule or time zone the terminal does
    // not hold is refused; a removal that would leave rows naming the removed ones is
    // refused (nothing cascades); bodies over maxBodyBytes (2 MB unless set) are refused.
    // A refused request changes nothing. Permissive (the default): creates replace, and
    // removals take a user's cards, templates, links and photo, and a time zone's spans.
    void setStrict(bool strict);
    bool strict() const { return m_strict; }
    void setMaxBodyBytes(qsizetype bytes) { m_maxBody = bytes; }
    // Every request answered with an error: endpoint, status and the error text.
    QStringList refusals() const { return m_refusals; }

    // The store. Rows keep the keys and values the loader sent.
    QList<Json> objects(const QString &kind) const { return m_store.value(kind); }
    int countOf(const QString &kind) const { return int(m_store.value(kind).size()); }
    void addObject(const QString &kind, const Json &row) { m_store[kind].append(row); }
    Json user(qint64 id) const;
    QSet<qint64> userIds() const;
    QMap<qint64, QByteArray> photos() const { return m_photos; }   // raw JPEG bytes by user
    QString lastSession() const { return m_lastSession; }

    // Bodies of the requests to one endpoint, parsed.
    QList<Json> bodies(const QString &endpoint) const;

    // A fresh terminal: an administrator-less store with the factory objects (group 1,
    // access rule 1 on portal 1 with time zone 1 and its span).
    void reset();

    // ---- The terminal's own life: stored logs, clock, actuations, pushes and on-line mode ----
    // What the terminal carried out: a command of the monitor ("comando") or the answer to an
    // on-line identification ("online").
    struct Atuacao {
        QString origem, acao, parametros;
        int evento = 0;      // on line: the answer's event (7 granted, 6 refused)
        int portal = 0;      // on line: the answer's portal_id
    };
    // One request the terminal posted to the monitor.
    using Envio = SimEnvio;

    void setDeviceId(qint64 id) { m_deviceId = id; }
    qint64 deviceId() const { return m_deviceId; }
    // Stored logs; a new log gets the next id, written into the row.
    qint64 addAccessLog(Json values);
    qint64 addAlarmLog(Json values);
    QList<Json> accessLogs() const { return m_store.value(QStringLiteral("access_logs")); }
    QList<Json> alarmLogs() const { return m_store.value(QStringLiteral("alarm_logs")); }
    // The clock the monitor set last (invalid until then) and every setting.
    QDateTime clock() const { return m_relogio; }
    QList<Json> clockSettings() const { return m_relogios; }
    QList<Atuacao> actuations() const { return m_atuacoes; }
    void clearActuations() { m_atuacoes.clear(); }
    // Every open session becomes invalid (the terminal rebooted or dropped them).
    void invalidateSessions();
    int sessionCount() const { return int(m_sessions.size()); }

    // Posts to the monitor from the terminal's own address. form: the body goes as
    // "application/x-www-form-urlencoded", else as contentType.
    std::shared_ptr<Envio> post(const QHostAddress &host, quint16 port, const QByteArray &path,
                                const QByteArray &contentType, const QByteArray &body, int timeoutMs = 5000,
                                std::function<void(const Envio &)> aoTerminar = {});
    // An access log pushed as the terminal does ("object_changes"), values as strings or numbers.
    std::shared_ptr<Envio> pushAccessLog(const QHostAddress &host, quint16 port, const Json &values,
                                         const QString &type = QStringLiteral("inserted"));
    // An on-line identification: the terminal waits up to timeoutMs, carries out the answer and
    // writes (and, with a monitor set, pushes) the access log of what it did.
    std::shared_ptr<Envio> identify(const QHostAddress &host, quint16 port, const QList<QPair<QString, QString>> &form,
                                    const QByteArray &path = "/new_card.fcgi", int timeoutMs = 5000);
    // The access log's values as the terminal sends them: numbers, or every value a string.
    Json accessLogValues(qint64 id, qint64 time, int event, const QString &userId, qint64 card,
                         qint64 identifierId = 1919314176, int portal = 1, bool asText = false) const;

    // ---- Set-up: identity, "devices" objects and configuration ----
    // The serial system_information gives; the terminal's own devices entry is named by it and
    // carries deviceId(). Added devices objects get new ids (create_objects without "id").
    void setSerial(const QString &serial)
    {
        if (m_deviceName == m_serial)
            m_deviceName = serial;
        m_serial = serial;
    }
    // The name of the terminal's own devices entry: the serial unless set (a terminal as it
    // leaves the factory names it otherwise; system_information gives its id all the same).
    void setDeviceName(const QString &name) { m_deviceName = name; }
    QString serial() const { return m_serial; }
    QList<Json> devices() const;
    // The configuration by section (values are texts), as set_configuration left it.
    Json configuration() const { return m_config; }
    QString config(const QString &section, const QString &name) const;
    void setConfig(const QString &section, const QString &name, const QString &value);
    // An access log stored and pushed to the monitor the configuration names (monitor
    // hostname, port, path, request_timeout); null when no monitor is set.
    std::shared_ptr<Envio> logAccess(Json values);
    // The last push logAccess started (null before the first).
    std::shared_ptr<Envio> lastPush() const { return m_ultimoEnvio; }
    // With general.online "1", an identification asked of the server that
    // online_client.server_id names (that devices object's "ip", "host:port"); null otherwise.
    std::shared_ptr<Envio> identifyOnline(const QList<QPair<QString, QString>> &form,
                                          const QByteArray &path = "/new_card.fcgi", int timeoutMs = 5000);

signals:
    void actuated(const velmor::sim::ControlIdSim::Atuacao &a);

private:
    SimAnswer handle(const SimRequest &r);
    SimAnswer create(const Json &body, bool modify = false);
    QString missingReference(const QString &kind, const Json &row) const;
    QString heldReference(const QString &kind, const QList<Json> &removed) const;
    SimAnswer destroy(const Json &body);
    SimAnswer load(const Json &body);
    SimAnswer images(const Json &body);
    // Remote enrolment (face capture): the terminal takes the picture and pushes it to the
    // monitor; here it only answers, and the request stays in the record.
    SimAnswer remoteEnroll(const Json &body);
    static bool matches(const Json &row, const Json &where);
    void cascadeUser(qint64 id);

    SimHttpServer m_http;
    QString m_login = QStringLiteral("admin"), m_password = QStringLiteral("admin");
    QSet<QString> m_sessions;
    QString m_lastSession;
    QMap<QString, QList<Json>> m_store;
    QMap<qint64, QByteArray> m_photos;
    qsizetype m_maxPhoto = 2 * 1024 * 1024;
    bool m_refuseDuplicates = false;
    bool m_strict = false;
    qsizetype m_maxBody = 0;
    QStringList m_refusals;
    int m_sessionCounter = 0;

    // The terminal's own life (see the section above).
    bool terminal(const SimRequest &r, const QString &ep, const Json &body, SimAnswer *answer);
    SimAnswer loadLogs(const QString &kind, const Json &body);
    void carryOut(const QString &origem, const Json &actions, int evento, int portal);
    qint64 m_deviceId = 4242;
    qint64 m_proximoLog = 0;
    QDateTime m_relogio;
    QList<Json> m_relogios;
    QList<Atuacao> m_atuacoes;

    // Set-up (see the section above).
    bool setup(const QString &ep, const Json &body, SimAnswer *answer);
    void configurationDefaults();
    QString m_serial = QStringLiteral("0M0200/004242");
    QString m_deviceName = m_serial;
    Json m_config = Json::object();
    QList<Json> m_devices;   // the added devices objects
    std::shared_ptr<Envio> m_ultimoEnvio;
};

} // namespace velmor::sim
