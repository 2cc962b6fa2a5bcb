#pragma once
#include <QWidget>

#include "OnLinePanel.h"

class QCheckBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

namespace velmor::online {

// Util_F_On_Line_Equipamentos ("Painel de Equipamentos On Line"), window tag 12 in the
// monitor and 46 in the management program: a lamp per watched entry, the result list
// (Memo1), the two check boxes and the red notice. Its close button only hides it.
class OnLinePanelWindow : public QWidget {
    Q_OBJECT
public:
    explicit OnLinePanelWindow(const PanelSettings &settings, QWidget *parent = nullptr);

    OnLinePanel *panel() const { return m_panel; }
    QPlainTextEdit *memo() const { return m_memo; }
    QWidget *redNotice() const { return m_notice; }
    QCheckBox *pararExibicao() const { return m_parar; }
    QCheckBox *naoAbrirMonitor() const { return m_naoAbrir; }

public slots:
    // Part of the window-message protocol of the monitor's windows; nothing to take here.
    void deliverWindowMessage(const QString &) {}

private:
    void rebuildLamps();
    void paint(int index);

    OnLinePanel *m_panel;
    QWidget *m_lampsBox;
    QVBoxLayout *m_lamps;
    QList<QFrame *> m_shapes;
    QPlainTextEdit *m_memo;
    QCheckBox *m_parar;
    QCheckBox *m_naoAbrir;
    QWidget *m_notice;
};

QWidget *createOnLinePanelWindow(const PanelSettings &settings);

} // namespace velmor::online
