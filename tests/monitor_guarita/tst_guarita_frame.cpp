// Guarita frames: checksums and command bytes, the cutting of a port's stream into frames
// (joined, split, corrupt, unknown), and the decoding of the module's reports.
#include "Conversions.h"
#include "GuaritaFrame.h"
#include "GuaritaSim.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace velmor::guarita;
using velmor::sim::GuaritaSim;

// Qt Test runs the private slots in order, calling each slot ending in _data first to fill the
// rows that its namesake fetches by column name. Commands are checked as hex text built by the
// library, and reports as bytes that GuaritaSim builds and the decoders read back. The stream
// tests keep one Montador across several reads, because it holds unfinished bytes between calls to
// adicionar until a later read completes them or expirar settles them. A new case usually needs
// just a new row, with its values in the order of the addColumn calls.
class TstGuaritaFrame : public QObject {
    Q_OBJECT
private slots:
    void quadroEnviado_data();
    void quadroEnviado();
    void textoInvalido();
    void montador_data();
    void montador();
    void montadorByteAByte();
    void montadorSilencio_data();
    void montadorSilencio();
    void eventoAcesso_data();
    void eventoAcesso();
    void tecladoECartao();
    void comandos();
    void registro_data();
    void registro();
    void apagarERestore();
    void blocos();
    void registroLido_data();
    void registroLido();
    void labels();
};

void TstGuaritaFrame::quadroEnviado_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QByteArray>("bytes");
    // The last byte of each expected frame is the checksum, the low eight bits of the sum of the
    // bytes before it. For the format row, 00+4D+55+AA gives 14C, so 4C is sent; an XOR would give
    // B2.
    QTest::newRow("keep-alive") << "0026" << QByteArray::fromHex("002626");
    QTest::newRow("format") << "004D55AA" << QByteArray::fromHex("004D55AA4C");
    QTest::newRow("remote on") << "0027FFFFFF" << QByteArray::fromHex("0027FFFFFF24");
    QTest::newRow("remote off") << "0027FFFF00" << QByteArray::fromHex("0027FFFF0025");
    QTest::newRow("clock") << "000B050324140509" << QByteArray::fromHex("000B05032414050959");
    QTest::newRow("relay") << "000D01020200" << QByteArray::fromHex("000D0102020012");
    QTest::newRow("lower case") << "000a" << QByteArray::fromHex("000A0A");
}

void TstGuaritaFrame::quadroEnviado()
{
    QFETCH(QString, texto);
    QFETCH(QByteArray, bytes);
    const auto q = montarQuadro(texto);
    // QVERIFY leaves the test function on failure, so the dereference of q below is not reached
    // without a value.
    QVERIFY(q.has_value());
    QCOMPARE(q->toHex().toUpper(), bytes.toHex().toUpper());
    // CheckSum gives the checksum alone, as two upper-case hex digits, and must agree with the
    // byte that montarQuadro appends.
    QCOMPARE(*CheckSum(texto), QString::fromLatin1(bytes.right(1).toHex().toUpper()));
}

void TstGuaritaFrame::textoInvalido()
{
    // Text that is not hexadecimal gives no frame at all, where QByteArray::fromHex would skip the
    // bad characters and quietly return fewer bytes.
    QVERIFY(!montarQuadro(QStringLiteral("00ZZ")).has_value());
    QVERIFY(!montarQuadro(QStringLiteral("002")).has_value()); // odd length
    QVERIFY(!CheckSum(QStringLiteral("00G6")).has_value());
    QCOMPARE(*CheckSum(QStringLiteral("00")), QStringLiteral("00"));
}

void TstGuaritaFrame::montador_data()
{
    const QDateTime t(QDate(2026, 3, 5), QTime(10, 0, 0));
    const QByteArray ev = GuaritaSim::quadroEvento(0, 1, 3, QStringLiteral("1A2B3C4"), 2, t);
    // The reply is eight bytes: 00 26, the four characters 2.31, a zero and the checksum EA. The
    // embedded zeros matter, since the cutting must go by length and not stop at a zero.
    const QByteArray ka = GuaritaSim::comChecksum(QByteArray::fromHex("0026") + "2.31" + char(0));
    QByteArray corrompido = ev;
    // Flipping the lowest bit moves the sum by exactly one, so the old checksum can no longer
    // match, while the head and the command byte stay intact.
    corrompido[8] = char(corrompido[8] ^ 0x01);

    QTest::addColumn<QList<QByteArray>>("leituras");
    QTest::addColumn<QList<QByteArray>>("esperados");
    QTest::addColumn<int>("descartes");
    QTest::newRow("one frame") << QList<QByteArray>{ev} << QList<QByteArray>{ev} << 0;
    QTest::newRow("reply and event joined") << QList<QByteArray>{ka + ev} << QList<QByteArray>{ka, ev} << 0;
    QTest::newRow("event split") << QList<QByteArray>{ev.left(7), ev.mid(7)} << QList<QByteArray>{ev} << 0;
    // The first read ends two bytes into the reply and the second ends one byte into the next
    // event, so the assembler must carry a tail over twice, once before it has even seen a command
    // byte.
    QTest::newRow("split across a join") << QList<QByteArray>{ev + ka.left(2), ka.mid(2) + ev.left(1), ev.mid(1)}
                                         << QList<QByteArray>{ev, ka, ev} << 0;
    // Rejecting the corrupt frame must not cost the good one joined to it: the search for a head
    // has to resume inside the rejected bytes and reach the second copy.
    QTest::newRow("corrupt frame then a good one") << QList<QByteArray>{corrompido + ev} << QList<QByteArray>{ev}
                                                   << 2;
    QTest::newRow("noise before") << QList<QByteArray>{QByteArray::fromHex("FF7711") + ev} << QList<QByteArray>{ev}
                                  << 1;
    // FF is a command with no known length, so the assembler cannot skip a whole frame. It has to
    // move on through the bytes until it finds the reply.
    QTest::newRow("unknown command") << QList<QByteArray>{QByteArray::fromHex("00FF0102") + ka}
                                     << QList<QByteArray>{ka} << 1;
}

void TstGuaritaFrame::montador()
{
    QFETCH(QList<QByteArray>, leituras);
    QFETCH(QList<QByteArray>, esperados);
    QFETCH(int, descartes);
    // One assembler serves all the reads of a row. A new one for each read would lose the tail
    // that the split rows depend on.
    Montador m(1);
    QList<QByteArray> saida;
    QStringList log;
    for (const QByteArray &l : leituras)
        saida << m.adicionar(l, &log);
    QCOMPARE(saida, esperados);
    // How many log lines a corrupt stretch takes depends on its bytes; that it is logged does not.
    QCOMPARE(!log.isEmpty(), descartes > 0);
    // Nothing may stay pending after the last read, since leftover bytes would be taken as the
    // start of the next frame.
    QCOMPARE(m.pendentes(), 0);
}

void TstGuaritaFrame::montadorByteAByte()
{
    // Every frame of the port-1 table arrives one byte per read.
    QByteArray fluxo;
    QList<QByteArray> esperados;
    for (int cmd : {0x01, 0x02, 0x03, 0x04, 0x09, 0x0A, 0x0B, 0x14, 0x18, 0x19, 0x1D, 0x26, 0x2A, 0x43, 0x2E}) {
        // tamanhoQuadro counts the checksum, so the body is built one byte short and comChecksum
        // adds the last one. The filler is not zero, which keeps the body from looking like
        // another 00 head.
        QByteArray q(tamanhoQuadro(1, quint8(cmd)) - 1, '\x05');
        q[0] = 0;
        q[1] = char(cmd);
        q = GuaritaSim::comChecksum(q);
        fluxo += q;
        esperados << q;
    }
    Montador m(1);
    QList<QByteArray> saida;
    // With single-byte reads the length is unknown until the second byte, and each frame must come
    // out on its last byte without taking any of the next. Comparing the whole list also checks
    // the order.
    for (char c : fluxo)
        saida << m.adicionar(QByteArray(1, c));
    QCOMPARE(saida, esperados);
}

void TstGuaritaFrame::montadorSilencio_data()
{
    // What is pending when the line falls silent: the frames hidden behind a stray head come
    // out, the head and any stale remainder are dropped, and nothing is left to hold the next.
    const QDateTime t(QDate(2026, 3, 5), QTime(10, 0, 0));
    const QByteArray ev = GuaritaSim::quadroEvento(0, 1, 3, QStringLiteral("1A2B3C4"), 2, t);
    // 00 03 looks like the start of a longer frame. The assembler therefore waits for more bytes,
    // and an event that follows is held back as if it were part of that frame.
    const QByteArray cabeca = QByteArray::fromHex("0003");
    QTest::addColumn<QByteArray>("leitura");
    QTest::addColumn<QList<QByteArray>>("antes");
    QTest::addColumn<QList<QByteArray>>("depois");
    QTest::newRow("stray head alone") << cabeca << QList<QByteArray>{} << QList<QByteArray>{};
    QTest::newRow("stray head then an event") << cabeca + ev << QList<QByteArray>{} << QList<QByteArray>{ev};
    QTest::newRow("two stray heads then an event") << cabeca + QByteArray::fromHex("00") + cabeca + ev
                                                   << QList<QByteArray>{} << QList<QByteArray>{ev};
    // The whole event comes out of the read itself. The nine bytes left over can never be
    // completed once the line is silent, so expirar returns no frame for them.
    QTest::newRow("event then a half event") << ev + ev.left(9) << QList<QByteArray>{ev} << QList<QByteArray>{};
    QTest::newRow("lone zero") << QByteArray(1, '\0') << QList<QByteArray>{} << QList<QByteArray>{};
}

void TstGuaritaFrame::montadorSilencio()
{
    QFETCH(QByteArray, leitura);
    QFETCH(QList<QByteArray>, antes);
    QFETCH(QList<QByteArray>, depois);
    Montador m(1);
    QCOMPARE(m.adicionar(leitura), antes);
    QStringList log;
    // expirar must both return the frames it recovers and empty the buffer. Each row has something
    // to drop, so the log may not be empty either.
    QCOMPARE(m.expirar(&log), depois);
    QCOMPARE(m.pendentes(), 0);
    QVERIFY(!log.isEmpty());
    // The next frame is cut at once.
    const QByteArray ka = GuaritaSim::comChecksum(QByteArray::fromHex("0026") + "2.31" + char(0));
    QCOMPARE(m.adicionar(ka), QList<QByteArray>{ka});
}

void TstGuaritaFrame::eventoAcesso_data()
{
    QTest::addColumn<int>("tipo");
    QTest::addColumn<int>("receptor");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("serialEsperado");
    QTest::addColumn<int>("can");
    QTest::addColumn<int>("rele");
    // Serials go in as seven hex digits. A leading zero is dropped on decoding, as in the card
    // row, and a seven-digit remote control serial stays whole.
    QTest::newRow("remote control") << 0 << 1 << "1A2B3C4" << "1A2B3C4" << 3 << 2;
    QTest::newRow("card") << 8 << 3 << "0ABCDEF" << "ABCDEF" << 16 << 4;
    // Here the serial starts with 5 and the rest, 001234, comes out in decimal: hex 1234 is 4660.
    // Kind 0 on receiver 3 is thus read differently from kind 0 on receiver 1, although serialHex
    // holds the result in both cases.
    QTest::newRow("card sub-kind 5") << 0 << 3 << "5001234" << "4660" << 1 << 1;
    QTest::newRow("passive tag") << 9 << 6 << "0123456" << "123456" << 12 << 3;
    // A push-button has no serial, so seven zeros decode to an empty string and not to "0".
    QTest::newRow("push-button") << 5 << 1 << "0000000" << "" << 2 << 1;
}

void TstGuaritaFrame::eventoAcesso()
{
    QFETCH(int, tipo);
    QFETCH(int, receptor);
    QFETCH(QString, serial);
    QFETCH(QString, serialEsperado);
    QFETCH(int, can);
    QFETCH(int, rele);
    // Day 31 cannot pass for a month, so swapped date fields would show. The last seconds of the
    // year also bring the date and time fields close to their upper limits.
    const QDateTime t(QDate(2026, 12, 31), QTime(23, 59, 58));
    // quadroEvento takes can before serial, while the columns list serial first. can and rele are
    // both int, so the compiler would not notice if they were swapped.
    const EventoAcesso e = decodificarEvento(Bytes(GuaritaSim::quadroEvento(tipo, receptor, can, serial, rele, t)));
    QCOMPARE(e.tipo, tipo);
    QCOMPARE(e.receptor, receptor);
    QCOMPARE(e.serialHex, serialEsperado);
    QCOMPARE(e.can, can);
    QCOMPARE(e.rele, rele);
    QCOMPARE(e.data, QStringLiteral("31/12/2026"));
    QCOMPARE(e.hora, QStringLiteral("23:59:58"));
}

void TstGuaritaFrame::tecladoECartao()
{
    const QDateTime t(QDate(2026, 3, 5), QTime(14, 5, 9));
    // The four values before the time are receiver, can, relay and code. The code is something
    // typed, so its leading zeros must survive, unlike those of a card serial.
    const EventoTeclado k = decodificarTeclado(Bytes(GuaritaSim::quadroTeclado(3, 2, 4, QStringLiteral("0000123456"), t)));
    QCOMPARE(k.receptor, 3);
    QCOMPARE(k.can, 2);
    QCOMPARE(k.rele, 4);
    QCOMPARE(k.codigo, QStringLiteral("0000123456"));
    QCOMPARE(k.data, QStringLiteral("05/03/2026"));
    QCOMPARE(k.hora, QStringLiteral("14:05:09"));

    const CartaoNaoCadastrado c3 = decodificarCartao(Bytes(GuaritaSim::quadroCartao(3, 5, QStringLiteral("0012ABCD"), 2)));
    QCOMPARE(c3.receptor, 3);
    QCOMPARE(c3.can, 5);
    QCOMPARE(c3.rele, 2);
    QCOMPARE(c3.serialHex, QStringLiteral("12ABCD"));
    // On receiver 1 the code keeps seven digits, 912ABCD from 0912ABCD, whereas the receiver 3
    // case above comes down to six.
    const CartaoNaoCadastrado c1 = decodificarCartao(Bytes(GuaritaSim::quadroCartao(1, 1, QStringLiteral("0912ABCD"), 1)));
    QCOMPARE(c1.serialHex, QStringLiteral("912ABCD"));
}

void TstGuaritaFrame::comandos()
{
    // The second argument is sent less one: 3 becomes 02. In the next case 12 becomes 11, written
    // as the decimal digits 11 and not as 0B.
    QCOMPARE(comandoRele(1, 3, 2), QStringLiteral("000D01020200"));
    QCOMPARE(comandoRele(1, 12, 1), QStringLiteral("000D01110100")); // decimal digits, as the module reads them
    // Counting starts at 1, so 0 has no valid encoding and the result is an empty string, which
    // callers must check before sending.
    QCOMPARE(comandoRele(1, 0, 1), QString());
    // Day, month, two-digit year, hour, minute and second each take two decimal digits, so 2024 is
    // sent as 24.
    QCOMPARE(comandoDataHora(QDateTime(QDate(2024, 3, 5), QTime(14, 5, 9))), QStringLiteral("000B050324140509"));
    QCOMPARE(tabelaBlocos().at(0), QStringLiteral("A"));
    QCOMPARE(tabelaBlocos().at(25), QStringLiteral("Z"));
    // After the 26 letters the names are numbers, index less 25: 26 gives 1 and 255 gives 230,
    // which fills the range of one byte.
    QCOMPARE(tabelaBlocos().at(26), QStringLiteral("1"));
    QCOMPARE(tabelaBlocos().at(255), QStringLiteral("230"));
}

namespace {
// The 39 record bytes of a write command's text.
QByteArray bytesDoRegistro(const DadosRegistro &d) { return QByteArray::fromHex(registroDispositivo(d).toLatin1()); }
} // namespace

void TstGuaritaFrame::registro_data()
{
    QTest::addColumn<QString>("dispositivo");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<int>("unidade");
    QTest::addColumn<QStringList>("rotas");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("placa");
    QTest::addColumn<QByteArray>("inicio");    // bytes 1-11
    QTest::addColumn<QByteArray>("nomeBytes"); // bytes 12-29
    QTest::addColumn<QByteArray>("placaBytes");
    const QStringList r13 = {"1", "0", "1", "0", "0", "0", "0", "0"};
    const QStringList nada(8, QStringLiteral("0"));
    // The kind digit and seven code digits make the first four bytes, 11 A2 B3 C4. Unit 1502 is
    // split into 15 and 02, stored as 0F 02. Receivers 1 and 3 set bits 0 and 2, giving 05. The
    // name loses its accent and hyphen and is padded to 18.
    QTest::newRow("remote control, receivers 1 and 3")
        << velmor::Disp_Hex2Dec(QStringLiteral("1A2B3C4")) << "1" << 1502 << r13 << QStringLiteral("JOÃO-DA SILVA")
        << "ABC1D23" << QByteArray::fromHex("11A2B3C400000F02000005") << QByteArray("JOAODA SILVA      ")
        << QByteArray("ABC1D23");
    // Wiegand 16145763 is 161 and 45763, hex A1 and B2C3. The hyphen is removed before the name is
    // cut to 18 characters, so the cut falls after TWENTYFI.
    QTest::newRow("card from its Wiegand code, unit 7")
        << "16145763" << "3" << 7 << nada << QStringLiteral("A NAME OF TWENTY-FIVE CHARS") << ""
        << QByteArray::fromHex("30A1B2C300000007000000") << QByteArray("A NAME OF TWENTYFI") << QByteArray("       ");
    // The unit keeps its first four digits, 2345, stored as 23 and 45, hex 17 2D. For kinds 5 and
    // 7 the code gains a leading 3, where a card has 0.
    QTest::newRow("biometric entry, unit cut to four digits")
        << "16145763" << "5" << 23456 << nada << "X" << "" << QByteArray::fromHex("53A1B2C30000172D000000")
        << QByteArray("X                 ") << QByteArray("       ");
    QTest::newRow("keypad password") << "16145763" << "7" << 0 << nada << "" << ""
                                     << QByteArray::fromHex("73A1B2C300000000000000") << QByteArray(18, ' ')
                                     << QByteArray("       ");
    // One bad route clears the whole byte, even though the first two routes are 1. The space in
    // the expected hex does no harm, because fromHex skips it.
    QTest::newRow("passive tag kept hexadecimal, a route not 0 or 1 clears the byte")
        << "A0B1C9" << "6" << 101 << QStringList{"1", "1", "S", "0", "0", "0", "0", "0"} << "" << ""
        << QByteArray::fromHex("60A0B1C9000001010000 00") << QByteArray(18, ' ') << QByteArray("       ");
}

void TstGuaritaFrame::registro()
{
    QFETCH(QString, dispositivo);
    QFETCH(QString, tipo);
    QFETCH(int, unidade);
    QFETCH(QStringList, rotas);
    QFETCH(QString, nome);
    QFETCH(QString, placa);
    QFETCH(QByteArray, inicio);
    QFETCH(QByteArray, nomeBytes);
    QFETCH(QByteArray, placaBytes);
    DadosRegistro d;
    d.dispositivo = dispositivo;
    d.tipo = tipo;
    d.unidade = unidade;
    d.rotas = rotas;
    d.nome = nome;
    d.placa = placa;
    d.bloco = 2;
    // The rows leave the block byte at zero; it is patched here to match the bloco set just above,
    // so the two values must change together.
    inicio[8] = 2;
    const QByteArray r = bytesDoRegistro(d);
    // The size is checked first because the slices below rely on fixed offsets: 11 leading bytes,
    // 18 of name, 3 in between and 7 of plate.
    QCOMPARE(r.size(), 39);
    QCOMPARE(r.left(11).toHex(), inicio.toHex());
    QCOMPARE(r.mid(11, 18), nomeBytes);
    QCOMPARE(r.mid(29, 3), QByteArray::fromHex("001606")); // no maker or colour: the defaults
    QCOMPARE(r.mid(32), placaBytes);
    QCOMPARE(comandoGravarDispositivo(QStringLiteral("INCLUIR"), d).left(6), QStringLiteral("004300"));
    QCOMPARE(comandoGravarDispositivo(QStringLiteral("ATUALIZAR"), d).left(6), QStringLiteral("004301"));
    // Operation names are case-sensitive, and an unknown one gives an empty command instead of
    // falling back to an insert.
    QVERIFY(comandoGravarDispositivo(QStringLiteral("incluir"), d).isEmpty());
}

void TstGuaritaFrame::apagarERestore()
{
    // A passive tag's code is cut to its last 7 digits; a card's Wiegand code is converted.
    QCOMPARE(comandoApagarDispositivo(QStringLiteral("E2A0B1C9"), QStringLiteral("6")),
             QStringLiteral("004304") + QStringLiteral("62A0B1C9") + QString(70, QLatin1Char('0')));
    // The first six characters are the command head, so mid(6, 8) picks out the kind digit and the
    // seven code digits.
    QCOMPARE(comandoApagarDispositivo(QStringLiteral("16145763"), QStringLiteral("3")).mid(6, 8),
             QStringLiteral("30A1B2C3"));
    // Erasing uses the same length as writing: 6 head digits plus 78 for the 39 record bytes. The
    // restore command below has it too, and its 42 bytes become 43 with the checksum.
    QCOMPARE(comandoApagarDispositivo(QStringLiteral("16145763"), QStringLiteral("3")).size(), 84);
    QCOMPARE(comandoRestoreDispositivos(), QStringLiteral("004302") + QString(78, QLatin1Char('F')));
    QCOMPARE(montarQuadro(comandoRestoreDispositivos())->size(), 43);
    // Kinds the list shows but no record command carries.
    for (const char *nome : {"CT VISITANTE", "BIOMETRIA", "SENHA", ""})
        QVERIFY(!codigoDispositivoValido(Retorna_Codigo_Dispositivo(QString::fromLatin1(nome))));
    QCOMPARE(Retorna_Codigo_Dispositivo(QStringLiteral("TECLADO U/S")), QStringLiteral("3"));
    QCOMPARE(Retorna_Codigo_Dispositivo(QStringLiteral("BIOMETRIA LINEAR")), QStringLiteral("5"));
}

void TstGuaritaFrame::blocos()
{
    QCOMPARE(Retorna_Bloco(QStringLiteral("C")), 2);
    QCOMPARE(Retorna_Bloco(QStringLiteral("1")), 26);
    QCOMPARE(Retorna_Bloco(QStringLiteral("230")), 255);
    // An unknown name, one past the last block or in lower case, returns 0. That is also the index
    // of block A, so the result alone does not tell the two apart.
    QCOMPARE(Retorna_Bloco(QStringLiteral("231")), 0);
    QCOMPARE(Retorna_Bloco(QStringLiteral("c")), 0);
}

void TstGuaritaFrame::registroLido_data()
{
    QTest::addColumn<QByteArray>("registro");
    QTest::addColumn<QStringList>("esperado"); // kind, code, unit, block, receivers, counter, battery, plate
    QTest::addColumn<bool>("semVeiculo");
    // Builds a 39-byte record in the decoder's layout. The fixed byte 25 carries two values, one
    // per hex digit: the 2 is expected as ultAcionamento in each row, and the 5 as the battery of
    // the remote control.
    auto reg = [](const char *inicio, quint8 fabricante, const char *placa = "ABC1D23") {
        QByteArray r = QByteArray::fromHex(inicio).leftJustified(11, '\0');
        r += QByteArray("JOAO DA SILVA     ");
        r += char(0x25);
        r += char(fabricante);
        r += char(0x03);
        r += QByteArray(placa).leftJustified(7, ' ');
        return r;
    };
    // Counter 12 34 is shown as its hex digits, unit bytes 03 02 become 302, and block 1B is index
    // 27, named 2. Receiver byte 81 is shown in binary, highest bit first.
    QTest::newRow("remote control") << reg("1AB2C3D4123403021B0081", 0x16)
                                    << QStringList{"CONTROLE", "AB2C3D4", "302", "2", "10000001", "1234", "5",
                                                   "ABC1D23"}
                                    << false;
    QTest::newRow("visitor card, no vehicle") << reg("30A1B2C3564900010300FF", 0x1F)
                                              << QStringList{"CT VISITANTE", "A1B2C3", "1", "D", "11111111", "???",
                                                             "???", ""}
                                              << true;
    QTest::newRow("biometric entry") << reg("53000000000700000000FF", 0x16)
                                     << QStringList{"BIOMETRIA", "???", "0", "A", "11111111", "0007", "???",
                                                    "ABC1D23"}
                                     << false;
}

void TstGuaritaFrame::registroLido()
{
    QFETCH(QByteArray, registro);
    QFETCH(QStringList, esperado);
    QFETCH(bool, semVeiculo);
    const auto r = decodificarRegistro(registro);
    QVERIFY(r);
    QCOMPARE((QStringList{r->tipoNome, r->codigo, r->unidade, r->bloco, r->receptores, r->contador, r->bateria,
                          r->placa}),
             esperado);
    QCOMPARE(r->nome, QStringLiteral("JOAO DA SILVA     "));
    QCOMPARE(r->ultAcionamento, QStringLiteral("2"));
    QCOMPARE(r->semVeiculo, semVeiculo);
    QCOMPARE(r->wiegand, velmor::Hex2Wieg(r->codigo));
    // A record one byte short is refused outright, not decoded in part.
    QVERIFY(!decodificarRegistro(registro.left(38)));
}

void TstGuaritaFrame::labels()
{
    // The label number takes four hex digits and the text exactly eight bytes: BLOCO A gains a
    // space, and PORTARIA SOCIAL is cut to PORTARIA. 186 is BA.
    QCOMPARE(comandoGravarLabel(1, QStringLiteral("BLOCO A")), QStringLiteral("00150001424C4F434F204120"));
    QCOMPARE(comandoGravarLabel(186, QStringLiteral("PORTARIA SOCIAL")).left(8), QStringLiteral("001500BA"));
    QCOMPARE(comandoGravarLabel(186, QStringLiteral("PORTARIA SOCIAL")).mid(8),
             QString::fromLatin1(QByteArray("PORTARIA").toHex().toUpper()));
    QCOMPARE(comandoLerLabel(186), QStringLiteral("001600BA"));
    // A part reads as a JSON string whose text, once every # is a quote again, is JSON too,
    // a label with a quote or a backslash included.
    const QStringList labels = {QStringLiteral("BLOCO C "), QStringLiteral("SAI\"DA\\1")};
    QStringList itens;
    for (const QString &l : labels)
        itens << itemLabel(l);
    const QString parte = parteLabels(itens);
    // The part already carries its own outer quotes, so it goes straight after the colon. Adding
    // quotes here would break the JSON.
    const QJsonDocument envelope =
        QJsonDocument::fromJson(QByteArray("{\"dados\":") + parte.toUtf8() + QByteArray("}"));
    QVERIFY(envelope.isObject());
    const QString texto = envelope.object().value(QStringLiteral("dados")).toString();
    QVERIFY(texto.startsWith(QStringLiteral("{#label#:#BLOCO C #}")));
    // Reading the text takes two parses, so a quote or backslash in a label must be escaped for
    // both. The brackets turn the comma-separated items into an array.
    const QJsonDocument lista =
        QJsonDocument::fromJson(QByteArray("[") + texto.toUtf8().replace('#', '"') + QByteArray("]"));
    QVERIFY(lista.isArray());
    QCOMPARE(lista.array().at(1).toObject().value(QStringLiteral("label")).toString(), labels.at(1));
}

// Supplies a main with a QCoreApplication, so the tests run without a display. The .moc include
// after it is needed because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TstGuaritaFrame)
#include "tst_guarita_frame.moc"
