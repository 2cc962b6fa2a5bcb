#pragma once
#include "NucleoRegras.h"
#include "RegrasDados.h"

#include <QSqlDatabase>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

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
// db is the monitor's main connection: the engine works on a copy of its own on this thread
// and the distribution update on another copy in its worker thread. Without setDifusao the decisions go out on
// the engine's own bus client, held and resent across a short disconnection.
// Closing the window emits solicitaFechamento(kTag) for the main window's close protocol.
class VelmorRegra : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTag = 2;

    explicit VelmorRegra(const QSqlDatabase &db = QSqlDatabase::database(), QWidget *parent = nullptr,
                         IntervalosRegras intervalos = {});
    ~VelmorRegra() override;

    void setDifusao(NucleoRegras::Difusao d) { m_nucleo->setDifusao(std::move(d)); }
    Q_INVOKABLE void setTemBravas(bool v) { m_nucleo->setTemBravas(v); }
    // FormCreate's start-up: bus client, queue, distribution timer, rules server.
    void iniciar();
    // Fechar_Conexoes.
    void Fechar_Conexoes();

    NucleoRegras &nucleo() { return *m_nucleo; }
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
    void Lista_Logs(const QString &linha);
    void lampada(QLabel *l, const char *cor);
    void mostrarRegras(const Leitura &l);

    NucleoRegras *m_nucleo;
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
