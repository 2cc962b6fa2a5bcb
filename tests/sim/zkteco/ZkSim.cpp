#include "ZkSim.h"

#include <QCoreApplication>
#include <QCryptographicHash>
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
        else if (t.toLower().startsWith("date:"))
            data = t.mid(5).trimmed();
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
    // Every answer must tell the date: the terminal sets its clock from it.
    connect(p, &ZkPedido::terminou, this, [this, p] {
        if (p->status > 0 && p->data.isEmpty())
            ++respostasSemData;
    });
    QByteArray r = metodo + ' ' + caminho.toUtf8();
    if (!consulta.isEmpty())
        r += '?' + consulta.toUtf8();
    r += " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: iClock Proxy/1.09\r\nConnection: close\r\nAccept: */*\r\n";
    if (!m_token.isEmpty())
        r += "Cookie: token=" + m_token.toLatin1() + "\r\n";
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

namespace {
// name=value lines (CR LF or LF) of a settings answer.
QMap<QString, QString> linhasDeOpcoes(const QByteArray &corpo)
{
    QMap<QString, QString> m;
    for (QByteArray l : corpo.split('\n')) {
        l = l.trimmed();
        const qsizetype igual = l.indexOf('=');
        if (igual > 0)
            m.insert(QString::fromUtf8(l.left(igual)), QString::fromUtf8(l.mid(igual + 1)));
    }
    return m;
}
} // namespace

bool ZkSim::registrar()
{
    falhaRegistro.clear();
    m_token.clear();
    const QString consulta = QStringLiteral("SN=%1&pushver=3.1.2&DeviceType=acc&PushOptionsFlag=1").arg(m_serial);
    std::unique_ptr<ZkPedido> a(enviar("POST", QStringLiteral("/iclock/registry"), consulta,
                                       "DeviceType=acc,~DeviceName=ZKSIM,FirmVer=AC Ver 5.0,PushVersion=3.1.2,"
                                       "LockCount=1,ReaderCount=2,AuxInCount=1,AuxOutCount=1,MultiBioDataSupport=0:1:0"));
    if (!esperar(a.get()) || a->status != 200 || !a->corpo.startsWith("RegistryCode=")) {
        falhaRegistro = QStringLiteral("registry: %1 %2").arg(a->status).arg(QString::fromUtf8(a->corpo));
        return false;
    }
    m_codigoRegistro = QString::fromUtf8(a->corpo.mid(13)).trimmed();
    // The settings are asked for with an empty POST.
    std::unique_ptr<ZkPedido> b(enviar("POST", QStringLiteral("/iclock/push"), QStringLiteral("SN=") + m_serial));
    if (!esperar(b.get()) || b->status != 200) {
        falhaRegistro = QStringLiteral("push: %1").arg(b->status);
        return false;
    }
    configuracao = linhasDeOpcoes(b->corpo);
    static const QStringList versoes = {QStringLiteral("3.1.1"), QStringLiteral("3.1.2")};
    const QString sessao = configuracao.value(QStringLiteral("SessionID"));
    if (sessao.isEmpty() || !versoes.contains(configuracao.value(QStringLiteral("PushProtVer")))
        || configuracao.value(QStringLiteral("RequestDelay")).toInt() <= 0) {
        falhaRegistro = QStringLiteral("push: ") + QString::fromUtf8(b->corpo);
        return false;
    }
    // The session token: MD5 of registry code, serial and session, in hexadecimal.
    m_token = QString::fromLatin1(
        QCryptographicHash::hash((m_codigoRegistro + m_serial + sessao).toUtf8(), QCryptographicHash::Md5).toHex());
    return true;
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
    m_ocupado = false;
    if (m_ativo)
        m_tmPoll.start(intervaloPollMs);
}

void ZkSim::poll()
{
    if (m_ocupado || !m_ativo)
        return;
    m_ocupado = true;
    ++polls;
    // What waits in the upload queue goes first, then the terminal asks for commands.
    if (!m_eventos.isEmpty() && m_emVoo == 0) {
        ZkPedido *u = enviarEventos();
        connect(u, &ZkPedido::terminou, this, [this, u] {
            u->deleteLater();
            pedirComandos();
        });
        return;
    }
    pedirComandos();
}

void ZkSim::pedirComandos()
{
    ZkPedido *p = get(QStringLiteral("/iclock/getrequest"), QStringLiteral("INFO=Ver%208.0,1,0,0,127.0.0.1,10,7,12,0,111"));
    connect(p, &ZkPedido::terminou, this, [this, p] {
        p->deleteLater();
        const QString texto = QString::fromUtf8(p->corpo);
        // One command a line; a line that is no "C:" line is a further record of the command
        // before it.
        QStringList linhas;
        for (QString l : texto.split(QLatin1Char('\n'))) {
            if (l.endsWith(QLatin1Char('\r')))
                l.chop(1);
            if (l.isEmpty())
                continue;
            if (l.startsWith(QLatin1String("C:")))
                linhas << l;
            else if (!linhas.isEmpty())
                linhas.last() += QLatin1Char('\n') + l;
        }
        if (p->status == 200 && !linhas.isEmpty())
            executar(linhas, {});
        else
            proximoPoll();
    });
}

namespace {
// The records of a data command, one a line, fields by TAB. A name is taken exactly as written.
QList<QMap<QString, QString>> registros(const QString &texto, bool *ok)
{
    QList<QMap<QString, QString>> lista;
    *ok = true;
    for (const QString &linha : texto.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (linha.trimmed() == QLatin1String("*")) {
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
            campos.insert(par.left(igual), par.mid(igual + 1).trimmed());
        }
        lista.append(campos);
    }
    return lista;
}

QMap<QString, QString> soCampos(const QMap<QString, QString> &r, const QStringList &nomes)
{
    QMap<QString, QString> m;
    for (const QString &n : nomes)
        if (r.contains(n))
            m.insert(n, r.value(n));
    return m;
}
} // namespace

void ZkSim::executar(QStringList linhas, QList<QByteArray> feitos)
{
    if (linhas.isEmpty()) {
        postarResultados(feitos);
        return;
    }
    const QString linha = linhas.takeFirst();
    comandos << linha;
    const qsizetype dois = linha.indexOf(QLatin1Char(':'), 2);
    const qint64 id = linha.mid(2, dois - 2).toLongLong();
    const QString comando = linha.mid(dois + 1);
    if (m_ids.contains(id))
        idsRepetidos << id;
    m_ids.insert(id);
    const QString palavra = cmdResultado.isEmpty() ? comando.section(QLatin1Char(' '), 0, 0) : cmdResultado;
    auto feito = [this, id, palavra, linha](int codigo) {
        emit comandoAplicado(linha, codigo);
        return "ID=" + QByteArray::number(id) + "&Return=" + QByteArray::number(codigo) + "&CMD=" + palavra.toUtf8();
    };
    for (qsizetype i = 0; i < recusas.size(); ++i)
        if (comando.contains(recusas[i].first)) {
            feitos << feito(recusas.takeAt(i).second);
            executar(linhas, feitos);
            return;
        }
    QStringList fotosPendentes;
    const int codigo = aplicar(comando, &fotosPendentes);
    if (fotosPendentes.isEmpty()) {
        feitos << feito(codigo);
        executar(linhas, feitos);
        return;
    }
    // Photos come from the server, one after the other; one that cannot be had fails the command.
    auto restantes = std::make_shared<QStringList>(fotosPendentes);
    auto falhou = std::make_shared<bool>(false);
    auto proxima = std::make_shared<std::function<void()>>();
    *proxima = [this, restantes, falhou, proxima, linhas, feitos, feito] {
        if (restantes->isEmpty()) {
            // Copied out first: clearing the chain destroys this very function.
            ZkSim *eu = this;
            QList<QByteArray> f = feitos;
            f << feito(*falhou ? -1 : 0);
            const QStringList resto = linhas;
            *proxima = nullptr;
            eu->executar(resto, f);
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
    if (comando.startsWith(QLatin1String("CONTROL DEVICE "))) {
        if (abrePorta(QStringLiteral("AUTH=SUCCESS\r\n") + comando))
            ++aberturas;
        return 0;
    }
    const bool update = comando.startsWith(QLatin1String("DATA UPDATE "));
    const bool remove = comando.startsWith(QLatin1String("DATA DELETE "));
    if (!update && !remove)
        return -1002;
    const QString resto = comando.mid(12);
    const qsizetype espaco = resto.indexOf(QLatin1Char(' '));
    if (espaco <= 0)
        return -1;
    const QString tabela = resto.left(espaco);
    bool ok = false;
    const QList<QMap<QString, QString>> regs = registros(resto.mid(espaco + 1), &ok);
    if (!ok || regs.isEmpty())
        return -1;
    for (const QMap<QString, QString> &r : regs) {
        const bool tudo = r.contains(QStringLiteral("*"));
        if (tabela == QLatin1String("user")) {
            const QString pin = r.value(QStringLiteral("Pin"));
            if (tudo) {
                usuarios.clear();
                autorizacoes.clear();
                templates.clear();
                fotos.clear();
            } else if (pin.isEmpty()) {
                return -1;
            } else if (remove) {
                if (!usuarios.contains(pin) && estrito)
                    return -27;
                // A user goes with everything of theirs.
                usuarios.remove(pin);
                autorizacoes.remove(pin);
                fotos.remove(pin);
                for (const QString &k : templates.keys())
                    if (k.startsWith(pin + QLatin1Char('|')))
                        templates.remove(k);
            } else {
                usuarios.insert(pin, soCampos(r, {QStringLiteral("CardNo"), QStringLiteral("Password"),
                                                  QStringLiteral("Name"), QStringLiteral("Privilege")}));
            }
        } else if (tabela == QLatin1String("userauthorize")) {
            const QString pin = r.value(QStringLiteral("Pin"));
            if (tudo)
                autorizacoes.clear();
            else if (pin.isEmpty())
                return -1;
            else if (remove)
                autorizacoes.remove(pin);
            else
                autorizacoes.insert(pin, soCampos(r, {QStringLiteral("AuthorizeTimezoneId"), QStringLiteral("AuthorizeDoorId")}));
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
                continue;
            }
            if (pin.isEmpty() || !r.contains(QStringLiteral("Type")))
                return -1;
            const QString tipo = r.value(QStringLiteral("Type"));
            bool numero = false;
            const int dedo = r.value(QStringLiteral("No")).toInt(&numero);
            // A fingerprint's No is the finger, 0 to 9; Index the template of that finger.
            if (tipo == QLatin1String("1") && (!numero || dedo < 0 || dedo > 9))
                return -1;
            const QString prefixo = pin + QLatin1Char('|') + tipo + QLatin1Char('|');
            if (remove && !r.contains(QStringLiteral("No"))) {
                for (const QString &k : templates.keys())
                    if (k.startsWith(prefixo))
                        templates.remove(k);
                continue;
            }
            const QString chave = prefixo + r.value(QStringLiteral("No")) + QLatin1Char('|')
                                  + r.value(QStringLiteral("Index"), QStringLiteral("0"));
            if (remove)
                templates.remove(chave);
            else
                templates.insert(chave, r.value(QStringLiteral("Tmp")));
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

void ZkSim::postarResultados(const QList<QByteArray> &feitos)
{
    if (silencioso || feitos.isEmpty()) {
        proximoPoll();
        return;
    }
    for (const QByteArray &f : feitos) {
        const QList<QByteArray> partes = f.split('&');
        resultados.append({partes.value(0).mid(3).toLongLong(), partes.value(1).mid(7).toInt()});
    }
    ZkPedido *p = enviar("POST", QStringLiteral("/iclock/devicecmd"), QStringLiteral("SN=") + m_serial, feitos.join('\n'));
    connect(p, &ZkPedido::terminou, this, [this, p] {
        p->deleteLater();
        proximoPoll();
    });
}

void ZkSim::conferirUpload(ZkPedido *p, const QString &esperado)
{
    connect(p, &ZkPedido::terminou, this, [this, p, esperado] {
        const QString r = QString::fromUtf8(p->corpo).trimmed();
        if (p->status != 200 || r != esperado)
            respostasForaDoPadrao << QStringLiteral("%1 %2 (esperado %3)").arg(p->status).arg(r, esperado);
    });
}

QByteArray ZkSim::registroEvento(const QDateTime &hora, const QString &pin, const QString &cardno,
                                 const QString &evento, const QString &verifytype)
{
    return ("time=" + hora.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + "\tpin=" + pin + "\tcardno=" + cardno
            + "\tsitecode=0\tlinkid=0\teventaddr=1\tevent=" + evento + "\tinoutstatus=0\tverifytype=" + verifytype
            + "\tindex=0")
        .toUtf8();
}

ZkPedido *ZkSim::autorizar(const QString &pin, const QString &cardno, const QString &verifytype, const QDateTime &hora,
                           bool formulario)
{
    return enviar("POST", QStringLiteral("/iclock/cdata"), QStringLiteral("SN=%1&AuthType=device").arg(m_serial),
                  registroEvento(hora, pin, cardno, QStringLiteral("0"), verifytype),
                  formulario ? "application/x-www-form-urlencoded" : "text/plain");
}

bool ZkSim::abrePorta(const QString &resposta)
{
    // "CONTROL DEVICE AABBCCDD": AA 01 an output, BB the door, CC 01 its lock, DD the seconds
    // (hexadecimal; FF keeps it open).
    if (!resposta.startsWith(QLatin1String("AUTH=SUCCESS")))
        return false;
    for (QString l : resposta.split(QLatin1Char('\n'))) {
        l = l.trimmed();
        if (!l.startsWith(QLatin1String("CONTROL DEVICE ")))
            continue;
        const QString p = l.mid(15);
        bool ok = false;
        const int segundos = p.mid(6, 2).toInt(&ok, 16);
        return p.size() == 8 && p.startsWith(QLatin1String("010101")) && ok && segundos > 0;
    }
    return false;
}

void ZkSim::registrarEvento(const QString &pin, const QString &cardno, const QString &evento,
                            const QString &verifytype, const QDateTime &hora)
{
    m_eventos << registroEvento(hora, pin, cardno, evento, verifytype);
}

ZkPedido *ZkSim::enviarEventos()
{
    const QList<QByteArray> lote = m_eventos;
    m_emVoo = int(lote.size());
    ++uploads;
    ZkPedido *p = enviar("POST", QStringLiteral("/iclock/cdata"), QStringLiteral("SN=%1&table=rtlog").arg(m_serial),
                         lote.join("\r\n") + "\r\n");
    conferirUpload(p, QStringLiteral("OK"));
    connect(p, &ZkPedido::terminou, this, [this, p, lote] {
        // Only an "OK" takes the records off the queue; anything else sends them again.
        if (p->status == 200 && p->corpo.trimmed() == "OK") {
            m_eventos.erase(m_eventos.begin(), m_eventos.begin() + qMin(m_eventos.size(), lote.size()));
            m_ultimoLote = lote;
        }
        m_emVoo = 0;
    });
    return p;
}

void ZkSim::reiniciar()
{
    m_eventos = m_ultimoLote + m_eventos;
    m_eventos << registroEvento(QDateTime::currentDateTime(), QStringLiteral("0"), QStringLiteral("0"),
                                QStringLiteral("206"), QStringLiteral("200"));
}

ZkPedido *ZkSim::rtlog(const QString &pin, const QString &cardno, const QString &evento, const QString &verifytype,
                       const QDateTime &hora, bool formulario)
{
    ++uploads;
    return enviar("POST", QStringLiteral("/iclock/cdata"), QStringLiteral("SN=%1&table=rtlog").arg(m_serial),
                  registroEvento(hora, pin, cardno, evento, verifytype) + "\r\n",
                  formulario ? "application/x-www-form-urlencoded" : "text/plain");
}

ZkPedido *ZkSim::rtstate()
{
    ZkPedido *p = enviar("POST", QStringLiteral("/iclock/cdata"), QStringLiteral("SN=%1&table=rtstate").arg(m_serial),
                         "time=" + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8()
                             + "\tsensor=00\trelay=00\talarm=0000000000000000\tdoor=01\r\n");
    conferirUpload(p, QStringLiteral("OK"));
    return p;
}

ZkPedido *ZkSim::enviarDigital(const QString &pin, const QString &dedo, const QString &tmp, const QString &valido)
{
    const QByteArray corpo = ("pin=" + pin + "\tfingerid=" + dedo + "\tsize=" + QString::number(tmp.size())
                              + "\tvalid=" + valido + "\ttemplate=" + tmp + "\r\n")
                                 .toUtf8();
    ZkPedido *p = enviar("POST", QStringLiteral("/iclock/cdata"),
                         QStringLiteral("SN=%1&table=tabledata&tablename=templatev10&count=1").arg(m_serial), corpo);
    conferirUpload(p, QStringLiteral("templatev10=1"));
    return p;
}

ZkPedido *ZkSim::enviarPalma(const QString &pin, const QStringList &tmps, const QString &tipo)
{
    QByteArray corpo;
    for (int i = 0; i < tmps.size(); ++i)
        corpo += ("biodata pin=" + pin + "\tno=0\tindex=" + QString::number(i) + "\tvalid=1\tduress=0\ttype=" + tipo
                  + "\tmajorver=12\tminorver=0\tformat=0\ttmp=" + tmps[i] + "\r\n")
                     .toUtf8();
    ZkPedido *p = enviar("POST", QStringLiteral("/iclock/cdata"),
                         QStringLiteral("SN=%1&table=tabledata&tablename=biodata&count=%2").arg(m_serial).arg(tmps.size()),
                         corpo);
    conferirUpload(p, QStringLiteral("biodata=%1").arg(tmps.size()));
    return p;
}

} // namespace velmor::sim
