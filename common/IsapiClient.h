#pragma once
#include "TerminalHttp.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

// The Hikvision terminals' HTTP interface (ISAPI): the requests that set a terminal up, load
// its people with their cards, fingerprints and faces and its week plans, and the few the
// driver and the enrolment screens send. Bodies are built with the JSON writer or escaped
// XML; the client sends them one at a time, with digest authentication, to port 80.

namespace velmor {

namespace IsapiPath {
inline const QString DeviceInfo = QStringLiteral("/ISAPI/System/deviceInfo");
inline const QString Time = QStringLiteral("/ISAPI/System/time");
inline const QString HttpHosts = QStringLiteral("/ISAPI/Event/notification/httpHosts");
inline const QString AcsCfg = QStringLiteral("/ISAPI/AccessControl/AcsCfg?format=json");
inline const QString UserDelete = QStringLiteral("/ISAPI/AccessControl/UserInfoDetail/Delete?format=json");
inline const QString UserRecord = QStringLiteral("/ISAPI/AccessControl/UserInfo/Record?format=json");
inline const QString UserSetUp = QStringLiteral("/ISAPI/AccessControl/UserInfo/SetUp?format=json");
inline const QString CardSetUp = QStringLiteral("/ISAPI/AccessControl/CardInfo/SetUp?format=json");
inline const QString FingerSetUp = QStringLiteral("/ISAPI/AccessControl/FingerPrint/SetUp?format=json");
inline const QString FaceDelete
    = QStringLiteral("/ISAPI/Intelligent/FDLib/FDSearch/Delete?format=json&FDID=1&faceLibType=blackFD");
inline const QString FaceRecord = QStringLiteral("/ISAPI/Intelligent/FDLib/FaceDataRecord?format=json");
inline const QString DoorOpen = QStringLiteral("/ISAPI/AccessControl/RemoteControl/door/1");
inline const QString CaptureFinger = QStringLiteral("/ISAPI/AccessControl/CaptureFingerPrint");
inline const QString CaptureFace = QStringLiteral("/ISAPI/AccessControl/CaptureFaceData");
QString weekPlan(int plano);
QString planTemplate(int plano);
} // namespace IsapiPath

namespace IsapiCorpo {
// The ISAPI 2.0 schema namespace of the XML bodies.
inline const QString kNamespace = QStringLiteral("http://www.isapi.org/ver20/XMLSchema");
inline const QByteArray kBoundary = QByteArrayLiteral("---------------------------7dd3223510174");
inline const QByteArray kTipoMultipart = QByteArrayLiteral("multipart/form-data; boundary=") + kBoundary;

// "GMT+3" for -180 minutes: the sign the terminals use is that of the way back to UTC.
QString fusoIsapi(int minutos);

QByteArray tempo(const QDateTime &local, int fusoMinutos);
QByteArray hosts(const QString &ipServidor, const QString &porta);
QByteArray acsCfg();
QByteArray apagarUsuario(const QString &employeeNo);
QByteArray apagarTodos();
QByteArray usuario(const QString &employeeNo, const QString &nome, const QString &inicio, const QString &fim,
                   const QString &userType = QStringLiteral("normal"));
QByteArray usuarioComDireitos(const QString &employeeNo, const QString &nome, const QString &inicio,
                              const QString &fim, const QString &plano);
QByteArray cartao(const QString &employeeNo, const QString &cardNo);
QByteArray digital(const QString &employeeNo, int fingerPrintId, const QString &fingerType, const QString &dados);
QByteArray apagarFace(const QString &employeeNo);
// The multipart body of the face upload: the face record, then the photo's bytes unchanged.
inline constexpr const char *kNascimentoFace = "1970-01-01";
// arquivo names the photo file in the upload (the employee number when empty).
QByteArray face(const QString &employeeNo, const QString &nome, const QByteArray &foto,
                const QString &arquivo = QString());

struct EntradaSemana {
    QString week;
    int id = 0;
    bool enable = false;
    QString inicio = QStringLiteral("00:00:00");
    QString fim = QStringLiteral("00:00:00");
};
QByteArray semana(const QList<EntradaSemana> &entradas);
QByteArray modeloPlano(const QString &nome, int plano);

QByteArray abrirPorta();
QByteArray capturarDigital();
QByteArray capturarFace();
} // namespace IsapiCorpo

// One terminal's client. The loader's face upload and its JSON and XML requests share the one
// request in flight.
class IsapiClient : public QObject {
    Q_OBJECT
public:
    explicit IsapiClient(QObject *parent = nullptr);

    // The terminal: "http://" + ip + path (port 80 unless porta is given), and the device web
    // credentials.
    void configurar(const QString &ip, const QString &usuario, const QString &senha, const QString &porta = QString());
    QString url(const QString &path) const;

    // tipo "xml" sends application/xml, anything else application/json.
    bool enviar(int passo, const QByteArray &metodo, const QString &path, const QByteArray &corpo,
                const QString &tipo = QStringLiteral("json"));
    bool enviarFace(int passo, const QString &employeeNo, const QString &nome, const QByteArray &foto,
                    const QString &arquivo = QString());
    // The content type of a "json" body (default "application/json").
    void setTipoJson(const QByteArray &tipo) { m_tipoJson = tipo; }
    void setTimeoutCliente(int ms) { m_nucleo.setTimeoutCliente(ms); }

    void abortar() { m_nucleo.abortar(); }
    bool ocupado() const { return m_nucleo.ocupado(); }
    NucleoHttp &nucleo() { return m_nucleo; }

    QString ultimaUrl;       // for error lines
    QByteArray ultimoCorpo;

signals:
    void requestDone(const velmor::RespostaHttp &resposta);

private:
    NucleoHttp m_nucleo;
    QString m_ip;
    QByteArray m_tipoJson = "application/json";
};

} // namespace velmor
