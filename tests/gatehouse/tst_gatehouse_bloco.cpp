// The Guarita formats from tables: the configuration block both ways, the display lines and
// the label list as the monitor's driver relays them.
#include "GuaritaBloco.h"

#include <QtTest>

using namespace velmor;

namespace {
// A "0006" text as the driver relays it: 00, the command byte, the block, a checksum.
QString texto0006(const QByteArray &bloco)
{
    // The block starts at character 4, so block byte n sits at character 2 * (n + 1): byte 6 is at
    // 14. The closing 5A is not worked out from the block; it just fills the checksum's place.
    return QStringLiteral("000A") + QString::fromLatin1(bloco.toHex().toUpper()) + QStringLiteral("5A");
}
// Skips the four characters of "0009"; the 64 digits after them give back the 32 block bytes.
QByteArray blocoDe(const QString &quadro0009) { return QByteArray::fromHex(quadro0009.mid(4).toLatin1()); }
} // namespace

// Three of the tests are driven by tables: Qt Test calls the slot once for each row its _data
// partner adds. Byte numbers in those rows count from 1, array indexes from 0, so byte 3 is
// bloco[2]. Key k takes three bytes from 12 + 3k (type, device, output): key 1 starts at byte 15,
// key 6 at byte 30.
class TstGatehouseBloco : public QObject {
    Q_OBJECT
private slots:
    void idaEVolta_data();
    void idaEVolta();
    void textosLidos_data();
    void textosLidos();
    void textosEscritos_data();
    void textosEscritos();
    void byteIlegivel();
    void linhas();
    void labels();
};

// Whatever the module holds comes back byte for byte (bit 1 of byte 1 always 0): counters
// from 10 up, numbers of 100 or more, codes without a list entry, hours.
void TstGatehouseBloco::idaEVolta_data()
{
    QTest::addColumn<QByteArray>("bloco");
    QByteArray semente = QByteArray::fromHex("3DA5B7050296001A0A120712090100150203070106030A0418FF0863FF0C0101");
    QTest::newRow("valores comuns") << semente;
    // A copy, so the changes below leave the seed as it is for the third row.
    QByteArray raros = semente;
    // F0 is 1111 0000: the top two bits hold the re-entry code and the low four the block label,
    // so one byte tests two codes outside the lists.
    raros[2] = char(0xF0);  // re-entry 11 (no entry), block label 0000
    raros[4] = char(0xC0);  // filter 11 (no entry)
    raros[5] = char(0xFA);  // 250 logs
    raros[7] = char(0xC8);  // counter 200
    raros[11] = char(0x96); // relay time 150
    raros[13] = char(0x07); // serial speed 7 (no entry)
    raros[14] = char(0x09); // key 1 type 9 (no entry)
    // 63 hexadecimal is 99. The text shows the device one higher, so this byte passes through a
    // three-digit text, 100, and must still come back as 63.
    raros[15] = char(0x63); // key 1 device 99, held as 100
    raros[19] = char(0x00); // key 2 device FF
    QTest::newRow("codigos e numeros fora da lista") << raros;
    QByteArray bloco9 = semente;
    // 29 is 0010 1001; the label is the low four bits, and the upper four must survive beside it.
    bloco9[2] = char(0x29); // block label 1001
    QTest::newRow("rotulo de bloco 1001") << bloco9;
}

void TstGatehouseBloco::idaEVolta()
{
    QFETCH(QByteArray, bloco);
    // Clears the top bit, which is the "bit 1" named above, since the encoder writes 0 there. The
    // three rows already have it clear; a new row with it set would differ from the result without
    // this mask.
    bloco[0] = char(bloco.at(0) & 0x7F);
    GuaritaBloco::Linha linha;
    QVERIFY(GuaritaBloco::decodificar(texto0006(bloco), linha));
    QString quadro, erro;
    QVERIFY2(GuaritaBloco::codificar(linha, &quadro, &erro), qPrintable(erro));
    QVERIFY(quadro.startsWith(QLatin1String("0009")));
    // Four characters of code and two for each of the 32 bytes: this frame carries no checksum,
    // unlike the text that was read.
    QCOMPARE(quadro.size(), 4 + 64);
    // Compared as hexadecimal so that a failure shows which byte differs.
    QCOMPARE(blocoDe(quadro).toHex(), bloco.toHex());
}

void TstGatehouseBloco::textosLidos_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<quint8>("valor");
    QTest::addColumn<QString>("coluna");
    QTest::addColumn<QString>("texto");
    // 50 is 0101 0000: the label is the three bits above the low four, here 101.
    QTest::newRow("rotulo unidade") << 1 << quint8(0x50) << "DS_ROTULO_UNIDADE_GCF" << "101-Quadra";
    // The buzzer bit is inverted against the other switches in this table: 0 means on here, while
    // the voice and panic bits mean on when they are 1.
    QTest::newRow("buzzer 0 liga") << 1 << quint8(0x00) << "IC_BUZZER_GUAR_GCF" << "00-ON";
    QTest::newRow("buzzer 1 desliga") << 1 << quint8(0x01) << "IC_BUZZER_GUAR_GCF" << "01-OFF";
    // 04 is 0000 0100; the rate is the two bits just above the buzzer bit, which gives 10.
    QTest::newRow("can 6,25") << 1 << quint8(0x04) << "DS_BAUDRATE_CAN_GCF" << "10-> 6,25Kbps";
    QTest::newRow("voz rot1_2 bit 0") << 2 << quint8(0x01) << "IC_MOD_VOZ_ROT1_2_GCF" << "01-ON";
    QTest::newRow("voz bateria bit 7") << 2 << quint8(0x80) << "IC_MOD_VOZ_BATERIA_GCF" << "01-ON";
    QTest::newRow("rotulo bloco 1000") << 3 << quint8(0x08) << "DS_ROTULO_BLOCO_GCF" << "1000-Lbe Bloco";
    QTest::newRow("rotulo bloco 0000") << 3 << quint8(0x00) << "DS_ROTULO_BLOCO_GCF" << "0000-Inválido";
    QTest::newRow("reentrada 11") << 3 << quint8(0xC0) << "DS_REENTRADA_GCF" << "11-Inválido";
    QTest::newRow("tempo teclas 0") << 4 << quint8(0x00) << "DS_TEMPO_TECLAS_GCF" << "00-OFF";
    QTest::newRow("tempo teclas 7") << 4 << quint8(0x07) << "DS_TEMPO_TECLAS_GCF" << "07";
    QTest::newRow("panico b1") << 5 << quint8(0x04) << "IC_PANICO_B1_GCF" << "01-ON";
    QTest::newRow("filtro nivel 3") << 5 << quint8(0x80) << "DS_FILT_EVENTOS_EXT_GCF" << "10-Nivel 3";
    QTest::newRow("logs 150") << 6 << quint8(150) << "DS_NUM_LOGS_GCF" << "150";
    // The counter and the hours keep their hexadecimal digits as text, so 1A stays "1A"; the log
    // count two rows up is turned into decimal, 150.
    QTest::newRow("contador em hexa") << 8 << quint8(0x1A) << "CD_CONTADOR_GCF" << "1A";
    QTest::newRow("hora inicio") << 10 << quint8(0x12) << "DS_HORA_INICIO_GCF" << "12";
    QTest::newRow("serial 0") << 14 << quint8(0x00) << "DS_VEL_PORTA_SERIAL_GCF" << "00-> 9.500   Bps";
    QTest::newRow("serial 3") << 14 << quint8(0x03) << "DS_VEL_PORTA_SERIAL_GCF" << "03-Inválido";
    QTest::newRow("tecla 6 tipo 0") << 30 << quint8(0x00) << "DS_TC6_TIPO_DISP_GCF" << "00-Inválido";
    QTest::newRow("tecla 1 teclado") << 15 << quint8(0x07) << "DS_TC1_TIPO_DISP_GCF" << "07-Teclado";
    // Devices are held one below the number shown, so 4 reads as 05. Outputs have no such shift:
    // the next row reads 3 as 03.
    QTest::newRow("tecla 1 dispositivo + 1") << 16 << quint8(0x04) << "DS_TC1_NUM_DISP_GCF" << "05";
    QTest::newRow("tecla 2 saida") << 20 << quint8(0x03) << "DS_TC2_NUM_SAIDA_GCF" << "03";
}

void TstGatehouseBloco::textosLidos()
{
    QFETCH(int, byte);
    QFETCH(quint8, valor);
    QFETCH(QString, coluna);
    QFETCH(QString, texto);
    // All other bytes are zero, so the expected text can come from the byte under test alone.
    QByteArray bloco(32, '\0');
    bloco[byte - 1] = char(valor);
    GuaritaBloco::Linha linha;
    QVERIFY(GuaritaBloco::decodificar(texto0006(bloco), linha));
    QCOMPARE(linha.value(coluna), texto);
}

// Texts the choice lists offer besides those a read gives, written as the module expects.
void TstGatehouseBloco::textosEscritos_data()
{
    QTest::addColumn<QString>("coluna");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("byte");
    QTest::addColumn<quint8>("valor");
    // Code 0 reads as "00-> 9.500   Bps" in the table above, and this other wording must be
    // written as 0 too.
    QTest::newRow("serial 9.600") << "DS_VEL_PORTA_SERIAL_GCF" << "00-> 9.600   Bps" << 14 << quint8(0);
    QTest::newRow("serial 115.200") << "DS_VEL_PORTA_SERIAL_GCF" << "02-> 115.200 Bps" << 14 << quint8(2);
    QTest::newRow("Lb Bloco") << "DS_ROTULO_BLOCO_GCF" << "1000-Lb Bloco" << 3 << quint8(0x08);
    // Device 00 has no number one below it, so it is written as FF; from 1 up the byte is the
    // number less one, as in the next row, where 12 gives 11.
    QTest::newRow("dispositivo 00 vira FF") << "DS_TC3_NUM_DISP_GCF" << "00" << 22 << quint8(0xFF);
    QTest::newRow("dispositivo 12") << "DS_TC3_NUM_DISP_GCF" << "12" << 22 << quint8(11);
    // The two digits go in as they stand: "23" becomes 23 hexadecimal, which is 35, not 23. The
    // decimal columns below differ: "30" becomes 30.
    QTest::newRow("hora 23 como esta") << "DS_HORA_FIM_GCF" << "23" << 11 << quint8(0x23);
    QTest::newRow("numero decimal") << "DS_TEMPO_RELE_PANICO_GCF" << "30" << 13 << quint8(30);
    QTest::newRow("minutos") << "DS_TEMPO_DESP_PORT_GCF" << "45" << 9 << quint8(45);
    QTest::newRow("tempo logs off") << "DS_TEMPO_LOGS_GCF" << "00-OFF" << 7 << quint8(0);
    QTest::newRow("buzzer desligado") << "IC_BUZZER_GUAR_GCF" << "01-OFF" << 1 << quint8(0x01);
}

void TstGatehouseBloco::textosEscritos()
{
    QFETCH(QString, coluna);
    QFETCH(QString, texto);
    QFETCH(int, byte);
    QFETCH(quint8, valor);
    GuaritaBloco::Linha linha;
    // Decoding a block of zeros fills the row with texts the encoder accepts, so the one column
    // replaced next is the only change.
    QVERIFY(GuaritaBloco::decodificar(texto0006(QByteArray(32, '\0')), linha));
    linha[coluna] = texto;
    QString quadro;
    QVERIFY(GuaritaBloco::codificar(linha, &quadro));
    // Checks the target byte only; a column that also disturbed a neighbouring byte would have to
    // be caught by the round trip.
    QCOMPARE(quint8(blocoDe(quadro).at(byte - 1)), valor);
}

// A byte that is not hexadecimal stops the reading there; a text that cannot be written
// stops the writing and names its column.
void TstGatehouseBloco::byteIlegivel()
{
    // Nonzero bytes make the switch checked below read as on, which shows it was really decoded
    // and not left at a default.
    QString t = texto0006(QByteArray(32, '\x11'));
    t.replace(2 * 7, 2, QStringLiteral("ZZ")); // block byte 6
    GuaritaBloco::Linha linha;
    QVERIFY(!GuaritaBloco::decodificar(t, linha));
    // A failed read still leaves the columns decoded before the bad byte in the row, so a caller
    // must look at the result and not at whether the row is filled.
    QCOMPARE(linha.value(QStringLiteral("IC_PANICO_SILEN_GCF")), QStringLiteral("01-ON"));
    QVERIFY(!linha.contains(QStringLiteral("DS_NUM_LOGS_GCF")));

    // Fills the row again in full, so that the text set next is the only one that cannot be
    // written.
    QVERIFY(GuaritaBloco::decodificar(texto0006(QByteArray(32, '\0')), linha));
    linha[QStringLiteral("DS_TC2_NUM_SAIDA_GCF")] = QStringLiteral("abc");
    QString quadro, erro;
    QVERIFY(!GuaritaBloco::codificar(linha, &quadro, &erro));
    // The error is the bare column name, not a sentence; a caller can use it to find the field.
    QCOMPARE(erro, QStringLiteral("DS_TC2_NUM_SAIDA_GCF"));
}

void TstGatehouseBloco::linhas()
{
    // 00 03, line 1 (20), line 2 (20), checksum: the first 18 characters of each are read.
    const QByteArray quadro = QByteArray::fromHex("0003") + "PORTARIA CENTRAL 24" + " " + "BEM-VINDO AO LAGO  " + " "
                              + QByteArray::fromHex("77");
    QString l1, l2;
    QVERIFY(GuaritaBloco::decodificarLinhas(QString::fromLatin1(quadro.toHex().toUpper()), &l1, &l2));
    // The line is 19 characters and a space, so the cut at 18 drops the "4".
    QCOMPARE(l1, QStringLiteral("PORTARIA CENTRAL 2"));
    // The trailing space counts among the 18 and is kept: nothing is trimmed.
    QCOMPARE(l2, QStringLiteral("BEM-VINDO AO LAGO "));
    // One byte after the code is too short to hold two lines, so the read is refused.
    QVERIFY(!GuaritaBloco::decodificarLinhas(QStringLiteral("0003AB"), &l1, &l2));

    // Writing uses all 20 characters although reading takes 18: "CURTA" gets 15 spaces, and a
    // longer text is cut at 20.
    QCOMPARE(GuaritaBloco::codificarLinha(1, QStringLiteral("CURTA")),
             QStringLiteral("0001") + QString::fromLatin1(QByteArray("CURTA               ").toHex().toUpper()));
    QCOMPARE(GuaritaBloco::codificarLinha(2, QStringLiteral("UMA LINHA COM MAIS DE VINTE")),
             QStringLiteral("0002") + QString::fromLatin1(QByteArray("UMA LINHA COM MAIS D").toHex().toUpper()));
    // The text goes out in Latin-1, where Ã is the single byte C3. In UTF-8 it would take two
    // bytes, and the line would no longer be 20 bytes long.
    QCOMPARE(GuaritaBloco::codificarLinha(1, QStringLiteral("JOÃO")).mid(4, 8), QStringLiteral("4A4FC34F"));
}

// Ten parts as the driver sends them (20 labels a part, 6 in the last, '#' for '"'):
// 26 blocks A to Z and 32 receivers of five labels.
void TstGatehouseBloco::labels()
{
    QStringList partes;
    for (int p = 0; p < 10; ++p) {
        QStringList itens;
        // Labels are numbered across the parts: the first of part p is p * 20 + 1, so the last
        // part runs from L181 to L186.
        for (int i = 1; i <= (p == 9 ? 6 : 20); ++i)
            itens << QStringLiteral("{#label#:#L%1#}").arg(p * 20 + i, 3, 10, QLatin1Char('0'));
        partes << itens.join(QLatin1Char(','));
    }
    QStringList lista;
    QVERIFY(GuaritaBloco::juntarLabels(partes, &lista));
    // The 186 labels plus INICIO in front and FIM at the end. With INICIO at index 0, label n is
    // at index n.
    QCOMPARE(lista.size(), 188);
    QCOMPARE(lista.first(), QStringLiteral("INICIO"));
    QCOMPARE(lista.at(1), QStringLiteral("L001"));
    QCOMPARE(lista.at(186), QStringLiteral("L186"));
    QCOMPARE(lista.last(), QStringLiteral("FIM"));

    const auto blocos = GuaritaBloco::blocos(lista);
    QCOMPARE(blocos.size(), 26);
    QCOMPARE(blocos.first(), qMakePair(QStringLiteral("A"), QStringLiteral("L001")));
    QCOMPARE(blocos.last(), qMakePair(QStringLiteral("Z"), QStringLiteral("L026")));

    const auto rec = GuaritaBloco::receptores(lista);
    QCOMPARE(rec.size(), 32);
    // A receiver's id is the index of its name in the list. Each takes five places, the name and
    // four outputs, so receiver i, counted from 0, starts at 27 + 5 * i: the ninth at 67 and the
    // last at 182.
    QCOMPARE(rec.first().id, 27);
    QCOMPARE(rec.first().titulo, QStringLiteral("Receptor RF 1"));
    QCOMPARE(rec.first().nome, QStringLiteral("L027"));
    QCOMPARE(rec.first().saidas, (QStringList{"L028", "L029", "L030", "L031"}));
    QCOMPARE(rec.at(8).titulo, QStringLiteral("Receptor TA 1"));
    QCOMPARE(rec.at(8).id, 67);
    QCOMPARE(rec.last().titulo, QStringLiteral("Receptor TP 8"));
    QCOMPARE(rec.last().id, 182);
    QCOMPARE(rec.last().saidas.last(), QStringLiteral("L186"));

    // The closing '#' is missing, so this part is not valid once the quotes are put back; one bad
    // part fails the whole join.
    partes[4] = QStringLiteral("{#label#:#QUEBRADO}");
    QVERIFY(!GuaritaBloco::juntarLabels(partes, &lista));
}

// These are plain conversions without windows, so the test runs without a display.
QTEST_GUILESS_MAIN(TstGatehouseBloco)
#include "tst_gatehouse_bloco.moc"
