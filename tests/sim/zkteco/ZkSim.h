#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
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
    QByteArray data;         // the Date header, empty when the answer had none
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

// A ZKTeco access terminal in push mode, as strict as the maker documents it.
//
// It registers (POST /iclock/registry with its options, "RegistryCode=" back), asks for its
// settings with an empty POST /iclock/push and keeps what it is told (a documented PushProtVer
// and a SessionID are required), then sends its session token as a cookie on every request.
// It polls /iclock/getrequest, takes the command lines of the answer ("C:<id>:<command>";
// further records of a data command on the following lines), applies them to its own store
// and posts every result to /iclock/devicecmd as ID, Return and CMD. Field names are taken
// exactly: an unknown name is ignored, as the terminal does (" user CardNo" is no card).
// Its access events wait in a queue that goes up to /iclock/cdata?table=rtlog, several a
// post, and stay there until the server answers "OK"; a restart sends the last batch again.
// Every answer must carry a Date header (answers without one are counted), and every upload
// answer must be the documented one (others are counted).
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
    QMap<QString, QString> templates;                    // "pin|Type|No|Index" -> Tmp
    QMap<QString, QByteArray> fotos;                     // pin -> photo bytes
    QMap<QString, QString> opcoes;
    QMap<QString, QString> configuracao;                 // what /iclock/push answered
    int aberturas = 0;                                   // door openings by CONTROL DEVICE

    // ---- What it saw ----
    QStringList comandos;        // every command taken, in order (records joined by LF)
    QList<QPair<qint64, int>> resultados;   // id and Return of every result posted
    QList<qint64> idsRepetidos;  // command ids it had already been given
    int polls = 0;
    int uploads = 0;             // rtlog posts, re-sends included
    int respostasSemData = 0;
    QStringList respostasForaDoPadrao;   // upload answers the documentation does not give
    QString falhaRegistro;

    // ---- Script ----
    int intervaloPollMs = 50;
    bool silencioso = false;     // takes commands but posts no results
    bool estrito = true;         // deleting a user it does not hold is refused with -27
    QString cmdResultado;        // CMD of the results; empty: the command's first word
    // The next command whose text holds the key is refused with the code (once per entry).
    QList<QPair<QString, int>> recusas;

    // ---- Requests ----
    ZkPedido *enviar(const QByteArray &metodo, const QString &caminho, const QString &consulta,
                     const QByteArray &corpo = QByteArray(), const QByteArray &contentType = "text/plain");
    // Runs the event loop until the answer (or the time-out); the answer stays the sim's.
    static bool esperar(ZkPedido *p, int timeoutMs = 10000);
    ZkPedido *get(const QString &caminho, const QString &extra = QString());
    // Registration and settings, as the terminal does after it starts; false (and
    // falhaRegistro) when a step is not answered as documented.
    bool registrar();
    bool registrado() const { return !m_token.isEmpty(); }
    void iniciarPolls();
    void pararPolls();
    bool pollando() const { return m_tmPoll.isActive(); }

    // One access record in the terminal's upload form.
    static QByteArray registroEvento(const QDateTime &hora, const QString &pin, const QString &cardno,
                                     const QString &evento, const QString &verifytype);
    // An on-line authorisation ("device" is the only kind the terminal sends).
    ZkPedido *autorizar(const QString &pin, const QString &cardno, const QString &verifytype, const QDateTime &hora,
                        bool formulario = false);
    // True when an authorisation answer grants and its control line opens door 1.
    static bool abrePorta(const QString &resposta);
    // Events: queued, and posted with the next poll (or at once by enviarEventos); each stays
    // queued until an "OK" comes back.
    void registrarEvento(const QString &pin, const QString &cardno, const QString &evento, const QString &verifytype,
                         const QDateTime &hora = QDateTime::currentDateTime());
    ZkPedido *enviarEventos();
    int eventosPendentes() const { return int(m_eventos.size()); }
    // A restart: the last acknowledged batch goes again with the device-start record.
    void reiniciar();
    // One upload posted at once, outside the queue (the answer is the caller's to check).
    ZkPedido *rtlog(const QString &pin, const QString &cardno, const QString &evento, const QString &verifytype,
                    const QDateTime &hora, bool formulario = false);
    ZkPedido *rtstate();
    ZkPedido *enviarDigital(const QString &pin, const QString &dedo, const QString &tmp, const QString &valido = "1");
    ZkPedido *enviarPalma(const QString &pin, const QStringList &tmps, const QString &tipo = "8");

signals:
    void comandoAplicado(const QString &linha, int codigo);

private:
    void poll();
    void pedirComandos();
    void executar(QStringList linhas, QList<QByteArray> feitos);
    int aplicar(const QString &comando, QStringList *fotosPendentes);
    void postarResultados(const QList<QByteArray> &feitos);
    void proximoPoll();
    void conferirUpload(ZkPedido *p, const QString &esperado);

    QString m_serial;
    QHostAddress m_endereco;
    quint16 m_porta;
    QTimer m_tmPoll;
    bool m_ocupado = false;
    bool m_ativo = false;
    QString m_codigoRegistro, m_token;
    QSet<qint64> m_ids;
    QList<QByteArray> m_eventos, m_ultimoLote;
    int m_emVoo = 0;   // records of the queue in the upload under way
};

} // namespace velmor::sim
