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

} // namespace velmor::guarita
