#pragma once
#include <QList>
#include <QString>
#include <QStringList>

namespace velmor::monitor {

// The ZKTeco server ports (distinct CD_PORTA_SERVER_EQP of the enabled, active ZKTeco
// equipment) and the window that listens on them.
//
// Every port goes to the ZKTeco window, and to it only: the window gets all the ports, so
// each one has its listener, and asking again returns the same ports. A request from any
// other window gets nothing. Loading the ports anew (the ZKTeco window opened from closed)
// frees every slot.
class ZkPortTable {
public:
    void load(const QStringList &ports);
    void clear() { load({}); }

    QStringList ports() const;
    int count() const { return int(m_slots.size()); }

    // The ports handed to window `handle`. zkWindow tells whether that window is the
    // ZKTeco driver window. Empty when it is not, or when no port is configured.
    QStringList assign(qulonglong handle, bool zkWindow);
    qulonglong holder(int slot) const { return m_slots.value(slot).handle; }

private:
    struct Slot {
        QString port;
        qulonglong handle = 0;
    };
    QList<Slot> m_slots;
};

} // namespace velmor::monitor
