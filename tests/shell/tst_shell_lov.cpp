// The lookup list: validation, the list's search and the values it hands back.
#include "ShellFixture.h"
#include "ListVal.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

using namespace velmor;
using namespace velmor::test;

// Calls LV against a ROTAS table with known contents and reads the chosen or validated row back
// through RET. LV does not return while its list is open, so an interactive slot first queues its
// key presses with enquantoAberto and calls LV afterwards. The dialog is one shared TLOV instance,
// and the row counts in the slots rest on the four routes loaded in initTestCase.
class TstShellLov : public QObject {
    Q_OBJECT
    std::unique_ptr<ShellStation> st;

    // Runs f while the modal dialog is up.
    void enquantoAberto(std::function<void(TLOV *)> f)
    {
        // The timer fires once an event loop runs, which is the dialog's own loop inside LV. f is
        // captured by value because this function has returned by then. f has to end by closing
        // the dialog, or LV keeps waiting.
        QTimer::singleShot(0, this, [f] {
            TLOV *d = TLOV::instancia();
            QTRY_VERIFY(d->isVisible());
            f(d);
        });
    }

    // Column 1 is the description and column 2 the code, read later as RET(1) and RET(2).
    // startRead "N" opens the list without reading it, and an empty lista stands for the whole
    // table.
    bool listaRotas(const QString &startRead = "S", const QString &lista = {})
    {
        return LV(30, "DS_ROTA_ROT",
                  lista.isEmpty() ? QStringLiteral("Select DS_ROTA_ROT AS Descricao, ID_CODIGO_ROT AS Codigo FROM ROTAS")
                                  : lista,
                  QString(), "S", "order by 1", startRead, "S", 0);
    }

private slots:
    void initTestCase()
    {
        Mensagens::startRecording();
        st = std::make_unique<ShellStation>(QStringLiteral("shell_lov"));
        QVERIFY2(st->ok(), qPrintable(st->error()));
        // Emptied first so that the counts are exact: four routes, three of them ATIVO, two
        // starting with "PORTARIA".
        QVERIFY(st->database().exec("DELETE FROM ROTAS"));
        QVERIFY(st->database().exec(
            "INSERT INTO ROTAS (DS_ROTA_ROT, TP_ROTA_ROT, CD_STATUS_ROT, CD_USU_CAD_ROT, TS_CADASTRO_ROT, "
            "CD_USU_ULT_ATU_ROT, TS_ULT_ATU_ROT) VALUES ('PORTARIA NORTE', 'A', 'ATIVO', 1, NOW(), 1, NOW()), "
            "('GARAGEM', 'A', 'ATIVO', 1, NOW(), 1, NOW()), ('PORTARIA SUL', 'A', 'INATIVO', 1, NOW(), 1, NOW()), "
            "('PISCINA D''AGUA', 'A', 'ATIVO', 1, NOW(), 1, NOW())"));
        QVERIFY(st->start());
        // A short pause before a typed search keeps the slots quick; the 100 ms wait in
        // minimoDeLetras must stay longer than this.
        TLOV::instancia()->setTypingIntervalMs(30);
    }

    void validacao()
    {
        Mensagens::clear();
        // With a validation query as the fourth argument, LV answers from that query and opens no
        // list, so nothing is queued beforehand.
        QVERIFY(LV(35, "", "Select DS_ROTA_ROT, ID_CODIGO_ROT FROM ROTAS",
                   "SELECT DS_ROTA_ROT, ID_CODIGO_ROT, TP_ROTA_ROT FROM ROTAS WHERE DS_ROTA_ROT = 'GARAGEM'", "N", "", "S",
                   "S", 0));
        QCOMPARE(RET(1), QStringLiteral("GARAGEM"));
        QCOMPARE(RET(3), QStringLiteral("A"));
        // RET counts from 1. Field 4 lies past the three columns read and field 0 before them:
        // both give an empty text and no message. Field 11 is over the limit of 10 and is the one
        // that reports.
        QCOMPARE(RET(4), QString());
        QVERIFY(RET(0).isEmpty());
        QCOMPARE(RET(11), QString());
        QCOMPARE(Mensagens::recorded(), QStringList{"Campo de retorno > 10"});

        Mensagens::clear();
        // No route has code -1, so the query runs but finds nothing: false, with the message
        // compared down to its padding spaces.
        QVERIFY(!LV(35, "", "Select DS_ROTA_ROT FROM ROTAS", "SELECT * FROM ROTAS WHERE ID_CODIGO_ROT = -1", "N", "",
                    "S", "S", 0));
        QCOMPARE(Mensagens::recorded(), QStringList{"         Registro não Localizado!     "});

        Mensagens::clear();
        QVERIFY(!LV(35, "", "Select 1", "SELECT NADA FROM TABELA_QUE_NAO_EXISTE", "N", "", "S", "S", 0));
        // A query that fails also gives false, and the first message carries the SQL text after a
        // carriage return.
        QCOMPARE(Mensagens::recorded().first(),
                 QStringLiteral("Erro Sql ListVal \rSELECT NADA FROM TABELA_QUE_NAO_EXISTE"));
    }

    void buscaEscolheERetorna()
    {
        enquantoAberto([](TLOV *d) {
            QCOMPARE(d->linhas(), 4);
            QCOMPARE(d->width(), 410);   // width 30 counts as 35
            QTest::keyClicks(d->edtFiltra(), "PORT");
            QTRY_COMPARE(d->linhas(), 2);
            // Sorted by description, row 0 is PORTARIA NORTE and row 1 PORTARIA SUL. Taking row 1
            // shows that the current row is returned and not simply the first.
            d->grid()->setCurrentIndex(d->grid()->model()->index(1, 0));
            QTest::keyClick(d, Qt::Key_Return);
        });
        QVERIFY(listaRotas());
        QCOMPARE(RET(1), QStringLiteral("PORTARIA SUL"));
        QVERIFY(RET(2).toInt() > 0);
    }

    void filtroComAspasEWhere()
    {
        // A list with its own WHERE gets the filter joined with AND; the typed text is bound.
        enquantoAberto([](TLOV *d) {
            QCOMPARE(d->linhas(), 3);
            // The text is found inside the description too, and its quote would end an SQL literal
            // if it were pasted into the query.
            QTest::keyClicks(d->edtFiltra(), "D'AG");
            QTRY_COMPARE(d->linhas(), 1);
            // OK with no row picked by hand takes the one that is left.
            d->btnOK()->click();
        });
        QVERIFY(listaRotas("S", "Select DS_ROTA_ROT AS Descricao, ID_CODIGO_ROT AS Codigo FROM ROTAS "
                                "WHERE CD_STATUS_ROT = \"ATIVO\""));
        QCOMPARE(RET(1), QStringLiteral("PISCINA D'AGUA"));
    }

    void cancelaDevolveFalsoComLinha()
    {
        enquantoAberto([](TLOV *d) {
            // Without the first read the grid stays empty until a search.
            QCOMPARE(d->linhas(), 0);
            // F4 searches at once, without the typing pause, so the count is compared directly; an
            // empty filter brings all four routes.
            QTest::keyClick(d, Qt::Key_F4);
            QCOMPARE(d->linhas(), 4);
            QTest::keyClick(d, Qt::Key_Escape);
        });
        QVERIFY(!listaRotas("N"));
        // RET still holds the first row after a cancel, so a caller must look at LV's result
        // before using RET.
        QCOMPARE(RET(1), QStringLiteral("GARAGEM"));
    }

    void minimoDeLetras()
    {
        enquantoAberto([](TLOV *d) {
            QTest::keyClicks(d->edtFiltra(), "GA");
            // Long enough for the typing interval to run out, so an unchanged count means that no
            // search took place.
            QTest::qWait(100);
            QCOMPARE(d->linhas(), 4);   // not longer than 2 letters: no search
            QTest::keyClicks(d->edtFiltra(), "R");
            QTRY_COMPARE(d->linhas(), 1);
            d->btnCancela()->click();
        });
        // The last argument is the number of letters to exceed: with 2, "GA" does not search and
        // "GAR" does. listaRotas passes 0, hence the direct call.
        QVERIFY(!LV(30, "DS_ROTA_ROT", "Select DS_ROTA_ROT, ID_CODIGO_ROT FROM ROTAS", QString(), "S", "", "S", "S", 2));
    }

    void cleanupTestCase() { st.reset(); }
};

QTEST_MAIN(TstShellLov)
#include "tst_shell_lov.moc"
