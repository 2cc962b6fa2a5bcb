#include "ZkSim.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QUrlQuery>

namespace velmor::sim {

void ZkPedido::ler()
{
    m_bruto += m_socket->readAll();
    const qsizetype fimCab = m_bruto.indexOf("\r\n\r\n");
    if (fimCab < 0)
        return;
    const QList<QByteArray> linhas = m_bruto.left(fimCab).split('\n');
    qint64 tamanho = -1;
    QByteArray ct;
    for (const QByteArray &l : linhas) {
        const QByteArray t = l.trimmed();
        if (t.toLower().startsWith("content-length:"))
            tamanho = t.mid(15).trimmed().toLongLong();
        else if (t.toLower().startsWith("content-type:"))
            ct = t.mid(13).trimmed();
    }
    if (tamanho < 0 || m_bruto.size() - fimCab - 4 < tamanho)
        return;
    status = linhas.value(0).mid(9, 3).toInt();
    corpo = m_bruto.mid(fimCab + 4, tamanho);
    contentType = ct;
    m_socket->disconnect(this);
    m_socket->abort();
    m_socket->deleteLater();
    m_socket = nullptr;
    emit terminou();
}

void ZkPedido::falhar()
{
    if (status != 0)
        return;
    status = -1;
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    emit terminou();
}

ZkSim::ZkSim(const QString &serial, const QString &endereco, quint16 portaServidor, QObject *parent)
    : QObject(parent), m_serial(serial), m_endereco(endereco), m_porta(portaServidor)
{
    m_tmPoll.setSingleShot(true);
    connect(&m_tmPoll, &QTimer::timeout, this, &ZkSim::poll);
}

ZkSim::~ZkSim() = default;

ZkPedido *ZkSim::enviar(const QByteArray &metodo, const QString &caminho, const QString &consulta,
                        const QByteArray &corpo, const QByteArray &contentType)
{
    auto *p = new ZkPedido;
    p->setParent(this);
    p->m_socket = new QTcpSocket(p);
    QTcpSocket *s = p->m_socket;
    s->bind(m_endereco, 0);
    connect(s, &QTcpSocket::readyRead, p, &ZkPedido::ler);
    connect(s, &QTcpSocket::errorOccurred, p, [p](QAbstractSocket::SocketError) {
        // The server may close right after its answer: what it wrote is read first.
        if (p->m_socket && p->m_socket->bytesAvailable() > 0)
            p->ler();
        p->falhar();
    });
    QByteArray r = metodo + ' ' + caminho.toUtf8();
    if (!consulta.isEmpty())
        r += '?' + consulta.toUtf8();
    r += " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: iClock Proxy/1.09\r\nConnection: close\r\n";
    if (metodo == "POST") {
        r += "Content-Type: " + contentType + "\r\n";
        r += "Content-Length: " + QByteArray::number(corpo.size()) + "\r\n";
    }
    r += "\r\n" + corpo;
    connect(s, &QTcpSocket::connected, p, [s, r] { s->write(r); });
    s->connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), m_porta);
    return p;
}

bool ZkSim::esperar(ZkPedido *p, int timeoutMs)
{
    QDeadlineTimer prazo(timeoutMs);
    while (p && !p->terminado() && !prazo.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return p && p->terminado();
}

ZkPedido *ZkSim::get(const QString &caminho, const QString &extra)
{
    QString q = QStringLiteral("SN=") + m_serial;
    if (!extra.isEmpty())
        q += QLatin1Char('&') + extra;
    return enviar("GET", caminho, q);
}

bool ZkSim::registrar()
{
    ZkPedido *a = get(QStringLiteral("/iclock/registry"));
    ZkPedido *b = nullptr;
    bool ok = esperar(a) && a->status == 200;
    if (ok) {
        b = get(QStringLiteral("/iclock/push"));
        ok = esperar(b) && b->status == 200;
    }
    delete a;
    delete b;
    return ok;
}

void ZkSim::iniciarPolls()
{
    m_ativo = true;
    m_tmPoll.start(0);
}

void ZkSim::pararPolls()
{
    m_ativo = false;
    m_tmPoll.stop();
}

void ZkSim::proximoPoll()
{
    if (m_ativo)
        m_tmPoll.start(intervaloPollMs);
}

void ZkSim::poll()
{
    if (m_ocupado || !m_ativo)
        return;
    m_ocupado = true;
    ++polls;
    ZkPedido *p = get(QStringLiteral("/iclock/getrequest"), QStringLiteral("INFO=Ver%208.0,1,0,0,127.0.0.1,10,7,12,0,111"));
    connect(p, &ZkPedido::terminou, this, [this, p] {
        p->deleteLater();
        const QString texto = QString::fromUtf8(p->corpo);
        if (p->status == 200 && texto.startsWith(QLatin1String("C:"))) {
            executar(texto);
        } else {
            m_ocupado = false;
            proximoPoll();
        }
    });
}

namespace {
// The records of a data command: one per line, fields by TAB; a line may repeat the table's
// name before its first field (" user CardNo=...").
QList<QMap<QString, QString>> registros(const QString &tabela, const QString &texto, bool *ok)
{
    QList<QMap<QString, QString>> lista;
    *ok = true;
    for (QString linha : texto.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        linha = linha.trimmed();
        if (linha.startsWith(tabela + QLatin1Char(' ')))
            linha = linha.mid(tabela.size() + 1);
        if (linha == QLatin1String("*")) {
            lista.append({{QStringLiteral("*"), QString()}});
            continue;
        }
        QMap<QString, QString> campos;
        for (const QString &par : linha.split(QLatin1Char('\t'), Qt::SkipEmptyParts)) {
            const qsizetype igual = par.indexOf(QLatin1Char('='));
            if (igual <= 0) {
                *ok = false;
                return {};
            }
            campos.insert(par.left(igual).trimmed(), par.mid(igual + 1).trimmed());
        }
        lista.append(campos);
    }
    return lista;
}
} // namespace

void ZkSim::executar(const QString &linha)
{
    comandos << linha;
    const qsizetype dois = linha.indexOf(QLatin1Char(':'), 2);
    const qint64 id = linha.mid(2, dois - 2).toLongLong();
    const QString comando = linha.mid(dois + 1);
    for (qsizetype i = 0; i < recusas.size(); ++i)
        if (comando.contains(recusas[i].first)) {
            const int codigo = recusas.takeAt(i).second;
            emit comandoAplicado(linha, codigo);
            postarResultado(id, codigo);
            return;
        }
    QStringList fotosPendentes;
    const int codigo = aplicar(comando, &fotosPendentes);
    if (fotosPendentes.isEmpty()) {
        emit comandoAplicado(linha, codigo);
        postarResultado(id, codigo);
        return;
    }
    // Photos come from the server, one after the other; a photo that cannot be had fails the command.
    auto restantes = std::make_shared<QStringList>(fotosPendentes);
    auto falhou = std::make_shared<bool>(false);
    auto proxima = std::make_shared<std::function<void()>>();
    *proxima = [this, restantes, falhou, proxima, linha, id] {
        if (restantes->isEmpty()) {
            const int c = *falhou ? -1 : 0;
            emit comandoAplicado(linha, c);
            postarResultado(id, c);
            *proxima = nullptr;
            return;
        }
        const QString par = restantes->takeFirst();
        const QString pin = par.section(QLatin1Char('|'), 0, 0);
        const QString url = par.section(QLatin1Char('|'), 1);
        ZkPedido *p = enviar("GET", QLatin1Char('/') + url, QStringLiteral("SN=") + m_serial);
        connect(p, &ZkPedido::terminou, this, [this, p, pin, falhou, proxima] {
            p->deleteLater();
            if (p->status == 200 && p->contentType == "image/jpeg")
                fotos.insert(pin, p->corpo);
            else
                *falhou = true;
            if (*proxima)
                (*proxima)();
        });
    };
    (*proxima)();
}

int ZkSim::aplicar(const QString &comando, QStringList *fotosPendentes)
{
    if (comando.startsWith(QLatin1String("SET OPTIONS "))) {
        for (const QString &par : comando.mid(12).split(QLatin1Char(','), Qt::SkipEmptyParts))
            opcoes.insert(par.section(QLatin1Char('='), 0, 0).trimmed(), par.section(QLatin1Char('='), 1));
        return 0;
    }
    if (comando.startsWith(QLatin1String("GET OPTIONS ")))
        return 0;
    const bool update = comando.startsWith(QLatin1String("DATA UPDATE "));
    const bool remove = comando.startsWith(QLatin1String("DATA DELETE "));
    if (!update && !remove)
        return -1002;
    const QString resto = comando.mid(12);
    const QString tabela = resto.section(QLatin1Char(' '), 0, 0);
    bool ok = false;
    const QList<QMap<QString, QString>> regs = registros(tabela, resto.mid(tabela.size() + 1), &ok);
    // A data command without records has nothing to do.
    if (!ok)
        return -1;
    for (const QMap<QString, QString> &r : regs) {
        const bool tudo = r.contains(QStringLiteral("*"));
        if (tabela == QLatin1String("user")) {
            const QString pin = r.value(QStringLiteral("Pin"));
            if (tudo)
                usuarios.clear();
            else if (pin.isEmpty())
                return -1;
            else if (remove)
                usuarios.remove(pin);
            else
                usuarios.insert(pin, {{QStringLiteral("CardNo"), r.value(QStringLiteral("CardNo"))},
                                      {QStringLiteral("Password"), r.value(QStringLiteral("Password"))},
                                      {QStringLiteral("Name"), r.value(QStringLiteral("Name"))},
                                      {QStringLiteral("Privilege"), r.value(QStringLiteral("Privilege"))}});
        } else if (tabela == QLatin1String("userauthorize")) {
            const QString pin = r.value(QStringLiteral("Pin"));
            if (tudo)
                autorizacoes.clear();
            else if (pin.isEmpty())
                return -1;
            else if (remove)
                autorizacoes.remove(pin);
            else
                autorizacoes.insert(pin, r);
        } else if (tabela == QLatin1String("timezone")) {
            if (tudo)
                fusos.clear();
            else if (!r.contains(QStringLiteral("TimezoneId")))
                return -1;
            else if (remove)
                fusos.remove(r.value(QStringLiteral("TimezoneId")));
            else
                fusos.insert(r.value(QStringLiteral("TimezoneId")), r);
        } else if (tabela == QLatin1String("biodata")) {
            const QString pin = r.value(QStringLiteral("Pin"));
            if (tudo) {
                templates.clear();
            } else if (pin.isEmpty() || !r.contains(QStringLiteral("Type")) || !r.contains(QStringLiteral("Index"))) {
                return -1;
            } else {
                const QString chave = pin + QLatin1Char('|') + r.value(QStringLiteral("Type")) + QLatin1Char('|')
                                      + r.value(QStringLiteral("Index"));
                if (remove)
                    templates.remove(chave);
                else
                    templates.insert(chave, r.value(QStringLiteral("Tmp")));
            }
        } else if (tabela == QLatin1String("biophoto")) {
            const QString pin = r.value(QStringLiteral("PIN"));
            if (tudo)
                fotos.clear();
            else if (pin.isEmpty())
                return -1;
            else if (remove)
                fotos.remove(pin);
            else if (r.value(QStringLiteral("Url")).isEmpty())
                return -1;
            else
                *fotosPendentes << pin + QLatin1Char('|') + r.value(QStringLiteral("Url"));
        } else {
            return -1002;
        }
    }
    return 0;
}

void ZkSim::postarResultado(qint64 id, int codigo)
{
    if (silencioso) {
        m_ocupado = false;
        proximoPoll();
        return;
    }
    resultados.append({id, codigo});
    const QByteArray corpo = "ID=" + QByteArray::number(id) + "&Return=" + QByteArray::number(codigo) + "&CMD="
                             + cmdResultado.toUtf8();
    ZkPedido *p = enviar("POST", QStringLiteral("/iclock/devicecmd"), QStringLiteral("SN=") + m_serial, corpo);
    connect(p, &ZkPedido::terminou, this, [this, p] {
        p->deleteLater();
        m_ocupado = false;
        proximoPoll();
    });
}

QByteArray ZkSim::corpoEvento(const QDateTime &hora, const QString &pin, const QString &cardno, const QString &evento,
                              const QString &verifytype)
{
    return ("time=" + hora.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + "\tpin=" + pin + "\tcardno=" + cardno
            + "\teventaddr=1\tevent=" + evento + "\tinoutstatus=0\tverifytype=" + verifytype + "\tsitecode=0\tlinkid=0")
        .toUtf8();
}

ZkPedido *ZkSim::autorizar(const QString &authType, const QString &pin, const QString &cardno,
                           const QString &verifytype, const QDateTime &hora, bool formulario)
{
    return enviar("POST", QStringLiteral("/iclock/cdata"),
                  QStringLiteral("SN=%1&AuthType=%2&table=rtlog").arg(m_serial, authType),
                  corpoEvento(hora, pin, cardno, QStringLiteral("0"), verifytype),
                  formulario ? "application/x-www-form-urlencoded" : "text/plain");
}

ZkPedido *ZkSim::rtlog(const QString &pin, const QString &cardno, const QString &evento, const QString &verifytype,
                       const QDateTime &hora, bool formulario)
{
    return enviar("POST", QStringLiteral("/iclock/cdata"), QStringLiteral("SN=%1&table=rtlog&Stamp=9999").arg(m_serial),
                  corpoEvento(hora, pin, cardno, evento, verifytype),
                  formulario ? "application/x-www-form-urlencoded" : "text/plain");
}

ZkPedido *ZkSim::enviarDigital(const QString &pin, const QString &dedo, const QString &tmp, const QString &valido)
{
    const QByteArray corpo = ("pin=" + pin + "\tfingerid=" + dedo + "\tsize=" + QString::number(tmp.size())
                              + "\tvalid=" + valido + "\ttemplate=" + tmp + "\r\n")
                                 .toUtf8();
    return enviar("POST", QStringLiteral("/iclock/cdata"),
                  QStringLiteral("SN=%1&table=tabledata&tablename=templatev10&count=1").arg(m_serial), corpo);
}

ZkPedido *ZkSim::enviarPalma(const QString &pin, const QStringList &tmps, const QString &tipo)
{
    QByteArray corpo;
    for (int i = 0; i < tmps.size(); ++i)
        corpo += ("biodata pin=" + pin + "\tno=0\tindex=" + QString::number(i) + "\tvalid=1\tduress=0\ttype=" + tipo
                  + "\tmajorver=12\tminorver=0\tformat=0\ttmp=" + tmps[i] + "\r\n")
                     .toUtf8();
    return enviar("POST", QStringLiteral("/iclock/cdata"),
                  QStringLiteral("SN=%1&table=tabledata&tablename=biodata&count=%2").arg(m_serial).arg(tmps.size()),
                  corpo);
}

} // namespace velmor::sim
