/*
 * Takes the events terminals post over HTTP and hands them to a driver's handler. An accepted
 * socket is registered first, so its bytes can be counted; handleRequest then matches a route,
 * copies the request into a PedidoEvento and has the sender checked on this thread, on a separate
 * connection, or by the handler itself. atender gives the request an id and places it in m_retidos
 * before calling the handler. That table is the shared state: an answer takes its entry out,
 * whether given at once or later by id, so one request gets at most one answer. The routes and the
 * handler have to be set before requests arrive.
 */
#include "ServidorEventos.h"

#include "ConexaoPropria.h"
#include "Db.h"

#include <QDateTime>
#include <QHttpServerRequest>
#include <QTcpServer>
#include <QTcpSocket>

namespace velmor::drivers {

// Each accepted socket is seen here before the HTTP server reads it, so the bytes a peer
// sends are counted as they arrive and an oversized body is cut off early.
class ContadorTcpServer : public QTcpServer {
public:
    explicit ContadorTcpServer(ServidorEventos *dono) : QTcpServer(dono), m_dono(dono) {}

protected:
    // The socket is created here instead of by QTcpServer, so that novoSocket can connect its
    // handlers before anyone else knows the socket exists.
    void incomingConnection(qintptr descritor) override
    {
        auto *s = new QTcpSocket(this);
        // When the descriptor cannot be adopted the socket is deleted before it was registered or
        // made pending, so no table holds a pointer to it.
        if (!s->setSocketDescriptor(descritor)) {
            delete s;
            return;
        }
        // The order matters: Qt runs slots in the order they were connected, and the HTTP server
        // connects its own only once the socket is pending. Swapped, it could read the bytes
        // before they are counted.
        m_dono->novoSocket(s);
        addPendingConnection(s);
    }

private:
    ServidorEventos *m_dono;
};

namespace {
// Room for the request line and the headers above the body cap.
constexpr qint64 kFolgaCabecalho = 64 * 1024;

// A status outside the list still gives a well-formed status line: 204 goes out as "HTTP/1.1 204
// Status". Clients decide by the number, not the phrase.
QByteArray razao(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 413: return "Payload Too Large";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// The text is compared byte for byte with Rota::metodo, so routes must name methods in capitals.
// "OTHER" matches no ordinary route method, but a route with an empty method still takes it.
QByteArray metodoDe(const QHttpServerRequest &r)
{
    switch (r.method()) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    default: return "OTHER";
    }
}
} // namespace

QByteArray ServidorEventos::dataHttp(const QDateTime &utc)
{
    // The HTTP form, in English whatever the locale: "Sun, 06 Nov 1994 08:49:37 GMT".
    static const char *const dias[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char *const meses[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDateTime t = utc.toUTC();
    const QDate d = t.date();
    // dayOfWeek() runs from 1 (Monday) to 7 (Sunday) and month() from 1 to 12, hence the -1: a
    // Sunday reads dias[6]. The date must be valid, since an invalid one gives 0 and an index of
    // -1.
    return QByteArray(dias[d.dayOfWeek() - 1]) + ", " + QByteArray::number(d.day()).rightJustified(2, '0') + ' '
           + meses[d.month() - 1] + ' ' + QByteArray::number(d.year()) + ' ' + t.time().toString(QStringLiteral("HH:mm:ss")).toLatin1()
           + " GMT";
}

ServidorEventos::ServidorEventos(int familia, const QSqlDatabase &db, QObject *parent)
    : QAbstractHttpServer(parent), m_familia(familia), m_db(db)
{
}

ServidorEventos::~ServidorEventos() = default;

bool ServidorEventos::abrir(const QHostAddress &endereco, quint16 porta)
{
    // m_porta holds the port really opened. Asking again for port 0 therefore does not match here,
    // and the server is closed and opened on a new port.
    if (ativo() && endereco == m_endereco && porta == m_porta)
        return true;
    // The old listener goes before the new one is tried, so a failure below leaves the server
    // stopped even if it was running on another port.
    fechar();
    auto *tcp = new ContadorTcpServer(this);
    if (!tcp->listen(endereco, porta)) {
        emit registro(QStringLiteral("Porta %1 indisponível: %2").arg(porta).arg(tcp->errorString()));
        delete tcp;
        return false;
    }
    // Bound only after listen() succeeded; a listener that failed was never handed to the HTTP
    // server and could be deleted above.
    bind(tcp);
    m_endereco = endereco;
    m_porta = tcp->serverPort();
    emit estadoMudou(true);
    return true;
}

void ServidorEventos::fechar()
{
    // Read before the listeners are deleted, because ativo() asks them; afterwards it would be
    // false and estadoMudou would not be emitted.
    const bool estava = ativo();
    for (QTcpServer *s : servers())
        delete s;
    // Requests still held are dropped unanswered, and responder() with their ids returns false.
    // The id counters are not reset, so an old id cannot name a request taken after the server is
    // opened again.
    m_retidos.clear();
    m_recebidos.clear();
    m_conexoes.clear();
    m_porta = 0;
    if (estava)
        emit estadoMudou(false);
}

bool ServidorEventos::ativo() const
{
    for (QTcpServer *s : servers())
        if (s->isListening())
            return true;
    return false;
}

quint16 ServidorEventos::porta() const
{
    return m_porta;
}

void ServidorEventos::novoSocket(QTcpSocket *socket)
{
    m_recebidos.insert(socket, 0);
    // Numbers start at 1, which leaves 0 to mean "no connection" when take() or value() finds
    // nothing.
    m_conexoes.insert(socket, ++m_proximaConexao);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        qint64 &n = m_recebidos[socket];
        n += socket->bytesAvailable();
        // With the default cap the cut comes above 8,388,608 + 65,536 = 8,454,144 bytes. A body
        // over the cap by less than the slack passes here and is refused in handleRequest, which
        // knows its exact size.
        if (n > m_limite + kFolgaCabecalho) {
            emit registro(QStringLiteral("Pedido de %1 acima de %2 bytes descartado")
                              .arg(textoEndereco(socket->peerAddress()))
                              .arg(m_limite));
            // Closed, not aborted, so the answer still leaves; nothing more is read.
            escrever(socket, 413, QByteArray(), QByteArray(), true);
            socket->flush();
        }
    });
    // Connected here, before the HTTP server's own handlers, and so run before it frees the
    // socket: a held answer never outlives its connection.
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        m_recebidos.remove(socket);
        // take() removes the number as it reads it, so the destroyed handler below finds 0 and
        // does not report the same connection twice.
        if (const quint64 c = m_conexoes.take(socket))
            emit conexaoEncerrada(c);
        // The ids are gathered first because removing entries would disturb the iteration, and a
        // slot of retidoPerdido may itself change m_retidos.
        QList<quint64> perdidos;
        for (auto it = m_retidos.cbegin(); it != m_retidos.cend(); ++it)
            if (it->socket == socket)
                perdidos.append(it.key());
        for (quint64 id : perdidos) {
            m_retidos.remove(id);
            emit retidoPerdido(id);
        }
    });
    // Covers a socket deleted without a disconnected signal. By now its QTcpSocket part is gone,
    // so the pointer serves only as a key and must not be dereferenced.
    connect(socket, &QObject::destroyed, this, [this, socket] {
        m_recebidos.remove(socket);
        if (const quint64 c = m_conexoes.take(socket))
            emit conexaoEncerrada(c);
    });
}

QString ServidorEventos::textoEndereco(const QHostAddress &endereco)
{
    bool v4 = false;
    const quint32 ip = endereco.toIPv4Address(&v4);
    return v4 ? QHostAddress(ip).toString() : endereco.toString();
}

bool ServidorEventos::enderecoDaFamilia(const QSqlDatabase &db, int familia, const QString &endereco)
{
    SqlQuery q(db);
    // A failed query counts as "not of the family", so a database error refuses the sender instead
    // of letting it in.
    if (!q.exec(QStringLiteral("SELECT ID_CODIGO_EQP FROM EQUIPAMENTOS, EQUIPAMENTO_TIPOS "
                               "WHERE ID_CODIGO_EQT = ID_CODIGO_EQT_EQP AND ID_CODIGO_CTL_EQT = ? "
                               "AND IC_HABILITADO_EQP = 'True' AND CD_STATUS_EQP = 'ATIVO' "
                               "AND CD_STATUS_EQT = 'ATIVO' AND CD_IP_EQP = ?"),
                {familia, endereco.toUtf8()}))
        return false;
    return q.countRows() > 0;
}

const ServidorEventos::Rota *ServidorEventos::rotaDe(const QString &caminho, const QByteArray &contentType) const
{
    // The first match in the order added wins. With caminho "/" and comparar 1, "/abc" is cut to
    // "/" and matches. The method is not looked at here: if it differs, handleRequest gives up
    // without trying later routes.
    for (const Rota &r : m_rotas) {
        const QString parte = r.comparar > 0 ? caminho.left(r.comparar) : caminho;
        if (parte.compare(r.caminho, Qt::CaseInsensitive) != 0)
            continue;
        if (!r.contentType.isEmpty() && contentType != r.contentType)
            continue;
        return &r;
    }
    return nullptr;
}

void ServidorEventos::escrever(QTcpSocket *socket, int status, const QByteArray &corpo,
                               const QByteArray &contentType, bool fechar)
{
    // A socket already closing is no longer in ConnectedState, so once a 413 has been written with
    // fechar a second answer is not sent after it.
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    QByteArray r = "HTTP/1.1 " + QByteArray::number(status) + ' ' + razao(status) + "\r\n";
    if (!contentType.isEmpty())
        r += "Content-Type: " + contentType + "\r\n";
    r += "Content-Length: " + QByteArray::number(corpo.size()) + "\r\n";
    // Terminals set their clocks from it.
    r += "Date: " + dataHttp(QDateTime::currentDateTimeUtc()) + "\r\n";
    if (fechar)
        r += "Connection: close\r\n";
    r += "\r\n" + corpo;
    socket->write(r);
    if (fechar)
        socket->disconnectFromHost();
}

void ServidorEventos::recusarRemetente(QTcpSocket *socket, const QString &endereco, const QString &caminho)
{
    // Only the log line is limited to one per address; the 403 goes out on each refusal. The set
    // outlives fechar(), so reopening does not log the same address again.
    if (!m_recusados.contains(endereco)) {
        m_recusados.insert(endereco);
        emit registro(QStringLiteral("Evento recusado de %1 (%2): não é equipamento habilitado desta família")
                          .arg(endereco, caminho));
    }
    escrever(socket, 403, QByteArray(), QByteArray());
}

bool ServidorEventos::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // The count starts over with each request, so a long kept-alive connection is not cut off for
    // the sum of its small requests.
    m_recebidos[socket] = 0;
    const QByteArray metodo = metodoDe(request);
    const QString caminho = request.url().path();
    const QByteArray contentType = request.value("Content-Type");
    const Rota *rota = rotaDe(caminho, contentType);
    // Returning false makes the HTTP server call missingHandler, which writes the 404; true means
    // the answer is taken care of here.
    if (!rota || (!rota->metodo.isEmpty() && metodo != rota->metodo))
        return false;
    if (request.body().size() > m_limite) {
        escrever(socket, 413, QByteArray(), QByteArray(), true);
        return true;
    }
    PedidoEvento p;
    p.rota = rota->nome;
    // The request's texts share their bytes with the server's own copy of the request, which
    // drops its last reference inside the HTTP server library; the event goes on to other
    // threads (its sender's check, a driver's lookups), so it owns its bytes outright.
    p.caminho = ConexaoPropria::copiaPropria(caminho);
    p.consulta = ConexaoPropria::copiaPropria(request.url().query(QUrl::FullyEncoded));
    p.metodo = metodo;
    p.remetente = textoEndereco(socket->peerAddress());
    p.contentType = ConexaoPropria::copiaPropria(contentType);
    p.corpo = ConexaoPropria::copiaPropria(request.body());
    p.conexao = m_conexoes.value(socket);
    if (m_peloTratador) {
        // The driver checks the sender itself, with its own lookups.
        atender(p, socket, true, false);
        return true;
    }
    if (m_conexao) {
        // The lookup gets copies of what it needs, so it does not touch this object from another
        // thread. The server and the socket may both be gone when it answers, hence the QPointers.
        const int familia = m_familia;
        const VerificadorBanco verificador = m_verificadorBanco;
        QPointer<ServidorEventos> self(this);
        QPointer<QTcpSocket> s(socket);
        ++m_emVerificacao;
        m_conexao->executar<bool>(
            [familia, p, verificador](const QSqlDatabase &db) { return remetenteAceito(db, familia, p, verificador); },
            [self, s, p](const bool &daFamilia) {
                if (!self)
                    return;
                --self->m_emVerificacao;
                self->atender(p, s, daFamilia);
            });
        return true;
    }
    // With no separate connection the lookup runs on m_db and holds up this thread until the
    // database answers.
    atender(p, socket, remetenteAceito(m_db, m_familia, p, m_verificadorBanco));
    return true;
}

void ServidorEventos::setConexao(ConexaoPropria *conexao)
{
    m_conexao = conexao;
}

bool ServidorEventos::remetenteAceito(const QSqlDatabase &db, int familia, const PedidoEvento &p,
                                      const VerificadorBanco &verificador)
{
    const bool daFamilia = enderecoDaFamilia(db, familia, p.remetente);
    // The database check replaces the family result, it does not only narrow it: with daFamilia
    // false and a check returning true, the sender is accepted.
    return verificador ? verificador(db, p, daFamilia) : daFamilia;
}

void ServidorEventos::atender(PedidoEvento p, QTcpSocket *socket, bool daFamilia, bool verificar)
{
    // Closed, or the terminal left while its sender was looked up: nobody to answer.
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    // A Verificador has the last word; without one daFamilia decides. With verificar false neither
    // is consulted.
    if (verificar && (m_verificador ? !m_verificador(p, daFamilia) : !daFamilia)) {
        recusarRemetente(socket, p.remetente, p.caminho);
        return;
    }
    p.id = ++m_proximoId;
    // Held before the driver runs, so an answer it gives from inside finds the request.
    m_retidos.insert(p.id, Retido{QPointer<QTcpSocket>(socket), p.remetente, p.caminho});
    // With no handler set, the request is answered 200 with an empty body.
    const RespostaEvento r = m_tratador ? m_tratador(p) : RespostaEvento::ok();
    if (r.tipo == RespostaEvento::Imediata) {
        // remove() tells whether the request was still held. If the handler already answered
        // through responder(), nothing more is written, so the terminal does not get two answers.
        if (m_retidos.remove(p.id))
            escrever(socket, r.status, r.corpo, r.contentType);
    } else if (r.tipo == RespostaEvento::Nenhuma) {
        m_retidos.remove(p.id);
    } else if (r.tipo == RespostaEvento::Recusar) {
        recusar(p.id);
    }
}

void ServidorEventos::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    escrever(socket, 404, QByteArray(), QByteArray());
}

bool ServidorEventos::responder(quint64 id, int status, const QByteArray &corpo, const QByteArray &contentType)
{
    auto it = m_retidos.find(id);
    if (it == m_retidos.end())
        return false;
    // The socket is copied out before the erase, which invalidates the iterator. The entry goes
    // even when the terminal has left, so a second call with the id returns false.
    QPointer<QTcpSocket> s = it->socket;
    m_retidos.erase(it);
    if (!s || s->state() != QAbstractSocket::ConnectedState)
        return false;
    escrever(s, status, corpo, contentType);
    return true;
}

void ServidorEventos::soltar(quint64 id)
{
    m_retidos.remove(id);
}

// Gives a held request the same outcomes atender gives an immediate one. An id no longer held is
// ignored without a sign.
void ServidorEventos::concluir(quint64 id, const RespostaEvento &r)
{
    switch (r.tipo) {
    case RespostaEvento::Imediata:
        responder(id, r.status, r.corpo, r.contentType);
        break;
    case RespostaEvento::Nenhuma:
        soltar(id);
        break;
    case RespostaEvento::Recusar:
        recusar(id);
        break;
    case RespostaEvento::Reter:
        break;
    }
}

bool ServidorEventos::recusar(quint64 id)
{
    // take() gives an empty Retido for an unknown id, so one null test covers both a request no
    // longer held and a socket already deleted.
    const Retido r = m_retidos.take(id);
    if (!r.socket)
        return false;
    recusarRemetente(r.socket, r.remetente, r.caminho);
    return true;
}

bool ServidorEventos::retido(quint64 id) const
{
    return m_retidos.contains(id);
}

} // namespace velmor::drivers
