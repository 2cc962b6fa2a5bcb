#include "CTRL_F_Intelbras.h"
#include "RegistroDrivers.h"

VELMOR_REGISTRAR_DRIVER(Tag::Intelbras, intelbras::createIntelbrasWindow)
