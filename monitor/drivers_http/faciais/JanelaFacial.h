#pragma once
#include "DriverFrame.h"

#include <QList>
#include <QTimer>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

namespace velmor::drivers {
class SaidaRegras;
class TarefasFaciais;
} // namespace velmor::drivers

namespace velmor::faciais {

// The window of a face-terminal driver on the shared frame: the event server's lamp, one
// panel and one check box per terminal (blue until the monitor's on-line panel knows the
// terminal's address, then that entry's colour), the request memo, the command buttons the
// make adds, "Limpar" and the distribution buttons. The make's logic (TarefasFaciais) is
// wired to the frame's queue, bus and rules connections by ligar().
class JanelaFacial : public monitor::DriverFrame {
    Q_OBJECT
public:
    struct Opcoes {
        int pingPrimeiroMs = 1000;
        int pingMs = 5000;
        int prazoComandoMs = 3000;
    };

    JanelaFacial(int tag, const QString &titulo, const Opcoes &opcoes, QWidget *parent = nullptr);
    ~JanelaFacial() override;

    QPlainTextEdit *mmGetRequest() const { return m_mmGetRequest; }
    QLabel *painel(int k) const { return m_paineis.value(k - 1); }
    QCheckBox *marca(int k) const { return m_marcas.value(k - 1); }
    QLabel *lampadaServidor() const { return m_spidhServer; }
    QLabel *rotuloServidor() const { return m_lbServer; }
    // Renews the panels' colours now (tmExecutaPing).
    virtual void tmExecutaPingTimer();

protected:
    // The make's tasks, on the frame's queue; call from the make's constructor.
    void ligar(drivers::TarefasFaciais *tarefas);
    RequestQueue *fila();
    // Where the make puts its own buttons and memos.
    QHBoxLayout *botoes() const { return m_botoes; }
    QVBoxLayout *memos() const { return m_memos; }
    // Paints panel k and tells the bookkeeping whether the terminal answers.
    void pintarPainel(int k, bool verde);
    drivers::TarefasFaciais *tarefasFaciais() const { return m_tarefas; }
    // Cleared by "Limpar" too.
    void adicionarMemo(QPlainTextEdit *m) { m_limpar.append(m); }
    Opcoes m_opcoes;

private:
    void montarPaineis();
    void escrever(const QString &texto);

    drivers::TarefasFaciais *m_tarefas = nullptr;
    drivers::SaidaRegras *m_saida = nullptr;
    QLabel *m_spidhServer = nullptr, *m_lbServer = nullptr;
    QWidget *m_sbxPanel = nullptr;
    QVBoxLayout *m_painel = nullptr;
    QHBoxLayout *m_botoes = nullptr;
    QVBoxLayout *m_memos = nullptr;
    QPlainTextEdit *m_mmGetRequest = nullptr;
    QList<QPlainTextEdit *> m_limpar;
    QList<QLabel *> m_paineis;
    QList<QCheckBox *> m_marcas;
    QTimer m_tmExecutaPing;
};

} // namespace velmor::faciais
