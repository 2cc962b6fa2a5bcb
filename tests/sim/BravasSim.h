#pragma once
#include "SimHttpServer.h"

#include <QMap>
#include <QSet>
#include <QStringList>
#include <nlohmann/json.hpp>

namespace velmor::sim {

// A Bravas controller on 127.0.0.N: HTTPS with a self-signed certificate that a test can
// swap, basic credentials, and the REST interface under "/portaria/v1/bravas/" on its own
// state: clock, schedule groups, users with their tags, remotes, groups, vehicles, picture
// and readers, a biometric synchronisation that stays busy for a scripted number of polls,
// and the access names. Each path takes only its method and content type; a body that is no
// JSON object or names an action the path does not know is answered 400, as is an add user
// whose uuid the controller already holds or whose tags are not text. Answers can be
// scripted per action (400, 500, hang, close) on top of the path scripts of SimHttpServer.
// The controllers push their events to the monitor over plain HTTP from their own address
// (pushEvento).
class BravasSim : public QObject {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    struct Grupo {
        QString nome, inicio, fim;
        QStringList dias, acessos;
        Json corpo;
    };
    struct Usuario {
        QString nome;
        QStringList tags, remotes, groups, readers;
        Json veiculos;
        QByteArray foto;   // decoded picture; empty for none
        Json corpo;
    };

    explicit BravasSim(QObject *parent = nullptr);

    bool listen(const QHostAddress &address, quint16 port = 0);
    SimHttpServer &http() { return m_http; }
    quint16 port() const { return m_http.port(); }
    void setCredenciais(const QString &usuario, const QString &senha);
    // A new self-signed certificate from the next connection on; open connections are cut.
    void trocarCertificado();
    QByteArray certificadoSha256() const { return m_cert.sha256(); }

    // The next `vezes` requests of this action ("addUser", "deleteGroup", "setClock", "sync",
    // "status", "getAccessList", "deviceInfo", ...) get this answer and change nothing.
    void scriptAcao(const QString &acao, const SimAnswer &resposta, int vezes = 1);
    void limparScripts() { m_scripts.clear(); }
    // An add user of this uuid is refused (400).
    void recusarUsuario(const QString &uuid) { m_recusados.insert(uuid); }
    void limparRecusas() { m_recusados.clear(); }
    // The next sync leaves the synchronisation busy for this many status answers.
    void setPollsOcupado(int n) { m_pollsOcupado = n; }
    // What the next sync and status answers carry as biometric.info, one object each, in
    // order ({"status":"running"}, then {"status":"finished","data":{"results":[...]}}, ...);
    // once they run out, the controller's own Busy and Idle.
    void scriptSync(const QList<Json> &infos) { m_infosSync = infos; }

    QString data, hora;              // as the last set clock gave them
    QMap<QString, Grupo> grupos;     // by uuid
    QMap<QString, Usuario> usuarios; // by uuid
    QStringList acessos;             // the access list the controller answers
    int sincronizacoes = 0;          // sync commands taken
    QStringList acoes;               // every action taken, in order ("deviceInfo" for the GET)

    // Sends an event to the monitor's event server from this controller's address.
    std::shared_ptr<SimEnvio> pushEvento(const QHostAddress &host, quint16 port, const QByteArray &corpo,
                                         std::function<void(const SimEnvio &)> aoTerminar = {});
    // An event body as the controllers push it.
    struct Evento {
        QString acesso, nome, tipo = QStringLiteral("Acesso"), resultado = QStringLiteral("Sucesso"), info,
                                  detalhe = QStringLiteral("Lado externo");
        QString userUuid;   // empty: left out
        QDateTime quando = QDateTime::currentDateTime();
        QString dado;
    };
    static QByteArray evento(const Evento &e);

private:
    SimAnswer handle(const SimRequest &r);
    SimAnswer acao(const QString &acao, const Json &config, const Json &corpo);

    SimHttpServer m_http;
    SimCertificado m_cert;
    QMap<QString, QList<QPair<SimAnswer, int>>> m_scripts;
    QSet<QString> m_recusados;
    int m_pollsOcupado = 0;
    QList<Json> m_infosSync;
    int m_ocupado = 0;
};

} // namespace velmor::sim
