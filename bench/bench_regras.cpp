// The rules engine under load: 10,000 people, 20 equipment and one million passages. A driver
// sends "0001" events to the rules server at increasing rates; a bus listener takes the
// "0002" decisions. Prints the decisions per second sustained and the 50th and 99th
// percentile time from "0001" sent to "0002" received (both over sockets on 127.0.0.1), alone
// and while a distribution pass of 100,000 credential-equipment pairs runs.
//
// Runs on the private test server, reached through the test data source:
//   VELMOR_STATE=<build>/testdb VELMOR_DSN=VelmorTest scripts/db.sh start
//   ODBCSYSINI=<build>/testdb/odbc ODBCINI=<build>/testdb/odbc/odbc.ini VELMOR_TEST_DSN=VelmorTest
//   QT_QPA_PLATFORM=offscreen <build>/bin/bench_regras [seconds per rate]   (with those variables set)
// Also printed: the statements and commits per decision (the server's counters, at 20 events/s).
//   bench_regras <seconds> protocols   the engine's statements and its whole decision through
//                                      ODBC and through MariaDB's native protocol, interleaved
//   bench_regras <seconds> ODBC|native that protocol alone at 1,000 events/s, e.g. under
//                                      perf record -g
#include "ContadoresServidor.h"
#include "Db.h"
#include "GravaLog.h"
#include "Json.h"
#include "NewDatabase.h"
#include "NucleoRegras.h"
#include "RegrasDados.h"
#include "RegrasTeste.h"
#include "StationConfig.h"
#include "TestDb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QRandomGenerator>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <QUuid>

#include <time.h>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <vector>

using namespace velmor;
using namespace velmor::test;

namespace {

constexpr int kPessoas = 10000;
constexpr int kEquipamentos = 20;
constexpr int kPassagens = 1000000;
constexpr int kCredenciaisDistribuicao = 5000; // x 20 equipment = 100,000 pairs

bool popular(const TestDatabase &db, quint16 portaBus, quint16 portaRegras)
{
    QStringList s;
    s << QStringLiteral("UPDATE PARAMETROS SET CD_IP_SERVIDOR_PAR = '127.0.0.1', CD_PORTA_SERVIDOR_PAR = %1, "
                        "CD_PORTA_REGRAS_PAR = %2").arg(portaBus).arg(portaRegras);
    s << "INSERT INTO UNIDADES (ID_CODIGO_UNI, CD_UNIDADE1_UNI, CD_UNIDADE2_UNI, CD_STATUS_UNI, QT_VAGAS_UNI) "
         "SELECT seq, seq, 'A', 'ATIVO', 2 FROM seq_1_to_2500";
    s << "INSERT INTO ROTAS (ID_CODIGO_ROT, DS_ROTA_ROT, CD_STATUS_ROT) VALUES (901, 'GERAL', 'ATIVO')";
    s << "INSERT INTO GRUPO_HORARIOS (ID_CODIGO_GRH, DS_GRUPO_HORARIO_GRH, CD_STATUS_GRH) VALUES (901, 'DIA', 'ATIVO')";
    s << "INSERT INTO HORARIOS (ID_CODIGO_HOR, DS_HORARIO_HOR, HR_INICIO_HOR, HR_FIM_HOR, IC_SEG_HOR, IC_TER_HOR, "
         "IC_QUA_HOR, IC_QUI_HOR, IC_SEX_HOR, IC_SAB_HOR, IC_DOM_HOR, CD_STATUS_HOR) VALUES (901, 'DIA', "
         "'1899-12-30 00:00:00', '1899-12-30 23:59:59', 'True', 'True', 'True', 'True', 'True', 'True', 'True', 'ATIVO')";
    s << "INSERT INTO EQUIPAMENTO_TIPOS (ID_CODIGO_EQT, ID_CODIGO_CTL_EQT, DS_TIPO_EQUIPAMENTO_EQT, CD_STATUS_EQT, "
         "IC_CATRACA_EQT) VALUES (901, 1, 'PORTA', 'ATIVO', 'N')";
    s << QStringLiteral(
             "INSERT INTO EQUIPAMENTOS (ID_CODIGO_EQP, ID_CODIGO_EQT_EQP, DS_EQUIPAMENTO_EQP, IC_HABILITADO_EQP, "
             "CD_NIVEL_ACES_EQP, CD_STATUS_EQP, IC_HORARIO_LIVRE_EQP, DS_POSICAO1_EQP, TP_ACESSO1_ES_EQP, "
             "IC_CONTROLA1_ES_EQP, IC_ACESSO_LIVRE1_EQP, DS_POSICAO2_EQP, TP_ACESSO2_ES_EQP, IC_CONTROLA2_ES_EQP, "
             "IC_ACESSO_LIVRE2_EQP, IC_GRAVA1_DD_EQP) SELECT seq, 901, CONCAT('PORTA ', seq), 'True', '1', 'ATIVO', "
             "'N', 'ENTRADA', 'E', 'S', 'N', 'SAIDA', 'S', 'S', 'N', 'S' FROM seq_1_to_%1").arg(kEquipamentos);
    s << "INSERT INTO EQUIPAMENTO_ROTAS (ID_CODIGO_EQP_EQR, ID_CODIGO_ROT_EQR, CD_STATUS_EQR) "
         "SELECT ID_CODIGO_EQP, 901, 'ATIVO' FROM EQUIPAMENTOS";
    s << "INSERT INTO GRUPO_HORARIO_EQUIPAMENTOS (ID_CODIGO_GHE, ID_CODIGO_GRH_GHE, ID_CODIGO_EQP_GHE, CD_STATUS_GHE) "
         "SELECT ID_CODIGO_EQP, 901, ID_CODIGO_EQP, 'ATIVO' FROM EQUIPAMENTOS";
    s << "INSERT INTO GRUPO_HORARIO_EQUIPAMENTO_HORARIOS (ID_CODIGO_GHE_GEH, ID_CODIGO_HOR_GEH, CD_STATUS_GEH) "
         "SELECT ID_CODIGO_GHE, 901, 'ATIVO' FROM GRUPO_HORARIO_EQUIPAMENTOS";
    s << "INSERT INTO DISPOSITIVO_TIPOS (ID_CODIGO_DPT, DS_TIPO_CODIGO_DPT, CD_STATUS_DPT, IC_ACEITA_PANICO_DPT) "
         "VALUES (901, 'TAG', 'ATIVO', 'N')";
    s << "INSERT INTO EQUIPAMENTO_DISPOSITIVO_TIPOS (ID_CODIGO_EQT_EDT, ID_CODIGO_DPT_EDT) VALUES (901, 901)";
    s << QStringLiteral("INSERT INTO PESSOA (ID_CODIGO_PES, ID_CODIGO_UNI_PES, ID_CODIGO_ROT_PES, ID_CODIGO_GRH_PES, "
                        "NM_PESSOA_PES, CD_STATUS_PES, IC_NIVEL_ACES1_PES, IC_NIVEL_ACES2_PES, IC_NIVEL_ACES3_PES) "
                        "SELECT seq, 1 + seq MOD 2500, 901, 901, CONCAT('MORADOR ', seq), 'ATIVO', 'A', 'A', 'A' "
                        "FROM seq_1_to_%1").arg(kPessoas);
    s << QStringLiteral("INSERT INTO DISPOSITIVOS (ID_CODIGO_DSP, ID_CODIGO_PES_DSP, ID_CODIGO_DPT_DSP, "
                        "CD_DISPOSITIVO_DSP, CD_STATUS_DSP, IC_ATUAL_DIST_DSP) SELECT seq, seq, 901, "
                        "LPAD(seq, 8, '0'), 'ATIVO', 'S' FROM seq_1_to_%1").arg(kPessoas);
    s << QStringLiteral("INSERT INTO PASSAGEM (ID_CODIGO_PES_PAS, ID_CODIGO_DSP_PAS, ID_CODIGO_EQP_PAS, "
                        "IC_TIPO_PESSOA_PAS, CD_CRITICA_PAS, NR_LEITOR_PAS, IC_SENTIDO_PAS, TP_EVENTO_PAS, "
                        "TS_EVENTO_PAS, TS_CADASTRO_PAS) SELECT 1 + seq MOD %1, 1 + seq MOD %1, 1 + seq MOD %2, 'P', "
                        "'OK', 1, 'E', 'ON', NOW() - INTERVAL seq SECOND, NOW() FROM seq_1_to_%3")
             .arg(kPessoas).arg(kEquipamentos).arg(kPassagens);
    return executarLeniente(db, s);
}

struct Resultado {
    int oferta = 0;
    int enviados = 0, recebidos = 0;
    double porSegundo = 0, p50ms = 0, p99ms = 0, maxms = 0;
};

class Carga {
public:
    Carga(BarramentoTeste &bus, DriverTeste &driver) : m_bus(bus), m_driver(driver)
    {
        m_bus.aoReceber = [this](const BarramentoTeste::Linha &l) {
            if (!l.texto.startsWith(QLatin1String("{\"json\":\"0002\"")))
                return;
            const QString serial = Pega_Execucao(QString(), l.texto, QStringLiteral("evento_serial"));
            auto it = m_envio.find(serial);
            if (it == m_envio.end())
                return;
            m_latencias.push_back(l.chegadaNs - it.value());
            m_ultimoNs = l.chegadaNs;
            m_envio.erase(it);
        };
    }

    // Sends `taxa` events per second for `segundos`, then waits for the last decision.
    Resultado rodar(int taxa, double segundos)
    {
        m_latencias.clear();
        m_envio.clear();
        m_bus.limpar();
        Resultado r;
        r.oferta = taxa;
        const int total = int(taxa * segundos);
        const qint64 inicio = m_bus.relogio.nsecsElapsed();
        int enviados = 0;
        while (enviados < total) {
            const qint64 agora = m_bus.relogio.nsecsElapsed();
            const int devidos = std::min(total, int(double(agora - inicio) * taxa / 1e9) + 1);
            while (enviados < devidos) {
                const int pes = 1 + int(QRandomGenerator::global()->bounded(kPessoas));
                const int eqp = 1 + int(QRandomGenerator::global()->bounded(kEquipamentos));
                const QString serial = QStringLiteral("%1-%2").arg(++m_seq).arg(pes);
                m_envio.insert(serial, m_bus.relogio.nsecsElapsed());
                // The serial names the event in its decision; the credential id is the person's.
                m_driver.enviar(Json_0001(QStringLiteral("0"), QString::number(pes), QString::number(eqp),
                                          QString::number(pes), serial, QStringLiteral("06/01/2025"),
                                          QStringLiteral("10:00:00"), (m_seq % 2) ? QStringLiteral("1") : QStringLiteral("2"),
                                          QStringLiteral("OK"), QString(), QString()));
                ++enviados;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            QThread::usleep(500);
        }
        QElapsedTimer espera;
        espera.start();
        while (!m_envio.isEmpty() && espera.elapsed() < 180000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::usleep(500);
        }
        r.enviados = total;
        r.recebidos = int(m_latencias.size());
        std::sort(m_latencias.begin(), m_latencias.end());
        if (!m_latencias.empty()) {
            auto pct = [&](double p) {
                return m_latencias[std::min(m_latencias.size() - 1, size_t(p * double(m_latencias.size())))] / 1e6;
            };
            r.p50ms = pct(0.50);
            r.p99ms = pct(0.99);
            r.maxms = m_latencias.back() / 1e6;
            r.porSegundo = double(r.recebidos) * 1e9 / double(m_ultimoNs - inicio);
        }
        return r;
    }

private:
    BarramentoTeste &m_bus;
    DriverTeste &m_driver;
    QHash<QString, qint64> m_envio;
    std::vector<qint64> m_latencias;
    qint64 m_ultimoNs = 0;
    qint64 m_seq = 0;
};

void imprimir(const char *fase, const Resultado &r)
{
    std::printf("%-22s offered %5d/s  decided %6d of %6d  %8.0f decisions/s  p50 %7.2f ms  p99 %7.2f ms  max %8.2f ms\n",
                fase, r.oferta, r.recebidos, r.enviados, r.porSegundo, r.p50ms, r.p99ms, r.maxms);
    std::fflush(stdout);
}

double cpuThreadUs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

// The cost of one statement of a decision through the data layer (QtSql over ODBC), prepared
// once and run n times on a connection of its own: wall time per run, and the CPU this
// thread spent in it (the client's layers: Qt, the ODBC manager and driver, the protocol
// library); the rest is the round trip and the server.
// The same server reached through MariaDB's native protocol (Qt's MySQL driver, statements
// prepared on the server), with the data source of the ODBC connection (its database included).
bool conexaoNativaDe(const QString &origem, const QString &nome)
{
    QSqlDatabase c = conexaoNativa(nome, QSqlDatabase::database(origem));
    if (!c.isValid())
        return false;
    if (c.open())
        return true;
    std::fprintf(stderr, "native connection: %s\n", qPrintable(c.lastError().text()));
    return false;
}

void custoPorComando(const QString &origem, bool nativo = false)
{
    const QString nome = QStringLiteral("bench_custo");
    {
        if (nativo) {
            if (!conexaoNativaDe(origem, nome)) {
                std::printf("statement cost through MariaDB's native protocol: driver QMYSQL not available\n");
                QSqlDatabase::removeDatabase(nome);
                return;
            }
        } else {
            QSqlDatabase::cloneDatabase(origem, nome);
        }
        QSqlDatabase c = QSqlDatabase::database(nome);
        Db::prepareSession(c);
        regras::RegrasDados dados(c);
        struct Caso {
            const char *nome;
            std::function<regras::Leitura(int)> rodar;
        };
        const Caso casos[] = {
            {"SELECT 1", [&](int) { return dados.ler(QStringLiteral("SELECT 1"), {}); }},
            {"credential's vehicle", [&](int i) { return dados.veiculoDoDispositivo(QStringLiteral("%1").arg(1 + i % kPessoas, 8, 10, QLatin1Char('0'))); }},
            {"person decision row", [&](int i) { return dados.linhaPessoa(QString::number(1 + i % kPessoas), QString::number(1 + i % kEquipamentos), QString::number(1 + i % kPessoas), QStringLiteral("1"), true); }},
            {"schedule windows", [&](int i) { return dados.janelasHorario(QStringLiteral("901"), QString::number(1 + i % kEquipamentos), 2); }},
            {"row+vehicle+schedule", [&](int i) {
                 regras::RegrasDados::Complemento c;
                 return dados.linhaPessoaOnLine(QString::number(1 + i % kPessoas), QString::number(1 + i % kEquipamentos),
                                                QString::number(1 + i % kPessoas), QStringLiteral("1"),
                                                QStringLiteral("%1").arg(1 + i % kPessoas, 8, 10, QLatin1Char('0')), 2,
                                                QStringLiteral("10:00:00"), c);
             }},
        };
        std::printf("statement cost through %s (prepared once, values bound), 2000 runs each:\n",
                    nativo ? "QtSql/MariaDB native protocol" : "QtSql/ODBC");
        for (const Caso &k : casos) {
            k.rodar(0);
            constexpr int n = 2000;
            QElapsedTimer t;
            t.start();
            const double cpu0 = cpuThreadUs();
            int linhas = 0;
            for (int i = 0; i < n; ++i)
                linhas += std::max(0, k.rodar(i).linhas);
            const double cpu = (cpuThreadUs() - cpu0) / n;
            const double wall = double(t.nsecsElapsed()) / 1e3 / n;
            std::printf("  %-22s %7.1f us wall  %7.1f us client CPU  (%4.0f%%)  %.2f rows\n", k.nome, wall, cpu,
                        100.0 * cpu / wall, double(linhas) / n);
        }
    }
    QSqlDatabase::removeDatabase(nome);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const double segundos = args.size() > 1 ? args[1].toDouble() : 3.0;

    TestDatabase db(QStringLiteral("bench_regras"));
    if (!bancoNovo(db))
        return 1;
    BarramentoTeste bus;
    const quint16 portaRegras = portaLivre();
    QElapsedTimer t;
    t.start();
    if (!popular(db, bus.porta(), portaRegras))
        return 1;
    std::printf("data: %d people, %d equipment, %d passages (%.1f s to load)\n", kPessoas, kEquipamentos, kPassagens,
                double(t.elapsed()) / 1000.0);

    const QString origem = db.connectionName();
    // "bench_regras <seconds> protocols": the engine through ODBC and through the native
    // protocol, interleaved, instead of the rates below; "bench_regras <seconds> ODBC|native":
    // that protocol alone at 1,000 events/s (to profile).
    const QString modo = args.size() > 2 ? args[2] : QString();
    const bool comparar = modo == u"protocols";
    const QString soProtocolo = comparar ? QString() : modo;
    if (comparar) {
        custoPorComando(origem);
        custoPorComando(origem, true);
        custoPorComando(origem);
        custoPorComando(origem, true);
    }

    // The engine on its own thread and connection, as in the monitor it shares nothing with
    // the driver and the bus listener of this program.
    QThread motor;
    motor.start();
    QObject contexto;
    contexto.moveToThread(&motor);
    regras::NucleoRegras *nucleo = nullptr;
    auto ligar = [&](regras::ProtocoloRegras protocolo) {
        QMetaObject::invokeMethod(
            &contexto,
            [&nucleo, origem, protocolo] {
                const QString nome = QStringLiteral("bench_motor");
                if (!QSqlDatabase::contains(nome))
                    QSqlDatabase::cloneDatabase(origem, nome);
                QSqlDatabase c = QSqlDatabase::database(nome);
                Db::prepareSession(c);
                regras::IntervalosRegras iv;
                iv.protocolo = protocolo;
                iv.conexaoMonitorMs = 100;
                iv.primeiraDistribuicaoMs = 3600 * 1000;
                auto *n = new regras::NucleoRegras(c, nullptr, iv);
                n->setEnderecoEscuta(QHostAddress::LocalHost);
                n->iniciar();
                nucleo = n;
            },
            Qt::BlockingQueuedConnection);
        return bus.esperarCliente(10000);
    };
    auto desligar = [&] {
        QMetaObject::invokeMethod(&contexto, [&nucleo] { delete nucleo; nucleo = nullptr; },
                                  Qt::BlockingQueuedConnection);
        bus.derrubarClientes();
    };
    // Statements and commits per decision, at a lone-event pace (one event per batch).
    auto porDecisao = [&](Carga &carga) {
        const auto antes = contadoresServidor(db.db());
        const Resultado r = carga.rodar(20, 2.0);
        const auto depois = contadoresServidor(db.db());
        std::printf("per decision at 20/s (%d decisions):", r.recebidos);
        imprimirPorEvento(antes, depois, r.recebidos);
        imprimir("alone", r);
    };
    auto cpuMotorUs = [&] {
        double us = 0;
        QMetaObject::invokeMethod(&contexto, [&us] { us = cpuThreadUs(); }, Qt::BlockingQueuedConnection);
        return us;
    };

    // The engine's whole decision through each protocol, interleaved: statements per decision
    // at a lone-event pace, the engine thread's CPU per decision, and the rates it holds.
    const struct {
        regras::ProtocoloRegras protocolo;
        const char *nome;
    } protocolos[] = {{regras::ProtocoloRegras::Odbc, "ODBC"},
                      {regras::ProtocoloRegras::Nativo, "native"},
                      {regras::ProtocoloRegras::Odbc, "ODBC"},
                      {regras::ProtocoloRegras::Nativo, "native"}};
    // The engine through `protocolo` with a driver on its rules server, warmed up; false (and
    // why, on the error stream) when either does not come up.
    auto comMotor = [&](regras::ProtocoloRegras protocolo, DriverTeste &driver, Carga &carga) {
        if (!ligar(protocolo)) {
            std::fprintf(stderr, "the engine did not reach the bus\n");
            return false;
        }
        if (!driver.conectar(portaRegras)) {
            std::fprintf(stderr, "no rules server\n");
            return false;
        }
        carga.rodar(200, 1.0); // warm-up
        return true;
    };
    for (const auto &p : protocolos) {
        if (modo.isEmpty() || (!comparar && soProtocolo != QLatin1String(p.nome)))
            continue;
        DriverTeste driver;
        Carga carga(bus, driver);
        if (!comMotor(p.protocolo, driver, carga))
            return 1;
        std::printf("-- engine through %s --\n", p.nome);
        porDecisao(carga);
        for (int taxa : comparar ? std::vector<int>{200, 1000, 1500} : std::vector<int>{1000}) {
            const double cpu0 = cpuMotorUs();
            const Resultado r = carga.rodar(taxa, segundos);
            const double cpu = cpuMotorUs() - cpu0;
            imprimir(p.nome, r);
            std::printf("%-22s engine thread CPU per decision %.1f us\n", p.nome, cpu / std::max(1, r.recebidos));
        }
        desligar();
    }
    if (!modo.isEmpty()) {
        motor.quit();
        motor.wait();
        return 0;
    }

    DriverTeste driver;
    Carga carga(bus, driver);
    if (!comMotor(regras::IntervalosRegras().protocolo, driver, carga))
        return 1;
    porDecisao(carga);
    const int taxas[] = {50, 100, 200, 300, 400, 500, 1000};
    std::printf("-- alone --\n");
    for (int taxa : taxas)
        imprimir("alone", carga.rodar(taxa, segundos));

    // A distribution pass of 100,000 pairs, started through the bus.
    if (!executarLeniente(db, {QStringLiteral("UPDATE DISPOSITIVOS SET IC_ATUAL_DIST_DSP = 'N' WHERE ID_CODIGO_DSP <= %1")
                      .arg(kCredenciaisDistribuicao)}))
        return 1;
    std::printf("-- during a distribution pass of %d pairs --\n", kCredenciaisDistribuicao * kEquipamentos);
    bool fim = false;
    qint64 fimNs = 0;
    const qint64 inicioPasse = bus.relogio.nsecsElapsed();
    auto anterior = bus.aoReceber;
    bus.aoReceber = [&](const BarramentoTeste::Linha &l) {
        if (l.texto.startsWith(QLatin1String("{\"json\":\"0003A\""))) {
            fim = true;
            fimNs = l.chegadaNs;
        }
        anterior(l);
    };
    bus.enviar(Json_0003(QStringLiteral("2"), QStringLiteral("bench")));
    for (int taxa : taxas) {
        if (fim)
            break;
        imprimir("with distribution", carga.rodar(taxa, segundos));
    }
    QElapsedTimer espera;
    espera.start();
    while (!fim && espera.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QSqlQuery q(db.db());
    q.exec(QStringLiteral("SELECT COUNT(*) FROM DISTRIBUICAO_DISP_EQUIP"));
    q.next();
    std::printf("distribution pass: %lld jobs written in %.1f s\n", q.value(0).toLongLong(),
                double(fimNs - inicioPasse) / 1e9);

    desligar();
    motor.quit();
    motor.wait();
    return 0;
}
