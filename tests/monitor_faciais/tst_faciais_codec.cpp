// How the face-terminal drivers read what their terminals push, as tables: the JSON part of
// a multipart body, the Hikvision event types, person kinds, credentials and critiques, the
// Intelbras events of one push with their result codes, methods and time, and the display
// flag's 30 s window.
#include "EventosFaciais.h"
#include "HikCodec.h"
#include "ItbCodec.h"

#include <QtTest>

using namespace velmor;

class TstFaciaisCodec : public QObject {
    Q_OBJECT
private slots:
    void multipart_data();
    void multipart();
    void hikTratamento_data();
    void hikTratamento();
    void hikPessoaCredencialCritica();
    void hikLeitura();
    void itbEventos();
    void itbTabelas();
    void exibeNoMonitor();
};

void TstFaciaisCodec::multipart_data()
{
    QTest::addColumn<QByteArray>("corpo");
    QTest::addColumn<QByteArray>("fronteira");
    QTest::addColumn<QString>("esperado");
    const QByteArray json = "{\"a\":\t1,\r\n\"b\":\"x\"}";
    QTest::newRow("json then picture") << QByteArray("--MIME_boundary\r\nContent-Disposition: form-data; name=\"e\"\r\n"
                                                     "Content-Type: application/json\r\n\r\n")
                                              + json + "\r\n--MIME_boundary\r\nContent-Type: image/jpeg\r\n\r\n\xff\xd8{}\r\n--MIME_boundary--"
                                       << QByteArray("--MIME_boundary") << QStringLiteral("{\"a\":1,\"b\":\"x\"}");
    QTest::newRow("accented name, one ? per byte")
        << QByteArray("--myboundary\r\n\r\n{\"n\":\"Jos\xc3\xa9\"}\r\n--myboundary--") << QByteArray("--myboundary")
        << QStringLiteral("{\"n\":\"Jos??\"}");
    QTest::newRow("no closing boundary") << QByteArray("--MIME_boundary\r\n\r\n{\"a\":1}") << QByteArray("--MIME_boundary")
                                         << QString();
    QTest::newRow("plain JSON") << QByteArray("{\"a\":1}") << QByteArray("--MIME_boundary") << QString();
    QTest::newRow("other boundary") << QByteArray("--myboundary\r\n{\"a\":1}--myboundary") << QByteArray("--MIME_boundary")
                                    << QString();
    QTest::newRow("empty") << QByteArray() << QByteArray("--myboundary") << QString();
}

void TstFaciaisCodec::multipart()
{
    QFETCH(QByteArray, corpo);
    QFETCH(QByteArray, fronteira);
    QFETCH(QString, esperado);
    QCOMPARE(drivers::textoEventoMultipart(corpo, fronteira), esperado);
}

void TstFaciaisCodec::hikTratamento_data()
{
    using hikvision::Tratamento;
    QTest::addColumn<QString>("major");
    QTest::addColumn<QString>("minor");
    QTest::addColumn<int>("tratamento");
    const QList<std::tuple<const char *, const char *, Tratamento>> casos = {
        {"1", "1034", Tratamento::Panico},        {"1", "1035", Tratamento::Alarme},
        {"3", "1024", Tratamento::PortaExterna},  {"3", "112", Tratamento::Ignorado},
        {"3", "1028", Tratamento::Ignorado},      {"3", "999", Tratamento::Desconhecido},
        {"5", "75", Tratamento::Acesso},          {"5", "1", Tratamento::Acesso},
        {"5", "7", Tratamento::Acesso},           {"5", "8", Tratamento::Acesso},
        {"5", "38", Tratamento::Acesso},          {"5", "39", Tratamento::AcessoSemPessoa},
        {"5", "104", Tratamento::Ignorado},       {"5", "28", Tratamento::Ignorado},
        {"5", "77", Tratamento::Desconhecido},    {"2", "75", Tratamento::Ignorado},
        {"#ERRO#", "#ERRO#", Tratamento::Ignorado}};
    for (const auto &[ma, mi, t] : casos)
        QTest::newRow(qPrintable(QStringLiteral("%1/%2").arg(ma, mi))) << QString(ma) << QString(mi) << int(t);
}

void TstFaciaisCodec::hikTratamento()
{
    QFETCH(QString, major);
    QFETCH(QString, minor);
    QFETCH(int, tratamento);
    QCOMPARE(int(hikvision::tratamento(major, minor)), tratamento);
}

void TstFaciaisCodec::hikPessoaCredencialCritica()
{
    using namespace hikvision;
    const QList<QPair<QString, QString>> pessoas = {{"N/C", "V"}, {"0", "V"}, {"50001", "V"}, {"50000", "P"},
                                                    {"12", "P"}, {"abc", ""}, {"#ERRO#", ""}};
    for (const auto &[p, t] : pessoas)
        QCOMPARE(tipoPessoa(p), t);
    const QList<std::tuple<QString, QString, QString>> credenciais = {
        {"75", "2", "0"}, {"7", "2", "0"}, {"8", "2", "0"}, {"9", "2", "0"}, {"38", "14", "0"},
        {"39", "14", "0"}, {"1", "9", "CARTAO"}, {"28", "9", "CARTAO"}};
    for (const auto &[minor, tipo, codigo] : credenciais) {
        QString t, c;
        QVERIFY(credencial(minor, QStringLiteral("CARTAO"), &t, &c));
        QCOMPARE(t, tipo);
        QCOMPARE(c, codigo);
    }
    QString t, c;
    QVERIFY(!credencial(QStringLiteral("104"), QString(), &t, &c));
    const QList<std::tuple<QString, bool, QString>> criticas = {{"75", false, "OK"}, {"38", false, "OK"},
                                                               {"1", false, "OK"},  {"39", false, "DD"},
                                                               {"7", false, "FH"},  {"8", false, "VE"},
                                                               {"8", true, "PI"},   {"1034", true, "PI"},
                                                               {"104", false, ""}};
    for (const auto &[minor, panico, esperado] : criticas)
        QCOMPARE(critica(minor, panico), esperado);
}

void TstFaciaisCodec::hikLeitura()
{
    using namespace hikvision;
    const EventoHik e = lerEvento(QStringLiteral(
        R"({"ipAddress":"10.0.0.21","dateTime":"2024-03-02T14:05:09-03:00","AccessControllerEvent":{"majorEventType":5,)"
        R"("subEventType":1,"employeeNoString":"12","cardReaderNo":2,"cardNo":"1A2B3C","doorNo":1}})"));
    QCOMPARE(e.major, QStringLiteral("5"));
    QCOMPARE(e.minor, QStringLiteral("1"));
    QCOMPARE(e.ip, QStringLiteral("10.0.0.21"));
    QCOMPARE(e.pessoa, QStringLiteral("12"));
    QCOMPARE(e.leitor, QStringLiteral("2"));
    QCOMPARE(e.cartao, QStringLiteral("1A2B3C"));
    QCOMPARE(lerEvento(QStringLiteral(R"({"AccessControllerEvent":{"majorEventType":5}})")).cartao, QString());
    // The terminal's local time unchanged, whatever offset follows it.
    QCOMPARE(lerDataHora(e.dateTime), QDateTime(QDate(2024, 3, 2), QTime(14, 5, 9)));
    QVERIFY(!lerDataHora(QStringLiteral("2024-13-02T14:05:09")).isValid());
    QVERIFY(!lerDataHora(QStringLiteral("#ERRO#")).isValid());
}

void TstFaciaisCodec::itbEventos()
{
    using namespace intelbras;
    const PushItb p = lerEventos(QStringLiteral(
        R"({"Events":[{"Code":"AccessControl","Data":{"ErrorCode":0,"CardName":"Ana","CardNo":"1A2B3C","Door":0,)"
        R"("Method":15,"UserID":"12","Status":1,"ReaderID":"1"}},{"Code":"BreakIn"},)"
        R"({"Code":"AccessControl","Data":{"ErrorCode":null}},)"
        R"({"Code":"AccessControl","Data":{"ErrorCode":20,"CardName":"x","CardNo":"","Door":"a","Method":1,"UserID":"3","Status":0,"ReaderID":"1"}},)"
        R"({"Data":{}},{"Code":"AccessControl","Data":{"ErrorCode":32,"CardName":"x","CardNo":"","Door":1,"Method":5,"UserID":"3","Status":0,"ReaderID":"2"}}],)"
        R"("Time":"02-03-2024 14:05:09"})"));
    QVERIFY(p.objeto);
    QCOMPARE(p.time, QStringLiteral("02-03-2024 14:05:09"));
    // Every element is kept (one without a Code is left out), in order.
    QCOMPARE(p.eventos.size(), 5);
    QCOMPARE(p.eventos[0].code, QStringLiteral("AccessControl"));
    QVERIFY(p.eventos[0].completo);
    QCOMPARE(p.eventos[0].door, QStringLiteral("1"));
    QCOMPARE(p.eventos[0].method, QStringLiteral("15"));
    QCOMPARE(p.eventos[0].errorCode, QStringLiteral("0"));
    QCOMPARE(p.eventos[1].code, QStringLiteral("BreakIn"));
    QCOMPARE(p.eventos[2].errorCode, QStringLiteral("null"));
    QVERIFY(!p.eventos[2].completo);
    QVERIFY(!p.eventos[3].completo);   // a Door that is no integer
    QCOMPARE(p.eventos[4].door, QStringLiteral("2"));
    QCOMPARE(p.eventos[4].readerId, QStringLiteral("2"));
    for (const QString &mau : {QStringLiteral("{\"Time\":\"x\"}"), QStringLiteral("[1]"), QStringLiteral("{bad"), QString()})
        QVERIFY(!lerEventos(mau).objeto);
}

void TstFaciaisCodec::itbTabelas()
{
    using namespace intelbras;
    const QList<std::tuple<QString, Resultado, QString>> codigos = {
        {"0", Resultado::Segue, "OK"},        {"20", Resultado::Segue, "VE"},      {"32", Resultado::Segue, "FH"},
        {"16", Resultado::Silencioso, ""},    {"23", Resultado::Silencioso, ""},   {"null", Resultado::Nulo, ""},
        {"5", Resultado::Desconhecido, ""}};
    for (const auto &[c, r, crit] : codigos) {
        QCOMPARE(int(resultado(c)), int(r));
        QCOMPARE(critica(c), crit);
    }
    const QList<std::tuple<QString, Metodo, QString>> metodos = {{"15", Metodo::Face, "2"},
                                                                {"1", Metodo::Cartao, "9"},
                                                                {"4", Metodo::PortaPorEndereco, ""},
                                                                {"5", Metodo::PortaPorTabela, ""},
                                                                {"7", Metodo::Desconhecido, ""}};
    for (const auto &[m, e, tipo] : metodos) {
        QCOMPARE(int(metodo(m)), int(e));
        QCOMPARE(tipoCredencial(e), tipo);
    }
    QCOMPARE(transformaData(QStringLiteral("02-03-2024 14:05:09")), QDateTime(QDate(2024, 3, 2), QTime(14, 5, 9)));
    QCOMPARE(transformaData(QStringLiteral("02/03/2024 14:05:09")), QDateTime(QDate(2024, 3, 2), QTime(14, 5, 9)));
    QVERIFY(!transformaData(QStringLiteral("2024-03-02 14:05:09")).isValid());
    QVERIFY(!transformaData(QStringLiteral("31-02-2024 14:05:09")).isValid());
    QCOMPARE(tipoPessoa(QStringLiteral("50001")), QStringLiteral("V"));
    QCOMPARE(tipoPessoa(QStringLiteral("50000")), QStringLiteral("P"));
    QCOMPARE(tipoPessoa(QStringLiteral("0")), QStringLiteral("P"));
    QCOMPARE(tipoPessoa(QStringLiteral("")), QString());
}

void TstFaciaisCodec::exibeNoMonitor()
{
    const QDateTime agora(QDate(2024, 3, 2), QTime(14, 5, 9));
    QCOMPARE(drivers::exibeNoMonitor(agora.addSecs(-29), agora), QStringLiteral("S"));
    QCOMPARE(drivers::exibeNoMonitor(agora.addSecs(-31), agora), QStringLiteral("N"));
    QCOMPARE(drivers::exibeNoMonitor(agora.addSecs(31), agora), QStringLiteral("N"));
    QCOMPARE(drivers::exibeNoMonitor(agora.addSecs(-120), agora), QStringLiteral("N"));
}

QTEST_GUILESS_MAIN(TstFaciaisCodec)
#include "tst_faciais_codec.moc"
