// The ZKTeco window's logic in process, against the real database and simulated terminals:
// port hand-over, lamps, queue order, command results, template uploads and the full load's
// command lines (time zones from the schedule groups).
#include "GuaritaCenario.h"
#include "Json.h"
#include "MonitorFixture.h"
#include "RequestQueue.h"
#include "ServidorEventos.h"
#include "TestDb.h"
#include "ZkCenario.h"
#include "ZkCodec.h"
#include "ZkSim.h"
#include "ZkTasks.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace velmor;
using namespace velmor::test;
using namespace velmor::zkteco;
using velmor::sim::ZkPedido;
using velmor::sim::ZkSim;

class TstZktecoDriver : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void entregaDePortas();
    void lampadas();
    void ordemDasFilasEResultados();
    void templates();
    void eventoDesconhecidoUmaVez();
    void cargaTotalMontada();
    void autorizacoesForaDaJanela();
    void fecharComConsultasPendentes();

private:
    QString valor(const QString &sql) { return valorSql(*m_db, sql); }
    QString poll(ZkSim &t)
    {
        std::unique_ptr<ZkPedido> p(t.get(QStringLiteral("/iclock/getrequest")));
        return ZkSim::esperar(p.get()) ? QString::fromUtf8(p->corpo) : QStringLiteral("<sem resposta>");
    }
    void postar(ZkSim &t, ZkPedido *p)
    {
        std::unique_ptr<ZkPedido> x(p);
        QVERIFY(ZkSim::esperar(x.get()));
        QCOMPARE(x->status, 200);
        Q_UNUSED(t);
    }

    QStringList pedidosDeDecisao() const
    {
        QStringList l;
        for (const QString &m : m_regras)
            if (m.contains(QLatin1String("\"json\":\"0001\"")))
                l << m;
        return l;
    }
    void decidir(const QString &equip, const QString &pessoa)
    {
        m_fila->Adicionar(Json_0002("OK", "d", "1", equip, "9", "1", "ATIVO", "Nome", "", "E", "", "", "", "", "", "",
                                    "", "P", "", "", "", "", "", "0", pessoa, "0", "0", "", "ON", "N", "N"),
                          999, QStringLiteral("NULL"), QStringLiteral("NULL"), 3, true, 0, QStringLiteral("XX"));
    }

    std::unique_ptr<TestDatabase> m_db;
    QTemporaryDir m_fotos;
    std::unique_ptr<RequestQueue> m_fila;
    std::unique_ptr<ZkTasks> m_zk;
    QStringList m_barramento, m_regras, m_log;
    quint16 m_porta = 0;
};

void TstZktecoDriver::initTestCase()
{
    m_db = std::make_unique<TestDatabase>(QStringLiteral("zkteco_driver"));
    QString erro;
    QVERIFY2(prepararBanco(*m_db, 1, 2, &erro), qPrintable(erro));
    m_porta = freePort();
    QVERIFY2(ZkCenario::criar(*m_db, 1, 2,
                              {{51, QStringLiteral("ZK1"), QStringLiteral("127.0.0.31"), m_porta},
                               {52, QStringLiteral("ZK2"), QStringLiteral("127.0.0.32"), m_porta}},
                              m_fotos.path() + QLatin1Char('/'), &erro),
             qPrintable(erro));
    m_fila = std::make_unique<RequestQueue>(QStringLiteral("zk"));
    ZkTasks::Intervalos iv;
    iv.onLineMs = 3600000;
    iv.dist.preparaCargaMs = 10;
    m_zk = std::make_unique<ZkTasks>(m_db->db(), m_fila.get(), iv);
    m_fila->setHandler([this](const THttpDadosPtr &t) { m_zk->Processar_Solicitacao(t); });
    m_fila->Abrir_Thread_Principal();
    m_zk->enviarBarramento = [this](const QString &m) {
        m_barramento << m;
        return true;
    };
    m_zk->enviarRegras = [this](const QString &m) {
        m_regras << m;
        return true;
    };
    const QSqlDatabase db = m_db->db();
    // As the monitor gives it: the row as read (kept a few seconds), no statement per request.
    QSqlQuery linha(db);
    QVERIFY(linha.exec(QStringLiteral("SELECT * FROM PARAMETROS")) && linha.next());
    m_zk->lerParametro = [r = linha.record()](const QString &c) { return r.value(c).toString(); };
    m_zk->senhaLocal = [] { return QStringLiteral("4321"); };
    connect(m_zk.get(), &ZkTasks::registro, this, [this](const QString &t) { m_log << t; });
    m_zk->Monta_Equipamentos();
    QCOMPARE(m_zk->quantidade(), 2);
}

void TstZktecoDriver::cleanupTestCase()
{
    m_zk.reset();
    if (m_fila)
        m_fila->Fechar();
}

void TstZktecoDriver::entregaDePortas()
{
    QSignalSpy servidor(m_zk.get(), &ZkTasks::servidorMudou);
    m_zk->HandleCustomMessage(Json_0033(QStringLiteral("A"), QStringLiteral("abc")));
    QCOMPARE(servidor.last().at(1).toBool(), false);
    QVERIFY(m_log.contains(QStringLiteral("Não foi possível abrir o servidor ZK na Porta Nuvem abc")));
    const quint16 outra = freePort();
    m_zk->HandleCustomMessage(Json_0033(QStringLiteral("A"), QString::number(m_porta)));
    m_zk->HandleCustomMessage(Json_0033(QStringLiteral("A"), QString::number(outra)));
    // A repeated hand-over (the bus reconnected) changes nothing.
    m_zk->HandleCustomMessage(Json_0033(QStringLiteral("A"), QString::number(m_porta)));
    QCOMPARE(m_zk->portas().size(), 2);
    ZkSim t(QStringLiteral("ZK1"), QStringLiteral("127.0.0.31"), outra);
    std::unique_ptr<ZkPedido> r(t.get(QStringLiteral("/iclock/registry")));
    QVERIFY(ZkSim::esperar(r.get()));
    QCOMPARE(r->corpo, QByteArray("RegistryCode={51}\r\n"));
}

void TstZktecoDriver::lampadas()
{
    QSignalSpy lamp(m_zk.get(), &ZkTasks::lampada);
    auto aviso = [this](const char *cor) {
        m_fila->Adicionar(Json_0031(QStringLiteral("A"), QStringLiteral("2"), QLatin1String(cor)), 994,
                          QStringLiteral("NULL"), QStringLiteral("NULL"), 3, true, 0, QStringLiteral("XX"));
    };
    m_zk->dist()->auxCargaAtual = 2;
    aviso("clRed");
    esperarMs(100);
    QCOMPARE(lamp.count(), 0);   // one red notice alone leaves the lamp
    aviso("clRed");
    QTRY_VERIFY(!lamp.isEmpty() && lamp.last().at(1).toString() == QLatin1String("red"));
    // The terminal off line gives up the per-person lock it held.
    QCOMPARE(m_zk->dist()->auxCargaAtual, 0);
    aviso("clGreen");
    aviso("clRed");
    QTRY_VERIFY(lamp.last().at(1).toString() == QLatin1String("green"));
    esperarMs(100);
    QCOMPARE(lamp.last().at(1).toString(), QStringLiteral("green"));
    // Six query parameters of polls from a terminal's address make a green notice.
    ZkSim t(QStringLiteral("ZK1"), QStringLiteral("127.0.0.31"), m_porta);
    lamp.clear();
    std::unique_ptr<ZkPedido> p(t.get(QStringLiteral("/iclock/getrequest"), QStringLiteral("a=1&b=2&c=3&d=4&e=5")));
    QVERIFY(ZkSim::esperar(p.get()));
    QTRY_VERIFY(!lamp.isEmpty() && lamp.last().at(0).toInt() == 1 && lamp.last().at(1).toString() == QLatin1String("green"));
}

void TstZktecoDriver::ordemDasFilasEResultados()
{
    ZkSim t(QStringLiteral("ZK1"), QStringLiteral("127.0.0.31"), m_porta);
    m_zk->dist()->terminal(1).auxZKAtualizar = QStringLiteral("N");
    m_zk->filas(1).fila[Filas::Usu] << QStringLiteral("C:9999998:DATA UPDATE user CardNo=\tPin=1\tPassword=9\tName=a\tPrivilege=0\r\n");
    m_zk->Atualizando_Data_Hora();
    // The option lines go first, one line per poll; then the user line; then nothing to do.
    // Each line goes with an id of its own, whatever id it was queued with.
    QStringList dados;
    QList<qint64> ids;
    for (int i = 0; i < 4; ++i) {
        qint64 id = 0;
        QString cmd;
        const QString l = poll(t);
        dados << (partirComando(l, &id, &cmd) ? cmd : l);
        ids << id;
    }
    QVERIFY(dados[0].startsWith(QLatin1String("SET OPTIONS AutoServerMode=1,")));
    QCOMPARE(dados[1], QStringLiteral("SET OPTIONS DateTime"));
    QVERIFY(dados[2].startsWith(QLatin1String("DATA UPDATE user")));
    QCOMPARE(dados[3], QStringLiteral("OK"));
    QVERIFY(ids[0] > 9999999 && ids[1] > ids[0] && ids[2] > ids[1]);

    // A result for another command, or a refusal, leaves the phase and is logged.
    m_zk->dist()->terminal(1).auxCmdExecucao = 5;
    m_log.clear();
    postar(t, t.enviar("POST", QStringLiteral("/iclock/devicecmd"), QStringLiteral("SN=ZK1"), "ID=5&Return=-1&CMD=DATA"));
    QVERIFY(m_log.contains(QStringLiteral("Erro Posição Comando Atual 5 CmdExecucao Informado = c:5 Return = -1!")));
    // An id that is no number is a bad request.
    std::unique_ptr<ZkPedido> ruim(t.enviar("POST", QStringLiteral("/iclock/devicecmd"), QStringLiteral("SN=ZK1"),
                                            "ID=x&Return=0&CMD=DATA"));
    QVERIFY(ZkSim::esperar(ruim.get()));
    QCOMPARE(ruim->status, 400);
}

void TstZktecoDriver::templates()
{
    ZkSim t(QStringLiteral("ZK1"), QStringLiteral("127.0.0.31"), m_porta);
    QString erro;
    QVERIFY(m_db->exec(QStringLiteral("SET SESSION sql_mode = ''"), &erro));
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO PESSOA (ID_CODIGO_PES, NM_PESSOA_PES, CD_STATUS_PES) VALUES "
                                      "(25, 'DEDO', 'ATIVO'), (26, 'PALMA', 'ATIVO')"),
                       &erro));
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO DISPOSITIVOS (ID_CODIGO_PES_DSP, ID_CODIGO_DPT_DSP, ID_CODIGO_VEI_DSP, "
                                      "CD_DISPOSITIVO_DSP, CD_STATUS_DSP, IC_ATUAL_DIST_DSP) VALUES "
                                      "(25, 12, 0, '0', 'ATIVO', 'S'), (26, 11, 0, '0', 'ATIVO', 'S')"),
                       &erro));
    QVERIFY(m_db->exec(QStringLiteral("SET SESSION sql_mode = DEFAULT"), &erro));
    // Finger 3 goes to column 04; a second finger updates the same row; "valid" 0 stores nothing.
    postar(t, t.enviarDigital(QStringLiteral("25"), QStringLiteral("3"), QStringLiteral("AAA=")));
    postar(t, t.enviarDigital(QStringLiteral("25"), QStringLiteral("5"), QStringLiteral("BBB=")));
    postar(t, t.enviarDigital(QStringLiteral("25"), QStringLiteral("7"), QStringLiteral("CCC="), QStringLiteral("0")));
    postar(t, t.enviarDigital(QStringLiteral("25"), QStringLiteral("12"), QStringLiteral("DDD=")));
    QCOMPARE(valor(QStringLiteral("SELECT CONCAT(COUNT(*), '/', MAX(CD_TEMPLATE04_TPL), '/', MAX(CD_TEMPLATE06_TPL), '/', "
                                  "COALESCE(MAX(CD_TEMPLATE08_TPL), '-')) FROM TEMPLATES WHERE ID_CODIGO_PES_TPL = 25 "
                                  "AND ID_CODIGO_DPT_TPL = 12 AND CD_STATUS_TPL = 'ATIVO'")),
             QStringLiteral("1/AAA=/BBB=/-"));
    // Palms: five records make one active row; a second upload replaces it; another type is no palm.
    const QStringList cinco{"P0", "P1", "P2", "P3", "P4"};
    postar(t, t.enviarPalma(QStringLiteral("26"), QStringList{"X0", "X1", "X2", "X3", "X4"}));
    postar(t, t.enviarPalma(QStringLiteral("26"), cinco));
    postar(t, t.enviarPalma(QStringLiteral("26"), QStringList{"Y0", "Y1", "Y2", "Y3", "Y4"}, QStringLiteral("9")));
    QCOMPARE(valor(QStringLiteral("SELECT CONCAT(COUNT(*), '/', MAX(CONCAT(CD_TEMPLATE01_TPL, CD_TEMPLATE02_TPL, "
                                  "CD_TEMPLATE03_TPL, CD_TEMPLATE04_TPL, CD_TEMPLATE05_TPL))) FROM TEMPLATES "
                                  "WHERE ID_CODIGO_PES_TPL = 26 AND ID_CODIGO_DPT_TPL = 11 AND CD_STATUS_TPL = 'ATIVO'")),
             QStringLiteral("1/P0P1P2P3P4"));
    // Each upload was answered with its table and the number of records taken.
    QVERIFY2(t.respostasForaDoPadrao.isEmpty(), qPrintable(t.respostasForaDoPadrao.join(QLatin1Char('|'))));
}

void TstZktecoDriver::eventoDesconhecidoUmaVez()
{
    // A code the driver does not know (a finger: no panic at this reader): every record
    // reported, the code logged once.
    ZkSim t(QStringLiteral("ZK1"), QStringLiteral("127.0.0.31"), m_porta);
    m_log.clear();
    const int antes = int(m_regras.size());
    const QDateTime agora = QDateTime::currentDateTime();
    for (int lote = 0; lote < 2; ++lote) {
        for (int i = 0; i < 2; ++i)
            t.registrarEvento(QStringLiteral("10"), QStringLiteral("0"), QStringLiteral("61"), QStringLiteral("1"),
                              agora.addSecs(lote * 2 + i));
        postar(t, t.enviarEventos());
    }
    QTRY_COMPARE(m_regras.size(), antes + 4);
    QCOMPARE(m_log.count(QStringLiteral("Evento 61 desconhecido!")), 1);
    QVERIFY(t.respostasForaDoPadrao.isEmpty());
}

void TstZktecoDriver::cargaTotalMontada()
{
    // Terminal 52's groups: 903 Monday to Friday 08:00-18:00; 904 Saturday only; 905 four ranges.
    const QStringList sqls = {
        QStringLiteral("SET SESSION sql_mode = ''"),
        QStringLiteral("INSERT INTO GRUPO_HORARIOS (ID_CODIGO_GRH, DS_GRUPO_HORARIO_GRH, CD_STATUS_GRH) VALUES "
                       "(903, 'G3', 'ATIVO'), (904, 'G4', 'ATIVO'), (905, 'G5', 'ATIVO')"),
        QStringLiteral("INSERT INTO HORARIOS (ID_CODIGO_HOR, HR_INICIO_HOR, HR_FIM_HOR, IC_SEG_HOR, IC_TER_HOR, IC_QUA_HOR, "
                       "IC_QUI_HOR, IC_SEX_HOR, IC_SAB_HOR, IC_DOM_HOR, CD_STATUS_HOR) VALUES "
                       "(931, '1899-12-30 08:00:00', '1899-12-30 18:00:00', 'True', 'True', 'True', 'True', 'True', 'False', 'False', 'ATIVO'), "
                       "(941, '1899-12-30 09:00:00', '1899-12-30 12:00:00', 'False', 'False', 'False', 'False', 'False', 'True', 'False', 'ATIVO'), "
                       "(951, '1899-12-30 01:00:00', '1899-12-30 02:00:00', 'True', 'False', 'False', 'False', 'False', 'False', 'False', 'ATIVO'), "
                       "(952, '1899-12-30 03:00:00', '1899-12-30 04:00:00', 'True', 'False', 'False', 'False', 'False', 'False', 'False', 'ATIVO'), "
                       "(953, '1899-12-30 05:00:00', '1899-12-30 06:00:00', 'True', 'False', 'False', 'False', 'False', 'False', 'False', 'ATIVO'), "
                       "(954, '1899-12-30 07:00:00', '1899-12-30 08:00:00', 'True', 'False', 'False', 'False', 'False', 'False', 'False', 'ATIVO')"),
        QStringLiteral("DELETE FROM GRUPO_HORARIO_EQUIPAMENTO_HORARIOS WHERE ID_CODIGO_GHE_GEH = 52"),
        QStringLiteral("DELETE FROM GRUPO_HORARIO_EQUIPAMENTOS WHERE ID_CODIGO_EQP_GHE = 52"),
        QStringLiteral("INSERT INTO GRUPO_HORARIO_EQUIPAMENTOS (ID_CODIGO_GHE, ID_CODIGO_GRH_GHE, ID_CODIGO_EQP_GHE, "
                       "CD_STATUS_GHE) VALUES (9203, 903, 52, 'ATIVO'), (9204, 904, 52, 'ATIVO'), (9205, 905, 52, 'ATIVO')"),
        QStringLiteral("INSERT INTO GRUPO_HORARIO_EQUIPAMENTO_HORARIOS (ID_CODIGO_GHE_GEH, ID_CODIGO_HOR_GEH, CD_STATUS_GEH) "
                       "VALUES (9203, 931, 'ATIVO'), (9204, 941, 'ATIVO'), (9205, 951, 'ATIVO'), (9205, 952, 'ATIVO'), "
                       "(9205, 953, 'ATIVO'), (9205, 954, 'ATIVO')"),
        // Person 12 moves to group 903 and loses nothing else; 10 keeps its password.
        QStringLiteral("UPDATE PESSOA SET ID_CODIGO_GRH_PES = 903 WHERE ID_CODIGO_PES = 12"),
        QStringLiteral("SET SESSION sql_mode = DEFAULT"),
    };
    for (const QString &s : sqls) {
        QString erro;
        QVERIFY2(m_db->exec(s, &erro), qPrintable(erro));
    }
    QVERIFY(pedirCargaTotal(*m_db, 52));
    m_zk->dist()->setVerde(2, true);
    m_log.clear();
    m_zk->dist()->Verificar_Atualizacao_Equipamentos();
    QTRY_VERIFY(!m_zk->filas(2).fila[Filas::Facial].isEmpty());
    QCOMPARE(valor(QStringLiteral("SELECT TP_ATUALIZACAO_ATG FROM ATUALIZACAO_GERAL WHERE ID_CODIGO_EQP_ATG = 52")),
             QStringLiteral("C"));
    const Filas &f = m_zk->filas(2);
    QCOMPARE(f.fila[Filas::Init], QStringList({"C:9999993:DATA DELETE biodata *", "C:9999994:SET OPTIONS IDCardStyle=1",
                                               "C:9999995:DATA DELETE timezone *",
                                               "C:9999997:DATA DELETE userauthorize *", "C:9999999:DATA DELETE user *"}));
    const QStringList z = f.fila[Filas::Horario];
    QCOMPARE(z.size(), 4);
    QVERIFY(z[0].startsWith(QLatin1String("C:9999995:DATA UPDATE timezone TimezoneId= 1 \tSunTime1=2359")));
    QVERIFY(z[1].contains(QLatin1String("TimezoneId= 903\tSunTime1=0\tSunTime2=0\tSunTime3=0\tMonTime1=52430600\t")));
    QVERIFY(z[1].contains(QLatin1String("\tFriTime1=52430600\tFriTime2=0\tFriTime3=0\tSatTime1=0\t")));
    // The Saturday-only group carries none of the ranges of the group before it.
    QVERIFY(z[2].contains(QLatin1String("TimezoneId= 904\tSunTime1=0\tSunTime2=0\tSunTime3=0\tMonTime1=0\t")));
    QVERIFY(z[2].contains(QStringLiteral("\tSatTime1=%1\t").arg(900 * 65536 + 1200)));
    // Four ranges: the fourth is dropped and logged.
    QVERIFY(z[3].contains(QStringLiteral("\tMonTime1=%1\tMonTime2=%2\tMonTime3=%3\tTueTime1=0")
                              .arg(100 * 65536 + 200)
                              .arg(300 * 65536 + 400)
                              .arg(500 * 65536 + 600)));
    QVERIFY(m_log.contains(QStringLiteral("Não é permitido mais que 3 faixas de Horário por Grupo de Horário!")));
    // One record a line, none with the table's name before it.
    QCOMPARE(f.fila[Filas::Usu], QStringList{QStringLiteral(
                                     "C:9999998:DATA UPDATE user CardNo=\tPin=999\tPassword=4321\tName=admin\tPrivilege=14\n"
                                     "CardNo=40817\tPin=10\tPassword=1234\tName=ANA\tPrivilege=0\n"
                                     "CardNo=60000\tPin=12\tPassword=\tName=CAIO\tPrivilege=0\n")});
    QCOMPARE(f.fila[Filas::Auth], QStringList{QStringLiteral(
                                      "C:9999997:DATA UPDATE userauthorize Pin=10\tAuthorizeTimezoneId=901\tAuthorizeDoorId=1\n"
                                      "Pin=12\tAuthorizeTimezoneId=903\tAuthorizeDoorId=1\n")});
    // No palm to load: no palm command (the terminal refuses one without records).
    QVERIFY(f.fila[Filas::Palma].isEmpty());
    // Fingers 0 and 2 (columns 01 and 03), one template each.
    QCOMPARE(f.fila[Filas::Digital],
             QStringList{QStringLiteral("C:9999992:DATA UPDATE biodata ") + registroDigital("10", 0, "FP1")
                         + registroDigital("10", 2, "FP3")});
    // The photo whose file exists, as /iclock/img serves it; then the end mark.
    QCOMPARE(f.fila[Filas::Facial], QStringList({QStringLiteral("C:9999996:DATA UPDATE biophoto ") + biophotoUpdate("10"),
                                                 QStringLiteral("FIM")}));
}

void TstZktecoDriver::autorizacoesForaDaJanela()
{
    // Authorisations at both terminals while their lookups cannot run (the equipment table
    // locked): the window keeps taking requests, each held; once the database answers, they
    // go to the rules server in the order they came, and each decision answers its own. The
    // window's thread runs no statement for them, nor for an event a terminal then uploads.
    ZkSim t1(QStringLiteral("ZK1"), QStringLiteral("127.0.0.31"), m_porta);
    ZkSim t2(QStringLiteral("ZK2"), QStringLiteral("127.0.0.32"), m_porta);
    struct Caso {
        ZkSim *t;
        QString pin, cartao, equip;
    };
    const QList<Caso> casos{{&t2, QStringLiteral("10"), QStringLiteral("40817"), QStringLiteral("52")},
                            {&t1, QStringLiteral("12"), QStringLiteral("60000"), QStringLiteral("51")},
                            {&t2, QStringLiteral("12"), QStringLiteral("60000"), QStringLiteral("52")}};
    // A statement of the window's own that waited on the lock would end in a few seconds.
    QVERIFY(m_db->exec(QStringLiteral("SET SESSION lock_wait_timeout = 5")));
    const qint64 antes = perguntasDaSessao(m_db->db());
    const int n = int(pedidosDeDecisao().size());
    const int retidos = m_zk->retidos();
    const QDateTime agora = QDateTime::currentDateTime();
    std::vector<std::unique_ptr<ZkPedido>> pedidos;
    {
        const std::unique_ptr<TravaTabela> trava = TravaTabela::travar(*m_db, QStringLiteral("EQUIPAMENTOS"));
        QVERIFY(trava);
        for (const Caso &c : casos) {
            pedidos.emplace_back(c.t->autorizar(c.pin, c.cartao, QStringLiteral("4"), agora));
            QTRY_COMPARE(m_zk->retidos(), retidos + int(pedidos.size()));
        }
        QCOMPARE(pedidosDeDecisao().size(), n);
    }
    QTRY_COMPARE(pedidosDeDecisao().size(), n + casos.size());
    for (int i = 0; i < casos.size(); ++i) {
        const QString pedido = pedidosDeDecisao().at(n + i);
        QVERIFY2(pedido.contains(QStringLiteral("\"id_pessoa\":\"%1\",").arg(casos[i].pin))
                     && pedido.contains(QStringLiteral("\"id_equip\":%1,").arg(casos[i].equip)),
                 qPrintable(pedido));
    }
    for (const Caso &c : casos)
        decidir(c.equip, c.pin);
    for (const auto &p : pedidos) {
        QVERIFY(ZkSim::esperar(p.get()));
        QVERIFY2(p->corpo.startsWith("AUTH=SUCCESS"), p->corpo.constData());
    }
    // And an access the terminal decided on its own, recorded for the rules server.
    const int n22 = int(m_regras.size());
    t2.registrarEvento(QStringLiteral("10"), QStringLiteral("40817"), QStringLiteral("0"), QStringLiteral("4"), agora);
    postar(t2, t2.enviarEventos());
    QTRY_COMPARE(m_regras.size(), n22 + 1);
    QVERIFY2(m_regras.last().contains(QLatin1String("\"json\":\"0022\"")), qPrintable(m_regras.last()));
    // Not one statement on the window's connection for all of it but the count's own.
    QCOMPARE(perguntasDaSessao(m_db->db()) - antes, 1);
}

void TstZktecoDriver::fecharComConsultasPendentes()
{
    // The driver closes while an authorisation's lookups wait on the database: nothing
    // crashes, the terminal gets no answer and nothing is decided after the close.
    ZkSim t(QStringLiteral("ZK2"), QStringLiteral("127.0.0.32"), m_porta);
    const int n = int(pedidosDeDecisao().size());
    const int retidos = m_zk->retidos();
    std::unique_ptr<ZkPedido> p;
    {
        const std::unique_ptr<TravaTabela> trava = TravaTabela::travar(*m_db, QStringLiteral("EQUIPAMENTOS"));
        QVERIFY(trava);
        p.reset(t.autorizar(QStringLiteral("10"), QStringLiteral("40817"), QStringLiteral("4"),
                            QDateTime::currentDateTime()));
        QTRY_COMPARE(m_zk->retidos(), retidos + 1);
        m_fila->Fechar();
        m_zk->fechar();
        trava->soltar();
        m_zk.reset();
    }
    ZkSim::esperar(p.get(), 5000);
    QVERIFY(p->terminado());
    QVERIFY(p->status != 200);
    QCOMPARE(pedidosDeDecisao().size(), n);
}

QTEST_MAIN(TstZktecoDriver)
#include "tst_zkteco_driver.moc"
