#include "RegistroDrivers.h"

namespace velmor::monitor {

namespace {
// Function-local, so a registration made while another object file is initialised finds
// the table already built whatever order the linker chose.
QList<RegistroDriver> &tabela()
{
    static QList<RegistroDriver> t;
    return t;
}
} // namespace

bool registrarDriver(const RegistroDriver &registro)
{
    QList<RegistroDriver> &t = tabela();
    for (RegistroDriver &r : t) {
        if (r.tag == registro.tag) {
            r = registro;
            return true;
        }
    }
    t.append(registro);
    return true;
}

bool registrarDriver(int tag, std::function<QWidget *(int)> fabrica, std::function<void(QWidget *)> antesDeFechar,
                     int esperaFechamentoMs)
{
    RegistroDriver r;
    r.tag = tag;
    r.fabrica = std::move(fabrica);
    r.antesDeFechar = std::move(antesDeFechar);
    r.esperaFechamentoMs = esperaFechamentoMs;
    return registrarDriver(r);
}

const QList<RegistroDriver> &driversRegistrados()
{
    return tabela();
}

const RegistroDriver *driverRegistrado(int tag)
{
    for (const RegistroDriver &r : tabela())
        if (r.tag == tag)
            return &r;
    return nullptr;
}

} // namespace velmor::monitor
