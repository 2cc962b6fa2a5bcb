#include "ItbCodec.h"


#include <nlohmann/json.hpp>

namespace velmor::intelbras {

using Json = nlohmann::json;

namespace {
// A value as the terminal's events are read: text as is, numbers in decimal, null as "null".
bool texto(const Json &o, const char *chave, QString *out)
{
    if (!o.is_object() || !o.contains(chave))
        return false;
    const Json &v = o[chave];
    if (v.is_string())
        *out = QString::fromStdString(v.get<std::string>());
    else if (v.is_null())
        *out = QStringLiteral("null");
    else if (v.is_number_integer())
        *out = QString::number(v.get<qint64>());
    else if (v.is_number())
        *out = QString::fromStdString(v.dump());
    else if (v.is_boolean())
        *out = v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    else
        return false;
    return true;
}
} // namespace

PushItb lerEventos(const QString &json)
{
    PushItb p;
    const std::string s = json.toStdString();
    const Json raiz = Json::parse(s, nullptr, false);
    if (raiz.is_discarded() || !raiz.is_object() || !raiz.contains("Events") || !raiz["Events"].is_array())
        return p;
    p.objeto = true;
    texto(raiz, "Time", &p.time);
    for (const Json &el : raiz["Events"]) {
        EventoItb e;
        if (!texto(el, "Code", &e.code))
            continue;
        const Json d = el.is_object() && el.contains("Data") ? el["Data"] : Json();
        if (!texto(d, "LocaleTime", &e.hora))
            texto(d, "UTC", &e.hora);
        if (e.code == QLatin1String("Duress")) {
            // Opened under threat: whatever of the access it carries is read.
            texto(d, "UserID", &e.userId);
            texto(d, "CardNo", &e.cardNo);
            texto(d, "Method", &e.method);
            e.door = d.is_object() && d.contains("Door") && d["Door"].is_number_integer()
                ? QString::number(d["Door"].get<qint64>() + 1)
                : QStringLiteral("1");
        } else if (e.code == QLatin1String("AccessControl")) {
            if (texto(d, "ErrorCode", &e.errorCode) && e.errorCode != QLatin1String("null")) {
                QString porta;
                e.completo = texto(d, "CardName", &e.cardName) && texto(d, "CardNo", &e.cardNo)
                             && texto(d, "Method", &e.method) && texto(d, "UserID", &e.userId)
                             && texto(d, "Status", &e.status) && texto(d, "ReaderID", &e.readerId)
                             && d.contains("Door") && d["Door"].is_number_integer();
                if (e.completo)
                    e.door = QString::number(d["Door"].get<qint64>() + 1);
            }
        }
        p.eventos.append(e);
    }
    return p;
}

Resultado resultado(const QString &errorCode)
{
    if (errorCode == QLatin1String("0") || errorCode == QLatin1String("20") || errorCode == QLatin1String("32"))
        return Resultado::Segue;
    if (errorCode == QLatin1String("16") || errorCode == QLatin1String("23"))
        return Resultado::Silencioso;
    if (errorCode == QLatin1String("null"))
        return Resultado::Nulo;
    return Resultado::Desconhecido;
}

QString critica(const QString &errorCode)
{
    if (errorCode == QLatin1String("0"))
        return QStringLiteral("OK");
    if (errorCode == QLatin1String("20"))
        return QStringLiteral("VE");
    if (errorCode == QLatin1String("32"))
        return QStringLiteral("FH");
    return QString();
}

Metodo metodo(const QString &method)
{
    if (method == QLatin1String("15"))
        return Metodo::Face;
    if (method == QLatin1String("1"))
        return Metodo::Cartao;
    if (method == QLatin1String("4"))
        return Metodo::PortaPorEndereco;
    if (method == QLatin1String("5"))
        return Metodo::PortaPorTabela;
    return Metodo::Desconhecido;
}

QString tipoCredencial(Metodo m)
{
    switch (m) {
    case Metodo::Face: return QStringLiteral("2");
    case Metodo::Cartao: return QStringLiteral("9");
    default: return QString();
    }
}

QDateTime transformaData(const QString &auxDataIntelbras)
{
    const QString t = auxDataIntelbras.trimmed();
    QDateTime d = QDateTime::fromString(t, QStringLiteral("dd-MM-yyyy HH:mm:ss"));
    if (!d.isValid())
        d = QDateTime::fromString(t, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    return d;
}

QDateTime horaDoElemento(const QString &hora, int fusoMinutos)
{
    const QString t = hora.trimmed();
    QDateTime d = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (d.isValid())
        return d;
    bool ok = false;
    const qint64 utc = t.toLongLong(&ok);
    if (!ok || utc <= 0)
        return QDateTime();
    const QDateTime u = QDateTime::fromSecsSinceEpoch(utc + qint64(fusoMinutos) * 60, Qt::UTC);
    return QDateTime(u.date(), u.time());
}

QString tipoPessoa(const QString &userId)
{
    bool ok = false;
    const qlonglong n = userId.toLongLong(&ok);
    if (!ok)
        return QString();
    return n > 50000 ? QStringLiteral("V") : QStringLiteral("P");
}

} // namespace velmor::intelbras
