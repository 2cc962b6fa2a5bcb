#pragma once
#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace velmor {

class JanelaVelmor;

// One entry of the management program's category menu.
struct BotaoMenu {
    int tag;             // window tag; 0 for buttons that open no window
    QString nome;        // component name, the rights key (PROGRAMA.CD_BOTAO_MENU_PRO)
    QString caption;
    QString secao;       // section word: AUTORIZA, INFRA, CADASTRO, RELATORIO, UTILITARIO, CONFIGURACAO
    QString classe;      // window class
    QString descricao;   // what the window is, for its stand-in until it is built
    bool oculto;         // hidden until the operator's rights show it
};

// Every button of the menu in the order the main window lays them out.
const QList<BotaoMenu> &botoesMenu();
const BotaoMenu *botaoPorTag(int tag);
const BotaoMenu *botaoPorNome(const QString &nome);

// Section words and captions, top to bottom.
struct SecaoMenu {
    QString palavra;
    QString caption;
};
const QList<SecaoMenu> &secoesMenu();

// Windows by tag. A screen library registers its window once; the main window creates it
// when its button is pressed, and shows a stand-in for tags whose screen is not built.
using FabricaJanela = std::function<JanelaVelmor *(QWidget *parent)>;
bool registrarJanela(int tag, FabricaJanela fabrica);
FabricaJanela fabricaJanela(int tag);

} // namespace velmor

// In one .cpp of a screen library (registered with velmor_manager_screens in CMake):
//   VELMOR_REGISTRAR_JANELA(19, CadVisitante)
#define VELMOR_REGISTRAR_JANELA_CONCAT2(a, b) a##b
#define VELMOR_REGISTRAR_JANELA_CONCAT(a, b) VELMOR_REGISTRAR_JANELA_CONCAT2(a, b)
#define VELMOR_REGISTRAR_JANELA(tag, Classe)                                                       \
    static const bool VELMOR_REGISTRAR_JANELA_CONCAT(velmorJanelaRegistrada_, __LINE__) =          \
        ::velmor::registrarJanela((tag), [](QWidget *parent) -> ::velmor::JanelaVelmor * {          \
            return new Classe(parent);                                                              \
        });
