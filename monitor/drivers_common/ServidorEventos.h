#pragma once
#include <QAbstractHttpServer>
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QSqlDatabase>
#include <QString>

#include <functional>

class QTcpSocket;

namespace velmor {
class ConexaoPropria;
}

namespace velmor::drivers {

// One request a terminal posted to a driver's event server, as the driver sees it.
struct PedidoEvento {
    quint64 id = 0;          // the key of a held answer
    quint64 conexao = 0;     // the connection it came on (requests of one kept-alive connection share it)
    QString rota;            // name of the route that took it
    QString caminho;         // path as sent
    QString consulta;        // query as sent, without the "?"
    QByteArray metodo;       // "POST", "GET", ...
    QString remetente;       // the peer's IPv4 address as text ("127.0.0.2")
    QByteArray contentType;
    QByteArray corpo;
};

// What the driver answers at once, or that it holds the request (the answer comes later
// through ServidorEventos::responder), or that the request gets no answer at all, or that
// its sender is refused (as the server refuses one that is not of the family).
struct RespostaEvento {
    enum Tipo { Imediata, Reter, Nenhuma, Recusar };
    Tipo tipo = Imediata;
    int status = 200;
    QByteArray corpo;
    QByteArray contentType;
    static RespostaEvento ok(const QByteArray &corpo = QByteArray(), const QByteArray &contentType = QByteArray())
    {
        return {Imediata, 200, corpo, contentType};
    }
    static RespostaEvento reter() { return {Reter, 0, {}, {}}; }
    static RespostaEvento nenhuma() { return {Nenhuma, 0, {}, {}}; }
    static RespostaEvento recusar() { return {Recusar, 0, {}, {}}; }
};

// The device event server of the drivers whose terminals post their events over HTTP.
//
// A request is taken only on a route: its path compared, without regard to case, over the
// route's first characters, and its content type exactly the route's. An empty body is a body
// like any other (terminals ask for their settings with one); a request on no route is not
// found (404); a body over
// the cap is refused (413) and the connection closed, counted while the bytes arrive so a
// peer cannot fill the memory. Only the driver's own terminals may post (403 otherwise,
// logged once per address): by default an address that is the CD_IP_EQP of an enabled,
// active equipment row of the server's controller family; a driver narrows that with its
// own check (the row the body names).
//
// A held answer stays with its socket: when the terminal leaves, the held request is
// forgotten (retidoPerdido) and a later answer writes nothing.
//
// Given a connection of its own (setConexao), the sender is looked up there, off this
// thread: the request goes on (to the driver, or refused) when the lookup answers, in the
// order the requests came; a terminal that left meanwhile is forgotten without a trace.
class ServidorEventos : public QAbstractHttpServer {
    Q_OBJECT
public:
    struct Rota {
        QString nome;
        QString caminho;          // compared over `comparar` characters, without regard to case
        int comparar = 0;         // 0: the whole path
        QByteArray contentType;   // exact; empty takes any
        QByteArray metodo = "POST"; // empty takes any method
    };
    using Tratador = std::function<RespostaEvento(const PedidoEvento &)>;
    // The driver's own check, given whether the address belongs to an equipment of the family.
    using Verificador = std::function<bool(const PedidoEvento &, bool daFamilia)>;
    // A check of the driver's that needs the database (the sender's own row); it runs where
    // the sender lookup runs, on the connection given, and its answer is the daFamilia the
    // Verificador (if any) then sees.
    using VerificadorBanco = std::function<bool(const QSqlDatabase &, const PedidoEvento &, bool daFamilia)>;

    static constexpr qint64 kLimitePadrao = 8 * 1024 * 1024;

    ServidorEventos(int familia, const QSqlDatabase &db, QObject *parent = nullptr);
    ~ServidorEventos() override;

    void adicionarRota(const Rota &rota) { m_rotas.append(rota); }
    void setTratador(Tratador t) { m_tratador = std::move(t); }
    void setVerificador(Verificador v) { m_verificador = std::move(v); }
    void setVerificadorBanco(VerificadorBanco v) { m_verificadorBanco = std::move(v); }
    // The connection the sender lookups run on; none: this server's own, on this thread.
    void setConexao(ConexaoPropria *conexao);
    // The driver checks the sender itself, off this thread (enderecoDaFamilia on a connection
    // of its own): every request on a route goes to the handler, which refuses a sender by
    // RespostaEvento::recusar() or, for a request it holds, by recusar(id).
    void setVerificacaoPeloTratador(bool sim) { m_peloTratador = sim; }
    void setLimiteCorpo(qint64 bytes) { m_limite = bytes; }
    int familia() const { return m_familia; }

    // Listens on the address and port; already listening there: nothing changes. False when
    // the port cannot be opened (the server stays stopped).
    bool abrir(const QHostAddress &endereco, quint16 porta);
    void fechar();
    bool ativo() const;
    quint16 porta() const;

    // Answers a held request; false when it is not held any more (answered, or its terminal
    // left). The body goes as given; an empty content type sends none.
    bool responder(quint64 id, int status, const QByteArray &corpo, const QByteArray &contentType = QByteArray());
    // Forgets a held request without answering it.
    void soltar(quint64 id);
    // Refuses a held request's sender as one that is not of the family; false when it is not
    // held any more.
    bool recusar(quint64 id);
    // Ends a held request as the handler's answer says (Reter keeps it held).
    void concluir(quint64 id, const RespostaEvento &r);
    bool retido(quint64 id) const;
    int retidos() const { return int(m_retidos.size()); }
    // Requests whose sender is being looked up on the connection given.
    int emVerificacao() const { return m_emVerificacao; }

    // True when the address is the CD_IP_EQP of an enabled, active equipment row (type
    // active too) of the family.
    static bool enderecoDaFamilia(const QSqlDatabase &db, int familia, const QString &endereco);
    // "127.0.0.2" for an IPv4 address or an IPv4-mapped IPv6 one; the IPv6 text otherwise.
    static QString textoEndereco(const QHostAddress &endereco);

    // An HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT"); every answer carries one.
    static QByteArray dataHttp(const QDateTime &utc);
    static void escrever(QTcpSocket *socket, int status, const QByteArray &corpo, const QByteArray &contentType,
                         bool fechar = false);

signals:
    void registro(const QString &texto);
    void retidoPerdido(quint64 id);
    void conexaoEncerrada(quint64 conexao);
    void estadoMudou(bool ativo);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    friend class ContadorTcpServer;
    void novoSocket(QTcpSocket *socket);
    const Rota *rotaDe(const QString &caminho, const QByteArray &contentType) const;
    void recusarRemetente(QTcpSocket *socket, const QString &endereco, const QString &caminho);
    // The request once its sender is known: refused, or handed to the driver.
    // verificar false: the driver checks the sender itself (setVerificacaoPeloTratador).
    void atender(PedidoEvento p, QTcpSocket *socket, bool daFamilia, bool verificar = true);
    static bool remetenteAceito(const QSqlDatabase &db, int familia, const PedidoEvento &p,
                                const VerificadorBanco &verificador);

    struct Retido {
        QPointer<QTcpSocket> socket;
        QString remetente, caminho;
    };
    int m_familia;
    QSqlDatabase m_db;
    QList<Rota> m_rotas;
    Tratador m_tratador;
    Verificador m_verificador;
    VerificadorBanco m_verificadorBanco;
    QPointer<ConexaoPropria> m_conexao;
    int m_emVerificacao = 0;
    bool m_peloTratador = false;
    qint64 m_limite = kLimitePadrao;
    QHash<quint64, Retido> m_retidos;
    QHash<QTcpSocket *, qint64> m_recebidos;
    QHash<QTcpSocket *, quint64> m_conexoes;
    quint64 m_proximaConexao = 0;
    QSet<QString> m_recusados;
    quint64 m_proximoId = 0;
    QHostAddress m_endereco;
    quint16 m_porta = 0;
};

} // namespace velmor::drivers
