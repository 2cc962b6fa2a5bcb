// The Control iD device configurator, opened from the real Control iD window against the
// private database and simulated terminals of types 8, 9, 10 and 12: what each terminal ends up
// configured with, what the database keeps, the stored logs filed before they are deleted, the
// failures of a request, and the road through the real monitor once a terminal is set up.
#include "CTRL_ControlID.h"
#include "ConfControlID.h"
#include "ControlIdCenario.h"
#include "ControlIdTasks.h"
#include "InstallSettings.h"
#include "Mensagem.h"
#include "MonitorContext.h"
#include "MonitorFixture.h"
#include "OnLineState.h"
#include "TestDb.h"
#include "WindowRegistry.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QtTest>

using namespace velmor;
using namespace velmor::test;
using namespace velmor::monitor;
using velmor::controlid::ConfControlIdMaquina;
using velmor::controlid::TConf_F_ControlID;
using velmor::sim::ControlIdSim;
using Json = nlohmann::ordered_json;

namespace {
constexpr int kFlex = 923;   // the scenario's ID BOX, made an ID FLEX (type 9) here
constexpr int kUhf = 924;    // an ID UHF (type 10) added here
const QHostAddress kLocal(QStringLiteral("127.0.0.1"));
} // namespace

class TstControlIdConfigurador : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void abreDaJanelaDoDriver();
    void coresDoPainelOnLine();
    void atualizarEqpto_data();
    void atualizarEqpto();
    void logNaoArquivadoFicaNoTerminal();
    void mesmoEnderecoNadaGuarda();
    void dispositivoVazioNadaGuarda();
    void servidorOnLine();
    void modoEIdentificacaoLocal();
    void buscarConfiguracoes_data();
    void buscarConfiguracoes();
    void apagarDispositivosPedeConfirmacao();
    void falhas_data();
    void falhas();
    void botaoDuranteUmPedido();
    void fechaPelaJanelaDoDriver();
    void pontaAPonta();

private:
    TConf_F_ControlID *conf() const
    {
        return static_cast<TConf_F_ControlID *>(static_cast<controlid::VelmorControlID *>(m_janela.data())->configuradorAberto());
    }
    template <typename T> T *filho(const QString &nome) const { return conf()->findChild<T *>(nome); }
    QString memo(const char *nome) const { return filho<QPlainTextEdit>(QLatin1String(nome))->toPlainText(); }
    // Ticks the list entry of an equipment; its index.
    int marcar(int id);
    void clicar(const char *nome) { filho<QPushButton>(QLatin1String(nome))->click(); }
    QString coluna(int id, const char *col);
    ControlIdSim &sim(int id) { return *m_cenario.terminal(id).sim; }
    int passagensOff();
    qint64 agora() const { return QDateTime::currentSecsSinceEpoch() - 3 * 3600; }

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<MonitorContext> m_ctx;
    std::unique_ptr<WindowRegistry> m_reg;
    ControlIdCenario m_cenario;
    quint16 m_bus = 0;
    QPointer<QWidget> m_janela;
    qint64 m_tempo = 0;
};

void TstControlIdConfigurador::initTestCase()
{
    m_db = std::make_unique<TestDatabase>(QStringLiteral("controlid_configurador"));
    QVERIFY2(m_db->ok(), qPrintable(m_db->error()));
    QString erro;
    m_bus = freePort();
    const quint16 regras = freePort();
    QVERIFY2(prepararBanco(*m_db, m_bus, regras, &erro), qPrintable(erro));
    QVERIFY(setInstallSetting(Instalacao::ChaveEmail, QStringLiteral("chave-do-teste")));
    QVERIFY2(m_cenario.criar(*m_db, m_bus, regras, &erro), qPrintable(erro));
    // A UHF terminal beside the scenario's, and its ID BOX made an ID FLEX.
    auto uhf = std::make_shared<ControlIdSim>();
    uhf->setDeviceId(4204);
    QVERIFY(uhf->listen(QHostAddress(QStringLiteral("127.0.0.14")), 0));
    m_cenario.terminais.append({kUhf, 10, 4204, QStringLiteral("127.0.0.14"), uhf});
    QVERIFY(m_db->exec(QStringLiteral("SET SESSION sql_mode = ''")));
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO EQUIPAMENTOS (ID_CODIGO_EQP, ID_CODIGO_EQT_EQP, DS_EQUIPAMENTO_EQP, "
                                      "IC_HABILITADO_EQP, CD_NIVEL_ACES_EQP, CD_STATUS_EQP, IC_HORARIO_LIVRE_EQP, CD_IP_EQP, "
                                      "CD_PORTA_EQP, CD_CONTROL_ID_EQP) VALUES (%1, 10, 'CONTROL ID %1', 'True', '1', "
                                      "'ATIVO', 'N', '127.0.0.14', %2, 4204)")
                           .arg(kUhf)
                           .arg(uhf->http().port())));
    QVERIFY(m_db->exec(QStringLiteral("UPDATE EQUIPAMENTOS SET ID_CODIGO_EQT_EQP = 9 WHERE ID_CODIGO_EQP = %1").arg(kFlex)));
    QVERIFY(m_db->exec(QStringLiteral("SET SESSION sql_mode = DEFAULT")));
    m_cenario.terminal(kFlex).tipo = 9;
    QVERIFY(m_db->exec(QStringLiteral("UPDATE PARAMETROS SET NR_REQUEST_TOUT_CTRLID_PAR = 4000")));

    m_ctx = std::make_unique<MonitorContext>();
    m_ctx->setConnectionName(m_db->connectionName());
    QVERIFY(m_ctx->Parametros());
    m_reg = std::make_unique<WindowRegistry>(nullptr, nullptr, 300);
    m_reg->setFactory(Tag::ControlID, controlid::createControlIdWindow);
    m_janela = m_reg->open(Tag::ControlID);
    QVERIFY(m_janela);
    Mensagens::startRecording();
    m_tempo = agora() - 600;
}

void TstControlIdConfigurador::init()
{
    Mensagens::startRecording();
    if (m_janela && !conf()) {
        for (QPushButton *b : m_janela->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("Configurações"))
                b->click();
    }
    if (conf())
        QTRY_VERIFY(!conf()->maquina()->ocupado());
}

int TstControlIdConfigurador::marcar(int id)
{
    ConfControlIdMaquina *m = conf()->maquina();
    int k = 0;
    for (int i = 1; i <= m->auxRecCountEqpto(); ++i)
        if (m->equipamento(i).id == QString::number(id))
            k = i;
    for (QCheckBox *c : conf()->findChildren<QCheckBox *>())
        c->setChecked(false);
    if (k > 0)
        filho<QCheckBox>(QStringLiteral("lbTerm%1").arg(k, 2, 10, QLatin1Char('0')))->setChecked(true);
    return k;
}

QString TstControlIdConfigurador::coluna(int id, const char *col)
{
    QSqlQuery q(m_db->db());
    q.exec(QStringLiteral("SELECT %1 FROM EQUIPAMENTOS WHERE ID_CODIGO_EQP = %2").arg(QLatin1String(col)).arg(id));
    return q.next() ? q.value(0).toString() : QStringLiteral("<none>");
}

int TstControlIdConfigurador::passagensOff()
{
    QSqlQuery q(m_db->db());
    q.exec(QStringLiteral("SELECT COUNT(*) FROM PASSAGEM WHERE ID_CODIGO_PES_PAS = 15 AND TP_EVENTO_PAS = 'OFF'"));
    return q.next() ? q.value(0).toInt() : -1;
}

void TstControlIdConfigurador::abreDaJanelaDoDriver()
{
    QVERIFY(conf());
    QCOMPARE(conf()->windowTitle(), QStringLiteral("Configurador Control ID"));
    // Families 3 and 8 only, enabled and active: the four Control iD terminals.
    QCOMPARE(conf()->maquina()->auxRecCountEqpto(), 4);
    QVERIFY(filho<QCheckBox>(QStringLiteral("lbTerm04")));
    QCOMPARE(filho<QLineEdit>(QStringLiteral("edtCD_IP_SERVIDOR_PAR_OFF"))->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(filho<QLineEdit>(QStringLiteral("edtCD_PORTA_HTTP_ON_CTRLID_PAR"))->text(), QString::number(m_cenario.portaOn));
    QCOMPARE(filho<QLineEdit>(QStringLiteral("edtNR_REQUEST_TOUT_CTRLID_PAR"))->text(), QStringLiteral("4000"));
    // One choice at a time: a click on a second box unticks the first.
    QTest::mouseClick(filho<QCheckBox>(QStringLiteral("lbTerm01")), Qt::LeftButton, {}, QPoint(5, 7));
    QTest::mouseClick(filho<QCheckBox>(QStringLiteral("lbTerm03")), Qt::LeftButton, {}, QPoint(5, 7));
    QCOMPARE(conf()->NumFormCheck(), 3);
}

void TstControlIdConfigurador::coresDoPainelOnLine()
{
    // The panels follow the monitor's on-line panel by address; an address it does not watch
    // keeps its green.
    const int kFace = marcar(ControlIdCenario::kFace), kBloco = marcar(ControlIdCenario::kCatraca);
    online::OnLineState::instance().reset(
        {online::OnLineState::Entrada{}, {m_cenario.terminal(ControlIdCenario::kFace).ip, online::kCorVermelha, "921", "FACE"}},
        true);
    auto cor = [&](int k) {
        return filho<QLabel>(QStringLiteral("Term%1").arg(k, 2, 10, QLatin1Char('0')))->property("cor").toString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(cor(kFace), QStringLiteral("red"), 7000);
    QCOMPARE(cor(kBloco), QStringLiteral("green"));
    online::OnLineState::instance().reset({online::OnLineState::Entrada{}}, false);
}

void TstControlIdConfigurador::atualizarEqpto_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("intervalos");   // UHF: same-tag and different-tag seconds as stored
    QTest::addColumn<QString>("mesma");
    QTest::addColumn<QString>("diferente");
    QTest::newRow("face 8") << ControlIdCenario::kFace << QString() << QString() << QString();
    QTest::newRow("flex 9") << kFlex << QString() << QString() << QString();
    QTest::newRow("block 12") << ControlIdCenario::kCatraca << QString() << QString() << QString();
    QTest::newRow("uhf 10") << kUhf << QStringLiteral("3, 1") << QStringLiteral("3000") << QStringLiteral("1000");
    QTest::newRow("uhf 10 sem tempos") << kUhf << QStringLiteral("NULL, NULL") << QStringLiteral("3000") << QStringLiteral("100");
}

void TstControlIdConfigurador::atualizarEqpto()
{
    QFETCH(int, id);
    QFETCH(QString, intervalos);
    QFETCH(QString, mesma);
    QFETCH(QString, diferente);
    ControlIdSim &t = sim(id);
    // The terminal's device id is new to the database: the chain stores it and files with it.
    // Its own devices entry carries a name of its own, not the serial: the id comes from
    // system_information all the same.
    const qint64 device = 7000 + id;
    t.setDeviceId(device);
    t.setDeviceName(QStringLiteral("Portaria"));
    QVERIFY(m_db->exec(QStringLiteral("UPDATE EQUIPAMENTOS SET CD_CONTROL_ID_EQP = 0 WHERE ID_CODIGO_EQP = %1").arg(id)));
    if (!intervalos.isEmpty()) {
        const QStringList v = intervalos.split(QStringLiteral(", "));
        QVERIFY(m_db->exec(QStringLiteral("UPDATE EQUIPAMENTOS SET NR_INTER_ENTR_LEIT_MSM_TAG_EQP = %1, "
                                          "NR_INTER_ENTR_LEIT_TAG_DIF_EQP = %2 WHERE ID_CODIGO_EQP = %3")
                               .arg(v[0], v[1])
                               .arg(id)));
    }
    const bool uhf = id == kUhf;
    t.setConfig(QStringLiteral("uhf"), QStringLiteral("read_interval"), QStringLiteral("0"));
    if (!uhf) {
        t.addAccessLog(t.accessLogValues(0, m_tempo += 7, 7, QStringLiteral("15"), ControlIdCenario::kCartaoOk));
        t.addAccessLog(t.accessLogValues(0, m_tempo += 7, 7, QStringLiteral("15"), ControlIdCenario::kCartaoOk, 1919314176, 1, true));
    }
    const int antes = passagensOff();
    t.http().clearRequests();
    QVERIFY(marcar(id) > 0);
    clicar("btnAtualizarEquipamento");
    // The chain ends with the message of the clean-up.
    QTRY_VERIFY_WITH_TIMEOUT(!Mensagens::recorded().isEmpty(), 10000);
    if (uhf) {
        QCOMPARE(t.config(QStringLiteral("uhf"), QStringLiteral("read_interval")), mesma);
        QCOMPARE(t.config(QStringLiteral("uhf"), QStringLiteral("read_interval_diff_tags")), diferente);
        // Nothing stored, nothing filed, nothing deleted.
        QCOMPARE(Mensagens::recorded(), QStringList{QStringLiteral("Limpeza de 0 eventos realizada com Sucesso!")});
        QCOMPARE(t.http().count(QStringLiteral("destroy_objects.fcgi")), 0);
    } else {
        QCOMPARE(Mensagens::recorded(), QStringList{QStringLiteral("Limpeza de 2 eventos realizada com Sucesso!")});
        QVERIFY(t.accessLogs().isEmpty());
        QCOMPARE(passagensOff(), antes + 2);
    }
    QCOMPARE(t.config(QStringLiteral("monitor"), QStringLiteral("hostname")), QStringLiteral("127.0.0.1"));
    QCOMPARE(t.config(QStringLiteral("monitor"), QStringLiteral("port")), QString::number(m_cenario.portaOff));
    QCOMPARE(t.config(QStringLiteral("monitor"), QStringLiteral("path")), QStringLiteral("api/notification"));
    QCOMPARE(t.config(QStringLiteral("monitor"), QStringLiteral("request_timeout")), QStringLiteral("4000"));
    QCOMPARE(coluna(id, "CD_CONTROL_ID_EQP"), QString::number(device));
    QCOMPARE(filho<QLineEdit>(QStringLiteral("edtSerial"))->text(), t.serial());
    // The session is never shown whole, on screen or in the status log.
    QVERIFY(!filho<QLineEdit>(QStringLiteral("edtSessao"))->text().contains(t.lastSession()));
    QVERIFY(!memo("mStatus").contains(t.lastSession()));
}

void TstControlIdConfigurador::logNaoArquivadoFicaNoTerminal()
{
    // The second log names a device no equipment holds: it cannot be filed, and neither it nor
    // what follows it is deleted.
    ControlIdSim &t = sim(ControlIdCenario::kFace);
    t.addAccessLog(t.accessLogValues(0, m_tempo += 7, 7, QStringLiteral("15"), ControlIdCenario::kCartaoOk));
    Json estranho = t.accessLogValues(0, m_tempo += 7, 7, QStringLiteral("15"), ControlIdCenario::kCartaoOk);
    estranho["device_id"] = 999999;
    const qint64 idEstranho = t.addAccessLog(estranho);
    const qint64 idDepois = t.addAccessLog(t.accessLogValues(0, m_tempo += 7, 7, QStringLiteral("15"), ControlIdCenario::kCartaoOk));
    const int antes = passagensOff();
    marcar(ControlIdCenario::kFace);
    clicar("btnAtualizarEquipamento");
    QTRY_VERIFY_WITH_TIMEOUT(!Mensagens::recorded().isEmpty(), 10000);
    QVERIFY2(Mensagens::recorded() == QStringList{QStringLiteral("Limpeza de 1 eventos realizada com Sucesso!")},
             qPrintable(Mensagens::recorded().join('|') + memo("mStatus")));
    QCOMPARE(passagensOff(), antes + 1);
    QList<qint64> ficaram;
    for (const Json &l : t.accessLogs())
        ficaram << l["id"].get<qint64>();
    QCOMPARE(ficaram, (QList<qint64>{idEstranho, idDepois}));
    t.reset();
}

void TstControlIdConfigurador::mesmoEnderecoNadaGuarda()
{
    const ControlIdCenario::Terminal &t = m_cenario.terminal(ControlIdCenario::kCatraca);
    QVERIFY(m_db->exec(QStringLiteral("UPDATE EQUIPAMENTOS SET CD_CONTROL_ID_EQP = 11 WHERE ID_CODIGO_EQP = %1").arg(t.id)));
    // A disabled row with the same address: not listed, but the address is no longer one equipment's.
    QVERIFY(m_db->exec(QStringLiteral("SET SESSION sql_mode = ''")));
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO EQUIPAMENTOS (ID_CODIGO_EQP, ID_CODIGO_EQT_EQP, DS_EQUIPAMENTO_EQP, "
                                      "IC_HABILITADO_EQP, CD_NIVEL_ACES_EQP, CD_STATUS_EQP, IC_HORARIO_LIVRE_EQP, CD_IP_EQP, "
                                      "CD_PORTA_EQP, CD_CONTROL_ID_EQP) VALUES (990, 12, 'VELHO', 'False', '1', 'INATIVO', "
                                      "'N', '%1', 80, 12)")
                           .arg(t.ip)));
    t.sim->addAccessLog(t.sim->accessLogValues(0, m_tempo += 7, 7, QStringLiteral("15"), ControlIdCenario::kCartaoOk));
    t.sim->http().clearRequests();
    marcar(t.id);
    clicar("btnAtualizarEquipamento");
    QTRY_VERIFY(!Mensagens::recorded().isEmpty());
    QVERIFY2(Mensagens::recorded() == QStringList{QStringLiteral("Existem 2 equipamentos com o mesmo IP ") + t.ip},
             qPrintable(Mensagens::recorded().join('|')));
    QCOMPARE(coluna(t.id, "CD_CONTROL_ID_EQP"), QStringLiteral("11"));
    QCOMPARE(coluna(990, "CD_CONTROL_ID_EQP"), QStringLiteral("12"));
    QCOMPARE(t.sim->http().count(QStringLiteral("destroy_objects.fcgi")), 0);
    QCOMPARE(t.sim->accessLogs().size(), 1);
    QVERIFY(m_db->exec(QStringLiteral("DELETE FROM EQUIPAMENTOS WHERE ID_CODIGO_EQP = 990")));
}

void TstControlIdConfigurador::dispositivoVazioNadaGuarda()
{
    // A terminal that gives no device id of its own (or one that is no number), and no devices
    // entry for the serial or one whose id is no number: the chain stops there.
    const ControlIdCenario::Terminal &t = m_cenario.terminal(kFlex);
    QVERIFY(m_db->exec(QStringLiteral("UPDATE EQUIPAMENTOS SET CD_CONTROL_ID_EQP = 21 WHERE ID_CODIGO_EQP = %1").arg(t.id)));
    const QList<QByteArray> infos{QByteArray(R"({"serial":")") + t.sim->serial().toUtf8() + R"("})",
                                  QByteArray(R"({"serial":")") + t.sim->serial().toUtf8() + R"(","device_id":"7 OR 1=1"})"};
    for (const QByteArray &resposta : {QByteArray(R"({"devices":[]})"), QByteArray(R"({"devices":[{"id":"1 OR 1=1"}]})"),
                                       QByteArray(R"({"error":"x"})")}) {
        t.sim->setConfig(QStringLiteral("monitor"), QStringLiteral("hostname"), QString());
        t.sim->http().script(QStringLiteral("system_information.fcgi"), sim::SimAnswer::json(infos[resposta.size() % 2]));
        t.sim->http().script(QStringLiteral("load_objects.fcgi"), sim::SimAnswer::json(resposta));
        marcar(t.id);
        clicar("btnAtualizarEquipamento");
        QTRY_VERIFY(memo("mStatus").contains(QStringLiteral("não encontrado no equipamento!")));
        QTRY_VERIFY(!conf()->maquina()->ocupado());
        QVERIFY(filho<QLineEdit>(QStringLiteral("edtDeviceID"))->text().isEmpty());
        QCOMPARE(coluna(t.id, "CD_CONTROL_ID_EQP"), QStringLiteral("21"));
        QCOMPARE(t.sim->config(QStringLiteral("monitor"), QStringLiteral("hostname")), QString());
    }
}

void TstControlIdConfigurador::servidorOnLine()
{
    const ControlIdCenario::Terminal &t = m_cenario.terminal(ControlIdCenario::kFace);
    QVERIFY(m_db->exec(QStringLiteral("UPDATE EQUIPAMENTOS SET CD_ATIVA_SER_OL_CTRLID_EQP = NULL WHERE ID_CODIGO_EQP = %1").arg(t.id)));
    // None created yet: "Ativar Server On-Line" says so after the login and sends nothing more.
    t.sim->http().clearRequests();
    marcar(t.id);
    clicar("btnAtivarServerOnLine");
    QTRY_COMPARE(Mensagens::recorded(), QStringList{QStringLiteral("Crie um Dispositivo antes de tentar ativa-lo!")});
    QCOMPARE(t.sim->http().count(QStringLiteral("set_configuration.fcgi")), 0);

    // Created: a new devices object pointing at the on-line server, kept and registered.
    Mensagens::startRecording();
    clicar("btnAdicionarDispAdicionados");
    QTRY_VERIFY(memo("mmRespostaSol").contains(QStringLiteral("REGISTRADO SERVER ON LINE")));
    QCOMPARE(Mensagens::recorded(), QStringList{QStringLiteral("Confirma a inclusão do Dispositivo?")});
    const QList<Json> devs = t.sim->devices();
    QCOMPARE(devs.size(), 2);
    const QString id = QString::number(devs.last()["id"].get<qint64>());
    QCOMPARE(QString::fromStdString(devs.last()["name"].get<std::string>()), QStringLiteral("Sorvend Server"));
    QCOMPARE(QString::fromStdString(devs.last()["ip"].get<std::string>()), QStringLiteral("127.0.0.1:%1").arg(m_cenario.portaOn));
    QCOMPARE(coluna(t.id, "CD_ATIVA_SER_OL_CTRLID_EQP"), id);
    QCOMPARE(t.sim->config(QStringLiteral("online_client"), QStringLiteral("server_id")), id);
    QVERIFY(memo("mmRespostaSol").contains(QStringLiteral("Ativação Server ON-Line Atualizada!")));

    // Registered again from what the database keeps.
    t.sim->setConfig(QStringLiteral("online_client"), QStringLiteral("server_id"), QString());
    clicar("btnAtivarServerOnLine");
    QTRY_COMPARE(t.sim->config(QStringLiteral("online_client"), QStringLiteral("server_id")), id);

    // Read back: four lines and a rule per devices object.
    clicar("btnLerDispAdicionados");
    QTRY_VERIFY(memo("mmRespostaSol").contains(QStringLiteral("Sorvend Server")));
    const QStringList linhas = memo("mmRespostaSol").split(QLatin1Char('\n'));
    QCOMPARE(linhas.size(), 10);
    QCOMPARE(linhas.mid(5, 5), (QStringList{id, QStringLiteral("Sorvend Server"), QStringLiteral("127.0.0.1:%1").arg(m_cenario.portaOn),
                                            QString(), QStringLiteral("------------------------")}));
}

void TstControlIdConfigurador::modoEIdentificacaoLocal()
{
    ControlIdSim &t = sim(ControlIdCenario::kCatraca);
    marcar(ControlIdCenario::kCatraca);
    struct Caso {
        const char *botao, *nome, *valor, *linha;
    };
    const Caso casos[] = {
        {"btnDesativarModoOnLine", "online", "1", "ON LINE ATIVADO"},
        {"btnAtivaModoOnLine", "online", "0", "ON LINE DESATIVADO"},
        {"btnDesativaIdentLocal", "local_identification", "0", "IDENTIFICAÇÃO LOCAL DESATIVADA"},
        {"btnAtivaIdentLocal", "local_identification", "1", "IDENTIFICAÇÃO LOCAL ATIVADA"},
    };
    for (const Caso &c : casos) {
        t.setConfig(QStringLiteral("general"), QLatin1String(c.nome), QStringLiteral("x"));
        clicar(c.botao);
        QTRY_COMPARE(t.config(QStringLiteral("general"), QLatin1String(c.nome)), QLatin1String(c.valor));
        QTRY_COMPARE(memo("mmRespostaSol"), QString::fromUtf8(c.linha));
        QTRY_VERIFY(!conf()->maquina()->ocupado());
    }
}

void TstControlIdConfigurador::buscarConfiguracoes_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QStringList>("cabecalhos");
    QTest::addColumn<int>("valoresGeral");
    const QString g = QStringLiteral("------------- GENERAL --------------"), m = QStringLiteral("------------- mifare ---------------"),
                  s = QStringLiteral("------------- sec_box --------------"), a = QStringLiteral("-------------- alarm ---------------"),
                  i = QStringLiteral("------------ identifier ------------"), b = QStringLiteral("-------------- bio_id --------------"),
                  o = QStringLiteral("---------- online_client -----------"), bm = QStringLiteral("------------ bio_module ------------"),
                  mo = QStringLiteral("-------------- monitor -------------"), p = QStringLiteral("----------- push_server ------------");
    QTest::newRow("8") << ControlIdCenario::kFace << QStringList{g, m, s, a, i, o, mo, p} << 10;
    QTest::newRow("9") << kFlex << QStringList{g, m, s, a, i, b, o, bm, mo} << 9;
    QTest::newRow("10") << kUhf << QStringList{g, m, s, a, i, o, mo, p} << 9;
    QTest::newRow("12") << ControlIdCenario::kCatraca << QStringList{g, m, s, a, i, b, o, bm, mo, p} << 9;
}

void TstControlIdConfigurador::buscarConfiguracoes()
{
    QFETCH(int, id);
    QFETCH(QStringList, cabecalhos);
    QFETCH(int, valoresGeral);
    ControlIdSim &t = sim(id);
    t.setConfig(QStringLiteral("general"), QStringLiteral("language"), QStringLiteral("pt_BR-%1").arg(id));
    t.http().clearRequests();
    marcar(id);
    clicar("btnBuscarConfiguracoes");
    QTRY_VERIFY(memo("mmRespostaSol").contains(QStringLiteral("language = pt_BR-%1").arg(id)));
    const QStringList linhas = memo("mmRespostaSol").split(QLatin1Char('\n'));
    QStringList vistos;
    for (const QString &l : linhas)
        if (l.startsWith(QLatin1String("---")))
            vistos << l;
    QCOMPARE(vistos, cabecalhos);
    QCOMPARE(linhas.indexOf(cabecalhos[1]) - 1, valoresGeral);
    QVERIFY(linhas.contains(QStringLiteral("request_timeout = %1").arg(t.config(QStringLiteral("monitor"), QStringLiteral("request_timeout")))));
    // Asked for by type; the SIP password (type 8) never reaches the status log.
    const Json pedido = t.bodies(QStringLiteral("get_configuration.fcgi")).value(0);
    QCOMPARE(int(pedido.size()), id == ControlIdCenario::kFace ? 11 : id == kFlex ? 9 : 10);
    QVERIFY(!memo("mStatus").contains(QStringLiteral("sip-segredo")));
    if (id == ControlIdCenario::kFace)
        QVERIFY(memo("mStatus").contains(QStringLiteral("\"password\":\"****\"")));
}

void TstControlIdConfigurador::apagarDispositivosPedeConfirmacao()
{
    ControlIdSim &t = sim(ControlIdCenario::kFace);
    const int antes = int(t.devices().size());
    QVERIFY(antes > 1);
    t.http().clearRequests();
    marcar(ControlIdCenario::kFace);
    Mensagens::setAnswers({false});
    clicar("btnApagarDispAdicionados");
    QTRY_COMPARE(Mensagens::recorded(), QStringList{QStringLiteral("Confirma a exclusão do Dispositivo?")});
    QTRY_VERIFY(!conf()->maquina()->ocupado());
    QCOMPARE(t.http().count(QStringLiteral("destroy_objects.fcgi")), 0);
    QCOMPARE(int(t.devices().size()), antes);
    Mensagens::setAnswers({true});
    clicar("btnApagarDispAdicionados");
    QTRY_VERIFY(memo("mmRespostaSol").contains(QStringLiteral("%1 DISPOSITIVOS APAGADOS EQPTO").arg(antes - 1)));
    QCOMPARE(int(t.devices().size()), 1);
}

void TstControlIdConfigurador::falhas_data()
{
    QTest::addColumn<QString>("onde");       // endpoint scripted
    QTest::addColumn<int>("resposta");       // 0 hang, 1 close, 2 500, 3 "{}", 4 empty 200, 5 non-JSON 200, 6 off, 7 other JSON
    QTest::addColumn<QString>("status");     // expected last status line
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<bool>("vermelho");
    QTest::newRow("pendurado") << "system_information" << 0 << "TIMEOUT!" << QString() << false;
    QTest::newRow("login pendurado") << "login" << 0 << "TIMEOUT!" << QString() << false;
    QTest::newRow("fechado") << "system_information" << 1 << "Post falhou com o erro" << "Erro de Comando!" << false;
    QTest::newRow("desligado") << QString() << 6 << "Post falhou com o erro" << "Erro de Comando!" << false;
    QTest::newRow("500") << "set_configuration" << 2 << R"({"error":"falhou")" << QString() << true;
    QTest::newRow("{} ao login") << "login" << 3 << "{}" << QString() << false;
    QTest::newRow("monitor recusado") << "set_configuration" << 7 << "TIMEOUT!" << QString() << false;
    QTest::newRow("200 vazio") << "system_information" << 4 << "TIMEOUT!" << QString() << false;
    QTest::newRow("200 sem JSON") << "system_information" << 5 << "TIMEOUT!" << QString() << false;
}

void TstControlIdConfigurador::falhas()
{
    QFETCH(QString, onde);
    QFETCH(int, resposta);
    QFETCH(QString, status);
    QFETCH(QString, mensagem);
    QFETCH(bool, vermelho);
    // The step machine driven on its own, with one-second time-outs.
    ConfControlIdMaquina::Prazos prazos;
    prazos.login = prazos.comando = 1;
    ConfControlIdMaquina m(m_db->db(), nullptr, prazos);
    m.Pegar_Parametros();
    m.Monta_Equipamentos();
    QStringList linhas;
    bool fundo = false;
    connect(&m, &ConfControlIdMaquina::status, this, [&](const QString &s) { linhas << s; });
    connect(&m, &ConfControlIdMaquina::fundoVermelho, this, [&] { fundo = true; });
    QSignalSpy fim(&m, &ConfControlIdMaquina::cadeiaTerminou);
    int k = 0;
    for (int i = 1; i <= m.auxRecCountEqpto(); ++i)
        if (m.equipamento(i).id == QString::number(kFlex))
            k = i;
    ControlIdSim &t = sim(kFlex);
    std::unique_ptr<ControlIdSim> desligado;
    if (resposta == 6) {
        // Nothing listens at the terminal's address any more.
        QVERIFY(m_db->exec(QStringLiteral("UPDATE EQUIPAMENTOS SET CD_PORTA_EQP = %1 WHERE ID_CODIGO_EQP = %2")
                               .arg(portaLivre(QHostAddress(m_cenario.terminal(kFlex).ip)))
                               .arg(kFlex)));
        m.Monta_Equipamentos();
    }
    const sim::SimAnswer respostas[] = {sim::SimAnswer::hang(),
                                        sim::SimAnswer::close(),
                                        sim::SimAnswer::json(R"({"error":"falhou","code":1})", 500),
                                        sim::SimAnswer::json("{}"),
                                        sim::SimAnswer::status_(200, QByteArray(), "application/json"),
                                        sim::SimAnswer::status_(200, "serial=1", "text/plain"),
                                        sim::SimAnswer::close(),   // not scripted: nothing listens
                                        sim::SimAnswer::json(R"({"erro":1})")};
    if (!onde.isEmpty())
        t.http().script(onde, respostas[resposta], resposta == 1 ? 3 : 1);   // the client tries a closed connection again
    const QString antes = t.config(QStringLiteral("monitor"), QStringLiteral("hostname"));
    m.atualizarEquipamento(k);
    QTRY_VERIFY_WITH_TIMEOUT(!fim.isEmpty(), 8000);
    QVERIFY2(linhas.last().startsWith(status), qPrintable(linhas.join(QLatin1Char('|'))));
    QCOMPARE(Mensagens::recorded(), mensagem.isEmpty() ? QStringList() : QStringList{mensagem});
    QCOMPARE(fundo, vermelho);
    QVERIFY(!m.ocupado());
    if (resposta == 7)
        QVERIFY(linhas.contains(QStringLiteral("ERRO! ATUALIZAÇÃO MONITOR OFF LINE!")));
    // Nothing after the failed step reached the terminal's push settings or the database.
    if (onde == QLatin1String("system_information"))
        QCOMPARE(t.config(QStringLiteral("monitor"), QStringLiteral("hostname")), antes);
    t.http().clearScript();
    if (resposta == 6) {
        QVERIFY(m_db->exec(QStringLiteral("UPDATE EQUIPAMENTOS SET CD_PORTA_EQP = %1 WHERE ID_CODIGO_EQP = %2")
                               .arg(t.http().port())
                               .arg(kFlex)));
    }
}

void TstControlIdConfigurador::botaoDuranteUmPedido()
{
    // A press while a request is in flight is dropped and leaves the running chain as it was.
    ControlIdSim &t = sim(kFlex);
    t.http().clearRequests();
    t.http().script(QStringLiteral("system_information"), sim::SimAnswer::hang());
    ConfControlIdMaquina::Prazos prazos;
    prazos.comando = 1;
    ConfControlIdMaquina m(m_db->db(), nullptr, prazos);
    m.Monta_Equipamentos();
    int k = 0;
    for (int i = 1; i <= m.auxRecCountEqpto(); ++i)
        if (m.equipamento(i).id == QString::number(kFlex))
            k = i;
    QSignalSpy fim(&m, &ConfControlIdMaquina::cadeiaTerminou);
    m.atualizarEquipamento(k);
    QTRY_COMPARE(t.http().count(QStringLiteral("system_information.fcgi")), 1);
    m.Valida_Device_Checked(QStringLiteral("ATIVAMODOOL"), k);
    m.atualizarEquipamento(k);
    QCOMPARE(m.auxProxRotina(), QStringLiteral("INFOEQPTO"));
    QTRY_VERIFY_WITH_TIMEOUT(!fim.isEmpty(), 5000);
    QCOMPARE(t.http().count(QStringLiteral("login.fcgi")), 1);
    QCOMPARE(t.http().count(QStringLiteral("set_configuration.fcgi")), 0);
    QVERIFY(Mensagens::recorded().isEmpty());
    t.http().clearScript();
    // No ticked equipment: the message, and nothing sent.
    t.http().clearRequests();
    m.atualizarEquipamento(0);
    m.Valida_Device_Checked(QStringLiteral("PEGACONFIG"), 0);
    QCOMPARE(Mensagens::recorded(),
             (QStringList{QStringLiteral("Escolha um equipamento antes!"), QStringLiteral("Nenhum equipamento foi escolhido")}));
    QCOMPARE(t.http().count(), 0);
}

void TstControlIdConfigurador::fechaPelaJanelaDoDriver()
{
    QPointer<QWidget> c = conf();
    QVERIFY(c);
    c->close();
    // Closing only asks: the driver window frees it on its own timer.
    QVERIFY(c);
    QTRY_VERIFY(!c);
    QVERIFY(!conf());
}

void TstControlIdConfigurador::pontaAPonta()
{
    // The face terminal set up by the configurator, then the real monitor on the ports it was given.
    ControlIdSim &face = sim(ControlIdCenario::kFace);
    face.reset();
    marcar(ControlIdCenario::kFace);
    clicar("btnAtualizarEquipamento");
    QTRY_VERIFY_WITH_TIMEOUT(!Mensagens::recorded().isEmpty(), 10000);
    Mensagens::startRecording();
    clicar("btnAdicionarDispAdicionados");
    QTRY_VERIFY(memo("mmRespostaSol").contains(QStringLiteral("REGISTRADO SERVER ON LINE")));
    QTRY_VERIFY(!conf()->maquina()->ocupado());
    clicar("btnDesativarModoOnLine");
    QTRY_COMPARE(face.config(QStringLiteral("general"), QStringLiteral("online")), QStringLiteral("1"));
    QTRY_VERIFY(!conf()->maquina()->ocupado());

    // The in-process window gives its ports back before the monitor takes them.
    delete m_janela.data();
    QTRY_VERIFY(!m_janela);
    MonitorProcess monitor;
    QVERIFY(monitor.ok());
    monitor.setInstallSetting(Instalacao::ChaveEmail, QStringLiteral("chave-do-teste"));
    QVERIFY2(monitor.start(m_db->dataSource(), m_bus), "the monitor did not start");
    // Ready once both of its servers answer the terminal.
    auto pronto = [&] {
        auto a = face.post(kLocal, m_cenario.portaOn, "/device_is_alive.fcgi", "application/json", "{}", 1000);
        auto b = face.post(kLocal, m_cenario.portaOff, "/api/notification/door", "application/json", "{\"door\":{}}", 1000);
        QTest::qWaitFor([&] { return a->terminado && b->terminado; }, 2000);
        return a->status == 200 && b->status == 200;
    };
    QTRY_VERIFY_WITH_TIMEOUT(pronto(), 30000);

    // An access the terminal logs is pushed where it was pointed, and filed.
    const int antes = [&] {
        QSqlQuery q(m_db->db());
        q.exec(QStringLiteral("SELECT COUNT(*) FROM PASSAGEM WHERE ID_CODIGO_PES_PAS = 15"));
        return q.next() ? q.value(0).toInt() : -1;
    }();
    std::shared_ptr<ControlIdSim::Envio> push =
        face.logAccess(face.accessLogValues(0, agora(), 7, QStringLiteral("15"), ControlIdCenario::kCartaoOk));
    QVERIFY(push);
    QTRY_VERIFY_WITH_TIMEOUT(push->terminado, 10000);
    QCOMPARE(push->status, 200);
    auto contar = [&] {
        QSqlQuery q(m_db->db());
        q.exec(QStringLiteral("SELECT COUNT(*) FROM PASSAGEM WHERE ID_CODIGO_PES_PAS = 15"));
        return q.next() ? q.value(0).toInt() : -1;
    };
    // Filed by the rules engine once the driver hands the event over: allow for a loaded machine.
    QTRY_VERIFY_WITH_TIMEOUT(contar() > antes, 30000);

    // An identification asked of the on-line server the terminal now holds is answered.
    face.clearActuations();
    std::shared_ptr<ControlIdSim::Envio> id =
        face.identifyOnline(formIdentificacao(face.deviceId(), "15", ControlIdCenario::kCartaoOk, agora() + 60),
                            "/new_card.fcgi", 15000);
    QVERIFY(id);
    QTRY_VERIFY_WITH_TIMEOUT(id->terminado, 16000);
    QCOMPARE(id->status, 200);
    QTRY_VERIFY(!face.actuations().isEmpty());
    QCOMPARE(face.actuations().first().evento, 7);
    monitor.stop();
}

QTEST_MAIN(TstControlIdConfigurador)
#include "tst_controlid_configurador.moc"
