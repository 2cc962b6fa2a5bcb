#include "CTRL_F_Antena_Nice.h"
#include "RegistroDrivers.h"

VELMOR_REGISTRAR_DRIVER(Tag::AntenaNice, antena::createAntenaNiceWindow)
