#pragma once
#include <QString>
#include <QStringList>

class QWidget;

namespace velmor::foto {

// Makes SIGTERM and SIGINT end the event loop, so the program closes its camera and socket
// and releases its lock as on a normal close (the screens ask a station to close this way).
void encerrarComSinais();

// Centres the window on monitor `indice` (counted from 0, as the screens send it); a text that
// is no existing monitor shows "MonitorIndex inválido." and leaves the window where it was.
bool centralizarNoMonitor(QWidget *janela, const QString &indice);
// The waiting place of a station: left = the summed widths of monitors 0 to `monitor` − 400,
// top = the height of that monitor − 100 (on one monitor: near the bottom-right corner).
void estacionar(QWidget *janela, int monitor = 0);

// The station's log memo: "<prefix> - <text>" lines, emptied first when it holds more than 50.
class LogEstacao {
public:
    // Adds a line and returns the whole memo.
    const QStringList &adicionar(const QString &linha);
    const QStringList &linhas() const { return m_linhas; }
    QString texto() const { return m_linhas.join(QLatin1Char('\n')); }
private:
    QStringList m_linhas;
};

} // namespace velmor::foto
