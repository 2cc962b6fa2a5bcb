// The restore window: a good dump through the real mariadb client ends the program, a dump
// with an error and a client that fails without a word leave it open, a name with a blank
// and a missing file are refused before the question; the password never reaches a command
// line, and its option file is private and gone once the client ends.
#include "RestauracaoBanco.h"
#include "TImp_F_RestoreBck.h"
#include "TelaTeste.h"

#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QSignalSpy>

using namespace velmor;
using namespace velmor::test;

class TstRestauracao : public QObject {
    Q_OBJECT
    std::unique_ptr<ShellStation> st;
    std::unique_ptr<TestDatabase> alvo;
    TImp_F_RestoreBck *tela = nullptr;
    QTemporaryDir pasta;
    int encerrado = 0;

    static QString estado(const QString &arquivo)
    {
        return readTextFile(qEnvironmentVariable("VELMOR_TEST_STATE") + QStringLiteral("/mariadb/") + arquivo).trimmed();
    }
    RestauracaoBanco::Opcoes contaTeste(const QString &cliente = QString()) const
    {
        RestauracaoBanco::Opcoes o;
        o.conta = {QStringLiteral("velmor"), estado(QStringLiteral("app.pw")), QStringLiteral("127.0.0.1"),
                   estado(QStringLiteral("port")).toInt()};
        o.banco = alvo->databaseName();
        o.cliente = cliente;
        return o;
    }
    void escrever(const QString &nome, const QByteArray &conteudo, bool executavel = false)
    {
        QFile f(pasta.filePath(nome));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(conteudo);
        f.close();
        if (executavel)
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Chooses the file and presses "Restore DB"; true when the client ran to its end.
    bool restaurar(const QString &nome)
    {
        tela->setPasta(pasta.path());
        tela->edtFileName()->setText(nome);
        QSignalSpy fim(tela, &TImp_F_RestoreBck::restauracaoTerminada);
        Mensagens::clear();
        tela->restaurar();
        return fim.count() > 0 || fim.wait(30000);
    }

private slots:
    void initTestCase()
    {
        const QString erro = iniciarEstacaoTelas(st, QStringLiteral("restauracao"));
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        alvo = std::make_unique<TestDatabase>(QStringLiteral("restauracao_alvo"));
        QVERIFY2(alvo->ok(), qPrintable(alvo->error()));
        TImp_F_RestoreBck::encerrarPrograma() = [this] { ++encerrado; };
        tela = abrirTela<TImp_F_RestoreBck>(*st, 42);
        QVERIFY(tela);
        QVERIFY(tela->lbCaminho()->text().endsWith(QStringLiteral("BackUps/BackUps_Integro")));
        QVERIFY(!tela->btnIncluir()->isVisible() && !tela->btnConsultar()->isVisible());
    }
    void cleanupTestCase()
    {
        if (st)
            fecharTela(*st, 42);
        alvo.reset();
        st.reset();
    }

    void dumpBom()
    {
        escrever(QStringLiteral("bom.SQL"), "DROP TABLE IF EXISTS T_RESTAURO;\nCREATE TABLE T_RESTAURO (X INT);\n"
                                            "INSERT INTO T_RESTAURO VALUES (1), (2);\n");
        tela->restauracao()->setOpcoes(contaTeste());
        tela->setPasta(pasta.path());
        QCOMPARE(tela->flbLocalOrigem()->count(), 1);   // the mask ignores case
        encerrado = 0;
        QVERIFY(restaurar(QStringLiteral("bom.SQL")));
        const QStringList m = Mensagens::recorded();
        QCOMPARE(m.size(), 2);
        QVERIFY(m.at(0).startsWith(QStringLiteral("Confirma o Restore do BackUP ") + pasta.filePath(QStringLiteral("bom.SQL"))));
        QCOMPARE(m.at(1), QStringLiteral("Restauração concluída com sucesso, o sistema será encerrado!"));
        QCOMPARE(encerrado, 1);
        QSqlQuery q(alvo->db());
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM T_RESTAURO")) && q.next());
        QCOMPARE(q.value(0).toInt(), 2);
    }

    void dumpComErro()
    {
        escrever(QStringLiteral("ruim.sql"), "CREATE TABLE T_ANTES (X INT);\nINSERT INTO T_ANTES VALUES (1);\n"
                                             "INSERT INTO TABELA QUE NAO EXISTE;\nCREATE TABLE T_DEPOIS (X INT);\n");
        tela->restauracao()->setOpcoes(contaTeste());
        encerrado = 0;
        QVERIFY(restaurar(QStringLiteral("ruim.sql")));
        const QString ultima = Mensagens::recorded().value(1);
        QVERIFY2(ultima.startsWith(QStringLiteral("Erro durante a restauração: ")) && ultima.contains(QStringLiteral("ERROR")),
                 qPrintable(ultima));
        QCOMPARE(encerrado, 0);
    }

    // A client that fails without printing anything: its status tells, not its silence.
    void clienteFalhaCalado()
    {
        escrever(QStringLiteral("calado.sh"), "#!/bin/sh\nexit 1\n", true);
        escrever(QStringLiteral("bom.SQL"), "SELECT 1;\n");
        tela->restauracao()->setOpcoes(contaTeste(pasta.filePath(QStringLiteral("calado.sh"))));
        encerrado = 0;
        QVERIFY(restaurar(QStringLiteral("bom.SQL")));
        QCOMPARE(Mensagens::recorded().value(1), QStringLiteral("Erro durante a restauração: "));
        QCOMPARE(encerrado, 0);

        tela->restauracao()->setOpcoes(contaTeste(pasta.filePath(QStringLiteral("nao_existe"))));
        QVERIFY(restaurar(QStringLiteral("bom.SQL")));
        QCOMPARE(Mensagens::recorded().value(1), QStringLiteral("Falha ao executar o comando."));
        QCOMPARE(encerrado, 0);
    }

    // The arguments and the option file as a stand-in client sees them.
    void senhaForaDaLinhaDeComando()
    {
        const QString registro = pasta.filePath(QStringLiteral("registro.txt"));
        escrever(QStringLiteral("espiao.sh"),
                 "#!/bin/sh\nfor a in \"$@\"; do echo \"ARG $a\"; case \"$a\" in --defaults-extra-file=*) f=\"${a#*=}\"; "
                 "echo \"MODO $(stat -c %a \"$f\")\"; echo \"ARQ $f\"; grep -c '^password=' \"$f\";; esac; done > "
                     + registro.toUtf8() + "\ncat > /dev/null\nexit 0\n",
                 true);
        RestauracaoBanco::Opcoes o = contaTeste(pasta.filePath(QStringLiteral("espiao.sh")));
        o.conta.senha = QStringLiteral("S3gr3d0\"x");
        tela->restauracao()->setOpcoes(o);
        encerrado = 0;
        QVERIFY(restaurar(QStringLiteral("bom.SQL")));
        QCOMPARE(encerrado, 1);
        const QString r = readTextFile(registro);
        QVERIFY2(!r.contains(QStringLiteral("S3gr3d0")), qPrintable(r));
        QVERIFY2(r.contains(QStringLiteral("MODO 600")), qPrintable(r));
        QVERIFY(r.contains(QStringLiteral("ARG ") + alvo->databaseName()));
        const QString opcoes = r.section(QStringLiteral("ARQ "), 1).section(QLatin1Char('\n'), 0, 0);
        QVERIFY(!opcoes.isEmpty());
        QVERIFY(!QFile::exists(opcoes));   // gone with the client
    }

    void recusas_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("blank in the name") << "com espaco.sql" << "O arquivo de BackUP não pode conter espaços em Branco!";
        QTest::newRow("missing") << "sumiu.sql"
                                 << "Arquivo não localizado, verifique se o arquivo foi removido da pasta selecionada!";
    }
    void recusas()
    {
        QFETCH(QString, nome);
        QFETCH(QString, mensagem);
        escrever(QStringLiteral("com espaco.sql"), "SELECT 1;\n");
        tela->setPasta(pasta.path());
        tela->edtFileName()->setText(nome);
        Mensagens::clear();
        tela->restaurar();
        QCOMPARE(Mensagens::recorded(), QStringList{mensagem});   // refused before the question
        QVERIFY(!tela->restauracao()->rodando());
    }
};

QTEST_MAIN(TstRestauracao)
#include "tst_restauracao.moc"
