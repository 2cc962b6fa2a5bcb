#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

// The Nice tag antenna's frames: bytes <-> values. Pure code, no sockets, no database.
//
// A frame is "STX" | length (n + 12, big-endian) | command (big-endian) | n data bytes |
// checksum (little-endian: 16-bit sum of length, command and data) | "ETX". In a reply the
// first data byte is the status. The antenna's keep-alive is the two letters "KS" between
// frames.
namespace velmor::antena {

inline constexpr int kTamanhoMaximo = 1460;   // largest frame handled (n at most 1,448)
inline constexpr int kTamanhoMinimoResposta = 13;

namespace Cmd {
inline constexpr quint16 LogAoVivo = 0x306;
inline constexpr quint16 AcertarRelogio = 0x30A;
inline constexpr quint16 LerSetup = 0x30D;
inline constexpr quint16 GravarSetup = 0x30E;
inline constexpr quint16 ApagarTodas = 0x317;
inline constexpr quint16 ApagarTag = 0x319;
inline constexpr quint16 AdicionarTag = 0x31A;
inline constexpr quint16 RegistroTag = 0x31D;
inline constexpr quint16 LerLogs = 0x320;
inline constexpr quint16 MarcarLidos = 0x321;
} // namespace Cmd

// The 16-bit sum of n bytes, wrapping at 65,536.
quint16 calcChecksum(const char *p, qsizetype n);
// A request frame with the given data.
QByteArray montarQuadro(quint16 comando, const QByteArray &dados = {});
// The command code of a valid received frame (at least 13 bytes, markers, length field equal
// to the size, checksum), -1 otherwise.
int CheckWeGoReceivedFrame(const QByteArray &quadro);

// A checked reply: its code, status (data byte 0) and its own data (after the status).
struct Resposta {
    quint16 comando = 0;
    quint8 status = 0;
    QByteArray dados;
};
std::optional<Resposta> lerResposta(const QByteArray &quadro);

// The form in which a frame travels through the window's request queue:
// {"arrayData":[bytes...],"equipamento":"<antenna>","tamanho":<size>}.
QString ArrayToJson(const QString &auxEquipamento, const QByteArray &quadro);
// The frame (at most 1,460 bytes) and its antenna; nothing when the text is no such object.
struct QuadroFila {
    QByteArray quadro;
    int equipamento = 0;
};
std::optional<QuadroFila> JsonToArray(const QString &json);
// The queued form of a request built here ("equipamento" "1").
QString Cria_Comando_Antena_json(quint16 comando, const QByteArray &dados = {});

// ---- Command data --------------------------------------------------------------------------

// User id (the credential's ID_CODIGO_DSP) as 40 bits big-endian: the delete-one data.
QByteArray dadosApagar(qint64 usuario);
// The 32-byte add-tag record: user id, the first 10 characters of the name (low byte of each),
// the code padded on the left with "0" to 32 hexadecimal digits read as 16 bytes (a pair that
// is not hexadecimal gives 0), group.
QByteArray registroTag(qint64 usuario, const QString &nome, const QString &codigo, quint8 grupo = 0);
// Set clock: day, month, year modulo 100, hour, minute, second as plain numbers (not BCD).
QByteArray dadosRelogio(const QDateTime &quando);
// Read logs from the running count: count high, count low, 0.
QByteArray dadosLerLogs(int contador);
// Mark logs read: the low 16 bits of the count, big-endian.
QByteArray dadosMarcarLidos(int quantidade);

// ---- Log records -----------------------------------------------------------------------------

inline constexpr int kTamanhoRegistro = 14;
inline constexpr int kRegistrosPorPagina = 80;

struct RegistroLog {
    quint8 tipo = 0;
    quint8 acesso = 0;     // bits 0 to 5 of byte 1
    bool lido = false;     // bit 7 of byte 1
    QString data;          // dd/mm/20yy from the BCD bytes
    QString hora;          // hh:mm:ss from the BCD bytes
    qint64 usuario = 0;    // 40 bits big-endian, 0 when no user
    QString usuarioTexto() const { return usuario == 0 ? QString() : QString::number(usuario); }
};
// One 14-byte record (fewer bytes: nothing).
std::optional<RegistroLog> lerRegistro(const QByteArray &bytes14);
QString rtagLogType(quint8 tipo);
QString rtagAccessType(quint8 acesso);   // the same table serves live logs (TagAccessType)
inline QString TagAccessType(quint8 acesso) { return rtagAccessType(acesso); }

// A live log's data (after the status): two bytes the window does not use, then a record.
std::optional<RegistroLog> QuebraRealtimeLog(const QByteArray &dados);

// A page of logs (data after the status): three unused bytes, then up to 80 records; a record
// whose first byte is 0xFF ends the logs. cheia: the page held 80 records (more may follow).
struct PaginaLogs {
    QList<RegistroLog> registros;
    bool cheia = false;
};
PaginaLogs addLogsToList(const QByteArray &dados);

// ---- Set-up block ------------------------------------------------------------------------------

// The antenna's 8-byte set-up as list positions and boxes; -1 is a list without a selection,
// which sets every bit of its field.
struct Setup {
    int buzzer = -1;        // "1".."5" at positions 0..4
    int wiegandSaida = -1;  // 26, 34, 66 bits
    bool grupos = false;
    int idioma = -1;
    int canal = -1;         // RF channel, read only on the tab
    bool logTempoReal = false;
    bool buzzerSensor = false;
    int memoriaWiegand = -1; // TID, EPC
    bool enviarNaoCadastrada = false;
    bool validacao24 = false;
    int tempoRele = -1;     // lists holding "Off" only
    int sensorPorta = -1;
    int passback = -1;
    int potencia = 0;       // "1".."16" at positions 0..15
};
void SetValueBits(quint8 val, quint8 &dest, quint8 mask);
// idxToLevel: list position to power code; otherwise code to position.
int setGetPowerLevel(int idxLevel, bool idxToLevel);
QByteArray gravarSetup(const Setup &s);
// From the 8 data bytes; a position a list does not hold reads as -1.
Setup lerSetup(const QByteArray &bytes8);

// ---- Reassembly --------------------------------------------------------------------------------

// Cuts one connection's byte stream into frames and keep-alives. Joined frames are split, a
// split frame waits for its remaining bytes, and anything that is neither (a wrong marker,
// length or checksum) is logged and skipped up to the next valid start, so no reply is lost
// and none is invented.
class Montador {
public:
    struct Item {
        bool keepAlive = false;
        QByteArray quadro;
    };
    QList<Item> adicionar(const QByteArray &bytes, QStringList *descartes = nullptr);
    // The line fell silent with bytes pending: they cannot be the start of a frame still on
    // its way. The first byte is dropped and the cut goes on until nothing is pending.
    QList<Item> expirar(QStringList *descartes = nullptr);
    qsizetype pendentes() const { return m_buffer.size(); }
    void limpar() { m_buffer.clear(); }

private:
    QList<Item> cortar(QStringList *descartes, bool expirando);
    QByteArray m_buffer;
};

} // namespace velmor::antena

Q_DECLARE_METATYPE(velmor::antena::Setup)
