// The antenna driver's logic against the antenna simulator and the database, with the rules
// server replaced by a recorder: live events (known, unknown, no user, invalid), the stream
// cut (joined, split, corrupt frames, keep-alives), two antennas at one address, the off-line
// collection, the person load's acknowledgements per row, the full load, the safety clean-up
// and the set-up block.
#include "AntenaCenario.h"
#include "AntenaSim.h"
#include "AntenaTasks.h"
#include "InstallSettings.h"
#include "Json.h"
#include "MonitorFixture.h"
#include "RequestQueue.h"
#include "TestDb.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace velmor;
using namespace velmor::test;
using namespace velmor::antena;
using velmor::sim::AntenaSim;

namespace {
const QHostAddress kEndereco(QStringLiteral("127.0.0.135"));
QString campo(const QString &m, const char *nome)
{
    return Pega_Execucao(QString(), m, QLatin1String(nome));
}
} // namespace

class TstAntenaDriver : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void eventosAoVivo();
    void eventoNaoEsperaOBanco();
    void correnteCortada();
    void keepAliveDesmarcado();
    void duasAntenasNoMesmoEndereco();
    void coletaOffLine();
    void antenaSemLogs();
    void corteDaInstalacao();
    void cargaPessoaFechaCadaLinhaPelaSuaResposta();
    void cargaPessoaRecusadaOuSemResposta();
    void cargaTotal();
    void cargaTotalSemNinguem();
    void cargaTotalSemResposta();
    void limpezaSeguranca();
    void setup();

private:
    void montar(AntenaTasks::Intervalos iv = AntenaTasks::Intervalos());
    void dde(int dsp, const char *exclusao, const char *inclusao, int eqp = AntenaCenario::kAntena);
    QString sql(const QString &s) const;
    QStringList linhasDde() const;
    QString vivo(qint64 usuario, quint8 acesso = 1)
    {
        return QString::fromLatin1(AntenaSim::logAoVivo(AntenaSim::registroLog(3, acesso, false,
                                                                               QDateTime(QDate(2026, 3, 5), QTime(14, 5, 9)),
                                                                               usuario))
                                       .toHex());
    }

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<AntenaSim> m_sim;
    std::unique_ptr<RequestQueue> m_fila;
    std::unique_ptr<AntenaTasks> m_t;
    QStringList m_regras, m_memo, m_log;
};

void TstAntenaDriver::initTestCase()
{
    m_db = std::make_unique<TestDatabase>(QStringLiteral("antena_driver"));
    QVERIFY2(m_db->ok(), qPrintable(m_db->error()));
    QString erro;
    QVERIFY2(AntenaCenario::criar(*m_db, kEndereco.toString(), 1, 1, 1, &erro), qPrintable(erro));
}

void TstAntenaDriver::init()
{
    m_sim = std::make_unique<AntenaSim>();
    QVERIFY(m_sim->listen(kEndereco));
    QVERIFY(m_db->exec(QStringLiteral("UPDATE EQUIPAMENTOS SET CD_PORTA_EQP = %1 WHERE ID_CODIGO_EQP = %2")
                           .arg(m_sim->porta())
                           .arg(AntenaCenario::kAntena)));
    for (const char *t : {"DISTRIBUICAO_DISP_EQUIP", "ATUALIZACAO_GERAL", "PASSAGEM", "PASSAGEM_DIVERSOS"})
        QVERIFY(m_db->exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t))));
    m_regras.clear();
    m_memo.clear();
    m_log.clear();
}

void TstAntenaDriver::cleanup()
{
    if (m_fila)
        m_fila->Fechar();
    if (m_t)
        m_t->fechar();
    m_t.reset();
    m_fila.reset();
    m_sim.reset();
}

void TstAntenaDriver::montar(AntenaTasks::Intervalos iv)
{
    iv.recolhePrimeiraMs = 3600000; // collections are started by the tests
    m_fila = std::make_unique<RequestQueue>(QStringLiteral("btnCnxSocket"));
    m_t = std::make_unique<AntenaTasks>(m_db->db(), m_fila.get(), iv);
    m_fila->setHandler([this](const THttpDadosPtr &t) { m_t->Processar_Solicitacao(t); });
    m_t->enviarRegras = [this](const QString &m) {
        m_regras << m;
        return true;
    };
    connect(m_t.get(), &AntenaTasks::requisicao, this, [this](const QString &s) { m_memo << s; });
    connect(m_t.get(), &AntenaTasks::registro, this, [this](const QString &s) { m_log << s; });
    m_fila->Abrir_Thread_Principal();
    m_t->iniciar();
    QTRY_VERIFY(m_sim->conectado());
    QTRY_VERIFY(m_t->link()->verde(1));
}

void TstAntenaDriver::dde(int dsp, const char *exclusao, const char *inclusao, int eqp)
{
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO DISTRIBUICAO_DISP_EQUIP (ID_CODIGO_DSP_DDE, ID_CODIGO_EQP_DDE, "
                                      "IC_EXCLUSAO_DDE, IC_INCLUSAO_DDE, IC_SEGUNDA_ATUAL_ZK_DDE, IC_EM_ROTA_DDE, "
                                      "CD_STATUS_DDE, CD_SEQ_CARGA_DDE, TS_RECADASTRO_DDE, CD_USU_CAD_DDE, "
                                      "TS_CADASTRO_DDE) VALUES (%1, %2, '%3', '%4', 'N', '1', 'ATIVO', 0, NOW(), 0, NOW())")
                           .arg(dsp)
                           .arg(eqp)
                           .arg(QLatin1String(exclusao), QLatin1String(inclusao))));
}

QString TstAntenaDriver::sql(const QString &s) const
{
    return AntenaCenario::consultar(*m_db, s);
}

QStringList TstAntenaDriver::linhasDde() const
{
    return sql(QStringLiteral("SELECT ID_CODIGO_DSP_DDE, IC_EXCLUSAO_DDE, IC_INCLUSAO_DDE, CD_STATUS_DDE "
                              "FROM DISTRIBUICAO_DISP_EQUIP ORDER BY ID_CODIGO_DDE"))
        .split(QLatin1Char(';'));
}

void TstAntenaDriver::eventosAoVivo()
{
    montar();
    struct Caso {
        qint64 usuario;
        QString critica, pessoa, serial;
    };
    // A known tag, a tag of another credential type (the card 45), a user id nobody holds, and
    // user id 0: only the first is a known person; the others go as unknown tags.
    const QList<Caso> casos = {{40, QStringLiteral("OK"), QStringLiteral("10"), QStringLiteral("12AB34")},
                               {45, QStringLiteral("DC"), QStringLiteral("N/C"), QStringLiteral("45")},
                               {999, QStringLiteral("DC"), QStringLiteral("N/C"), QStringLiteral("999")},
                               {0, QStringLiteral("DC"), QStringLiteral("N/C"), QString()}};
    for (const Caso &c : casos) {
        const int antes = int(m_regras.size());
        m_sim->enviar(QByteArray::fromHex(vivo(c.usuario).toLatin1()));
        QTRY_COMPARE(m_regras.size(), antes + 1);
        const QString m = m_regras.last();
        QCOMPARE(campo(m, "json"), QStringLiteral("0022"));
        QCOMPARE(campo(m, "evento"), c.critica);
        QCOMPARE(campo(m, "id_pessoa"), c.pessoa);
        QCOMPARE(campo(m, "serial"), c.serial);
        QCOMPARE(campo(m, "id_equip"), QString::number(AntenaCenario::kAntena));
        QCOMPARE(campo(m, "id_dispositivo"), c.usuario ? QString::number(c.usuario) : QString());
        QCOMPARE(campo(m, "data"), QStringLiteral("05/03/2026"));
        QCOMPARE(campo(m, "hora"), QStringLiteral("14:05:09"));
        QCOMPARE(campo(m, "rele"), QStringLiteral("1"));
        QCOMPARE(campo(m, "tp_pessoa"), QStringLiteral("P"));
    }
    // An access type that is none of tag, button or remote; a tag record; a reply to nothing
    // asked: no event from any of them.
    m_sim->enviar(QByteArray::fromHex(vivo(40, 2).toLatin1()));
    m_sim->enviar(AntenaSim::resposta(0x31D, 0, QByteArray(32, '\0')));
    m_sim->enviar(AntenaSim::resposta(0x319, 0));
    QTRY_VERIFY(m_memo.contains(kEndereco.toString() + QStringLiteral(" - Conteúdo invalido de evento!")));
    m_sim->enviar(QByteArray::fromHex(vivo(42).toLatin1()));
    QTRY_COMPARE(m_regras.size(), casos.size() + 1);
    QCOMPARE(campo(m_regras.last(), "id_pessoa"), QStringLiteral("11"));
}

void TstAntenaDriver::eventoNaoEsperaOBanco()
{
    // While a live event's lookup waits for a table another session holds, the window goes on
    // taking the antenna's events, nothing is decided early, and once the table is free the
    // events go in the order they came. One still out when the window closes sends nothing.
    montar();
    const auto emSeguida = [this](qint64 usuario) {
        return std::any_of(m_memo.cbegin(), m_memo.cend(),
                           [usuario](const QString &l) { return l.endsWith(QLatin1Char(' ') + QString::number(usuario)); });
    };
    std::unique_ptr<TravaTabela> trava = TravaTabela::travar(*m_db, QStringLiteral("DISPOSITIVOS"));
    QVERIFY(trava);
    m_sim->enviar(QByteArray::fromHex(vivo(40).toLatin1()));
    m_sim->enviar(QByteArray::fromHex(vivo(999).toLatin1()));
    QTRY_VERIFY(TravaTabela::esperando(*m_db) >= 1);
    QTRY_VERIFY(emSeguida(999));
    QVERIFY(m_regras.isEmpty());
    trava->soltar();
    QTRY_COMPARE(m_regras.size(), 2);
    QCOMPARE(campo(m_regras[0], "id_pessoa"), QStringLiteral("10"));
    QCOMPARE(campo(m_regras[1], "id_pessoa"), QStringLiteral("N/C"));

    trava = TravaTabela::travar(*m_db, QStringLiteral("DISPOSITIVOS"));
    QVERIFY(trava);
    m_sim->enviar(QByteArray::fromHex(vivo(42).toLatin1()));
    QTRY_VERIFY(TravaTabela::esperando(*m_db) >= 1);
    m_fila->Fechar();
    m_t->fechar();
    trava->soltar();
    QTRY_COMPARE(TravaTabela::esperando(*m_db), 0);
    m_t.reset(); // what was handed over has run; its answer is dropped with the tasks
    QCOMPARE(m_regras.size(), 2);
}

void TstAntenaDriver::correnteCortada()
{
    montar();
    const QByteArray a = QByteArray::fromHex(vivo(40).toLatin1()), b = QByteArray::fromHex(vivo(41).toLatin1()),
                     c = QByteArray::fromHex(vivo(42).toLatin1());
    QByteArray corrompido = a;
    corrompido[20] = char(corrompido.at(20) ^ 0x01);
    // Two events and a keep-alive in one write, loose bytes and a corrupt frame, then an event
    // split over three writes: each good event once, in order, the corrupt one never.
    m_sim->enviar(a + "KS" + b + "zz" + corrompido);
    m_sim->enviarPartido(c, {5, 17});
    QTRY_COMPARE(m_regras.size(), 3);
    QCOMPARE(campo(m_regras.at(0), "id_dispositivo"), QStringLiteral("40"));
    QCOMPARE(campo(m_regras.at(1), "id_dispositivo"), QStringLiteral("41"));
    QCOMPARE(campo(m_regras.at(2), "id_dispositivo"), QStringLiteral("42"));
    QTRY_COMPARE(m_sim->respostasKeepAlive, 1);
    QTest::qWait(100);
    QCOMPARE(m_regras.size(), 3);
    QVERIFY(!m_log.filter(QStringLiteral("Bytes descartados")).isEmpty());
}

void TstAntenaDriver::keepAliveDesmarcado()
{
    montar();
    m_t->link()->respostaKeepAlive = false;
    m_sim->enviarKeepAlive();
    m_sim->enviar(QByteArray::fromHex(vivo(40).toLatin1()));
    QTRY_COMPARE(m_regras.size(), 1);
    QCOMPARE(m_sim->respostasKeepAlive, 0);
}

void TstAntenaDriver::duasAntenasNoMesmoEndereco()
{
    AntenaSim segunda;
    QVERIFY(segunda.listen(kEndereco));
    QString erro;
    QVERIFY2(AntenaCenario::outraAntena(*m_db, 931, kEndereco.toString(), segunda.porta(), &erro), qPrintable(erro));
    montar();
    QTRY_VERIFY(segunda.conectado());
    QTRY_VERIFY(m_t->link()->verde(2));
    segunda.enviar(QByteArray::fromHex(vivo(40).toLatin1()));
    QTRY_COMPARE(m_regras.size(), 1);
    QCOMPARE(campo(m_regras.last(), "id_equip"), QStringLiteral("931"));
    m_sim->enviar(QByteArray::fromHex(vivo(40).toLatin1()));
    QTRY_COMPARE(m_regras.size(), 2);
    QCOMPARE(campo(m_regras.last(), "id_equip"), QString::number(AntenaCenario::kAntena));
    // Each antenna's load goes to its own connection.
    dde(42, "S", "S", 931);
    m_t->receberMensagem(Json_0004(QStringLiteral("A")));
    QTRY_VERIFY(segunda.tags.contains(42));
    QVERIFY(m_sim->tags.isEmpty());
    QTRY_COMPARE(linhasDde(), QStringList{QStringLiteral("42|S|N|INATIVO")});
    // One collection tick downloads both at once; each keeps its own list and count.
    const QDateTime t(QDate(2025, 6, 1), QTime(8, 0, 0));
    for (int i = 0; i < 3; ++i)
        m_sim->logs << AntenaSim::registroLog(8, 0, false, t.addSecs(i), 0);
    segunda.logs << AntenaSim::registroLog(3, 1, false, t, 40);
    m_t->tmRecolheOffLineTimer();
    QTRY_COMPARE(m_sim->marcacoes, 1);
    QTRY_COMPARE(segunda.marcacoes, 1);
    QCOMPARE(m_t->logs(1).size(), 3);
    QCOMPARE(m_t->logs(2).size(), 1);
    QCOMPARE(m_sim->quantidadesMarcadas, QList<int>{2});
    QCOMPARE(segunda.quantidadesMarcadas, QList<int>{0});
    QTRY_COMPARE(sql(QStringLiteral("SELECT ID_CODIGO_EQP_PAS FROM PASSAGEM")), QStringLiteral("931"));
    cleanup();
    QVERIFY(m_db->exec(QStringLiteral("DELETE FROM EQUIPAMENTOS WHERE ID_CODIGO_EQP = 931")));
}

void TstAntenaDriver::coletaOffLine()
{
    montar();
    const QDateTime t(QDate(2025, 6, 1), QTime(8, 0, 0));
    // 85 logs: two pages. Among them: granted tags of a person (one already read), a granted
    // tag nobody holds, a denied access, a log of the cut-off day and one of the day after.
    for (int i = 0; i < 80; ++i)
        m_sim->logs << AntenaSim::registroLog(8, 0, false, t.addSecs(i), 0); // "Device on"
    m_sim->logs << AntenaSim::registroLog(3, 1, false, t.addSecs(100), 40)
                << AntenaSim::registroLog(3, 1, true, t.addSecs(101), 41)
                << AntenaSim::registroLog(3, 1, false, t.addSecs(102), 999)
                << AntenaSim::registroLog(4, 1, false, t.addSecs(103), 42)
                << AntenaSim::registroLog(3, 1, false, QDateTime(QDate(2024, 10, 22), QTime(9, 0)), 40);
    m_sim->logs.insert(0, AntenaSim::registroLog(3, 1, false, QDateTime(QDate(2024, 10, 23), QTime(9, 0)), 42));
    m_t->agora = [] { return QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)); };
    m_t->tmRecolheOffLineTimer();
    QTRY_COMPARE(m_sim->marcacoes, 1);
    QCOMPARE(m_sim->relogio, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    // The second page was asked from record 81; every log was listed, numbered with the gap.
    QCOMPARE(m_sim->quadros(0x320).size(), 2);
    QCOMPARE(m_sim->quadros(0x320).at(1).mid(7, 3), QByteArray::fromHex("005100"));
    QCOMPARE(m_t->logs(1).size(), 86);
    QCOMPARE(m_t->logs(1).last().numero, 87);
    QCOMPARE(m_sim->quantidadesMarcadas, QList<int>{86});
    const QString passagens = QStringLiteral("SELECT ID_CODIGO_PES_PAS, ID_CODIGO_DSP_PAS, ID_CODIGO_EQP_PAS, CD_CRITICA_PAS, "
                                             "TP_EVENTO_PAS, IC_SENTIDO_PAS, TS_EVENTO_PAS FROM PASSAGEM ORDER BY TS_EVENTO_PAS");
    const QString diversos =
        QStringLiteral("SELECT CD_DISPOSITIVO_PAD, CD_CRITICA_PAD, TS_EVENTO_PAD FROM PASSAGEM_DIVERSOS ORDER BY TS_EVENTO_PAD");
    QTRY_COMPARE(sql(passagens), QStringLiteral("11|42|930|OK|OFF|E|2024-10-23T09:00:00.000;"
                                                "10|40|930|OK|OFF|E|2025-06-01T08:01:40.000"));
    QCOMPARE(sql(diversos), QStringLiteral("999|DC|2025-06-01T08:01:42.000"));
    // A second collection lists the same logs (the simulator keeps them) and records nothing twice.
    for (int i = 0; i < m_sim->logs.size(); ++i)
        if (i != 82)
            m_sim->logs[i][1] = char(quint8(m_sim->logs.at(i).at(1)) & 0x7F);
    m_t->tmRecolheOffLineTimer();
    QTRY_COMPARE(m_sim->marcacoes, 2);
    QCOMPARE(sql(passagens).count(QLatin1Char(';')), 1);
    QCOMPARE(sql(diversos).count(QLatin1Char(';')), 0);
}

void TstAntenaDriver::antenaSemLogs()
{
    // An antenna without logs, answered either way: nothing listed, nothing marked read.
    for (bool comF0 : {false, true}) {
        init();
        m_sim->semLogsComF0 = comF0;
        montar();
        m_t->tmRecolheOffLineTimer();
        QTRY_VERIFY(m_memo.contains(kEndereco.toString() + QStringLiteral(" - Download logs Ok!")));
        QTest::qWait(200);
        QCOMPARE(m_sim->marcacoes, 0);
        QVERIFY(m_t->logs(1).isEmpty());
        cleanup();
    }
}

void TstAntenaDriver::corteDaInstalacao()
{
    QVERIFY(setInstallSetting(QStringLiteral("CorteLogsAntenaNice"), QStringLiteral("01/01/2025")));
    m_sim->logs << AntenaSim::registroLog(3, 1, false, QDateTime(QDate(2025, 1, 1), QTime(23, 59, 59)), 40)
                << AntenaSim::registroLog(3, 1, false, QDateTime(QDate(2025, 1, 2), QTime(0, 0, 0)), 40);
    montar();
    m_t->tmRecolheOffLineTimer();
    QTRY_COMPARE(m_sim->marcacoes, 1);
    QCOMPARE(sql(QStringLiteral("SELECT TS_EVENTO_PAS FROM PASSAGEM")), QStringLiteral("2025-01-02T00:00:00.000"));
    QVERIFY(setInstallSetting(QStringLiteral("CorteLogsAntenaNice"), QStringLiteral("22/10/2024")));
}

void TstAntenaDriver::cargaPessoaFechaCadaLinhaPelaSuaResposta()
{
    montar();
    // The antenna holds tag 43 (deactivated) and not 44: deleting 44 answers "not found".
    m_sim->tags[43] = {AntenaSim::quadro(0, {}).leftJustified(32, '\0')};
    dde(43, "S", "N");      // removal: acknowledged, closed
    dde(44, "S", "N");      // removal of a tag the antenna lacks: stays open for the next load
    dde(42, "S", "S");      // new tag: its delete is not found, its add closes it
    dde(40, "S", "S");
    m_t->receberMensagem(Json_0004(QStringLiteral("A")));
    QTRY_COMPARE(linhasDde(), (QStringList{QStringLiteral("43|N|N|INATIVO"), QStringLiteral("44|S|N|ATIVO"),
                                           QStringLiteral("42|S|N|INATIVO"), QStringLiteral("40|S|N|INATIVO")}));
    QCOMPARE(QList<qint64>(m_sim->tags.keyBegin(), m_sim->tags.keyEnd()), (QList<qint64>{40, 42}));
    QCOMPARE(m_sim->tags.value(42).codigo(), QStringLiteral("FF01"));
    QCOMPARE(m_sim->tags.value(42).nome(), QStringLiteral("11-ANA"));
    QCOMPARE(m_t->auxTipoAtualizacao(), QStringLiteral("PESSOA"));
    // Each row's delete went before its add.
    QList<quint16> ordem;
    for (const QByteArray &q : m_sim->recebidos)
        ordem << quint16(quint8(q.at(5)) << 8 | quint8(q.at(6)));
    QCOMPARE(ordem, (QList<quint16>{0x319, 0x31A, 0x319, 0x319, 0x31A, 0x319}));
    QTRY_COMPARE(m_t->pendentes(1), 0);
}

void TstAntenaDriver::cargaPessoaRecusadaOuSemResposta()
{
    AntenaTasks::Intervalos iv;
    iv.respostaMs = 200;
    montar(iv);
    m_sim->statusForcado[0x31A] = 0x02;
    dde(40, "N", "S");
    m_t->receberMensagem(Json_0004(QStringLiteral("A")));
    QTRY_COMPARE(m_sim->quadros(0x31A).size(), 1);
    QTRY_COMPARE(m_t->pendentes(1), 0);
    QCOMPARE(linhasDde(), QStringList{QStringLiteral("40|N|S|ATIVO")});
    // Silent: the rows stay open, the time-out is told.
    m_sim->statusForcado.clear();
    m_sim->responder = false;
    m_t->receberMensagem(Json_0004(QStringLiteral("A")));
    QTRY_VERIFY(!m_log.filter(QStringLiteral("SEM RESPOSTA do comando")).isEmpty());
    QCOMPARE(m_t->pendentes(1), 0);
    QCOMPARE(linhasDde(), QStringList{QStringLiteral("40|N|S|ATIVO")});
    QVERIFY(m_sim->tags.isEmpty());
}

void TstAntenaDriver::cargaTotal()
{
    montar();
    m_sim->tags[999] = {QByteArray(32, '\x01')};
    QVERIFY(pedirCargaTotal(*m_db, AntenaCenario::kAntena));
    m_t->receberMensagem(Json_0028(QStringLiteral("A"), QString()));
    // Every entitled tag, whatever its code's length; nothing of inactive people or
    // credentials, nor of another credential type.
    QTRY_COMPARE(sql(QStringLiteral("SELECT CD_STATUS_ATG, TP_ATUALIZACAO_ATG FROM ATUALIZACAO_GERAL")),
                 QStringLiteral("INATIVO|F"));
    QCOMPARE(QList<qint64>(m_sim->tags.keyBegin(), m_sim->tags.keyEnd()), (QList<qint64>{40, 41, 42}));
    QCOMPARE(m_sim->tags.value(41).codigo(), QStringLiteral("ABCDEF0123"));
    QCOMPARE(m_sim->tags.value(41).nome(), QStringLiteral("10-JOAO MO"));
    QCOMPARE(m_sim->quadros(0x317).size(), 1);
    QTRY_VERIFY(m_memo.contains(QStringLiteral("Fim de Atualização Total")));
    QVERIFY(!m_t->cargaTotalEmCurso());
}

void TstAntenaDriver::cargaTotalSemNinguem()
{
    montar();
    m_sim->tags[999] = {QByteArray(32, '\x01')};
    QVERIFY(m_db->exec(QStringLiteral("UPDATE EQUIPAMENTO_ROTAS SET CD_STATUS_EQR = 'INATIVO' WHERE ID_CODIGO_EQP_EQR = 930")));
    QVERIFY(pedirCargaTotal(*m_db, AntenaCenario::kAntena));
    m_t->receberMensagem(Json_0028(QStringLiteral("A"), QString()));
    QTRY_COMPARE(sql(QStringLiteral("SELECT CD_STATUS_ATG, TP_ATUALIZACAO_ATG FROM ATUALIZACAO_GERAL")),
                 QStringLiteral("INATIVO|F"));
    QVERIFY(m_sim->tags.isEmpty());
    QVERIFY(m_db->exec(QStringLiteral("UPDATE EQUIPAMENTO_ROTAS SET CD_STATUS_EQR = 'ATIVO' WHERE ID_CODIGO_EQP_EQR = 930")));
}

void TstAntenaDriver::cargaTotalSemResposta()
{
    AntenaTasks::Intervalos iv;
    iv.respostaMs = 100;
    iv.tentativasCarga = 2;
    montar(iv);
    m_sim->statusForcado[0x31A] = 0x02; // refuses every tag
    QVERIFY(pedirCargaTotal(*m_db, AntenaCenario::kAntena));
    m_t->receberMensagem(Json_0028(QStringLiteral("A"), QString()));
    // The first tag is re-sent a bounded number of times, then the request goes back to waiting.
    QTRY_COMPARE(sql(QStringLiteral("SELECT CD_STATUS_ATG, TP_ATUALIZACAO_ATG FROM ATUALIZACAO_GERAL")),
                 QStringLiteral("ATIVO|N"));
    QCOMPARE(m_sim->quadros(0x31A).size(), 3);
    QVERIFY(!m_t->cargaTotalEmCurso());
    QVERIFY(!m_log.filter(QStringLiteral("interrompida")).isEmpty());
    // Silent from the start: the delete-all is re-sent the same way.
    m_sim->statusForcado.clear();
    m_sim->responder = false;
    m_t->receberMensagem(Json_0028(QStringLiteral("A"), QString()));
    QTRY_COMPARE(m_sim->quadros(0x317).size(), 4);
    QTRY_VERIFY(!m_t->cargaTotalEmCurso());
    QCOMPARE(sql(QStringLiteral("SELECT CD_STATUS_ATG, TP_ATUALIZACAO_ATG FROM ATUALIZACAO_GERAL")),
             QStringLiteral("ATIVO|N"));
}

void TstAntenaDriver::limpezaSeguranca()
{
    montar();
    m_t->agora = [] { return QDateTime(QDate(2026, 1, 2), QTime(10, 0)); };
    m_t->Limpeza_Seguranca();
    QTest::qWait(200);
    QVERIFY(m_sim->quadros(0x319).isEmpty());
    m_t->agora = [] { return QDateTime(QDate(2026, 1, 2), QTime(8, 30)); };
    m_t->Limpeza_Seguranca();
    // Tag 43, deactivated yesterday, whose code no active credential holds.
    QTRY_COMPARE(m_sim->quadros(0x319).size(), 1);
    QCOMPARE(m_sim->quadros(0x319).first().mid(7, 5), QByteArray::fromHex("000000002b"));
    // The daily run: once a day at those hours, checked every hour.
    QSignalSpy corrida(m_t->limpezaDiaria(), &drivers::LimpezaDiaria::executar);
    m_t->limpezaDiaria()->agora = [] { return QDateTime(QDate(2026, 1, 3), QTime(3, 10)); };
    m_t->limpezaDiaria()->verificar();
    m_t->limpezaDiaria()->verificar();
    QCOMPARE(corrida.size(), 1);
    QTRY_COMPARE(m_sim->quadros(0x319).size(), 2);
}

void TstAntenaDriver::setup()
{
    montar();
    QSignalSpy lido(m_t.get(), &AntenaTasks::setupLido);
    QVERIFY(m_t->lerSetup(1));
    QTRY_COMPARE(lido.size(), 1);
    const Setup s = lido.first().at(1).value<Setup>();
    QCOMPARE(s.buzzer, 2);
    QCOMPARE(s.idioma, 0);
    QCOMPARE(s.potencia, 0);
    Setup novo = s;
    novo.potencia = 15;
    novo.grupos = true;
    QVERIFY(m_t->gravarSetup(1, novo));
    QTRY_VERIFY(m_memo.contains(QStringLiteral("Configurações básicas atualizadas, Ok!")));
    QCOMPARE(m_sim->setup, gravarSetup(novo));
    // Not connected: nothing is sent.
    QVERIFY(!m_t->lerSetup(2));
}

QTEST_GUILESS_MAIN(TstAntenaDriver)
#include "tst_antena_driver.moc"
