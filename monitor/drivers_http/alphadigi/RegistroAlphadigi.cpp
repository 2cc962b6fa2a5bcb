#include "CTRL_F_LPR_Alphadig.h"
#include "RegistroDrivers.h"

VELMOR_REGISTRAR_DRIVER(Tag::AlphadigLPR, alphadigi::createAlphadigWindow)
