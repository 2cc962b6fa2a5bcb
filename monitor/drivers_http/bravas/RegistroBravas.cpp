#include "CTRL_F_Bravas.h"
#include "CargaTotalWindow.h"
#include "Carga_F_Bravas.h"
#include "RegistroDrivers.h"

VELMOR_REGISTRAR_DRIVER(Tag::Bravas, bravas::createBravasWindow)

namespace velmor::monitor {
[[maybe_unused]] static const bool velmorCargaBravasRegistrada = registrarCargaBravas(bravas::createCargaBravasWindow);
}
