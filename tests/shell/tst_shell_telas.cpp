// The parameters screen, the station settings and the RTSP camera list, driven as an operator
// would, checked against the database, the station file and the messages shown.
#include "ShellFixture.h"
#include "ConfiguracaoEstacao.h"
#include "InstallSettings.h"
#include "ListVal.h"
#include "ParametrosVelmor.h"
#include "SenhasParametros.h"
#include "TCadParametros.h"
#include "TCad_F_Configuracao_RTSP.h"
#include "TConfigurcoes.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>

using namespace velmor;
using namespace velmor::test;

class TstShellTelas : public QObject {
    Q_OBJECT
    std::unique_ptr<ShellStation> st;
    QTemporaryDir xdg;

    template <class T> T *abrir(int tag)
    {
        st->form()->abrirJanela(tag);
        return qobject_cast<T *>(st->form()->janela(tag));
    }
    QLineEdit *edit(TCadParametros *p, const char *col) { return qobject_cast<QLineEdit *>(p->campo(col)); }
    QComboBox *combo(QWidget *w) { return qobject_cast<QComboBox *>(w); }

    // The test server's root client, for what the programs' own user may not do.
    bool sqlRoot(const QString &sql)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELMOR_STATE", qEnvironmentVariable("VELMOR_TEST_STATE"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VELMOR_SOURCE_DIR "/scripts/db.sh"), {"sql", "-e", sql});
        return p.waitForFinished(30000) && p.exitCode() == 0;
    }

private slots:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", xdg.path().toUtf8());
        Mensagens::startRecording();
        st = std::make_unique<ShellStation>(QStringLiteral("shell_telas"));
        QVERIFY2(st->ok(), qPrintable(st->error()));
        QVERIFY(st->start());
        VelmorMain::auxUsuario = 1;
        VelmorMain::auxGrupoUsu = 1;
    }

    // ---- Parameters ----

    void checagens_data()
    {
        QTest::addColumn<QString>("coluna");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("fica");
        QTest::newRow("gateway de três partes") << "CD_GATEWAY_PAR" << "192.168.0" << "" << "192.168.0";
        QTest::newRow("gateway de quatro partes") << "CD_GATEWAY_PAR" << "192.168.0.1" << ParametrosVelmor::msgGateway << "192.168.0.1";
        QTest::newRow("gateway de duas partes") << "CD_GATEWAY_PAR" << "192.168" << ParametrosVelmor::msgGateway << "192.168";
        QTest::newRow("ip válido") << "CD_IP_SERVIDOR_PAR" << "10.0.0.5" << "" << "10.0.0.5";
        QTest::newRow("ip fora da faixa") << "CD_IP_WA_PAR" << "10.0.0.256" << ParametrosVelmor::msgIpInvalido << "10.0.0.256";
        QTest::newRow("usuário com letra") << "CD_USUARIO_LOCAL_EQUIP_PAR" << "12a345" << ParametrosVelmor::msgUsuarioLocal << "12345";
        QTest::newRow("usuário de sete dígitos") << "CD_USUARIO_LOCAL_EQUIP_PAR" << "1234567" << "" << "1234567";
        QTest::newRow("senha curta") << "CD_SENHA_LOCAL_EQUIP_PAR" << "12-34" << ParametrosVelmor::msgSenhaLocal << "1234";
    }
    void checagens()
    {
        QFETCH(QString, coluna);
        QFETCH(QString, valor);
        QFETCH(QString, mensagem);
        QFETCH(QString, fica);
        auto *p = abrir<TCadParametros>(11);
        QVERIFY(p);
        auto *e = qobject_cast<QLineEdit *>(p->campo(coluna));
        e->setText(valor);
        Mensagens::clear();
        QCOMPARE(p->conferirCampo(coluna), mensagem.isEmpty());
        QCOMPARE(Mensagens::recorded(), mensagem.isEmpty() ? QStringList{} : QStringList{mensagem});
        QCOMPARE(e->text(), fica);
    }

    void alterarEConfirmar()
    {
        st->form()->FechaJanelas(11);
        auto *p = abrir<TCadParametros>(11);
        QVERIFY(p->abriu());
        QVERIFY(p->btnAlterar()->isVisible() || !p->btnAlterar()->isHidden());
        QVERIFY(!p->campo("DS_PARAMETRO_PAR")->isEnabled());
        // Only the row is edited: no inclusion, deletion or search.
        Mensagens::clear();
        p->btnIncluir()->click();
        p->btnExcluir()->click();
        p->btnConsultar()->click();
        p->btnConfirma()->click();
        QCOMPARE(Mensagens::recorded(), (QStringList{"Inclusão não permitida", "Exclusao não Permitida",
                                                      "Consulta Inexistente!", "Não existe Registros em modo Edição"}));
        p->btnAlterar()->click();
        QVERIFY(p->campo("DS_PARAMETRO_PAR")->isEnabled());
        edit(p, "DS_PARAMETRO_PAR")->setText("Condomínio Ipê");
        edit(p, "CD_GATEWAY_PAR")->setText("10.1.2");
        edit(p, "CD_IP_SERVIDOR_PAR")->setText("10.1.2.30");
        edit(p, "CD_PORTA_SERVIDOR_PAR")->setText("5100");
        combo(p->campo("NR_TEMPO_EXIBE_MON_PAR"))->setCurrentText("5");
        combo(p->campo("CD_THEMES_PAR"))->setCurrentText("Onyx Blue");
        qobject_cast<QTimeEdit *>(p->campo("HR_FIM_EXPEDIENTE_PAR"))->setTime(QTime(18, 30));
        edit(p, "CD_SENHA_WEB_EQUIP_PAR")->setText("web#Senha");
        edit(p, "CD_SENHA_LOCAL_EQUIP_PAR")->setText("246810");
        QCOMPARE(edit(p, "CD_SENHA_WEB_EQUIP_PAR")->echoMode(), QLineEdit::Password);
        Mensagens::clear();
        p->setPassoProgressoMs(1);
        p->btnConfirma()->click();
        QVERIFY(Mensagens::recorded().isEmpty());
        QTRY_VERIFY(!p->editando());
        QCOMPARE(st->value("SELECT DS_PARAMETRO_PAR FROM PARAMETROS"), QStringLiteral("Condomínio Ipê"));
        QCOMPARE(st->value("SELECT CHAR_LENGTH(DS_PARAMETRO_PAR) FROM PARAMETROS"), QStringLiteral("14"));
        QCOMPARE(st->value("SELECT CD_GATEWAY_PAR FROM PARAMETROS"), QStringLiteral("10.1.2"));
        QCOMPARE(st->value("SELECT CD_PORTA_SERVIDOR_PAR FROM PARAMETROS"), QStringLiteral("5100"));
        QCOMPARE(st->value("SELECT NR_TEMPO_EXIBE_MON_PAR FROM PARAMETROS"), QStringLiteral("5"));
        QCOMPARE(st->value("SELECT CD_THEMES_PAR FROM PARAMETROS"), QStringLiteral("Onyx Blue"));
        QCOMPARE(st->value("SELECT DATE_FORMAT(HR_FIM_EXPEDIENTE_PAR, '%H:%i') FROM PARAMETROS"), QStringLiteral("18:30"));
        QCOMPARE(st->value("SELECT CD_USU_ULT_ATU_PAR FROM PARAMETROS"), QStringLiteral("1"));
        // The device passwords are stored encrypted and read back through the shared routine.
        QVERIFY(st->value("SELECT CD_SENHA_WEB_EQUIP_PAR FROM PARAMETROS") != QStringLiteral("web#Senha"));
        QCOMPARE(lerSenhaParametro(st->database().db(), SenhaPar::WebEquip), QStringLiteral("web#Senha"));
        QCOMPARE(lerSenhaParametro(st->database().db(), SenhaPar::LocalEquip), QStringLiteral("246810"));
    }

    void valorInvalidoNaoGrava()
    {
        auto *p = qobject_cast<TCadParametros *>(st->form()->janela(11));
        p->btnAlterar()->click();
        edit(p, "CD_GATEWAY_PAR")->setText("10.1.2.1");
        edit(p, "DS_PARAMETRO_PAR")->setText("Outro");
        Mensagens::clear();
        p->btnConfirma()->click();
        QCOMPARE(Mensagens::recorded(), QStringList{ParametrosVelmor::msgGateway});
        QVERIFY(p->editando());
        QCOMPARE(st->value("SELECT DS_PARAMETRO_PAR FROM PARAMETROS"), QStringLiteral("Condomínio Ipê"));
        p->btnCancelar()->click();
        QCOMPARE(edit(p, "DS_PARAMETRO_PAR")->text(), QStringLiteral("Condomínio Ipê"));
        QCOMPARE(edit(p, "CD_GATEWAY_PAR")->text(), QStringLiteral("10.1.2"));
    }

    void rotaPelaListaDeValores()
    {
        QVERIFY(st->database().exec("INSERT INTO ROTAS (DS_ROTA_ROT, TP_ROTA_ROT, CD_STATUS_ROT, CD_USU_CAD_ROT, "
                                    "TS_CADASTRO_ROT, CD_USU_ULT_ATU_ROT, TS_ULT_ATU_ROT) VALUES "
                                    "('ZZ ROTA VISITAS', 'V', 'ATIVO', 1, NOW(), 1, NOW())"));
        const QString id = st->value("SELECT ID_CODIGO_ROT FROM ROTAS WHERE DS_ROTA_ROT = 'ZZ ROTA VISITAS'");
        auto *p = qobject_cast<TCadParametros *>(st->form()->janela(11));
        p->btnAlterar()->click();
        QTimer::singleShot(0, this, [] {
            TLOV *d = TLOV::instancia();
            QTRY_VERIFY(d->isVisible());
            TLOV::instancia()->setTypingIntervalMs(10);
            QTest::keyClicks(d->edtFiltra(), "ZZ ROTA");
            QTRY_COMPARE(d->linhas(), 1);
            d->btnOK()->click();
        });
        p->btnLookupRota()->click();
        QCOMPARE(edit(p, "ID_CODIGO_ROTA_VIS_PAR")->text(), id);
        QCOMPARE(p->lblRota()->text(), QStringLiteral("ZZ ROTA VISITAS"));
        p->setPassoProgressoMs(1);
        p->btnConfirma()->click();
        QTRY_VERIFY(!p->editando());
        QCOMPARE(st->value("SELECT ID_CODIGO_ROTA_VIS_PAR FROM PARAMETROS"), id);
    }

    void senhaEmailGravadaAoSairDoCampo()
    {
        auto *p = qobject_cast<TCadParametros *>(st->form()->janela(11));
        st->form()->subJanela(11)->showMaximized();
        p->btnAlterar()->click();
        QVERIFY(!p->edtSenhaEmail()->isEnabled());
        p->btnEditarSenhaEmail()->click();
        QVERIFY(p->edtSenhaEmail()->isEnabled());
        p->edtSenhaEmail()->setText("smtp'pass");
        // Leaving the field writes it at once, whatever the row's edit then does.
        p->edtSenhaEmail()->clearFocus();
        QApplication::sendEvent(p->edtSenhaEmail(), new QFocusEvent(QEvent::FocusOut));
        QTRY_VERIFY(!p->edtSenhaEmail()->isEnabled());
        p->btnCancelar()->click();
        QCOMPARE(lerSenhaParametro(st->database().db(), SenhaPar::Email), QStringLiteral("smtp'pass"));
        QVERIFY(st->value("SELECT DS_PASS_EMAIL_PAR FROM PARAMETROS") != QStringLiteral("smtp'pass"));
        QCOMPARE(p->edtSenhaEmail()->echoMode(), QLineEdit::Password);
        st->form()->FechaJanelas(11);
    }

    void heartBeat()
    {
        Mensagens::clear();
        Mensagens::setAnswers({true, true, true});
        ParametrosVelmor::registrarHeartBeat();
        ParametrosVelmor::registrarHeartBeat();
        const QString entrada = ParametrosVelmor::arquivoHeartBeat();
        QVERIFY(entrada.startsWith(xdg.path()));
        QVERIFY(readTextFile(entrada).contains(installPath("HeartbeatWatch")));
        QCOMPARE(QDir(ParametrosVelmor::pastaAutostart()).entryList(QDir::Files).size(), 1);
        ParametrosVelmor::removerHeartBeat();
        QVERIFY(!QFile::exists(entrada));
        Mensagens::setAnswers({true});
        ParametrosVelmor::removerHeartBeat();
        QCOMPARE(Mensagens::recorded().last(), QStringLiteral("Velmor Heart Beat Removido do Iniciar do Windows!"));
        QCOMPARE(Mensagens::recorded().count("Velmor Heart Beat cadastrado no Iniciar do Windows!"), 2);
        Mensagens::clear();
        QVERIFY(!ParametrosVelmor::GravaRegistro("X", "/x", "Velmor Heart Beat"));
        QCOMPARE(Mensagens::recorded(), QStringList{"Opção I ou E invalida!"});
    }

    // ---- Station settings ----

    void configuracaoGravaIni()
    {
        // A station file without Estacao opens with no station selected.
        QFile f(st->configPath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("[VelmorConfig]\nBanco=MYSQL\nUsuario_DB=velmor\nInstancia_DB=\"%1\"\nProvider_DB=MSDASQL.1\n"
                               "HabMensagens=X\n").arg(st->database().dataSource()).toUtf8());
        f.close();
        auto *c = abrir<TConfigurcoes>(5);
        QVERIFY(c);
        QCOMPARE(combo(c->campo("Estacao"))->currentIndex(), -1);
        QCOMPARE(combo(c->campo("HabMensagens"))->currentIndex(), -1);
        QCOMPARE(combo(c->campo("Banco"))->currentText(), QStringLiteral("MYSQL"));
        qobject_cast<QLineEdit *>(c->campo("PortaWPP"))->setText("3001");
        combo(c->campo("LeitorMesa"))->setCurrentText("S");
        c->btnConfirma()->click();
        QTRY_VERIFY(!st->form()->janelaAberta(5));
        const VelmorConfig cfg = readVelmorConfigFile(st->configPath());
        QCOMPARE(cfg.Estacao, QString());
        QCOMPARE(cfg.HabMensagens, QString());
        QCOMPARE(cfg.PortaWPP, QStringLiteral("3001"));
        QCOMPARE(cfg.LeitorMesa, QStringLiteral("S"));
        QCOMPARE(cfg.Usuario_DB, QStringLiteral("velmor"));
        QCOMPARE(cfg.Instancia_DB, st->database().dataSource());
        QVERIFY(readTextFile(st->configPath()).contains("Estacao="));

        // "Saída" writes nothing.
        c = abrir<TConfigurcoes>(5);
        qobject_cast<QLineEdit *>(c->campo("PortaWPP"))->setText("9999");
        c->btnSaida()->click();
        QTRY_VERIFY(!st->form()->janelaAberta(5));
        QCOMPARE(readVelmorConfigFile(st->configPath()).PortaWPP, QStringLiteral("3001"));
        st->writeConfig("2");
    }

    void liberarCliente()
    {
        // A privileged account for this test, as the installation settings name it.
        QVERIFY(sqlRoot("CREATE USER IF NOT EXISTS 'velmor_adm_t'@'127.0.0.1' IDENTIFIED BY 'adm#123'; "
                        "GRANT ALL PRIVILEGES ON *.* TO 'velmor_adm_t'@'127.0.0.1' WITH GRANT OPTION;"));
        setInstallSetting(Instalacao::UsuarioPrivilegiado, "velmor_adm_t");
        setInstallSetting(Instalacao::SenhaPrivilegiado, "adm#123");
        setInstallSetting(Instalacao::SenhaUsuarioBanco, "usu'ario#1");
        auto *c = abrir<TConfigurcoes>(5);
        auto *host = qobject_cast<QLineEdit *>(c->campo("ClientName"));

        for (const QString &ruim : {QString(), QStringLiteral("10.0.0.9' OR '1"), QStringLiteral("a b")}) {
            host->setText(ruim);
            Mensagens::clear();
            c->btnLiberar()->click();
            QCOMPARE(Mensagens::recorded(), QStringList{"Erro ao executar o comando."});
        }
        QCOMPARE(readVelmorConfigFile(st->configPath()).ClientName, QString());

        host->setText("10.77.0.%");
        Mensagens::clear();
        c->btnLiberar()->click();
        QCOMPARE(Mensagens::recorded(), QStringList{"Comando executado com sucesso."});
        QCOMPARE(readVelmorConfigFile(st->configPath()).ClientName, QStringLiteral("10.77.0.%"));
        // On the system database only.
        QStringList grants;
        {
            QSqlDatabase adm = QSqlDatabase::addDatabase("QODBC", "adm");
            configureOdbc(adm, st->database().dataSource(), "velmor_adm_t");
            adm.setPassword("adm#123");
            QVERIFY(adm.open());
            QSqlQuery q(adm);
            QVERIFY(q.exec("SHOW GRANTS FOR 'velmor'@'10.77.0.%'"));
            while (q.next())
                grants << QString::fromUtf8(q.value(0).toByteArray());
        }
        QSqlDatabase::removeDatabase("adm");
        QVERIFY2(grants.join('\n').contains("ON `" + st->database().databaseName() + "`.*"), qPrintable(grants.join('\n')));
        QVERIFY(!grants.join('\n').contains("ALL PRIVILEGES ON *.*"));

        // A refused connection is reported as the failure it is.
        setInstallSetting(Instalacao::SenhaPrivilegiado, "errada");
        host->setText("10.77.0.8");
        Mensagens::clear();
        c->btnLiberar()->click();
        QCOMPARE(Mensagens::recorded(), QStringList{"Erro ao executar o comando."});
        sqlRoot("DROP USER IF EXISTS 'velmor'@'10.77.0.%'; DROP USER IF EXISTS 'velmor'@'10.77.0.8'");
        st->form()->FechaJanelas(5);
        st->writeConfig("2");
    }

    // ---- RTSP cameras ----

    void rtspIncluirAlterarExcluir()
    {
        QVERIFY(st->database().exec("DELETE FROM RTSPPHOTOSTATION"));
        auto *r = abrir<TCad_F_Configuracao_RTSP>(51);
        QVERIFY(r);
        r->setPassoProgressoMs(1);
        QCOMPARE(r->linhas(), 0);
        QCOMPARE(r->lbQtde()->text(), QStringLiteral("0"));
        Mensagens::clear();
        r->btnConfirma()->click();
        r->btnAlterar()->click();
        r->btnExcluir()->click();
        QCOMPARE(Mensagens::recorded(), (QStringList{"Não existe Registros em modo Edição",
                                                      "Não existe Registros para serem alterados",
                                                      "Não existe Registros para serem Excluídos"}));

        for (const auto &[local, url] : {std::pair{"Portão Principal", "rtsp://admin:s3nha@10.0.0.20:554/stream1"},
                                         std::pair{"Garagem", "rtsp://10.0.0.21/live"}}) {
            r->btnIncluir()->click();
            QVERIFY(r->editando());
            QVERIFY(r->edtLocal()->hasFocus() || r->edtLocal()->isEnabled());
            r->edtLocal()->setText(QString::fromUtf8(local));
            r->edtEndereco()->setText(QString::fromUtf8(url));
            r->btnConfirma()->click();
            QTRY_VERIFY(!r->editando());
        }
        QCOMPARE(st->value("SELECT COUNT(*) FROM RTSPPHOTOSTATION WHERE CD_STATUS_RTS = 'ATIVO' AND CD_USUARIO_RTS = 1"),
                 QStringLiteral("2"));
        QCOMPARE(st->value("SELECT DS_RTSP_CONNECT_RTS FROM RTSPPHOTOSTATION WHERE DS_LOCAL_RTS = 'Portão Principal'"),
                 QStringLiteral("rtsp://admin:s3nha@10.0.0.20:554/stream1"));
        // The list masks the password part; the field shows the address as stored.
        QCOMPARE(TCad_F_Configuracao_RTSP::enderecoMascarado("rtsp://admin:s3nha@10.0.0.20:554/stream1"),
                 QStringLiteral("rtsp://admin:****@10.0.0.20:554/stream1"));
        QCOMPARE(TCad_F_Configuracao_RTSP::enderecoMascarado("rtsp://10.0.0.21/live"), QStringLiteral("rtsp://10.0.0.21/live"));

        r->btnCancelar()->click();
        QCOMPARE(r->linhas(), 2);
        QCOMPARE(r->local(0), QStringLiteral("Garagem"));
        QCOMPARE(r->grade()->model()->index(1, 1).data().toString(), QStringLiteral("rtsp://admin:****@10.0.0.20:554/stream1"));

        // Alter the second row.
        r->grade()->setCurrentIndex(r->grade()->model()->index(1, 0));
        r->btnAlterar()->click();
        QCOMPARE(r->edtEndereco()->text(), QStringLiteral("rtsp://admin:s3nha@10.0.0.20:554/stream1"));
        r->edtLocal()->setText("Portão Social");
        r->btnConfirma()->click();
        QTRY_VERIFY(!r->editando());
        QCOMPARE(st->value("SELECT COUNT(*) FROM RTSPPHOTOSTATION WHERE DS_LOCAL_RTS = 'Portão Social' AND CD_USU_ULT_ATU_RTS = 1"),
                 QStringLiteral("1"));

        // Delete the first: inactive, still in view until the next read.
        r->grade()->setCurrentIndex(r->grade()->model()->index(0, 0));
        Mensagens::clear();
        Mensagens::setAnswers({true});
        r->btnExcluir()->click();
        QCOMPARE(Mensagens::recorded(), (QStringList{"Você tem certeza que deseja excluir o registro?",
                                                      "Exclusão relizada com sucesso!"}));
        QCOMPARE(st->value("SELECT CD_STATUS_RTS FROM RTSPPHOTOSTATION WHERE DS_LOCAL_RTS = 'Garagem'"), QStringLiteral("INATIVO"));
        QCOMPARE(r->linhas(), 2);
        r->btnCancelar()->click();
        QCOMPARE(r->linhas(), 1);

        // After an inclusion all rows show until the next read.
        r->btnIncluir()->click();
        QCOMPARE(r->linhas(), 3);
        r->btnCancelar()->click();
        QCOMPARE(r->linhas(), 1);
    }

    void rtspPesquisa()
    {
        auto *r = qobject_cast<TCad_F_Configuracao_RTSP *>(st->form()->janela(51));
        QVERIFY(st->database().exec("INSERT INTO RTSPPHOTOSTATION (DS_LOCAL_RTS, DS_RTSP_CONNECT_RTS, CD_USUARIO_RTS, "
                                    "TS_CADASTRO_RTS, CD_STATUS_RTS) VALUES ('Portão Fundos', 'rtsp://x', 1, NOW(), 'ATIVO')"));
        r->btnConsultar()->click();
        QVERIFY(!r->pnConsulta()->isHidden());
        QVERIFY(!r->btnIncluir()->isEnabled());
        r->edtConsultaLocal()->setText("Port*Fun");
        r->btnExecutar()->click();
        QVERIFY(r->pnConsulta()->isHidden());
        QCOMPARE(r->linhas(), 1);
        QCOMPARE(r->local(0), QStringLiteral("Portão Fundos"));

        r->btnConsultar()->click();
        r->edtConsultaLocal()->setText("nada'assim");
        Mensagens::clear();
        r->btnExecutar()->click();
        QCOMPARE(Mensagens::recorded(), QStringList{"A pesquisa não retornou nenhum registro!"});

        r->btnConsultar()->click();
        r->btnLimpar()->click();
        r->btnExecutar()->click();
        QCOMPARE(r->linhas(), 2);
        st->form()->FechaJanelas(51);
    }

    void cleanupTestCase() { st.reset(); }
};

QTEST_MAIN(TstShellTelas)
#include "tst_shell_telas.moc"
