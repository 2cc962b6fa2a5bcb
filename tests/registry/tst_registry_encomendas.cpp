// The parcel screen: registration with its pickup code, hand-over, consult and the two photos
// taken by the stand-in photo station.
#include "CanalFotos.h"
#include "JanelaPorTitulo.h"
#include "TCadEncomenda.h"
#include "TelaTeste.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>

using namespace velmor;
using namespace velmor::test;

class TstRegistryEncomendas : public QObject {
    Q_OBJECT
    std::unique_ptr<ShellStation> st;
    QTemporaryDir pastas;

    bool sql(const QString &s) { return executarSql(*st, s); }
    QString valor(const QString &s) { return st->value(s); }
    QString pastaEnc() const { return pastas.filePath("enc") + '/'; }
    TCadEncomenda *abrir()
    {
        st->form()->Parametros();
        return abrirTela<TCadEncomenda>(*st, 26);
    }
    QStringList ids(const CadastroFrame *f)
    {
        QStringList r;
        for (int i = 0; i < f->linhas(); ++i)
            r << f->valor(i, "ID_CODIGO_ENC");
        return r;
    }
    static bool mesmaImagem(const QLabel *l, const QString &arquivo)
    {
        const QImage mostrada = l->pixmap().toImage();
        return !mostrada.isNull() && mostrada == QImage(arquivo).convertToFormat(mostrada.format());
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(iniciarEstacaoTelas(st, QStringLiteral("registry_encomendas")).isEmpty(), "station");
        QDir().mkpath(pastaEnc());
        QDir().mkpath(pastas.filePath("pes"));
        QVERIFY(sql(QStringLiteral("UPDATE PARAMETROS SET DS_DIR_FOTOS_ENC_PAR = '%1', DS_DIR_FOTOS_PES_PAR = '%2/'")
                        .arg(pastaEnc(), pastas.filePath("pes"))));
        QVERIFY(sql("INSERT INTO UNIDADES (ID_CODIGO_UNI, CD_UNIDADE1_UNI, CD_UNIDADE2_UNI, CD_STATUS_UNI) VALUES "
                    "(1, '101', 'A', 'ATIVO')"));
        QVERIFY(sql("INSERT INTO PESSOA (ID_CODIGO_PES, ID_CODIGO_UNI_PES, NM_PESSOA_PES, CD_STATUS_PES, CD_TIPO_PES) VALUES "
                    "(1, 1, 'ANA', 'ATIVO', 'C'), (2, 1, 'BRUNO', 'ATIVO', 'C')"));
        QVERIFY(sql("INSERT INTO ENCOMENDA_TIPOS (ID_CODIGO_ECT, DS_TIPO_ENCOMENDA_ECT, CD_STATUS_ECT) VALUES (1, 'CAIXA', 'ATIVO')"));
    }
    void init() { Mensagens::clear(); }

    void novaEncomenda()
    {
        QVERIFY(sql("INSERT INTO ENCOMENDAS (ID_CODIGO_ENC, ID_CODIGO_PES_ENC, ID_CODIGO_ECT_ENC, CD_RETIRADA_ENC, CD_STATUS_ENC) "
                    "VALUES (90, 1, 1, 'ZZZZZZZZZZ', 'INATIVO')"));
        auto *e = abrir();
        QVERIFY(e);
        QVERIFY(!ids(e).contains("90"));
        e->btnIncluir()->click();
        QVERIFY(e->inserindo());
        // The operation buttons stay enabled while a parcel is being registered.
        QVERIFY(e->btnAlterar()->isEnabled());
        QCOMPARE(e->textoEditor("DS_DESTINADO_PARA_ENC"), QStringLiteral("O MESMO"));
        QCOMPARE(e->textoEditor("CD_STATUS_ENC"), QStringLiteral("PENDENTE"));
        e->btnConfirma()->click();
        e->escolherPessoa("1");
        e->btnConfirma()->click();
        QCOMPARE(Mensagens::recorded(),
                 (QStringList{"Nenhuma Pessoa foi selecionada!", "Nenhum Tipo de Encomenda foi selecionada!"}));
        e->escolherTipo("1", "CAIXA");
        // Someone already named as taking it: the parcel is stored as handed over.
        e->edtRetiradoPor()->setText("PORTEIRO");
        e->btnConfirma()->click();
        QTRY_VERIFY(!e->editando());
        const QString id = valor("SELECT MAX(ID_CODIGO_ENC) FROM ENCOMENDAS");
        QCOMPARE(valor("SELECT CONCAT(CD_STATUS_ENC, '/', DS_RETIRADO_POR_ENC, '/', TS_RETIRADA_ENC IS NOT NULL, '/', "
                       "DS_DESTINADO_PARA_ENC, '/', CD_USU_CADASTRO_ENC) FROM ENCOMENDAS WHERE ID_CODIGO_ENC = " + id),
                 QStringLiteral("ENTREGUE/PORTEIRO/1/O MESMO/5"));
        const QString codigo = valor("SELECT CD_RETIRADA_ENC FROM ENCOMENDAS WHERE ID_CODIGO_ENC = " + id);
        QVERIFY2(QRegularExpression("^[A-Z0-9]{10}$").match(codigo).hasMatch(), qPrintable(codigo));
        // Handed over: never altered nor handed over again.
        Mensagens::clear();
        e->btnAlterar()->click();
        e->btnBaixar()->click();
        QCOMPARE(Mensagens::recorded(),
                 (QStringList{"Encomenda já retirada, alteração não permitida", "Encomenda já foi entregue!"}));
        QVERIFY(!e->editando());
        fecharTela(*st, 26);
    }

    // The code is drawn from letters and digits with even odds, and never repeats one that
    // a parcel of any status holds.
    void codigoRetirada()
    {
        QSet<QString> vistos;
        int letras = 0;
        for (int i = 0; i < 200; ++i) {
            const QString c = TCadEncomenda::TextoAleatorio(st->database().db());
            QVERIFY(QRegularExpression("^[A-Z0-9]{10}$").match(c).hasMatch());
            vistos.insert(c);
            for (QChar ch : c)
                letras += ch.isLetter();
        }
        QCOMPARE(vistos.size(), 200);
        QVERIFY2(letras > 850 && letras < 1150, qPrintable(QString::number(letras)));
    }

    void entrega()
    {
        QVERIFY(sql("INSERT INTO ENCOMENDAS (ID_CODIGO_ENC, ID_CODIGO_PES_ENC, ID_CODIGO_ECT_ENC, CD_RETIRADA_ENC, CD_STATUS_ENC) "
                    "VALUES (191, 2, 1, 'B1', 'PENDENTE')"));
        auto *e = abrir();
        e->setLinhaAtual(linhaCom(e, "ID_CODIGO_ENC", "191"));
        e->btnBaixar()->click();
        QVERIFY(e->pnBaixa()->isVisible());
        QCOMPARE(e->lbBaixa()->text(), QStringLiteral("Confirma a baixa da encomenda de BRUNO?"));
        QCOMPARE(e->edtBaixa()->text(), QStringLiteral("A mesma"));
        e->edtBaixa()->setText("VIZINHA");
        e->btnBaixaSim()->click();
        QVERIFY(!e->pnBaixa()->isVisible());
        QCOMPARE(valor("SELECT CONCAT(CD_STATUS_ENC, '/', DS_RETIRADO_POR_ENC, '/', TS_RETIRADA_ENC IS NOT NULL) FROM "
                       "ENCOMENDAS WHERE ID_CODIGO_ENC = 191"),
                 QStringLiteral("ENTREGUE/VIZINHA/1"));
        QCOMPARE(e->valor(e->linhaAtual(), "CD_STATUS_ENC"), QStringLiteral("ENTREGUE"));
        QCOMPARE(e->edtRetiradoPor()->text(), QStringLiteral("VIZINHA"));
        fecharTela(*st, 26);
    }

    void consulta_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("achados");
        QTest::newRow("tudo menos inativos") << "" << "" << 0 << QStringList{"100", "101", "102"};
        QTest::newRow("inativo não se acha") << "" << "" << 6 << QStringList{};
        QTest::newRow("status") << "" << "" << 2 << QStringList{"101"};
        QTest::newRow("pessoa") << "ID_CODIGO_PES_ENC" << "2" << 0 << QStringList{"102"};
        QTest::newRow("destinatário contém") << "DS_DESTINADO_PARA_ENC" << "ILH" << 0 << QStringList{"101"};
        QTest::newRow("destinatário com aspas") << "DS_DESTINADO_PARA_ENC" << "\"' OR 1=1 -- " << 0 << QStringList{};
        QTest::newRow("código de retirada") << "CD_RETIRADA_ENC" << "R102" << 0 << QStringList{"102"};
        QTest::newRow("rastreio") << "CD_ENCOMENDA_ENC" << "BR1" << 0 << QStringList{"100"};
        // The up-to day is compared at 00:00: a parcel at 10:00 that day is left out.
        QTest::newRow("datas") << "datas" << "01/03/2024|02/03/2024" << 0 << QStringList{"100"};
    }
    void consulta()
    {
        QFETCH(QString, campo);
        QFETCH(QString, texto);
        QFETCH(int, status);
        QFETCH(QStringList, achados);
        QVERIFY(sql("DELETE FROM ENCOMENDAS"));
        QVERIFY(sql("INSERT INTO ENCOMENDAS (ID_CODIGO_ENC, ID_CODIGO_PES_ENC, ID_CODIGO_ECT_ENC, CD_ENCOMENDA_ENC, "
                    "CD_RETIRADA_ENC, DS_DESTINADO_PARA_ENC, CD_STATUS_ENC, TS_CADASTRO_ENC) VALUES "
                    "(100, 1, 1, 'BR1', 'R100', 'O MESMO', 'PENDENTE', '2024-03-01 09:00:00'), "
                    "(101, 1, 1, 'BR2', 'R101', 'FILHA', 'WPP', '2024-03-02 10:00:00'), "
                    "(102, 2, 1, 'BR3', 'R102', 'O MESMO', 'E-MAIL', '2024-03-05 10:00:00'), "
                    "(103, 2, 1, 'BR1', 'R103', 'O MESMO', 'INATIVO', '2024-03-01 09:00:00')"));
        auto *e = abrir();
        QCOMPARE(ids(e), (QStringList{"100", "101", "102"}));
        e->btnConsultar()->click();
        e->btnLimpar()->click();
        if (campo == "datas") {
            e->edtDataDe()->setText(texto.section('|', 0, 0));
            e->edtDataAte()->setText(texto.section('|', 1, 1));
        } else if (!campo.isEmpty()) {
            e->filtro(campo)->setText(texto);
        }
        e->cbStatusConsulta()->setCurrentIndex(status);
        e->btnExecutar()->click();
        QCOMPARE(ids(e), achados);
        QCOMPARE(Mensagens::recorded(),
                 achados.isEmpty() ? QStringList{"A pesquisa não retornou nenhum registro!"} : QStringList{});
        fecharTela(*st, 26);
    }

    // A long list is read in pages, its first rows shown at once and the rest arriving while
    // the operator works on it: an edit, the hand-over, the photos and the consult act on the
    // rows they name, whichever page brought them.
    void listaPaginada()
    {
        QVERIFY(sql("DELETE FROM ENCOMENDAS"));
        QStringList v, todas, pendentes;
        for (int i = 300; i < 324; ++i) {
            const QString status = i == 310 ? "INATIVO" : i % 4 == 0 ? "ENTREGUE" : "PENDENTE";
            v << QStringLiteral("(%1, %2, 1, 'BR%1', 'R%1', 'O MESMO', '%3')").arg(i).arg(i % 2 + 1).arg(status);
            if (status != "INATIVO")
                todas << QString::number(i);
            if (status == "PENDENTE" && i != 321)
                pendentes << QString::number(i);
        }
        QVERIFY(sql("INSERT INTO ENCOMENDAS (ID_CODIGO_ENC, ID_CODIGO_PES_ENC, ID_CODIGO_ECT_ENC, CD_ENCOMENDA_ENC, "
                    "CD_RETIRADA_ENC, DS_DESTINADO_PARA_ENC, CD_STATUS_ENC) VALUES " + v.join(',')));
        QImage goods(30, 40, QImage::Format_RGB32);
        goods.fill(Qt::darkGreen);
        QVERIFY(goods.save(pastaEnc() + "321E.jpg", "JPG"));
        auto *e = abrir();
        e->setPaginas(2, 3);
        // "Incluir" shows the new row alone; "Cancelar" loads the list again, now in pages.
        e->btnIncluir()->click();
        QCOMPARE(e->linhas(), 1);
        e->btnCancelar()->click();
        QVERIFY(e->lendo());
        QCOMPARE(ids(e), (QStringList{"300", "301"}));
        e->setLinhaAtual(1);
        e->btnAlterar()->click();
        e->setTextoEditor("DS_DESTINADO_PARA_ENC", "PORTARIA");
        e->btnConfirma()->click();
        QTRY_VERIFY(!e->editando());
        QTRY_VERIFY(!e->lendo());
        QCOMPARE(ids(e), todas);
        QCOMPARE(e->lbQtde()->text(), QString::number(todas.size()));
        QCOMPARE(e->valor(1, "DS_DESTINADO_PARA_ENC"), QStringLiteral("PORTARIA"));
        QCOMPARE(valor("SELECT DS_DESTINADO_PARA_ENC FROM ENCOMENDAS WHERE ID_CODIGO_ENC = 301"), QStringLiteral("PORTARIA"));

        // A row of a later page: its photo and person, its hand-over, and no alteration after it.
        const int linha = linhaCom(e, "ID_CODIGO_ENC", "321");
        e->setLinhaAtual(linha);
        QVERIFY(mesmaImagem(e->fotoEncomenda(), pastaEnc() + "321E.jpg"));
        QCOMPARE(e->lbIdPessoa()->text(), QStringLiteral("2"));
        e->btnBaixar()->click();
        QCOMPARE(e->lbBaixa()->text(), QStringLiteral("Confirma a baixa da encomenda de BRUNO?"));
        e->btnBaixaSim()->click();
        QCOMPARE(valor("SELECT CONCAT(CD_STATUS_ENC, '/', DS_RETIRADO_POR_ENC, '/', TS_RETIRADA_ENC IS NOT NULL) FROM "
                       "ENCOMENDAS WHERE ID_CODIGO_ENC = 321"),
                 QStringLiteral("ENTREGUE/A mesma/1"));
        QCOMPARE(e->linhaAtual(), linha);
        QCOMPARE(e->valor(linha, "CD_STATUS_ENC"), QStringLiteral("ENTREGUE"));
        QCOMPARE(e->edtRetiradoPor()->text(), QStringLiteral("A mesma"));
        e->btnAlterar()->click();
        QCOMPARE(Mensagens::recorded(), QStringList{"Encomenda já retirada, alteração não permitida"});

        // The consult reads in pages too: every match in order, a single one past the first
        // pages, and "nothing found" only for an empty result.
        struct Caso {
            QString status, retirada;
            QStringList achados;
        };
        for (const Caso &c : {Caso{"PENDENTE", "", pendentes}, Caso{"", "R322", {"322"}}, Caso{"", "R310", {}}}) {
            Mensagens::clear();
            e->btnConsultar()->click();
            e->btnLimpar()->click();
            e->cbStatusConsulta()->setCurrentText(c.status);
            e->filtro("CD_RETIRADA_ENC")->setText(c.retirada);
            e->btnExecutar()->click();
            QTRY_VERIFY(!e->lendo());
            QCOMPARE(ids(e), c.achados);
            QCOMPARE(e->lbQtde()->text(), QString::number(c.achados.size()));
            QCOMPARE(Mensagens::recorded(),
                     c.achados.isEmpty() ? QStringList{"A pesquisa não retornou nenhum registro!"} : QStringList{});
        }
        fecharTela(*st, 26);
    }

    // A date whose day has one digit is refused as typed.
    void dataInvalida()
    {
        auto *e = abrir();
        e->btnConsultar()->click();
        e->edtDataDe()->setText("2/03/2024");
        emit e->edtDataDe()->editingFinished();
        QCOMPARE(Mensagens::recorded(), QStringList{"Data invalida Ex.: 27/10/2022"});
        fecharTela(*st, 26);
    }

    // Placeholders without files; the goods and pickup photos from the stand-in station,
    // shown as the very pictures stored. The station starts on the first press, the channel
    // comes up on the next, and only then is a photo asked for.
    void fotos()
    {
        QVERIFY(sql("DELETE FROM ENCOMENDAS"));
        QVERIFY(sql("INSERT INTO ENCOMENDAS (ID_CODIGO_ENC, ID_CODIGO_PES_ENC, ID_CODIGO_ECT_ENC, CD_RETIRADA_ENC, CD_STATUS_ENC) "
                    "VALUES (120, 1, 1, 'F1', 'PENDENTE')"));
        QImage semEncom(30, 40, QImage::Format_RGB32);
        semEncom.fill(Qt::gray);
        QVERIFY(semEncom.save(pastaEnc() + "SemEncom.JPG", "JPG"));
        QTcpServer livre;
        QVERIFY(livre.listen(QHostAddress::LocalHost));
        const quint16 porta = livre.serverPort();
        livre.close();
        QVERIFY(sql(QStringLiteral("UPDATE PARAMETROS SET CD_PORTA_FOTOS_PAR = %1").arg(porta)));
        for (const char *nome : {"WebcamPhotoStation", "RtspPhotoStation"}) {
            QFile::remove(installPath(QString::fromLatin1(nome)));
            QVERIFY(QFile::copy(QStringLiteral(VELMOR_BIN_DIR "/EstacaoFotoSim"), installPath(QString::fromLatin1(nome))));
        }
        TCadEncomenda::Tempos t;
        t.fecharEstacao = 50;
        t.religarFotos = 200;
        st->form()->Parametros();
        auto *e = new TCadEncomenda(t);
        e->setPassoProgressoMs(1);
        e->setLinhaAtual(linhaCom(e, "ID_CODIGO_ENC", "120"));
        QVERIFY(mesmaImagem(e->fotoEncomenda(), pastaEnc() + "SemEncom.JPG"));
        QVERIFY(e->fotoRetirada()->pixmap().isNull());
        e->btnFotoEncomenda()->click();
        QTRY_VERIFY_WITH_TIMEOUT(EstacaoFoto::rodando(EstacaoFoto::kWebcam), 10000);
        QVERIFY(!e->canalFotos()->conectado());
        e->btnFotoEncomenda()->click();
        QTRY_VERIFY_WITH_TIMEOUT(e->canalFotos()->conectado(), 10000);
        QVERIFY(!QFile::exists(pastaEnc() + "120E.jpg"));
        e->btnFotoEncomenda()->click();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pastaEnc() + "120E.jpg"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(mesmaImagem(e->fotoEncomenda(), pastaEnc() + "120E.jpg"), 10000);
        e->btnFotoRetirada()->click();
        QTRY_VERIFY_WITH_TIMEOUT(mesmaImagem(e->fotoRetirada(), pastaEnc() + "120R.jpg"), 10000);
        QVERIFY(!mesmaImagem(e->fotoRetirada(), pastaEnc() + "120E.jpg"));
        QVERIFY(Mensagens::recorded().isEmpty());
        delete e;
        fecharJanela(EstacaoFoto::kWebcam);
        QTRY_VERIFY_WITH_TIMEOUT(!EstacaoFoto::rodando(EstacaoFoto::kWebcam), 10000);
    }
};

QTEST_MAIN(TstRegistryEncomendas)
#include "tst_registry_encomendas.moc"
