#pragma once
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

class QListWidget;

namespace velmor::monitor {

// One line of the application log on behalf of a window of the monitor (program name as
// the window logs: "Monitor", "Carga_Total", ...). Written only while the log is open.
// popup asks for the alert pop-up (allowed by the station's HabMensagens), red for the red
// alert, toFile writes the line into the month's file.
void logMonitor(const QString &programa, const QString &site, const QString &mensagem,
                bool popup = false, bool red = false, bool toFile = true);


// One of the main window's log lists ("Servidor", "Geral"). Each line shows the time it was
// added ("dd/MM/yyyy HH:mm:ss - ") and the list keeps up to kLinhas lines: the line after
// them empties it first. Lines are handed to the widget once per screen refresh (kPintarMs),
// all those of the interval together, so a burst of bus messages costs the window one update
// and only the lines that would still be on the list are ever formatted.
class ListaLog : public QObject {
public:
    static constexpr int kLinhas = 51;
    static constexpr int kPintarMs = 20;
    // A bus message is shown by its first kMostrado bytes.
    static constexpr qsizetype kMostrado = 1000;

    explicit ListaLog(QListWidget *list, QObject *parent = nullptr);

    void adicionar(const QString &linha);
    // A bus message: its start, control characters as spaces, and its size when cut.
    void adicionarMensagem(const QByteArray &mensagem);
    void limpar();
    // Hands the waiting lines to the widget now.
    void descarregar();
    QListWidget *widget() const { return m_list; }

private:
    struct Linha {
        qint64 ms = 0;
        QString texto;
        QByteArray mensagem;
        bool eMensagem = false;
    };
    void acrescentar(Linha linha);

    QListWidget *m_list;
    QList<Linha> m_pendentes;
    // Lines the widget will hold once the waiting ones are in, and whether it must be
    // emptied before them.
    int m_contagem = 0;
    bool m_esvaziar = false;
    QTimer m_timer;
};

} // namespace velmor::monitor
