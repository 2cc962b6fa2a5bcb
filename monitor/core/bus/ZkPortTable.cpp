#include "ZkPortTable.h"

namespace velmor::monitor {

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
