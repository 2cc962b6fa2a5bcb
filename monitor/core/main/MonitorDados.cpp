#include "MonitorDados.h"

#include "Db.h"
#include "WindowRegistry.h"

#include <QHostInfo>
#include <QNetworkInterface>

namespace velmor::monitor {

QList<int> familiasEmUso(const QSqlDatabase &db, bool *ok, QString *sql)
{
    const QString text = QStringLiteral(
        "SELECT DISTINCT ID_CODIGO_CTL_EQT AS CONTROLADOR FROM EQUIPAMENTO_TIPOS "
        "INNER JOIN EQUIPAMENTOS ON ID_CODIGO_EQT_EQP = ID_CODIGO_EQT "
        "WHERE IC_HABILITADO_EQP = \"True\" AND CD_STATUS_EQP = \"ATIVO\" AND CD_STATUS_EQT = \"ATIVO\"");
    if (sql)
        *sql = text;
    SqlQuery q(db);
    QList<int> out;
    *ok = q.exec(text);
    if (!*ok)
        return out;
    while (q.next())
        out << q.text(0).toInt();
    return out;
}

PlanoJanelas planejarJanelas(const QList<int> &familias, bool controlaVisitante)
{
    PlanoJanelas plano;
    plano.abrir << Tag::Regras << Tag::Cargas;
    plano.temBravas = familias.contains(2);
    if (plano.temBravas)
        plano.abrir << Tag::Bravas;
    if (familias.contains(9))
        plano.abrir << Tag::ZKTeco;
    if (controlaVisitante)
        plano.abrir << Tag::Visitante;
    else
        plano.esconderBotoes << Tag::Visitante;
    if (plano.temBravas) {
        plano.esconderBotoes << Tag::Guarita << Tag::ControlID << Tag::Hikvision << Tag::Intelbras;
        return plano;
    }
    static const QList<QPair<int, int>> ordem{ { 1, Tag::Guarita },     { 3, Tag::ControlID },
                                               { 4, Tag::Hikvision },   { 7, Tag::Intelbras },
                                               { 5, Tag::AlphadigLPR }, { 10, Tag::FacialNice },
                                               { 12, Tag::AntenaNice } };
    for (const auto &[familia, tag] : ordem)
        if (familias.contains(familia))
            plano.abrir << tag;
    return plano;
}

QString escolherEnderecoLocal(const QString &gatewayPrefix, const QStringList &entradas)
{
    const QString prefix = gatewayPrefix.trimmed();
    if (prefix.isEmpty())
        return QString();
    for (const QString &e : entradas)
        if (e.startsWith(prefix + QLatin1Char('.')))
            return e;
    return QString();
}

QStringList enderecosLocais()
{
    QStringList out{ QHostInfo::localHostName() };
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        if (!(iface.flags() & QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry &e : iface.addressEntries())
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol)
                out << e.ip().toString();
    }
    return out;
}

bool gravarEnderecoServidor(const QSqlDatabase &db, const QString &gateway, const QString &ip, QString *sql)
{
    const QString text = QStringLiteral("UPDATE PARAMETROS SET CD_GATEWAY_PAR = ?, CD_IP_SERVIDOR_PAR = ?");
    if (sql)
        *sql = text;
    SqlQuery q(db);
    return q.exec(text, { Db::text(gateway), Db::text(ip) });
}

} // namespace velmor::monitor
