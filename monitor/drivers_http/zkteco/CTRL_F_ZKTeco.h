#pragma once
#include "DriverFrame.h"
#include "ZkTasks.h"

#include <QHash>
#include <QList>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QVBoxLayout;

namespace velmor::drivers {
class SaidaRegras;
}

namespace velmor::zkteco {

// The ZKTeco window: the shared driver frame with the terminals' lamps and check boxes, the
// push server's lamp, the full-load gauge and the diagnostic memos. The logic lives in
// ZkTasks; this class shows its state and wires it to the frame's connections.
class CTRL_F_ZKTeco : public monitor::DriverFrame {
    Q_OBJECT
public:
    struct Opcoes {
        ZkTasks::Intervalos tarefas;
    };
    explicit CTRL_F_ZKTeco(int tag = 5, QWidget *parent = nullptr, const Opcoes *opcoes = nullptr);
    ~CTRL_F_ZKTeco() override;

    ZkTasks *tarefas() const { return m_tarefas; }
    QPlainTextEdit *memo(const QString &nome) const { return m_memos.value(nome); }
    QLabel *lampada(int k) const { return m_lampadas.value(k); }

private:
    void montarPainel();
    void registrarJanela();

    ZkTasks *m_tarefas = nullptr;
    drivers::SaidaRegras *m_saida = nullptr;
    QHash<QString, QPlainTextEdit *> m_memos;
    QList<QLabel *> m_lampadas;
    QList<QCheckBox *> m_marcas;
    QWidget *m_sbxPanel = nullptr;
    QVBoxLayout *m_painel = nullptr;
    QLabel *m_spidhServer = nullptr, *m_lbServer = nullptr, *m_lbProgress = nullptr;
    QProgressBar *m_ggProgress = nullptr;
    QLineEdit *m_edtTeste = nullptr;
};

QWidget *createZkTecoWindow(int tag);

} // namespace velmor::zkteco
