#include "AntenaSim.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

namespace velmor::sim {

namespace {
quint8 paraBcd(int v)
{
    return quint8(((v / 10) << 4) | (v % 10));
}
quint16 soma(const QByteArray &b, qsizetype de, qsizetype ate)
{
    quint16 s = 0;
    for (qsizetype i = de; i < ate; ++i)
        s = quint16(s + quint8(b.at(i)));
    return s;
}
qint64 uid(const QByteArray &b, int de)
{
    qint64 v = 0;
    for (int i = 0; i < 5; ++i)
        v = (v << 8) | quint8(b.at(de + i));
    return v;
}
} // namespace

AntenaSim::AntenaSim(QObject *parent) : QObject(parent)
{
    connect(&m_srv, &QTcpServer::newConnection, this, &AntenaSim::aceitar);
}

AntenaSim::~AntenaSim()
{
    if (m_cli)
        m_cli->abort();
}

bool AntenaSim::listen(const QHostAddress &endereco, quint16 porta)
{
    return m_srv.listen(endereco, porta);
}

void AntenaSim::derrubar()
{
    if (m_cli)
        m_cli->abort();
}

void AntenaSim::aceitar()
{
    while (QTcpSocket *s = m_srv.nextPendingConnection()) {
        if (m_cli)
            m_cli->abort();
        m_cli = s;
        m_buf.clear();
        ++m_conexoes;
        connect(s, &QTcpSocket::readyRead, this, &AntenaSim::ler);
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    }
}

QString AntenaSim::Tag::nome() const
{
    const QByteArray n = registro.mid(5, 10);
    const qsizetype fim = n.indexOf('\0');
    return QString::fromLatin1(fim < 0 ? n : n.left(fim));
}

QString AntenaSim::Tag::codigo() const
{
    QString h = QString::fromLatin1(registro.mid(15, 16).toHex().toUpper());
    while (h.startsWith(QLatin1Char('0')))
        h.remove(0, 1);
    return h;
}

QByteArray AntenaSim::quadro(quint16 cmd, const QByteArray &dados)
{
    const int total = int(dados.size()) + 12;
    QByteArray q("STX");
    q.append(char(total >> 8)).append(char(total & 0xFF)).append(char(cmd >> 8)).append(char(cmd & 0xFF));
    q.append(dados);
    const quint16 ck = soma(q, 3, q.size());
    q.append(char(ck & 0xFF)).append(char(ck >> 8)).append("ETX");
    return q;
}

QByteArray AntenaSim::resposta(quint16 cmd, quint8 status, const QByteArray &dados)
{
    return quadro(cmd, QByteArray(1, char(status)) + dados);
}

QByteArray AntenaSim::registroLog(quint8 tipo, quint8 acesso, bool lido, const QDateTime &quando, qint64 usuario)
{
    QByteArray r(14, '\0');
    r[0] = char(tipo);
    r[1] = char((acesso & 0x3F) | (lido ? 0x80 : 0));
    const QDate d = quando.date();
    const QTime t = quando.time();
    r[2] = char(paraBcd(d.day()));
    r[3] = char(paraBcd(d.month()));
    r[4] = char(paraBcd(d.year() % 100));
    r[5] = char(paraBcd(t.hour()));
    r[6] = char(paraBcd(t.minute()));
    r[7] = char(paraBcd(t.second()));
    for (int i = 0; i < 5; ++i)
        r[8 + i] = char((usuario >> (8 * (4 - i))) & 0xFF);
    return r;
}

QByteArray AntenaSim::logAoVivo(const QByteArray &registro14)
{
    return resposta(0x306, 0, QByteArray(2, '\0') + registro14);
}

void AntenaSim::enviar(const QByteArray &bytes)
{
    if (conectado()) {
        m_cli->write(bytes);
        m_cli->flush();
    }
}

void AntenaSim::enviarPartido(const QByteArray &bytes, const QList<int> &cortes, int intervaloMs)
{
    int de = 0, n = 0;
    for (int c : cortes + QList<int>{int(bytes.size())}) {
        const QByteArray parte = bytes.mid(de, c - de);
        QTimer::singleShot(intervaloMs * n++, this, [this, parte] { enviar(parte); });
        de = c;
    }
}

QList<QByteArray> AntenaSim::quadros(quint16 cmd) const
{
    QList<QByteArray> r;
    for (const QByteArray &q : recebidos)
        if ((quint8(q.at(5)) << 8 | quint8(q.at(6))) == cmd)
            r << q;
    return r;
}

QByteArray AntenaSim::esperar(quint16 cmd, int jaVistos, int timeoutMs)
{
    QDeadlineTimer prazo(timeoutMs);
    while (!prazo.hasExpired()) {
        const QList<QByteArray> l = quadros(cmd);
        if (l.size() > jaVistos)
            return l.at(jaVistos);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return {};
}

void AntenaSim::ler()
{
    m_buf.append(m_cli->readAll());
    while (!m_buf.isEmpty()) {
        if (m_buf.at(0) == 'A') {
            ++respostasKeepAlive;
            m_buf.remove(0, 1);
            continue;
        }
        if (m_buf.size() < 5)
            return;
        const int n = quint8(m_buf.at(3)) << 8 | quint8(m_buf.at(4));
        if (!m_buf.startsWith("STX") || n < 12 || n > 1460) {
            ++invalidos;
            m_buf.remove(0, 1);
            continue;
        }
        if (m_buf.size() < n)
            return;
        const QByteArray q = m_buf.left(n);
        const quint16 ck = quint16(quint8(q.at(n - 5)) | quint8(q.at(n - 4)) << 8);
        if (!q.endsWith("ETX") || ck != soma(q, 3, n - 5)) {
            ++invalidos;
            m_buf.remove(0, 1);
            continue;
        }
        m_buf.remove(0, n);
        recebidos << q;
        emit quadroRecebido(q);
        tratar(q);
    }
}

void AntenaSim::tratar(const QByteArray &q)
{
    if (!responder)
        return;
    const quint16 cmd = quint16(quint8(q.at(5)) << 8 | quint8(q.at(6)));
    const QByteArray d = q.mid(7, q.size() - 12);
    if (statusForcado.contains(cmd)) {
        enviar(resposta(cmd, statusForcado.value(cmd)));
        return;
    }
    switch (cmd) {
    case 0x30A:
        if (d.size() != 6)
            return;
        relogio = QDateTime(QDate(2000 + quint8(d[2]), quint8(d[1]), quint8(d[0])),
                            QTime(quint8(d[3]), quint8(d[4]), quint8(d[5])));
        enviar(resposta(cmd, 0));
        return;
    case 0x30D:
        enviar(resposta(cmd, 0, setup));
        return;
    case 0x30E:
        if (d.size() != 8)
            return;
        setup = d;
        enviar(resposta(cmd, 0));
        return;
    case 0x317:
        tags.clear();
        enviar(resposta(cmd, 0));
        return;
    case 0x319: {
        if (d.size() != 5)
            return;
        const bool tinha = tags.remove(uid(d, 0)) > 0;
        enviar(resposta(cmd, tinha ? 0 : 0xF0));
        return;
    }
    case 0x31A: {
        if (d.size() != 32)
            return;
        const qint64 u = uid(d, 0);
        const bool tinha = tags.contains(u);
        tags[u] = Tag{d};
        enviar(resposta(cmd, tinha ? 1 : 0));
        return;
    }
    case 0x320: {
        if (d.size() != 3)
            return;
        const int numero = quint8(d[0]) << 8 | quint8(d[1]);
        const int inicio = qMax(0, numero - 1);
        if (inicio >= logs.size() && (semLogsComF0 || inicio > 0)) {
            enviar(resposta(cmd, 0xF0));
            return;
        }
        QByteArray pagina(3, '\0');
        int n = 0;
        for (int i = inicio; i < logs.size() && n < 80; ++i, ++n)
            pagina.append(logs.at(i));
        if (n < 80)
            pagina.append(QByteArray(14, char(0xFF)));
        enviar(resposta(cmd, 0, pagina));
        return;
    }
    case 0x321: {
        if (d.size() != 2)
            return;
        const int qtd = quint8(d[0]) << 8 | quint8(d[1]);
        ++marcacoes;
        quantidadesMarcadas << qtd;
        for (int i = 0; i < qMin(qtd, int(logs.size())); ++i)
            logs[i][1] = char(quint8(logs.at(i).at(1)) | 0x80);
        enviar(resposta(cmd, 0));
        return;
    }
    default:
        return;
    }
}

} // namespace velmor::sim
