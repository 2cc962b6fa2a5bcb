// The rules engine end to end: a driver sends events to the real rules server over a socket,
// the engine decides them against the private database, and a bus listener receives what it
// broadcasts. Each scenario checks the "0002", the recorded row and the side effects.
#include "RegrasTeste.h"

#include "Db.h"
#include "GravaLog.h"
#include "Json.h"
#include "MotorRegras.h"
#include "NewDatabase.h"
#include "NucleoRegras.h"
#include "RegrasDados.h"
#include "RequestQueue.h"
#include "ServidorRegras.h"
#include "TestDb.h"
#include "TestSupport.h"
#include "VelmorRegra.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <thread>

using namespace velmor;
using namespace velmor::test;
using velmor::regras::NucleoRegras;

namespace {

const QString kSegunda = QStringLiteral("06/01/2025");  // a Monday
const QString kDomingo = QStringLiteral("05/01/2025");  // a Sunday
const QString kHora = QStringLiteral("10:00:00");

QString m1(const QString &evento, const QString &pes, const QString &eqp, const QString &dsp, const QString &serial,
           const QString &rele, const QString &pre = QStringLiteral("OK"), const QString &data = kSegunda,
           const QString &hora = kHora, const QString &troca = QString(), const QString &origem = QString())
{
    return Json_0001(evento, pes, eqp, dsp, serial, data, hora, rele, pre, troca, origem);
}

QString m17(const QString &vis, const QString &eqp, const QString &rele, const QString &online)
{
    return Json_0017(QStringLiteral("A"), QStringLiteral("CARTAO7"), vis, eqp, rele, online, kSegunda, kHora);
}

QString m22(const QString &exibe, const QString &evento, const QString &pes, const QString &eqp, const QString &dsp,
            const QString &serial, const QString &rele, const QString &tp, const QString &atua = QStringLiteral("N"))
{
    return Json_0022(exibe, evento, pes, eqp, dsp, serial, kSegunda, kHora, rele, tp, QStringLiteral("1"),
                     QStringLiteral("N"), atua, QStringLiteral("N"));
}

// Runs f with the rules window's engine on its thread and waits for it, taking the signals
// that come meanwhile.
template <typename F>
void noMotor(regras::VelmorRegra &w, F f)
{
    std::atomic<bool> feito{false};
    w.noMotor([&f, &feito](NucleoRegras &n) {
        f(n);
        feito = true;
    });
    QVERIFY(QTest::qWaitFor([&feito] { return feito.load(); }, 20000));
}

QString chave(const QString &msg, const QString &k)
{
    return Pega_Execucao(QString(), msg, k);
}

} // namespace

class TstRegras : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<BarramentoTeste> m_bus;
    std::unique_ptr<NucleoRegras> m_nucleo;
    std::unique_ptr<DriverTeste> m_driver;
    quint16 m_portaRegras = 0;
    qlonglong m_maxPas = 0, m_maxPad = 0;
    int m_marcas = 0;

    QString valor(const QString &sql)
    {
        QSqlQuery q(m_db->db());
        if (!q.exec(sql) || !q.next())
            return QStringLiteral("<sem linha>");
        const QVariant v = q.value(0);
        return v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
    }

    void executar(const QStringList &sqls)
    {
        QString erro;
        QVERIFY2(executarLeniente(*m_db, sqls, &erro), qPrintable(erro));
    }

    void marcar()
    {
        m_maxPas = valor(QStringLiteral("SELECT COALESCE(MAX(ID_CODIGO_PAS), 0) FROM PASSAGEM")).toLongLong();
        m_maxPad = valor(QStringLiteral("SELECT COALESCE(MAX(ID_CODIGO_PAD), 0) FROM PASSAGEM_DIVERSOS")).toLongLong();
    }

    // The rows recorded since marcar(): "P:<critique>" in PASSAGEM, "D:<critique>" in
    // PASSAGEM_DIVERSOS.
    QStringList registros()
    {
        QStringList r;
        QSqlQuery q(m_db->db());
        q.exec(QStringLiteral("SELECT CD_CRITICA_PAS FROM PASSAGEM WHERE ID_CODIGO_PAS > %1 ORDER BY ID_CODIGO_PAS")
                   .arg(m_maxPas));
        while (q.next())
            r << QStringLiteral("P:") + QString::fromUtf8(q.value(0).toByteArray());
        q.exec(QStringLiteral("SELECT CD_CRITICA_PAD FROM PASSAGEM_DIVERSOS WHERE ID_CODIGO_PAD > %1 "
                              "ORDER BY ID_CODIGO_PAD").arg(m_maxPad));
        while (q.next())
            r << QStringLiteral("D:") + QString::fromUtf8(q.value(0).toByteArray());
        return r;
    }

    // Sends one message on a channel, then a marker event; returns every message the engine
    // sent before the marker's decision (the engine runs its events one at a time, in order).
    QStringList rodar(const QString &canal, const QString &mensagem)
    {
        m_bus->limpar();
        if (canal == u"barramento") {
            // The bus and the rules server are two connections: let the bus message arrive
            // before the marker.
            m_bus->enviar(mensagem);
            QTest::qWait(300);
        } else
            m_driver->enviar(mensagem);
        return ateMarca();
    }

    // Sends a marker event and returns every message the engine sent before its decision: the
    // engine decides one event at a time, in order, so nothing sent before it is still to come.
    QStringList ateMarca()
    {
        const QString serial = QStringLiteral("MARCA%1").arg(++m_marcas);
        // A critique without a CRITICAS row: shown, never recorded.
        m_driver->enviar(Json_0018(QStringLiteral("A"), QStringLiteral("0"), QStringLiteral("X"), serial,
                                   QStringLiteral("901"), QStringLiteral("901"), QStringLiteral("1"),
                                   QStringLiteral("ZZ"), QStringLiteral("OFF"), kSegunda + QLatin1Char(' ') + kHora));
        QStringList antes;
        QDeadlineTimer prazo(10000);
        while (!prazo.hasExpired()) {
            QTest::qWait(2);
            for (qsizetype i = 0; i < m_bus->linhas().size(); ++i) {
                const QString t = m_bus->linhas()[i].texto;
                if (chave(t, QStringLiteral("evento_serial")) == serial) {
                    for (qsizetype j = 0; j < i; ++j)
                        antes << m_bus->linhas()[j].texto;
                    m_bus->limpar();
                    return antes;
                }
            }
        }
        qWarning("the marker's decision never arrived");
        return {QStringLiteral("<sem marca>")};
    }

    // Runs `trabalho` on a second connection to the test database, in a thread of its own (a
    // writer racing the engine). `fim`, when given, is set once the work is over or the
    // connection failed, so a waiting caller never hangs.
    template <typename F>
    static std::thread emOutraConexao(const QString &origem, const QString &nome, F trabalho,
                                      std::atomic<bool> *fim = nullptr)
    {
        return std::thread([origem, nome, trabalho, fim]() mutable {
            {
                QSqlDatabase c = QSqlDatabase::cloneDatabase(origem, nome);
                if (c.open()) {
                    QSqlQuery q(c);
                    trabalho(q);
                }
            }
            if (fim)
                *fim = true;
            QSqlDatabase::removeDatabase(nome);
        });
    }

    static QString primeira(const QStringList &msgs, const QString &codigo)
    {
        for (const QString &m : msgs)
            if (chave(m, QStringLiteral("json")) == codigo)
                return m;
        return {};
    }

private slots:
    void initTestCase()
    {
        AppLog::resetForTests();
        AppLog::setPopupLauncher([](const QString &, const QStringList &) { return true; });
        AppLog::start();
        m_db = std::make_unique<TestDatabase>(QStringLiteral("regras"));
        QVERIFY2(m_db->ok(), qPrintable(m_db->error()));
        QString erro;
        QVERIFY2(schema::createNewDatabase(m_db->db(), QStringLiteral("Senha#Teste1"), &erro), qPrintable(erro));
        m_bus = std::make_unique<BarramentoTeste>();
        m_portaRegras = portaLivre();
        QVERIFY2(criarCenario(*m_db, m_bus->porta(), m_portaRegras, &erro), qPrintable(erro));

        regras::IntervalosRegras intervalos;
        intervalos.conexaoMonitorMs = 100;
        intervalos.primeiraDistribuicaoMs = 3600 * 1000;
        // Events queued behind each other share a batch however slow a loaded machine decides
        // them: the batch closes when the queue runs dry, not on the clock.
        intervalos.loteMaxMs = 60000;
        m_nucleo = std::make_unique<NucleoRegras>(m_db->db(), nullptr, intervalos);
        m_nucleo->setEnderecoEscuta(QHostAddress::LocalHost);
        m_nucleo->iniciar();
        QVERIFY(m_nucleo->servidorAberto());
        QVERIFY(m_bus->esperarCliente());
        QVERIFY(QTest::qWaitFor([this] { return m_nucleo->monitorConectado(); }, 5000));
        m_driver = std::make_unique<DriverTeste>();
        QVERIFY(m_driver->conectar(m_portaRegras));
    }

    void cleanupTestCase()
    {
        m_driver.reset();
        m_nucleo.reset();
        m_bus.reset();
        m_db.reset();
    }

    void init()
    {
        executar(reiniciarCenario());
        executar({QStringLiteral("DELETE FROM CONTROLE_PANICO")});
    }

    // ---- The decision roads: one event each, checked by its broadcast, record and effects ----
    void cenario_data()
    {
        QTest::addColumn<QString>("canal");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QStringList>("preparo");
        QTest::addColumn<QString>("critica");      // cd_critica of the "0002", "" for none
        QTest::addColumn<QStringList>("registro");  // rows recorded
        QTest::addColumn<QStringList>("chaves");    // key=value of the "0002"
        QTest::addColumn<QStringList>("outras");    // other messages sent ("!code": none)
        QTest::addColumn<QStringList>("efeitos");   // SQL => value

        const QString R = QStringLiteral("regras"), B = QStringLiteral("barramento");
        const QString nivel10 = QStringLiteral("SELECT IC_NIVEL_ACES1_PES FROM PESSOA WHERE ID_CODIGO_PES = 10 => ");
        const QString panico = QStringLiteral("SELECT COUNT(*) FROM CONTROLE_PANICO WHERE ID_CODIGO_PES_CTP = %1 => %2");
        const QString ultimaPas = QStringLiteral("SELECT CONCAT(ID_CODIGO_EQP_PAS, '/', NR_LEITOR_PAS, '/', "
                                                 "IC_SENTIDO_PAS, '/', TP_EVENTO_PAS, '/', IC_TIPO_PESSOA_PAS) FROM "
                                                 "PASSAGEM ORDER BY ID_CODIGO_PAS DESC LIMIT 1 => ");
        const QString entrada = QStringLiteral("UPDATE PESSOA SET IC_NIVEL_ACES1_PES = 'E' WHERE ID_CODIGO_PES = 10");
        auto L = [](std::initializer_list<const char *> l) {
            QStringList r;
            for (const char *s : l)
                r << QString::fromUtf8(s);
            return r;
        };

        // People on line.
        QTest::newRow("pessoa liberada na entrada")
            << R << m1("0", "10", "901", "20", "000020", "1") << QStringList() << "OK" << L({"P:OK"})
            << L({"nm_pessoa_pes=JOAO", "tp_acesso_es_eqp_str=Entrada", "evento_tp_pessoa=Condômino",
                  "ds_critica=ACESSO LIBERADO", "cd_critica_cor=1", "id_codigo_eqp=901", "ds_posicao_eqp=ENTRADA SOCIAL",
                  "ds_posicao_eqp_str=ENTRADA SOCIAL", "valida_on_off=ON", "cd_unidade1_pes=101", "id_codigo_pes=10",
                  "evento_hora=10:00:00", "id_codigo_foto_vis=0"})
            << QStringList()
            << QStringList{nivel10 + "E", "SELECT IC_ULT_SENTIDO_DSP FROM DISPOSITIVOS WHERE ID_CODIGO_DSP = 20 => E",
                           ultimaPas + "901/1/E/ON/P"};
        QTest::newRow("anti-passback na entrada") << R << m1("0", "10", "901", "20", "000020", "1") << QStringList{entrada}
                                                  << "PB" << L({"P:PB"}) << QStringList() << QStringList()
                                                  << QStringList{nivel10 + "E"};
        QTest::newRow("saida aceita depois da entrada")
            << R << m1("0", "10", "901", "20", "000020", "2") << QStringList{entrada} << "OK" << L({"P:OK"})
            << L({"tp_acesso_es_eqp_str=Saída"}) << QStringList() << QStringList{nivel10 + "S"};
        QTest::newRow("clonagem") << R << m1("CL", "10", "901", "20", "000020", "1") << QStringList() << "CL"
                                  << L({"P:CL"}) << QStringList() << QStringList()
                                  << QStringList{"SELECT COALESCE(IC_ULT_SENTIDO_DSP, '-') FROM DISPOSITIVOS WHERE "
                                                 "ID_CODIGO_DSP = 20 => -",
                                                 nivel10 + "A"};
        QTest::newRow("panico por evento de pessoa inativa")
            << R << m1("PI", "11", "901", "22", "000022", "1") << QStringList() << "PI" << L({"P:PI"})
            << L({"cd_critica_cor=3"}) << QStringList() << QStringList{panico.arg(11).arg(1)};
        QTest::newRow("posicao de panico com controle que aceita panico")
            << R << m1("0", "10", "901", "21", "000021", "3") << QStringList() << "PI" << L({"P:PI"}) << QStringList()
            << QStringList() << QStringList{panico.arg(10).arg(0)};
        QTest::newRow("posicao de panico com tag comum") << R << m1("0", "10", "901", "20", "000020", "3")
                                                         << QStringList() << "OK" << L({"P:OK"}) << QStringList()
                                                         << QStringList() << QStringList();
        QTest::newRow("fora da rota") << R << m1("0", "14", "901", "25", "000025", "1") << QStringList() << "FR"
                                      << L({"P:FR"}) << QStringList() << QStringList() << QStringList();
        QTest::newRow("pessoa inativa com cadastro valido")
            << R << m1("0", "11", "901", "22", "000022", "1") << QStringList() << "PN" << L({"P:PN"}) << QStringList()
            << QStringList() << QStringList();
        QTest::newRow("fora do horario no domingo")
            << R << m1("0", "13", "905", "24", "000024", "1", "OK", kDomingo) << QStringList() << "FH" << L({"P:FH"})
            << QStringList() << QStringList() << QStringList();
        QTest::newRow("dentro do horario na segunda") << R << m1("0", "13", "905", "24", "000024", "1") << QStringList()
                                                      << "OK" << L({"P:OK"}) << QStringList() << QStringList()
                                                      << QStringList();
        QTest::newRow("catraca sem origem nao checa nem guarda sentido")
            << R << m1("0", "10", "903", "20", "000020", "1") << QStringList{entrada} << "OK" << L({"P:OK"})
            << QStringList() << QStringList() << QStringList{nivel10 + "E"};
        QTest::newRow("catraca com origem reservada na origem")
            << R << m1("0", "10", "903", "20", "000020", "1", "OK", kSegunda, kHora, "1", "901") << QStringList{entrada}
            << "PB" << L({"P:PB"}) << L({"id_codigo_eqp=903", "id_eqp_troca=901", "ds_equipamento_eqp=CATRACA"})
            << QStringList() << QStringList{ultimaPas + "901/1/E/ON/P"};
        QTest::newRow("critica do driver troca a liberacao")
            << R << m1("0", "10", "901", "20", "000020", "1", "TO") << QStringList() << "TO" << L({"P:TO"})
            << QStringList() << QStringList() << QStringList{nivel10 + "A"};
        QTest::newRow("critica do driver so no broadcast de uma recusa")
            << R << m1("0", "14", "901", "25", "000025", "1", "TO") << QStringList() << "TO" << L({"P:FR"})
            << QStringList() << QStringList() << QStringList();
        QTest::newRow("critica do driver sem CRITICAS") << R << m1("0", "10", "901", "20", "000020", "1", "XX")
                                                        << QStringList() << "XX" << QStringList()
                                                        << L({"ds_critica=Não Identificado", "cd_critica_cor=2"})
                                                        << QStringList() << QStringList();
        QTest::newRow("pre-critica PD") << R << m1("0", "10", "901", "20", "000020", "1", "PD") << QStringList() << "PD"
                                        << L({"D:PD"}) << L({"nm_pessoa_pes=JOAO", "cd_status_pes=INATIVO"})
                                        << QStringList() << QStringList();
        QTest::newRow("sem dono") << R << m1("0", "", "901", "20", "000020", "1") << QStringList() << "DD" << L({"D:DD"})
                                  << L({"nm_pessoa_pes=Evento Anônimo - 000020", "valida_on_off=ON",
                                        "tp_acesso_es_eqp_str=", "id_codigo_eqt_eqp=901"})
                                  << QStringList() << QStringList();
        QTest::newRow("pessoa inexistente") << R << m1("0", "999", "901", "20", "000020", "1") << QStringList() << "DS"
                                            << L({"D:DS"}) << L({"nm_pessoa_pes="}) << QStringList() << QStringList();
        QTest::newRow("49999 ainda e pessoa") << R << m1("0", "49999", "901", "20", "000020", "1") << QStringList()
                                              << "DS" << L({"D:DS"}) << QStringList() << QStringList() << QStringList();
        QTest::newRow("pessoa inativa sem linha de decisao")
            << R << m1("0", "12", "901", "23", "000023", "1") << QStringList() << "PC" << L({"D:PC"})
            << L({"nm_pessoa_pes=PEDRO"}) << QStringList() << QStringList();
        QTest::newRow("credencial inexistente") << R << m1("0", "10", "901", "999", "000999", "1") << QStringList()
                                                << "DC" << L({"D:DC"}) << QStringList() << QStringList()
                                                << QStringList();
        QTest::newRow("unidade inativa de pessoa ativa") << R << m1("0", "15", "901", "26", "000026", "1")
                                                         << QStringList() << "DC" << L({"D:DC"}) << QStringList()
                                                         << QStringList() << QStringList();
        QTest::newRow("credencial inativa de pessoa ativa") << R << m1("0", "10", "901", "27", "000027", "1")
                                                            << QStringList() << "DC" << L({"D:DC"}) << QStringList()
                                                            << QStringList() << QStringList();
        QTest::newRow("tipo de credencial inativo") << R << m1("0", "10", "901", "30", "000030", "1") << QStringList()
                                                    << "DC" << L({"D:DC"}) << QStringList() << QStringList()
                                                    << QStringList();
        QTest::newRow("equipamento desativado nao tem excecao")
            << R << m1("0", "10", "906", "20", "000020", "1") << QStringList() << "" << QStringList() << QStringList()
            << QStringList() << QStringList();
        QTest::newRow("veiculo da credencial")
            << R << m1("0", "10", "901", "28", "000028", "1") << QStringList() << "OK" << L({"P:OK"})
            << L({"cd_placa_vei=ABC1234", "qt_vagas_uni=G12", "ds_fabricante_fbv=FIAT", "ds_modelo_mdv=UNO",
                  "ds_cor_cor=PRATA"})
            << QStringList() << QStringList();
        // A field that fails its check: refused on the screen, nothing recorded.
        QTest::newRow("dono nao numerico") << R << m1("0", "abc", "901", "20", "000020", "1") << QStringList() << "EI"
                                           << QStringList() << L({"ds_critica=EVENTO INVALIDO", "id_codigo_pes="})
                                           << QStringList() << QStringList();
        QTest::newRow("leitor fora de 1 a 4") << R << m1("0", "10", "901", "20", "000020", "5") << QStringList() << "EI"
                                              << QStringList() << L({"evento_rele=", "id_codigo_eqp=901"})
                                              << QStringList() << QStringList();
        QTest::newRow("0001 vindo do barramento") << B << m1("0", "10", "901", "20", "000020", "1") << QStringList()
                                                  << "OK" << L({"P:OK"}) << QStringList() << QStringList()
                                                  << QStringList();

        // Visitors on line.
        const QString nivelVis = QStringLiteral("SELECT IC_NIVEL_ACES1_VIS FROM VISITANTE WHERE ID_CODIGO_VIS = 50001 => ");
        QTest::newRow("visita liberada on-line")
            << R << m1("0", "50001", "901", "0", "CARTAO1", "1") << QStringList() << "OK" << L({"P:OK"})
            << L({"evento_tp_pessoa=Visita", "evento_cd_tp_pessoa=V", "id_codigo_foto_vis=77",
                  "ic_rele_secundario_eqp=N", "nm_pessoa_pes=VISITA UM", "id_codigo_pes=50001"})
            << L({"!0024"}) << QStringList{nivelVis + "E", ultimaPas + "901/1/E/ON/V"};
        QTest::newRow("50000 e visita") << R << m1("0", "50000", "901", "0", "CARTAO1", "1") << QStringList() << "DD"
                                        << L({"D:DD"}) << QStringList() << QStringList() << QStringList();
        QTest::newRow("dono 0 e visita") << R << m1("0", "0", "901", "0", "CARTAO1", "1") << QStringList() << "DD"
                                         << L({"D:DD"}) << QStringList() << QStringList() << QStringList();
        QTest::newRow("visita expirada") << R << m1("0", "50002", "901", "0", "CARTAO2", "1") << QStringList() << "VE"
                                         << L({"P:VE"}) << QStringList() << L({"!0024"}) << QStringList();
        QTest::newRow("visita expirada fora do horario")
            << R << m1("0", "50002", "905", "0", "CARTAO2", "1") << QStringList() << "FH" << L({"P:FH"})
            << QStringList() << QStringList() << QStringList();
        QTest::newRow("visita inativa") << R << m1("0", "50003", "901", "0", "CARTAO3", "1") << QStringList() << "PN"
                                        << L({"P:PN"}) << QStringList() << QStringList() << QStringList();
        QTest::newRow("documento no teclado") << R << m1("0", "", "901", "0", "XX12345678YY", "1", "TC")
                                              << QStringList() << "OK" << L({"P:OK"})
                                              << L({"id_codigo_pes=50001", "cd_placa_vei="}) << QStringList()
                                              << QStringList();
        QTest::newRow("documento desconhecido no teclado")
            << R << m1("0", "", "901", "0", "XX99999999", "1", "TC") << QStringList() << "DD" << L({"D:DD"})
            << QStringList() << QStringList() << QStringList();
        QTest::newRow("pre-critica DD de visita") << R << m1("0", "50001", "901", "0", "CARTAO1", "1", "DD")
                                                  << QStringList() << "DD" << L({"D:DD"}) << QStringList()
                                                  << QStringList() << QStringList();

        // Visitor cards "0017".
        QTest::newRow("cartao de visita na porta on-line")
            << R << m17("50001", "901", "1", "S") << QStringList() << "OK" << L({"P:OK"})
            << L({"valida_on_off=ON", "cd_placa_vei=XYZ9876", "ds_fabricante_fbv=FIAT", "qt_vagas_uni=0",
                  "evento_serial=CARTAO7", "id_codigo_pes=50001"})
            << L({"0024"}) << QStringList{nivelVis + "E"};
        QTest::newRow("cartao de visita na catraca on-line")
            << R << m17("50001", "903", "1", "S") << QStringList() << "OK" << L({"P:OK"}) << QStringList()
            << L({"!0024"}) << QStringList{nivelVis + "A"};
        QTest::newRow("cartao de visita na catraca off-line")
            << R << m17("50001", "903", "1", "N") << QStringList() << "OK" << L({"P:OK"}) << L({"valida_on_off=OFF"})
            << L({"0024"}) << QStringList();
        QTest::newRow("cartao sem visita") << R << m17("59999", "901", "1", "S") << QStringList() << "SV"
                                           << L({"D:SV"}) << QStringList() << L({"!0024"}) << QStringList();
        QTest::newRow("cartao de visita expirada") << R << m17("50002", "901", "1", "S") << QStringList() << "VE"
                                                   << L({"P:VE"}) << QStringList() << L({"!0024"}) << QStringList();
        QTest::newRow("prestador em leitor que recusa baixa")
            << R << m17("50004", "908", "1", "S") << QStringList() << "AP" << L({"P:AP"}) << QStringList()
            << L({"!0024"}) << QStringList();
        QTest::newRow("prestador baixado na saida")
            << R << m17("50004", "901", "2", "S") << QStringList() << "OK" << L({"P:OK"}) << QStringList()
            << L({"0024", "!0037"})
            << QStringList{"SELECT CONCAT(CD_STATUS_VIS, '/', IC_NIVEL_ACES1_VIS, '/', TS_SAIDA_VIS IS NOT NULL) FROM "
                           "VISITANTE WHERE ID_CODIGO_VIS = 50004 => INATIVO/S/1"};
        QTest::newRow("passback de visita na catraca")
            << R << m17("50001", "903", "1", "S")
            << QStringList{"UPDATE VISITANTE SET IC_NIVEL_ACES1_VIS = 'E' WHERE ID_CODIGO_VIS = 50001"} << "PB"
            << L({"P:PB"}) << QStringList() << L({"!0024"}) << QStringList();
        QTest::newRow("0017 no barramento e ignorado") << B << m17("50001", "901", "1", "S") << QStringList() << ""
                                                       << QStringList() << QStringList() << L({"!0024"})
                                                       << QStringList();

        // Events already decided "0022".
        const QString tpEvento = QStringLiteral("SELECT TP_EVENTO_PAS FROM PASSAGEM ORDER BY ID_CODIGO_PAS DESC LIMIT 1 => ");
        QTest::newRow("ja decidido e exibido") << R << m22("S", "OK", "10", "901", "20", "000020", "1", "P")
                                               << QStringList() << "OK" << L({"P:OK"})
                                               << L({"valida_on_off=OFF", "evento_serial=20", "nm_pessoa_pes=JOAO"})
                                               << QStringList() << QStringList{tpEvento + "ON"};
        QTest::newRow("ja decidido sem exibir") << R << m22("N", "OK", "10", "901", "20", "000020", "1", "P")
                                                << QStringList() << "" << L({"P:OK"}) << QStringList() << QStringList()
                                                << QStringList{tpEvento + "OFF"};
        QTest::newRow("credencial que o terminal nao conhece")
            << R << m22("S", "DD", "N/C", "901", "0", "ABCDEF", "1", "P") << QStringList() << "DD" << L({"D:DD"})
            << L({"id_codigo_pes=0", "valida_on_off=OFF", "evento_serial=ABCDEF"}) << L({"0035"}) << QStringList();
        QTest::newRow("giro de catraca guarda o sentido")
            << R << m22("S", "GR", "10", "903", "20", "000020", "1", "P", "S") << QStringList() << "GR" << L({"P:GR"})
            << QStringList() << QStringList() << QStringList{nivel10 + "E"};
        QTest::newRow("giro de catraca sem atuacao") << R << m22("S", "GR", "10", "903", "20", "000020", "1", "P")
                                                     << QStringList() << "GR" << L({"P:GR"}) << QStringList()
                                                     << QStringList() << QStringList{nivel10 + "A"};
        QTest::newRow("panico ja decidido nao exibido") << R << m22("N", "PI", "10", "901", "20", "000020", "1", "P")
                                                        << QStringList() << "" << L({"P:PI"}) << QStringList()
                                                        << QStringList() << QStringList{panico.arg(10).arg(1)};
        QTest::newRow("visita sai e e baixada")
            << R << m22("S", "OK", "50001", "901", "0", "CARTAO1", "2", "V") << QStringList() << "OK" << L({"P:OK"})
            << L({"id_codigo_foto_vis=77", "evento_serial=CARTAO1", "evento_tp_pessoa=Visita"}) << L({"0037"})
            << QStringList{"SELECT CD_STATUS_VIS FROM VISITANTE WHERE ID_CODIGO_VIS = 50001 => INATIVO"};
        QTest::newRow("visita desconhecida no ja decidido")
            << R << m22("S", "OK", "59999", "901", "0", "CARTAO9", "1", "V") << QStringList() << "DD" << L({"D:DD"})
            << QStringList() << QStringList() << QStringList();
        QTest::newRow("pessoa desconhecida no ja decidido")
            << R << m22("S", "OK", "999", "901", "20", "000020", "1", "P") << QStringList() << "DS" << L({"D:DS"})
            << L({"valida_on_off=OFF"}) << QStringList() << QStringList();
        QTest::newRow("tipo de pessoa desconhecido") << R << m22("S", "OK", "10", "901", "20", "000020", "1", "X")
                                                     << QStringList() << "" << QStringList() << QStringList()
                                                     << QStringList() << QStringList();

        // Events without rules "0018" and the terminal's panic "0036".
        const QString dh = kSegunda + QLatin1Char(' ') + kHora;
        QTest::newRow("0018 sem leitor") << R
                                         << Json_0018("A", "10", "P", "000020", "901", "901", "", "LM", "OFF", dh)
                                         << QStringList() << "EI" << QStringList() << QStringList() << QStringList()
                                         << QStringList();
        QTest::newRow("0018 de visita mostra anonimo")
            << R << Json_0018("A", "50001", "V", "CARTAO9", "901", "901", "1", "LM", "OFF", dh) << QStringList() << "LM"
            << L({"D:LM"}) << L({"nm_pessoa_pes=Evento Anônimo - CARTAO9", "evento_hora=10:00:00", "ic_cat_invert=N"})
            << QStringList() << QStringList();
        QTest::newRow("0018 de driver sem banco e recusado sem registro")
            << R << Json_0018("A", "0", "P", "000020", "901", "901", "2", "BD", "OFF", dh) << QStringList() << "BD"
            << QStringList() << L({"id_codigo_eqp=901", "evento_rele=2", "evento_serial=000020"}) << QStringList()
            << QStringList();
        QTest::newRow("0018 de equipamento inexistente")
            << R << Json_0018("A", "0", "X", "CARTAO9", "999", "77", "1", "LM", "OFF", dh) << QStringList() << "LM"
            << L({"D:LM"}) << L({"ds_equipamento_eqp=", "ds_posicao_eqp=", "id_codigo_eqt_eqp=77"}) << QStringList()
            << QStringList();
        QTest::newRow("panico do terminal pelo barramento")
            << B << Json_0036("A", "10", "901", "902", "1", "20") << QStringList() << "PI" << L({"P:PI"})
            << L({"id_codigo_eqt_eqp=901", "nm_pessoa_pes=JOAO", "valida_on_off=ON"}) << QStringList()
            << QStringList{panico.arg(10).arg(1)};
        QTest::newRow("0003 no servidor de regras e descartado")
            << R << Json_0003("2", "caddsp") << QStringList() << "" << QStringList() << QStringList() << L({"!0099"})
            << QStringList();
    }

    void cenario()
    {
        QFETCH(QString, canal);
        QFETCH(QString, mensagem);
        QFETCH(QStringList, preparo);
        QFETCH(QString, critica);
        QFETCH(QStringList, registro);
        QFETCH(QStringList, chaves);
        QFETCH(QStringList, outras);
        QFETCH(QStringList, efeitos);

        if (!preparo.isEmpty())
            executar(preparo);
        marcar();
        const QStringList enviadas = rodar(canal, mensagem);
        const QString decisao = primeira(enviadas, QStringLiteral("0002"));
        if (critica.isEmpty()) {
            QVERIFY2(decisao.isEmpty(), qPrintable(decisao));
        } else {
            QVERIFY2(!decisao.isEmpty(), "no 0002");
            QCOMPARE(chave(decisao, QStringLiteral("cd_critica")), critica);
            int quantas = 0;
            for (const QString &m : enviadas)
                quantas += chave(m, QStringLiteral("json")) == u"0002";
            QCOMPARE(quantas, 1);
        }
        QCOMPARE(registros(), registro);
        for (const QString &kv : chaves) {
            const qsizetype igual = kv.indexOf(QLatin1Char('='));
            QCOMPARE(chave(decisao, kv.left(igual)), kv.mid(igual + 1));
        }
        for (const QString &o : outras) {
            if (o.startsWith(QLatin1Char('!')))
                QVERIFY2(primeira(enviadas, o.mid(1)).isEmpty(), qPrintable(o));
            else
                QVERIFY2(!primeira(enviadas, o).isEmpty(), qPrintable(o));
        }
        for (const QString &e : efeitos) {
            const qsizetype seta = e.indexOf(QStringLiteral(" => "));
            QCOMPARE(valor(e.left(seta)), e.mid(seta + 4));
        }
        if (!decisao.isEmpty())
            QCOMPARE(QJsonDocumentKeys(decisao), 34);
    }

    // The "0002" leaves only after its passage is in the database.
    static int QJsonDocumentKeys(const QString &msg)
    {
        int n = 0;
        for (const char *k : {"json", "client", "cd_critica", "ds_critica", "cd_critica_cor", "id_codigo_eqp",
                              "id_codigo_eqt_eqp", "evento_rele", "cd_status_pes", "nm_pessoa_pes",
                              "tp_acesso_es_eqp_str", "tp_acesso_es_eqp", "ds_equipamento_eqp", "ds_posicao_eqp",
                              "ds_posicao_eqp_str", "evento_hora", "id_codigo_uni", "cd_unidade1_pes",
                              "cd_unidade2_pes", "cd_unidade3_pes", "evento_cd_tp_pessoa", "evento_tp_pessoa",
                              "cd_placa_vei", "ds_fabricante_fbv", "ds_modelo_mdv", "ds_cor_cor", "qt_vagas_uni",
                              "id_codigo_pes", "id_codigo_foto_vis", "evento_serial", "id_eqp_troca", "valida_on_off",
                              "ic_cat_invert", "ic_rele_secundario_eqp"})
            n += chave(msg, QLatin1String(k)) != cm_Json_Erro;
        return n;
    }

    // ---- Messages with bad fields: refused on the screen, nothing recorded or changed ----
    void camposInvalidos_data()
    {
        QTest::addColumn<QString>("canal");
        QTest::addColumn<QString>("mensagem");
        const QString R = QStringLiteral("regras"), B = QStringLiteral("barramento");
        const QString longo(70 * 1024, QLatin1Char('9'));
        const QString nul = QStringLiteral("0000") + QChar(0) + QStringLiteral("20");
        // Person 10 with credential 20 at equipment 901 is granted when the fields are sound.
        auto p = [](const QString &eqp, const QString &dsp = "20", const QString &pes = "10",
                    const QString &serial = "000020", const QString &data = kSegunda, const QString &hora = kHora,
                    const QString &rele = "1") { return m1("0", pes, eqp, dsp, serial, rele, "OK", data, hora); };
        QTest::newRow("0001 equipamento com aspa") << R << p("901'");
        QTest::newRow("0001 equipamento OR 1=1") << R << p("901 OR 1=1");
        QTest::newRow("0001 equipamento com barra") << R << p("901\\");
        QTest::newRow("0001 credencial com aspa") << R << p("901", "20'");
        QTest::newRow("0001 credencial decimal") << R << p("901", "20.0");
        QTest::newRow("0001 dono com letras") << R << p("901", "20", "10x");
        QTest::newRow("0001 serial com NUL") << R << p("901", "20", "10", nul);
        QTest::newRow("0001 valor de 70 KB") << R << p("901", "20", "10", longo);
        QTest::newRow("0001 id que nao cabe") << R << p("901", "99999999999");
        QTest::newRow("0001 data impossivel") << R << p("901", "20", "10", "000020", "31/02/2025");
        QTest::newRow("0001 data em outra forma") << R << p("901", "20", "10", "000020", "2025-01-06");
        QTest::newRow("0001 hora impossivel") << R << p("901", "20", "10", "000020", kSegunda, "25:00:00");
        QTest::newRow("0001 hora curta") << R << p("901", "20", "10", "000020", kSegunda, "10:00");
        QTest::newRow("0001 leitor com aspa") << R << p("901", "20", "10", "000020", kSegunda, kHora, "1'");
        QTest::newRow("0001 pelo barramento com aspa") << B << p("901'");
        QTest::newRow("0001 pelo barramento com 70 KB") << B << p("901", "20", "10", longo);
        QTest::newRow("0017 visita com aspa")
            << R << Json_0017("A", "CARTAO7", "50001'", "901", "1", "S", kSegunda, kHora);
        QTest::newRow("0017 data impossivel")
            << R << Json_0017("A", "CARTAO7", "50001", "901", "1", "S", "30/02/2025", kHora);
        QTest::newRow("0018 equipamento OR 1=1")
            << R << Json_0018("A", "10", "P", "000020", "901 OR 1=1", "901", "1", "LM", "OFF", kSegunda + " " + kHora);
        QTest::newRow("0018 hora impossivel")
            << R << Json_0018("A", "10", "P", "000020", "901", "901", "1", "LM", "OFF", kSegunda + " 99:00:00");
        QTest::newRow("0018 critica longa")
            << R << Json_0018("A", "10", "P", "000020", "901", "901", "1", "LMX", "OFF", kSegunda + " " + kHora);
        QTest::newRow("0022 credencial com aspa") << R << m22("S", "OK", "10", "901", "20'", "000020", "1", "P");
        QTest::newRow("0022 equipamento com barra") << R << m22("S", "OK", "10", "901\\", "20", "000020", "1", "P");
    }

    void camposInvalidos()
    {
        QFETCH(QString, canal);
        QFETCH(QString, mensagem);
        const QString tabelas = QStringLiteral(
            "CHECKSUM TABLE PASSAGEM, PASSAGEM_DIVERSOS, DISPOSITIVOS, PESSOA, VISITANTE, UNIDADES, CONTROLE_PANICO");
        auto somas = [&] {
            QStringList r;
            QSqlQuery q(m_db->db());
            q.exec(tabelas);
            while (q.next())
                r << q.value(1).toString();
            return r;
        };
        const QStringList antes = somas();
        QCOMPARE(antes.size(), 7);
        marcar();
        const qint64 tamanhoLog = QFileInfo(AppLog::filePath()).size();
        const QStringList enviadas = rodar(canal, mensagem);
        QCOMPARE(enviadas.size(), 1);
        QCOMPARE(chave(enviadas.first(), QStringLiteral("json")), QStringLiteral("0002"));
        QCOMPARE(chave(enviadas.first(), QStringLiteral("cd_critica")), QStringLiteral("EI"));
        QVERIFY(enviadas.first().size() < 4096);
        QCOMPARE(registros(), QStringList());
        QCOMPARE(somas(), antes);
        // Shown without a row, so the reason is in the log, in one short line.
        QFile log(AppLog::filePath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        log.seek(tamanhoLog);
        const QStringList linhas = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n')).filter("RgCp01");
        QCOMPARE(linhas.size(), 1);
        QVERIFY2(linhas.first().size() < 1000, qPrintable(linhas.first().left(200)));
        // A sound event right after it is decided as ever.
        const QStringList depois = rodar(QStringLiteral("regras"), m1("0", "10", "901", "20", "000020", "1"));
        QCOMPARE(chave(primeira(depois, QStringLiteral("0002")), QStringLiteral("cd_critica")), QStringLiteral("OK"));
        QCOMPARE(registros(), QStringList{"P:OK"});
    }

    // A grant whose passage the database refuses never leaves as a grant: the event is
    // refused with "EG" (no relay command), the reason is in the log; a refusal keeps its
    // critique and its reason is logged.
    void concessaoSemPassagemGravada()
    {
        executar({"CREATE TRIGGER TRG_RECUSA_PASSAGEM BEFORE INSERT ON PASSAGEM FOR EACH ROW BEGIN "
                  "IF NEW.ID_CODIGO_PES_PAS IN (10, 50001) THEN "
                  "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'passagem recusada pelo teste'; END IF; END"});
        const qint64 tamanhoLog = QFileInfo(AppLog::filePath()).size();
        marcar();
        QStringList m = rodar(QStringLiteral("regras"), m1("0", "10", "901", "20", "000020", "1"));
        QCOMPARE(chave(primeira(m, "0002"), "cd_critica"), QStringLiteral("EG"));
        QCOMPARE(chave(primeira(m, "0002"), "ds_critica"), QStringLiteral("ERRO AO GRAVAR PASSAGEM"));
        // Not granted, so the person did not move.
        QCOMPARE(valor("SELECT IC_NIVEL_ACES1_PES FROM PESSOA WHERE ID_CODIGO_PES = 10"), QStringLiteral("A"));
        m = rodar(QStringLiteral("regras"), m17("50001", "901", "1", "S"));
        QCOMPARE(chave(primeira(m, "0002"), "cd_critica"), QStringLiteral("EG"));
        QVERIFY(primeira(m, "0024").isEmpty());
        QCOMPARE(valor("SELECT IC_NIVEL_ACES1_VIS FROM VISITANTE WHERE ID_CODIGO_VIS = 50001"), QStringLiteral("A"));
        // An access the terminal already decided is answered as a "0001" is.
        m = rodar(QStringLiteral("regras"), m22("S", "OK", "10", "901", "20", "000020", "1", "P"));
        QCOMPARE(chave(primeira(m, "0002"), "cd_critica"), QStringLiteral("EG"));
        executar({"UPDATE PESSOA SET IC_NIVEL_ACES1_PES = 'E' WHERE ID_CODIGO_PES = 10"});
        m = rodar(QStringLiteral("regras"), m1("0", "10", "901", "20", "000020", "1"));
        QCOMPARE(chave(primeira(m, "0002"), "cd_critica"), QStringLiteral("PB"));
        QCOMPARE(registros(), QStringList());
        executar({"DROP TRIGGER TRG_RECUSA_PASSAGEM"});
        QFile log(AppLog::filePath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        log.seek(tamanhoLog);
        const QString linhas = QString::fromUtf8(log.readAll());
        QCOMPARE(linhas.count(QStringLiteral("passagem recusada pelo teste")), 4);
        QCOMPARE(linhas.count(QStringLiteral("RgGr02")), 3);
        // Sound again once the database takes the rows.
        m = rodar(QStringLiteral("regras"), m1("0", "10", "901", "20", "000020", "2"));
        QCOMPARE(chave(primeira(m, "0002"), "cd_critica"), QStringLiteral("OK"));
    }

    // A critique is read once and kept for a while (nothing in the system changes CRITICAS
    // while the monitor runs): its text no longer costs a statement per decision, and a row
    // changed meanwhile does not change the decisions until the engine reads the critiques again.
    void criticaLidaUmaVez()
    {
        const QString R = QStringLiteral("regras");
        marcar();
        QStringList m = rodar(R, m1("0", "10", "901", "20", "000020", "1"));
        QCOMPARE(chave(primeira(m, "0002"), "ds_critica"), QStringLiteral("ACESSO LIBERADO"));
        executar({"UPDATE CRITICAS SET DS_CRITICA_CRT = 'OUTRO TEXTO', TP_PASSAGEM_CRT = 'D' WHERE SG_CRITICA_CRT = 'OK'"});
        auto volta = qScopeGuard([this] {
            executar({"UPDATE CRITICAS SET DS_CRITICA_CRT = 'ACESSO LIBERADO', TP_PASSAGEM_CRT = 'P' "
                      "WHERE SG_CRITICA_CRT = 'OK'"});
        });
        m = rodar(R, m1("0", "10", "901", "20", "000020", "2"));
        QCOMPARE(chave(primeira(m, "0002"), "cd_critica"), QStringLiteral("OK"));
        QCOMPARE(chave(primeira(m, "0002"), "ds_critica"), QStringLiteral("ACESSO LIBERADO"));
        QCOMPARE(registros(), QStringList({"P:OK", "P:OK"}));
    }

    // ---- Parking: a sequence, since each read depends on the last ----
    void vagas()
    {
        auto decide = [this](const QString &pes, const QString &dsp, const QString &eqp, const QString &rele,
                             const QString &pre = QStringLiteral("OK")) {
            const QString d = primeira(rodar(QStringLiteral("regras"),
                                             m1("0", pes, eqp, dsp, QStringLiteral("0000") + dsp, rele, pre)),
                                       QStringLiteral("0002"));
            return chave(d, QStringLiteral("cd_critica"));
        };
        auto ocupadas = [this](int uni) {
            return valor(QStringLiteral("SELECT QT_VAGAS_OCUPADA_UNI FROM UNIDADES WHERE ID_CODIGO_UNI = %1").arg(uni))
                .toInt();
        };
        // Unit 901 holds one space.
        QCOMPARE(decide("10", "20", "902", "1"), QStringLiteral("OK"));
        QCOMPARE(ocupadas(901), 1);
        QCOMPARE(valor("SELECT IC_ULT_SENTIDO_VAGA_DSP FROM DISPOSITIVOS WHERE ID_CODIGO_DSP = 20"), QStringLiteral("E"));
        QCOMPARE(decide("16", "29", "902", "1"), QStringLiteral("LV"));
        QCOMPARE(ocupadas(901), 1);
        QCOMPARE(decide("10", "20", "902", "1"), QStringLiteral("PV"));
        QCOMPARE(decide("10", "20", "902", "2"), QStringLiteral("OK"));
        QCOMPARE(ocupadas(901), 0);
        QCOMPARE(valor("SELECT DATE_FORMAT(TS_CTRL_VAGA_DSP, '%Y-%m-%d %H:%i') FROM DISPOSITIVOS WHERE ID_CODIGO_DSP = 20"),
                 QStringLiteral("2024-01-01 00:00"));
        QCOMPARE(decide("10", "20", "902", "2"), QStringLiteral("OK"));
        QCOMPARE(ocupadas(901), 0);
        // A refusal by the driver leaves the count as it was.
        QCOMPARE(decide("16", "29", "902", "1", "TO"), QStringLiteral("TO"));
        QCOMPARE(ocupadas(901), 0);
        // A reader that is neither entry nor exit cannot count.
        QCOMPARE(decide("16", "29", "902", "3"), QStringLiteral("LV"));

        // Repeat window of 5 minutes: the second read is granted and counts nothing.
        executar({"UPDATE PARAMETROS SET NR_REPIQUE_VAGAS_PAR = 5"});
        QCOMPARE(decide("16", "29", "902", "1"), QStringLiteral("OK"));
        QCOMPARE(ocupadas(901), 1);
        QCOMPARE(decide("16", "29", "902", "1"), QStringLiteral("OK"));
        QCOMPARE(ocupadas(901), 1);
        // Four minutes later still inside, five minutes later a second entry.
        executar({"UPDATE DISPOSITIVOS SET TS_CTRL_VAGA_DSP = NOW() - INTERVAL 4 MINUTE WHERE ID_CODIGO_DSP = 29"});
        QCOMPARE(decide("16", "29", "902", "1"), QStringLiteral("OK"));
        executar({"UPDATE DISPOSITIVOS SET TS_CTRL_VAGA_DSP = NOW() - INTERVAL 5 MINUTE WHERE ID_CODIGO_DSP = 29"});
        QCOMPARE(decide("16", "29", "902", "1"), QStringLiteral("PV"));
        // Two-way: the exit ends the window at once, so an entry right after it counts.
        QCOMPARE(decide("16", "29", "902", "2"), QStringLiteral("OK"));
        QCOMPARE(ocupadas(901), 0);
        QCOMPARE(decide("16", "29", "902", "1"), QStringLiteral("OK"));
        QCOMPARE(ocupadas(901), 1);
        // One-way: a read at the exit gate inside the window is a repeat.
        executar({"UPDATE PARAMETROS SET IC_VAGAS_MAO_UNICA_PAR = 'S'"});
        QCOMPARE(decide("16", "29", "909", "1"), QStringLiteral("OK"));
        QCOMPARE(ocupadas(901), 1);

        // Unit 903 has no spaces of its own: the default capacity (1) applies.
        executar({"UPDATE PARAMETROS SET NR_REPIQUE_VAGAS_PAR = 0, IC_VAGAS_MAO_UNICA_PAR = 'N'"});
        QCOMPARE(decide("17", "31", "902", "1"), QStringLiteral("OK"));
        QCOMPARE(ocupadas(903), 1);
        QCOMPARE(decide("17", "32", "902", "1"), QStringLiteral("LV"));
        QCOMPARE(ocupadas(903), 1);
    }

    // Another writer (the parking reset) changes the count between two decisions: the
    // engine counts from the value in the database, not from a copy.
    void vagasContaDoBanco()
    {
        executar({"UPDATE UNIDADES SET QT_VAGAS_UNI = 2, QT_VAGAS_OCUPADA_UNI = 1 WHERE ID_CODIGO_UNI = 901"});
        // The reset holds the unit's row while the decision arrives; the decision waits for it
        // and then counts from the reset's value, so neither change is lost.
        std::atomic<bool> pronto{false};
        const QString origem = m_db->connectionName();
        std::thread reset = emOutraConexao(origem, QStringLiteral("reset_vagas"), [&pronto](QSqlQuery &r) {
            r.exec(QStringLiteral("START TRANSACTION"));
            r.exec(QStringLiteral("UPDATE UNIDADES SET QT_VAGAS_OCUPADA_UNI = 0 WHERE ID_CODIGO_UNI = 901"));
            pronto = true;
            QThread::msleep(400);
            r.exec(QStringLiteral("COMMIT"));
        }, &pronto);
        while (!pronto)
            QThread::msleep(1);
        const QString d = primeira(rodar(QStringLiteral("regras"), m1("0", "10", "902", "20", "000020", "1")),
                                   QStringLiteral("0002"));
        reset.join();
        QCOMPARE(chave(d, QStringLiteral("cd_critica")), QStringLiteral("OK"));
        QCOMPARE(valor("SELECT QT_VAGAS_OCUPADA_UNI FROM UNIDADES WHERE ID_CODIGO_UNI = 901"), QStringLiteral("1"));
    }

    // ---- Schedule check ----
    void horario_data()
    {
        QTest::addColumn<QString>("grupo");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("livre");
        QTest::addColumn<QString>("hora");
        QTest::addColumn<bool>("dentro");
        QTest::newRow("inicio da janela") << "901" << kSegunda << "N" << "08:00:00" << true;
        QTest::newRow("fim da janela") << "901" << kSegunda << "N" << "18:00:00" << true;
        QTest::newRow("um segundo depois") << "901" << kSegunda << "N" << "18:00:01" << false;
        QTest::newRow("antes da janela") << "901" << kSegunda << "N" << "07:59:59" << false;
        QTest::newRow("domingo") << "901" << kDomingo << "N" << "10:00:00" << false;
        QTest::newRow("janela que passa da meia-noite") << "901" << kSegunda << "N" << "23:00:00" << false;
        QTest::newRow("janela de outro grupo") << "903" << kDomingo << "N" << "03:00:00" << true;
        QTest::newRow("grupo sem janela no equipamento") << "902" << kSegunda << "N" << "10:00:00" << false;
        QTest::newRow("horario livre") << "999" << kDomingo << "S" << "03:00:00" << true;
        QTest::newRow("data invalida") << "901" << "32/01/2025" << "N" << "10:00:00" << false;
    }

    void horario()
    {
        QFETCH(QString, grupo);
        QFETCH(QString, data);
        QFETCH(QString, livre);
        QFETCH(QString, hora);
        QFETCH(bool, dentro);
        QCOMPARE(m_nucleo->motor().Valida_Horario(grupo, data, livre, QStringLiteral("905"), hora), dentro);
    }

    // The on-line person row reads the credential's vehicle and the schedule windows in its own
    // statement: the same row, vehicle and windows as the three reads it replaces.
    void leituraJuntaDaPessoa_data()
    {
        QTest::addColumn<QString>("pessoa");
        QTest::addColumn<QString>("equip");
        QTest::addColumn<QString>("dispositivo");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("hora");
        QTest::addColumn<QStringList>("preparo");
        QTest::addColumn<QStringList>("desfaz");
        QTest::addColumn<QString>("placa");  // of the vehicle the decision takes
        QTest::addColumn<int>("janelas");    // windows of the day
        QTest::addColumn<bool>("dentro");    // one of them holds the time
        const QStringList nada;
        QTest::newRow("duas janelas na segunda, dentro de uma")
            << "13" << "905" << "24" << "000024" << kSegunda << "10:00:00" << nada << nada << "" << 2 << true;
        QTest::newRow("fim da janela incluido")
            << "13" << "905" << "24" << "000024" << kSegunda << "18:00:00" << nada << nada << "" << 2 << true;
        QTest::newRow("um segundo depois")
            << "13" << "905" << "24" << "000024" << kSegunda << "18:00:01" << nada << nada << "" << 2 << false;
        QTest::newRow("uma janela no domingo, fora dela")
            << "13" << "905" << "24" << "000024" << kDomingo << "10:00:00" << nada << nada << "" << 1 << false;
        QTest::newRow("veiculo da credencial, grupo sem janela")
            << "10" << "901" << "28" << "000028" << kSegunda << "10:00:00" << nada << nada << "ABC1234" << 0 << false;
        QTest::newRow("codigo em duas credenciais ativas")
            << "10" << "901" << "28" << "000028" << kSegunda << "10:00:00"
            << QStringList{"INSERT INTO DISPOSITIVOS (ID_CODIGO_DSP, ID_CODIGO_PES_DSP, ID_CODIGO_DPT_DSP, "
                           "CD_DISPOSITIVO_DSP, CD_STATUS_DSP) VALUES (90, 10, 901, '000028', 'ATIVO')"}
            << QStringList{"DELETE FROM DISPOSITIVOS WHERE ID_CODIGO_DSP = 90"} << "" << 0 << false;
        QTest::newRow("veiculo inativo")
            << "10" << "901" << "28" << "000028" << kSegunda << "10:00:00"
            << QStringList{"UPDATE VEICULOS SET CD_STATUS_VEI = 'INATIVO' WHERE ID_CODIGO_VEI = 901"}
            << QStringList{"UPDATE VEICULOS SET CD_STATUS_VEI = 'ATIVO' WHERE ID_CODIGO_VEI = 901"} << "" << 0 << false;
        QTest::newRow("codigo desconhecido")
            << "10" << "901" << "20" << "999999" << kSegunda << "10:00:00" << nada << nada << "" << 0 << false;
    }

    void leituraJuntaDaPessoa()
    {
        QFETCH(QString, pessoa);
        QFETCH(QString, equip);
        QFETCH(QString, dispositivo);
        QFETCH(QString, codigo);
        QFETCH(QString, data);
        QFETCH(QString, hora);
        QFETCH(QStringList, preparo);
        QFETCH(QStringList, desfaz);
        QFETCH(QString, placa);
        QFETCH(int, janelas);
        QFETCH(bool, dentro);
        executar(preparo);
        const auto textos = [](const regras::Leitura &l) {
            QStringList t;
            for (const regras::Linha &linha : l.todas) {
                QStringList campos;
                for (int c = 0; c < linha.registro().count(); ++c) {
                    const QByteArray nome = linha.registro().fieldName(c).toLatin1();
                    campos << QString::fromLatin1(nome) + QLatin1Char('=') + linha[nome.constData()];
                }
                t << campos.join(QLatin1Char(';'));
            }
            return t;
        };
        const auto campos = [](const regras::Veiculo &v) {
            return QStringList{v.id, v.placa, v.fabricante, v.modelo, v.cor, v.vaga};
        };
        regras::RegrasDados d(m_db->db());
        regras::MotorRegras &motor = m_nucleo->motor();
        const int dia = QDate::fromString(data, QStringLiteral("dd/MM/yyyy")).dayOfWeek() % 7 + 1;
        regras::RegrasDados::Complemento c;
        const regras::Leitura junta =
            d.linhaPessoaOnLine(pessoa, equip, dispositivo, QStringLiteral("1"), codigo, dia, hora, c);
        const regras::Leitura linha = d.linhaPessoa(pessoa, equip, dispositivo, QStringLiteral("1"), true);
        const regras::Veiculo veiculo = motor.Lendo_Dispositivo_Pessoa_Veiculo(codigo);
        const bool dentroSo =
            motor.Valida_Horario(linha.linha["ID_CODIGO_GRH"], data, QStringLiteral("N"), equip, hora);
        executar(desfaz);
        QCOMPARE(junta.linhas, 1);
        QCOMPARE(textos(junta), textos(linha));
        // The vehicle and the schedule as the reads of their own give them.
        QCOMPARE(veiculo.placa, placa);
        QCOMPARE(campos(c.veiculo.vazia() ? regras::Veiculo() : regras::MotorRegras::veiculoDaLinha(c.veiculo)),
                 campos(veiculo));
        QCOMPARE(c.janelas.linhas, janelas);
        QCOMPARE(c.janelas.contem, dentro);
        QCOMPARE(dentroSo, dentro);
    }

    // ---- Channels ----
    void mensagensJuntasEPartidas()
    {
        marcar();
        const QByteArray a = m1("0", "10", "901", "20", "000020", "1").toUtf8();
        const QByteArray b = m1("0", "10", "901", "20", "000020", "2").toUtf8();
        m_bus->limpar();
        // Two objects in one write without a line end, then one split over two writes.
        m_driver->enviarBruto(a + b + "\r\n");
        m_driver->enviarBruto(a.left(40));
        QTest::qWait(50);
        m_driver->enviarBruto(a.mid(40) + "\r\n");
        QVERIFY(QTest::qWaitFor([this] { return registros().size() == 3; }, 5000));
        QCOMPARE(registros(), (QStringList{"P:OK", "P:OK", "P:OK"}));
        QCOMPARE(valor("SELECT IC_NIVEL_ACES1_PES FROM PESSOA WHERE ID_CODIGO_PES = 10"), QStringLiteral("E"));
    }

    // The server's state changes reach the log list.
    void estadosDoServidor()
    {
        regras::ServidorRegras servidor;
        QStringList linhas;
        connect(&servidor, &regras::ServidorRegras::registro, this, [&linhas](const QString &l) { linhas << l; });
        QVERIFY(servidor.listen(0, QHostAddress::LocalHost));
        servidor.close();
        servidor.close();
        QCOMPARE(linhas, (QStringList{"Servidor em escuta", "Servidor Encerrado"}));
    }

    void somenteEnderecosDaMaquina()
    {
        QVERIFY(regras::ServidorRegras::enderecoLocal(QHostAddress(QStringLiteral("127.0.0.2"))));
        QVERIFY(regras::ServidorRegras::enderecoLocal(QHostAddress(QStringLiteral("::ffff:127.0.0.1"))));
        QVERIFY(!regras::ServidorRegras::enderecoLocal(QHostAddress(QStringLiteral("192.0.2.7"))));
    }

    // A decision made while the bus is down goes out when it is back.
    void decisaoRetidaSemBarramento()
    {
        m_bus->fechar();
        QVERIFY(QTest::qWaitFor([this] { return !m_nucleo->monitorConectado(); }, 3000));
        marcar();
        m_driver->enviar(m1("0", "10", "901", "20", "000020", "1"));
        QVERIFY(QTest::qWaitFor([this] { return registros().size() == 1; }, 5000));
        m_bus->limpar();
        QVERIFY(m_bus->reabrir());
        QVERIFY(m_bus->esperarCliente());
        const QString d = m_bus->proxima(QStringLiteral("0002"), 5000);
        QCOMPARE(chave(d, QStringLiteral("cd_critica")), QStringLiteral("OK"));
    }

    // ---- Events queued behind each other: one commit, messages only after it ----
    void loteGravadoAntesDoAnuncio()
    {
        marcar();
        QSignalSpy lotes(m_nucleo.get(), &NucleoRegras::loteGravado);
        // Every "0002" must find its passage already in the database when it arrives.
        int decisoes = 0;
        QList<int> gravadasNaChegada;
        m_bus->limpar();
        m_bus->aoReceber = [&](const BarramentoTeste::Linha &l) {
            if (chave(l.texto, QStringLiteral("json")) != u"0002")
                return;
            ++decisoes;
            gravadasNaChegada << valor(QStringLiteral("SELECT COUNT(*) FROM PASSAGEM WHERE ID_CODIGO_PAS > %1")
                                           .arg(m_maxPas)).toInt();
        };
        QByteArray rajada;
        for (int i = 0; i < 30; ++i)
            rajada += m1("0", "10", "901", "20", QStringLiteral("L%1").arg(i), i % 2 ? "2" : "1").toUtf8() + "\r\n";
        m_driver->enviarBruto(rajada);
        QVERIFY(QTest::qWaitFor([&] { return decisoes == 30; }, 10000));
        m_bus->aoReceber = nullptr;
        for (int i = 0; i < gravadasNaChegada.size(); ++i)
            QVERIFY2(gravadasNaChegada[i] >= i + 1, qPrintable(QStringLiteral("decision %1 before its passage").arg(i)));
        QCOMPARE(registros(), QStringList(30, QStringLiteral("P:OK")));
        // In order: entry, exit, ... so the last one left the person outside.
        QStringList seriais;
        for (const auto &l : m_bus->linhas())
            if (chave(l.texto, QStringLiteral("json")) == u"0002")
                seriais << chave(l.texto, QStringLiteral("evento_serial"));
        QCOMPARE(seriais.first(), QStringLiteral("L0"));
        QCOMPARE(seriais.last(), QStringLiteral("L29"));
        QCOMPARE(valor("SELECT IC_NIVEL_ACES1_PES FROM PESSOA WHERE ID_CODIGO_PES = 10"), QStringLiteral("S"));
        int maior = 0;
        for (const auto &a : lotes)
            maior = qMax(maior, a.at(0).toInt());
        QVERIFY2(maior > 1, "the queued events were never recorded together");
    }

    // The server ends the batch's transaction under the engine (it is the victim of a
    // deadlock): nothing of the batch stays, no message of it left, and its events are decided
    // once more one by one, each recorded once.
    void loteDesfeitoRefeitoUmAUm()
    {
        executar({"CREATE TABLE IF NOT EXISTS PESO_TESTE (N INT)"});
        marcar();
        std::atomic<int> fase{0};
        std::atomic<bool> fim{false};
        const QString origem = m_db->connectionName();
        std::thread outro = emOutraConexao(origem, QStringLiteral("trava_lote"), [&fase](QSqlQuery &q) {
            q.exec(QStringLiteral("START TRANSACTION"));
            // Heavier than the engine's batch, so the server picks the engine as victim.
            q.exec(QStringLiteral("INSERT INTO PESO_TESTE SELECT seq FROM seq_1_to_300"));
            q.exec(QStringLiteral("UPDATE DISPOSITIVOS SET TS_ULTIMO_ACESSO_DSP = TS_ULTIMO_ACESSO_DSP "
                                  "WHERE ID_CODIGO_DSP = 29"));
            fase = 1;
            // Until the engine has recorded the first event and waits for credential 29: its
            // update of the credential is running and a row lock is being waited for (the
            // lock tables themselves need a privilege the programs' user does not have).
            QDeadlineTimer prazo(20000);
            while (!prazo.hasExpired()) {
                q.exec(QStringLiteral(
                    "SELECT (SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS "
                    "WHERE VARIABLE_NAME = 'INNODB_ROW_LOCK_CURRENT_WAITS') > 0 AND EXISTS (SELECT 1 FROM "
                    "information_schema.PROCESSLIST WHERE ID <> CONNECTION_ID() AND DB = DATABASE() "
                    "AND INFO LIKE 'UPDATE DISPOSITIVOS SET IC_ULT_SENTIDO_DSP%')"));
                if (q.next() && q.value(0).toInt() == 1)
                    break;
                QThread::msleep(2);
            }
            q.exec(QStringLiteral("UPDATE DISPOSITIVOS SET TS_ULTIMO_ACESSO_DSP = TS_ULTIMO_ACESSO_DSP "
                                  "WHERE ID_CODIGO_DSP = 20"));
            q.exec(QStringLiteral("ROLLBACK"));
        }, &fim);
        while (fase == 0 && !fim)
            QThread::msleep(1);
        const qint64 tamanhoLog = QFileInfo(AppLog::filePath()).size();
        m_bus->limpar();
        m_driver->enviarBruto(m1("0", "10", "901", "20", "D1", "1").toUtf8() + "\r\n"
                              + m1("0", "16", "901", "29", "D2", "1").toUtf8() + "\r\n");
        QVERIFY(QTest::qWaitFor([this] { return registros().size() >= 2 && m_bus->linhas().size() >= 2; }, 15000));
        outro.join();
        const QStringList enviadas = ateMarca();
        QCOMPARE(registros(), (QStringList{"P:OK", "P:OK"}));
        QStringList seriais;
        for (const QString &l : enviadas)
            if (chave(l, QStringLiteral("json")) == u"0002")
                seriais << chave(l, QStringLiteral("evento_serial")) + QLatin1Char(':')
                               + chave(l, QStringLiteral("cd_critica"));
        QCOMPARE(seriais, (QStringList{"D1:OK", "D2:OK"}));
        QCOMPARE(valor("SELECT GROUP_CONCAT(IC_NIVEL_ACES1_PES ORDER BY ID_CODIGO_PES) FROM PESSOA "
                       "WHERE ID_CODIGO_PES IN (10, 16)"),
                 QStringLiteral("E,E"));
        QFile log(AppLog::filePath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        log.seek(tamanhoLog);
        QVERIFY(QString::fromUtf8(log.readAll()).contains(QStringLiteral("RgLot1")));
        executar({"DROP TABLE PESO_TESTE"});
    }

    // An engine whose own connection does not open refuses events as an outage, never
    // deciding them on another connection, records nothing and opens no rules server yet.
    void conexaoPropriaQueNaoAbre()
    {
        {
            QSqlDatabase morta = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("regras_morta"));
            morta.setDatabaseName(QStringLiteral("DSN=VelmorInexistente"));
        }
        marcar();
        {
            NucleoRegras n(QStringLiteral("regras_morta"));
            QStringList enviados;
            n.setDifusao([&enviados](const QString &m) { enviados << m; });
            n.fila().Abre_Thread_Principal();
            n.enfileirar(m1("0", "10", "901", "20", "MORTA", "1"));
            QTRY_COMPARE(enviados.size(), 1);
            QCOMPARE(chave(enviados.first(), QStringLiteral("evento_serial")), QStringLiteral("MORTA"));
            QCOMPARE(chave(enviados.first(), QStringLiteral("cd_critica")), QStringLiteral("BD"));
            // Its port is unknown until the connection is back: the rules server waits for it
            // instead of listening on whatever port the system would give.
            QVERIFY(!n.Abrir_Server_Regras());
            QVERIFY(!n.servidorAberto());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("regras_morta"));
        QCOMPARE(registros(), QStringList());
    }

    // The queue's task codes, its heartbeat lamp and a dispatcher replaced by the watchdog.
    void filaDeTarefas()
    {
        regras::IntervalosRegras iv;
        iv.validaThreadMs = 50;
        iv.primeiraDistribuicaoMs = 3600 * 1000;
        // The window's engine runs on its own thread: what it signals is taken here.
        QObject aqui;
        QList<bool> cores;
        int reinicios = 0;
        regras::VelmorRegra w(m_db->db(), nullptr, iv);
        QStringList enviados;
        w.setDifusao([&enviados](const QString &m) { enviados << m; });
        noMotor(w, [&](NucleoRegras &n) {
            QVERIFY(QThread::currentThread() == w.threadMotor() && n.thread() == w.threadMotor());
            connect(&n, &NucleoRegras::lampadaThread, &aqui, [&cores](bool v) { cores << v; });
            connect(&n.fila(), &RequestQueue::reiniciada, &aqui, [&reinicios] { ++reinicios; });
            n.fila().Abre_Thread_Principal();
        });
        QTRY_VERIFY(cores.size() >= 4);
        QVERIFY(cores.contains(true) && cores.contains(false));

        const qint64 tamanhoLog = QFileInfo(AppLog::filePath()).size();
        const QString msg = QStringLiteral("{\"json\":\"0099\",\"client\":\"7\"}");
        noMotor(w, [&msg](NucleoRegras &n) {
            n.Executa_Thread(QStringLiteral("P"), msg, 998, "NULL", "NULL", 3, true, 1, "7");
            n.Executa_Thread(QStringLiteral("P"), msg, 201, "NULL", "NULL", 3, true, 1, "7");
            n.Executa_Thread(QStringLiteral("P"), msg, 555, "NULL", "NULL", 3, true, 1, "7");
            n.Executa_Thread(QStringLiteral("P"), cm_Tarefa_Interna, 999, "NULL", QStringLiteral("{\"json\":\"0004\"}"),
                             3, true, 1, "XX");
            // An internal task no one releases holds the queue until its time-out.
            n.Executa_Thread(QStringLiteral("P"), cm_Tarefa_Interna, 777, "NULL", "NULL", 1, true, 1, "XX");
            n.Executa_Thread(QStringLiteral("P"), cm_Tarefa_Interna, 999, "NULL", QStringLiteral("{\"json\":\"0004A\"}"),
                             3, true, 1, "XX");
        });
        QTRY_COMPARE_WITH_TIMEOUT(enviados.size(), 4, 5000);
        QCOMPARE(enviados, (QStringList{msg, msg, "{\"json\":\"0004\"}", "{\"json\":\"0004A\"}"}));
        const auto aviso = [&w] {
            for (int i = 0; i < w.lstLogRegras()->count(); ++i)
                if (w.lstLogRegras()->item(i)->text().endsWith(QStringLiteral(" - Evento enviado para o Monitor")))
                    return true;
            return false;
        };
        QTRY_VERIFY(aviso());
        QFile log(AppLog::filePath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        log.seek(tamanhoLog);
        const QString linhas = QString::fromUtf8(log.readAll());
        QVERIFY(linhas.contains(QStringLiteral("Comando 555 Desconhecido!")));
        QVERIFY(linhas.contains(QStringLiteral("SEM RESPOSTA do comando!")));

        // A dispatcher that stops answering is replaced; the task waiting for it still runs.
        noMotor(w, [](NucleoRegras &n) {
            n.fila().simularFalhaDespachante();
            n.Executa_Thread(QStringLiteral("P"), cm_Tarefa_Interna, 999, "NULL", QStringLiteral("{\"json\":\"0004B\"}"),
                             3, true, 1, "XX");
        });
        QTRY_VERIFY_WITH_TIMEOUT(reinicios >= 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(enviados.size(), 5, 5000);
        QCOMPARE(enviados.last(), QStringLiteral("{\"json\":\"0004B\"}"));
    }

    // The window's engine on its own thread: bursts from two drivers are decided every one, each
    // driver's in the order it sent them, with their passages; a dispatcher replaced by the
    // watchdog while events arrive loses none and runs none twice; closing the window while it
    // decides leaves what it recorded whole, each recorded event answered and no other.
    void motorNaThreadPropria()
    {
        const quint16 porta = portaLivre();
        executar({QStringLiteral("UPDATE PARAMETROS SET CD_PORTA_REGRAS_PAR = %1").arg(porta)});
        marcar();
        QObject aqui;
        QStringList decisoes;
        int reinicios = 0;
        auto w = std::make_unique<regras::VelmorRegra>(m_db->db());
        w->setDifusao([&decisoes](const QString &m) {
            if (chave(m, QStringLiteral("json")) == u"0002")
                decisoes << chave(m, QStringLiteral("evento_serial")) + QLatin1Char(':') + chave(m, QStringLiteral("cd_critica"));
        });
        w->noMotor([&aqui, &reinicios](NucleoRegras &n) {
            connect(&n.fila(), &RequestQueue::reiniciada, &aqui, [&reinicios] { ++reinicios; });
        });
        w->iniciar();
        DriverTeste a, b;
        QVERIFY(QTest::qWaitFor([&] { return a.conectar(porta, 200); }, 5000));
        QVERIFY(b.conectar(porta));
        const auto rajada = [](const char *pes, const char *dsp, const QString &prefixo, int de, int ate) {
            QByteArray r;
            for (int i = de; i < ate; ++i)
                r += m1("0", pes, "901", dsp, prefixo + QString::number(i), i % 2 ? "2" : "1").toUtf8() + "\r\n";
            return r;
        };
        const auto deCada = [&decisoes](const QString &prefixo) {
            QStringList r;
            for (const QString &d : decisoes)
                if (d.startsWith(prefixo))
                    r << d;
            return r;
        };
        const auto esperado = [](const QString &prefixo, int de, int ate) {
            QStringList r;
            for (int i = de; i < ate; ++i)
                r << prefixo + QString::number(i) + QStringLiteral(":OK");
            return r;
        };
        a.enviarBruto(rajada("10", "20", QStringLiteral("A"), 0, 40));
        b.enviarBruto(rajada("16", "29", QStringLiteral("B"), 0, 40));
        QTRY_COMPARE_WITH_TIMEOUT(decisoes.size(), 80, 20000);
        QCOMPARE(deCada(QStringLiteral("A")), esperado(QStringLiteral("A"), 0, 40));
        QCOMPARE(deCada(QStringLiteral("B")), esperado(QStringLiteral("B"), 0, 40));
        QCOMPARE(registros(), QStringList(80, QStringLiteral("P:OK")));

        // The dispatcher stops answering while a burst arrives: it is replaced, and every event
        // is decided once, in order.
        decisoes.clear();
        marcar();
        w->noMotor([](NucleoRegras &n) { n.fila().simularFalhaDespachante(); });
        a.enviarBruto(rajada("10", "20", QStringLiteral("A"), 40, 60));
        QTRY_VERIFY_WITH_TIMEOUT(reinicios >= 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(decisoes.size(), 20, 20000);
        QCOMPARE(decisoes, esperado(QStringLiteral("A"), 40, 60));
        QCOMPARE(registros(), QStringList(20, QStringLiteral("P:OK")));

        // Closed while it decides: no crash; what was recorded is a whole run of the burst from
        // its start, each event once, and exactly those events were answered.
        decisoes.clear();
        marcar();
        a.enviarBruto(rajada("10", "20", QStringLiteral("C"), 0, 200));
        QTRY_VERIFY_WITH_TIMEOUT(!decisoes.isEmpty(), 20000);
        w.reset();
        QStringList sentidos;
        QSqlQuery q(m_db->db());
        QVERIFY(q.exec(QStringLiteral("SELECT IC_SENTIDO_PAS FROM PASSAGEM WHERE ID_CODIGO_PAS > %1 ORDER BY ID_CODIGO_PAS")
                           .arg(m_maxPas)));
        while (q.next())
            sentidos << q.value(0).toString();
        const int gravadas = int(sentidos.size());
        QVERIFY(gravadas >= 1 && gravadas <= 200);
        for (int i = 1; i < gravadas; ++i)
            QVERIFY2(sentidos[i] != sentidos[i - 1], qPrintable(sentidos.join(QLatin1Char(','))));
        QCOMPARE(registros(), QStringList(gravadas, QStringLiteral("P:OK")));
        QCOMPARE(decisoes, esperado(QStringLiteral("C"), 0, gravadas));
        QCOMPARE(valor("SELECT IC_NIVEL_ACES1_PES FROM PESSOA WHERE ID_CODIGO_PES = 10"),
                 gravadas % 2 ? QStringLiteral("E") : QStringLiteral("S"));
        executar({QStringLiteral("UPDATE PARAMETROS SET CD_PORTA_REGRAS_PAR = %1").arg(m_portaRegras)});
    }

    // ---- Distribution ----
    void distribuicao()
    {
        executar({"DELETE FROM DISTRIBUICAO_DISP_EQUIP",
                  "DELETE FROM EQUIPAMENTO_DISPOSITIVO_TIPOS WHERE ID_CODIGO_DPT_EDT >= 901",
                  "INSERT INTO EQUIPAMENTO_DISPOSITIVO_TIPOS (ID_CODIGO_EQT_EDT, ID_CODIGO_DPT_EDT) VALUES (901, 901), "
                  "(903, 901)",
                  "DELETE FROM EQUIPAMENTOS WHERE ID_CODIGO_EQP IN (910, 911)",
                  "INSERT INTO EQUIPAMENTOS (ID_CODIGO_EQP, ID_CODIGO_EQT_EQP, DS_EQUIPAMENTO_EQP, IC_HABILITADO_EQP, "
                  "CD_STATUS_EQP) VALUES (910, 903, 'CONTROL ID ROTA', 'True', 'ATIVO'), "
                  "(911, 903, 'CONTROL ID FORA', 'True', 'ATIVO')",
                  "INSERT INTO EQUIPAMENTO_ROTAS (ID_CODIGO_EQR, ID_CODIGO_EQP_EQR, ID_CODIGO_ROT_EQR, CD_STATUS_EQR) "
                  "VALUES (910, 910, 901, 'ATIVO') ON DUPLICATE KEY UPDATE CD_STATUS_EQR = 'ATIVO'",
                  "UPDATE DISPOSITIVOS SET IC_ATUAL_DIST_DSP = 'S'",
                  "UPDATE DISPOSITIVOS SET IC_ATUAL_DIST_DSP = 'N' WHERE ID_CODIGO_DSP IN (20, 27)"});
        m_bus->limpar();
        m_bus->enviar(Json_0003(QStringLiteral("2"), QStringLiteral("caddsp")));
        const QString resposta = m_bus->proxima(QStringLiteral("0099"));
        QCOMPARE(chave(resposta, "client"), QStringLiteral("2"));
        QCOMPARE(chave(resposta, "dados"), QStringLiteral("caddsp"));
        QCOMPARE(chave(resposta, "jsonretorno"), QStringLiteral("0003"));
        QCOMPARE(chave(m_bus->proxima(QStringLiteral("0003A"), 20000), "client"), QStringLiteral("2"));
        QCOMPARE(chave(m_bus->proxima(QStringLiteral("0004")), "client"), QStringLiteral("2"));

        // Guarita doors (family 1) take an active credential whatever the route and refuse an
        // inactive one; Control iD terminals (family 3) follow the route, inactive or not.
        auto jobs = [this](int dsp) {
            QSqlQuery q(m_db->db());
            q.exec(QStringLiteral("SELECT ID_CODIGO_EQP_DDE, IC_EXCLUSAO_DDE, IC_INCLUSAO_DDE, IC_EM_ROTA_DDE FROM "
                                  "DISTRIBUICAO_DISP_EQUIP WHERE ID_CODIGO_DSP_DDE = %1 AND CD_STATUS_DDE = 'ATIVO' "
                                  "ORDER BY ID_CODIGO_EQP_DDE").arg(dsp));
            QStringList r;
            while (q.next())
                r << QStringLiteral("%1:%2%3%4").arg(q.value(0).toString(),
                                                     QString::fromUtf8(q.value(1).toByteArray()),
                                                     QString::fromUtf8(q.value(2).toByteArray()),
                                                     QString::fromUtf8(q.value(3).toByteArray()));
            return r;
        };
        QCOMPARE(jobs(20), (QStringList{"901:SS1", "902:SS1", "905:SS1", "907:SS0", "908:SS1", "909:SS1", "910:SS1",
                                        "911:SX0"}));
        QCOMPARE(jobs(27), (QStringList{"901:SX1", "902:SX1", "905:SX1", "907:SX0", "908:SX1", "909:SX1", "910:SS1",
                                        "911:SX0"}));
        QCOMPARE(valor("SELECT GROUP_CONCAT(IC_ATUAL_DIST_DSP) FROM DISPOSITIVOS WHERE ID_CODIGO_DSP IN (20, 27)"),
                 QStringLiteral("S,S"));

        // Changed again: the open jobs are renewed, none is added.
        executar({"UPDATE DISTRIBUICAO_DISP_EQUIP SET CD_SEQ_CARGA_DDE = 5, TS_RECADASTRO_DDE = '2020-01-01'",
                  "UPDATE DISPOSITIVOS SET IC_ATUAL_DIST_DSP = 'N' WHERE ID_CODIGO_DSP = 20"});
        m_bus->limpar();
        m_bus->enviar(Json_0003(QStringLiteral("3"), QStringLiteral("caddsp")));
        QCOMPARE(chave(m_bus->proxima(QStringLiteral("0004"), 20000), "client"), QStringLiteral("3"));
        QCOMPARE(jobs(20).size(), 8);
        QCOMPARE(valor("SELECT CONCAT(MAX(CD_SEQ_CARGA_DDE), '/', MIN(TS_RECADASTRO_DDE) > '2020-01-01') FROM "
                       "DISTRIBUICAO_DISP_EQUIP WHERE ID_CODIGO_DSP_DDE = 20"),
                 QStringLiteral("0/1"));
        QCOMPARE(valor("SELECT MAX(CD_SEQ_CARGA_DDE) FROM DISTRIBUICAO_DISP_EQUIP WHERE ID_CODIGO_DSP_DDE = 27"),
                 QStringLiteral("5"));
    }

    // 100 pairs: a batch of 99, "0003B", then the last pair; a request during the pass asks
    // for one more pass after it, not a second one alongside.
    void distribuicaoEmLotes()
    {
        QStringList s = {"DELETE FROM DISTRIBUICAO_DISP_EQUIP", "UPDATE DISPOSITIVOS SET IC_ATUAL_DIST_DSP = 'S'",
                         "DELETE FROM DISPOSITIVOS WHERE ID_CODIGO_DSP >= 1000",
                         "INSERT INTO DISPOSITIVO_TIPOS (ID_CODIGO_DPT, DS_TIPO_CODIGO_DPT, CD_STATUS_DPT) VALUES "
                         "(904, 'FACIAL', 'ATIVO') ON DUPLICATE KEY UPDATE CD_STATUS_DPT = 'ATIVO'",
                         "DELETE FROM EQUIPAMENTO_DISPOSITIVO_TIPOS WHERE ID_CODIGO_DPT_EDT >= 901",
                         "INSERT INTO EQUIPAMENTO_DISPOSITIVO_TIPOS (ID_CODIGO_EQT_EDT, ID_CODIGO_DPT_EDT) VALUES (903, 904)"};
        for (int i = 0; i < 50; ++i)
            s << QStringLiteral("INSERT INTO DISPOSITIVOS (ID_CODIGO_DSP, ID_CODIGO_PES_DSP, ID_CODIGO_DPT_DSP, "
                                "CD_DISPOSITIVO_DSP, CD_STATUS_DSP, IC_ATUAL_DIST_DSP) VALUES (%1, 10, 904, 'F%1', "
                                "'ATIVO', 'N')").arg(1000 + i);
        executar(s);
        QCOMPARE(valor("SELECT COUNT(*) FROM EQUIPAMENTOS WHERE ID_CODIGO_EQT_EQP = 903"), QStringLiteral("2"));
        m_bus->limpar();
        m_bus->enviar(Json_0003(QStringLiteral("2"), QStringLiteral("caddsp")));
        m_bus->enviar(Json_0003(QStringLiteral("2"), QStringLiteral("caddsp")));
        QVERIFY(!m_bus->proxima(QStringLiteral("0003A"), 20000).isEmpty());
        QVERIFY(!m_bus->proxima(QStringLiteral("0004"), 5000).isEmpty());
        QVERIFY(QTest::qWaitFor([this] { return !m_nucleo->distribuicaoEmAndamento(); }, 10000));
        QTest::qWait(200);
        int lotes = 0, fins = 0;
        for (const auto &l : m_bus->linhas()) {
            lotes += chave(l.texto, "json") == u"0003B";
            fins += chave(l.texto, "json") == u"0003A";
        }
        QCOMPARE(lotes, 1);
        // The second request found nothing left: it ran the clean-up, which sends no "0003A".
        QCOMPARE(fins, 0);
        QCOMPARE(valor("SELECT COUNT(*) FROM DISTRIBUICAO_DISP_EQUIP"), QStringLiteral("100"));
        QCOMPARE(valor("SELECT COUNT(*) FROM DISPOSITIVOS WHERE IC_ATUAL_DIST_DSP = 'N' AND ID_CODIGO_DSP >= 1000"),
                 QStringLiteral("0"));
        executar({"DELETE FROM DISPOSITIVOS WHERE ID_CODIGO_DSP >= 1000"});
    }

    // Nothing waits: the active credential of an inactive person leaves every equipment.
    void distribuicaoLimpeza()
    {
        executar({"DELETE FROM DISTRIBUICAO_DISP_EQUIP",
                  "UPDATE DISPOSITIVOS SET IC_ATUAL_DIST_DSP = 'S', CD_STATUS_DSP = IF(ID_CODIGO_DSP = 27, 'INATIVO', "
                  "'ATIVO')",
                  "INSERT INTO DISTRIBUICAO_DISP_EQUIP (ID_CODIGO_DSP_DDE, ID_CODIGO_EQP_DDE, IC_EXCLUSAO_DDE, "
                  "IC_INCLUSAO_DDE, CD_STATUS_DDE) VALUES (22, 901, 'S', 'S', 'ATIVO'), (20, 901, 'S', 'S', 'ATIVO')"});
        m_bus->limpar();
        m_bus->enviar(Json_0003(QStringLiteral("4"), QStringLiteral("caddsp")));
        QCOMPARE(chave(m_bus->proxima(QStringLiteral("0004"), 20000), "client"), QStringLiteral("4"));
        QCOMPARE(valor("SELECT CONCAT(CD_STATUS_DSP, '/', IC_ATUAL_DIST_DSP) FROM DISPOSITIVOS WHERE ID_CODIGO_DSP = 22"),
                 QStringLiteral("INATIVO/N"));
        QCOMPARE(valor("SELECT CONCAT(CD_STATUS_DDE, IC_EXCLUSAO_DDE, IC_INCLUSAO_DDE) FROM DISTRIBUICAO_DISP_EQUIP "
                       "WHERE ID_CODIGO_DSP_DDE = 22"),
                 QStringLiteral("INATIVOCC"));
        QCOMPARE(valor("SELECT CD_STATUS_DSP FROM DISPOSITIVOS WHERE ID_CODIGO_DSP = 20"), QStringLiteral("ATIVO"));
        executar({"UPDATE DISPOSITIVOS SET CD_STATUS_DSP = 'ATIVO', IC_ATUAL_DIST_DSP = 'S' WHERE ID_CODIGO_DSP = 22"});
    }

    // ---- The window ----
    void janela()
    {
        regras::VelmorRegra w(m_db->db());
        QCOMPARE(w.windowTitle(), QStringLiteral("Velmor Regras e Eventos"));
        QSignalSpy fechar(&w, &regras::VelmorRegra::solicitaFechamento);
        w.show();
        w.close();
        QCOMPARE(fechar.count(), 1);
        QCOMPARE(fechar.at(0).at(0).toInt(), 2);
        // The log list never holds more than 51 lines.
        noMotor(w, [](NucleoRegras &n) {
            for (int i = 0; i < 60; ++i)
                emit n.logLinha(QStringLiteral("linha %1").arg(i));
        });
        QTRY_VERIFY(w.lstLogRegras()->count() > 0);
        QVERIFY(w.lstLogRegras()->count() <= 51);
    }

    // A window destroyed in the turn that made it, before its engine's thread ever ran: what
    // was queued to the engine still runs there, and the engine's own connection goes with it.
    void janelaFechadaAntesDoMotor()
    {
        QStringList conexoes = QSqlDatabase::connectionNames();
        conexoes.sort();
        std::atomic<bool> rodou{false};
        {
            regras::VelmorRegra w(m_db->db());
            w.noMotor([&rodou](NucleoRegras &) { rodou = true; });
        }
        QVERIFY(rodou);
        QStringList depois = QSqlDatabase::connectionNames();
        depois.sort();
        QCOMPARE(depois, conexoes);
    }

    // The grid follows the decision query: each person or visitor decision row read replaces
    // what it shows; a request without a row leaves it empty.
    void janelaGradeRegras()
    {
        regras::VelmorRegra w(m_db->db());
        QTableWidget *g = w.grdRegras();
        QCOMPARE(g->rowCount(), 0);
        auto coluna = [g](const char *nome) {
            for (int c = 0; c < g->columnCount(); ++c)
                if (g->horizontalHeaderItem(c)->text().compare(QLatin1String(nome), Qt::CaseInsensitive) == 0)
                    return c;
            return -1;
        };
        noMotor(w, [](NucleoRegras &n) {
            n.motor().Validando_Evento_OnLine(m1("0", "10", "901", "20", "000020", "1"));
            n.motor().tomarSaidas();
        });
        QTRY_COMPARE(g->rowCount(), 1);
        const int nome = coluna("NM_PESSOA");
        QVERIFY(nome >= 0);
        // The vehicle and schedule read with the row are not columns of the decision row.
        QCOMPARE(coluna("JANELAS_HOR"), -1);
        QCOMPARE(coluna("CD_PLACA_VEI"), -1);
        QCOMPARE(g->item(0, nome)->text(), QStringLiteral("JOAO"));
        noMotor(w, [](NucleoRegras &n) {
            n.motor().Validando_Evento_OnLine(m1("0", "999999", "901", "20", "000020", "1"));
            n.motor().tomarSaidas();
        });
        QTRY_COMPARE(g->rowCount(), 0);
    }

    // The hidden button starts the next distribution batch and says so in the log list.
    void janelaExecucao0003B()
    {
        regras::VelmorRegra w(m_db->db());
        QVERIFY(w.btnExecucao0003B()->isHidden());
        QCOMPARE(w.btnExecucao0003B()->text(), QStringLiteral("Execução 0003B"));
        w.btnExecucao0003B()->click();
        const auto emAndamento = [&w] {
            bool sim = false;
            noMotor(w, [&sim](NucleoRegras &n) { sim = n.distribuicaoEmAndamento(); });
            return sim;
        };
        QVERIFY(emAndamento());
        const auto achou = [&w] {
            for (int i = 0; i < w.lstLogRegras()->count(); ++i)
                if (w.lstLogRegras()->item(i)->text().endsWith(QStringLiteral(" - Execução 0003B")))
                    return true;
            return false;
        };
        QTRY_VERIFY(achou());
        QTRY_VERIFY_WITH_TIMEOUT(!emAndamento(), 20000);
    }
};

QTEST_MAIN(TstRegras)
#include "tst_regras.moc"
