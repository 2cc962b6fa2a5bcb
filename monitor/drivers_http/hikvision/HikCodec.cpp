#include "HikCodec.h"

#include "Json.h"

#include <QStringList>

namespace velmor::hikvision {

EventoHik lerEvento(const QString &json)
{
    const CamposJson c(json);
    EventoHik e;
    e.major = c.valor(QStringLiteral("AccessControllerEvent.majorEventType"));
    e.minor = c.valor(QStringLiteral("AccessControllerEvent.subEventType"));
    e.ip = c.valor(QStringLiteral("ipAddress"));
    e.dateTime = c.valor(QStringLiteral("dateTime"));
    e.pessoa = c.valor(QStringLiteral("AccessControllerEvent.employeeNoString"));
    e.leitor = c.valor(QStringLiteral("AccessControllerEvent.cardReaderNo"));
    e.porta = c.valor(QStringLiteral("AccessControllerEvent.doorNo"));
    if (json.contains(QLatin1String("cardNo"))) {
        e.cartao = c.valor(QStringLiteral("AccessControllerEvent.cardNo"));
        if (e.cartao == cm_Json_Erro)
            e.cartao = c.valor(QStringLiteral("cardNo"));
        if (e.cartao == cm_Json_Erro)
            e.cartao.clear();
    }
    return e;
}

Tratamento tratamento(const QString &major, const QString &minor)
{
    static const QStringList ignorados3{QStringLiteral("80"), QStringLiteral("81"), QStringLiteral("112"),
                                        QStringLiteral("113"), QStringLiteral("1028")};
    static const QStringList acessos{QStringLiteral("1"), QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("38"),
                                     QStringLiteral("75")};
    static const QStringList ignorados5{QStringLiteral("9"),  QStringLiteral("21"), QStringLiteral("22"),
                                        QStringLiteral("23"), QStringLiteral("24"), QStringLiteral("26"),
                                        QStringLiteral("27"), QStringLiteral("28"), QStringLiteral("76"),
                                        QStringLiteral("104")};
    if (major == QLatin1String("1"))
        return minor == QLatin1String("1034") ? Tratamento::Panico : Tratamento::Alarme;
    if (major == QLatin1String("3")) {
        if (minor == QLatin1String("1024"))
            return Tratamento::PortaExterna;
        return ignorados3.contains(minor) ? Tratamento::Ignorado : Tratamento::Desconhecido;
    }
    if (major == QLatin1String("5")) {
        if (acessos.contains(minor))
            return Tratamento::Acesso;
        if (minor == QLatin1String("39"))
            return Tratamento::AcessoSemPessoa;
        return ignorados5.contains(minor) ? Tratamento::Ignorado : Tratamento::Desconhecido;
    }
    return Tratamento::Ignorado;
}

QString tipoPessoa(const QString &pessoa)
{
    if (pessoa == QLatin1String("N/C"))
        return QStringLiteral("V");
    bool ok = false;
    const qlonglong n = pessoa.toLongLong(&ok);
    if (!ok)
        return QString();
    return n == 0 || n >= 50001 ? QStringLiteral("V") : QStringLiteral("P");
}

bool credencial(const QString &minor, const QString &cartao, QString *tipo, QString *codigo)
{
    const int m = minor.toInt();
    switch (m) {
    case 7: case 8: case 9: case 75:
        *tipo = QStringLiteral("2");
        *codigo = QStringLiteral("0");
        return true;
    case 38: case 39:
        *tipo = QStringLiteral("14");
        *codigo = QStringLiteral("0");
        return true;
    case 1: case 28:
        *tipo = QStringLiteral("9");
        *codigo = cartao;
        return true;
    default:
        return false;
    }
}

QString critica(const QString &minor, bool panico)
{
    if (panico)
        return QStringLiteral("PI");
    const int m = minor.toInt();
    switch (m) {
    case 75: case 38: case 1: return QStringLiteral("OK");
    case 39: return QStringLiteral("DD");
    case 7: return QStringLiteral("FH");
    case 8: return QStringLiteral("VE");
    default: return QString();
    }
}

QDateTime lerDataHora(const QString &dateTime)
{
    if (dateTime.size() < 19)
        return QDateTime();
    return QDateTime::fromString(dateTime.left(19), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

} // namespace velmor::hikvision
