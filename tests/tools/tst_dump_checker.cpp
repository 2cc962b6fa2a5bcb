// The dump checker: the real program in a temporary install folder, without a display
// (complete and incomplete dumps, the backup log line by line, the exit status, refused
// copies), the pruning of the 11th with a pinned day, and the interactive check offscreen.
#include "Form1.h"
#include "Mensagem.h"
#include "TestSupport.h"
#include "VerificaDump.h"

#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

using namespace velmor;
using namespace velmor::dump;

namespace {

const QByteArray kRodape = "-- Dump completed on 2026-12-10  3:00:01\n";

// A dump of about `tamanho` bytes made of whole lines, with or without the footer at its end.
QByteArray fazerDump(int tamanho, bool completo)
{
    QByteArray d = "-- MariaDB dump 10.19\n";
    int i = 0;
    // The size is checked before each line is added, so the result passes `tamanho` by less than
    // one line and never ends in a cut one. The footer comes on top of that.
    while (d.size() < tamanho)
        d += "INSERT INTO PASSAGEM VALUES (" + QByteArray::number(++i) + ",'Conceição','ATIVO');\n";
    if (completo)
        d += kRodape;
    return d;
}

// The footer inside the line the tail starts in: the last 4,096 bytes begin 20 bytes into it.
QByteArray rodapeNaLinhaCortada()
{
    const QByteArray cabeca = QByteArray(100, 'Z') + "\n";
    const QByteArray linha = QByteArray(50, 'A') + "-- Dump completed" + QByteArray(200, 'Y') + "\n";
    QByteArray resto;
    // The line is 50 + 17 + 200 + 1 = 268 bytes. The tail takes its last 248, so 4096 - 248 = 3848
    // bytes must follow. The tail then opens with 30 of the 'A's and the whole footer text, which
    // must not count because the line has lost its start.
    const int tamanhoResto = 4096 - (int(linha.size()) - 20);
    while (resto.size() < tamanhoResto)
        resto += "INSERT INTO X VALUES (1);\n";
    return cabeca + linha + resto.right(tamanhoResto);
}

// Exactly 4,096 bytes whose first line is the footer: that line is dropped.
QByteArray rodapeNaPrimeiraLinhaDe4096()
{
    QByteArray d = kRodape;
    while (d.size() < 4096)
        d += "x";
    // Overwrites the last 'x' instead of appending: one byte more would make the file 4,097 bytes
    // long, and the tail would no longer begin at the footer's first byte.
    d[4095] = '\n';
    return d;
}

bool escrever(const QString &caminho, const QByteArray &conteudo)
{
    // Missing folders are made first, so a test can put a file straight into BackUps_Integro
    // before the program has run. The file is closed on return, so a program started next reads
    // the whole content.
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QFile f(caminho);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(conteudo) == conteudo.size();
}

QByteArray ler(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The lines of the backup log; "{T}" in an expected line stands for the date and time.
QStringList linhasLog(const QString &home)
{
    QString texto = QString::fromUtf8(ler(home + "/BackUps/Log/Back-up/LOG_EVENTOS_BCK.TXT"));
    // ler() gives an empty array for a missing file too, so no log and an empty log both come out
    // as no lines.
    if (texto.isEmpty())
        return {};
    // A marker that no expected list contains: the comparison fails and its text tells why.
    if (!texto.endsWith("\r\n"))
        return { "<no CR LF at the end>" };
    // Only the final CR LF goes. Left in place, it would make split() add an empty last entry and
    // the count would be one too high.
    texto.chop(2);
    return texto.split("\r\n");
}

void compararLinhas(const QStringList &reais, const QStringList &esperadas)
{
    // Sizes come first because the loop indexes both lists by i. A failed check returns from this
    // helper only: the test is marked as failed, but the caller goes on to its next checks.
    QCOMPARE(reais.size(), esperadas.size());
    for (int i = 0; i < reais.size(); ++i) {
        // The whole expected line is escaped so that dots, stars and brackets in paths and
        // messages match literally. That escapes "{T}" as well, which is why its escaped form is
        // what gets replaced by the date pattern.
        const QString padrao = "^" + QRegularExpression::escape(esperadas[i]).replace(
                                   QRegularExpression::escape("{T}"), R"(\d{2}/\d{2}/\d{4} \d{2}:\d{2}:\d{2})")
            + "$";
        QVERIFY2(QRegularExpression(padrao).match(reais[i]).hasMatch(),
                 qPrintable(QString("line %1: '%2' against '%3'").arg(i).arg(reais[i], esperadas[i])));
    }
}

// The status stays -1 when the program could not be started or had not ended after 20 seconds, and
// is -2 after a crash. Neither can be taken for an exit code, which is never negative here.
struct Execucao {
    int status = -1;
    QString erro;
};

// The real program, as the backup task starts it: no display at all.
Execucao rodar(const QString &home, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The test itself may be running with a platform or display set. The variables are taken out
    // of the copy handed to the program, so it cannot inherit them.
    for (const char *v : { "QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY" })
        env.remove(QString::fromLatin1(v));
    env.insert("VELMOR_HOME", home);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VELMOR_BIN_DIR "/DumpChecker"), args);
    Execucao e;
    if (!p.waitForFinished(20000)) {
        // kill() only asks for the end of the process; the second wait lets it finish before `p`
        // is destroyed.
        p.kill();
        p.waitForFinished();
        return e;
    }
    e.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    e.erro = QString::fromUtf8(p.readAllStandardError());
    return e;
}

QStringList arquivos(const QString &pasta)
{
    // Sorted by name, so expected lists have to be written in that order. A folder that does not
    // exist gives an empty list, just as an empty folder does.
    return QDir(pasta).entryList(QDir::Files, QDir::Name);
}

} // namespace

// Qt Test runs each private slot as a test, and a slot named X_data fills the table whose rows X()
// is run with, one at a time. julgamento, naoLocalizado, copiaRecusada and logIndisponivel start
// the real program through rodar(); the other tests call the classes inside this process.
class TstDumpChecker : public QObject {
    Q_OBJECT
private slots:
    void julgamento_data();
    void julgamento();
    void naoLocalizado_data();
    void naoLocalizado();
    void copiaRecusada();
    void logIndisponivel();
    void poda_data();
    void poda();
    void dataDeCriacao();
    void verificacaoInterativa();
};

void TstDumpChecker::julgamento_data()
{
    QTest::addColumn<QByteArray>("conteudo");
    QTest::addColumn<bool>("completo");

    QTest::newRow("complete") << fazerDump(20000, true) << true;
    QTest::newRow("incomplete") << fazerDump(20000, false) << false;
    QTest::newRow("footer only in the first, cut line of the tail") << rodapeNaLinhaCortada() << false;
    // About 2,100 bytes in all, so the footer still lies within the last 4,096. The 1,001 bytes
    // after it show that it need not be the last line.
    QTest::newRow("footer followed by more text")
        << (fazerDump(1000, true) + QByteArray(1000, ';') + "\n") << true;
    QTest::newRow("under 4,096 bytes, complete") << fazerDump(300, true) << true;
    QTest::newRow("exactly 4,096 bytes, footer in its first line") << rodapeNaPrimeiraLinhaDe4096() << false;
    // More than 8,000 bytes follow the footer, so it is far outside the last 4,096 and the dump
    // counts as incomplete.
    QTest::newRow("footer beyond the tail") << (kRodape + fazerDump(8000, false)) << false;
}

void TstDumpChecker::julgamento()
{
    QFETCH(QByteArray, conteudo);
    QFETCH(bool, completo);
    QTemporaryDir home;
    const QString integro = home.path() + "/BackUps/BackUps_Integro";
    const QString arquivo = home.path() + "/BackUps/backup_velmor_20261210.SQL";
    QVERIFY(escrever(arquivo, conteudo));

    const Execucao e = rodar(home.path(), { arquivo });
    // The exit statuses these tests hold the program to: 0 dump complete and moved, 1 file not
    // found, 2 backup log not available, 3 dump incomplete, 4 copy refused.
    QCOMPARE(e.status, completo ? 0 : 3);
    QCOMPARE(e.erro, QString());
    // escrever() has made only BackUps itself, so these four folders must come from the program,
    // whatever its verdict.
    for (const char *pasta : { "Log/Back-up", "BackUps_Integro", "BackUps_Verify", "BackUps_Especifico" })
        QVERIFY(QFileInfo(home.path() + "/BackUps/" + pasta).isDir());

    if (completo) {
        compararLinhas(linhasLog(home.path()),
                       { " ", "<<<<------INICIO------>>>> {T}", "Arquivo " + arquivo + " - Dump completed ",
                         "Copy DE " + arquivo + " PARA " + integro + "/backup_velmor_20261210.SQL",
                         "Arquivo " + arquivo + " excluido com sucesso!", "<<<<------ FIM  ------>>>> {T}" });
        QVERIFY(!QFile::exists(arquivo));
        // Compared byte for byte: with the source gone, this copy is the only one left.
        QCOMPARE(ler(integro + "/backup_velmor_20261210.SQL"), conteudo);
        // Checked again once moved: no longer there, and the log is left alone.
        const QStringList antes = linhasLog(home.path());
        const Execucao outra = rodar(home.path(), { arquivo });
        QCOMPARE(outra.status, 1);
        QCOMPARE(outra.erro.trimmed(), "Arquivo " + arquivo + "  não localizado!");
        QCOMPARE(linhasLog(home.path()), antes);
    } else {
        compararLinhas(linhasLog(home.path()), { " ", "<<<<------INICIO------>>>> {T}",
                                                 arquivo + " - Back-UP não Finalizado! {T}",
                                                 "<<<<------ FIM  ------>>>> {T}" });
        QCOMPARE(ler(arquivo), conteudo);
        // The loop above has shown that the folder exists, so an empty list means that nothing was
        // copied and not that the folder is missing.
        QCOMPARE(arquivos(integro), QStringList());
    }
}

void TstDumpChecker::naoLocalizado_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<bool>("criar");
    QTest::newRow("missing file") << "nao_existe.SQL" << false;
    QTest::newRow("a * in the path, though the file exists") << "dump*.SQL" << true;
    // `criar` writes a regular file, so it is false here; naoLocalizado() makes the folder itself
    // and recognises this row by the name.
    QTest::newRow("a folder") << "pasta.SQL" << false;
}

void TstDumpChecker::naoLocalizado()
{
    QFETCH(QString, nome);
    QFETCH(bool, criar);
    QTemporaryDir home;
    const QString arquivo = home.path() + "/BackUps/" + nome;
    if (criar)
        QVERIFY(escrever(arquivo, fazerDump(500, true)));
    if (nome == "pasta.SQL")
        QVERIFY(QDir().mkpath(arquivo));

    const Execucao e = rodar(home.path(), { arquivo });
    QCOMPARE(e.status, 1);
    QCOMPARE(e.erro, "Arquivo " + arquivo + "  não localizado!\n");
    // A file that is not found must be refused before the backup log is created, so not even an
    // opening line is left behind.
    QVERIFY(!QFile::exists(home.path() + "/BackUps/Log/Back-up/LOG_EVENTOS_BCK.TXT"));
    // The path is as it was before the run: an existing file or folder is still there, and a
    // missing one has not been created.
    QCOMPARE(QFile::exists(arquivo), criar || nome == "pasta.SQL");
    // What a box would have shown goes to the application log as well.
    const QStringList logs = QDir(home.path() + "/LOG/Aplicacao").entryList({ "Log_Aplicacao*.CSV" }, QDir::Files);
    QCOMPARE(logs.size(), 1);
    const QString app = test::readTextFile(home.path() + "/LOG/Aplicacao/" + logs.first());
    QVERIFY2(app.contains("\"DumpChecker\" \"DmpNL1\" \"Arquivo " + arquivo + "  não localizado!\"\r\n"),
             qPrintable(app));
}

void TstDumpChecker::copiaRecusada()
{
    // A dump of the same name is already kept: the copy is refused and nothing is lost.
    QTemporaryDir home;
    const QString integro = home.path() + "/BackUps/BackUps_Integro";
    const QString arquivo = home.path() + "/BackUps/noite.SQL";
    // The two dumps differ in size, so the comparisons at the end can tell whether either one has
    // replaced the other.
    const QByteArray novo = fazerDump(9000, true);
    const QByteArray antigo = fazerDump(5000, true);
    QVERIFY(escrever(arquivo, novo));
    QVERIFY(escrever(integro + "/noite.SQL", antigo));

    const Execucao e = rodar(home.path(), { arquivo });
    QCOMPARE(e.status, 4);
    compararLinhas(linhasLog(home.path()),
                   { " ", "<<<<------INICIO------>>>> {T}", "Arquivo " + arquivo + " - Dump completed ",
                     "#Atencao# - Problema ao copiar o arquivo " + home.path() + "/BackUps_Integro/noite.SQL!",
                     "<<<<------ FIM  ------>>>> {T}" });
    QCOMPARE(ler(arquivo), novo);
    QCOMPARE(ler(integro + "/noite.SQL"), antigo);
}

void TstDumpChecker::logIndisponivel()
{
    QTemporaryDir home;
    const QString arquivo = home.path() + "/BackUps/noite.SQL";
    QVERIFY(escrever(arquivo, fazerDump(500, true)));
    const QString log = home.path() + "/BackUps/Log/Back-up/LOG_EVENTOS_BCK.TXT";
    // Opening a folder for writing fails for every user, root included, which taking write
    // permission off a file would not ensure.
    QVERIFY(QDir().mkpath(log));  // a folder where the log should be

    const Execucao e = rodar(home.path(), { arquivo });
    QCOMPARE(e.status, 2);
    QCOMPARE(e.erro, "Não foi possível criar o arquivo \r" + log
                         + "\rCertifique-se que este arquivo não esta sendo usado por algum outro aplicativo.\n");
    // The dump is a complete one and would otherwise have been moved. That it is still here shows
    // that nothing is moved without a log.
    QVERIFY(QFile::exists(arquivo));
    QCOMPARE(arquivos(home.path() + "/BackUps/BackUps_Integro"), QStringList());
}

void TstDumpChecker::poda_data()
{
    QTest::addColumn<int>("dia");
    QTest::addColumn<bool>("completo");
    QTest::addColumn<bool>("nomeOcupado");
    QTest::addColumn<QStringList>("ficam");
    QTest::addColumn<QStringList>("podados");

    const QStringList todos{ "antigo1.SQL", "antigo2.sql", "hoje.SQL", "noite.SQL", "notas.txt" };
    // "antigo2.sql" goes too, so the extension is matched in either case. "notas.txt" is just as
    // old but has another extension, and stays.
    QTest::newRow("11th: earlier *.SQL go, today's and the new copy stay")
        << 11 << true << false << QStringList{ "hoje.SQL", "noite.SQL", "notas.txt" }
        << QStringList{ "antigo1.SQL", "antigo2.sql" };
    QTest::newRow("10th: nothing pruned") << 10 << true << false << todos << QStringList{};
    // The "noite.SQL" in this list is the file that already held the name, not a new copy.
    QTest::newRow("11th, copy refused: nothing pruned")
        << 11 << true << true << QStringList{ "antigo1.SQL", "antigo2.sql", "hoje.SQL", "noite.SQL", "notas.txt" }
        << QStringList{};
    // "noite.SQL" is absent here because an incomplete dump is not copied in the first place.
    QTest::newRow("11th, incomplete dump: nothing pruned")
        << 11 << false << false << QStringList{ "antigo1.SQL", "antigo2.sql", "hoje.SQL", "notas.txt" }
        << QStringList{};
}

void TstDumpChecker::poda()
{
    QFETCH(int, dia);
    QFETCH(bool, completo);
    QFETCH(bool, nomeOcupado);
    QFETCH(QStringList, ficam);
    QFETCH(QStringList, podados);

    // Declared before `v`, so VELMOR_HOME already points at the temporary folder when `v` is made
    // and asked for its folders.
    test::TempHome home;
    VerificaDump v;
    const QDate hoje(2026, 12, dia);
    v.hoje = [hoje] { return hoje; };
    // Creation days: "hoje.SQL" today, every other file (the new copy too) long before.
    v.DataDeCriacao = [hoje](const QString &f) {
        return QFileInfo(f).fileName() == "hoje.SQL" ? hoje : hoje.addYears(-1);
    };
    const QString integro = v.pastaIntegro();
    for (const char *n : { "antigo1.SQL", "antigo2.sql", "hoje.SQL", "notas.txt" })
        QVERIFY(escrever(integro + "/" + n, "x"));
    if (nomeOcupado)
        QVERIFY(escrever(integro + "/noite.SQL", "ocupado"));
    const QString arquivo = v.pastaBackups() + "/noite.SQL";
    QVERIFY(escrever(arquivo, fazerDump(6000, completo)));

    Mensagens::startRecording();
    // Called in this process and not through rodar(), because the pinned day and creation dates
    // are set on the object.
    v.Validar_Dump(arquivo);
    QCOMPARE(arquivos(integro), ficam);
    const QStringList log = linhasLog(home.path());
    for (const QString &n : podados) {
        const QString esperada = "Arquivo " + integro + "/" + n + " excluído com sucesso!";
        QVERIFY2(log.contains(esperada), qPrintable(log.join('\n')));
        // Pruned only after the copy was made.
        QVERIFY(log.indexOf(esperada) > log.indexOf(QRegularExpression("^Copy DE ")));
    }
    // Spelling matters here: pruning logs "excluído" with an accent, while removing the moved
    // source logs "excluido" without one. The filter therefore counts pruned files only, and an
    // unexpected deletion would raise the number.
    QCOMPARE(log.filter("excluído").size(), podados.size());
}

void TstDumpChecker::dataDeCriacao()
{
    QTemporaryDir dir;
    const QString f = dir.filePath("novo.SQL");
    QVERIFY(escrever(f, "x"));
    // poda() works with invented creation dates, so the real lookup is checked here on a file
    // written a moment ago.
    QCOMPARE(VerificaDump::dataDeCriacaoArquivo(f), QDate::currentDate());
}

void TstDumpChecker::verificacaoInterativa()
{
    test::TempHome home;
    const QString pasta = home.path() + "/BackUps";
    QVERIFY(escrever(pasta + "/bom.sql", fazerDump(6000, true)));
    QVERIFY(escrever(pasta + "/ruim.sql", fazerDump(6000, false)));
    // The verdicts are read back from this recording below, so it has to start before the first
    // check is made.
    Mensagens::startRecording();

    Form1 w;
    // isVisible() is false for a child of a window that is not shown, so without this the panel
    // could never pass as open.
    w.show();
    QCOMPARE(w.windowTitle(), QString("Dump completed Mysql Finder"));
    QCOMPARE(w.size(), QSize(699, 594));
    QCOMPARE(w.pasta(), pasta);
    QVERIFY(!w.pnLocal->isVisible());
    QTest::mouseClick(w.Button2, Qt::LeftButton);
    QVERIFY(w.pnLocal->isVisible());
    QTest::mouseClick(w.btnCancelaLocal, Qt::LeftButton);
    QVERIFY(!w.pnLocal->isVisible());

    struct Caso { QString nome; QString veredito; };
    for (const Caso &c : { Caso{ "bom.sql", "Dump completed Localizado" }, Caso{ "ruim.sql", "Back-up com problemas" } }) {
        // Messages and memo are both emptied, so the second case cannot pass or fail on what the
        // first one left.
        Mensagens::clear();
        w.Memo1->clear();
        QTest::mouseClick(w.Button2, Qt::LeftButton);
        w.edtNomeArquivo->setText(c.nome);
        QTest::mouseClick(w.btnOKLocal, Qt::LeftButton);
        QVERIFY(!w.pnLocal->isVisible());
        QCOMPARE(Mensagens::recorded(), QStringList{ c.veredito });
        const QStringList memo = w.Memo1->toPlainText().split('\n');
        QCOMPARE(memo.first(), QString("<<<<------INICIO------>>>>"));
        QCOMPARE(memo.last(), QString("<<<<------FIM------>>>>"));
        // The memo must also show what LerFinal() reads from the same file. It is trimmed so that
        // line breaks at either end do not affect the search.
        QVERIFY(w.Memo1->toPlainText().contains(VerificaDump::LerFinal(pasta + "/" + c.nome).trimmed()));
    }
    // The interactive check neither logs nor moves anything.
    QVERIFY(!QFile::exists(pasta + "/Log/Back-up/LOG_EVENTOS_BCK.TXT"));
    QVERIFY(QFile::exists(pasta + "/bom.sql"));
    QVERIFY(arquivos(pasta + "/BackUps_Integro").isEmpty());
}

// Form1 is a widget and needs a QApplication, which this macro creates before the tests run. The
// moc include after it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TstDumpChecker)
#include "tst_dump_checker.moc"
