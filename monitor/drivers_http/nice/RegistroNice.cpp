#include "CTRL_F_Nice.h"
#include "RegistroDrivers.h"

VELMOR_REGISTRAR_DRIVER(Tag::FacialNice, nicefacial::createNiceWindow)
