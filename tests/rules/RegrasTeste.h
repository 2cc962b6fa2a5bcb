#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

namespace velmor::test {

class TestDatabase;

// A TCP port of 127.0.0.1 that nothing listens on right now.
quint16 portaLivre();

// The monitor's bus as the rules engine sees it: a server on 127.0.0.1 that its bus client
// dials. Every line the engine sends (ended by CR LF) is kept with the moment it arrived;
// messages can be sent to the engine as the bus would relay them.
class BarramentoTeste : public QObject {
public:
    BarramentoTeste();
    ~BarramentoTeste() override;
    quint16 porta() const { return m_server.serverPort(); }
    bool esperarCliente(int timeoutMs = 5000);
    int clientes() const { return int(m_sockets.size()); }
    void derrubarClientes();
    void fechar();
    bool reabrir();
    void enviar(const QString &mensagem);

    struct Linha {
        QString texto;
        qint64 chegadaNs;
    };
    // The first message with this json code, taken out of what arrived (waits for it).
    QString proxima(const QString &codigo, int timeoutMs = 5000);
    // Waits until n messages of the code arrived in all (counting those taken).
    QList<Linha> &linhas() { return m_linhas; }
    void limpar() { m_linhas.clear(); }
    std::function<void(const Linha &)> aoReceber;
    QElapsedTimer relogio;

private:
    void ler(QTcpSocket *s);
    QTcpServer m_server;
    quint16 m_porta = 0;
    QList<QTcpSocket *> m_sockets;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<Linha> m_linhas;
};

// A driver window's connection to the rules server.
class DriverTeste {
public:
    bool conectar(quint16 porta, int timeoutMs = 5000);
    void enviar(const QString &mensagem);
    void enviarBruto(const QByteArray &bytes);
    QTcpSocket &socket() { return m_socket; }
private:
    QTcpSocket m_socket;
};

// Runs statements on the test database in a lenient session (columns a row leaves out take
// their type's default), then puts the session back to the system's settings.
bool executarLeniente(const TestDatabase &db, const QStringList &sqls, QString *erro);
// The same for programs without a test runner (benchmarks): a failure is printed on stderr.
bool executarLeniente(const TestDatabase &db, const QStringList &sqls);
// A new system database (tables, upgrade, seeds) under the name; false after printing why.
bool bancoNovo(const TestDatabase &db);

// The registrations of the scenarios: units, routes, schedules, equipment, people,
// credentials, vehicles and visitors (see the .cpp for the layout).
bool criarCenario(const TestDatabase &db, quint16 portaBarramento, quint16 portaRegras, QString *erro);
// Puts the mutable state of the scenario back (directions, counts, visitor status, settings).
QStringList reiniciarCenario();

} // namespace velmor::test
