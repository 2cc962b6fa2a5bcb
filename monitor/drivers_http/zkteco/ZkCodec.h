#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

namespace velmor::zkteco {

// The texts of the ZKTeco push protocol as the monitor writes and reads them: command lines,
// template records, answers and the bodies the terminals post. Pure: no sockets, no database.

inline const QString CRLF = QStringLiteral("\r\n");
inline const QString TAB = QStringLiteral("\t");
// Records of one data command are joined by line feeds, each record without its table's name.
inline const QString LF = QStringLiteral("\n");

// Ids of the full-load and option commands.
namespace Cmd {
constexpr int Opcoes = 9999991, Digital = 9999992, Palma = 9999993, IdCardStyle = 9999994, Horario = 9999995,
              Facial = 9999996, Autorizacao = 9999997, Usuario = 9999998, ApagaUsuarios = 9999999;
}
inline bool idDeCarga(qint64 id) { return id >= Cmd::Opcoes && id <= Cmd::ApagaUsuarios; }

// A body posted to /iclock/cdata: tabs and line ends separate name=value pairs; the name is
// the text before the first "=". The first of two pairs of the same name is kept, as the
// reading of the JSON object the system builds from such a body would give.
QMap<QString, QString> lerCampos(const QString &corpo);
// A body of name=value pairs split at "&" (one command result).
QMap<QString, QString> lerPares(const QString &corpo);
// The non-empty lines of a body (LF or CR LF): one record, or one result, each.
QStringList linhas(const QString &corpo);

// ((year - 2000) * 372 + (month - 1) * 31 + day - 1) * 86400 + seconds of the day.
quint32 ConvertDateTimeToZkDateTime(const QDateTime &dt);

// "-0300" for -180 minutes.
QString textoFuso(int minutos);

// Every value after "Password=" replaced by asterisks, for whatever is shown or logged.
QString mascararSenha(const QString &texto);

// ---- Command lines -----------------------------------------------------------------------
QString Criar_Usuario(const QString &auxOperacao, qint64 auxCmd, const QString &auxCartao, const QString &auxPin,
                      const QString &auxPass, const QString &auxNome, const QString &auxPriv);
// A user off the terminal, with everything of theirs: the terminal keys users by Pin alone.
QString apagarUsuario(qint64 auxCmd, const QString &auxPin);
QString Excluir_Authorizacao(const QString &auxOperacao, qint64 auxCmd, const QString &auxPin);
QString Criar_Authorizacao(const QString &auxOperacao, qint64 auxCmd, const QString &auxPin,
                           const QString &AuthorTimeZone, const QString &AuthorDoorId);
QString biophotoUpdate(const QString &pin);   // the record of a photo fetched from /iclock/img
QString Criar_Facial(const QString &auxOperacao, qint64 auxCmd, const QString &auxPin);

// Template records; each ends with LF. A fingerprint record's No is the finger (0 to 9), its
// Index the template of that finger (one each).
QString registroDigital(const QString &pin, int dedo, const QString &tmp);
QString registroPalma(const QString &pin, int indice, const QString &tmp);

// Time zone line: the ranges of one zone, 7 weekdays (Sunday first) x 3 ranges.
QString linhaFaixaHorario(const QString &zona, const qint64 faixas[7][3]);
QString linhaFaixaLivre();   // zone 1, any time

// The option line of a terminal mode ("1", "2", "3"); empty for any other mode.
QString linhaOpcoes(const QString &modo, int fusoMinutos);

// ---- Answers ------------------------------------------------------------------------------
QString respostaPush(int sessao);
QString respostaRtdata(const QDateTime &agora, int fusoMinutos);
// The answer to an on-line authorisation ("SUCCESS", "FAILED", "TIMEOUT").
QString respostaAutorizacao(const QString &resultado, const QDateTime &hora, const QString &pin,
                            const QString &cardno, const QString &event, const QString &verifytype);

// ---- Events -------------------------------------------------------------------------------
// The credential type and code looked up for a verify type; false for an unknown one.
bool tipoPorVerificacao(const QString &verifytype, const QString &cardno, QString *tipo, QString *codigo);
// A passage under duress (password or fingerprint): a panic.
bool eventoDeCoacao(const QString &evento);
// The critique of an event number (the panic check taken before); empty: not recorded (the
// terminal's and door's own states).
// *desconhecido is set for an event the table does not know ("OF").
QString criticaDoEvento(const QString &evento, bool panico, bool *desconhecido = nullptr);
// The credential type of an on-line authorisation kind; empty for none.
QString tipoPorAutorizacao(const QString &authType);

// A palm upload: the five records of its body, each as its name=value fields.
QList<QMap<QString, QString>> Quebra_Palma(const QString &corpo);

// A command line taken apart: id and the command text; false when it is no "C:<id>:" line.
bool partirComando(const QString &linha, qint64 *id, QString *comando);

} // namespace velmor::zkteco
