#pragma once
#include "JanelaVelmor.h"
#include "Validacao.h"

class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class QTimer;

namespace velmor {

// The frame of a registration screen: the operations "Consultar", "Incluir", "Excluir",
// "Alterar", "Cancelar", "Confirma" and "Saída", their visibility by the group's rights on
// the screen's menu button, the browse/edit state, and the progress bar that runs after a
// save. A screen puts its own controls into conteudo() and implements the operations.
class CadastroFrame : public JanelaVelmor {
    Q_OBJECT
public:
    CadastroFrame(int tag, const QString &botaoMenu, const QString &titulo, QWidget *parent = nullptr);

    QPushButton *btnConsultar() const { return m_consultar; }
    QPushButton *btnIncluir() const { return m_incluir; }
    QPushButton *btnExcluir() const { return m_excluir; }
    QPushButton *btnAlterar() const { return m_alterar; }
    QPushButton *btnCancelar() const { return m_cancelar; }
    QPushButton *btnConfirma() const { return m_confirma; }
    QPushButton *btnSaida() const { return m_saida; }
    QProgressBar *progresso() const { return m_progresso; }
    const TPrivilegioProg &direitos() const { return m_direitos; }
    bool editando() const { return m_editando; }

    // Step of the progress bar after a save (60 ms; tests may shorten it).
    void setPassoProgressoMs(int ms);

protected:
    QVBoxLayout *conteudo() const { return m_conteudo; }
    // The row of the operations, for a screen's own buttons.
    QHBoxLayout *barraBotoes() const { return m_barra; }

    // Reads the rights of the operator's group for the screen's button and shows the four
    // operations by them.
    void aplicarDireitos();
    // Browsing: the operations enabled (as the rights allow), the fields disabled.
    void modoNavegacao();
    // Editing: the operations disabled, the fields enabled.
    void modoEdicao();
    // After a successful save: the bar runs from 0 to 20, then browsing.
    void rodarProgresso();

    virtual void Consultar() = 0;
    virtual void Incluir() = 0;
    virtual void Excluir() = 0;
    virtual void Alterar() = 0;
    virtual void Cancelar() = 0;
    virtual void Confirma() = 0;
    // Enables or disables the screen's own fields.
    virtual void habilitarCampos(bool on) = 0;
    virtual void aposProgresso() { Cancelar(); }

private:
    QString m_botaoMenu;
    TPrivilegioProg m_direitos;
    bool m_editando = false;
    QVBoxLayout *m_conteudo;
    QHBoxLayout *m_barra;
    QPushButton *m_consultar, *m_incluir, *m_excluir, *m_alterar, *m_cancelar, *m_confirma, *m_saida;
    QProgressBar *m_progresso;
    QTimer *m_timerProgresso;
};

} // namespace velmor
