#pragma once
#include "DriverFrame.h"
#include "GuaritaTasks.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTabWidget;

namespace velmor {
class MemoLote;
}

namespace velmor::drivers {
class SaidaRegras;
}

namespace velmor::guarita {

// The Guarita window (VelmorGuarita): the shared driver frame with the module's lamps, the
// wait state, the logs of the module traffic and the operator's buttons. The logic lives in
// GuaritaTasks; this class shows its state and wires it to the frame's connections.
class CTRL_F_Guarita : public monitor::DriverFrame {
    Q_OBJECT
public:
    // intervalos: nullptr for the window's own (tests shorten them).
    explicit CTRL_F_Guarita(int tag = 1, QWidget *parent = nullptr,
                            const GuaritaTasks::Intervalos *intervalos = nullptr);
    ~CTRL_F_Guarita() override;

    GuaritaTasks *tarefas() const { return m_tarefas; }
    // Lista_Logs: CR LF removed, more than 100 lines clear the log, "HH:MM:SS:ZZZ - text";
    // shown at the next screen refresh.
    void Lista_Logs(const QString &texto);
    // The monitor core calls it when it closes the window.
    Q_INVOKABLE void Desligar_Remoto_Guarita();
    // The colour the on-line equipment panel holds for the module's address (the last entry
    // with that address); "red" when the panel lists no such entry.
    QString Valida_IP_Modulo() const;

private:
    void atualizarEstado();
    void mostrarLista();
    void montarUtilitarios(QWidget *aba);
    void montarSpeedLoad(QWidget *aba);
    void pintar(QLabel *lamp, const QString &cor);

    GuaritaTasks *m_tarefas = nullptr;
    drivers::SaidaRegras *m_saida = nullptr;
    QLabel *m_sp1, *m_sp2, *m_spIP, *m_lbGuarita, *m_lbP1, *m_lbP2;
    QLabel *m_lbClient, *m_aidWait, *m_lbAtualizacao, *m_lbVersao;
    QPlainTextEdit *m_mmLog, *m_memo1, *m_mmEventos;
    MemoLote *m_loteLog, *m_loteMemo1, *m_loteEventos;
    QLineEdit *m_edtFormatar;
    QTableWidget *m_grid;
    QLineEdit *m_edtHexa = nullptr, *m_edtWieg = nullptr, *m_edtNome = nullptr, *m_edtUnidade = nullptr;
    QLineEdit *m_edtSenha = nullptr;
    QComboBox *m_cbTipo = nullptr, *m_cbTipoAtualizacao = nullptr;
    QCheckBox *m_ckbOrfaos = nullptr;
    QLabel *m_lbQtdRecR = nullptr, *m_lbQtdTotal = nullptr, *m_lbQtdRec = nullptr;
    QTableWidget *m_gridSpeed = nullptr;
    QPushButton *m_btnSpeedLoad = nullptr;
};

// The factory the monitor's window registry calls for tag 1.
QWidget *createGuaritaWindow(int tag);

} // namespace velmor::guarita
