// The person screen: the checks of "Confirma", what a new person is stored with, the unit
// repair, the consult, and the deletion that withdraws the person's credentials, down to the
// simulated terminal through the real monitor and ControlIdLoader.
#include "InstallSettings.h"
#include "LoaderCenario.h"
#include "MonitorFixture.h"
#include "ShellFixture.h"
#include "LigacaoMonitor.h"
#include "CanalFotos.h"
#include "JanelaPorTitulo.h"
#include "CapturaFacial.h"
#include "HikvisionSim.h"
#include "IntelbrasSnapshotSim.h"
#include "CadastroFrame.h"
#include "TCadPessoas.h"

#include <QBuffer>

#include <QCheckBox>
#include <QFileInfo>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace velmor;
using namespace velmor::test;

class TstRegistryPessoas : public QObject {
    Q_OBJECT
    std::unique_ptr<LoaderCenario> c;
    QTemporaryDir pastaPrograma;
    std::unique_ptr<TVelmorForm> form;
    quint16 barramento = 0;

    TCadPessoas *abrir()
    {
        form->abrirJanela(3);
        auto *p = qobject_cast<TCadPessoas *>(form->janela(3));
        if (p)
            p->setPassoProgressoMs(1);
        return p;
    }
    void fechar()
    {
        form->FechaJanelas(3);
        deixarRodar();
    }
    QLineEdit *campo(TCadPessoas *p, const char *coluna) { return qobject_cast<QLineEdit *>(p->editor(coluna)); }
    // The consult panel run with its fields as they are.
    void consultar(TCadPessoas *p)
    {
        p->btnConsultar()->click();
        p->btnExecutar()->click();
    }
    bool selecionar(TCadPessoas *p, int id)
    {
        for (int i = 0; i < p->linhas(); ++i)
            if (p->valor(i, "ID_CODIGO_PES") == QString::number(id)) {
                p->setLinhaAtual(i);
                return true;
            }
        return false;
    }
    static QByteArray jpeg(const QColor &cor)
    {
        QImage img(160, 200, QImage::Format_RGB32);
        img.fill(cor);
        QByteArray b;
        QBuffer buf(&b);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "JPG");
        return b;
    }
    bool pessoa(int id, const QString &nome, int unidade = 1)
    {
        return c->pessoa(id, nome, QString(), 1, unidade)
            && c->sql(QStringLiteral("UPDATE PESSOA SET CD_TIPO_PES = 'C', ID_CODIGO_PRT_PES = 1 WHERE ID_CODIGO_PES = %1").arg(id));
    }

private slots:
    void initTestCase()
    {
        Mensagens::startRecording();
        c = std::make_unique<LoaderCenario>(QStringLiteral("registry_pessoas"));
        QVERIFY2(c->ok(), qPrintable(c->erro()));
        barramento = freePort();
        QVERIFY(c->sql(QStringLiteral("UPDATE PARAMETROS SET CD_PORTA_SERVIDOR_PAR = %1, CD_PORTA_REGRAS_PAR = %2, "
                                      "CD_IP_SERVIDOR_PAR = '127.0.0.1', IC_IP_FIXO_PAR = 'S', IC_CTRL_VISITANTE_PAR = 'N'")
                           .arg(barramento)
                           .arg(freePort())));
        QVERIFY(c->sql("INSERT INTO PARENTESCO (ID_CODIGO_PRT, DS_PARENTESCO_PRT, CD_STATUS_PRT) VALUES (1, 'TITULAR', 'ATIVO')"));
        // Station 2 of the management program on the scenario's database.
        setProgramDirOverride(pastaPrograma.path());
        QVERIFY(ShellStation::writeConfigIn(pastaPrograma.path(), c->banco().dataSource()));
        form = std::make_unique<TVelmorForm>(ShellStation::temposCurtos());
        QVERIFY(form->iniciar());
        form->show();
        VelmorMain::auxUsuario = 4;
        VelmorMain::auxGrupoUsu = 1;
        TCadPessoas::temposPadrao() = {10, 20000, 10, 200, 100, 100, 300, 2000};
    }

    void init()
    {
        QVERIFY(c->limpar());
        Mensagens::clear();
    }
    // No station nor screen outlives a test.
    void cleanup()
    {
        if (form->janela(3))
            fechar();
        for (const QString &caption : {EstacaoFoto::kWebcam, EstacaoFoto::kRtsp})
            if (fecharJanela(caption))
                QTRY_VERIFY_WITH_TIMEOUT(!EstacaoFoto::rodando(caption), 10000);
    }

    // "Confirma" checks unit, kinship, route and schedule group in that order ("0" counts as
    // missing) and keeps the row in insert; a complete person is stored with the defaults of a
    // new person and the name without accents.
    void conferencias_data()
    {
        QTest::addColumn<QString>("unidade");
        QTest::addColumn<int>("parentesco");
        QTest::addColumn<QString>("rota");
        QTest::addColumn<QString>("grupo");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("sem unidade") << "" << 1 << "1" << "1" << "Falta informar a unidade!";
        QTest::newRow("unidade 0") << "0" << 1 << "1" << "1" << "Falta informar a unidade!";
        QTest::newRow("sem parentesco") << "1" << -1 << "1" << "1" << "Falta informar o parentesco!";
        QTest::newRow("rota 0") << "1" << 1 << "0" << "1" << "Falta informar a Rota!";
        QTest::newRow("sem horário") << "1" << 1 << "1" << "" << "Falta informar o Horário!";
        QTest::newRow("completa") << "1" << 1 << "1" << "1" << "";
    }
    void conferencias()
    {
        QFETCH(QString, unidade);
        QFETCH(int, parentesco);
        QFETCH(QString, rota);
        QFETCH(QString, grupo);
        QFETCH(QString, mensagem);
        TCadPessoas *p = abrir();
        QVERIFY(p);
        p->btnIncluir()->click();
        QVERIFY(p->inserindo());
        campo(p, "NM_PESSOA_PES")->setText(QStringLiteral("João Ávila"));
        p->escolherUnidade(unidade, "101", "A", "");
        p->escolherParentesco(parentesco);
        p->escolherRota(rota, "GERAL");
        p->escolherGrupo(grupo, "Livre");
        Mensagens::clear();
        p->btnConfirma()->click();
        if (!mensagem.isEmpty()) {
            QCOMPARE(Mensagens::recorded(), QStringList{mensagem});
            QVERIFY(p->inserindo());
            QCOMPARE(c->valor("SELECT COUNT(*) FROM PESSOA"), QStringLiteral("0"));
            p->btnCancelar()->click();
        } else {
            QCOMPARE(Mensagens::recorded(), QStringList{});
            QTRY_VERIFY(!p->editando());
            QCOMPARE(c->valor("SELECT CONCAT_WS('|', NM_PESSOA_PES, ID_CODIGO_UNI_PES, ID_CODIGO_PRT_PES, ID_CODIGO_ROT_PES, "
                              "ID_CODIGO_GRH_PES, CD_TIPO_PES, CD_STATUS_PES, CD_SENHA_PES, IC_NIVEL_ACES1_PES, "
                              "IC_NIVEL_ACES2_PES, IC_NIVEL_ACES3_PES, DATE(DT_VALIDADE_DE_PES), DATE(DT_VALIDADE_ATE_PES), "
                              "CD_USU_CAD_PES, CD_USU_ULT_ATU_PES) FROM PESSOA"),
                     QStringLiteral("Joao Avila|1|1|1|1|C|ATIVO|TRIVEX|A|A|A|2000-01-01|2035-12-31|4|4"));
            // The list shows the new person with the unit's codes.
            QCOMPARE(p->valor(p->linhaAtual(), "NM_PESSOA_PES"), QStringLiteral("Joao Avila"));
            QCOMPARE(p->unidade(1)->text(), QStringLiteral("101"));
        }
        fechar();
    }

    // With no kinship registered, "Confirma" says where kinships are filled; one added in its
    // own window meanwhile is offered as soon as the person screen comes back, with what the
    // operator had typed still there.
    void parentescoCadastradoNaSuaJanela()
    {
        QVERIFY(c->sql("UPDATE PARENTESCO SET CD_STATUS_PRT = 'INATIVO'"));
        TCadPessoas *p = abrir();
        QVERIFY(p);
        QCOMPARE(p->cblParentesco()->count(), 0);
        p->btnIncluir()->click();
        campo(p, "NM_PESSOA_PES")->setText(QStringLiteral("Maria Clara"));
        p->escolherUnidade("1", "101", "A", "");
        p->escolherRota("1", "GERAL");
        p->escolherGrupo("1", "Livre");
        Mensagens::clear();
        p->btnConfirma()->click();
        QCOMPARE(Mensagens::recorded(),
                 QStringList{"Falta informar o parentesco!\rNenhum registro cadastrado: cadastre na janela \"Parentesco\" "
                             "do menu Infra Estrutura."});

        form->abrirJanela(28);
        auto *parentescos = qobject_cast<CadastroFrame *>(form->janela(28));
        QVERIFY(parentescos);
        parentescos->setPassoProgressoMs(1);
        parentescos->btnIncluir()->click();
        parentescos->setTextoEditor("DS_PARENTESCO_PRT", QStringLiteral("FILHA"));
        parentescos->btnConfirma()->click();
        QTRY_VERIFY(!parentescos->editando());
        const int filha = c->valor("SELECT ID_CODIGO_PRT FROM PARENTESCO WHERE DS_PARENTESCO_PRT = 'FILHA'").toInt();
        QVERIFY(filha > 1);

        form->abrirJanela(3);
        QCOMPARE(form->janela(3), static_cast<QWidget *>(p));
        QTRY_COMPARE(p->cblParentesco()->findData(filha), 0);
        QVERIFY(p->inserindo());
        QCOMPARE(campo(p, "NM_PESSOA_PES")->text(), QStringLiteral("Maria Clara"));
        QCOMPARE(p->unidade(1)->text(), QStringLiteral("101"));
        p->escolherParentesco(filha);
        // Coming back again keeps the choice.
        form->abrirJanela(28);
        form->abrirJanela(3);
        QTRY_COMPARE(p->cblParentesco()->currentData().toInt(), filha);
        Mensagens::clear();
        p->btnConfirma()->click();
        QCOMPARE(Mensagens::recorded(), QStringList{});
        QTRY_VERIFY(!p->editando());
        QCOMPARE(c->valor("SELECT CONCAT(NM_PESSOA_PES, '|', ID_CODIGO_PRT_PES) FROM PESSOA"),
                 QStringLiteral("Maria Clara|%1").arg(filha));
        form->FechaJanelas(28);
        fechar();
        QVERIFY(c->sql("DELETE FROM PARENTESCO WHERE ID_CODIGO_PRT <> 1"));
        QVERIFY(c->sql("UPDATE PARENTESCO SET CD_STATUS_PRT = 'ATIVO'"));
    }

    // Only active people of kind "C" are listed; "BLOQUEADO" finds nothing, since the
    // statement always asks for "ATIVO".
    void consulta()
    {
        QVERIFY(pessoa(10, "ANA"));
        QVERIFY(pessoa(11, "BETO"));
        QVERIFY(pessoa(12, "CAIO"));
        QVERIFY(c->sql("UPDATE PESSOA SET CD_TIPO_PES = 'V' WHERE ID_CODIGO_PES = 12"));
        TCadPessoas *p = abrir();
        QCOMPARE(p->linhas(), 0);   // nothing until a consult
        consultar(p);
        QCOMPARE(p->linhas(), 2);
        QCOMPARE(p->valor(0, "AUXCD_UNIDADE1_UNI"), QStringLiteral("101"));
        QCOMPARE(p->valor(0, "AUXDS_ROTA_ROT"), QStringLiteral("GERAL"));
        p->btnConsultar()->click();
        p->edtConsultaNome()->setText("BE'");
        Mensagens::clear();
        p->btnExecutar()->click();
        QCOMPARE(Mensagens::recorded(), QStringList{"A pesquisa não retornou nenhum registro!"});
        p->btnConsultar()->click();
        p->btnLimpar()->click();
        p->cbConsultaStatus()->setCurrentText("BLOQUEADO");
        QVERIFY(c->sql("UPDATE PESSOA SET CD_STATUS_PES = 'BLOQUEADO' WHERE ID_CODIGO_PES = 10"));
        p->btnExecutar()->click();
        QCOMPARE(p->linhas(), 0);
        fechar();
    }

    // A person whose unit was deactivated: with exactly one active unit of the same codes the
    // person moves to it; with two, the old unit is made active again.
    void acertoUnidade_data()
    {
        QTest::addColumn<int>("gemeas");
        QTest::addColumn<QString>("unidadeDaPessoa");
        QTest::addColumn<QString>("statusDaAntiga");
        QTest::newRow("uma nova") << 1 << "10" << "INATIVO";
        QTest::newRow("duas novas") << 2 << "2" << "ATIVO";
    }
    void acertoUnidade()
    {
        QFETCH(int, gemeas);
        QFETCH(QString, unidadeDaPessoa);
        QFETCH(QString, statusDaAntiga);
        // Unit 2 ("102" B) is inactive after limpar().
        for (int i = 0; i < gemeas; ++i)
            QVERIFY(c->sql(QStringLiteral("INSERT INTO UNIDADES (ID_CODIGO_UNI, CD_UNIDADE1_UNI, CD_UNIDADE2_UNI, "
                                          "CD_STATUS_UNI, QT_VAGAS_UNI) VALUES (%1, '102', 'B', 'ATIVO', 1)")
                               .arg(10 + i)));
        QVERIFY(pessoa(20, "DORA", 2));
        TCadPessoas *p = abrir();
        p->chkAcertoUnidade()->setChecked(true);
        consultar(p);
        QVERIFY(selecionar(p, 20));
        QCOMPARE(c->valor("SELECT ID_CODIGO_UNI_PES FROM PESSOA WHERE ID_CODIGO_PES = 20"), unidadeDaPessoa);
        QCOMPARE(c->valor("SELECT CD_STATUS_UNI FROM UNIDADES WHERE ID_CODIGO_UNI = 2"), statusDaAntiga);
        fechar();
    }

    // Personal data: nothing is read before the notice is accepted; a new person's data are
    // stored encrypted under the installation key (a quote included); moving to a person
    // without data empties the fields; data are written only when the fields hold that
    // person's own data.
    void dadosPessoais()
    {
        QVERIFY(pessoa(60, "HELENA"));
        QVERIFY(pessoa(61, "IGOR"));
        const QString chave = installSetting(Instalacao::ChaveDadosPessoais);
        QVERIFY(c->sql("DELETE FROM PESSOA_CRYP"));
        QVERIFY(c->sql(QStringLiteral("INSERT INTO PESSOA_CRYP (ID_CODIGO_PSC, DS_EMAIL_PSC) VALUES (60, AES_ENCRYPT('h@x.br', '%1'))")
                           .arg(chave)));
        TCadPessoas *p = abrir();
        consultar(p);
        QVERIFY(selecionar(p, 60));
        QCOMPARE(p->campoCryp("DS_EMAIL_PSC")->text(), QString());
        // Altering a person before the notice is accepted leaves the stored data alone.
        p->btnAlterar()->click();
        campo(p, "NM_PESSOA_PES")->setText("HELENA S");
        p->btnConfirma()->click();
        QTRY_VERIFY(!p->editando());
        QCOMPARE(c->valor(QStringLiteral("SELECT CAST(AES_DECRYPT(DS_EMAIL_PSC, '%1') AS CHAR) FROM PESSOA_CRYP "
                                         "WHERE ID_CODIGO_PSC = 60").arg(chave)),
                 QStringLiteral("h@x.br"));

        p->btnLGPD()->click();
        QVERIFY(p->concordou());
        QCOMPARE(p->campoCryp("DS_EMAIL_PSC")->text(), QStringLiteral("h@x.br"));
        QVERIFY(selecionar(p, 61));
        QCOMPARE(p->campoCryp("DS_EMAIL_PSC")->text(), QString());
        // The tab's Confirma for a person without a row creates none.
        QTest::keyClicks(p->campoCryp("NR_CPF_PSC"), "123");
        p->btnConfirmaCRYP()->click();
        QCOMPARE(c->valor("SELECT COUNT(*) FROM PESSOA_CRYP WHERE ID_CODIGO_PSC = 61"), QStringLiteral("0"));
        // Confirma of the person in browsing after typing personal data says nothing.
        Mensagens::clear();
        p->btnConfirma()->click();
        QCOMPARE(Mensagens::recorded(), QStringList{});

        p->btnIncluir()->click();
        QCOMPARE(p->campoCryp("NR_CPF_PSC")->text(), QString());
        campo(p, "NM_PESSOA_PES")->setText("JOANA");
        p->escolherUnidade("1", "101", "A", "");
        p->escolherParentesco(1);
        p->escolherRota("1", "GERAL");
        p->escolherGrupo("1", "Livre");
        p->campoCryp("DS_EMAIL_PSC")->setText(QStringLiteral("d'ávila@x.br"));
        emit p->campoCryp("DS_EMAIL_PSC")->textEdited(p->campoCryp("DS_EMAIL_PSC")->text());
        QTest::keyClicks(p->campoCryp("DT_NASCIMENTO_PSC"), "01/02/1990");
        p->btnConfirma()->click();
        QTRY_VERIFY(!p->editando());
        const QString id = c->valor("SELECT ID_CODIGO_PES FROM PESSOA WHERE NM_PESSOA_PES = 'JOANA'");
        const QString ler = QStringLiteral("SELECT CONCAT_WS('|', CAST(AES_DECRYPT(DS_EMAIL_PSC, '%1') AS CHAR CHARACTER SET utf8mb4), "
                                           "CAST(AES_DECRYPT(NR_CPF_PSC, '%1') AS CHAR), CAST(AES_DECRYPT(DT_NASCIMENTO_PSC, '%1') AS CHAR), "
                                           "CD_USU_CAD_PSC) FROM PESSOA_CRYP WHERE ID_CODIGO_PSC = %2")
                                .arg(chave, id);
        QCOMPARE(c->valor(ler), QStringLiteral("d'ávila@x.br||01/02/1990|4"));
        // Not stored in the clear, and unreadable under another key.
        QCOMPARE(c->valor(QStringLiteral("SELECT LOCATE('x.br', DS_EMAIL_PSC) FROM PESSOA_CRYP WHERE ID_CODIGO_PSC = %1").arg(id)),
                 QStringLiteral("0"));
        QCOMPARE(c->valor(QStringLiteral("SELECT AES_DECRYPT(DS_EMAIL_PSC, 'outra') IS NULL FROM PESSOA_CRYP WHERE ID_CODIGO_PSC = %1").arg(id)),
                 QStringLiteral("1"));
        fechar();
    }

    // The photo stations: the first press starts the station, the channel comes up, the next
    // press asks for the photo, and the screen shows the very picture the station stored;
    // pressing the other station's button closes this one first.
    void fotoPelaEstacao()
    {
        QVERIFY(pessoa(70, "KARINA"));
        QVERIFY(c->sql(QStringLiteral("UPDATE PARAMETROS SET CD_PORTA_FOTOS_PAR = %1").arg(freePort())));
        for (const char *nome : {"WebcamPhotoStation", "RtspPhotoStation"}) {
            QFile::remove(installPath(QString::fromLatin1(nome)));
            QVERIFY(QFile::copy(QStringLiteral(VELMOR_BIN_DIR "/EstacaoFotoSim"), installPath(QString::fromLatin1(nome))));
        }
        TCadPessoas *p = abrir();
        QVERIFY(p->painelFotos()->isVisibleTo(p));
        consultar(p);
        QVERIFY(selecionar(p, 70));
        QVERIFY(p->foto()->pixmap().isNull());
        p->btnWebCam()->click();
        QTRY_VERIFY_WITH_TIMEOUT(EstacaoFoto::rodando(EstacaoFoto::kWebcam), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(p->canalFotos()->conectado(), 10000);
        const QString inicio = QString::fromUtf8([] {
            QFile f(installPath(QStringLiteral("WebcamPhotoStation.args")));
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }());
        QVERIFY2(inicio.startsWith(R"({"json":"0019","client":"2",)"), qPrintable(inicio));
        p->btnWebCam()->click();
        const QString arquivo = c->pastaFotos() + QStringLiteral("70.jpg");
        QTRY_VERIFY_WITH_TIMEOUT(!p->foto()->pixmap().isNull(), 10000);
        QVERIFY(QFile::exists(arquivo));
        QCOMPARE(p->foto()->pixmap().toImage(), QImage(arquivo).convertToFormat(p->foto()->pixmap().toImage().format()));
        // The RTSP station replaces the webcam one.
        p->btnRtsp()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!EstacaoFoto::rodando(EstacaoFoto::kWebcam), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(EstacaoFoto::rodando(EstacaoFoto::kRtsp), 10000);
        fecharJanela(EstacaoFoto::kRtsp);
        QTRY_VERIFY_WITH_TIMEOUT(!EstacaoFoto::rodando(EstacaoFoto::kRtsp), 10000);
        fechar();
    }

    // Importing a file: the converter gets the file, the people's folder and the id, and the
    // screen then shows the converted picture; without the converter it says so.
    void importarFoto()
    {
        QVERIFY(pessoa(71, "LAURA"));
        const QString conversor = installPath(QStringLiteral("ImageConverter"));
        QFile::remove(conversor);
        TCadPessoas *p = abrir();
        consultar(p);
        QVERIFY(selecionar(p, 71));
        p->btnImportar()->click();
        QCOMPARE(Mensagens::recorded(), QStringList{QStringLiteral("Conversor de Imagens não localizado em ") + velmorHome()
                                                    + QStringLiteral("/ImageConverter")});
        QVERIFY(QFile::copy(QStringLiteral(VELMOR_BIN_DIR "/ConversorImagemSim"), conversor));
        QTemporaryDir origem;
        QImage img(120, 160, QImage::Format_RGB32);
        img.fill(QColor(200, 30, 60));
        QVERIFY(img.save(origem.filePath("retrato.jpg"), "JPG"));
        p->setEscolherArquivo([&origem] { return origem.filePath("retrato.jpg"); });
        p->btnImportar()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!p->foto()->pixmap().isNull(), 10000);
        QFile args(conversor + QStringLiteral(".args"));
        QVERIFY(args.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(args.readAll()).split('\n'),
                 (QStringList{origem.filePath("retrato.jpg"), c->pastaFotos(), QStringLiteral("71")}));
        QCOMPARE(p->foto()->pixmap().toImage(), QImage(c->pastaFotos() + "71.jpg").convertToFormat(p->foto()->pixmap().toImage().format()));
        fechar();
    }

    // Face capture on an Intelbras terminal: a whole JPEG replaces the photo and is shown;
    // a refusal, a server error, a hang or a body that is no JPEG keeps the old photo.
    void capturaIntelbras_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("foto") << "foto" << "";
        QTest::newRow("senha recusada") << "401" << "Solicitação Falhou código : 401";
        QTest::newRow("erro do terminal") << "500" << "Solicitação Falhou código : 500";
        QTest::newRow("sem resposta") << "hang" << "Sem comunicação com a facial!";
        QTest::newRow("não é jpeg") << "html" << "Foto não capturada mude sua posição em frente a facial, tente novamente!";
    }
    void capturaIntelbras()
    {
        QFETCH(QString, caso);
        QFETCH(QString, mensagem);
        sim::IntelbrasSnapshotSim t;
        t.setCredentials(QStringLiteral("webadm"), caso == "401" ? QStringLiteral("outra") : QStringLiteral("web\"senha"));
        QVERIFY(t.listen(QHostAddress(QStringLiteral("127.0.0.14"))));
        const QByteArray novo = jpeg(QColor(20, 160, 60));
        t.setJpeg(novo);
        if (caso == "500")
            t.http().script("snapshot", sim::SimAnswer::status_(500, "erro", "text/plain"));
        if (caso == "hang")
            t.http().script("snapshot", sim::SimAnswer::hang());
        if (caso == "html")
            t.http().script("snapshot", sim::SimAnswer::status_(200, "<html>erro</html>", "text/html"));
        QVERIFY(c->equipamento(9, 18, QStringLiteral("127.0.0.14"), t.http().port()));
        QVERIFY(c->sql("UPDATE EQUIPAMENTO_TIPOS SET IC_FACIAL_EQT = 'S', CD_STATUS_EQT = 'ATIVO' WHERE ID_CODIGO_EQT IN (8, 14, 18)"));
        QVERIFY(pessoa(80, "MARIA"));
        const QString arquivo = c->pastaFotos() + QStringLiteral("80.jpg");
        const QByteArray antigo = jpeg(QColor(30, 30, 200));
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(antigo);
        f.close();
        TCadPessoas *p = abrir();
        QCOMPARE(p->cbListaFaciais()->count(), 1);
        consultar(p);
        QVERIFY(selecionar(p, 80));
        Mensagens::clear();
        p->btnFotoFacial()->click();
        QCOMPARE(Mensagens::recorded(), QStringList{"Escolha uma facial Antes!"});
        Mensagens::clear();
        p->cbListaFaciais()->setCurrentIndex(0);
        p->btnFotoFacial()->click();
        QVERIFY(p->captura()->ocupada());
        QTRY_VERIFY_WITH_TIMEOUT(!p->captura()->ocupada(), 15000);
        QCOMPARE(Mensagens::recorded(), mensagem.isEmpty() ? QStringList{} : QStringList{mensagem});
        QFile lido(arquivo);
        QVERIFY(lido.open(QIODevice::ReadOnly));
        QCOMPARE(lido.readAll(), mensagem.isEmpty() ? novo : antigo);
        QCOMPARE(p->foto()->pixmap().toImage(), QImage(arquivo).convertToFormat(p->foto()->pixmap().toImage().format()));
        const auto pedidos = t.http().requestsTo("snapshot");
        if (caso == "401") {
            QVERIFY(t.http().challenged() > 0 && pedidos.isEmpty());
            return fechar();
        }
        QVERIFY(!pedidos.isEmpty());
        QCOMPARE(pedidos.last().method, QStringLiteral("POST"));
        QCOMPARE(pedidos.last().header("user-agent"), QByteArray("Mozilla/4.0 (compatible; ICS)"));
        fechar();
    }

    // Hikvision: the picture of the terminal's multipart answer becomes the photo, byte for
    // byte, and is shown.
    void capturaHikvision()
    {
        sim::HikvisionSim t;
        t.setCredentials(QStringLiteral("webadm"), QStringLiteral("web\"senha"));
        t.captureJpeg = jpeg(QColor(150, 20, 150));
        QVERIFY(t.listen(QHostAddress(QStringLiteral("127.0.0.18")), 0));
        QVERIFY(c->equipamento(9, 14, QStringLiteral("127.0.0.18"), t.http().port()));
        QVERIFY(c->sql("UPDATE EQUIPAMENTO_TIPOS SET IC_FACIAL_EQT = 'S', CD_STATUS_EQT = 'ATIVO' WHERE ID_CODIGO_EQT IN (8, 14, 18)"));
        QVERIFY(pessoa(82, "OLGA"));
        TCadPessoas *p = abrir();
        consultar(p);
        QVERIFY(selecionar(p, 82));
        p->cbListaFaciais()->setCurrentIndex(0);
        p->btnFotoFacial()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!p->captura()->ocupada(), 15000);
        QCOMPARE(Mensagens::recorded(), QStringList{});
        QFile lido(c->pastaFotos() + QStringLiteral("82.jpg"));
        QVERIFY(lido.open(QIODevice::ReadOnly));
        QCOMPARE(lido.readAll(), t.captureJpeg);
        QCOMPARE(p->foto()->pixmap().toImage(), QImage(lido.fileName()).convertToFormat(p->foto()->pixmap().toImage().format()));
        fechar();
    }

    // Control iD: a session (the login body written by the JSON writer, a quote in the
    // password included), then the remote enrolment; the picture comes with "0040" on the bus.
    // A "0040" of another terminal only stops the wait.
    void capturaControlId()
    {
        sim::ControlIdSim t;
        t.setCredentials(QStringLiteral("webadm"), QStringLiteral("web\"senha"));
        QVERIFY(t.listen(QHostAddress(QStringLiteral("127.0.0.15")), 0));
        QVERIFY(c->equipamento(9, 8, QStringLiteral("127.0.0.15"), t.http().port()));
        QVERIFY(c->sql("UPDATE EQUIPAMENTO_TIPOS SET IC_FACIAL_EQT = 'S', CD_STATUS_EQT = 'ATIVO' WHERE ID_CODIGO_EQT IN (8, 14, 18)"));
        QVERIFY(pessoa(81, "NAIR"));
        const QString remoto = velmorHome() + QStringLiteral("/Remoto/");
        QDir().mkpath(remoto);
        QVERIFY(c->sql(QStringLiteral("UPDATE PARAMETROS SET DS_DIR_TEMPORARIO_REM_PAR = '%1'").arg(remoto)));
        barramento = freePort();
        QVERIFY(c->sql(QStringLiteral("UPDATE PARAMETROS SET CD_PORTA_SERVIDOR_PAR = %1").arg(barramento)));
        MonitorProcess m;
        QVERIFY(m.ok());
        QVERIFY(m.start(c->banco().dataSource(), barramento));
        BusPeer bus;
        QVERIFY(bus.connectTo(barramento));

        TCadPessoas *p = abrir();
        QTRY_VERIFY_WITH_TIMEOUT(p->monitor()->verde(), 5000);
        consultar(p);
        QVERIFY(selecionar(p, 81));
        p->cbListaFaciais()->setCurrentIndex(0);
        const QByteArray foto = jpeg(QColor(200, 120, 20));
        QFile temp(remoto + QStringLiteral("ImageTemp.jpg"));
        QVERIFY(temp.open(QIODevice::WriteOnly));
        temp.write(foto);
        temp.close();
        for (const char *ip : {"127.0.0.99", "127.0.0.15"}) {
            p->btnFotoFacial()->click();
            QTRY_VERIFY_WITH_TIMEOUT(!p->captura()->ocupada(), 15000);
            QVERIFY(p->aguardando());
            bus.sendRaw(QStringLiteral(R"({"json":"0040","client":"A","ipfacial":"%1"})" "\r\n").arg(QLatin1String(ip)).toUtf8());
            QTRY_VERIFY_WITH_TIMEOUT(!p->aguardando(), 5000);
            if (QLatin1String(ip) == QLatin1String("127.0.0.99"))
                QVERIFY(!QFile::exists(c->pastaFotos() + QStringLiteral("81.jpg")));
        }
        QFile lido(c->pastaFotos() + QStringLiteral("81.jpg"));
        QVERIFY(lido.open(QIODevice::ReadOnly));
        QCOMPARE(lido.readAll(), foto);
        QCOMPARE(p->foto()->pixmap().toImage(), QImage(lido.fileName()).convertToFormat(p->foto()->pixmap().toImage().format()));
        // The monitor's own Control iD driver keeps a session with the terminal too (here
        // without the installation key, so with an empty password); each capture logs in once.
        int daCaptura = 0;
        for (const auto &l : t.bodies(QStringLiteral("login.fcgi")))
            daCaptura += l.value("password", std::string()) == "web\"senha";
        QCOMPARE(daCaptura, 2);
        const auto enrolls = t.bodies(QStringLiteral("remote_enroll.fcgi"));
        QCOMPARE(enrolls.size(), 2);
        QCOMPARE(enrolls.last().value("user_id", 0), 999998);
        QCOMPARE(enrolls.last().value("type", std::string()), std::string("face"));
        fechar();
        m.stop();
    }

    // The person's passages: inner joins (a passage with an unknown critique is left out),
    // the day range from 00:00:00 to 23:59:59, and the typed-date checks.
    void eventos()
    {
        QVERIFY(c->equipamento(5, 8, QStringLiteral("127.0.0.17"), 80));
        QVERIFY(pessoa(90, "OTAVIO"));
        QVERIFY(c->credencial(900, 90, 3, QStringLiteral("00100900")));
        QVERIFY(c->sql("DELETE FROM PASSAGEM"));
        QVERIFY(c->sql("DELETE FROM CRITICAS WHERE SG_CRITICA_CRT IN ('ZZ', 'QQ')"));
        QVERIFY(c->sql("INSERT INTO CRITICAS (SG_CRITICA_CRT, DS_CRITICA_CRT) VALUES ('ZZ', 'TESTE')"));
        QVERIFY(c->sql("INSERT INTO PASSAGEM (ID_CODIGO_PES_PAS, ID_CODIGO_DSP_PAS, ID_CODIGO_EQP_PAS, CD_CRITICA_PAS, "
                       "NR_LEITOR_PAS, IC_SENTIDO_PAS, TS_EVENTO_PAS) VALUES "
                       "(90, 900, 5, 'ZZ', 1, 'E', '2026-01-10 10:00:00'), (90, 900, 5, 'ZZ', 2, 'S', '2026-01-12 23:59:59'), "
                       "(90, 900, 5, 'QQ', 1, 'E', '2026-01-12 09:00:00'), (90, 900, 5, 'ZZ', 1, 'E', '2026-01-13 00:00:00')"));
        TCadPessoas *p = abrir();
        p->btnConsultaEventos()->click();
        QCOMPARE(Mensagens::recorded(), QStringList{"Escolha uma pessoa antes"});
        consultar(p);
        QVERIFY(selecionar(p, 90));
        p->edtEventoDe()->clear();
        p->edtEventoAte()->clear();
        p->btnConsultaEventos()->click();
        QCOMPARE(p->eventos(), 3);
        QCOMPARE(p->evento(0, 4), QStringLiteral("TESTE"));
        p->edtEventoDe()->setText("12012026");
        QVERIFY(p->conferirData(p->edtEventoDe()));
        QCOMPARE(p->edtEventoDe()->text(), QStringLiteral("12/01/2026"));
        p->edtEventoAte()->setText("12/01/2026");
        p->btnConsultaEventos()->click();
        QCOMPARE(p->eventos(), 1);
        QCOMPARE(p->evento(0, 5), QStringLiteral("12/01/2026 23:59:59"));
        QCOMPARE(p->evento(0, 1), QStringLiteral("S"));
        Mensagens::clear();
        p->edtEventoAte()->setText("12/1/2026");
        QVERIFY(!p->conferirData(p->edtEventoAte()));
        QCOMPARE(Mensagens::recorded(), QStringList{"Data invalida Ex.: 27/10/2022"});
        fechar();
    }

    // With the bus down the deletion still withdraws the credentials and the person, in one
    // unit of work, and says that the monitor was not told.
    void exclusaoSemBarramento()
    {
        QVERIFY(c->equipamento(5, 8, QStringLiteral("127.0.0.11"), 80));
        QVERIFY(pessoa(30, "ELIAS"));
        for (int i = 0; i < 3; ++i) {
            QVERIFY(c->credencial(300 + i, 30, 3, QStringLiteral("0010003%1").arg(i)));
            QVERIFY(c->distribuicao(300 + i, 300 + i, 5, QStringLiteral("N"), QStringLiteral("S")));
        }
        QVERIFY(c->sql("UPDATE DISTRIBUICAO_DISP_EQUIP SET CD_STATUS_DDE = 'ATIVO'"));
        QVERIFY(c->credencial(310, 30, 3, QStringLiteral("00100039"), QStringLiteral("INATIVO")));
        TCadPessoas *p = abrir();
        consultar(p);
        QVERIFY(selecionar(p, 30));
        QVERIFY(!p->monitor()->verde());
        Mensagens::clear();
        Mensagens::setAnswers({true});
        p->btnExcluir()->click();
        QCOMPARE(Mensagens::recorded(), (QStringList{"Você tem certeza que deseja excluir o registro?",
                                                      "Servidor para atualização automática desativado",
                                                      "A pesquisa não retornou nenhum registro!"}));
        QCOMPARE(c->valor("SELECT CONCAT(CD_STATUS_PES, '/', CD_USU_ULT_ATU_PES) FROM PESSOA WHERE ID_CODIGO_PES = 30"),
                 QStringLiteral("INATIVO/4"));
        QCOMPARE(c->valor("SELECT GROUP_CONCAT(DISTINCT CONCAT(CD_STATUS_DSP, IC_ATUAL_DIST_DSP)) FROM DISPOSITIVOS "
                          "WHERE ID_CODIGO_DSP < 310"),
                 QStringLiteral("INATIVON"));
        QCOMPARE(c->valor("SELECT GROUP_CONCAT(DISTINCT CONCAT(CD_STATUS_DDE, IC_EXCLUSAO_DDE, IC_INCLUSAO_DDE)) "
                          "FROM DISTRIBUICAO_DISP_EQUIP"),
                 QStringLiteral("INATIVOCC"));
        QVERIFY(!p->aguardando());
        fechar();
    }

    // A cascade that fails half-way leaves everything as it was.
    void exclusaoFalhaDesfazTudo()
    {
        QVERIFY(pessoa(40, "FABIO"));
        QVERIFY(c->credencial(400, 40, 3, QStringLiteral("00100040")));
        QVERIFY(c->credencial(401, 40, 3, QStringLiteral("00100041")));
        QVERIFY(c->distribuicao(400, 400, 5, QStringLiteral("N"), QStringLiteral("S")));
        QVERIFY(c->sql("UPDATE DISTRIBUICAO_DISP_EQUIP SET CD_STATUS_DDE = 'ATIVO'"));
        TCadPessoas *p = abrir();
        consultar(p);
        QVERIFY(selecionar(p, 40));
        // The second credential cannot be written.
        QVERIFY(c->sql("CREATE TRIGGER tst_recusa BEFORE UPDATE ON DISPOSITIVOS FOR EACH ROW "
                       "BEGIN IF OLD.ID_CODIGO_DSP = 401 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'recusado'; END IF; END"));
        Mensagens::clear();
        Mensagens::setAnswers({true});
        p->btnExcluir()->click();
        c->sql("DROP TRIGGER tst_recusa");
        QCOMPARE(Mensagens::recorded().value(2), QStringLiteral("Erro ao desvincular todos os Tipos de Acesso da Pessoa!"));
        QVERIFY(Mensagens::recorded().value(1).startsWith("Erro Sql\rUPDATE DISPOSITIVOS"));
        QCOMPARE(c->valor("SELECT CD_STATUS_PES FROM PESSOA WHERE ID_CODIGO_PES = 40"), QStringLiteral("ATIVO"));
        QCOMPARE(c->valor("SELECT GROUP_CONCAT(CD_STATUS_DSP) FROM DISPOSITIVOS"), QStringLiteral("ATIVO,ATIVO"));
        QCOMPARE(c->valor("SELECT CD_STATUS_DDE FROM DISTRIBUICAO_DISP_EQUIP"), QStringLiteral("ATIVO"));
        fechar();
    }

    // The whole road: the person's card is on the terminal; deleting the person tells the
    // real monitor, which answers at once and has the loader take the card off the terminal.
    void exclusaoPeloMonitor()
    {
        sim::ControlIdSim t;
        t.setCredentials(QStringLiteral("webadm"), QStringLiteral("web\"senha"));
        QVERIFY(t.listen(QHostAddress(QStringLiteral("127.0.0.12")), 0));
        QVERIFY(c->equipamento(5, 8, QStringLiteral("127.0.0.12"), t.http().port()));
        QVERIFY(c->rotaAte(5));
        QVERIFY(pessoa(50, "GABRIEL"));
        QVERIFY(c->credencial(500, 50, 3, QStringLiteral("00100050")));
        QVERIFY(c->distribuicao(500, 500, 5, QStringLiteral("N"), QStringLiteral("S")));

        // A port chosen now, so that nothing took it since the start of the test.
        barramento = freePort();
        QVERIFY(c->sql(QStringLiteral("UPDATE PARAMETROS SET CD_PORTA_SERVIDOR_PAR = %1").arg(barramento)));
        MonitorProcess m;
        QVERIFY(m.ok());
        const QString loader = m.home() + QStringLiteral("/ControlIdLoader");
        QFile::remove(loader);
        QVERIFY(QFile::copy(c->programa(), loader));
        QVERIFY(QFile::copy(velmorHome() + QStringLiteral("/VelmorConfig.ini"), m.home() + QStringLiteral("/VelmorConfig.ini")));
        m.setInstallSetting(Instalacao::ChaveEmail, installSetting(Instalacao::ChaveEmail));
        QVERIFY(m.start(c->banco().dataSource(), barramento));

        // The card reaches the terminal first.
        BusPeer bus;
        QVERIFY(bus.connectTo(barramento));
        QTRY_VERIFY_WITH_TIMEOUT(m.process().state() == QProcess::Running, 5000);
        bus.sendRaw(R"({"json":"0004","client":"1"})" "\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(t.countOf(QStringLiteral("cards")), 1, 30000);
        // ... and that loader has ended: a loader started while another runs leaves at once.
        QTRY_COMPARE_WITH_TIMEOUT(c->valor(QStringLiteral("SELECT CD_STATUS_DDE FROM DISTRIBUICAO_DISP_EQUIP")),
                                  QStringLiteral("INATIVO"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!programaRodando(loader), 20000);

        QVERIFY(regrasNoBarramento(bus));
        TCadPessoas *p = abrir();
        QTRY_VERIFY_WITH_TIMEOUT(p->monitor()->verde(), 5000);
        QCOMPARE(p->monitor()->rotulo()->text(), QStringLiteral("Monitor : %1").arg(barramento));
        consultar(p);
        QVERIFY(selecionar(p, 50));
        Mensagens::clear();
        Mensagens::setAnswers({true});
        bus.clear();
        p->btnExcluir()->click();
        QVERIFY(p->aguardando());
        // An answer meant for another station leaves the wait on.
        bus.sendRaw(R"({"json":"0099","client":"9","dados":"cadpes","timeout":"3","jsonretorno":"0003"})" "\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(Mensagens::recorded().contains(QStringLiteral("Atualização  Iniciada!")), 10000);
        QVERIFY(!p->aguardando());
        int pedidos = 0;
        for (const QByteArray &l : bus.lines())
            pedidos += l == R"({"json":"0003","client":"2","progsol":"cadpes"})";
        QCOMPARE(pedidos, 1);
        QTRY_COMPARE_WITH_TIMEOUT(t.countOf(QStringLiteral("cards")), 0, 30000);
        fechar();
        m.stop();
    }

    void cleanupTestCase()
    {
        form.reset();
        setProgramDirOverride(QString());
    }
};

QTEST_MAIN(TstRegistryPessoas)
#include "tst_registry_pessoas.moc"
