#include "CTRL_F_HikVision.h"
#include "RegistroDrivers.h"

VELMOR_REGISTRAR_DRIVER(Tag::Hikvision, hikvision::createHikvisionWindow)
