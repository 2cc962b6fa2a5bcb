#include "CTRL_F_Visitante.h"
#include "RegistroDrivers.h"

VELMOR_REGISTRAR_DRIVER(Tag::Visitante, createVisitanteWindow)
