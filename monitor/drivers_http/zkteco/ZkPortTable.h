#pragma once
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "RegistroDrivers.h"

namespace velmor::monitor {

// Distinct CD_PORTA_SERVER_EQP of the enabled, active ZKTeco equipment (family 9).
QStringList portasZkTeco(const QSqlDatabase &db, bool *ok, QString *sql = nullptr);

// The ZKTeco server ports and the window that listens on them.
//
// Every port goes to the ZKTeco window, and to it only: the window gets all the ports, so
// each one has its listener, and asking again returns the same ports. A request from any
// other window gets nothing. Loading the ports anew (the ZKTeco window opened from closed)
// frees every slot.
class ZkPortTable : public PortasServidor {
public:
    void load(const QStringList &ports);
    void clear() { load({}); }

    bool carregar(const QSqlDatabase &db, QString *sql) override;
    QStringList portas() const override { return ports(); }
    QStringList atribuir(qulonglong handle, bool daJanela) override { return assign(handle, daJanela); }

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
