#pragma once
#include <QWidget>

#include <functional>

#include "CargaTotal.h"

class QCheckBox;
class QFrame;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QVBoxLayout;

namespace velmor::monitor {

// Carga_Total: the window of the full-load scheduler (tag 4): one row per equipment (lamp
// and check box), the load log, the task trace and the buttons.
class CargaTotalWindow : public QWidget {
    Q_OBJECT
public:
    explicit CargaTotalWindow(const CargaTotal::Settings &settings, QWidget *parent = nullptr);
    CargaTotal *carga() const { return m_carga; }

public slots:
    void deliverWindowMessage(const QString &) {}

private:
    void rebuildRows();
    void paintRow(int row);

    CargaTotal *m_carga;
    QVBoxLayout *m_rowsLayout;
    QWidget *m_rowsBox;
    QList<QFrame *> m_lamps;
    QList<QCheckBox *> m_boxes;
    QListWidget *m_log;
    QPlainTextEdit *m_trace;
    QLabel *m_lbCarga;
    bool m_marcar = true;
};

// The window the main window's registry opens for tag 4, wired to the monitor.
QWidget *createCargaTotalWindow();

// The Bravas loader window comes from the Bravas driver's folder, which registers how it is
// made: (caption, "0023" message) -> the window, closed by itself when its load ends.
using FabricaCargaBravas = std::function<QWidget *(const QString &caption, const QString &mensagem)>;
bool registrarCargaBravas(FabricaCargaBravas fabrica);
const FabricaCargaBravas &cargaBravasRegistrada();

} // namespace velmor::monitor
