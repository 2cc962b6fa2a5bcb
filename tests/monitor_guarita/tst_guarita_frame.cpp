// Guarita frames: checksums and command bytes, the cutting of a port's stream into frames
// (joined, split, corrupt, unknown), and the decoding of the module's reports.
#include "GuaritaFrame.h"
#include "GuaritaSim.h"

#include <QDateTime>
#include <QtTest>

using namespace velmor::guarita;
using velmor::sim::GuaritaSim;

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
};

void TstGuaritaFrame::quadroEnviado_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QByteArray>("bytes");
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
    QVERIFY(q.has_value());
    QCOMPARE(q->toHex().toUpper(), bytes.toHex().toUpper());
    QCOMPARE(*CheckSum(texto), QString::fromLatin1(bytes.right(1).toHex().toUpper()));
}

void TstGuaritaFrame::textoInvalido()
{
    QVERIFY(!montarQuadro(QStringLiteral("00ZZ")).has_value());
    QVERIFY(!montarQuadro(QStringLiteral("002")).has_value()); // odd length
    QVERIFY(!CheckSum(QStringLiteral("00G6")).has_value());
    QCOMPARE(*CheckSum(QStringLiteral("00")), QStringLiteral("00"));
}

void TstGuaritaFrame::montador_data()
{
    const QDateTime t(QDate(2026, 3, 5), QTime(10, 0, 0));
    const QByteArray ev = GuaritaSim::quadroEvento(0, 1, 3, QStringLiteral("1A2B3C4"), 2, t);
    const QByteArray ka = GuaritaSim::comChecksum(QByteArray::fromHex("0026") + "2.31" + char(0));
    QByteArray corrompido = ev;
    corrompido[8] = char(corrompido[8] ^ 0x01);

    QTest::addColumn<QList<QByteArray>>("leituras");
    QTest::addColumn<QList<QByteArray>>("esperados");
    QTest::addColumn<int>("descartes");
    QTest::newRow("one frame") << QList<QByteArray>{ev} << QList<QByteArray>{ev} << 0;
    QTest::newRow("reply and event joined") << QList<QByteArray>{ka + ev} << QList<QByteArray>{ka, ev} << 0;
    QTest::newRow("event split") << QList<QByteArray>{ev.left(7), ev.mid(7)} << QList<QByteArray>{ev} << 0;
    QTest::newRow("split across a join") << QList<QByteArray>{ev + ka.left(2), ka.mid(2) + ev.left(1), ev.mid(1)}
                                         << QList<QByteArray>{ev, ka, ev} << 0;
    QTest::newRow("corrupt frame then a good one") << QList<QByteArray>{corrompido + ev} << QList<QByteArray>{ev}
                                                   << 2;
    QTest::newRow("noise before") << QList<QByteArray>{QByteArray::fromHex("FF7711") + ev} << QList<QByteArray>{ev}
                                  << 1;
    QTest::newRow("unknown command") << QList<QByteArray>{QByteArray::fromHex("00FF0102") + ka}
                                     << QList<QByteArray>{ka} << 1;
}

void TstGuaritaFrame::montador()
{
    QFETCH(QList<QByteArray>, leituras);
    QFETCH(QList<QByteArray>, esperados);
    QFETCH(int, descartes);
    Montador m(1);
    QList<QByteArray> saida;
    QStringList log;
    for (const QByteArray &l : leituras)
        saida << m.adicionar(l, &log);
    QCOMPARE(saida, esperados);
    // How many log lines a corrupt stretch takes depends on its bytes; that it is logged does not.
    QCOMPARE(!log.isEmpty(), descartes > 0);
    QCOMPARE(m.pendentes(), 0);
}

void TstGuaritaFrame::montadorByteAByte()
{
    // Every frame of the port-1 table arrives one byte per read.
    QByteArray fluxo;
    QList<QByteArray> esperados;
    for (int cmd : {0x01, 0x02, 0x03, 0x04, 0x09, 0x0A, 0x0B, 0x14, 0x18, 0x19, 0x1D, 0x26, 0x2A, 0x43, 0x2E}) {
        QByteArray q(tamanhoQuadro(1, quint8(cmd)) - 1, '\x05');
        q[0] = 0;
        q[1] = char(cmd);
        q = GuaritaSim::comChecksum(q);
        fluxo += q;
        esperados << q;
    }
    Montador m(1);
    QList<QByteArray> saida;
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
    const QByteArray cabeca = QByteArray::fromHex("0003");
    QTest::addColumn<QByteArray>("leitura");
    QTest::addColumn<QList<QByteArray>>("antes");
    QTest::addColumn<QList<QByteArray>>("depois");
    QTest::newRow("stray head alone") << cabeca << QList<QByteArray>{} << QList<QByteArray>{};
    QTest::newRow("stray head then an event") << cabeca + ev << QList<QByteArray>{} << QList<QByteArray>{ev};
    QTest::newRow("two stray heads then an event") << cabeca + QByteArray::fromHex("00") + cabeca + ev
                                                   << QList<QByteArray>{} << QList<QByteArray>{ev};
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
    QTest::newRow("remote control") << 0 << 1 << "1A2B3C4" << "1A2B3C4" << 3 << 2;
    QTest::newRow("card") << 8 << 3 << "0ABCDEF" << "ABCDEF" << 16 << 4;
    QTest::newRow("card sub-kind 5") << 0 << 3 << "5001234" << "4660" << 1 << 1;
    QTest::newRow("passive tag") << 9 << 6 << "0123456" << "123456" << 12 << 3;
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
    const QDateTime t(QDate(2026, 12, 31), QTime(23, 59, 58));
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
    const CartaoNaoCadastrado c1 = decodificarCartao(Bytes(GuaritaSim::quadroCartao(1, 1, QStringLiteral("0912ABCD"), 1)));
    QCOMPARE(c1.serialHex, QStringLiteral("912ABCD"));
}

void TstGuaritaFrame::comandos()
{
    QCOMPARE(comandoRele(1, 3, 2), QStringLiteral("000D01020200"));
    QCOMPARE(comandoRele(1, 12, 1), QStringLiteral("000D01110100")); // decimal digits, as the module reads them
    QCOMPARE(comandoRele(1, 0, 1), QString());
    QCOMPARE(comandoDataHora(QDateTime(QDate(2024, 3, 5), QTime(14, 5, 9))), QStringLiteral("000B050324140509"));
    QCOMPARE(tabelaBlocos().at(0), QStringLiteral("A"));
    QCOMPARE(tabelaBlocos().at(25), QStringLiteral("Z"));
    QCOMPARE(tabelaBlocos().at(26), QStringLiteral("1"));
    QCOMPARE(tabelaBlocos().at(255), QStringLiteral("230"));
}

QTEST_GUILESS_MAIN(TstGuaritaFrame)
#include "tst_guarita_frame.moc"
