#include "IsapiClient.h"

#include <nlohmann/json.hpp>

namespace velmor {

using Json = nlohmann::ordered_json;

static std::string u8(const QString &s)
{
    return s.toStdString();
}

static QString x(const QString &s)
{
    return s.toHtmlEscaped();
}

namespace IsapiPath {
QString weekPlan(int plano)
{
    return QStringLiteral("/ISAPI/AccessControl/UserRightWeekPlanCfg/%1?format=json").arg(plano);
}
QString planTemplate(int plano)
{
    return QStringLiteral("/ISAPI/AccessControl/UserRightPlanTemplate/%1?format=json").arg(plano);
}
} // namespace IsapiPath

namespace IsapiCorpo {

QString fusoIsapi(int minutos)
{
    const int volta = -minutos;
    const int a = qAbs(volta);
    QString s = QStringLiteral("GMT") + (volta < 0 ? QLatin1Char('-') : QLatin1Char('+')) + QString::number(a / 60);
    if (a % 60)
        s += QStringLiteral(":%1").arg(a % 60, 2, 10, QLatin1Char('0'));
    return s;
}

QByteArray tempo(const QDateTime &local, int fusoMinutos)
{
    return (QStringLiteral("<Time version=\"2.0\" xmlns=\"") + kNamespace + QStringLiteral("\"><timeMode>manual</timeMode>")
            + QStringLiteral("<localTime>") + local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
            + QStringLiteral("</localTime><timeZone>") + x(fusoIsapi(fusoMinutos)) + QStringLiteral("</timeZone></Time>"))
        .toUtf8();
}

QByteArray hosts(const QString &ipServidor, const QString &porta)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><HttpHostNotificationList version=\"2.0\" xmlns=\"")
            + kNamespace + QStringLiteral("\"><HttpHostNotification><id>1</id><url>/http://") + x(ipServidor)
            + QLatin1Char(':') + x(porta) + QStringLiteral("/hikvision/events</url><protocolType>HTTP</protocolType>")
            + QStringLiteral("<parameterFormatType>JSON</parameterFormatType><addressingFormatType>ipaddress"
                             "</addressingFormatType><ipAddress>")
            + x(ipServidor) + QStringLiteral("</ipAddress><portNo>") + x(porta)
            + QStringLiteral("</portNo><httpAuthenticationMethod>none</httpAuthenticationMethod>"
                             "</HttpHostNotification></HttpHostNotificationList>"))
        .toUtf8();
}

QByteArray acsCfg()
{
    return QByteArrayLiteral("{\"AcsCfg\":{\"uploadVerificationPic\":false}}");
}

QByteArray apagarUsuario(const QString &employeeNo)
{
    Json j;
    j["UserInfoDetail"]["mode"] = "byEmployeeNo";
    j["UserInfoDetail"]["EmployeeNoList"] = Json::array({Json{{"employeeNo", u8(employeeNo)}}});
    return corpoJson(j);
}

QByteArray apagarTodos()
{
    return QByteArrayLiteral("{\"UserInfoDetail\":{\"mode\":\"all\"}}");
}

static Json usuarioBase(const QString &employeeNo, const QString &nome, const QString &userType, const QString &inicio,
                        const QString &fim)
{
    Json u;
    u["employeeNo"] = u8(employeeNo);
    u["name"] = u8(nome);
    u["userType"] = u8(userType);
    u["Valid"]["enable"] = true;
    u["Valid"]["beginTime"] = u8(inicio);
    u["Valid"]["endTime"] = u8(fim);
    return u;
}

QByteArray usuario(const QString &employeeNo, const QString &nome, const QString &inicio, const QString &fim,
                   const QString &userType)
{
    Json j;
    j["UserInfo"] = usuarioBase(employeeNo, nome, userType, inicio, fim);
    return corpoJson(j);
}

QByteArray usuarioComDireitos(const QString &employeeNo, const QString &nome, const QString &inicio,
                              const QString &fim, const QString &plano)
{
    Json u = usuarioBase(employeeNo, nome, QStringLiteral("normal"), inicio, fim);
    u["doorRight"] = "1";
    u["RightPlan"] = Json::array({Json{{"doorNo", 1}, {"planTemplateNo", u8(plano)}}});
    Json j;
    j["UserInfo"] = u;
    return corpoJson(j);
}

QByteArray cartao(const QString &employeeNo, const QString &cardNo)
{
    Json j;
    j["CardInfo"]["employeeNo"] = u8(employeeNo);
    j["CardInfo"]["cardNo"] = u8(cardNo);
    j["CardInfo"]["cardType"] = "normalCard";
    return corpoJson(j);
}

QByteArray digital(const QString &employeeNo, int fingerPrintId, const QString &fingerType, const QString &dados)
{
    Json j;
    Json &f = j["FingerPrintCfg"];
    f["employeeNo"] = u8(employeeNo);
    f["enableCardReader"] = Json::array({1});
    f["fingerPrintID"] = fingerPrintId;
    f["fingerType"] = u8(fingerType);
    f["fingerData"] = u8(dados);
    return corpoJson(j);
}

QByteArray apagarFace(const QString &employeeNo)
{
    Json j;
    j["FPID"] = Json::array({Json{{"value", u8(employeeNo)}}});
    return corpoJson(j);
}

QByteArray face(const QString &employeeNo, const QString &nome, const QByteArray &foto, const QString &arquivoFoto)
{
    Json rec;
    rec["faceLibType"] = "blackFD";
    rec["FDID"] = "1";
    rec["FPID"] = u8(employeeNo);
    // Required by the terminal with the library: the person's name and a birth date, which the
    // system does not hand to terminals (a fixed one stands for it).
    rec["name"] = u8(nome);
    rec["bornTime"] = kNascimentoFace;
    const QByteArray delim = "--" + kBoundary + "\r\n";
    QByteArray out;
    out.reserve(foto.size() + 512);
    out += delim;
    out += "Content-Disposition: form-data; name=\"FaceDataRecord\"\r\n\r\n";
    out += corpoJson(rec);
    out += "\r\n";
    out += delim;
    // The id is digits only; anything else would break the header line.
    QByteArray arquivo = (arquivoFoto.isEmpty() ? employeeNo : arquivoFoto).toUtf8();
    arquivo.replace('"', "").replace('\r', "").replace('\n', "");
    out += "Content-Disposition: form-data; name=\"FaceImage\"; filename=\"" + arquivo + ".jpg\"\r\n";
    out += "Content-Type: image/jpeg\r\n\r\n";
    out += foto;
    out += "\r\n--" + kBoundary + "--\r\n";
    return out;
}

QByteArray semana(const QList<EntradaSemana> &entradas)
{
    Json lista = Json::array();
    for (const EntradaSemana &e : entradas) {
        Json item;
        item["week"] = u8(e.week);
        item["id"] = e.id;
        item["enable"] = e.enable;
        item["TimeSegment"]["beginTime"] = u8(e.enable ? e.inicio : QStringLiteral("00:00:00"));
        item["TimeSegment"]["endTime"] = u8(e.enable ? e.fim : QStringLiteral("00:00:00"));
        lista.push_back(item);
    }
    Json j;
    j["UserRightWeekPlanCfg"]["enable"] = true;
    j["UserRightWeekPlanCfg"]["WeekPlanCfg"] = lista;
    return corpoJson(j);
}

QByteArray modeloPlano(const QString &nome, int plano)
{
    Json j;
    Json &t = j["UserRightPlanTemplate"];
    t["enable"] = true;
    t["templateName"] = u8(nome);
    t["weekPlanNo"] = plano;
    t["holidayGroupNo"] = "";
    return corpoJson(j);
}

QByteArray abrirPorta()
{
    return (QStringLiteral("<RemoteControlDoor version=\"2.0\" xmlns=\"") + kNamespace
            + QStringLiteral("\"><cmd>open</cmd></RemoteControlDoor>"))
        .toUtf8();
}

QByteArray capturarDigital()
{
    return (QStringLiteral("<CaptureFingerPrintCond version=\"2.0\" xmlns=\"") + kNamespace
            + QStringLiteral("\"><fingerNo>1</fingerNo></CaptureFingerPrintCond>"))
        .toUtf8();
}

QByteArray capturarFace()
{
    return QByteArrayLiteral("<CaptureFaceDataCond version=\"2.0\" xmlns=\"http://www.isapi.org/ver20/XMLSCHEMA\">"
                             "<captureInfrared>false</captureInfrared><dataType>binary</dataType></CaptureFaceDataCond>");
}

} // namespace IsapiCorpo

IsapiClient::IsapiClient(QObject *parent) : QObject(parent)
{
    connect(&m_nucleo, &NucleoHttp::requestDone, this, &IsapiClient::requestDone);
}

void IsapiClient::configurar(const QString &ip, const QString &usuario, const QString &senha, const QString &porta)
{
    m_ip = porta.trimmed().isEmpty() ? ip.trimmed() : ip.trimmed() + QLatin1Char(':') + porta.trimmed();
    m_nucleo.setCredenciais(usuario, senha);
}

QString IsapiClient::url(const QString &path) const
{
    return QStringLiteral("http://") + m_ip + path;
}

bool IsapiClient::enviar(int passo, const QByteArray &metodo, const QString &path, const QByteArray &corpo,
                         const QString &tipo)
{
    ultimaUrl = m_ip + path;
    ultimoCorpo = corpo;
    const QByteArray ct = tipo == QLatin1String("xml") ? QByteArrayLiteral("application/xml")
                                                       : m_tipoJson;
    return m_nucleo.enviar(passo, metodo, QUrl(url(path)), ct, corpo);
}

bool IsapiClient::enviarFace(int passo, const QString &employeeNo, const QString &nome, const QByteArray &foto,
                             const QString &arquivo)
{
    ultimaUrl = m_ip + IsapiPath::FaceRecord;
    ultimoCorpo = QByteArrayLiteral("(foto da pessoa ") + employeeNo.toUtf8() + ')';
    return m_nucleo.enviar(passo, "POST", QUrl(url(IsapiPath::FaceRecord)), IsapiCorpo::kTipoMultipart,
                           IsapiCorpo::face(employeeNo, nome, foto, arquivo));
}

} // namespace velmor
