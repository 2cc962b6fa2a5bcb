#pragma once
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>

#include <functional>
#include <memory>

namespace velmor {
class TdmValidacoes;
}

namespace velmor::monitor {

// What every window of the monitor reads from the main window: the program's database
// connection (dbConexao), the PARAMETROS row (qryMainParametros), the station's switches
// and the window message to the main window. The main window fills it at start-up; windows
// reach it through MonitorContext::instance() and never include the main window itself.
// Everything here belongs to the window thread.
class MonitorContext : public QObject {
    Q_OBJECT
public:
    explicit MonitorContext(QObject *parent = nullptr);
    ~MonitorContext() override;
    static MonitorContext *instance();

    // The main connection (opened by the main window). Work moved to another thread opens
    // its own connection with the same settings (connectionSettings()).
    QSqlDatabase db() const;
    void setConnectionName(const QString &name) { m_connection = name; }
    QString connectionName() const { return m_connection; }
    // Data source and user of the main connection, for a worker's own connection.
    QString dataSource() const { return m_dataSource; }
    QString dbUser() const { return m_dbUser; }
    void setConnectionSettings(const QString &dataSource, const QString &user)
    {
        m_dataSource = dataSource;
        m_dbUser = user;
    }

    // Parametros(): re-reads "SELECT * FROM PARAMETROS". On failure logs "Erro Sql" + CR +
    // the statement (site "jDE565", pop-up, red alert), ends the program and returns false.
    bool Parametros();
    // A column of the row as read last, by name; "" when NULL or unknown.
    QString parametro(const QString &coluna) const;
    // A column as the database holds it, for what a driver reads on every access event: the
    // value read within the last validadeParametroMs (by this call or by Parametros()) is
    // given as it is; an older one is re-read by one statement of that column only (the row
    // keeps the new value); failures as Parametros(). So a flag costs no statement per event,
    // and a change made on any station reaches the drivers within that interval.
    QString parametroAtual(const QString &coluna);
    void setValidadeParametroMs(int ms) { m_validadeParametroMs = ms; }
    const QSqlRecord &parametros() const { return m_parametros; }
    // Tests and the monitor's start-up may set the row without a database.
    void setParametros(const QSqlRecord &row) { m_parametros = row; }

    // What "ends the program" does (the main window installs it; default: exit(1)).
    void setFatalHandler(std::function<void(int)> handler) { m_fatal = std::move(handler); }
    void fatal(int exitCode);

    // Window message WM_USER+1 to the main window: handle is the sender's window handle
    // (WindowRegistry::handleOf), text a message such as "0032".
    void setCustomMessageHandler(std::function<void(qulonglong, const QString &)> handler)
    {
        m_customMessage = std::move(handler);
    }
    void HandleCustomMessage(qulonglong handle, const QString &text);

    // Globals of the main window.
    QString auxEstacao;        // the station number of VelmorConfig.ini ("1" by default)
    QString auxHabMensagens;   // "S" when alert pop-ups are allowed
    bool auxTemBravas = false; // family 2 among the enabled equipment (set on every pass)

private:
    QString m_connection;
    QString m_dataSource;
    QString m_dbUser;
    QSqlRecord m_parametros;
    std::unique_ptr<TdmValidacoes> m_dm; // statements of parametroAtual, on m_dmConexao
    int m_validadeParametroMs = 5000;
    QElapsedTimer m_relogio;
    qint64 m_linhaLidaEm = -1;              // m_relogio's time of the last whole-row read
    QHash<QString, qint64> m_colunaLidaEm;  // and of each column's own read
    QString m_dmConexao;
    std::function<void(int)> m_fatal;
    std::function<void(qulonglong, const QString &)> m_customMessage;
};

} // namespace velmor::monitor
