#include "CTRL_ControlID.h"
#include "RegistroDrivers.h"

VELMOR_REGISTRAR_DRIVER(Tag::ControlID, controlid::createControlIdWindow)
