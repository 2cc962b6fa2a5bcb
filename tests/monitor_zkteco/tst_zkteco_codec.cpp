// The ZKTeco texts as tables: time encoding, answers, critiques and credential types of
// events, the bodies terminals post, command lines and template records.
#include "ZkCodec.h"
#include "ZkDados.h"

#include <QtTest>

using namespace velmor::zkteco;

class TstZktecoCodec : public QObject {
    Q_OBJECT
private slots:
    void horaZk();
    void respostas();
    void criticas_data();
    void criticas();
    void tiposPorVerificacao_data();
    void tiposPorVerificacao();
    void corpos();
    void palma();
    void dedos_data();
    void dedos();
    void linhasDeComando();
    void faixasHorario();
    void senhaMascarada();
};

void TstZktecoCodec::horaZk()
{
    QCOMPARE(ConvertDateTimeToZkDateTime(QDateTime(QDate(2024, 1, 2), QTime(10, 11, 12))), 771502272u);
    // The terminal's clock is the station's plus the offset: 07:11:12 at -180 minutes.
    QCOMPARE(respostaRtdata(QDateTime(QDate(2024, 1, 2), QTime(7, 11, 12)), -180),
             QStringLiteral("DateTime=771502272,MachineTZ=-0300,ServerTZ=-0300,NTPService=0"));
    QCOMPARE(textoFuso(-210), QStringLiteral("-0330"));
    QCOMPARE(textoFuso(60), QStringLiteral("+0100"));
}

void TstZktecoCodec::respostas()
{
    QCOMPARE(respostaAutorizacao(QStringLiteral("TIMEOUT"), QDateTime(QDate(2024, 3, 5), QTime(8, 9, 10)),
                                 QStringLiteral("10"), QStringLiteral("40817"), QStringLiteral("0"), QStringLiteral("4")),
             QStringLiteral("AUTH=TIMEOUT\r\ntime=05/03/2024 08:09:10\tpin=10\tcardno=40817\taddrtype=1\teventaddr=1\t"
                            "event=0\tinoutstatus=1\tverifytype=4\r\nCONTROL DEVICE 01010105"));
    // The settings a terminal asks for after it registers, each line ended by CR LF.
    QCOMPARE(respostaPush(7).split(QStringLiteral("\r\n")),
             QStringList({"ServerVersion=3.1.1", "ServerName=ADMS", "PushProtVer=3.1.2", "ErrorDelay=60", "RequestDelay=1",
                          "TransTimes=00:00;14:00", "TransInterval=1", "TransTables=User Transaction", "Realtime=1",
                          "SessionID=7", "TimeoutSec=10", ""}));
}

void TstZktecoCodec::criticas_data()
{
    QTest::addColumn<QString>("evento");
    QTest::addColumn<bool>("panico");
    QTest::addColumn<QString>("critica");
    QTest::addColumn<bool>("desconhecido");
    for (const char *e : {"0", "14", "17", "3", "15"})
        QTest::newRow(e) << e << false << "OK" << false;
    QTest::newRow("8") << "8" << false << "LM" << false;
    for (const char *e : {"22", "23", "25"})
        QTest::newRow(e) << e << false << "FH" << false;
    QTest::newRow("27") << "27" << false << "DD" << false;
    QTest::newRow("44") << "44" << false << "DD" << false;
    QTest::newRow("45") << "45" << false << "TO" << false;
    // The terminal's and door's own states: no one passed.
    for (const char *e : {"100", "200", "201", "202", "206", "220"})
        QTest::newRow(e) << e << false << "" << false;
    QTest::newRow("101 duress password") << "101" << false << "PI" << false;
    QTest::newRow("103 duress fingerprint") << "103" << false << "PI" << false;
    QTest::newRow("unknown") << "61" << false << "OF" << true;
    QTest::newRow("panic first") << "27" << true << "PI" << false;
}

void TstZktecoCodec::criticas()
{
    QFETCH(QString, evento);
    QFETCH(bool, panico);
    QFETCH(QString, critica);
    QFETCH(bool, desconhecido);
    bool d = !desconhecido;
    QCOMPARE(criticaDoEvento(evento, panico, &d), critica);
    QCOMPARE(d, desconhecido);
}

void TstZktecoCodec::tiposPorVerificacao_data()
{
    QTest::addColumn<QString>("verifytype");
    QTest::addColumn<QString>("cardno");
    QTest::addColumn<QString>("esperado");   // "type/code", or "" when dropped
    QTest::newRow("fingerprint") << "1" << "55" << "12/0";
    QTest::newRow("password") << "3" << "55" << "4/55";
    QTest::newRow("card") << "4" << "55" << "3/55";
    QTest::newRow("face") << "15" << "55" << "2/0";
    QTest::newRow("palm") << "25" << "55" << "11/0";
    QTest::newRow("200 with card") << "200" << "55" << "3/55";
    QTest::newRow("200 without card") << "200" << "0" << "2/0";
    QTest::newRow("9 dropped") << "9" << "55" << "";
    QTest::newRow("not a number") << "4a" << "55" << "";
}

void TstZktecoCodec::tiposPorVerificacao()
{
    QFETCH(QString, verifytype);
    QFETCH(QString, cardno);
    QFETCH(QString, esperado);
    QString tipo, codigo;
    const bool ok = tipoPorVerificacao(verifytype, cardno, &tipo, &codigo);
    QCOMPARE(ok ? tipo + QLatin1Char('/') + codigo : QString(), esperado);
}

void TstZktecoCodec::corpos()
{
    const QMap<QString, QString> c = lerCampos(QStringLiteral("time=2024-01-02 10:11:12\tpin=10\tcardno=\tevent=0\r\n"
                                                              "pin=99\ttemplate=AB==CD"));
    QCOMPARE(c.value(QStringLiteral("time")), QStringLiteral("2024-01-02 10:11:12"));
    QCOMPARE(c.value(QStringLiteral("pin")), QStringLiteral("10"));   // the first of two
    QCOMPARE(c.value(QStringLiteral("cardno")), QString());
    QCOMPARE(c.value(QStringLiteral("template")), QStringLiteral("AB==CD"));
    // A batch: one record (or result) a line, LF or CR LF, blank lines skipped.
    const QStringList l = linhas(QStringLiteral("ID=5&Return=-1&CMD=DATA\r\n\nID=6&Return=0&CMD=DATA\n"));
    QCOMPARE(l, QStringList({"ID=5&Return=-1&CMD=DATA", "ID=6&Return=0&CMD=DATA"}));
    const QMap<QString, QString> r = lerPares(l[0]);
    QCOMPARE(r.value(QStringLiteral("ID")), QStringLiteral("5"));
    QCOMPARE(r.value(QStringLiteral("Return")), QStringLiteral("-1"));
    qint64 id = 0;
    QString cmd;
    QVERIFY(partirComando(QStringLiteral("C:9999995:DATA DELETE timezone *"), &id, &cmd));
    QCOMPARE(id, 9999995);
    QCOMPARE(cmd, QStringLiteral("DATA DELETE timezone *"));
    QVERIFY(!partirComando(QStringLiteral("FIM"), &id, &cmd));
}

void TstZktecoCodec::palma()
{
    QString corpo;
    for (int i = 0; i < 6; ++i)
        corpo += QStringLiteral("%1 pin=25\tno=0\tindex=%2\tvalid=1\ttype=8\ttmp=T%2\r\n")
                     .arg(i == 1 ? QStringLiteral("BIODATA") : QStringLiteral("biodata"))
                     .arg(i);
    const auto r = Quebra_Palma(corpo);
    QCOMPARE(r.size(), 5);   // five records at most
    QCOMPARE(r[1].value(QStringLiteral("biodata pin")), QStringLiteral("25"));
    QCOMPARE(r[4].value(QStringLiteral("tmp")), QStringLiteral("T4"));
    QCOMPARE(r[0].value(QStringLiteral("type")), QStringLiteral("8"));
}

void TstZktecoCodec::dedos_data()
{
    QTest::addColumn<QString>("fingerid");
    QTest::addColumn<QString>("coluna");
    QTest::newRow("0") << "0" << "CD_TEMPLATE01_TPL";
    QTest::newRow("3") << "3" << "CD_TEMPLATE04_TPL";
    QTest::newRow("9") << "9" << "CD_TEMPLATE10_TPL";
    QTest::newRow("10") << "10" << "";
    QTest::newRow("-1") << "-1" << "";
    QTest::newRow("injection") << "1_TPL = 0, CD_STATUS_TPL" << "";
}

void TstZktecoCodec::dedos()
{
    QFETCH(QString, fingerid);
    QFETCH(QString, coluna);
    QCOMPARE(ZkDados::colunaDigital(fingerid), coluna);
}

void TstZktecoCodec::linhasDeComando()
{
    QCOMPARE(Criar_Usuario(QStringLiteral("UPDATE"), 3, QStringLiteral("40817"), QStringLiteral("10"),
                           QStringLiteral("1234"), QStringLiteral("ANA"), QStringLiteral("0")),
             QStringLiteral("C:3:DATA UPDATE user CardNo=40817\tPin=10\tPassword=1234\tName=ANA\tPrivilege=0\n"));
    QCOMPARE(Criar_Authorizacao(QStringLiteral("DELETE"), 4, QStringLiteral("10"), QStringLiteral("3"), QStringLiteral("1")),
             QStringLiteral("C:4:DATA DELETE userauthorize Pin=10\tAuthorizeTimezoneId=3\tAuthorizeDoorId=1\n"));
    QCOMPARE(Criar_Facial(QStringLiteral("UPDATE"), 5, QStringLiteral("10")),
             QStringLiteral("C:5:DATA UPDATE biophoto PIN=10\tType=9\tSize=0\tContent=\tFormat=1\tUrl=iclock/img/10.jpg\n"));
    QCOMPARE(Criar_Facial(QStringLiteral("DELETE"), 5, QStringLiteral("10")),
             QStringLiteral("C:5:DATA DELETE biophoto PIN=10\n"));
    QCOMPARE(apagarUsuario(6, QStringLiteral("10")), QStringLiteral("C:6:DATA DELETE user Pin=10\n"));
    // No is the finger, Index the template of that finger.
    QCOMPARE(registroDigital(QStringLiteral("10"), 6, QStringLiteral("X")),
             QStringLiteral("Pin=10\tNo=6\tType=1\tIndex=0\tValid=1\tDuress=0\tMajorVer=10\tMinorVer=0\tFormat=0\tTmp=X\n"));
    QCOMPARE(registroPalma(QStringLiteral("10"), 4, QStringLiteral("P")),
             QStringLiteral("Pin=10\tNo=0\tType=8\tIndex=4\tValid=1\tDuress=0\tMajorVer=12\tMinorVer=0\tFormat=0\tTmp=P\n"));
    QCOMPARE(linhaOpcoes(QStringLiteral("2"), -180),
             QStringLiteral("C:9999991:SET OPTIONS AutoServerMode=1,Reader2OfflineRefuse=1,Reader1OfflineRefuse=1,"
                            "MachineTZ=-0300,ServerTZ=-0300,NTPService=0"));
    QVERIFY(linhaOpcoes(QStringLiteral("3"), -180)
                .contains(QLatin1String(" AutoServerMode=0,Reader2OfflineRefuse=0,Reader1OfflineRefuse=0,")));
    QVERIFY(linhaOpcoes(QStringLiteral("7"), -180).isEmpty());
}

void TstZktecoCodec::faixasHorario()
{
    const QString livre = linhaFaixaLivre();
    QVERIFY(livre.startsWith(QLatin1String("C:9999995:DATA UPDATE timezone TimezoneId= 1 \tSunTime1=2359\tMonTime1=2359")));
    QVERIFY(livre.endsWith(QLatin1String("\tSatTime1=2359\tHol1Time1=0\tHol1Time2=0\tHol1Time3=0\tHol2Time1=0\tHol2Time2=0"
                                         "\tHol2Time3=0\tHol3Time1=0\tHol3Time2=0\tHol3Time3=0\n")));
    qint64 t[7][3] = {};
    for (int d = 1; d <= 5; ++d)
        t[d][0] = 52430600;
    const QString z = linhaFaixaHorario(QStringLiteral("3"), t);
    QVERIFY(z.startsWith(QLatin1String("C:9999995:DATA UPDATE timezone TimezoneId= 3\tSunTime1=0\tSunTime2=0\tSunTime3=0"
                                       "\tMonTime1=52430600\tMonTime2=0")));
    QVERIFY(z.contains(QLatin1String("\tFriTime1=52430600\tFriTime2=0\tFriTime3=0\tSatTime1=0\t")));
}

void TstZktecoCodec::senhaMascarada()
{
    QCOMPARE(mascararSenha(QStringLiteral("Pin=999\tPassword=4321\tName=admin\r\n user Password=\tName=x")),
             QStringLiteral("Pin=999\tPassword=****\tName=admin\r\n user Password=****\tName=x"));
}

QTEST_MAIN(TstZktecoCodec)
#include "tst_zkteco_codec.moc"
