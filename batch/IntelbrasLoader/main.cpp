// IntelbrasLoader: sets the Intelbras face terminals up and loads their access schedules and
// their people with cards and faces. Started by the monitor's full-load scheduler with
// message "0023" (double quotes written as '#'), possibly in several arguments that are
// joined in order; ends on its own.
#include "IntelbrasCarga.h"

int main(int argc, char *argv[])
{
    using namespace velmor;
    return carga::executarCarga(argc, argv, intelbras::IntelbrasCarga::perfil(),
                                [](carga::CargaFrame &f) { return std::make_unique<intelbras::IntelbrasCarga>(f); });
}
