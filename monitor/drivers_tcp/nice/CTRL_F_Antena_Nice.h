#pragma once
#include "AntenaTasks.h"
#include "DriverFrame.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QPlainTextEdit;
class QTableWidget;
class QTabWidget;
class QVBoxLayout;

namespace velmor {
class MemoLote;
}

namespace velmor::drivers {
class SaidaRegras;
}

namespace velmor::antena {

// The Nice tag antenna window: the shared driver frame with one panel and check box per
// antenna, the request and log memos, the off-line log list and the set-up tab. The logic lives
// in AntenaTasks; this class shows its state and wires it to the frame's connections.
class CTRL_F_Antena_Nice : public monitor::DriverFrame {
    Q_OBJECT
public:
    // intervalos: nullptr for the window's own (tests shorten them).
    explicit CTRL_F_Antena_Nice(int tag = 13, QWidget *parent = nullptr,
                                const AntenaTasks::Intervalos *intervalos = nullptr);
    ~CTRL_F_Antena_Nice() override;

    AntenaTasks *tarefas() const { return m_tarefas; }
    // EscreveMemo (request memo, time first) and Listar_Logs (log memo, date and time first).
    void EscreveMemo(const QString &texto);
    void Listar_Logs(const QString &texto);
    // The set-up tab's controls as the antenna's block, and back.
    Setup setupDaTela() const;
    void mostrarSetup(const Setup &s);

private:
    void montarPaineis();
    void montarLogs(QWidget *aba);
    void montarSetup(QWidget *aba);
    void PageControl1Change();
    void mostrarLogs(int k);
    int antenaEscolhida(QComboBox *lista) const;

    AntenaTasks *m_tarefas = nullptr;
    drivers::SaidaRegras *m_saida = nullptr;
    QTabWidget *m_abas = nullptr;
    QVBoxLayout *m_paineis = nullptr;
    QList<QFrame *> m_pn;
    QPlainTextEdit *m_mmRequisicao = nullptr, *m_mmLog = nullptr, *m_memo1 = nullptr;
    MemoLote *m_loteRequisicao = nullptr, *m_loteLog = nullptr, *m_loteMemo1 = nullptr;
    QCheckBox *m_cxKaRespOn = nullptr;
    QComboBox *m_cbEqp1 = nullptr, *m_cbEqp2 = nullptr;
    QTableWidget *m_lvLogs = nullptr;
    QComboBox *m_buzzer, *m_wiegOut, *m_devLang, *m_channel, *m_wiegOutMem, *m_relayTm, *m_doorSen, *m_passback,
        *m_power;
    QCheckBox *m_groupsOn, *m_rtLogOn, *m_buzzerDS, *m_sendNotEnrolled, *m_val24;
};

// The factory the monitor's window registry calls for tag 13.
QWidget *createAntenaNiceWindow(int tag);

} // namespace velmor::antena
