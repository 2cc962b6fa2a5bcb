#pragma once
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "WindowRegistry.h"

namespace velmor::monitor {

// Server ports the main window hands to one driver window: read from the database when the
// window opens from closed, announced once each on "SERVER_ZK" ("0030"), and handed to the
// window that asks with "0032" ("0033" per port) when it is that driver's window.
class PortasServidor {
public:
    virtual ~PortasServidor() = default;
    // Reads the ports anew (every slot freed). False on a failed read, with the statement.
    virtual bool carregar(const QSqlDatabase &db, QString *sql) = 0;
    virtual QStringList portas() const = 0;
    // The ports for window `handle`; daJanela tells whether it is this driver's window.
    virtual QStringList atribuir(qulonglong handle, bool daJanela) = 0;
};

// How one window joins the monitor. Each driver folder declares its own in one small file:
//     VELMOR_REGISTRAR_DRIVER(Tag::ZKTeco, zkteco::createZkTecoWindow)
// The main window takes every registration when it builds its menu and its window registry;
// a tag the menu does not list yet brings its menu line in `janela`.
struct RegistroDriver {
    int tag = 0;
    std::function<QWidget *(int tag)> fabrica;
    // Run when the window is asked to close; the window is destroyed esperaFechamentoMs later
    // (e.g. the Guarita modules leave remote mode before their driver goes away).
    std::function<void(QWidget *janela)> antesDeFechar;
    int esperaFechamentoMs = 0;
    std::optional<JanelaInfo> janela;
    std::function<std::unique_ptr<PortasServidor>()> portas;
};

bool registrarDriver(const RegistroDriver &registro);
bool registrarDriver(int tag, std::function<QWidget *(int)> fabrica,
                     std::function<void(QWidget *)> antesDeFechar = {}, int esperaFechamentoMs = 0);
// Every registration, in the order the program's objects were initialised; filled before main.
const QList<RegistroDriver> &driversRegistrados();
const RegistroDriver *driverRegistrado(int tag);

} // namespace velmor::monitor

#define VELMOR_REGISTRAR_CONCAT2(a, b) a##b
#define VELMOR_REGISTRAR_CONCAT(a, b) VELMOR_REGISTRAR_CONCAT2(a, b)
#define VELMOR_REGISTRAR_DRIVER(...)                                                                   \
    namespace velmor::monitor {                                                                        \
    [[maybe_unused]] static const bool VELMOR_REGISTRAR_CONCAT(velmorDriverRegistrado, __LINE__) =    \
        registrarDriver(__VA_ARGS__);                                                                  \
    }
