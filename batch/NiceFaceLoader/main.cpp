// NiceFaceLoader: subscribes the Nice face terminals to their events, sets their clocks and
// loads their people with face, card, validity and time templates. Started by the monitor's
// full-load scheduler with one argument, message "0023" with every double quote written as
// '#'; ends on its own.
#include "NiceCarga.h"

int main(int argc, char *argv[])
{
    using namespace velmor;
    return carga::executarCarga(argc, argv, nice::NiceCarga::perfil(),
                                [](carga::CargaFrame &f) { return std::make_unique<nice::NiceCarga>(f); });
}
