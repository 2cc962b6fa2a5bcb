#pragma once
#include "NucleoRegras.h"
#include "RegrasDados.h"

#include <QMutex>
#include <QSqlDatabase>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QThread;

namespace velmor {
class AtualizacaoLote;
class ListaLote;
class MemoLote;
}

namespace velmor::regras {

// "Velmor Regras e Eventos": the rules engine's window in the device monitor (window tag 2).
//
// The monitor creates it when its bus server listens, before any driver window:
//     auto *regras = new velmor::regras::VelmorRegra(db, parent);
//     regras->setDifusao([](const QString &m) { BusServer::instance()->broadcast(m); }); // optional
//     regras->iniciar();
// The engine (NucleoRegras and all it builds: rules server, bus client, queue, decisions and
// its own copy of db's connection, opened there) is built and runs on a thread of its own,
// so a window's painting never delays a decision; the distribution update has a further
// thread. That thread starts once the turn of the event loop that created the window is
// over. The window talks to it only through queued calls and signals: log lines, lamps and
// grid rows come as values, buttons and the calls below go as queued calls, run on the
// engine's thread in the order they were made. The broadcast given to setDifusao runs on the
// window's thread, in the order the engine sends, after the batch it belongs to was
// committed. Without setDifusao the decisions go out on the engine's own bus client, held
// and resent across a short disconnection.
// Closing the window emits solicitaFechamento(kTag) for the main window's close protocol;
// destroying it ends the engine on its thread (the batch in flight committed or rolled back
// whole, its connection closed there) and then the thread.
class VelmorRegra : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTag = 2;

    explicit VelmorRegra(const QSqlDatabase &db = QSqlDatabase::database(), QWidget *parent = nullptr,
                         IntervalosRegras intervalos = {});
    ~VelmorRegra() override;

    void setDifusao(NucleoRegras::Difusao d);
    Q_INVOKABLE void setTemBravas(bool v);
    // FormCreate's start-up: bus client, queue, distribution timer, rules server.
    void iniciar();
    // Fechar_Conexoes.
    void Fechar_Conexoes();

    // Runs f with the engine, on the engine's thread, after every call queued before it.
    void noMotor(std::function<void(NucleoRegras &)> f);
    QThread *threadMotor() const { return m_thread; }
    QListWidget *lstLogRegras() const { return m_lstLogRegras; }
    // The grid of the last decision rows read (person or visitor), refreshed at the next
    // screen refresh after a read; the log list likewise.
    QTableWidget *grdRegras() const { return m_grid; }
    QPushButton *btnExecucao0003B() const { return m_btnExecucao0003B; }

signals:
    void solicitaFechamento(int tag);

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Starts the engine's thread (once; nothing after it has ended).
    void iniciarThread();
    // Connects the engine's signals to this window (called on the engine's thread).
    void ligar(NucleoRegras *n);
    void Lista_Logs(const QString &linha);
    void lampada(QLabel *l, const char *cor);
    void mostrarRegras(const Leitura &l);

    // What the window and the engine's thread share: the engine (touched on its thread only)
    // and, under the lock, whether this window is still there to be told anything.
    struct Motor {
        QMutex lock;
        VelmorRegra *janela = nullptr;
        NucleoRegras *nucleo = nullptr;
        QObject *contexto = nullptr;   // lives on the engine's thread: the queued calls' target
    };
    // Runs f on the engine's thread, after what was queued before.
    void naThread(std::function<void(Motor &)> f);

    QThread *m_thread;
    std::shared_ptr<Motor> m_motor;
    QWidget *m_painel;
    QLabel *m_lampThread, *m_lampMonitor, *m_lampServidor;
    QLabel *m_lblMonitor, *m_lblServidor;
    QLineEdit *m_edtPortaSaida;
    QPushButton *m_btnServidor, *m_btnDistribuicao, *m_btnLimpar, *m_btnExecucao0003B;
    QListWidget *m_lstLogRegras;
    QTableWidget *m_grid;
    QPlainTextEdit *m_mmEnvioMonitorEventos;
    QCheckBox *m_chkExibir;
    bool m_lampMonitorAmarela = false;
    ListaLote *m_loteLog;
    MemoLote *m_loteEnvio;
    AtualizacaoLote *m_loteGrade;
    Leitura m_ultimaLeitura;
    QStringList m_colunasGrade;   // the columns the grid shows
};

using TVelmorRegra = VelmorRegra;

} // namespace velmor::regras
