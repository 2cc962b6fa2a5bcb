// End to end with the real monitor program, ControlIdLoader and the simulated Control iD
// terminal: a card saved on the credential screen ends on the terminal and leaves it again
// when deleted; a finger enrolled in the Control iD window ends as a template on it; the replies
// of the monitor, and a bus peer that never answers; a reload confirmed on the reload screen is run by
// the scheduler and its lamp follows the request.
#include "Distribuicao.h"
#include "InstallSettings.h"
#include "LeitorDigitalSim.h"
#include "LigacaoMonitor.h"
#include "LoaderCenario.h"
#include "MonitorFixture.h"
#include "ShellFixture.h"
#include "TCadDispositivos.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QPushButton>
#include <QTableWidget>

using namespace velmor;
using namespace velmor::test;

class TstEquipmentPonta : public QObject {
    Q_OBJECT
    std::unique_ptr<LoaderCenario> c;
    std::unique_ptr<TVelmorForm> form;
    QTemporaryDir pastaPrograma;
    quint16 barramento = 0;
    QString motivo;

    void online(int equipamento, const QString &ip)
    {
        VelmorMain::auxOnLine_ID_CODIGO_EQP = {"0", QString::number(equipamento)};
        VelmorMain::auxOnLine_CD_COLOR_EQP = {"32768", "32768"};
        VelmorMain::auxOnLine_DS_EQUIPAMENTO_EQP = {"MONITOR", "FACE"};
        VelmorMain::auxOnLine_CD_IP_EQP = {"127.0.0.1", ip};
        VelmorMain::auxMainCountEqpto = 1;
    }
    bool iniciarMonitor(MonitorProcess &m, BusPeer &bus)
    {
        barramento = freePort();
        if (!c->sql(QStringLiteral("UPDATE PARAMETROS SET CD_PORTA_SERVIDOR_PAR = %1").arg(barramento))) {
            motivo = QStringLiteral("PORTA");
            return false;
        }
        const QString loader = m.home() + QStringLiteral("/ControlIdLoader");
        QFile::remove(loader);
        if (!QFile::copy(c->programa(), loader)) {
            motivo = QStringLiteral("LOADER");
            return false;
        }
        QFile::remove(m.home() + QStringLiteral("/VelmorConfig.ini"));
        if (!QFile::copy(velmorHome() + QStringLiteral("/VelmorConfig.ini"), m.home() + QStringLiteral("/VelmorConfig.ini"))) {
            motivo = QStringLiteral("CONFIG");
            return false;
        }
        m.setInstallSetting(Instalacao::ChaveEmail, installSetting(Instalacao::ChaveEmail));
        if (!m.start(c->banco().dataSource(), barramento) || !bus.connectTo(barramento)) {
            motivo = QStringLiteral("START");
            return false;
        }
        const bool ok = regrasNoBarramento(bus);
        if (!ok)
            motivo = QStringLiteral("o monitor não respondeu");
        bus.clear();
        return ok;
    }
    // The simulated terminal at 127.0.0.14 as equipment `eq` of that type on route 1, and a
    // person of the consult (type C) on the route.
    bool terminalEPessoa(sim::ControlIdSim &t, int eq, int tipo, int pessoa, const QString &nome)
    {
        t.setCredentials(QStringLiteral("webadm"), QStringLiteral("web\"senha"));
        const bool ok = t.listen(QHostAddress(QStringLiteral("127.0.0.14")), 0)
            && c->equipamento(eq, tipo, QStringLiteral("127.0.0.14"), t.http().port()) && c->rotaAte(eq)
            && c->pessoa(pessoa, nome)
            && c->sql(QStringLiteral("UPDATE PESSOA SET CD_TIPO_PES = 'C' WHERE ID_CODIGO_PES = %1").arg(pessoa));
        if (!ok)
            motivo = QStringLiteral("terminal ou pessoa");
        return ok;
    }
    TCadDispositivos *abrirDispositivos(int pessoa)
    {
        form->auxPessoa_Dispositivo = QString::number(pessoa);
        form->abrirJanela(15);
        auto *d = qobject_cast<TCadDispositivos *>(form->janela(15));
        if (d) {
            d->setPassoProgressoMs(1);
            if (d->pessoa() != pessoa) {
                form->auxPessoa_Dispositivo = QString::number(pessoa);
                d->Executar();
            }
        }
        return d;
    }

private slots:
    void initTestCase()
    {
        Mensagens::startRecording();
        c = std::make_unique<LoaderCenario>(QStringLiteral("equipment_ponta"));
        QVERIFY2(c->ok(), qPrintable(c->erro()));
        QVERIFY(c->sql(QStringLiteral("UPDATE PARAMETROS SET CD_PORTA_REGRAS_PAR = %1, CD_IP_SERVIDOR_PAR = '127.0.0.1', "
                                      "IC_IP_FIXO_PAR = 'S', IC_CTRL_VISITANTE_PAR = 'N'")
                           .arg(freePort())));
        setProgramDirOverride(pastaPrograma.path());
        QVERIFY(ShellStation::writeConfigIn(pastaPrograma.path(), c->banco().dataSource()));
        form = std::make_unique<TVelmorForm>(ShellStation::temposCurtos());
        QVERIFY(form->iniciar());
        form->show();
        VelmorMain::auxUsuario = 4;
        VelmorMain::auxGrupoUsu = 1;
        TCadDispositivos::Tempos &t = TCadDispositivos::temposPadrao();
        t.antesDoEnvio = 10;
        t.religar = 200;
        t.espera = 300;
        t.maxLeituras = 100;
        t.semResposta = 2000;
        t.devolucao = 50;
        TAtual_F_Equipamentos::temposPadrao().religar = 200;
        TAtual_F_Equipamentos::temposPadrao().lampadas = 300;
    }

    void init()
    {
        QVERIFY(c->limpar());
        Mensagens::clear();
    }
    // No screen outlives a test.
    void cleanup()
    {
        for (int tag : {15, 22})
            if (form->janela(tag)) {
                form->FechaJanelas(tag);
                QTRY_VERIFY_WITH_TIMEOUT(!form->janelaAberta(tag), 2000);
            }
    }

    // Saved with "Deseja atualizar agora?" answered Yes, the card reaches the terminal and the
    // pending list empties; deleted, it leaves the terminal.
    void cartaoAteOTerminal()
    {
        sim::ControlIdSim t;
        QVERIFY2(terminalEPessoa(t, 5, 8, 60, QStringLiteral("HELENA")), qPrintable(motivo));
        MonitorProcess m;
        QVERIFY(m.ok());
        BusPeer bus;
        QVERIFY2(iniciarMonitor(m, bus), qPrintable(motivo));
        online(5, QStringLiteral("127.0.0.14"));

        auto *d = abrirDispositivos(60);
        QVERIFY(d);
        QTRY_VERIFY_WITH_TIMEOUT(d->monitor()->verde(), 5000);
        d->btnIncluir()->click();
        d->escolherTipo(3);
        QVERIFY(d->pendente());
        d->edtCodigo()->setText("00100060");
        Mensagens::setAnswers({true});
        d->btnConfirma()->click();
        // The wait shows what it waits for.
        QVERIFY(d->esperando());
        QCOMPARE(d->lbEspera()->text(), QStringLiteral("Aguarde... enviando a solicitação ao monitor"));
        QTRY_VERIFY_WITH_TIMEOUT(!d->editando(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(t.countOf(QStringLiteral("cards")), 1, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(d->log()->toPlainText().contains(QStringLiteral("Atualização Iniciada!")), 10000);
        // The wait ends once nothing is pending for the person.
        QTRY_VERIFY_WITH_TIMEOUT(!d->esperando(), 30000);
        QCOMPARE(d->pendentes()->rowCount(), 0);
        QVERIFY(d->pendentesVerde());
        int pedidos = 0;
        for (const QByteArray &l : bus.lines())
            pedidos += l == R"({"json":"0003","client":"2","progsol":"caddsp"})";
        QCOMPARE(pedidos, 1);

        // Replies of the monitor: "0050" for this station, a code read at a receiver.
        Mensagens::clear();
        bus.sendRaw(R"({"json":"0050","client":"2","dados":"caddsp","timeout":"3","jsonretorno":"0003"})" "\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(Mensagens::recorded().contains(QStringLiteral(
                                     "Atualização não realizada!\rVerifique se o Módulo Guarita esta ativo no SERVIDOR!")),
                                 5000);
        d->btnIncluir()->click();
        d->escolherTipo(1);
        Mensagens::clear();
        Mensagens::setAnswers({true});
        bus.sendRaw(R"({"json":"0025","client":"9","dispositivo":"A1B2C3"})" "\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(d->edtCodigo()->text(), QStringLiteral("16145763"), 5000);
        QCOMPARE(Mensagens::recorded(), QStringList{"Recebida uma solicitação de gravação de Controle Remoto, confirma?"});
        d->btnCancelar()->click();

        // Deleted: the request follows at once and the loader takes the card off (once the
        // loader of the inclusion has ended: one started while another runs leaves at once).
        QTRY_VERIFY_WITH_TIMEOUT(!programaRodando(m.home() + QStringLiteral("/ControlIdLoader")), 20000);
        d->setLinhaAtual(0);
        Mensagens::clear();
        Mensagens::setAnswers({true});
        d->btnExcluir()->click();
        QTRY_COMPARE_WITH_TIMEOUT(t.countOf(QStringLiteral("cards")), 0, 30000);
        cleanup();
        m.stop();
    }

    // A finger enrolled in the Control iD window is handed back to the credential screen, which
    // asks for the distribution; the loader puts the person's template on the terminal.
    void digitalAteOTerminal()
    {
        sim::ControlIdSim t;
        // ID Flex: a terminal type that takes fingerprints.
        QVERIFY2(terminalEPessoa(t, 7, 9, 63, QStringLiteral("KAUA")), qPrintable(motivo));
        MonitorProcess m;
        QVERIFY(m.ok());
        BusPeer bus;
        QVERIFY2(iniciarMonitor(m, bus), qPrintable(motivo));
        online(7, QStringLiteral("127.0.0.14"));
        setLeitorDigital(std::make_unique<LeitorDigitalSim>());

        auto *d = abrirDispositivos(63);
        QVERIFY(d);
        QTRY_VERIFY_WITH_TIMEOUT(d->monitor()->verde(), 5000);
        TCadBioDigitais *j = d->abrirDigital(QStringLiteral("ID Bio"));
        QVERIFY(j);
        j->dedo(3)->click();
        j->btnCadastrar()->click();
        QTRY_COMPARE(j->lbStatus()->text(), QStringLiteral("Status: Captura 1 concluída! Faça a Captura 2."));
        j->btnCaptura(2)->click();
        QTRY_COMPARE(j->lbStatus()->text(), QStringLiteral("Status: Captura 2 concluída! Faça a Captura 3."));
        Mensagens::clear();
        Mensagens::setAnswers({true});
        j->btnCaptura(3)->click();
        QTRY_COMPARE_WITH_TIMEOUT(t.countOf(QStringLiteral("templates")), 1, 30000);
        const auto modelo = t.objects(QStringLiteral("templates")).first();
        QCOMPARE(QString::fromStdString(modelo.value("template", std::string())), QStringLiteral("T1+T2+T3"));
        QVERIFY(t.user(63).is_object());
        int pedidos = 0;
        for (const QByteArray &l : bus.lines())
            pedidos += l == R"({"json":"0003","client":"2","progsol":"caddsp"})";
        QCOMPARE(pedidos, 1);
        QTRY_VERIFY_WITH_TIMEOUT(!d->esperando(), 30000);
        setLeitorDigital(std::make_unique<SemLeitorDigital>());
        cleanup();
        m.stop();
    }

    // With the monitor gone the request gets no answer in time.
    void semResposta()
    {
        QVERIFY(c->pessoa(61, QStringLiteral("IGOR")));
        QVERIFY(c->sql("UPDATE PESSOA SET CD_TIPO_PES = 'C' WHERE ID_CODIGO_PES = 61"));
        // A bus peer that never answers stands for a monitor that does not reply.
        barramento = freePort();
        QVERIFY(c->sql(QStringLiteral("UPDATE PARAMETROS SET CD_PORTA_SERVIDOR_PAR = %1").arg(barramento)));
        QTcpServer mudo;
        QVERIFY(mudo.listen(QHostAddress::LocalHost, barramento));
        auto *d = abrirDispositivos(61);
        QTRY_VERIFY_WITH_TIMEOUT(d->monitor()->verde(), 5000);
        QTRY_VERIFY(mudo.hasPendingConnections());
        std::unique_ptr<QTcpSocket> par(mudo.nextPendingConnection());
        d->enviarSolicitacao();
        QVERIFY(d->esperando());
        // The peer takes the request and says nothing.
        QTRY_VERIFY(par->bytesAvailable() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(Mensagens::recorded().contains(QStringLiteral("Sem Reposta da Solicitação!")), 10000);
        QCOMPARE(par->readAll(), QByteArray(R"({"json":"0003","client":"2","progsol":"caddsp"})" "\r\n"));
        QVERIFY(!d->esperando());
    }

    // A reload confirmed for the terminal: "0028" starts the scheduler, which runs the loader
    // and closes the request; the lamp follows.
    void recargaPeloAgendador()
    {
        sim::ControlIdSim t;
        t.setCredentials(QStringLiteral("webadm"), QStringLiteral("web\"senha"));
        QVERIFY(t.listen(QHostAddress(QStringLiteral("127.0.0.15")), 0));
        QVERIFY(c->equipamento(6, 8, QStringLiteral("127.0.0.15"), t.http().port(), QStringLiteral("S")));
        QVERIFY(c->rotaAte(6));
        QVERIFY(c->pessoa(62, QStringLiteral("JOANA")));
        QVERIFY(c->credencial(620, 62, 3, QStringLiteral("00100062")));
        MonitorProcess m;
        QVERIFY(m.ok());
        BusPeer bus;
        QVERIFY2(iniciarMonitor(m, bus), qPrintable(motivo));
        form->abrirJanela(22);
        auto *a = qobject_cast<TAtual_F_Equipamentos *>(form->janela(22));
        QVERIFY(a);
        a->setPassoProgressoMs(1);
        QTRY_VERIFY_WITH_TIMEOUT(a->monitor()->verde(), 5000);
        int i = -1;
        for (int k = 0; k < a->quantidade(); ++k)
            if (a->idEquipamento(k) == 6)
                i = k;
        QVERIFY(i >= 0);
        a->btnIncluir()->click();
        a->caixa(i)->setChecked(true);
        a->btnConfirma()->click();
        QVERIFY(Mensagens::recorded().isEmpty());
        QCOMPARE(a->estado(i), QStringLiteral("S"));
        QTRY_VERIFY_WITH_TIMEOUT(bus.lines().contains(R"({"json":"0028","client":"2","dados":"Executar carga Total"})"), 5000);
        // The scheduler runs the loader and closes the request; the lamp follows.
        QTRY_COMPARE_WITH_TIMEOUT(c->valor("SELECT COUNT(*) FROM ATUALIZACAO_GERAL WHERE ID_CODIGO_EQP_ATG = 6 AND "
                                           "CD_STATUS_ATG = 'ATIVO'"),
                                  QStringLiteral("0"), 30000);
        QCOMPARE(c->valor("SELECT COUNT(*) FROM ATUALIZACAO_GERAL WHERE ID_CODIGO_EQP_ATG = 6"), QStringLiteral("1"));
        QTRY_COMPARE_WITH_TIMEOUT(t.countOf(QStringLiteral("cards")), 1, 10000);
        QCOMPARE(t.user(62).is_object(), true);
        // The card of the scenario's person is on the terminal; the lamp turns white on its own.
        QTRY_COMPARE_WITH_TIMEOUT(a->estado(i), QString(), 5000);
        cleanup();
        m.stop();
    }

    void cleanupTestCase()
    {
        form.reset();
        setProgramDirOverride(QString());
    }
};

QTEST_MAIN(TstEquipmentPonta)
#include "tst_equipment_ponta.moc"
