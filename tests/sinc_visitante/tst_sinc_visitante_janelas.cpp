// The synchroniser's two windows in their programs: tag 45 of the management program takes
// its orders through setParametro and hands its notices to the main window; the real device
// monitor serves a visitor's exit that its rules engine saw, and with a Bravas controller
// enabled serves only the controllers.
#include "SincCenario.h"

#include "CTRL_F_Visitante.h"
#include "InstallSettings.h"
#include "JanelaRegistro.h"
#include "Json.h"
#include "MonitorFixture.h"
#include "PainelVisitante.h"
#include "ShellFixture.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace velmor;
using namespace velmor::test;

namespace {
// What the monitor logged, shown when the test failed.
struct LogDoMonitor {
    MonitorProcess &monitor;
    ~LogDoMonitor()
    {
        if (!QTest::currentTestFailed())
            return;
        const QDir logs(monitor.home() + QStringLiteral("/LOG/Aplicacao"));
        for (const QString &f : logs.entryList(QDir::Files))
            qWarning("%s", qPrintable(readTextFile(logs.filePath(f)).right(6000)));
    }
};

// The visitor screen as the synchroniser sees it: it records what the main window hands it.
class TelaVisitanteTeste : public JanelaVelmor {
public:
    explicit TelaVisitanteTeste(QWidget *parent) : JanelaVelmor(19, parent) {}
    void setParametro(const QString &value) override { recebidos << value; }
    static inline QStringList recebidos;
};
} // namespace

VELMOR_REGISTRAR_JANELA(19, TelaVisitanteTeste)

class TstSincVisitanteJanelas : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Mensagens::startRecording(); }
    void janelaDoPrograma();
    void monitorBaixaVisita();
    void monitorComBravas();

private:
    bool iniciarMonitor(TestDatabase &db, SincCenario &c, MonitorProcess &monitor, quint16 *rules, quint16 *bus,
                        TempHome &home);
};

void TstSincVisitanteJanelas::janelaDoPrograma()
{
    TempHome home;
    ShellStation estacao(QStringLiteral("sinc_janela"));
    QVERIFY2(estacao.ok(), qPrintable(estacao.error()));
    SincCenario c;
    QString erro;
    QVERIFY2(c.criar(estacao.database(), home.file(QStringLiteral("Fotos_V")), &erro), qPrintable(erro));
    TVelmorForm *principal = estacao.start();
    QVERIFY2(principal, qPrintable(Mensagens::recorded().join(u'|')));
    principal->abrirJanela(19);
    principal->abrirJanela(45);
    auto *janela = qobject_cast<CTRL_F_Visitante *>(principal->janela(45));
    QVERIFY(janela);
    QCOMPARE(janela->painel()->local(), QStringLiteral("LOCAL"));
    QCOMPARE(janela->windowTitle(), QStringLiteral("Velmor Controlador Visitante"));

    TelaVisitanteTeste::recebidos.clear();
    janela->setParametro(Json_0037(QStringLiteral("2"), QStringLiteral("50101"), QStringLiteral("TOTAL"), QStringLiteral("0")));
    QTRY_COMPARE_WITH_TIMEOUT(TelaVisitanteTeste::recebidos.size(), 3, 30000);
    QCOMPARE(campo(TelaVisitanteTeste::recebidos[0], "status"), QStringLiteral("ATUALIZANDO"));
    QCOMPARE(campo(TelaVisitanteTeste::recebidos[1], "status"), QStringLiteral("DISPONIVEL"));
    QCOMPARE(campo(TelaVisitanteTeste::recebidos[2], "json"), QStringLiteral("0038"));
    QCOMPARE(campo(TelaVisitanteTeste::recebidos[2], "status"), QStringLiteral("OK"));
    QCOMPARE(c.comVisita(50101), (QList<int>{SincCenario::kCid, SincCenario::kHik, SincCenario::kItb, SincCenario::kNice}));
    QVERIFY(janela->painel()->mmLogRegras()->toPlainText().contains(QStringLiteral("\"id_pessoa\":\"50101\"")));

    // Its close button hands tag 45 to the main window, which destroys it.
    janela->painel()->btnClose()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!principal->janelaAberta(45), 5000);
}

bool TstSincVisitanteJanelas::iniciarMonitor(TestDatabase &db, SincCenario &c, MonitorProcess &monitor, quint16 *rules,
                                             quint16 *bus, TempHome &home)
{
    *bus = freePort();
    *rules = freePort();
    QString erro;
    if (!prepararBanco(db, *bus, *rules, &erro) || !c.criar(db, home.file(QStringLiteral("Fotos_V")), &erro)) {
        qWarning("%s", qPrintable(erro));
        return false;
    }
    // The monitor reads the device password under the key it was written with.
    monitor.setInstallSetting(Instalacao::ChaveEmail, installSetting(Instalacao::ChaveEmail));
    return true;
}

void TstSincVisitanteJanelas::monitorBaixaVisita()
{
    TempHome home;
    TestDatabase db(QStringLiteral("sinc_monitor"));
    QVERIFY2(db.ok(), qPrintable(db.error()));
    SincCenario c;
    MonitorProcess monitor;
    quint16 rules = 0, bus = 0;
    QVERIFY(iniciarMonitor(db, c, monitor, &rules, &bus, home));
    // A visitor type that is written off at the exit, and the Control iD reader 1 as its exit.
    QVERIFY(db.exec(QStringLiteral("SET SESSION sql_mode = ''")));
    QVERIFY(db.exec(QStringLiteral("INSERT INTO VISITANTE_TIPOS (ID_CODIGO_VTP, DS_TIPOS_VISITA_VTP, IC_BAIXA_VIS_SAIDA_VTP, "
                                   "CD_STATUS_VTP) VALUES (3901, 'PRESTADOR', 'S', 'ATIVO')")));
    QVERIFY(db.exec(QStringLiteral("INSERT INTO UNIDADES (ID_CODIGO_UNI, CD_UNIDADE1_UNI, CD_UNIDADE2_UNI, CD_STATUS_UNI) "
                                   "VALUES (3901, '39', 'A', 'ATIVO')")));
    QVERIFY(db.exec(QStringLiteral("SET SESSION sql_mode = DEFAULT")));
    QVERIFY(db.exec(QStringLiteral("UPDATE VISITANTE SET ID_CODIGO_VTP_VIS = 3901, ID_CODIGO_UNI_VIS = 3901 "
                                   "WHERE ID_CODIGO_VIS = 50101")));
    QVERIFY(db.exec(QStringLiteral("UPDATE EQUIPAMENTOS SET IC_SAIDA_BAIXA1_EQP = 'S' WHERE ID_CODIGO_EQP = %1")
                        .arg(SincCenario::kCid)));
    c.colocar(50101);
    LogDoMonitor log{monitor};
    QVERIFY(monitor.start(db.dataSource(), bus));

    // The exit, as a terminal that decided it reports it to the rules server.
    BusPeer regras;
    QVERIFY(QTest::qWaitFor([&] { return regras.connectTo(rules, 500); }, 30000));
    const QDateTime agora = QDateTime::currentDateTime();
    regras.sendRaw(Json_0022(QStringLiteral("S"), QStringLiteral("OK"), QStringLiteral("50101"),
                             QString::number(SincCenario::kCid), QStringLiteral("0"), QStringLiteral("FACE"),
                             agora.toString(QStringLiteral("dd/MM/yyyy")), agora.toString(QStringLiteral("HH:mm:ss")),
                             QStringLiteral("1"), QStringLiteral("V"), QStringLiteral("1"), QStringLiteral("N"),
                             QStringLiteral("N"), QStringLiteral("N"))
                       .toUtf8()
                   + "\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(valorSql(db, QStringLiteral("SELECT CD_STATUS_VIS FROM VISITANTE WHERE ID_CODIGO_VIS = 50101")),
                              QStringLiteral("INATIVO"), 20000);
    // Every terminal loses it, the one off the route included.
    QTRY_COMPARE_WITH_TIMEOUT(c.comVisita(50101), QList<int>(), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(valorSql(db, QStringLiteral("SELECT CD_ATUALIZACAO_VIS FROM VISITANTE WHERE ID_CODIGO_VIS = 50101")),
                              QStringLiteral("ATUALIZADO"), 10000);
    monitor.stop();
}

void TstSincVisitanteJanelas::monitorComBravas()
{
    TempHome home;
    TestDatabase db(QStringLiteral("sinc_monitor_bravas"));
    QVERIFY2(db.ok(), qPrintable(db.error()));
    SincCenario c;
    MonitorProcess monitor;
    quint16 rules = 0, bus = 0;
    QVERIFY(iniciarMonitor(db, c, monitor, &rules, &bus, home));
    QString erro;
    QVERIFY2(c.criarBravas(db, &erro), qPrintable(erro));
    LogDoMonitor log{monitor};
    QVERIFY(monitor.start(db.dataSource(), bus));

    // An order on the bus, as another station's rules would send it.
    BusPeer barramento;
    QVERIFY(barramento.connectTo(bus));
    const QByteArray ordem = Json_0037(QStringLiteral("0"), QStringLiteral("50101"), QStringLiteral("TOTAL"),
                                       QStringLiteral("0")).toUtf8() + "\r\n";
    // The synchroniser is on the bus once an order reaches it; until then it is sent again.
    for (int i = 0; i < 30 && c.br1->acoes.isEmpty(); ++i) {
        barramento.sendRaw(ordem);
        QTest::qWaitFor([&] { return !c.br1->acoes.isEmpty(); }, 1000);
    }
    QVERIFY(!c.br1->acoes.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(c.br2->usuarios.contains(QStringLiteral("50101")), 30000);
    QVERIFY(c.br1->usuarios.contains(QStringLiteral("50101")));
    QCOMPARE(c.cid->user(50101).is_null(), true);
    QCOMPARE(c.cid->http().count(QStringLiteral("destroy_objects")), 0);
    QCOMPARE(c.hik->http().count(QStringLiteral("UserInfo")), 0);
    monitor.stop();
}

QTEST_MAIN(TstSincVisitanteJanelas)
#include "tst_sinc_visitante_janelas.moc"
