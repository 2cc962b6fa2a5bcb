#pragma once
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace velmor {

// The three formats a Guarita module's configuration travels in between the configuration
// screen, the database and the monitor's Guarita driver, all as hexadecimal text (two
// uppercase digits a byte): the 32-byte configuration block and its GUARITA_CONFIG columns,
// the two display lines, and the 186 labels with their GUARITA_BLOCOS / GUARITA_LABELS rows.
//
// A column holds the item text of its choice list ("01-ON", "010-Bloco", "05"). Whatever the
// module holds survives a read and a write unchanged: a code with no list entry is held as
// "<code>-Inválido", a number of 100 or more keeps its three digits, and the counter and the
// two hours are held as the byte's two hex digits and written back as they stand.
class GuaritaBloco {
public:
    using Linha = QMap<QString, QString>; // column -> held text

    enum class Tipo {
        Zero,      // written 0, not read
        Bit,       // "00-OFF" / "01-ON"
        Buzzer,    // "00-ON" / "01-OFF"
        Codigo,    // bit code -> item text, keyed by the binary digits
        Numero,    // the value as decimal text, two digits at least
        NumeroOff, // the same, 0 held as "00-OFF"
        HexPuro,   // the byte's two hex digits as they stand (counter, hours)
        Serial,    // decimal code -> item text
        TipoTecla, // decimal code -> item text
        NumDisp,   // held one higher than the byte; "00" is written FF
    };
    struct Campo {
        QString coluna;
        int byte;     // 1..32
        int posicao;  // first bit position, 1 = most significant
        int bits;     // 8 for a whole byte
        Tipo tipo;
        QList<QPair<QString, QString>> itens; // code (binary or decimal digits) -> text
    };

    // The columns in block order.
    static const QList<Campo> &campos();
    // The choice list the screen offers for a column (item texts).
    static QStringList itens(const QString &coluna);

    // Decodes the "0006" text (35 bytes: 00, command, block bytes 1 to 32, checksum) into
    // the columns, in block order. On a byte that cannot be read it stops and answers false;
    // the columns set before it keep their new values.
    static bool decodificar(const QString &dados0006, Linha &linha);
    // "0009" and the 64 hex digits of the block built from the held texts; false (and the
    // column that failed in *erro) when a text cannot be written.
    static bool codificar(const Linha &linha, QString *quadro, QString *erro = nullptr);

    // The two display lines of a "0008" text (43 bytes): 18 characters each, single-byte code.
    static bool decodificarLinhas(const QString &dados0008, QString *linha1, QString *linha2);
    // "0001" (line 1) or "0002" (line 2) and the line padded with blanks and cut to 20
    // characters, one hex byte a character.
    static QString codificarLinha(int numero, const QString &texto);

    // The labels from the ten "0012" parts ('#' standing for '"'); entry 0 is "INICIO",
    // entries 1 to 186 the labels, the last "FIM". False when the joined text is not a list.
    static bool juntarLabels(const QStringList &partes, QStringList *lista);
    // Labels 1 to 26 as blocks "A" to "Z".
    static QList<QPair<QString, QString>> blocos(const QStringList &lista);
    struct Receptor {
        int id;          // position of its first label
        QString titulo;  // "Receptor RF 1" ...
        QString nome;
        QStringList saidas; // four
    };
    // Labels 27 to 186 as 32 receivers of five labels.
    static QList<Receptor> receptores(const QStringList &lista);
};

} // namespace velmor
