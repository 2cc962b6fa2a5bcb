#include "CTRL_F_Guarita.h"
#include "RegistroDrivers.h"

// The modules leave remote mode before their driver goes away; the window is freed 1.5 s later.
VELMOR_REGISTRAR_DRIVER(
    Tag::Guarita, guarita::createGuaritaWindow,
    [](QWidget *janela) { QMetaObject::invokeMethod(janela, "Desligar_Remoto_Guarita", Qt::DirectConnection); },
    1500)
