// The antenna's frames without sockets: building and checking, the queued form, the cut of a
// connection's bytes (joined, split, corrupt, keep-alives), the tag and log records and the
// set-up block.
#include "AntenaFrame.h"
#include "AntenaSim.h"

#include <QtTest>

using namespace velmor::antena;
using velmor::sim::AntenaSim;

class TstAntenaFrame : public QObject {
    Q_OBJECT
private slots:
    void quadroSemDados();
    void checagem_data();
    void checagem();
    void formaNaFila();
    void corte();
    void silencioDescartaRestos();
    void registroDeTag_data();
    void registroDeTag();
    void registrosDeLog();
    void paginas_data();
    void paginas();
    void setup();
};

void TstAntenaFrame::quadroSemDados()
{
    // 0 + 12 + 3 + 23 = 38.
    QCOMPARE(montarQuadro(Cmd::ApagarTodas), QByteArray::fromHex("53545800" "0c0317" "2600" "455458"));
    // The simulator builds its frames on its own: both sides agree on a frame with data.
    const QByteArray d = QByteArray::fromHex("0102030405");
    QCOMPARE(montarQuadro(Cmd::ApagarTag, d), AntenaSim::quadro(0x319, d));
}

void TstAntenaFrame::checagem_data()
{
    QTest::addColumn<QByteArray>("quadro");
    QTest::addColumn<int>("codigo");
    const QByteArray ok = AntenaSim::resposta(0x31A, 0);
    QTest::newRow("valid reply") << ok << 0x31A;
    QTest::newRow("12 bytes, no status") << AntenaSim::quadro(0x317, {}) << -1;
    QByteArray curto = ok;
    curto[4] = char(curto.at(4) + 1);
    QTest::newRow("length field one more than the bytes") << curto << -1;
    QByteArray ck = ok;
    ck[7] = char(5);
    QTest::newRow("checksum") << ck << -1;
    QByteArray stx = ok;
    stx[0] = 'X';
    QTest::newRow("start marker") << stx << -1;
    QByteArray etx = ok;
    etx[etx.size() - 1] = 'Y';
    QTest::newRow("end marker") << etx << -1;
    QTest::newRow("code at or below 0x300 still checks") << AntenaSim::resposta(0x300, 0) << 0x300;
}

void TstAntenaFrame::checagem()
{
    QFETCH(QByteArray, quadro);
    QFETCH(int, codigo);
    QCOMPARE(CheckWeGoReceivedFrame(quadro), codigo);
}

void TstAntenaFrame::formaNaFila()
{
    const QString j = Cria_Comando_Antena_json(Cmd::ApagarTodas);
    QCOMPARE(j, QStringLiteral("{\"arrayData\":[83,84,88,0,12,3,23,38,0,69,84,88],\"equipamento\":\"1\",\"tamanho\":12}"));
    const QByteArray q = AntenaSim::resposta(0x320, 0, QByteArray(3, '\0'));
    const auto volta = JsonToArray(ArrayToJson(QStringLiteral("7"), q));
    QVERIFY(volta);
    QCOMPARE(volta->quadro, q);
    QCOMPARE(volta->equipamento, 7);
    QVERIFY(!JsonToArray(QStringLiteral("no json")));
    QVERIFY(!JsonToArray(QStringLiteral("[1,2]")));
}

void TstAntenaFrame::corte()
{
    const QByteArray a = AntenaSim::resposta(0x31A, 0);
    const QByteArray b = AntenaSim::resposta(0x319, 0xF0);
    const QByteArray c = AntenaSim::logAoVivo(AntenaSim::registroLog(3, 1, false, QDateTime::currentDateTime(), 40));
    auto cortar = [](const QList<QByteArray> &leituras, int *keepAlives, QStringList *descartes) {
        Montador m;
        QList<QByteArray> r;
        for (const QByteArray &l : leituras)
            for (const Montador::Item &i : m.adicionar(l, descartes)) {
                if (i.keepAlive)
                    ++*keepAlives;
                else
                    r << i.quadro;
            }
        return r;
    };
    int ka = 0;
    QStringList descartes;
    // Two frames in one read, a keep-alive glued between them, the third split over three reads.
    QCOMPARE(cortar({a + "KS" + b + c.left(4), c.mid(4, 10), c.mid(14)}, &ka, &descartes), (QList<QByteArray>{a, b, c}));
    QCOMPARE(ka, 1);
    QVERIFY(descartes.isEmpty());
    // A corrupt frame (wrong checksum) and loose bytes ahead of good ones: skipped and logged,
    // the good ones behind kept; nothing invented from the corrupt one.
    QByteArray ruim = a;
    ruim[7] = char(9);
    ka = 0;
    QCOMPARE(cortar({"xx" + ruim + b, "S" + c}, &ka, &descartes), (QList<QByteArray>{b, c}));
    QCOMPARE(ka, 0);
    QVERIFY(!descartes.isEmpty());
    // A length field beyond what the antenna sends is no frame start.
    QByteArray longo = a;
    longo[3] = char(0x20);
    descartes.clear();
    QCOMPARE(cortar({longo + b}, &ka, &descartes), QList<QByteArray>{b});
}

void TstAntenaFrame::silencioDescartaRestos()
{
    // A frame whose tail never comes would hold every frame behind it; after the silence its
    // bytes are dropped and the next frame is cut as soon as it comes.
    Montador m;
    const QByteArray a = AntenaSim::resposta(0x31A, 0);
    QVERIFY(m.adicionar(a.left(9)).isEmpty());
    QStringList descartes;
    QVERIFY(m.expirar(&descartes).isEmpty());
    QCOMPARE(m.pendentes(), 0);
    QCOMPARE(descartes.size(), 1);
    const auto itens = m.adicionar(a);
    QCOMPARE(itens.size(), 1);
    QCOMPARE(itens.first().quadro, a);
}

void TstAntenaFrame::registroDeTag_data()
{
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QByteArray>("tag");
    QTest::addColumn<QByteArray>("bytesNome");
    QTest::newRow("six digits") << "12AB34" << "1234-ANA" << QByteArray::fromHex("0000000000000000000000000012AB34")
                                << QByteArray("1234-ANA\0\0", 10);
    QTest::newRow("34 digits lose the last two")
        << "0102030405060708090A0B0C0D0E0F10FF" << "10-JOAO MORADOR"
        << QByteArray::fromHex("0102030405060708090A0B0C0D0E0F10") << QByteArray("10-JOAO MO");
    QTest::newRow("not hexadecimal gives 0") << "ZZ12" << QString::fromUtf8("9-JOSÉ") << QByteArray::fromHex("00000000000000000000000000000012")
                                            << QByteArray("9-JOS\xC9\0\0\0\0", 10);
}

void TstAntenaFrame::registroDeTag()
{
    QFETCH(QString, codigo);
    QFETCH(QString, nome);
    QFETCH(QByteArray, tag);
    QFETCH(QByteArray, bytesNome);
    const QByteArray r = registroTag(0x0102030405LL, nome, codigo);
    QCOMPARE(r.size(), 32);
    QCOMPARE(r.left(5), QByteArray::fromHex("0102030405"));
    QCOMPARE(r.mid(5, 10), bytesNome);
    QCOMPARE(r.mid(15, 16), tag);
    QCOMPARE(r.at(31), '\0');
    QCOMPARE(dadosApagar(41), QByteArray::fromHex("0000000029"));
}

void TstAntenaFrame::registrosDeLog()
{
    const auto r = lerRegistro(QByteArray::fromHex("0381231024140509000000002a00"));
    QVERIFY(r);
    QCOMPARE(rtagLogType(r->tipo), QStringLiteral("Access granted"));
    QCOMPARE(rtagAccessType(r->acesso), QStringLiteral("Tag"));
    QVERIFY(r->lido);
    QCOMPARE(r->data, QStringLiteral("23/10/2024"));
    QCOMPARE(r->hora, QStringLiteral("14:05:09"));
    QCOMPARE(r->usuarioTexto(), QStringLiteral("42"));
    QCOMPARE(rtagLogType(2), QStringLiteral("*Unknow*"));
    QCOMPARE(rtagAccessType(16), QStringLiteral("Exit button"));
    QCOMPARE(rtagAccessType(2), QString());
    // A live log: two unused bytes, then the record; user id 0 reads as no user.
    const auto vivo = QuebraRealtimeLog(QByteArray::fromHex("ffff") + QByteArray::fromHex("0420010124000000000000000000"));
    QVERIFY(vivo);
    QCOMPARE(rtagAccessType(vivo->acesso), QStringLiteral("Remote"));
    QCOMPARE(vivo->usuarioTexto(), QString());
    QVERIFY(!QuebraRealtimeLog(QByteArray(10, '\0')));
    // The clock goes in plain numbers, not BCD.
    QCOMPARE(dadosRelogio(QDateTime(QDate(2026, 12, 18), QTime(7, 45, 9))), QByteArray::fromHex("120c1a072d09"));
}

void TstAntenaFrame::paginas_data()
{
    QTest::addColumn<int>("registros");
    QTest::addColumn<bool>("fimMarcado");
    QTest::addColumn<int>("lidos");
    QTest::addColumn<bool>("cheia");
    QTest::newRow("end record first") << 0 << true << 0 << false;
    QTest::newRow("five and the end") << 5 << true << 5 << false;
    QTest::newRow("eighty") << 80 << false << 80 << true;
    QTest::newRow("short page without an end record") << 3 << false << 3 << false;
}

void TstAntenaFrame::paginas()
{
    QFETCH(int, registros);
    QFETCH(bool, fimMarcado);
    QFETCH(int, lidos);
    QFETCH(bool, cheia);
    QByteArray d(3, '\x7f');
    for (int i = 0; i < registros; ++i)
        d += AntenaSim::registroLog(3, 1, false, QDateTime(QDate(2025, 1, 1), QTime(0, 0)), i + 1);
    if (fimMarcado)
        d += QByteArray(14, char(0xFF));
    const PaginaLogs p = addLogsToList(d);
    QCOMPARE(p.registros.size(), lidos);
    QCOMPARE(p.cheia, cheia);
    if (lidos)
        QCOMPARE(p.registros.last().usuario, qint64(lidos));
}

void TstAntenaFrame::setup()
{
    Setup s;
    s.buzzer = 2;        // "3"
    s.wiegandSaida = 1;  // 34 bits
    s.grupos = true;
    s.idioma = 3;
    s.canal = 0;
    s.logTempoReal = true;
    s.memoriaWiegand = 1;
    s.validacao24 = true;
    s.potencia = 1;      // "2"
    const QByteArray b = gravarSetup(s);
    // Relay time, door sensor and passback unselected: every bit of their byte set.
    QCOMPARE(b, QByteArray::fromHex("43" "07" "29" "ff" "ff" "ff" "8c" "00"));
    const Setup volta = lerSetup(b);
    QCOMPARE(volta.buzzer, 2);
    QCOMPARE(volta.wiegandSaida, 1);
    QCOMPARE(volta.idioma, 3);
    QVERIFY(volta.grupos && volta.logTempoReal && volta.validacao24 && !volta.buzzerSensor);
    QCOMPARE(volta.memoriaWiegand, 1);
    QCOMPARE(volta.tempoRele, -1); // 0xFF is no position of a list holding "Off" only
    QCOMPARE(volta.potencia, 0);   // code 140 shows "1"
    QCOMPARE(setGetPowerLevel(15, true), 210);
    QCOMPARE(setGetPowerLevel(2, true), 145);
    QCOMPARE(setGetPowerLevel(175, false), 8);
    QCOMPARE(setGetPowerLevel(147, false), 0);
}

QTEST_GUILESS_MAIN(TstAntenaFrame)
#include "tst_antena_frame.moc"
