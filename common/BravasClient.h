#pragma once
#include "TerminalHttp.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// The Bravas controllers' REST interface (HTTPS, paths under "/portaria/v1/bravas/"): clock,
// schedule groups, users with their credentials, the biometric synchronisation and the list
// of access names. One request in flight per client; basic credentials answered to the
// controller's challenge. The controllers carry self-signed certificates: each controller's
// certificate is pinned by its SHA-256 on the first answer and stored with the equipment; a
// different certificate afterwards is refused (and logged) until an operator clears the
// stored value.

namespace velmor {

namespace BravasPath {
inline const QString DeviceInfo = QStringLiteral("/portaria/v1/bravas/config/device-info");
inline const QString Clock = QStringLiteral("/portaria/v1/bravas/config/clock/");
inline const QString Group = QStringLiteral("/portaria/v1/bravas/config/group/");
inline const QString User = QStringLiteral("/portaria/v1/bravas/config/user/");
inline const QString Biometric = QStringLiteral("/portaria/v1/bravas/biometric");
inline const QString Access = QStringLiteral("/portaria/v1/bravas/config/access/");
} // namespace BravasPath

// The step a request carries (the loader's state machine reads it back from the answer).
namespace BravasPasso {
inline constexpr int GetSession = 0;
inline constexpr int DelUser = 1;
inline constexpr int AddFace = 6;
inline constexpr int DelAllUser = 7;
inline constexpr int AddTotalUser = 8;
inline constexpr int DataHora = 9;
inline constexpr int DelHorario = 12;
inline constexpr int AddHorario = 13;
inline constexpr int SyncPessoa = 15;
inline constexpr int SyncTotal = 16;
} // namespace BravasPasso

// The request bodies, in the controllers' own key order and spacing; every inserted value is
// written as an escaped JSON string.
namespace BravasCorpo {
// A value as a JSON string, quotes included.
QByteArray texto(const QString &valor);
// Quoted values joined by commas ("" for none).
QByteArray lista(const QStringList &valores);

QByteArray relogio(const QDateTime &agora);
QByteArray apagarGrupo(const QString &nome, const QString &uuid);

struct Grupo {
    QString nome, uuid;
    QString inicio, fim;     // "hh:nn"
    QStringList dias;        // "Sunday" .. "Saturday"
    QStringList acessos;     // access names of the controller
};
QByteArray adicionarGrupo(const Grupo &g);

QByteArray apagarUsuario(const QString &uuid);
QByteArray apagarTodos();

struct Veiculo {
    QString placa, marca, modelo, cor;
    QString tipo;    // "Tag" or "Controle remoto"
    QString valor;
};
struct Usuario {
    QString nome, uuid;
    QStringList tags, remotes, groups;
    QList<Veiculo> veiculos;
    QByteArray fotoBase64;   // empty for none
    QStringList readers;
};
QByteArray adicionarUsuario(const Usuario &u);

QByteArray sincronizar();
QByteArray statusBiometria();
QByteArray listaAcessos();
} // namespace BravasCorpo

// biometric.info.status of an answer; "" when the answer is no object or lacks a member.
QString statusBiometria(const QByteArray &resposta);
// config.accesses of an access-list answer, each element's string value; ok false when the
// answer holds no such array.
QStringList acessosBravas(const QByteArray &resposta, bool *ok = nullptr);

class BravasClient : public QObject {
    Q_OBJECT
public:
    enum class Tipo { Json, Xml };
    static constexpr int kTimeoutCarga = 30000;
    static constexpr int kTimeoutDriver = 3000;

    explicit BravasClient(QObject *parent = nullptr);

    // The program name and call-site of the refusal log line ("Carga_BRAVAS", "btnBravas", ...).
    void setPrograma(const QString &programa) { m_programa = programa; }
    void setTimeoutCliente(int ms) { m_nucleo.setTimeoutCliente(ms); }

    // The controller of the next requests: address, port and the device web credentials.
    // conexao and idEquipamento name where its pinned certificate is kept (EQUIPAMENTOS of that
    // connection); the stored value is read here, so a value cleared by an operator counts
    // from the next configuration on.
    void configurar(const QString &ip, const QString &porta, const QString &usuario, const QString &senha,
                    const QString &conexao, qint64 idEquipamento);
    // The pinned certificate in use (lower-case hex SHA-256; empty: pinned on the next answer).
    QByteArray certificadoFixado() const { return m_fixado; }

    QString url(const QString &path) const;
    // Sends one request; false (nothing sent) while another is in flight or for a method
    // other than GET, PUT and POST.
    bool enviar(int passo, const QByteArray &metodo, const QString &path, const QByteArray &corpo,
                Tipo tipo = Tipo::Json);
    void abortar() { m_nucleo.abortar(); }
    bool ocupado() const { return m_nucleo.ocupado(); }

    QString ultimaUrl;
    QByteArray ultimoCorpo;

    // Reads and writes the pinned certificate of an equipment row.
    static QByteArray lerCertificado(const QString &conexao, qint64 idEquipamento, bool *ok = nullptr);
    static bool gravarCertificado(const QString &conexao, qint64 idEquipamento, const QByteArray &sha256);

signals:
    void requestDone(const velmor::RespostaHttp &resposta);
    // The controller's certificate was stored as its pin.
    void certificadoGravado(qint64 idEquipamento, const QByteArray &sha256);

private:
    QString verificar(const QByteArray &sha256);
    void concluido(const RespostaHttp &r);

    NucleoHttp m_nucleo;
    QString m_base;
    QString m_programa = QStringLiteral("BravasClient");
    QString m_conexao;
    qint64 m_idEquipamento = 0;
    QByteArray m_fixado;
    bool m_pinoLido = true;
};

} // namespace velmor
