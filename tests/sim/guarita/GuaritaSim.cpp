#include "GuaritaSim.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

namespace velmor::sim {

namespace {
quint8 soma(const QByteArray &b, qsizetype n)
{
    quint8 s = 0;
    for (qsizetype i = 0; i < n; ++i)
        s = quint8(s + quint8(b[i]));
    return s;
}

quint8 bcd(int v) { return quint8(((v / 10) << 4) | (v % 10)); }

// Length of a command the monitor sends; 0 when not known (the whole read is taken).
int tamanhoComando(int porta, quint8 cmd)
{
    if (porta == 1) {
        switch (cmd) {
        case 0x03: case 0x0A: case 0x18: case 0x1D: case 0x26: case 0x2B: return 3;
        case 0x0B: return 9;
        case 0x0D: return 7;
        case 0x27: return 6;
        case 0x4D: return 5;
        case 0x43: return 43;
        case 0x01: case 0x02: return 23; // 00 0n + 20 characters + checksum
        case 0x09: return 35;            // 00 09 + 32 bytes + checksum
        default: return 0;
        }
    }
    switch (cmd) {
    case 0x16: return 5;
    case 0x15: return 13;
    case 0x07: case 0x45: return 3;
    default: return 0;
    }
}
} // namespace

GuaritaSim::GuaritaSim(QObject *parent) : QObject(parent)
{
    relogio.start();
    configuracao = QByteArray(32, '\0');
    for (int i = 0; i < 32; ++i)
        configuracao[i] = char(i + 1);
    linhas = QByteArray("CONDOMINIO TESTE    BEM VINDO           ");
    connect(&m_srv1, &QTcpServer::newConnection, this, [this] { aceitar(1); });
    connect(&m_srv2, &QTcpServer::newConnection, this, [this] { aceitar(2); });
}

GuaritaSim::~GuaritaSim() = default;

bool GuaritaSim::listen(const QHostAddress &endereco)
{
    return m_srv1.listen(endereco, 0) && m_srv2.listen(endereco, 0);
}

void GuaritaSim::aceitar(int porta)
{
    QTcpServer &srv = porta == 1 ? m_srv1 : m_srv2;
    while (QTcpSocket *s = srv.nextPendingConnection()) {
        QPointer<QTcpSocket> &cli = porta == 1 ? m_cli1 : m_cli2;
        if (cli)
            cli->deleteLater();
        cli = s;
        (porta == 1 ? m_buf1 : m_buf2).clear();
        if (porta == 1)
            ++m_conexoes1;
        connect(s, &QTcpSocket::readyRead, this, [this, porta] { ler(porta); });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    }
}

void GuaritaSim::derrubar()
{
    for (QTcpSocket *s : {m_cli1.data(), m_cli2.data()})
        if (s)
            s->abort();
}

void GuaritaSim::ler(int porta)
{
    QTcpSocket *s = porta == 1 ? m_cli1 : m_cli2;
    QByteArray &buf = porta == 1 ? m_buf1 : m_buf2;
    if (!s)
        return;
    buf.append(s->readAll());
    while (buf.size() >= 2) {
        int tam = tamanhoComando(porta, quint8(buf[1]));
        if (tam == 0)
            tam = int(buf.size());
        if (buf.size() < tam)
            break;
        const QByteArray q = buf.left(tam);
        buf.remove(0, tam);
        m_recebidos.append({porta, q, relogio.nsecsElapsed()});
        emit quadroRecebido(porta, q);
        if (responder)
            tratar(porta, q);
    }
}

QList<QByteArray> GuaritaSim::quadros(int porta, quint8 cmd) const
{
    QList<QByteArray> l;
    for (const Recebido &r : m_recebidos)
        if (r.porta == porta && r.quadro.size() >= 2 && quint8(r.quadro[1]) == cmd)
            l << r.quadro;
    return l;
}

QByteArray GuaritaSim::esperar(int porta, quint8 cmd, int jaVistos, int timeoutMs)
{
    QDeadlineTimer prazo(timeoutMs);
    while (!prazo.hasExpired()) {
        const QList<QByteArray> l = quadros(porta, cmd);
        if (l.size() > jaVistos)
            return l.at(jaVistos);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return QByteArray();
}

QByteArray GuaritaSim::comChecksum(QByteArray q)
{
    q.append(char(soma(q, q.size())));
    return q;
}

void GuaritaSim::escrever(int porta, const QByteArray &semChecksum)
{
    QTcpSocket *s = porta == 1 ? m_cli1 : m_cli2;
    if (s && s->state() == QAbstractSocket::ConnectedState)
        s->write(comChecksum(semChecksum));
}

void GuaritaSim::enviar1(const QByteArray &bytes)
{
    if (m_cli1 && m_cli1->state() == QAbstractSocket::ConnectedState) {
        m_cli1->write(bytes);
        m_cli1->flush();
    }
}

void GuaritaSim::enviarPorta(int porta, const QByteArray &bytes)
{
    QTcpSocket *s = porta == 1 ? m_cli1 : m_cli2;
    if (s && s->state() == QAbstractSocket::ConnectedState) {
        s->write(bytes);
        s->flush();
    }
}

void GuaritaSim::enviarPartido(const QByteArray &bytes, const QList<int> &cortes, int intervaloMs)
{
    enviarPartido(1, bytes, cortes, intervaloMs);
}

void GuaritaSim::enviarPartido(int porta, const QByteArray &bytes, const QList<int> &cortes, int intervaloMs)
{
    int inicio = 0, n = 0;
    QList<int> limites = cortes;
    limites << int(bytes.size());
    for (int fim : limites) {
        const QByteArray parte = bytes.mid(inicio, fim - inicio);
        inicio = fim;
        if (n == 0)
            enviarPorta(porta, parte);
        else
            QTimer::singleShot(intervaloMs * n, this, [this, porta, parte] { enviarPorta(porta, parte); });
        ++n;
    }
}

void GuaritaSim::tratar(int porta, const QByteArray &q)
{
    if (q.size() < 3 || quint8(q[0]) != 0 || soma(q, q.size() - 1) != quint8(q[q.size() - 1]))
        return; // a module ignores a frame whose checksum fails
    if (porta == 1)
        responder1(q);
    else
        responder2(q);
}

void GuaritaSim::responder1(const QByteArray &q)
{
    const quint8 cmd = quint8(q[1]);
    const QByteArray dados = q.mid(2, q.size() - 3);
    switch (cmd) {
    case 0x01:
    case 0x02:
        linhas.replace(cmd == 0x01 ? 0 : 20, 20, dados.left(20).leftJustified(20, ' '));
        escrever(1, QByteArray(1, '\0') + char(cmd));
        break;
    case 0x03:
        escrever(1, QByteArray::fromHex("0003") + linhas.leftJustified(40, ' ').left(40));
        break;
    case 0x09:
        configuracao = dados.leftJustified(32, '\0').left(32);
        escrever(1, QByteArray::fromHex("0009"));
        break;
    case 0x0A:
        escrever(1, QByteArray::fromHex("000A") + configuracao);
        break;
    case 0x0B: {
        auto d = [&](int i) { return QString::number(quint8(dados[i]), 16).rightJustified(2, '0').toInt(); };
        relogioModulo = QDateTime(QDate(2000 + d(2), d(1), d(0)), QTime(d(3), d(4), d(5)));
        escrever(1, QByteArray::fromHex("000B"));
        break;
    }
    case 0x0D:
        break; // the relay fires; the module answers nothing
    case 0x18:
        ++panicosCancelados;
        escrever(1, QByteArray::fromHex("0018"));
        break;
    case 0x1D:
        ++receptoresAtualizados;
        escrever(1, QByteArray::fromHex("001D") + char(resultadoReceptores));
        break;
    case 0x26:
        if (responderKeepAlive)
            escrever(1, QByteArray::fromHex("0026") + firmware.leftJustified(4, ' ').left(4) + char(0));
        break;
    case 0x27:
        remoto = quint8(dados.at(2)) == 0xFF;
        break;
    case 0x2B:
        ++timeoutsCancelados;
        break;
    case 0x4D:
        if (dados == QByteArray::fromHex("55AA")) {
            ++formatacoes;
            registros.clear();
        }
        break;
    case 0x43: {
        const quint8 modo = quint8(dados.at(0));
        const QByteArray reg = dados.mid(1);
        quint8 resultado = 0x00;
        const int tipo = reg.isEmpty() ? 0 : quint8(reg.at(0)) >> 4;
        if ((modo == 0x00 || modo == 0x01 || modo == 0x04) && (reg.size() != 39 || tipo < 1 || tipo > 7)) {
            resultado = 0xFE; // not a record the module can hold
        } else if (modo == 0x00 || modo == 0x01) {
            resultado = resultadoGravacao.value(reg.left(4), 0x00);
            if (resultado == 0x00 && modo == 0x00 && registros.contains(reg.left(4)))
                resultado = 0x02;
            else if (resultado == 0x00)
                registros.insert(reg.left(4), reg);
        } else if (modo == 0x04) {
            registros.remove(reg.left(4));
        } else if (modo == 0x02) {
            registros.clear();
        } else {
            resultado = 0xFE;
        }
        escrever(1, QByteArray::fromHex("0043") + char(modo) + char(resultado));
        break;
    }
    default:
        break;
    }
}

void GuaritaSim::responder2(const QByteArray &q)
{
    const quint8 cmd = quint8(q[1]);
    switch (cmd) {
    case 0x16: {
        const int parte = quint8(q.at(3));
        escrever(2, QByteArray::fromHex("0016") + labels.value(parte, QByteArray(8, ' ')).leftJustified(8, ' ').left(8));
        break;
    }
    case 0x15:
        labels.insert(quint8(q.at(3)), q.mid(4, 8));
        escrever(2, QByteArray::fromHex("0015"));
        break;
    case 0x07: {
        m_leitura = registros.values();
        const int n = int(m_leitura.size());
        escrever(2, QByteArray::fromHex("0007") + char(n >> 8) + char(n & 0xFF));
        break;
    }
    case 0x45: {
        // The next records of the reading; a batch reply always carries 26 slots.
        const int n = registrosPorLote == 1 ? 1 : 26;
        QByteArray q = QByteArray::fromHex(n == 1 ? "0046" : "0045");
        for (int i = 0; i < n; ++i)
            q += m_leitura.isEmpty() ? QByteArray(39, char(0xFF)) : m_leitura.takeFirst();
        q = comChecksum(q);
        QList<int> cortes;
        for (int i = 1; i < partesPorLote; ++i)
            cortes << int(q.size() * i / partesPorLote);
        enviarPartido(2, q, cortes, 5);
        break;
    }
    default:
        break;
    }
}

QByteArray GuaritaSim::quadroEvento(int tipo, int receptor, int can, const QString &serialHex, int rele,
                                    const QDateTime &quando)
{
    QString s = serialHex.rightJustified(7, QLatin1Char('0'));
    const quint8 d0 = quint8(s.left(1).toUInt(nullptr, 16));
    const QByteArray serial = QByteArray::fromHex(s.mid(1).toLatin1());
    QByteArray q(19, '\0');
    q[1] = 0x04;
    q[3] = char((tipo << 4) | d0);
    q[4] = serial[0];
    q[5] = serial[1];
    q[6] = serial[2];
    q[7] = char(bcd(quando.time().hour()));
    q[8] = char(bcd(quando.time().minute()));
    q[9] = char(bcd(quando.time().second()));
    q[10] = char(bcd(quando.date().day()));
    q[11] = char(bcd(quando.date().month()));
    q[12] = char(bcd(quando.date().year() % 100));
    q[13] = char((receptor << 4) | ((can - 1) & 0x0F));
    q[17] = char(((rele - 1) & 0x03) << 4);
    return comChecksum(q);
}

QByteArray GuaritaSim::quadroTeclado(int receptor, int can, int rele, const QString &codigo10, const QDateTime &quando)
{
    QByteArray q(15, '\0');
    q[1] = 0x19;
    q[2] = char(bcd(receptor));
    q[3] = char(((rele - 1) << 4) | ((can - 1) & 0x0F));
    const QByteArray c = QByteArray::fromHex(codigo10.rightJustified(10, QLatin1Char('0')).toLatin1());
    for (int i = 0; i < 5; ++i)
        q[4 + i] = c[i];
    q[9] = char(bcd(quando.date().day()));
    q[10] = char(bcd(quando.date().month()));
    q[11] = char(bcd(quando.date().year() % 100));
    q[12] = char(bcd(quando.time().hour()));
    q[13] = char(bcd(quando.time().minute()));
    q[14] = char(bcd(quando.time().second()));
    return comChecksum(q);
}

bool GuaritaSim::apertarControleRemoto(const QString &serial6)
{
    if (!remoto)
        return false;
    QByteArray q(10, '\0');
    q[1] = 0x2A;
    q[3] = 0x01;
    const QByteArray s = QByteArray::fromHex(serial6.rightJustified(6, QLatin1Char('0')).toLatin1());
    for (int i = 0; i < 3; ++i)
        q[4 + i] = s[i];
    enviar1(comChecksum(q));
    return true;
}

QByteArray GuaritaSim::quadroCartao(int receptor, int can, const QString &serial8, int rele)
{
    QByteArray q(9, '\0');
    q[1] = 0x2E;
    q[2] = char(bcd(receptor));
    q[3] = char(can - 1);
    const QByteArray s = QByteArray::fromHex(serial8.rightJustified(8, QLatin1Char('0')).toLatin1());
    for (int i = 0; i < 4; ++i)
        q[4 + i] = s[i];
    q[8] = char((rele - 1) & 0x03);
    return comChecksum(q);
}

} // namespace velmor::sim
