/*
 * Checks the application log from two sides: the monthly CSV file that AppLog::start opens and
 * Grava_Log appends to, and the limits on how often a message also starts a pop-up program. init
 * replaces the clock and the launcher, so time moves only when a test adds to m_now and pop-ups
 * end up in a list instead of on screen. A test that writes lines first creates a TempHome, then
 * calls AppLog::start, and only then logs. Two tests give up these replacements: one starts a real
 * recorder program, the other writes from several threads.
 */
#include "GravaLog.h"
#include "Mensagem.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QtConcurrent/QtConcurrent>
#include <QtTest>

using namespace velmor;

// The clock value carries over from one test to the next and only grows, so tests state gaps, not
// absolute times.
class TstGravaLog : public QObject {
    Q_OBJECT
    qint64 m_now = 100000;
    // One entry per launch: the program path first, then its arguments, which is why tests read
    // [0] and mid(1) separately.
    QList<QStringList> m_popups;

    // By default a call asks for both a line and a pop-up. Passing "N" for exibe leaves the pop-up
    // limits out of a test that is about the file.
    bool log(const QString &msg, const QString &grava = "S", const QString &exibe = "S",
             const QString &hab = "S", const QString &tipo = "G")
    {
        return Grava_Log("Monitor", "S", "Kirt#5", tipo, grava, exibe, "N", msg, "N", hab);
    }

private slots:
    void init()
    {
        AppLog::resetForTests();
        m_popups.clear();
        AppLog::setClock([this] { return m_now; });
        // Returning true reports a successful launch though no process starts.
        AppLog::setPopupLauncher([this](const QString &program, const QStringList &args) {
            m_popups << (QStringList{program} + args);
            return true;
        });
        Mensagens::startRecording();
    }

    void openCreatesMonthFileAndKeepsStartMonth()
    {
        test::TempHome home;
        QVERIFY(AppLog::start(QDate(2026, 3, 31)));
        QVERIFY(auxGAL);
        const QString path = home.file("LOG/Aplicacao/Log_Aplicacao2026_03.CSV");
        QVERIFY(QFile::exists(path));
        // Lines written later (the program runs into April) still go to the March file.
        QVERIFY(log("primeira", "S", "N"));
        QCOMPARE(AppLog::filePath(), path);
        QVERIFY(test::readTextFile(path).contains("primeira"));
    }

    void lineFormat()
    {
        test::TempHome home;
        QVERIFY(AppLog::start(QDate(2026, 1, 5)));
        QVERIFY(log("Erro \"Sql\" SELECT 'x' ção", "S", "N"));
        const QString text = test::readTextFile(AppLog::filePath());
        QVERIFY(text.endsWith("\r\n"));
        // Double quotes delimit the fields, so those inside the message are dropped while single
        // quotes stay. The anchors at both ends also prove that this line is the whole file, with
        // no header before it.
        static const QRegularExpression re(
            "^\"\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d\" \"Monitor\" \"Kirt#5\" \"Erro Sql SELECT 'x' ção\"\r\n$");
        QVERIFY2(re.match(text).hasMatch(), qPrintable(text));
    }

    void popupGate_data()
    {
        QTest::addColumn<QList<int>>("gapsMs");      // time since the previous call
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("popups");
        // Ten minutes do not help a repeated text: the second "a" stays silent.
        QTest::newRow("equal message 10 minutes later") << QList<int>{0, 600000} << QStringList{"a", "a"} << 1;
        // The 5000 ms gap starts a fresh count, so messages 1 to 6 show and the 7th does not. It
        // comes 6 s after the first, yet only 1 s after the one before, and it is that last gap
        // that counts.
        QTest::newRow("seven quick distinct messages") << QList<int>{5000, 1000, 1000, 1000, 1000, 1000, 1000}
                                                       << QStringList{"1", "2", "3", "4", "5", "6", "7"} << 6;
        // The 3000 ms gap is measured from the silent 7th call and is enough to restart the count:
        // 6 + 1 = 7.
        QTest::newRow("eighth after 3 s pops up again")
            << QList<int>{5000, 1000, 1000, 1000, 1000, 1000, 1000, 3000}
            << QStringList{"1", "2", "3", "4", "5", "6", "7", "8"} << 7;
        QTest::newRow("slow distinct messages") << QList<int>{3000, 3000, 3000} << QStringList{"x", "y", "z"} << 3;
    }

    void popupGate()
    {
        QFETCH(QList<int>, gapsMs);
        QFETCH(QStringList, messages);
        QFETCH(int, popups);
        test::TempHome home;
        QVERIFY(AppLog::start(QDate(2026, 1, 5)));
        for (int i = 0; i < messages.size(); ++i) {
            // The gap passes before its message is logged, so both lists need the same length.
            m_now += gapsMs.at(i);
            QVERIFY(log(messages.at(i)));
        }
        QCOMPARE(m_popups.size(), popups);
    }

    void counterAdvancesWithoutPopupRequest()
    {
        test::TempHome home;
        QVERIFY(AppLog::start(QDate(2026, 1, 5)));
        m_now += 5000;
        // The texts differ on purpose, so the rule against equal messages cannot be what silences
        // the later call.
        for (int i = 0; i < 6; ++i) {
            m_now += 100;
            log(QString("silent %1").arg(i), "S", "N");   // no pop-up asked, counter 0..5
        }
        m_now += 100;
        log("loud", "S", "S");                              // counter 6: silent
        QCOMPARE(m_popups.size(), 0);
        m_now += 100;
        log("loud too", "S", "S", "N");                     // switch off: never
        QCOMPARE(m_popups.size(), 0);
    }

    void popupWithoutLineAndItsArguments()
    {
        test::TempHome home;
        QVERIFY(AppLog::start(QDate(2026, 1, 5)));
        const qint64 sizeBefore = QFileInfo(AppLog::filePath()).size();
        m_now += 5000;
        // Line off, pop-up on: the file must keep its size while one launch is recorded.
        QVERIFY(Grava_Log("Carga_Total", "S", "jhswq@", "G", "N", "S", "S", "Falha \"grave\"", "N", "S"));
        QCOMPARE(QFileInfo(AppLog::filePath()).size(), sizeBefore);
        QCOMPARE(m_popups.size(), 1);
        QCOMPARE(QFileInfo(m_popups[0][0]).fileName(), QString("MessageScreen"));
        QCOMPARE(m_popups[0].mid(1), (QStringList{"S", "S", "Carga_Total -->> jhswq@ - Falha grave"}));
    }

    void otherModeDoesNothing()
    {
        test::TempHome home;
        // AppLog::start is not called here, so a LOG folder could only come from this call.
        QVERIFY(log("nada", "S", "S", "S", "F"));
        QVERIFY(!QDir(home.file("LOG")).exists());
        QVERIFY(m_popups.isEmpty());
    }

    void realPopupProgramGetsArgumentList()
    {
        test::TempHome home;
        AppLog::setPopupLauncher(nullptr);   // the real launcher
        const QString record = home.file("starts.txt");
        // The recorder takes the pop-up program's name in the temporary home and must exist before
        // the call that launches it.
        QVERIFY(!test::writeRecorderProgram(home.path(), "MessageScreen", record).isEmpty());
        QVERIFY(AppLog::start(QDate(2026, 1, 5)));
        m_now += 5000;
        // Text that a shell would act on must reach the program as one plain argument.
        QVERIFY(Grava_Log("Monitor", "N", "abc123", "G", "N", "S", "N", "x; rm -rf / $(id) `id` 'q'", "N", "S"));
        const auto starts = test::recordedStarts(record, 1);
        QCOMPARE(starts.size(), 1);
        QCOMPARE(starts[0], (QStringList{"N", "N", "Monitor -->> abc123 - x; rm -rf / $(id) `id` 'q'"}));
    }

    void failuresReturnFalse()
    {
        test::TempHome home;
        // LOG is a file: the folder cannot be made.
        QFile blocker(home.file("LOG"));
        // An ordinary file named LOG blocks the folder of that name without relying on
        // permissions.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(!AppLog::start(QDate(2026, 2, 1)));
        QVERIFY(!auxGAL);
        QCOMPARE(Mensagens::recorded(),
                 QStringList{"Não foi possivel abrir o arquivo " + home.file("LOG/Aplicacao/Log_Aplicacao2026_02.CSV")});
        // Appending to a file that cannot be written gives false, not an exception.
        QVERIFY(!log("perdida", "S", "N"));
    }

    void concurrentCallersNeverInterleave()
    {
        test::TempHome home;
        // The worker threads then do not go through the test's clock, which reads m_now without a
        // lock.
        AppLog::setClock(nullptr);
        QVERIFY(AppLog::start(QDate(2026, 1, 5)));
        QList<int> workers{0, 1, 2, 3};
        // blockingMap returns once all four workers are done, so the file is complete when it is
        // read.
        QtConcurrent::blockingMap(workers, [](int w) {
            for (int i = 0; i < 200; ++i)
                Grava_Log("T", "N", "conc01", "G", "S", "N", "N", QString("worker %1 line %2 %3").arg(w).arg(i).arg(QString(300, 'x')), "N", "N");
        });
        const QStringList lines = test::readTextFile(AppLog::filePath()).split("\r\n", Qt::SkipEmptyParts);
        // 4 workers times 200 lines. A lost or merged line changes the count, and a torn one fails
        // the check of its ends below.
        QCOMPARE(lines.size(), 800);
        for (const QString &l : lines)
            QVERIFY(l.startsWith('"') && l.endsWith(QString(300, 'x') + '"'));
    }
};

// No display is needed, since pop-ups are separate programs.
QTEST_GUILESS_MAIN(TstGravaLog)
#include "tst_grava_log.moc"
