#pragma once
#include "SimHttpServer.h"

#include <QMap>
#include <QSet>
#include <nlohmann/json.hpp>

namespace velmor::sim {

// A Control iD terminal: login and sessions, password hashing, and an object store
// (users, user_roles, user_groups, cards, templates, groups, access_rules,
// group_access_rules, time_zones, access_rule_time_zones, time_spans, portal_access_rules)
// with the photos of its users, so that a test can check what a load left on it.
//
// Removing a user removes its cards, templates, groups, roles and photo; removing a time zone
// removes its time spans. Creating an object whose id exists replaces it (or, with
// setRefuseDuplicates, is refused with 400). A photo longer than maxPhotoBytes refuses the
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
    // access rule 1, time zone 1 with its span).
    void reset();

private:
    SimAnswer handle(const SimRequest &r);
    SimAnswer create(const Json &body);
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
    int m_sessionCounter = 0;
};

} // namespace velmor::sim
