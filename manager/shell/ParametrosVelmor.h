#pragma once
#include <QDateTime>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace velmor {

// The rules of the parameters screen without its window: the checks made as the operator
// leaves a field, the save of the row, and the start-up entry of the heartbeat watcher.
namespace ParametrosVelmor {

// A dotted IPv4 address (the shared check).
bool ipValido(const QString &text);
// The gateway is kept without its last part: two dots, and with ".1" a valid address.
bool gatewayValido(const QString &text);
// A device user or password: only its digits are kept; at least 6 of them.
QString apenasDigitos(const QString &text);
bool seisDigitos(const QString &text);

inline const QString msgIpInvalido = QStringLiteral("IP Inválido!");
inline const QString msgGateway =
    QStringLiteral("Gateway invalido, favor inserir o Gateway conforme Exemplo! 192.168.0");
inline const QString msgUsuarioLocal = QStringLiteral("Informe um usuário com 6 números!");
inline const QString msgSenhaLocal = QStringLiteral("Informe uma senha com 6 números!");

// How a column of the screen is stored.
enum class Tipo { Texto, Inteiro, Hora };
struct Coluna {
    QString nome;
    Tipo tipo;
};

// Writes the screen's columns of the PARAMETROS row (values as the screen holds them: text,
// empty for NULL in number columns, "hh:mm" for times) with the audit columns. The device
// passwords are not among them: they are written encrypted on their own.
bool gravarLinha(const QSqlDatabase &db, const QList<Coluna> &colunas, const QMap<QString, QString> &valores,
                 int operador, QString *sql);

// The start-up entry of the heartbeat watcher (the desktop's autostart folder).
QString pastaAutostart();
QString arquivoHeartBeat();
// Operation "I" (any case) writes the entry for caminho, "E" deletes it; anything else shows
// "Opção I ou E invalida!" and fails.
bool GravaRegistro(const QString &operacao, const QString &caminho, const QString &nomeValor);
// "Registrar Heart Beat" / "Remover Heart Beat" with their questions and messages.
void registrarHeartBeat();
void removerHeartBeat();

} // namespace ParametrosVelmor

} // namespace velmor
