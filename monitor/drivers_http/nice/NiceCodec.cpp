#include "NiceCodec.h"


#include <nlohmann/json.hpp>

namespace velmor::nicefacial {

using Json = nlohmann::ordered_json;

namespace {
bool inteiro(const Json &j, const char *k, qint64 *v)
{
    if (!j.is_object() || !j.contains(k))
        return false;
    const Json &x = j[k];
    if (x.is_number_integer()) {
        *v = x.get<qint64>();
        return true;
    }
    if (x.is_string()) {
        bool ok = false;
        *v = QString::fromStdString(x.get<std::string>()).trimmed().toLongLong(&ok);
        return ok;
    }
    return false;
}

QString texto(const Json &j, const char *k)
{
    if (!j.is_object() || !j.contains(k))
        return QString();
    const Json &x = j[k];
    if (x.is_string())
        return QString::fromStdString(x.get<std::string>());
    if (x.is_number_integer())
        return QString::number(x.get<qint64>());
    return QString();
}

const Json &primeiro(const Json &j, const char *lista)
{
    static const Json vazio;
    if (!j.contains(lista) || !j[lista].is_array() || j[lista].empty())
        return vazio;
    return j[lista][0];
}
} // namespace

Verificacao lerVerificacao(const QByteArray &corpo)
{
    Verificacao v;
    const Json j = Json::parse(corpo.constData(), corpo.constData() + corpo.size(), nullptr, false);
    qint64 tipo = 0, cartoes = 0, faces = 0, matches = 0;
    if (!j.is_object() || !inteiro(j, "NotificationType", &tipo) || !inteiro(j, "CardInfoNum", &cartoes)
        || !inteiro(j, "FaceInfoNum", &faces) || !inteiro(j, "LibMatInfoNum", &matches))
        return v;
    v.notificationType = QString::number(tipo);
    v.faceInfoNum = int(faces);
    if (cartoes > 0 && inteiro(primeiro(j, "CardInfoList"), "Timestamp", &v.timestamp))
        v.temTempo = true;
    if (faces > 0) {
        const Json &f = primeiro(j, "FaceInfoList");
        if (inteiro(f, "Timestamp", &v.timestamp))
            v.temTempo = true;
        if (f.is_object() && f.contains("FaceImage")) {
            // The terminal sends the picture without its first bytes: the JPEG start marker
            // is put back in front of what the Base64 text decodes to.
            const QByteArray b64 = texto(f["FaceImage"], "Data").toLatin1();
            if (b64.size() > 4)
                v.rosto = QByteArray("\xFF\xD8\xFF", 3) + QByteArray::fromBase64(b64.mid(4));
        }
    }
    if (matches > 0) {
        const Json &m = primeiro(j, "LibMatInfoList");
        qint64 pessoa = 0;
        if (!m.is_object() || !inteiro(m, "MatchPersonID", &pessoa))
            return v;
        v.temMatch = true;
        v.temStatus = m.contains("MatchStatus") && (m["MatchStatus"].is_string() || m["MatchStatus"].is_number_integer());
        v.matchStatus = texto(m, "MatchStatus");
        v.personId = QString::number(pessoa);
        const Json info = m.value("MatchPersonInfo", Json::object());
        v.personCode = texto(info, "PersonCode");
        v.personName = texto(info, "PersonName");
        v.cardId = texto(info, "CardID");
    }
    v.valida = true;
    return v;
}


QByteArray respostaNotificacao(const QString &caminho)
{
    Json r;
    r["ResponseURL"] = caminho.toStdString();
    r["ResponseCode"] = 0;
    r["ResponseString"] = "Succeed";
    r["StatusCode"] = 0;
    r["StatusString"] = "Succeed";
    Json j;
    j["Response"] = r;
    return QByteArray::fromStdString(j.dump());
}

} // namespace velmor::nicefacial
