// Control iD fingerprint enrolment against a scripted reader, called off the test's thread
// as the window calls it: the three readings and their matching, the reader's codes, and
// what is stored (the finger and one type-5 credential waiting for the distribution).
#include "LeitorDigitalSim.h"
#include "CapturaFacial.h"
#include "ShellFixture.h"
#include "HikvisionSim.h"
#include "SenhasParametros.h"
#include "TCadBioDigitais.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtConcurrent>

using namespace velmor;
using namespace velmor::test;

// Runs enrolment at three levels: EnrolamentoDigital step by step, CapturaFacial with the storing
// function, and the TCadBioDigitais window driven by clicks. All tests share one station and its
// database session, while init() installs a fresh scripted reader and empties two tables before
// each test. Scripted codes go in first, the steps or clicks follow, and the outcome is read back
// from results, signals, recorded messages and SQL. Changes to the session mode or to a table's
// columns must be undone within the test, because later tests use the same database.
class TstRegistryDigital : public QObject {
    Q_OBJECT
    std::unique_ptr<ShellStation> st;
    // Not owned: setLeitorDigital() takes the object and this pointer only serves to script it. It
    // must not be used once another reader has been installed.
    LeitorDigitalSim *leitor = nullptr;

    // A step on a worker thread, waited for by events.
    EnrolamentoDigital::Resultado passo(EnrolamentoDigital &e, int n)
    {
        // The lambda holds e by reference. If the 5000 ms wait runs out, f.result() still blocks
        // until the step ends, so e cannot go away under the worker.
        QFuture<EnrolamentoDigital::Resultado> f = QtConcurrent::run([&e, n] { return e.passo(n); });
        QTest::qWaitFor([&f] { return f.isFinished(); }, 5000);
        return f.result();
    }

private slots:
    void initTestCase()
    {
        // Messages are recorded from here on, so the window tests can compare their texts and give
        // the answers in advance.
        Mensagens::startRecording();
        st = std::make_unique<ShellStation>(QStringLiteral("registry_digital"));
        QVERIFY2(st->ok(), qPrintable(st->error()));
        QVERIFY(st->start());
        VelmorMain::auxUsuario = 9;
        // Without strict mode MySQL fills a NOT NULL column that has no default with an implicit
        // value, so the short INSERTs below may leave columns out. hikvision() switches to strict
        // for a moment and must come back to this mode.
        QVERIFY(st->database().exec("SET SESSION sql_mode = 'NO_ENGINE_SUBSTITUTION'"));
    }
    void init()
    {
        auto l = std::make_unique<LeitorDigitalSim>();
        // The raw pointer has to be taken before the move, which leaves l empty.
        leitor = l.get();
        setLeitorDigital(std::move(l));
        // BIO_HIKVISION is not emptied here, so the tests that use it do that themselves.
        QVERIFY(st->database().exec("DELETE FROM BIO_CONTROL_ID"));
        QVERIFY(st->database().exec("DELETE FROM DISPOSITIVOS"));
    }

    // The second and third readings must score above 10000 against the first.
    void leituras_data()
    {
        QTest::addColumn<QList<int>>("pontos");
        QTest::addColumn<QList<int>>("comparacoes");
        QTest::addColumn<bool>("aceita");
        // The limit is exclusive: 10001 passes and 10000 does not. In the third row the score of
        // 20000 would be enough, but the second comparison returns -11 and that alone rejects the
        // reading.
        QTest::newRow("10001") << QList<int>{10001, 10001} << QList<int>{} << true;
        QTest::newRow("10000") << QList<int>{10001, 10000} << QList<int>{} << false;
        QTest::newRow("não casam (-11)") << QList<int>{10001, 20000} << QList<int>{0, -11} << false;
    }
    void leituras()
    {
        QFETCH(QList<int>, pontos);
        QFETCH(QList<int>, comparacoes);
        QFETCH(bool, aceita);
        leitor->pontos = pontos;
        leitor->comparacoes = comparacoes;
        EnrolamentoDigital e;
        const auto r1 = passo(e, 1);
        QVERIFY(r1.ok);
        QCOMPARE(r1.imagem.size(), QSize(10, 10));
        QCOMPARE(r1.imagem.pixelColor(3, 3), QColor(40, 40, 40));
        QCOMPARE(r1.qualidade, 80);
        // The second reading passes in every row, so a refusal can only come from the third one.
        QVERIFY(passo(e, 2).ok);
        const auto r3 = passo(e, 3);
        QCOMPARE(r3.ok, aceita);
        if (!aceita) {
            QCOMPARE(r3.status, QStringLiteral("Digitais não compatíveis. Tente novamente!"));
            // A mismatch is not marked red, unlike the reader errors in codigos().
            QVERIFY(!r3.vermelho);
        }
        QCOMPARE(leitor->abertos, 0);   // released after every step
    }

    // The reader's own codes: no reader, no finger in time, any other code.
    void codigos_data()
    {
        QTest::addColumn<int>("inicio");
        QTest::addColumn<int>("captura");
        QTest::addColumn<QString>("status");
        // -2 at the start and -6 at the capture have their own texts; other codes, such as -9 and
        // -3, are shown by number. A start code of 0 lets the step go on to the capture.
        QTest::newRow("sem leitor") << -2 << 0 << "ID Bio não localizado!\rVerifique se esta conectado ou tente novamente!";
        QTest::newRow("outro código no início") << -9 << 0 << "erro do leitor -9";
        QTest::newRow("tempo excedido") << 0 << -6 << "Tempo de captura excedido. Tente novamente!";
        QTest::newRow("outro código na captura") << 0 << -3 << "erro do leitor -3";
    }
    void codigos()
    {
        QFETCH(int, inicio);
        QFETCH(int, captura);
        QFETCH(QString, status);
        // One code per list is enough, as each row runs a single step.
        leitor->inicios = {inicio};
        leitor->capturas = {captura};
        EnrolamentoDigital e;
        const auto r = passo(e, 1);
        QVERIFY(!r.ok);
        QVERIFY(r.vermelho);
        QCOMPARE(r.status, status);
        // This matters most in the capture rows, where the start succeeded and the failing step
        // must still release the reader.
        QCOMPARE(leitor->abertos, 0);
    }

    // SemLeitorDigital must give the same status as code -2 from a real start. It replaces the
    // scripted reader, so leitor is not to be touched in this test; the next init() sets it again.
    void semLeitorPorPadrao()
    {
        setLeitorDigital(std::make_unique<SemLeitorDigital>());
        EnrolamentoDigital e;
        QCOMPARE(passo(e, 1).status, QStringLiteral("ID Bio não localizado!\rVerifique se esta conectado ou tente novamente!"));
    }

    // Storing: the merged template for the finger, "N" for the distribution, and one type-5
    // credential with vehicle 0 and code "0" also waiting ("N"); a second finger adds none.
    void gravar()
    {
        // The three steps must run on the same object, because gravar() merges the templates that
        // object has collected.
        EnrolamentoDigital e;
        for (int n = 1; n <= 3; ++n)
            QVERIFY(passo(e, n).ok);
        QString erro;
        QVERIFY(e.gravar(st->database().db(), 42, 3, true, 9, &erro));
        // Reads the arguments back in one string: finger 3, true as "S", the merged template, and
        // user 9 at the end.
        QCOMPARE(st->value("SELECT CONCAT_WS('|', NR_FINGER_BCI, IC_PANICO_BCI, CD_TEMPLATE_BCI, CD_STATUS_BCI, IC_ATUAL_DIST_BCI, "
                           "CD_USU_CAD_BCI) FROM BIO_CONTROL_ID WHERE ID_CODIGO_BCI = 42"),
                 QStringLiteral("3|S|T1+T2+T3|ATIVO|N|9"));
        // Aggregates put the row count and the values in one string. With a count of 1, each MAX
        // is simply the value of that row.
        QCOMPARE(st->value("SELECT CONCAT_WS('|', COUNT(*), MAX(ID_CODIGO_DPT_DSP), MAX(ID_CODIGO_VEI_DSP), MAX(CD_DISPOSITIVO_DSP), "
                           "MAX(CD_STATUS_DSP), MAX(IC_ATUAL_DIST_DSP)) FROM DISPOSITIVOS WHERE ID_CODIGO_PES_DSP = 42"),
                 QStringLiteral("1|5|0|0|ATIVO|N"));
        // A new object for finger 4 of the same person: the fingerprint rows grow to 2 while the
        // credential count stays at 1.
        EnrolamentoDigital e2;
        for (int n = 1; n <= 3; ++n)
            QVERIFY(passo(e2, n).ok);
        QVERIFY(e2.gravar(st->database().db(), 42, 4, false, 9, &erro));
        QCOMPARE(st->value("SELECT COUNT(*) FROM DISPOSITIVOS WHERE ID_CODIGO_PES_DSP = 42"), QStringLiteral("1"));
        QCOMPARE(st->value("SELECT COUNT(*) FROM BIO_CONTROL_ID WHERE ID_CODIGO_BCI = 42"), QStringLiteral("2"));
        // A failed merge stores nothing.
        EnrolamentoDigital e3;
        for (int n = 1; n <= 3; ++n)
            QVERIFY(passo(e3, n).ok);
        // The merge code is scripted after the three good steps, since merging happens in
        // gravar(). Person 43 has no earlier rows, so a count of 0 shows that nothing was written.
        leitor->mesclas = {-4};
        QVERIFY(!e3.gravar(st->database().db(), 43, 1, false, 9, &erro));
        QCOMPARE(st->value("SELECT COUNT(*) FROM BIO_CONTROL_ID WHERE ID_CODIGO_BCI = 43"), QStringLiteral("0"));
    }

    // Hikvision: the terminal's template (the first fingerData) is stored, and a second
    // enrolment of the finger replaces it; a refusal or an answer without a template stores
    // nothing; a store that fails leaves the old template.
    void hikvision_data()
    {
        QTest::addColumn<QString>("dedo");      // what the terminal's sensor reads
        QTest::addColumn<int>("status");        // a scripted refusal; 0: none
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("modelo");
        QTest::newRow("modelo") << "QUJD" << 0 << "" << "QUJD";
        // An empty reading gives the "not captured" text, while in the next row a reading is
        // present but the 500 answer wins and its number appears in the message.
        QTest::newRow("sem modelo") << "" << 0 << "Digital não capturada tente novamente!" << "";
        QTest::newRow("recusa") << "QUJD" << 500 << "Solicitação Falhou código : 500 tente novamente!" << "";
    }
    void hikvision()
    {
        QFETCH(QString, dedo);
        QFETCH(int, status);
        QFETCH(QString, mensagem);
        QFETCH(QString, modelo);
        QVERIFY(st->database().exec("DELETE FROM BIO_HIKVISION"));
        // The old template sits on finger 2, the same finger stored below, so that replacing it
        // can be told from adding a row.
        QVERIFY(st->database().exec("INSERT INTO BIO_HIKVISION (ID_CODIGO_BHK, NR_FINGER_BHK, CD_TEMPLATE_BHK, CD_STATUS_BHK) "
                                    "VALUES (50, 2, 'ANTIGO', 'ATIVO')"));
        sim::HikvisionSim t;
        // Terminal and client get the same password with a double quote in it, so the login is
        // also tried with a special character.
        t.setCredentials(QStringLiteral("webadm"), QStringLiteral("s\"enha"));
        t.captureFinger = dedo;
        if (status)
            t.http().script("CaptureFingerPrint", sim::SimAnswer::status_(status, "erro", "text/plain"));
        // Port 0 lets the system pick a free port, which is read back for the capture call.
        QVERIFY(t.listen(QHostAddress(QStringLiteral("127.0.0.16")), 0));
        CapturaFacial c;
        c.setCredenciais(QStringLiteral("webadm"), QStringLiteral("s\"enha"));
        QString obtido, falha;
        // Both signals are connected before the capture starts. The one that does not fire leaves
        // its string empty, which is what the rows expect.
        connect(&c, &CapturaFacial::digitalCapturada, this, [&obtido](const QString &m) { obtido = m; });
        connect(&c, &CapturaFacial::falhou, this, [&falha](const QString &m) { falha = m; });
        QVERIFY(c.capturarDigital({QStringLiteral("127.0.0.16"), QString::number(t.http().port()), CapturaFacial::Hikvision}));
        QTRY_VERIFY(!c.ocupada());
        QCOMPARE(falha, mensagem);
        QCOMPARE(obtido, modelo);
        // The refusal rows have nothing to store and end here.
        if (modelo.isEmpty())
            return;
        QString erro;
        QVERIFY(gravarDigitalHikvision(st->database().db(), 50, 2, false, obtido, 9, &erro));
        // GROUP_CONCAT joins every template of the person, so a leftover old row would show as
        // "ANTIGO,QUJD" or the reverse and fail.
        QCOMPARE(st->value("SELECT GROUP_CONCAT(CD_TEMPLATE_BHK) FROM BIO_HIKVISION WHERE ID_CODIGO_BHK = 50"), QStringLiteral("QUJD"));
        // The credential for this brand has type 14, against 5 for Control iD, and waits for the
        // distribution in the same way.
        QCOMPARE(st->value("SELECT CONCAT_WS('|', COUNT(*), MAX(ID_CODIGO_DPT_DSP), MAX(IC_ATUAL_DIST_DSP)) FROM DISPOSITIVOS "
                           "WHERE ID_CODIGO_PES_DSP = 50"),
                 QStringLiteral("1|14|N"));
        // A store that fails half-way keeps the template it would have replaced.
        QVERIFY(st->database().exec("ALTER TABLE BIO_HIKVISION ADD COLUMN TST_OBRIGATORIA INT NOT NULL"));
        // The new column is NOT NULL without a default. In strict mode an INSERT that leaves it
        // out is an error instead of getting an implicit 0.
        QVERIFY(st->database().exec("SET SESSION sql_mode = 'STRICT_ALL_TABLES'"));
        // The result is kept and checked only after the mode and the column are restored: a
        // failing QVERIFY returns at once and would leave both changed for the later tests.
        const bool gravou = gravarDigitalHikvision(st->database().db(), 50, 2, false, QStringLiteral("NOVO"), 9, &erro);
        QVERIFY(st->database().exec("SET SESSION sql_mode = 'NO_ENGINE_SUBSTITUTION'"));
        QVERIFY(st->database().exec("ALTER TABLE BIO_HIKVISION DROP COLUMN TST_OBRIGATORIA"));
        QVERIFY(!gravou);
        // The error opens with the statement that failed, which shows that the store got as far as
        // the INSERT.
        QVERIFY(erro.startsWith("INSERT INTO BIO_HIKVISION"));
        // Still QUJD from the first store, neither missing nor joined by "NOVO".
        QCOMPARE(st->value("SELECT GROUP_CONCAT(CD_TEMPLATE_BHK) FROM BIO_HIKVISION WHERE ID_CODIGO_BHK = 50"), QStringLiteral("QUJD"));
    }

    // The Control iD window: the finger map, choosing a free finger, three captures, the
    // question, and the finger stored with the hand-back that the terminals must be updated.
    void janelaControlId()
    {
        // One ordinary finger and one panic finger, to see both colours: "N" shows as Verde and
        // "S" as Vermelho.
        QVERIFY(st->database().exec("INSERT INTO BIO_CONTROL_ID (ID_CODIGO_BCI, NR_FINGER_BCI, IC_PANICO_BCI, CD_TEMPLATE_BCI, "
                                    "CD_STATUS_BCI) VALUES (60, 2, 'N', 'A', 'ATIVO'), (60, 5, 'S', 'B', 'ATIVO')"));
        TCadBioDigitais j(TCadBioDigitais::Marca::ControlId, 60, QStringLiteral("PAULA"));
        QSignalSpy volta(&j, &TCadBioDigitais::devolver);
        QCOMPARE(j.cor(2), TCadBioDigitais::Cor::Verde);
        QCOMPARE(j.cor(5), TCadBioDigitais::Cor::Vermelho);
        Mensagens::clear();
        j.dedo(2)->click();
        QCOMPARE(Mensagens::recorded(), QStringList{"Dedo já cadastrado!"});
        // Choosing 4 after 3 moves the selection: 3 goes back to Cinza and only 4 stays Amarelo.
        j.dedo(3)->click();
        j.dedo(4)->click();
        QCOMPARE(j.cor(3), TCadBioDigitais::Cor::Cinza);
        QCOMPARE(j.cor(4), TCadBioDigitais::Cor::Amarelo);
        // This button makes the first capture itself. The status is polled while events run, and
        // each later capture is clicked only after the one before has reported.
        j.btnCadastrar()->click();
        QTRY_COMPARE(j.lbStatus()->text(), QStringLiteral("Status: Captura 1 concluída! Faça a Captura 2."));
        j.btnCaptura(2)->click();
        QTRY_COMPARE(j.lbStatus()->text(), QStringLiteral("Status: Captura 2 concluída! Faça a Captura 3."));
        Mensagens::clear();
        // The answer is set before the third click, because the question comes up by itself once
        // that capture is done.
        Mensagens::setAnswers({true});
        j.btnCaptura(3)->click();
        QTRY_COMPARE(volta.count(), 1);
        QCOMPARE(Mensagens::recorded(), QStringList{"Confirma a inclusão da biometria?"});
        // The signal carries two values: true for the needed update, then the name that says which
        // enrolment it was.
        QCOMPARE(volta.first().value(0).toBool(), true);
        QCOMPARE(volta.first().value(1).toString(), QStringLiteral("CAD_BIO_CTRLID"));
        // No separator here: "N" for no panic is followed directly by the merged template
        // T1+T2+T3.
        QCOMPARE(st->value("SELECT CONCAT(IC_PANICO_BCI, CD_TEMPLATE_BCI) FROM BIO_CONTROL_ID WHERE ID_CODIGO_BCI = 60 "
                           "AND NR_FINGER_BCI = 4"),
                 QStringLiteral("NT1+T2+T3"));
        QCOMPARE(st->value("SELECT COUNT(*) FROM DISPOSITIVOS WHERE ID_CODIGO_PES_DSP = 60 AND ID_CODIGO_DPT_DSP = 5"),
                 QStringLiteral("1"));
    }

    // Deleting a finger and switching a panic finger back.
    void janelaExcluirEPanico()
    {
        QVERIFY(st->database().exec("INSERT INTO BIO_CONTROL_ID (ID_CODIGO_BCI, NR_FINGER_BCI, IC_PANICO_BCI, CD_TEMPLATE_BCI, "
                                    "CD_STATUS_BCI) VALUES (61, 2, 'N', 'A', 'ATIVO'), (61, 5, 'S', 'B', 'ATIVO')"));
        TCadBioDigitais j(TCadBioDigitais::Marca::ControlId, 61, QStringLiteral("RUI"));
        QSignalSpy volta(&j, &TCadBioDigitais::devolver);
        Mensagens::clear();
        // Two answers for the two questions, first the deletion and later the panic switch. The
        // other recorded messages are plain notices.
        Mensagens::setAnswers({true, true});
        // After this button a click on a finger means deletion. Finger 7 has no template and is
        // only reported, and the choice stays open for finger 2.
        j.btnExcluir()->click();
        j.dedo(7)->click();
        j.dedo(2)->click();
        QCOMPARE(Mensagens::recorded(), (QStringList{"Escolha uma biometria para ser excluída!",
                                                      "Não existe biometria cadastrada para esse dedo!",
                                                      "Confirma a exclusão da biometria número 2 de RUI?",
                                                      "Biometria excluída do sistema com sucesso"}));
        QCOMPARE(j.cor(2), TCadBioDigitais::Cor::Cinza);
        // The deletion mode has ended by now, so this click just selects finger 5; the query below
        // finds it still stored.
        j.dedo(5)->click();
        j.btnAlteraPanico()->click();
        QCOMPARE(Mensagens::recorded().last(), QStringLiteral("Deseja alterar a condição de pânico do Dedo 5 para N ?"));
        // "5N" proves both changes at once: finger 2 is gone and finger 5 went from "S" to "N".
        QCOMPARE(st->value("SELECT GROUP_CONCAT(CONCAT(NR_FINGER_BCI, IC_PANICO_BCI)) FROM BIO_CONTROL_ID WHERE ID_CODIGO_BCI = 61"),
                 QStringLiteral("5N"));
        QCOMPARE(j.cor(5), TCadBioDigitais::Cor::Verde);
        // Closing the window hands back once, with true because fingers were changed.
        j.close();
        QCOMPARE(volta.count(), 1);
        QCOMPARE(volta.first().value(0).toBool(), true);
    }

    // The Hikvision window asks "Digital registrada..." only once the finger is stored.
    void janelaHikvision_data()
    {
        QTest::addColumn<bool>("falha");
        QTest::newRow("gravada") << false;
        QTest::newRow("gravação recusada") << true;
    }
    void janelaHikvision()
    {
        QFETCH(bool, falha);
        // Both tables are emptied so that the terminal inserted below is the only one the list can
        // show.
        QVERIFY(st->database().exec("DELETE FROM BIO_HIKVISION"));
        QVERIFY(st->database().exec("DELETE FROM EQUIPAMENTOS"));
        sim::HikvisionSim t;
        t.setCredentials(QStringLiteral("webadm"), QStringLiteral("s\"enha"));
        t.captureFinger = QStringLiteral("SElL");
        QVERIFY(t.listen(QHostAddress(QStringLiteral("127.0.0.19")), 0));
        // Password, user and terminal are written before Parametros() runs and the window is
        // built; written later they could be missed.
        QVERIFY(gravarSenhaParametro(st->database().db(), SenhaPar::WebEquip, QStringLiteral("s\"enha")));
        QVERIFY(st->database().exec(QStringLiteral("UPDATE PARAMETROS SET CD_USUARIO_WEB_EQUIP_PAR = 'webadm'")));
        // %1 is the port the simulated terminal received from the system, and 14 is the type
        // marked as facial by the next statement.
        QVERIFY(st->database().exec(QStringLiteral("INSERT INTO EQUIPAMENTOS (ID_CODIGO_EQP, ID_CODIGO_EQT_EQP, DS_EQUIPAMENTO_EQP, "
                                                   "IC_HABILITADO_EQP, CD_IP_EQP, CD_PORTA_EQP, CD_STATUS_EQP) VALUES "
                                                   "(3, 14, 'HIK', 'True', '127.0.0.19', %1, 'ATIVO')").arg(t.http().port())));
        QVERIFY(st->database().exec("UPDATE EQUIPAMENTO_TIPOS SET IC_FACIAL_EQT = 'S', CD_STATUS_EQT = 'ATIVO' WHERE ID_CODIGO_EQT = 14"));
        st->form()->Parametros();
        TCadBioDigitais j(TCadBioDigitais::Marca::Hikvision, 62, QStringLiteral("SARA"));
        QSignalSpy volta(&j, &TCadBioDigitais::devolver);
        QCOMPARE(j.cbListaFaciais()->count(), 1);
        j.dedo(1)->click();
        Mensagens::clear();
        j.btnCadastrar()->click();
        // One terminal is listed but none is chosen by default, so the first attempt is refused
        // until setCurrentIndex(0).
        QCOMPARE(Mensagens::recorded(), QStringList{"Escolha uma facial Antes!"});
        j.cbListaFaciais()->setCurrentIndex(0);
        if (falha)
            QVERIFY(st->database().exec("ALTER TABLE BIO_HIKVISION ADD COLUMN TST_OBRIGATORIA INT NOT NULL"));
        Mensagens::clear();
        // "No" to continuing makes the window hand back, which the stored row checks through
        // volta.
        Mensagens::setAnswers({false});
        j.btnCadastrar()->click();
        // The capture ends through events, so the test waits first for the window to be free and
        // then for a message to appear.
        QTRY_VERIFY(!j.ocupada());
        QTRY_VERIFY(!Mensagens::recorded().isEmpty());
        if (falha) {
            // Dropped before the comparisons, since a failed one returns at once and would leave
            // the column in place.
            QVERIFY(st->database().exec("ALTER TABLE BIO_HIKVISION DROP COLUMN TST_OBRIGATORIA"));
            // Exactly one message, the SQL error: the question about going on is not asked, and
            // the window does not hand back.
            QCOMPARE(Mensagens::recorded().size(), 1);
            QVERIFY(Mensagens::recorded().first().startsWith("Erro Sql\r"));
            QCOMPARE(volta.count(), 0);
        } else {
            QCOMPARE(Mensagens::recorded(), QStringList{"Digital registrada, continua o cadastramento?"});
            QCOMPARE(volta.count(), 1);
            QCOMPARE(volta.first().value(1).toString(), QStringLiteral("CAD_BIO_HIKVISION"));
            QCOMPARE(st->value("SELECT CD_TEMPLATE_BHK FROM BIO_HIKVISION WHERE ID_CODIGO_BHK = 62 AND NR_FINGER_BHK = 1"),
                     QStringLiteral("SElL"));
        }
    }

    void cleanupTestCase()
    {
        // Takes the scripted reader out before the station is ended; leitor is not valid after
        // this.
        setLeitorDigital(std::make_unique<SemLeitorDigital>());
        st.reset();
    }
};

// The windows are widgets and need a QApplication, so the guiless main of the capture test would
// not do here.
QTEST_MAIN(TstRegistryDigital)
#include "tst_registry_digital.moc"
