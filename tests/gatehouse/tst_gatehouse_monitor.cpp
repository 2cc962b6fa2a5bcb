// The live monitor on the real road: a tag at the Guarita module, the monitor's driver and
// rules engine, the decision on the bus, the card. Then decisions of every kind on the real
// bus: unknown credentials, panic, parking release, the column of 30.
#include "Portaria.h"
#include "LigacaoMonitor.h"
#include "TVelmorMonitorar.h"

#include "Json.h"

#include <QCheckBox>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

using namespace velmor;
using namespace velmor::test;

class TstGatehouseMonitor : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { p.fechar(16); }
    void init()
    {
        Mensagens::clear();
        popups.clear();
    }
    void tagNoModuloChegaAoCartao();
    void fotoNovaDeMembro();
    void semPopup_data();
    void semPopup();
    void trintaCartoes();
    void panico();
    void liberacaoDeVaga();

private:
    // A decision as the rules engine broadcasts it ("json" first), sent by a peer on the bus.
    void decisao(const QString &critica, const QString &cor, const QString &pessoa, const QString &nome,
                 const QString &tipo = QStringLiteral("P"));
    Portaria p;
    OuvinteBus peer;
    TVelmorMonitorar *m = nullptr;
    QList<QStringList> popups;
    QStringList sons;
    QTemporaryDir fotos;
    QImage fotoJoao;
};

void TstGatehouseMonitor::decisao(const QString &critica, const QString &cor, const QString &pessoa,
                                  const QString &nome, const QString &tipo)
{
    QJsonObject o{{"cd_critica", critica},       {"ds_critica", QStringLiteral("CRITICA ") + critica},
                  {"cd_critica_cor", cor},       {"nm_pessoa_pes", nome},
                  {"id_codigo_pes", pessoa},     {"id_codigo_uni", "901"},
                  {"cd_unidade1_pes", "101"},    {"cd_unidade2_pes", "A"},
                  {"cd_unidade3_pes", ""},       {"evento_cd_tp_pessoa", tipo},
                  {"evento_tp_pessoa", "MORADOR"}, {"ds_posicao_eqp", "PORTAO 1"},
                  {"tp_acesso_es_eqp_str", "ENTRADA"}, {"evento_hora", "10:00:00"},
                  {"evento_serial", "ABC123"},   {"id_codigo_eqp", "911"},
                  {"evento_rele", "1"},          {"id_codigo_foto_vis", "0"}};
    const QByteArray corpo = QJsonDocument(o).toJson(QJsonDocument::Compact);
    peer.enviar(QStringLiteral("{\"json\":\"0002\",\"client\":\"A\",") + QString::fromUtf8(corpo.mid(1)));
}

void TstGatehouseMonitor::initTestCase()
{
    Mensagens::startRecording();
    TVelmorMonitorar::lancador() = [this](const QString &, const QStringList &a) {
        popups << a;
        return true;
    };
    TVelmorMonitorar::som() = [this](const QString &f) { sons << f; };
    QString erro;
    QVERIFY2(p.iniciar(QStringLiteral("gatehouse_monitor"), QStringLiteral("127.0.0.22"), &erro), qPrintable(erro));
    // Photos of the resident and of one other member of the unit; an inactive member.
    fotoJoao = QImage(40, 50, QImage::Format_RGB32);
    fotoJoao.fill(QColor(200, 30, 40));
    QVERIFY(fotoJoao.save(fotos.filePath(QStringLiteral("10.jpg")), "JPG", 100));
    QImage outra(40, 50, QImage::Format_RGB32);
    outra.fill(Qt::blue);
    QVERIFY(outra.save(fotos.filePath(QStringLiteral("12.jpg")), "JPG", 100));
    QVERIFY(p.sql(QStringLiteral("SET SESSION sql_mode = ''")));
    QVERIFY(p.sql(QStringLiteral("INSERT INTO PESSOA (ID_CODIGO_PES, ID_CODIGO_UNI_PES, NM_PESSOA_PES, CD_STATUS_PES) "
                                 "VALUES (12, 901, 'ANA MORADORA', 'ATIVO')")));
    QVERIFY(p.sql(QStringLiteral("SET SESSION sql_mode = DEFAULT")));
    QVERIFY(p.sql(QStringLiteral("UPDATE PARAMETROS SET NR_TEMPO_EXIBE_MON_PAR = 5, DS_UNIDADE1_PAR = 'Apto', "
                                 "DS_UNIDADE2_PAR = 'Bloco', DS_UNIDADE3_PAR = 'xxxx', DS_DIR_FOTOS_PES_PAR = '%1/'")
                      .arg(fotos.path())));
    QVERIFY(p.form->Parametros());
    QTRY_VERIFY_WITH_TIMEOUT(p.sim.conectado1() && p.sim.conectado2(), 20000);
    m = p.abrir<TVelmorMonitorar>(16);
    QVERIFY(m);
    QTRY_VERIFY_WITH_TIMEOUT(m->monitor()->verde(), 10000);
    QVERIFY(peer.conectar(p.barramento));
}

// The resident's remote control at the module: card 1 takes the decision with its colour,
// the photo from the file, the unit's active members, and the pop-up its eight arguments.
void TstGatehouseMonitor::tagNoModuloChegaAoCartao()
{
    const QDateTime t0(QDate::currentDate(), QTime(QTime::currentTime().hour() < 23 ? QTime::currentTime().hour() : 22, 0));
    p.sim.enviar1(sim::GuaritaSim::quadroEvento(0, 1, GuaritaCenario::kCan, GuaritaCenario::kSerialOk, 2, t0));
    QTRY_COMPARE_WITH_TIMEOUT(m->contador(), 1, 15000);
    QCOMPARE(m->slot(1).at(25), QStringLiteral("OK"));
    QCOMPARE(m->nomeCartao(1)->text(), QStringLiteral("JOAO MORADOR"));
    QCOMPARE(m->corCartao(1), QColor(Qt::black)); // granted: the theme's neutral colour
    QCOMPARE(m->corBanda(), QColor(Qt::green));
    QCOMPARE(m->rotulo(QStringLiteral("lbUnidade"))->text(), QStringLiteral("Apto 101 Bloco A "));
    const QImage mostrada = m->fotoCartao(1)->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(mostrada, QImage(fotos.filePath(QStringLiteral("10.jpg"))).convertToFormat(QImage::Format_RGB32));
    QStringList membros;
    for (int k = 1; k <= 3; ++k)
        membros << m->nomeFamilia(k)->toPlainText();
    membros.sort();
    QCOMPARE(membros, (QStringList{QString(), "ANA MORADORA", "JOAO MORADOR"}));
    QCOMPARE(popups.size(), 1);
    const QStringList a = popups.first();
    QCOMPARE(a.size(), 8);
    QCOMPARE(a.at(0), QStringLiteral("S"));
    QCOMPARE(a.at(1), m->slot(1).at(21));
    QCOMPARE(a.at(3), fotos.path() + QStringLiteral("/10.JPG"));
    QCOMPARE(a.at(4), QStringLiteral("JOAO MORADOR"));
    QCOMPARE(a.at(5), QStringLiteral("Apto 101 Bloco A "));
    QCOMPARE(a.at(6), QStringLiteral("PORTAO 2")); // relay 2 of the receiver
    QCOMPARE(a.at(7), QStringLiteral("5"));
}

// A member's photo taken anew shows on the next event of the unit, the window still open.
void TstGatehouseMonitor::fotoNovaDeMembro()
{
    const auto corDaAna = [this] {
        for (int k = 1; k <= 20; ++k)
            if (m->nomeFamilia(k)->toPlainText() == QLatin1String("ANA MORADORA")) {
                const QImage i = m->fotoFamilia(k)->pixmap().toImage();
                return i.isNull() ? QColor() : i.pixelColor(i.width() / 2, i.height() / 2);
            }
        return QColor();
    };
    const int antes = m->contador();
    decisao(QStringLiteral("OK"), QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("JOAO MORADOR"));
    QTRY_COMPARE(m->contador(), antes + 1);
    QVERIFY2(corDaAna().blue() > 200 && corDaAna().green() < 60, qPrintable(corDaAna().name()));

    QImage nova(40, 50, QImage::Format_RGB32);
    nova.fill(Qt::green);
    const QString arquivo = fotos.filePath(QStringLiteral("12.jpg"));
    QVERIFY(nova.save(arquivo, "JPG", 100));
    QFile f(arquivo);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    f.close();
    decisao(QStringLiteral("OK"), QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("JOAO MORADOR"));
    QTRY_COMPARE(m->contador(), antes + 2);
    QVERIFY2(corDaAna().green() > 200 && corDaAna().blue() < 60, qPrintable(corDaAna().name()));
}

// Unknown credentials and the screen's own notices start no pop-up; neither does a display time 0.
void TstGatehouseMonitor::semPopup_data()
{
    QTest::addColumn<QString>("critica");
    QTest::addColumn<int>("tempo");
    QTest::addColumn<QString>("nome");
    QTest::newRow("DD") << "DD" << 5 << "Dispositivo acionado = ABC123";
    QTest::newRow("LM") << "LM" << 5 << "JOAO MORADOR";
    QTest::newRow("tempo 0") << "OK" << 0 << "JOAO MORADOR";
}

void TstGatehouseMonitor::semPopup()
{
    QFETCH(QString, critica);
    QFETCH(int, tempo);
    QFETCH(QString, nome);
    QVERIFY(p.sql(QStringLiteral("UPDATE PARAMETROS SET NR_TEMPO_EXIBE_MON_PAR = %1").arg(tempo)));
    QVERIFY(p.sql(QStringLiteral("UPDATE EQUIPAMENTOS SET IC_GRAVA1_DD_EQP = 'S' WHERE ID_CODIGO_EQP = 911")));
    QVERIFY(p.form->Parametros());
    const int antes = m->contador();
    decisao(critica, QStringLiteral("4"), QStringLiteral("10"), QStringLiteral("JOAO MORADOR"));
    QTRY_COMPARE(m->contador(), antes + 1);
    QCOMPARE(m->nomeCartao(1)->text(), nome);
    QCOMPARE(m->corCartao(1), QColor(Qt::blue));
    QVERIFY(popups.isEmpty());
    QVERIFY(p.sql(QStringLiteral("UPDATE PARAMETROS SET NR_TEMPO_EXIBE_MON_PAR = 5")));
    QVERIFY(p.form->Parametros());
    // With the box ticked, an unknown credential leaves the window as it was.
    m->naoExibirDesconhecido()->setChecked(true);
    decisao(QStringLiteral("DD"), QStringLiteral("2"), QStringLiteral("0"), QString());
    decisao(QStringLiteral("OK"), QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("JOAO MORADOR"));
    QTRY_COMPARE(m->contador(), antes + 2);
    QCOMPARE(m->slot(2).at(0), QString::number(antes + 1));
    m->naoExibirDesconhecido()->setChecked(false);
}

// The 31st event pushes the oldest out; card 1 always holds the newest.
void TstGatehouseMonitor::trintaCartoes()
{
    m->limparEventos();
    const int antes = m->contador();
    for (int i = 1; i <= 31; ++i)
        decisao(QStringLiteral("OK"), QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("MORADOR %1").arg(i));
    QTRY_COMPARE_WITH_TIMEOUT(m->contador(), antes + 31, 15000);
    QCOMPARE(m->nomeCartao(1)->text(), QStringLiteral("MORADOR 31"));
    QCOMPARE(m->nomeCartao(30)->text(), QStringLiteral("MORADOR 2"));
    QCOMPARE(m->slot(30).at(0), QString::number(antes + 2));
}

// A panic opens its tab with the person and sounds; "Desligar Alarme" closes the row and the
// module's panic through the driver; with the bus down the row closes and nothing is sent.
void TstGatehouseMonitor::panico()
{
    QVERIFY(p.sql(QStringLiteral("INSERT INTO CONTROLE_PANICO (ID_CODIGO_PES_CTP, ID_CODIGO_EQP_CTP, TS_EVENTO_CTP, "
                                 "NR_RELE_CTP, CD_STATUS_CTP) VALUES (10, 911, NOW(), 1, 'ATIVO'), (10, 911, NOW(), 1, 'ATIVO')")));
    sons.clear();
    decisao(QStringLiteral("PI"), QStringLiteral("3"), QStringLiteral("10"), QStringLiteral("JOAO MORADOR"));
    QTRY_COMPARE(m->abas()->currentIndex(), 1);
    QCOMPARE(sons.size(), 1);
    QVERIFY(sons.first().endsWith(QLatin1String("Suporte/Sons/DingDong.wav")));
    QCOMPARE(m->rotulo(QStringLiteral("lbNomePanico"))->text(), QStringLiteral("JOAO MORADOR"));
    QCOMPARE(m->rotulo(QStringLiteral("lbLocalPanico"))->text(), QStringLiteral("PORTAO 1"));
    QVERIFY(m->desligarAlarme()->isEnabled());
    const QString id = m->rotulo(QStringLiteral("lbId_Codigo_Ctp"))->text();
    QCOMPARE(id, p.valor(QStringLiteral("SELECT MAX(ID_CODIGO_CTP) FROM CONTROLE_PANICO")));
    const int cancelados = p.sim.panicosCancelados;
    m->desligarAlarme()->click();
    QCOMPARE(p.valor(QStringLiteral("SELECT CONCAT(CD_STATUS_CTP, '/', CD_CLIENT_CLOSE_CTP, '/', CD_USU_ULT_ATU_CTP) "
                                    "FROM CONTROLE_PANICO WHERE ID_CODIGO_CTP = ") + id),
             QStringLiteral("INATIVO/2/4"));
    QTRY_COMPARE_WITH_TIMEOUT(p.sim.panicosCancelados, cancelados + 1, 10000);
    // The next active panic is shown.
    QVERIFY(m->rotulo(QStringLiteral("lbId_Codigo_Ctp"))->text() != id);
    QVERIFY(m->desligarAlarme()->isEnabled());

    m->monitor()->parar();
    QTRY_VERIFY(!m->monitor()->verde());
    m->desligarAlarme()->click();
    QCOMPARE(Mensagens::recorded(), QStringList{QStringLiteral("Sem conexão com Controlador Monitor!")});
    QCOMPARE(p.valor(QStringLiteral("SELECT COUNT(*) FROM CONTROLE_PANICO WHERE CD_STATUS_CTP = 'ATIVO'")),
             QStringLiteral("0"));
    QTest::qWait(500);
    QCOMPARE(p.sim.panicosCancelados, cancelados + 1);
    m->monitor()->iniciar();
    QTRY_VERIFY_WITH_TIMEOUT(m->monitor()->verde(), 10000);
}

// A parking release from a "PV" card lowers the count once and logs it, in one go; another
// critique asks first; a unit with no occupied space changes nothing.
void TstGatehouseMonitor::liberacaoDeVaga()
{
    QVERIFY(p.sql(QStringLiteral("UPDATE UNIDADES SET QT_VAGAS_OCUPADA_UNI = 1 WHERE ID_CODIGO_UNI = 901")));
    QVERIFY(p.sql(QStringLiteral("UPDATE DISPOSITIVOS SET IC_ULT_SENTIDO_VAGA_DSP = 'E'")));
    const int antes = m->contador();
    decisao(QStringLiteral("PV"), QStringLiteral("2"), QStringLiteral("10"), QStringLiteral("JOAO MORADOR"));
    QTRY_COMPARE(m->contador(), antes + 1);
    Mensagens::setAnswers({true});
    QTest::mouseClick(m->cartao(1), Qt::LeftButton);
    QCOMPARE(Mensagens::recorded(), QStringList{QStringLiteral("Deseja liberar uma vaga para : JOAO MORADOR?")});
    QCOMPARE(p.valor(QStringLiteral("SELECT QT_VAGAS_OCUPADA_UNI FROM UNIDADES WHERE ID_CODIGO_UNI = 901")), QStringLiteral("0"));
    QCOMPARE(p.valor(QStringLiteral("SELECT CONCAT(COUNT(*), '/', MAX(SG_CRITICA_CRT_LLV), '/', MAX(CD_USU_CAD_LLV)) FROM "
                                    "LOG_LIBERACAO_VAGA WHERE ID_CODIGO_PES_LLV = 10")),
             QStringLiteral("1/PV/4"));
    QCOMPARE(p.valor(QStringLiteral("SELECT IC_ULT_SENTIDO_VAGA_DSP FROM DISPOSITIVOS WHERE ID_CODIGO_DSP = 20")),
             QStringLiteral("A"));
    // Nothing occupied: no change, no log row.
    Mensagens::clear();
    Mensagens::setAnswers({true});
    m->liberarVaga(1);
    QCOMPARE(p.valor(QStringLiteral("SELECT COUNT(*) FROM LOG_LIBERACAO_VAGA")), QStringLiteral("1"));
    // Another critique asks the extra question first; No ends there.
    decisao(QStringLiteral("OK"), QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("JOAO MORADOR"));
    QTRY_COMPARE(m->contador(), antes + 2);
    Mensagens::clear();
    Mensagens::setAnswers({false});
    m->liberarVaga(1);
    QCOMPARE(Mensagens::recorded().size(), 1);
    QVERIFY(Mensagens::recorded().first().startsWith(QStringLiteral("Este acesso não se refere a Pass Back de Vaga")));
}

QTEST_MAIN(TstGatehouseMonitor)
#include "tst_gatehouse_monitor.moc"
