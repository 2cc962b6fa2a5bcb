#pragma once
#include "SimHttpServer.h"

#include <QMap>
#include <QSet>
#include <nlohmann/json.hpp>

namespace velmor::sim {

// A Nice face terminal (LAPI) on 127.0.0.N and the port of its equipment row. It keeps
// person library 3 (code, name, validity, template index, identifications and the decoded
// photo of each person), the time templates, the event subscriptions by id, the clock and a
// model that a test sets. Every answer carries the terminal's envelope; listings are paged by
// 6 at most. Digest authentication can be switched on or off.
//
// The models that cannot empty their library with one request ("FR300", "FRR1010",
// "OET-213H-NB") answer that request with a failure envelope and keep their people. An added
// person whose photo is missing, or every added face while refuseFaces is set, is kept
// without a face and answered with a non-zero ResultCode. A body that is not what the path
// takes is answered with a failure envelope, never a 200 success.
class NiceFaceSim : public QObject {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    struct Pessoa {
        qint64 id = 0;
        QString code, name, remarks;
        int timeTemplateNum = 0;
        qint64 begin = 0, end = 0, index = 0;
        QList<QPair<int, QString>> identifications;   // type, number
        QByteArray photo;                              // decoded; empty when no face was taken
    };

    explicit NiceFaceSim(QObject *parent = nullptr);

    bool listen(const QHostAddress &address, quint16 port = 0);
    SimHttpServer &http() { return m_http; }
    quint16 port() const { return m_http.port(); }
    void setDigest(bool on, const QString &user = QString(), const QString &password = QString());
    void setModel(const QString &model) { m_model = model; }
    void setRefuseFaces(bool refuse) { m_refuse = refuse; }
    // Only this person's face is refused.
    void refuseFaceOf(qint64 id) { m_refuseIds.insert(id); }

    QMap<qint64, Pessoa> people;
    QMap<QString, Json> templates;   // number -> body as sent
    QMap<int, Json> subscriptions;   // id -> body as sent
    Json clock;

    // Doors opened by RemoteOpened (a request answered with another StatusString opens none).
    int remoteOpenings = 0;
    QString openStatus = QStringLiteral("Succeed");

    void addPerson(qint64 id, const QString &name);
    // A person verification as the terminal posts it: by face (time in the face list, with a
    // face picture) or by card (time in the card list); MatchPersonID 0 is a face the
    // terminal does not know.
    static Json verification(qint64 personId, int matchStatus, const QString &cardId = QString(), bool cached = false,
                             qint64 timestamp = 1700000000, bool face = true);
    // Posts a notification to the monitor from the terminal's own address.
    std::shared_ptr<SimEnvio> notify(quint16 monitorPort, const Json &notification,
                                     const QByteArray &path = "/LAPI/V1.0/System/Event/Notification/PersonVerification");
    static QByteArray envelope(const QString &url, const Json &data = Json(), bool ok = true,
                               const QString &status = QStringLiteral("Succeed"));

private:
    SimAnswer handle(const SimRequest &r);
    SimAnswer addPeople(const SimRequest &r);
    SimAnswer list(const SimRequest &r);
    SimAnswer timeTemplate(const SimRequest &r, const QString &numero);

    SimHttpServer m_http;
    QString m_model = QStringLiteral("FRR1010");
    bool m_refuse = false;
    QSet<qint64> m_refuseIds;
    int m_nextSubscription = 1000;
};

} // namespace velmor::sim
