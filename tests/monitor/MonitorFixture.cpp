/*
 * Sets up what the monitor tests run against: a seeded database, a bus client that splits what it
 * receives into lines, and a monitor process in a temporary folder of its own. A test prepares the
 * database with chosen ports, starts the process on the same bus port and then talks to it through
 * peers. Lines reach a peer while its socket is being waited on or the event loop runs, so the
 * waiting helpers do one or both. The process reads its settings, loaders and ping from files
 * written here, which therefore have to exist before the program needs them.
 */
#include "MonitorFixture.h"

#include "NewDatabase.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTcpServer>
#include <QRandomGenerator>
#include <QThread>
#include <QtTest>

namespace velmor::test {

// A port below the kernel's ephemeral range (32768 and up): a port the kernel hands out could
// be taken by any outgoing connection of a test running beside this one before the program
// under test listens on it.
quint16 freePort()
{
    // Candidates run from 20000 to 31999. The probe listens on all interfaces, so a port held on
    // any IPv4 address is rejected, and it closes on return, leaving the port free but not
    // reserved.
    for (int tentativa = 0; tentativa < 200; ++tentativa) {
        const auto porta = quint16(20000 + QRandomGenerator::global()->bounded(12000));
        QTcpServer s;
        if (s.listen(QHostAddress::Any, porta))
            return porta;
    }
    // After 200 failed tries the kernel picks the port, so the result may then lie in the
    // ephemeral range.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

bool prepararBanco(const TestDatabase &db, quint16 busPort, quint16 rulesPort, QString *error)
{
    if (!db.ok()) {
        *error = db.error();
        return false;
    }
    if (!schema::createNewDatabase(db.db(), QStringLiteral("SenhaTeste1!"), error))
        return false;
    // There is no WHERE clause, so every row of PARAMETROS gets these ports. The port given to
    // MonitorProcess::start must be the same busPort, or its wait never sees the bus.
    return db.exec(QStringLiteral("UPDATE PARAMETROS SET CD_PORTA_SERVIDOR_PAR = %1, CD_PORTA_REGRAS_PAR = %2, "
                                  "CD_IP_SERVIDOR_PAR = '127.0.0.1', IC_IP_FIXO_PAR = 'S', "
                                  "IC_CTRL_VISITANTE_PAR = 'N'")
                       .arg(busPort)
                       .arg(rulesPort),
                   error);
}

bool inserirEquipamento(const TestDatabase &db, int id, int tipo, const QString &ip, const QString &descricao,
                        const QString &portaServer, bool habilitado)
{
    // Every column the table requires gets a plain value; the test's own values follow.
    QMap<QString, QString> valores;
    // The schema is asked which columns are NOT NULL without a default, so a new required column
    // needs no change here. Auto-increment columns are left out for the database to number.
    QSqlQuery cols(db.db());
    if (!cols.exec(QStringLiteral("SELECT COLUMN_NAME, DATA_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = "
                                  "DATABASE() AND TABLE_NAME = 'EQUIPAMENTOS' AND IS_NULLABLE = 'NO' AND "
                                  "COLUMN_DEFAULT IS NULL AND EXTRA NOT LIKE '%auto_increment%'"))) {
        qWarning("%s", qPrintable(cols.lastError().text()));
        return false;
    }
    while (cols.next()) {
        const QString type = cols.value(1).toString().toLower();
        QString v = QStringLiteral("''");
        // Matching on part of the type name covers the variants: "bigint" and "tinyint" get 0,
        // "datetime" and "timestamp" get NOW(), and what is left gets an empty string.
        if (type.contains(QLatin1String("int")) || type == QLatin1String("decimal"))
            v = QStringLiteral("0");
        else if (type.contains(QLatin1String("date")) || type.contains(QLatin1String("time")))
            v = QStringLiteral("NOW()");
        // Keys are upper case so that the inserts below replace these fillers instead of adding
        // the same column twice.
        valores.insert(cols.value(0).toString().toUpper(), v);
    }
    // An id of 0 or less sets no explicit number.
    if (id > 0)
        valores.insert(QStringLiteral("ID_CODIGO_EQP"), QString::number(id));
    valores.insert(QStringLiteral("DS_EQUIPAMENTO_EQP"), QLatin1Char('\'') + descricao + QLatin1Char('\''));
    valores.insert(QStringLiteral("ID_CODIGO_EQT_EQP"), QString::number(tipo));
    valores.insert(QStringLiteral("CD_IP_EQP"), QLatin1Char('\'') + ip + QLatin1Char('\''));
    valores.insert(QStringLiteral("CD_PORTA_EQP"), QStringLiteral("80"));
    valores.insert(QStringLiteral("IC_HABILITADO_EQP"), habilitado ? QStringLiteral("'True'") : QStringLiteral("'False'"));
    valores.insert(QStringLiteral("CD_STATUS_EQP"), QStringLiteral("'ATIVO'"));
    valores.insert(QStringLiteral("CD_PORTA_SERVER_EQP"), portaServer.isEmpty() ? QStringLiteral("NULL") : portaServer);
    QString error;
    // QMap returns keys() and values() in the same key order, which is what pairs each column with
    // its value in the statement.
    const bool ok = db.exec(QStringLiteral("INSERT INTO EQUIPAMENTOS (%1) VALUES (%2)")
                                .arg(valores.keys().join(QLatin1Char(',')), valores.values().join(QLatin1Char(','))),
                            &error);
    if (!ok)
        qWarning("%s", qPrintable(error));
    return ok;
}

bool pedirCargaTotal(const TestDatabase &db, int equipamento)
{
    QString error;
    const bool ok = db.exec(QStringLiteral("INSERT INTO ATUALIZACAO_GERAL (ID_CODIGO_EQP_ATG, CD_STATUS_ATG, "
                                           "TP_ATUALIZACAO_ATG, NR_ATUALIZACAO_TIME_ATG, CD_USU_CAD_ATG, TS_CADASTRO_ATG, "
                                           "CD_USU_ULT_ATU_ATG, TS_ULT_ATU_ATG) VALUES (%1, 'ATIVO', 'S', 0, 1, NOW(), 1, NOW())")
                                .arg(equipamento),
                            &error);
    if (!ok)
        qWarning("%s", qPrintable(error));
    return ok;
}

bool programaRodando(const QString &programa)
{
    // The kernel's exe link holds the resolved path, so the path asked for is resolved too. A copy
    // of the same program in another folder does not match.
    const QString alvo = QFileInfo(programa).canonicalFilePath();
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (pid.front().isDigit() && QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == alvo)
            return true;
    return false;
}

QString valorSql(const TestDatabase &db, const QString &sql)
{
    QSqlQuery q(db.db());
    // An SQL NULL in a row that was found comes back as an empty string, distinct from "<nada>".
    if (!q.exec(sql) || !q.next())
        return QStringLiteral("<nada>");
    return q.value(0).toString();
}

BusPeer::BusPeer(const QString &localAddress)
{
    // Binding before connecting fixes the source address the server sees; port 0 leaves the port
    // to the system.
    if (!localAddress.isEmpty())
        m_socket.bind(QHostAddress(localAddress), 0);
    QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { pump(); });
}

bool BusPeer::connectTo(quint16 port, int timeoutMs)
{
    m_socket.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port);
    // The kernel completes the handshake from the listen queue, so this can succeed before a
    // server in the same thread has accepted the connection.
    return m_socket.waitForConnected(timeoutMs);
}

bool BusPeer::staysConnected(int waitMs)
{
    QDeadlineTimer deadline(waitMs);
    while (!deadline.hasExpired()) {
        if (m_socket.state() != QAbstractSocket::ConnectedState)
            return false;
        // The wait lets the socket notice a close by the other side, and processEvents gives a
        // server living in this thread its turn.
        m_socket.waitForReadyRead(20);
        QCoreApplication::processEvents();
    }
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

void BusPeer::sendRaw(const QByteArray &bytes)
{
    m_socket.write(bytes);
    m_socket.flush();
}

void BusPeer::pump()
{
    // Bytes after the last CR LF stay in the buffer for the next call: "ab\r\ncd" yields the line
    // "ab" and keeps "cd". A CR LF split between two reads is found once its second half arrives.
    m_buffer += m_socket.readAll();
    for (;;) {
        const qsizetype end = m_buffer.indexOf("\r\n");
        if (end < 0)
            break;
        m_lines << m_buffer.left(end);
        m_buffer.remove(0, end + 2);
    }
}

// Lines are not consumed: n counts everything received since the last clear(), and the whole list
// is returned. It can hold more than n lines, or fewer when the time runs out, so callers compare
// the result.
QList<QByteArray> BusPeer::waitLines(int n, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (m_lines.size() < n && !deadline.hasExpired()) {
        m_socket.waitForReadyRead(20);
        pump();
        QCoreApplication::processEvents();
    }
    return m_lines;
}

MonitorProcess::MonitorProcess()
{
    m_bin = m_dir.filePath(QStringLiteral("bin"));
    m_home = m_dir.filePath(QStringLiteral("home"));
    m_runtime = m_dir.filePath(QStringLiteral("run"));
    m_fakeBin = m_dir.filePath(QStringLiteral("fakebin"));
    m_record = m_dir.filePath(QStringLiteral("loaders.txt"));
    for (const QString &d : { m_bin, m_home, m_runtime, m_fakeBin, m_home + QStringLiteral("/Suporte") })
        QDir().mkpath(d);
    // A runtime directory is expected to be accessible to its owner only, and Qt checks this for
    // XDG_RUNTIME_DIR.
    QFile(m_runtime).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    for (const char *loader : { "ControlIdLoader", "HikvisionLoader", "IntelbrasLoader", "NiceFaceLoader" }) {
        // Each stand-in writes the program name first, then its arguments.
        const QString path = m_home + QLatin1Char('/') + QLatin1String(loader);
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        // Records are appended, one argument per line, and "--" closes each. Running
        // ControlIdLoader with the argument 5 adds the lines "ControlIdLoader", "5" and "--".
        f.write("#!/bin/sh\n{ echo " + QByteArray(loader) + "; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; echo --; } >> '"
                + m_record.toUtf8() + "'\n");
        // Closing writes out the buffered text; a script still open for writing may be refused by
        // the system when run.
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    setSilentAddresses({});
    m_ok = m_dir.isValid();
}

MonitorProcess::~MonitorProcess()
{
    // Runs before the members are destroyed, so the program has been told to end before its
    // temporary folder is removed.
    stop();
}

// Each call rewrites the whole script, so the new list replaces the earlier one, and it takes
// effect for a running monitor too. The last argument is taken as the target: a listed address
// exits with 1, any other goes to the real ping.
void MonitorProcess::setSilentAddresses(const QStringList &addresses)
{
    QFile f(m_fakeBin + QStringLiteral("/ping"));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QByteArray script = "#!/bin/sh\nfor a in \"$@\"; do last=\"$a\"; done\ncase \"$last\" in\n";
    for (const QString &a : addresses)
        script += "  " + a.toUtf8() + ") exit 1;;\n";
    // The absolute path matters: this script comes first in PATH, so a plain "ping" would call
    // itself again.
    script += "esac\nexec /usr/bin/ping \"$@\"\n";
    f.write(script);
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void MonitorProcess::setInstallSetting(const QString &key, const QString &value)
{
    // QSettings writes to disk when it is destroyed, so the value is in the file once this
    // returns.
    QSettings s(m_home + QStringLiteral("/Suporte/Instalacao.ini"), QSettings::IniFormat);
    s.beginGroup(QStringLiteral("Instalacao"));
    s.setValue(key, value);
}

QProcessEnvironment MonitorProcess::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMOR_HOME"), m_home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("PATH"), m_fakeBin + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    return env;
}

bool MonitorProcess::prepareProgram(const QString &dataSource)
{
    const QString target = m_bin + QStringLiteral("/Velmor_Monitor");
    // The program is copied once and then reused, since a second instance may be started while the
    // first runs from this file. The ini below is rewritten on each call.
    if (!QFile::exists(target)) {
        if (!QFile::copy(QStringLiteral(VELMOR_BIN_DIR "/Velmor_Monitor"), target))
            return false;
        QFile(target).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QFile ini(m_bin + QStringLiteral("/VelmorConfig.ini"));
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    ini.write("[VelmorConfig]\nEstacao=1\nBanco=MYSQL\nUsuario_DB=\nInstancia_DB=\"" + dataSource.toUtf8()
              + "\"\nProvider_DB=MSDASQL.1\nHabMensagens=N\n");
    return true;
}

bool MonitorProcess::start(const QString &dataSource, quint16 busPort, int timeoutMs)
{
    if (!prepareProgram(dataSource))
        return false;
    m_process.setProcessEnvironment(environment());
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(m_bin + QStringLiteral("/Velmor_Monitor"), {});
    if (!m_process.waitForStarted(5000))
        return false;
    QDeadlineTimer deadline(timeoutMs);
    // Prints what is known about the failure and returns false, so callers can return its result
    // directly. After a timeout the program is still running and stays so until stop() or the
    // destructor.
    auto report = [this] {
        qWarning("monitor: exit %d, stderr: %s", m_process.exitCode(), m_process.readAllStandardError().constData());
        const QDir logs(m_home + QStringLiteral("/LOG/Aplicacao"));
        for (const QString &f : logs.entryList(QDir::Files))
            qWarning("log: %s", qPrintable(readTextFile(logs.filePath(f))));
        return false;
    };
    while (!deadline.hasExpired()) {
        // The state is checked first because waitForFinished returns false for a process that has
        // already ended. While the program runs, the 100 ms wait also paces the probes.
        if (m_process.state() != QProcess::Running || m_process.waitForFinished(100))
            return report();
        QTcpSocket probe;
        // A completed connection is the sign of readiness. The bus briefly sees this probe as a
        // client, which is dropped at once.
        probe.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), busPort);
        if (probe.waitForConnected(200)) {
            probe.abort();
            return true;
        }
    }
    return report();
}

int MonitorProcess::startSecond(const QString &dataSource, QByteArray *stderrOut, int timeoutMs)
{
    // The second instance gets the same folders and environment as the first, while a separate
    // QProcess leaves the first one's state untouched.
    prepareProgram(dataSource);
    QProcess second;
    second.setProcessEnvironment(environment());
    second.start(m_bin + QStringLiteral("/Velmor_Monitor"), {});
    // A result of -1 means it did not end in time or never started; stderrOut is then left as it
    // was.
    if (!second.waitForFinished(timeoutMs)) {
        second.kill();
        second.waitForFinished();
        return -1;
    }
    if (stderrOut)
        *stderrOut = second.readAllStandardError();
    return second.exitCode();
}

void MonitorProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asks the program to end and kills it only if it is still there after 5 seconds.
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool regrasNoBarramento(BusPeer &bus)
{
    auto respondeu = [&bus] {
        // Looks through all lines kept by the peer, so an answer received earlier counts as well;
        // clear the peer first to demand a new one. The match is on the exact leading text,
        // including the order of the keys.
        for (const QByteArray &l : bus.lines())
            if (l.startsWith(R"({"json":"0099","client":"7")"))
                return true;
        return false;
    };
    for (int i = 0; i < 30 && !respondeu(); ++i) {
        bus.sendRaw(R"({"json":"0003","client":"7","progsol":"teste"})" "\r\n");
        // Runs the event loop, through which arriving data reaches the peer's lines, and ends
        // early on an answer. Thirty rounds of 2000 ms make the one-minute limit.
        QTest::qWaitFor(respondeu, 2000);
    }
    return respondeu();
}

} // namespace velmor::test
