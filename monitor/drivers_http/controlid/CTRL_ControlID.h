#pragma once
#include "ControlIdTasks.h"
#include "DriverFrame.h"

#include <QPointer>
#include <QTimer>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QTreeWidget;
class QVBoxLayout;

namespace velmor::drivers {
class SaidaRegras;
}

namespace velmor::controlid {

// The Control iD window (VelmorControlID): the shared driver frame with the lamps of the two
// local servers, a panel and a check box per terminal, the four text logs and the lists of
// stored logs. The logic lives in ControlIdTasks; this class shows it.
class VelmorControlID : public monitor::DriverFrame {
    Q_OBJECT
public:
    explicit VelmorControlID(int tag = 3, QWidget *parent = nullptr,
                             const ControlIdTasks::Intervalos *intervalos = nullptr);
    ~VelmorControlID() override;

    ControlIdTasks *tarefas() const { return m_tarefas; }

    // The "Configurações" button opens what this hook gives (the device configurator);
    // with no hook the button does nothing.
    static void setConfigurador(std::function<QWidget *(VelmorControlID *)> fabrica);
    QWidget *configuradorAberto() const { return m_configurador; }
    // The configurator asks to be freed when it closes: the window frees it on its destroy
    // timer (it never frees itself) and shows itself again.
    void liberarConfigurador();

    void Show_Status(const QString &texto);
    void Show_Execucao_Off(const QString &texto);
    void Show_Execucao_On(const QString &texto);
    void Show_Passos(const QString &texto);

private:
    void montarPaineis();
    void escrever(QPlainTextEdit *m, int &contador, const QString &texto, bool sempre);
    void abrirConfigurador();

    ControlIdTasks *m_tarefas = nullptr;
    drivers::SaidaRegras *m_saida = nullptr;
    QLabel *m_spRegras, *m_spOff, *m_spOn, *m_lbOff, *m_lbOn;
    QWidget *m_sbxPanel;
    QVBoxLayout *m_paineis;
    QCheckBox *m_chkLog;
    QPlainTextEdit *m_mmLog, *m_mmOff, *m_mmOn, *m_mmPassos;
    QTreeWidget *m_lvLogs, *m_lvAlarmes;
    QLineEdit *m_edtTotLogs, *m_edtTotAlarmes;
    QProgressBar *m_gg;
    QList<QLabel *> m_pn;
    QList<QCheckBox *> m_chk;
    int m_contShow = 0, m_contPassos = 0;
    QPointer<QWidget> m_configurador;
    QString m_auxProgramFree;
    QTimer *m_tmDestroyForm = nullptr;
};

QWidget *createControlIdWindow(int tag);

} // namespace velmor::controlid
