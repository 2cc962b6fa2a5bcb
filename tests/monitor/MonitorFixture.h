#pragma once
#include "TestDb.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTcpSocket>
#include <QTemporaryDir>

namespace velmor::test {

// A TCP port that nothing listens on right now.
quint16 freePort();

// The seeded system database with the bus and rules ports set, station address fixed
// at 127.0.0.1 and no visitor control.
bool prepararBanco(const TestDatabase &db, quint16 busPort, quint16 rulesPort, QString *error);
// One enabled, active equipment of the given type.
bool inserirEquipamento(const TestDatabase &db, int id, int tipo, const QString &ip, const QString &descricao,
                        const QString &portaServer = QString(), bool habilitado = true);
bool pedirCargaTotal(const TestDatabase &db, int equipamento);
// The first column of the first row of a query as text; "<nada>" when it fails or finds nothing.
QString valorSql(const TestDatabase &db, const QString &sql);
// A process runs the program at that path.
bool programaRodando(const QString &programa);

// A client of the bus as the programs of the suite are: one socket, optionally from a
// chosen local address of 127.0.0.0/8; what arrives is split at CR LF.
class BusPeer {
public:
    explicit BusPeer(const QString &localAddress = QString());
    bool connectTo(quint16 port, int timeoutMs = 5000);
    // Connected and not dropped by the server within waitMs.
    bool staysConnected(int waitMs = 500);
    void sendRaw(const QByteArray &bytes);
    // Waits for n whole lines (each ended by CR LF); the lines without their CR LF.
    QList<QByteArray> waitLines(int n, int timeoutMs = 5000);
    // True when every byte received so far is made of lines ended by CR LF.
    bool onlyWholeLines() const { return m_buffer.isEmpty(); }
    QList<QByteArray> lines() const { return m_lines; }
    void clear() { m_lines.clear(); }
    QTcpSocket &socket() { return m_socket; }

private:
    void pump();
    QTcpSocket m_socket;
    QByteArray m_buffer;
    QList<QByteArray> m_lines;
};

// The real monitor program, started offscreen from a folder of its own (with its
// VelmorConfig.ini beside it) against a test database, with its own installation folder
// (stand-in loaders), runtime folder (lock file) and a stand-in ping that answers for
// every address but those listed as silent.
class MonitorProcess {
public:
    MonitorProcess();
    ~MonitorProcess();
    bool ok() const { return m_ok; }
    QString home() const { return m_home; }
    QString runtimeDir() const { return m_runtime; }
    QString recordFile() const { return m_record; }
    void setSilentAddresses(const QStringList &addresses);
    void setInstallSetting(const QString &key, const QString &value);

    // Starts a monitor and waits until its bus port answers (or it ends).
    bool start(const QString &dataSource, quint16 busPort, int timeoutMs = 20000);
    // Starts a further instance and waits for it to end; its exit code and error output.
    int startSecond(const QString &dataSource, QByteArray *stderrOut, int timeoutMs = 20000);
    QProcess &process() { return m_process; }
    QProcessEnvironment environment() const;
    void stop();

private:
    bool prepareProgram(const QString &dataSource);
    QTemporaryDir m_dir;
    QString m_bin, m_home, m_runtime, m_fakeBin, m_record;
    QProcess m_process;
    bool m_ok = false;
};

// The rules engine is on the bus once it answers a request of another station (station 7),
// asked again until it does, up to a minute: what it misses before it is connected is not
// kept for it.
bool regrasNoBarramento(BusPeer &bus);

} // namespace velmor::test
