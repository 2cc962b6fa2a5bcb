#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class QTcpSocket;

namespace velmor::sim {

// One HTTP exchange of the simulated terminal: a request on a connection of its own from the
// terminal's address, its answer read by Content-Length.
class ZkPedido : public QObject {
    Q_OBJECT
public:
    int status = 0;          // 0 while waiting, -1 when the connection failed
    QByteArray corpo;
    QByteArray contentType;
    bool terminado() const { return status != 0; }
signals:
    void terminou();

private:
    friend class ZkSim;
    QTcpSocket *m_socket = nullptr;
    QByteArray m_bruto;
    void ler();
    void falhar();
};

// A ZKTeco terminal in push mode, as strict as the real one: it registers, polls for commands
// at a set interval, applies every command line to its own store (users, cards, passwords,
// authorisations, time zones, templates, photos fetched from the URL given, options) and
// answers each result with ID, Return and CMD; it posts on-line authorisations, real-time
// events, panics and template uploads, form-encoded or not. Refusals, silence and stopped
// polls are scripted.
class ZkSim : public QObject {
    Q_OBJECT
public:
    ZkSim(const QString &serial, const QString &endereco, quint16 portaServidor, QObject *parent = nullptr);
    ~ZkSim() override;

    QString serial() const { return m_serial; }
    QString endereco() const { return m_endereco.toString(); }
    void setPortaServidor(quint16 p) { m_porta = p; }

    // ---- The terminal's own store ----
    QMap<QString, QMap<QString, QString>> usuarios;      // pin -> CardNo, Password, Name, Privilege
    QMap<QString, QMap<QString, QString>> autorizacoes;  // pin -> AuthorizeTimezoneId, AuthorizeDoorId
    QMap<QString, QMap<QString, QString>> fusos;         // TimezoneId -> ranges
    QMap<QString, QString> templates;                    // "pin|Type|Index" -> Tmp
    QMap<QString, QByteArray> fotos;                     // pin -> photo bytes
    QMap<QString, QString> opcoes;

    // ---- What it saw ----
    QStringList comandos;        // every command line taken, in order
    QList<QPair<qint64, int>> resultados;   // id and Return of every result posted
    int polls = 0;

    // ---- Script ----
    int intervaloPollMs = 50;
    bool silencioso = false;     // takes commands but posts no results
    QString cmdResultado = QStringLiteral("DATA");
    // The next command whose text holds the key is refused with the code (once per entry).
    QList<QPair<QString, int>> recusas;

    // ---- Requests ----
    ZkPedido *enviar(const QByteArray &metodo, const QString &caminho, const QString &consulta,
                     const QByteArray &corpo = QByteArray(), const QByteArray &contentType = "text/plain");
    // Runs the event loop until the answer (or the time-out); the answer stays the sim's.
    static bool esperar(ZkPedido *p, int timeoutMs = 10000);
    ZkPedido *get(const QString &caminho, const QString &extra = QString());
    // GET /iclock/registry and /iclock/push; true when both answered 200.
    bool registrar();
    void iniciarPolls();
    void pararPolls();
    bool pollando() const { return m_tmPoll.isActive(); }

    static QByteArray corpoEvento(const QDateTime &hora, const QString &pin, const QString &cardno,
                                  const QString &evento, const QString &verifytype);
    ZkPedido *autorizar(const QString &authType, const QString &pin, const QString &cardno, const QString &verifytype,
                        const QDateTime &hora, bool formulario = false);
    ZkPedido *rtlog(const QString &pin, const QString &cardno, const QString &evento, const QString &verifytype,
                    const QDateTime &hora, bool formulario = false);
    ZkPedido *enviarDigital(const QString &pin, const QString &dedo, const QString &tmp, const QString &valido = "1");
    ZkPedido *enviarPalma(const QString &pin, const QStringList &tmps, const QString &tipo = "8");

signals:
    void comandoAplicado(const QString &linha, int codigo);

private:
    void poll();
    void executar(const QString &linha);
    int aplicar(const QString &comando, QStringList *fotosPendentes);
    void postarResultado(qint64 id, int codigo);
    void proximoPoll();

    QString m_serial;
    QHostAddress m_endereco;
    quint16 m_porta;
    QTimer m_tmPoll;
    bool m_ocupado = false;
    bool m_ativo = false;
};

} // namespace velmor::sim
