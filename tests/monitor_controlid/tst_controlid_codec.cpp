// What the Control iD terminals say and are told, as tables: texts, card codes, the pushed and
// posted bodies read, and the exact answers and commands written.
#include "ControlIdCodec.h"
#include "ControlIdTasks.h"

#include <QtTest>

using namespace velmor::controlid;

class TstControlIdCodec : public QObject {
    Q_OBJECT
private slots:
    void cartoes_data();
    void cartoes();
    void textos();
    void tipoDispositivo_data();
    void tipoDispositivo();
    void respostas_data();
    void respostas();
    void comandos();
    void leitura();
    void posicao();
};

void TstControlIdCodec::cartoes_data()
{
    QTest::addColumn<qint64>("cartao");
    QTest::addColumn<QString>("wiegand");
    QTest::addColumn<QString>("w");
    QTest::addColumn<QString>("h");
    QTest::newRow("facility 201 card 60000") << (qint64(201) << 32) + 60000 << "201,60000" << "20160000" << "C9EA60";
    QTest::newRow("no card") << qint64(0) << "000,00000" << "00000000" << "000000";
    QTest::newRow("facility 0") << qint64(45678) << "000,45678" << "00045678" << "00B26E";
    QTest::newRow("largest card number") << (qint64(255) << 32) + 65535 << "255,65535" << "25565535" << "FFFFFF";
}

void TstControlIdCodec::cartoes()
{
    QFETCH(qint64, cartao);
    QFETCH(QString, wiegand);
    QFETCH(QString, w);
    QFETCH(QString, h);
    QCOMPARE(Uhelper_cardToWiegand(cartao), wiegand);
    QCOMPARE(Convert_Cartao_W_H(QStringLiteral("W"), QString::number(cartao)), w);
    QCOMPARE(Convert_Cartao_W_H(QStringLiteral("H"), QString::number(cartao)), h);
    QCOMPARE(cartaoPorCodificacao(QStringLiteral("H"), cartao), h);
    // Another codification or a text that is no number gives nothing, never an earlier card.
    QCOMPARE(Convert_Cartao_W_H(QStringLiteral("X"), QString::number(cartao)), QString());
    QCOMPARE(Convert_Cartao_W_H(QStringLiteral("H"), QStringLiteral("12a")), QString());
}

void TstControlIdCodec::textos()
{
    // The stored-log list and the push status line word event 7 differently.
    QCOMPARE(eventIdToString(7), QStringLiteral("Acesso autorizado"));
    QCOMPARE(auxTabEvento(7), QStringLiteral("Acesso concedido"));
    QCOMPARE(eventIdToString(13), QStringLiteral("Desistência de entrada"));
    QCOMPARE(eventIdToString(14), QStringLiteral("Desconhecido"));
    QCOMPARE(eventIdToString(0), QStringLiteral("Desconhecido"));
    QCOMPARE(auxTabEvento(15), QStringLiteral("Acesso pela interfonia (exclusivo para iDFace)"));
    QCOMPARE(auxTabEvento(16), QString());
    QCOMPARE(causeIdToString(3), QStringLiteral("Zona de alarme 3"));
    QCOMPARE(causeIdToString(8), QStringLiteral("Dedo de pânico"));
    QCOMPARE(causeIdToString(9), QStringLiteral("Tamper"));
    QCOMPARE(causeIdToString(0), QStringLiteral("Desconhecido"));
    // A token is never shown whole.
    QCOMPARE(mascararSessao(QStringLiteral("abcd1234efgh")), QStringLiteral("abcd********"));
    QCOMPARE(mascararSessao(QStringLiteral("ab")), QStringLiteral("****"));
}

void TstControlIdCodec::tipoDispositivo_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("cartao");
    QTest::addColumn<QString>("credencial");
    QTest::addColumn<bool>("conhecido");
    QTest::newRow("face reader, face") << "8" << "0" << "2" << true;
    QTest::newRow("face reader, card") << "8" << "C9EA60" << "3" << true;
    QTest::newRow("QR reader, card") << "21" << "1" << "3" << true;
    QTest::newRow("flex, finger") << "9" << "0" << "5" << true;
    QTest::newRow("turnstile, card") << "12" << "1" << "3" << true;
    QTest::newRow("UHF, tag") << "10" << "1" << "6" << true;
    QTest::newRow("UHF, nothing") << "10" << "0" << "" << true;
    QTest::newRow("box, card") << "11" << "1" << "3" << true;
    QTest::newRow("other type") << "14" << "1" << "" << false;
}

void TstControlIdCodec::tipoDispositivo()
{
    QFETCH(QString, tipo);
    QFETCH(QString, cartao);
    QFETCH(QString, credencial);
    QFETCH(bool, conhecido);
    bool c = !conhecido;
    QCOMPARE(Pegar_Tipo_Dispositivo(tipo, cartao, &c), credencial);
    QCOMPARE(c, conhecido);
}

void TstControlIdCodec::respostas_data()
{
    QTest::addColumn<QByteArray>("corpo");
    QTest::addColumn<QByteArray>("esperado");
    QTest::newRow("single, security box")
        << respostaSingle("7", "15", "Ana", "N")
        << QByteArray(R"({"result":{"event":7,"user_id":15,"user_name": "Ana","user_image":false,"portal_id":1,"actions":[{"action": "sec_box", "parameters": "id=65793, reason=1"}]}})");
    QTest::newRow("single, own relay")
        << respostaSingle("7", "15", "Ana", "S")
        << QByteArray(R"({"result":{"event":7,"user_id":15,"user_name": "Ana","user_image":false,"portal_id":1,"actions":[{"action":"door","parameters":"door=1,timeout=1000"}]}})");
    QTest::newRow("single, refused")
        << respostaSingle("6", "15", "Ana", "N")
        << QByteArray(R"({"result":{"event":6,"user_id":15,"user_name": "Ana","user_image":false,"portal_id":1,"actions":[]}})");
    QTest::newRow("box, relay 2")
        << respostaIdBox("7", "15", "Ana", 2)
        << QByteArray(R"({"result":{"event": 7,"user_id": 15,"user_name": "Ana","user_image": false,"portal_id": 1,"actions":[{"action": "door", "parameters": "door=2"}]}})");
    QTest::newRow("turnstile, exit")
        << respostaIdBlock("7", "15", "Ana", "N", 2)
        << QByteArray(R"({"result": {"event":7,"user_id":15,"user_name":"Ana","user_image": false,"portal_id":2,"actions":[{"action": "catra", "parameters": "allow=anticlockwise"}]}})");
    QTest::newRow("turnstile, exit, inverted")
        << respostaIdBlock("7", "15", "Ana", "S", 2)
        << QByteArray(R"({"result": {"event":7,"user_id":15,"user_name":"Ana","user_image": false,"portal_id":1,"actions":[{"action": "catra", "parameters": "allow=clockwise"}]}})");
    QTest::newRow("turnstile, both ways")
        << respostaIdBlock("7", "15", "Ana", "S", 3)
        << QByteArray(R"({"result": {"event":7,"user_id":15,"user_name":"Ana","user_image": false,"portal_id":3,"actions":[{"action": "catra", "parameters": "allow=both"}]}})");
    // A name with quotes and a missing person still give valid JSON.
    QTest::newRow("name escaped, no person")
        << respostaSingle("6", "", "Zé \"Ana\"", "N")
        << QByteArray(R"({"result":{"event":6,"user_id":0,"user_name": "Zé \"Ana\"","user_image":false,"portal_id":1,"actions":[]}})");
}

void TstControlIdCodec::respostas()
{
    QFETCH(QByteArray, corpo);
    QFETCH(QByteArray, esperado);
    QCOMPARE(corpo, esperado);
    QVERIFY(objeto(corpo).is_object());
}

void TstControlIdCodec::comandos()
{
    QCOMPARE(comandoSingle(), QByteArray(R"({"actions":[{"action":"sec_box","parameters":"id=65793,reason=3"}]})"));
    QCOMPARE(comandoIdBox(2), QByteArray(R"({"actions":[{"action":"door","parameters":"door=2,timeout=3000"}]})"));
    QCOMPARE(*comandoIdBlock(2), QByteArray(R"({"actions":[{"action":"catra","parameters":"allow=anticlockwise"}]})"));
    QCOMPARE(*comandoIdBlock(4), QByteArray(R"({"actions":[{"action":"open_collector","parameters":""}]})"));
    QVERIFY(!comandoIdBlock(5));
    QVERIFY(!comandoIdBlock(0));
    QCOMPARE(corpoRelogio(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3))),
             QByteArray(R"({"day":5,"month":3,"year":2024,"hour":9,"minute":7,"second":3})"));
    QCOMPARE(corpoCarregarLogs(QStringLiteral("access_logs"), 100, 50),
             QByteArray(R"({"object":"access_logs","where":{"access_logs":{"id":{">":100}}},"order":["id"],"limit":50})"));
    QCOMPARE(corpoApagarLogs(QStringLiteral("alarm_logs"), 7),
             QByteArray(R"({"object":"alarm_logs","where":{"alarm_logs":{"id":{"<=":7}}}})"));
}

void TstControlIdCodec::leitura()
{
    // Values come as strings or as numbers; both read the same.
    const Json v = objeto(R"({"a":"15","b":15,"c":"x","d":null,"e":1709373909})");
    QCOMPARE(texto(v, "a"), QStringLiteral("15"));
    QCOMPARE(texto(v, "b"), QStringLiteral("15"));
    QCOMPARE(texto(v, "d"), QStringLiteral("null"));
    QCOMPARE(texto(v, "z"), QString());
    QCOMPARE(inteiro(v, "a").value_or(-1), 15);
    QCOMPARE(inteiro(v, "e").value_or(-1), 1709373909);
    QVERIFY(!inteiro(v, "c"));
    QVERIFY(!inteiro(v, "z"));
    QCOMPARE(Pegar_Tipo_Evento(R"({"object_changes":[],"device_id":1})"), QStringLiteral("object_changes"));
    QCOMPARE(Pegar_Tipo_Evento("not json"), QString());
    QCOMPARE(Pegar_Tipo_Evento("[1]"), QString());

    const TTime_Type ins = GetFirstTimeValue(objeto(
        R"({"object_changes":[{"object":"access_logs","type":"inserted","values":{"time":"1709373909"}}]})"));
    QCOMPARE(ins.auxType, QStringLiteral("inserted"));
    QCOMPARE(ins.auxTime, QStringLiteral("1709373909"));
    const TTime_Type del = GetFirstTimeValue(
        objeto(R"({"object_changes":[{"object":"access_logs","type":"deleted","values":{"time":5}}]})"));
    QCOMPARE(del.auxType, QStringLiteral("deleted"));
    QCOMPARE(del.auxTime, QString());
    QCOMPARE(GetFirstTimeValue(objeto(R"({"object_changes":[]})")).auxType, QString());
    // A body nested deeper than any answer is refused, not read: reading a value out of it
    // would recurse once per level.
    QVERIFY(objeto(R"({"a":)" + QByteArray(1000000, '[') + QByteArray(1000000, ']') + "}").is_null());

    // Form fields are decoded, so a name arrives as typed.
    const Json f = formulario("identifier_id=1919314176&user_name=Jo%C3%A3o+da+Silva&empty=&flag");
    QCOMPARE(texto(f, "user_name"), QStringLiteral("João da Silva"));
    QCOMPARE(texto(f, "empty"), QString());
    QVERIFY(f.contains("flag"));
    QCOMPARE(QString::fromStdString(f.begin().key()), QStringLiteral("identifier_id"));
    QCOMPARE(deviceIdDoCorpo("a=1&device_id=4242", true), QStringLiteral("4242"));
    QCOMPARE(deviceIdDoCorpo(R"({"object_changes":[{"values":{"device_id":4243}}]})", false), QStringLiteral("4243"));
    QCOMPARE(deviceIdDoCorpo(R"({"event":{},"device_id":"4244"})", false), QStringLiteral("4244"));
}

void TstControlIdCodec::posicao()
{
    // The position picks column names: anything but 1 to 4 becomes 1.
    for (const auto &[entrada, saida] : QList<QPair<QString, QString>>{
             {"1", "1"}, {"4", "4"}, {"5", "1"}, {"12", "1"}, {"", "1"}, {"'", "1"}, {"0", "1"}})
        QCOMPARE(Valida_Rele(entrada), saida);
}

QTEST_GUILESS_MAIN(TstControlIdCodec)
#include "tst_controlid_codec.moc"
