#pragma once
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTime>
#include <nlohmann/json.hpp>

#include "TerminalHttp.h"

// The Control iD terminals' HTTP interface: a session opened by a login, then objects
// created, read and destroyed through ".fcgi" endpoints, every body one JSON object sent
// with POST. The loader, the monitor's driver, the daily cleanup and the visitor chain all
// talk to the terminals through this client and these bodies.

namespace velmor {

// ---- Conversions the bodies need -------------------------------------------------------

// "fff,ccccc" (three digits of facility code, a comma, five digits of card number) to the
// terminal's card value: facility x 2^32 + card number. Any other text gives 0 (no card).
qint64 wiegandToCard(const QString &wiegand);

// Seconds from 1970-01-01 00:00:00 to the given date at the given time of day, the local
// value counted as if it were universal time. 0 for an invalid date.
qint64 DateTimeToUnixBr(const QTime &time, const QDate &date);

// (days since 1899-12-30 - 25569) x 86400, rounded: for a time of day on 01/01/1970, its
// seconds since midnight. ok is false when the result does not fit 32 bits.
qint32 DateTimeToUNIXTimeFAST(const QDateTime &dateTime, bool *ok = nullptr);

// Seconds since midnight of a time of day (the form the time spans carry).
qint32 segundosDoDia(const QTime &time);

// ---- Bodies -----------------------------------------------------------------------------
// Built with the JSON writer in the key order the terminal expects; ids, values and times
// are whole numbers.
namespace ControlIdCorpo {
using Json = nlohmann::ordered_json;

QByteArray login(const QString &usuario, const QString &senha);
QByteArray hashSenha(const QString &senha);
QByteArray apagarUsuario(qint64 id);
QByteArray apagarTodosUsuarios();
QByteArray ultimoId(const QString &objeto);   // "cards" or "templates"
QByteArray papelAdministrador(qint64 idAdministrador);
// {"object":kind,"values":[rows]}
QByteArray criarObjetos(const QString &objeto, const Json &linhas);
// {"object":kind}: every row of a kind.
QByteArray lerObjetos(const QString &objeto);

// The largest body sent in one request. The terminals refuse bigger ones (2 MB on current
// firmware, 1 MB on the older one the makers also document); a batch of photos or
// fingerprints reaches that long before its row count.
inline constexpr qsizetype kLimiteCorpo = 1024 * 1024;

// The rows that name users (cards, templates, group links, roles), of one user or, for an id
// of 0 or less, of all: the terminals do not promise to take them along with their user, and
// refuse to remove a user they still name.
QList<QByteArray> apagarVinculosUsuarios(qint64 id);

// The fixed removals of the schedule rebuild.
QByteArray apagarGroups();
QByteArray apagarAccessRules();
QByteArray apagarGroupAccessRules();
QByteArray apagarTimeZones();
QByteArray apagarAccessRuleTimeZones();
QByteArray apagarPortalAccessRules();
// What still names the groups and time zones above 1: the users' links to those groups and
// the zones' time spans.
QByteArray apagarUserGroupsHorario();
QByteArray apagarTimeSpans();

struct ItemFace {
    qint64 userId = 0;
    QByteArray base64;
};
inline constexpr qint64 kTimestampFace = 1628727478;
// match: the terminal checks that the photo holds a face it can match (the visitor chain).
QByteArray faces(const QList<ItemFace> &itens, bool match = false);

// A body for an error line: password values replaced, long texts cut to limite characters.
QString paraLog(const QByteArray &corpo, int limite = 400);
} // namespace ControlIdCorpo

// Step indexes of the requests, with the command time-out the loader arms for each.
namespace ControlIdPasso {
enum : int {
    Login = 0,
    SessaoValida = 50,
    HashSenha = 11,
    ApagarPessoa = 18,
    ApagarVinculos = 19,
    LimparEquipamento = 220,
    Users = 12,
    UserRoles = 43,
    UserGroups = 13,
    UltimoCartao = 14,
    Cards = 15,
    UltimoTemplate = 16,
    Templates = 17,
    Faces = 51,
    ApagarGroups = 26,
    ApagarAccessRules = 28,
    ApagarGroupAccessRules = 29,
    ApagarTimeZones = 30,
    ApagarAccessRuleTimeZones = 32,
    ApagarPortalAccessRules = 33,
    ApagarUserGroupsHorario = 27,
    ApagarTimeSpans = 31,
    LerAccessRuleTimeZones = 34,
    EnviarGruposPessoas = 44,
    EnviarGroups = 35,
    EnviarAccessRules = 37,
    EnviarGroupAccessRules = 38,
    EnviarTimeZones = 39,
    EnviarAccessRuleTimeZones = 41,
    EnviarTimeSpans = 40,
    EnviarPortalAccessRules = 42,
};
// Seconds; 10 for a step not in the table.
int timeOut(int passo);
QString endpoint(int passo);
} // namespace ControlIdPasso

// The answer to one request, as the request-done handler reads it.
struct ControlIdResposta : RespostaHttp {
    ControlIdResposta() = default;
    explicit ControlIdResposta(const RespostaHttp &r) : RespostaHttp(r) {}
    // Status 200 with a body other than "{}": the only answer that counts as done.
    bool ok() const;
    // The body as a JSON object (null when it is not one).
    nlohmann::ordered_json objeto() const;
};

// One terminal's client on the shared request core: one request in flight at a time. A request
// handed over while another is in flight is refused (false) and nothing is sent. abortar()
// drops the request in flight: its late answer never reaches the handler.
class ControlIdSession : public QObject {
    Q_OBJECT
public:
    explicit ControlIdSession(QObject *parent = nullptr);
    ~ControlIdSession() override;

    QString cidIp;
    int cidPorta = 0;
    QString cidSession;
    int cidIndex = -1;
    int auxTimeOut = 10;
    QByteArray auxRequestAnt;   // body of the last request handed over (error output)

    // The terminal's port as stored: a value that is no integer counts as 0.
    void definirEquipamento(const QString &ip, const QString &porta);

    // "http://ip:port/endpoint", with "?session=" + session when asked.
    QString url(const QString &endpoint, bool comSessao) const;

    // Sends after the client's short pause (35 ms, as the terminals expect between requests).
    bool httpPost(int passo, const QString &endpoint, const QByteArray &corpo, bool comSessao);
    // The same with another method (the daily cleanup removes a user by PUT).
    bool enviar(int passo, const QByteArray &metodo, const QString &endpoint, const QByteArray &corpo, bool comSessao);
    // Credentials answered to an HTTP challenge of the terminal (the daily cleanup's login
    // goes with basic authentication); none by default.
    void setCredenciais(const QString &usuario, const QString &senha);
    bool ocupado() const { return m_emVoo; }
    void abortar();

    // Client time-out of one exchange (30 s) and the pause before each send.
    void setTimeoutCliente(int ms);
    void setPausaEnvioMs(int ms) { m_pausaMs = ms; }

    // The session member of a login answer ("" when missing).
    static QString sessaoDaResposta(const ControlIdResposta &r);

signals:
    void requestDone(const velmor::ControlIdResposta &resposta);

private:
    NucleoHttp *m_nucleo;
    quint64 m_geracao = 0;
    bool m_emVoo = false;   // from the hand-over, through the pause, to the answer
    int m_pausaMs = 35;
};

} // namespace velmor

Q_DECLARE_METATYPE(velmor::ControlIdResposta)
