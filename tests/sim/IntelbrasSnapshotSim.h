#pragma once
#include "SimHttpServer.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <memory>
#include <nlohmann/json.hpp>

namespace velmor::sim {

// An Intelbras face terminal on its own 127.0.0.N, digest on every path. Its camera answers
// the snapshot (POST or GET /cgi-bin/snapshot.cgi?channel=1: a JPEG the test gives), its
// door opens on GET /cgi-bin/accessControl.cgi?action=openDoor&channel=N ("OK"). It keeps
// its users and decides accesses itself (granted, validity ended, outside the hours,
// unknown), and pushes what it decided to the event host it holds, from its own address,
// as the terminal does: a "--myboundary" multipart body whose first part is the JSON
// object with "Events" and "Time", then a picture. Failures are scripted on http().
class IntelbrasSnapshotSim : public QObject {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    struct Usuario {
        QString name, cardNo;
        QDateTime validTo;       // invalid: no end
        bool foraDoHorario = false;
        // What the loaders' user record set.
        QList<int> timeSections;
        QString validFrom, validToText;
    };

    explicit IntelbrasSnapshotSim(QObject *parent = nullptr);
    bool listen(const QHostAddress &address, quint16 port = 0);
    SimHttpServer &http() { return m_http; }
    void setCredentials(const QString &user, const QString &password);
    void setJpeg(const QByteArray &jpeg) { m_jpeg = jpeg; }

    QMap<QString, Usuario> users;          // UserID -> user
    QList<int> doorOpenings;               // the channel of each opening
    QString eventIp, eventPath = QStringLiteral("/");
    quint16 eventPort = 0;

    // The result code of a person's identification: 0 granted, 20 validity ended, 32
    // outside the hours, 16 a face it does not know.
    int decide(const QString &userId) const;
    // One element of "Events": a face (Method 15) or card (Method 1) access decided by
    // decide(), a door opened by its button (Method 4) or from its exit reader (Method 5),
    // and the other codes the terminal reports.
    Json access(const QString &userId, int method = 15, int *errorCode = nullptr) const;
    Json doorOpened(int method, const QString &readerId = QStringLiteral("1")) const;
    static Json code(const QString &code);
    // A door opened under threat (the user's duress credential): "Duress" with the user, the
    // method, the door and the element's own time ("LocaleTime", "UTC").
    Json duress(const QString &userId, int method = 15) const;
    // The time as the terminal writes it ("dd-MM-yyyy HH:mm:ss").
    QString timeText() const;
    // An empty time leaves "Time" out, as some firmware does.
    static QByteArray pushBody(const QList<Json> &events, const QString &time, const QByteArray &picture);
    // Pushes the events in one request to the event host; nullptr while none is set.
    std::shared_ptr<SimEnvio> push(const QList<Json> &events, const QByteArray &picture = QByteArray(),
                                   int timeoutMs = 5000);
    // The same without the top-level "Time".
    std::shared_ptr<SimEnvio> pushWithoutTime(const QList<Json> &events);

    // ---- The loaders' CGI requests (set-up, schedules, users, cards, faces) ----
    struct Schedule {
        bool enable = false;
        QString segment[7][4];   // "1 hh:mm:ss-hh:mm:ss" as decoded from the query
    };
    QMap<int, Schedule> schedules;
    QMap<QString, QByteArray> faces;     // UserID -> photo bytes
    QString clock;                       // the last time set, decoded ("yyyy-MM-dd hh:mm:ss")
    QString pictureAddress, picturePort, picturePath;
    bool pictureUpload = false;
    bool sensorEnable = true;
    bool httpUploadPic = true;
    int deviceMode = 0;
    QString serialNo = QStringLiteral("ITBSIM0001");
    // A second insertMulti of a UserID held: replaces it (true) or is refused with a 400.
    bool duplicateReplaces = true;
    qsizetype faceLimit = 100 * 1024;    // photo bytes above this: 400
    // The next `times` CGI requests whose target (path and query) contains targetPart get
    // answer (times < 0: for ever): one action of a path fails while the others work.
    void scriptTarget(const QString &targetPart, const SimAnswer &answer, int times = -1);
    // The requests whose target contains targetPart.
    QList<SimRequest> requestsTo(const QString &targetPart) const;

private:
    // Answers the loaders' paths; false for a path it does not know.
    bool cgi(const SimRequest &r, SimAnswer *a);
    SimAnswer configurar(const SimRequest &r, const QList<QPair<QString, QString>> &query, const QString &action);
    SimAnswer inserirUsuario(const QByteArray &body, const QByteArray &contentType);
    struct RegraAlvo {
        QString alvo;
        SimAnswer resposta;
        int vezes;
    };
    QList<RegraAlvo> m_regrasAlvo;
    SimHttpServer m_http;
    QByteArray m_jpeg;
};

} // namespace velmor::sim
