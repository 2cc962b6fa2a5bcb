#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The Guarita module's frames: bytes <-> values. Pure code, no sockets, no database.
//
// A frame is 00 | command | data ... | checksum, the checksum being the sum of every byte
// before it, modulo 256, in both directions. The monitor writes its commands as upper-case
// hexadecimal text without the checksum ("0026"); the module's frames are known by their
// command byte and their length.
namespace velmor::guarita {

// Two upper-case hexadecimal digits: the byte sum of the text's pairs, modulo 256; "00" for a
// text of fewer than two bytes; nothing when a pair is not hexadecimal.
std::optional<QString> CheckSum(const QString &auxHexa);
// The command text with its checksum, as the bytes that go on the wire; nothing when the
// text is not made of hexadecimal pairs.
std::optional<QByteArray> montarQuadro(const QString &semChecksum);
// Byte sum modulo 256 of the first n bytes.
quint8 somaBytes(const QByteArray &bytes, qsizetype n);
qint64 hex2dec(const QString &hexa);

// The received frame as the handlers name it: entry k (from 1) is the k-th byte as two
// upper-case hexadecimal digits.
class Bytes {
public:
    explicit Bytes(const QByteArray &raw) : m_raw(raw) {}
    QString B(int k) const; // "" outside the frame
    quint8 v(int k) const { return k >= 1 && k <= m_raw.size() ? quint8(m_raw[k - 1]) : 0; }
    int size() const { return int(m_raw.size()); }
    QString hex(int from, int to) const; // Bfrom .. Bto joined
    const QByteArray &raw() const { return m_raw; }

private:
    QByteArray m_raw;
};

// Length of the frame that the module sends with this command byte on this port (1 or 2);
// 0 for a command the port never carries.
int tamanhoQuadro(int porta, quint8 comando);

// Cuts a port's byte stream into frames. Joined frames are split, a split frame waits for its
// remaining bytes, and a corrupt start (not 00, an unknown command, a wrong checksum) is
// logged and skipped byte by byte up to the next valid start, so no event is lost and none
// is invented.
class Montador {
public:
    explicit Montador(int porta) : m_porta(porta) {}
    // Adds received bytes; returns the whole frames now complete, in order. Texts for the
    // window log of anything skipped go to *descartes.
    QList<QByteArray> adicionar(const QByteArray &bytes, QStringList *descartes = nullptr);
    // The line fell silent with bytes pending: they can no longer be the start of a frame
    // still on its way (the bytes of one frame follow each other within milliseconds). The
    // first byte is dropped and the cut goes on at the next one, until nothing is pending;
    // whole frames found among the stale bytes are returned, the rest is logged and dropped.
    QList<QByteArray> expirar(QStringList *descartes = nullptr);
    qsizetype pendentes() const { return m_buffer.size(); }
    void limpar() { m_buffer.clear(); }

private:
    QList<QByteArray> cortar(QStringList *descartes, bool expirando);
    int m_porta;
    QByteArray m_buffer;
};

// ---- Decoded reports of port 1 -----------------------------------------------------------

// Access event (04, 20 bytes).
struct EventoAcesso {
    int tipo = 0;          // high nibble of B4
    int receptor = 0;      // high nibble of B14
    QString serialHex;     // as the frame gives it, before the decimal conversion
    QString data;          // dd/mm/yyyy
    QString hora;          // hh:nn:ss
    int can = 0;           // 1 ..
    int rele = 0;          // 1 .. 4
};
EventoAcesso decodificarEvento(const Bytes &b);

// Keypad code (19, 16 bytes).
struct EventoTeclado {
    int receptor = 0;
    int can = 0;
    int rele = 0;
    QString codigo;        // B5 .. B9
    QString data, hora;
};
EventoTeclado decodificarTeclado(const Bytes &b);

// Unregistered card (2E, 10 bytes).
struct CartaoNaoCadastrado {
    int receptor = 0;
    int can = 0;
    int rele = 0;
    QString serialHex;
};
CartaoNaoCadastrado decodificarCartao(const Bytes &b);

// ---- Commands -------------------------------------------------------------------------
// "000D" + device type, CAN address minus 1 and relay, each as two decimal digits, + "00";
// empty when a number does not fit two digits.
QString comandoRele(int tipoDispositivo, int can, int rele);
// "000B" + ddmmyyhhnnss.
QString comandoDataHora(const QDateTime &agora);
inline const QString cm_Remoto_Liga = QStringLiteral("0027FFFFFF");
inline const QString cm_Remoto_Desliga = QStringLiteral("0027FFFF00");
inline const QString cm_Formatar = QStringLiteral("004D55AA");

// Receiver kind names of the log texts.
QString Retorna_Nome_Dispositivo(const QString &auxVar, const QString &auxComplDisp = QString());

// Block texts of the device records: 0..25 "A".."Z", 26..255 "1".."230".
const QStringList &tabelaBlocos();

// ---- Device records (39 bytes) ------------------------------------------------------------

// Block name to block code: the last exact match in the table, 0 ("A") when none.
int Retorna_Bloco(const QString &auxBloco);
// Listed kind name to kind digit; "Não Implementado!" for a name without one.
QString Retorna_Codigo_Dispositivo(const QString &auxVar);
// Whether the text is a kind digit a record command can carry.
bool codigoDispositivoValido(const QString &tipo);

// What one record says of a credential.
struct DadosRegistro {
    QString dispositivo;   // credential code (hexadecimal for kind 6, Wiegand otherwise)
    QString tipo;          // kind digit
    QString nome, placa;
    int unidade = 0, bloco = 0, fabricante = 0x16, cor = 0x06;
    QStringList rotas;     // receivers 1..8: "1" accepts the device, "0" does not
};
// The 39-byte record as 78 hexadecimal digits.
QString registroDispositivo(const DadosRegistro &d);
// "004300" (INCLUIR) or "004301" (ATUALIZAR) + the record; empty for any other update type.
QString comandoGravarDispositivo(const QString &tipoAtualizacao, const DadosRegistro &d);
// "004304" + kind digit + code (7 hex digits) + zeros to 39 bytes.
QString comandoApagarDispositivo(const QString &dispositivo, const QString &tipo);
// "004302" + 39 x FF: erases the module's whole table.
QString comandoRestoreDispositivos();

// A record read back from the module, as the device list shows it.
struct RegistroLido {
    int tipo = 0;
    QString tipoNome;      // "" for a kind without a name
    QString codigo;        // serial as the module holds it
    QString wiegand;       // Hex2Wieg of the code ("ERRO" when it does not convert)
    QString nome;          // bytes 12..29
    QString unidade;       // byte 7 x 100 + byte 8
    QString bloco;
    QString receptores;    // eight digits, receiver 8 first
    QString contador, ultAcionamento, bateria;
    int fabricante = 0, cor = 0;
    bool semVeiculo = false; // maker code 0x1F: colour and plate are not shown
    QString placa;
};
// Nothing when the record is not 39 bytes.
std::optional<RegistroLido> decodificarRegistro(const QByteArray &registro);

// ---- Labels (port 2) --------------------------------------------------------------------
inline constexpr int kQtdLabels = 186;
// "001500" + n + the label's first 8 characters (blank-filled), one byte each.
QString comandoGravarLabel(int n, const QString &label);
// "001600" + n.
QString comandoLerLabel(int n);
// One label of a "0012" part: {#label#:#...#}, the label escaped so that the part still reads
// as JSON once the management program turns every # back into a double quote.
QString itemLabel(const QString &label);
// The "dados" of a "0012": the items joined by "," as one JSON string literal.
QString parteLabels(const QStringList &itens);

} // namespace velmor::guarita
