#include "ZkPortTable.h"

#include "Db.h"

namespace velmor::monitor {

QStringList portasZkTeco(const QSqlDatabase &db, bool *ok, QString *sql)
{
    const QString text = QStringLiteral(
        "SELECT DISTINCT CD_PORTA_SERVER_EQP FROM EQUIPAMENTOS "
        "INNER JOIN EQUIPAMENTO_TIPOS ON ID_CODIGO_EQT = ID_CODIGO_EQT_EQP "
        "WHERE CD_STATUS_EQP = \"ATIVO\" AND IC_HABILITADO_EQP = \"True\" AND ID_CODIGO_CTL_EQT = 9");
    if (sql)
        *sql = text;
    SqlQuery q(db);
    QStringList out;
    *ok = q.exec(text);
    if (!*ok)
        return out;
    while (q.next()) {
        const QString p = q.text(0).trimmed();
        if (!p.isEmpty())
            out << p;
    }
    return out;
}

bool ZkPortTable::carregar(const QSqlDatabase &db, QString *sql)
{
    bool ok = false;
    const QStringList ports = portasZkTeco(db, &ok, sql);
    load(ports);
    return ok;
}

void ZkPortTable::load(const QStringList &ports)
{
    m_slots.clear();
    for (const QString &p : ports)
        m_slots.append(Slot{ p, 0 });
}

QStringList ZkPortTable::ports() const
{
    QStringList out;
    for (const Slot &s : m_slots)
        out << s.port;
    return out;
}

QStringList ZkPortTable::assign(qulonglong handle, bool zkWindow)
{
    if (!zkWindow || handle == 0)
        return {};
    QStringList out;
    for (Slot &s : m_slots) {
        // A slot held by a window that no longer exists was freed by load(); one held by
        // this window is handed again.
        if (s.handle == 0 || s.handle == handle) {
            s.handle = handle;
            out << s.port;
        }
    }
    return out;
}

} // namespace velmor::monitor
