#pragma once
#include "LoaderJanela.h"

class QLineEdit;

namespace velmor::controlid {

class ControlIdCarga;

// The Control iD loader's window: the frame's window with the session buttons of the expanded
// window and the hidden buttons that rebuild one schedule object kind each.
class ControlIdJanela : public carga::LoaderJanela {
    Q_OBJECT
public:
    explicit ControlIdJanela(ControlIdCarga &carga, QWidget *parent = nullptr);

    QLineEdit *edtUsuarioWeb;
    QLineEdit *edtSessao;
    QPushButton *btnValidarSessao;
    QPushButton *btnIniciarSessao;
    QPushButton *btnTerminarSessao;   // the terminals keep a session until they drop it
    QPushButton *btnLimparPessoas;
    // Hidden: the schedule object kinds, in the order of the schedule chain.
    QPushButton *btnGroups;
    QPushButton *btnAccessRules;
    QPushButton *btnGroupAccessRules;
    QPushButton *btnTimeZones;
    QPushButton *btnAccessRulesTimeZ;
    QPushButton *btnTimeSpans;
    QPushButton *btnPortalAccessRules;
};

} // namespace velmor::controlid
