// HikvisionLoader: sets the Hikvision terminals up and loads their people with cards,
// fingerprints, faces and week plans. Started by the monitor's full-load scheduler with one
// argument, message "0023" with every double quote written as '#'; ends on its own.
#include "HikvisionCarga.h"

int main(int argc, char *argv[])
{
    using namespace velmor;
    return carga::executarCarga(argc, argv, hikvision::HikvisionCarga::perfil(),
                                [](carga::CargaFrame &f) { return std::make_unique<hikvision::HikvisionCarga>(f); });
}
