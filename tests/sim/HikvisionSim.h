#pragma once
#include "SimHttpServer.h"

#include <QDateTime>
#include <QMap>
#include <memory>
#include <functional>
#include <nlohmann/json.hpp>

namespace velmor::sim {

// A Hikvision face terminal (ISAPI) on port 80 of its own 127.0.0.N, digest on every path.
// It keeps what a load leaves on a real terminal: users with validity and plan, one card per
// user, fingerprints, face photos (the bytes as received), week plans and plan templates, the
// event target, the clock and the access-control settings. Removing a user removes its card,
// fingerprints and face.
//
// As strict as the terminal: a body that is not what the path takes is refused with 400 and
// the terminal's status object; a card, fingerprint or face for a user that does not exist,
// a second face for one user, a face over the size limit, a template naming a week plan
// that was never set, all 400. JSON paths answer the JSON status object, XML paths the XML
// ResponseStatus. Unknown paths answer 404.
//
// Other tests add the paths they need (capture, door) with route(); a route added for a path
// the terminal already serves replaces it.
class HikvisionSim : public QObject {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    using Rota = std::function<SimAnswer(const SimRequest &)>;

    struct Usuario {
        QString employeeNo, name, userType, beginTime, endTime, doorRight, planTemplateNo;
        bool validEnable = false;
    };
    struct Digital {
        int id = 0;
        QString type, data;
    };

    explicit HikvisionSim(QObject *parent = nullptr);

    // Port 80 unless a test must choose another.
    bool listen(const QHostAddress &address, quint16 port = 80);
    SimHttpServer &http() { return m_http; }
    void setCredentials(const QString &user, const QString &password);
    void route(const QString &method, const QString &path, Rota rota);

    void setModel(const QString &model) { m_model = model; }
    void setFaceLimit(qsizetype bytes) { m_faceLimit = bytes; }

    // The terminal's state.
    QMap<QString, Usuario> users;
    QMap<QString, QString> cards;                  // employeeNo -> cardNo
    QMap<QString, QMap<int, Digital>> fingers;     // employeeNo -> fingerPrintID -> finger
    QMap<QString, QByteArray> faces;               // FPID -> photo bytes
    QMap<int, Json> weekPlans;                     // plan -> WeekPlanCfg entries
    QMap<int, Json> planTemplates;                 // plan -> UserRightPlanTemplate
    QString eventUrl, eventIp, eventPort, eventAuth;
    QString localTime, timeZone;
    bool uploadVerificationPic = true;

    // What the terminal's camera and fingerprint sensor give to the capture requests: the
    // face JPEG (sent as the last part of a multipart answer, "Content-Length:<n>" right
    // after the colon) and the template of the finger placed (empty: no finger).
    QByteArray captureJpeg;
    QString captureFinger;

    // The door opened by the remote-control command, one entry per opening (the door number).
    QList<int> doorOpenings;

    void addUser(const QString &employeeNo, const QString &name);

    // The terminal's clock: the system clock until the monitor sets it, then the time set
    // running on from that moment.
    QDateTime clock() const;
    // How the terminal decides a person who shows a face: 39 for a face it does not know,
    // 8 for a validity that has ended (or is off), 7 outside the week plan of the person's
    // template, 75 granted.
    int decide(const QString &employeeNo) const;

    // Pushes one event to the host it holds (the event target set by the monitor), from its
    // own address, as the terminal does: a multipart body with the event's JSON part, then
    // a picture part when one is given. Fails (nullptr) while no target is set.
    std::shared_ptr<SimEnvio> push(const Json &event, const QByteArray &picture = QByteArray(), int timeoutMs = 5000);
    // The event of a person's face at reader 1, decided by decide(); major 5. The dateTime
    // is the terminal's clock unless given (the same text as a panic's).
    Json accessEvent(const QString &employeeNo, int *minor = nullptr, const QString &dateTime = QString()) const;
    Json panicEvent(const QString &dateTime = QString()) const;
    Json doorFromOutsideEvent(int door) const;
    // An event of any major and minor type.
    Json event(int major, int minor, const QString &dateTime = QString()) const;
    // The multipart body of a push.
    static QByteArray pushBody(const Json &event, const QByteArray &picture);
    QString dateTimeText() const;
    void removeUser(const QString &employeeNo);

    // Status bodies of the terminal.
    static QByteArray okJson();
    static SimAnswer erroJson(const QString &subStatus, int status = 400);
    static QByteArray okXml();
    static SimAnswer erroXml(const QString &subStatus, int status = 400);

private:
    SimAnswer handle(const SimRequest &r);
    SimAnswer deviceInfo(const SimRequest &r);
    SimAnswer time(const SimRequest &r);
    SimAnswer httpHosts(const SimRequest &r);
    SimAnswer acsCfg(const SimRequest &r);
    SimAnswer userDelete(const SimRequest &r);
    SimAnswer userRecord(const SimRequest &r, bool upsert);
    SimAnswer cardSetUp(const SimRequest &r);
    SimAnswer fingerSetUp(const SimRequest &r);
    SimAnswer faceDelete(const SimRequest &r);
    SimAnswer faceRecord(const SimRequest &r);
    SimAnswer weekPlan(const SimRequest &r, int plano);
    SimAnswer planTemplate(const SimRequest &r, int plano);
    SimAnswer captureFaceData(const SimRequest &r);
    SimAnswer captureFingerPrint(const SimRequest &r);
    SimAnswer door(const SimRequest &r);

    SimHttpServer m_http;
    QMap<QString, Rota> m_rotas;   // "METHOD path"
    QString m_model = QStringLiteral("DS-K1T671M");
    qsizetype m_faceLimit = 200 * 1024;
    qint64 m_clockOffsetMs = 0;   // set clock minus the system clock
    mutable int m_serialNo = 0;
};

} // namespace velmor::sim
