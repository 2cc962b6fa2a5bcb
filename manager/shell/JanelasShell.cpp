#include "JanelasShell.h"

#include "JanelaRegistro.h"
#include "TAtuaSistema.h"
#include "TCadParametros.h"
#include "TCad_F_Configuracao_RTSP.h"
#include "TConfigurcoes.h"
#include "TdbSQL_Velmor.h"

namespace velmor {

void registrarJanelasShell()
{
    static const bool feito = [] {
        registrarJanela(4, [](QWidget *p) -> JanelaVelmor * { return new TAtuaSistema(p); });
        registrarJanela(5, [](QWidget *p) -> JanelaVelmor * { return new TConfigurcoes(p); });
        registrarJanela(6, [](QWidget *p) -> JanelaVelmor * { return new TdbSQL_Velmor(p); });
        registrarJanela(11, [](QWidget *p) -> JanelaVelmor * { return new TCadParametros(p); });
        registrarJanela(51, [](QWidget *p) -> JanelaVelmor * { return new TCad_F_Configuracao_RTSP(p); });
        return true;
    }();
    Q_UNUSED(feito);
}

} // namespace velmor
