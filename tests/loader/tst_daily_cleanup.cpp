// The real DailyCleanup program against the private database and a simulated terminal of each
// family that it cleans (Control iD, Hikvision, Intelbras, Nice): what the pending removals,
// the visitors and the terminals hold after each run.
#include "ControlIdSim.h"
#include "HikvisionSim.h"
#include "IntelbrasSnapshotSim.h"
#include "LimpezaDiaria.h"
#include "LoaderCenario.h"
#include "NiceFaceSim.h"

#include <QSignalSpy>
#include <QtTest>

using namespace velmor;
using namespace velmor::sim;
using namespace velmor::test;

class TstDailyCleanup : public QObject {
    Q_OBJECT
    std::unique_ptr<LoaderCenario> c;
    const QString usuario = QStringLiteral("webadm"), senha = QStringLiteral("web\"senha");

    LoaderCenario::Execucao executar(const QStringList &args = {})
    {
        return c->executarComArgumentos(QStringLiteral("DailyCleanup"), args);
    }
    QString contagens(int pessoa)
    {
        return c->valor(QStringLiteral("SELECT GROUP_CONCAT(QT_EXCL_EFETUADAS_LPE ORDER BY ID_CODIGO_EQP_LPE, ID_CODIGO_LPE) FROM "
                                       "LIMPEZA_PESSOA_EQUIPAMENTOS WHERE ID_CODIGO_PES_LPE = %1")
                            .arg(pessoa));
    }

private slots:
    void initTestCase()
    {
        c = std::make_unique<LoaderCenario>(QStringLiteral("limpeza"));
        QVERIFY2(c->ok(), qPrintable(c->erro()));
        QVERIFY(c->instalar(QStringLiteral("DailyCleanup")));
        QVERIFY(c->sql(QStringLiteral("UPDATE EQUIPAMENTO_TIPOS SET IC_LIMPA_EQUIPAMENTO_EQT = 'N'")));
        QVERIFY(c->sql(QStringLiteral("UPDATE EQUIPAMENTO_TIPOS SET IC_LIMPA_EQUIPAMENTO_EQT = 'S', IC_FACIAL_EQT = 'S', "
                                      "CD_STATUS_EQT = 'ATIVO' WHERE ID_CODIGO_EQT IN (11, 14, 18, 25)")));
    }
    void init()
    {
        QVERIFY2(c->limpar(), qPrintable(c->erro()));
        QVERIFY(c->sql(QStringLiteral("DELETE FROM LIMPEZA_PESSOA_EQUIPAMENTOS")));
        QVERIFY(c->sql(QStringLiteral("DELETE FROM VISITANTE")));
    }
    void cleanupTestCase() { c.reset(); }

    // A run over one terminal of each family: the pairs recorded once, the expired visit
    // closed, every terminal left without the people whose access ended and each confirmed
    // deletion counted; a person valid again keeps her access; the next run records nothing
    // new and deletes again; a pair inactivated again after its recording is recorded again.
    void limpeza()
    {
        ControlIdSim cid;
        QVERIFY(cid.listen(QHostAddress(QStringLiteral("127.0.36.51")), 0));
        cid.setCredentials(usuario, senha);
        cid.http().setAuth(SimHttpServer::Auth::Basic, usuario, senha);
        HikvisionSim hik;
        hik.setCredentials(usuario, senha);
        QVERIFY(hik.listen(QHostAddress(QStringLiteral("127.0.36.52")), 0));
        IntelbrasSnapshotSim itb;
        itb.setCredentials(usuario, senha);
        QVERIFY(itb.listen(QHostAddress(QStringLiteral("127.0.36.53")), 0));
        NiceFaceSim nice;
        nice.setDigest(true, usuario, senha);
        QVERIFY(nice.listen(QHostAddress(QStringLiteral("127.0.36.54"))));
        for (qint64 id : {9, 13, 50001, 50002}) {
            cid.addObject(QStringLiteral("users"), ControlIdSim::Json{{"id", id}, {"name", "P"}});
            hik.addUser(QString::number(id), QStringLiteral("P"));
            itb.users.insert(QString::number(id), {QStringLiteral("P")});
            nice.addPerson(id, QStringLiteral("P"));
        }
        QVERIFY(c->equipamento(1, 11, QStringLiteral("127.0.36.51"), cid.http().port()));
        QVERIFY(c->equipamento(2, 14, QStringLiteral("127.0.36.52"), hik.http().port()));
        QVERIFY(c->equipamento(3, 18, QStringLiteral("127.0.36.53"), itb.http().port()));
        QVERIFY(c->equipamento(4, 25, QStringLiteral("127.0.36.54"), nice.port()));

        QVERIFY(c->pessoa(9, QStringLiteral("Saiu"), QString(), 1, 1, QStringLiteral("INATIVO")));
        QVERIFY(c->sql(QStringLiteral("UPDATE PESSOA SET TS_ULT_ATU_PES = NOW() - INTERVAL 1 DAY WHERE ID_CODIGO_PES = 9")));
        // Recorded while inactive, active and valid again now.
        QVERIFY(c->pessoa(13, QStringLiteral("Voltou")));
        QVERIFY(c->sql(QStringLiteral("INSERT INTO LIMPEZA_PESSOA_EQUIPAMENTOS (ID_CODIGO_PES_LPE, ID_CODIGO_EQP_LPE, "
                                      "CD_STATUS_LPE, QT_EXCL_EFETUADAS_LPE, CD_USU_CAD_LPE, CD_USU_ULT_ATU_LPE, "
                                      "TS_CADASTRO_LPE, TS_ULT_ATU_LPE) VALUES (13, 3, 'ATIVO', 0, 0, 0, NOW(), NOW())")));
        QVERIFY(c->pessoa(14, QStringLiteral("Ativa")));
        // A visit whose time ran out, and one the guard closed yesterday.
        QVERIFY(c->sql(QStringLiteral("INSERT INTO VISITANTE (ID_CODIGO_VIS, CD_STATUS_VIS, NM_VISITANTE_VIS, TS_CHEGADA_VIS, "
                                      "TS_EXPIRA_VIS, TS_SAIDA_VIS, TS_ULT_ATU_VIS) VALUES "
                                      "(50001, 'ATIVO', 'Expirou', NOW() - INTERVAL 5 HOUR, NOW() - INTERVAL 1 HOUR, NULL, NOW() - INTERVAL 5 HOUR), "
                                      "(50002, 'INATIVO', 'Saiu ontem', NOW() - INTERVAL 1 DAY, NOW() - INTERVAL 20 HOUR, "
                                      "'2026-01-02 10:00:00', NOW() - INTERVAL 1 DAY)")));

        auto e = executar();
        QVERIFY2(e.terminou, qPrintable(e.saida));
        QCOMPARE(e.codigo, 0);
        QCOMPARE(contagens(9), QStringLiteral("1,1,1,1"));
        QCOMPARE(contagens(50001), QStringLiteral("1,1,1,1"));
        QCOMPARE(contagens(50002), QStringLiteral("1,1,1,1"));
        QCOMPARE(contagens(13), QStringLiteral("0"));
        QCOMPARE(contagens(14), QStringLiteral("<null>"));
        for (qint64 id : {9, 50001}) {
            QVERIFY(!cid.userIds().contains(id));
            QVERIFY(!hik.users.contains(QString::number(id)));
            QVERIFY(!itb.users.contains(QString::number(id)));
            QVERIFY(!nice.people.contains(id));
        }
        QVERIFY(itb.users.contains(QStringLiteral("13")));
        QVERIFY(cid.userIds().contains(13));
        // The Control iD removal goes by PUT after a login with basic authentication.
        QCOMPARE(cid.http().requestsTo(QStringLiteral("destroy_objects")).first().method, QStringLiteral("PUT"));
        QCOMPARE(c->valor(QStringLiteral("SELECT CONCAT(CD_STATUS_VIS, '/', TS_SAIDA_VIS IS NOT NULL, '/', "
                                         "TS_LIMPEZA_AUTOM_VIS IS NOT NULL) FROM VISITANTE WHERE ID_CODIGO_VIS = 50001")),
                 QStringLiteral("INATIVO/1/1"));
        QCOMPARE(c->valor(QStringLiteral("SELECT TS_SAIDA_VIS FROM VISITANTE WHERE ID_CODIGO_VIS = 50002")).left(10),
                 QStringLiteral("2026-01-02"));

        // The next run records nothing new and deletes again.
        e = executar();
        QVERIFY2(e.terminou, qPrintable(e.saida));
        QCOMPARE(contagens(9), QStringLiteral("2,2,2,2"));
        QCOMPARE(c->valor(QStringLiteral("SELECT COUNT(*) FROM LIMPEZA_PESSOA_EQUIPAMENTOS")), QStringLiteral("13"));

        // Recorded long ago, changed since: recorded again; a run of today's rows takes only those.
        QVERIFY(c->sql(QStringLiteral("UPDATE LIMPEZA_PESSOA_EQUIPAMENTOS SET TS_CADASTRO_LPE = NOW() - INTERVAL 10 DAY")));
        QVERIFY(c->sql(QStringLiteral("UPDATE PESSOA SET TS_ULT_ATU_PES = NOW() - INTERVAL 1 HOUR WHERE ID_CODIGO_PES = 9")));
        QVERIFY(c->sql(QStringLiteral("UPDATE VISITANTE SET TS_ULT_ATU_VIS = NOW() - INTERVAL 20 DAY")));
        e = executar({QStringLiteral("HOJE")});
        QVERIFY2(e.terminou, qPrintable(e.saida));
        QCOMPARE(contagens(9), QStringLiteral("2,1,2,1,2,1,2,1"));
        QCOMPARE(contagens(50001), QStringLiteral("2,2,2,2"));
    }

    // A terminal that never answers: its rows are left pending, the other terminals cleaned.
    void terminalMudo()
    {
        IntelbrasSnapshotSim mudo, itb;
        mudo.setCredentials(usuario, senha);
        itb.setCredentials(usuario, senha);
        QVERIFY(mudo.listen(QHostAddress(QStringLiteral("127.0.36.55")), 0));
        QVERIFY(itb.listen(QHostAddress(QStringLiteral("127.0.36.56")), 0));
        mudo.http().script(QString(), SimAnswer::hang(), -1);
        for (int id : {9, 10})
            itb.users.insert(QString::number(id), {QStringLiteral("P")});
        QVERIFY(c->equipamento(5, 18, QStringLiteral("127.0.36.55"), mudo.http().port()));
        QVERIFY(c->equipamento(6, 18, QStringLiteral("127.0.36.56"), itb.http().port()));
        QVERIFY(c->pessoa(9, QStringLiteral("A"), QString(), 1, 1, QStringLiteral("INATIVO")));
        QVERIFY(c->pessoa(10, QStringLiteral("B"), QString(), 1, 1, QStringLiteral("ATIVO"), QStringLiteral("NULL"),
                          QStringLiteral("'2020-01-01 00:00:00'")));
        const auto e = executar();
        QVERIFY2(e.terminou, qPrintable(e.saida));
        QCOMPARE(e.codigo, 0);
        QCOMPARE(contagens(9), QStringLiteral("0,1"));
        QCOMPARE(contagens(10), QStringLiteral("0,1"));
        QVERIFY(itb.users.isEmpty());
    }

    // In the run itself, with short intervals: a row of a family that has no deletion request
    // is logged and left pending while the next terminal is cleaned, and the inactivity limit
    // starts again at every step, so a run longer than the limit whose steps are each shorter
    // finishes every row.
    void familiaSemPedidoEInatividadePorPasso()
    {
        IntelbrasSnapshotSim itb;
        itb.setCredentials(usuario, senha);
        QVERIFY(itb.listen(QHostAddress(QStringLiteral("127.0.36.58")), 0));
        QVERIFY(c->sql(QStringLiteral("UPDATE EQUIPAMENTO_TIPOS SET IC_LIMPA_EQUIPAMENTO_EQT = 'S', IC_FACIAL_EQT = 'S', "
                                      "CD_STATUS_EQT = 'ATIVO' WHERE ID_CODIGO_EQT = 23")));
        QVERIFY(c->equipamento(7, 23, QStringLiteral("127.0.36.57"), 8000));
        QVERIFY(c->equipamento(8, 18, QStringLiteral("127.0.36.58"), itb.http().port()));
        for (int id = 20; id < 25; ++id) {
            QVERIFY(c->pessoa(id, QStringLiteral("P%1").arg(id), QString(), 1, 1, QStringLiteral("INATIVO")));
            itb.users.insert(QString::number(id), {QStringLiteral("P")});
        }

        limpeza::LimpezaDiaria::Tempos t;
        t.inicioMs = 10;
        t.comandoMs = 100;
        t.geralMs = 250;   // five rows take at least 500 ms
        t.semLinhasMs = 10;
        limpeza::LimpezaDiaria run(c->banco().db(), QStringLiteral("TOTAL"), t);
        QStringList linhas;
        connect(&run, &limpeza::LimpezaDiaria::linha, this, [&linhas](const QString &l) { linhas << l; });
        QSignalSpy fim(&run, &limpeza::LimpezaDiaria::fim);
        run.iniciar();
        QVERIFY(fim.wait(20000));

        QVERIFY2(!linhas.contains(QStringLiteral("Tempo limite de inatividade")), qPrintable(linhas.join('\n')));
        QVERIFY(itb.users.isEmpty());
        QCOMPARE(c->valor(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(ID_CODIGO_EQP_LPE, ':', QT_EXCL_EFETUADAS_LPE) "
                                         "ORDER BY ID_CODIGO_EQP_LPE, ID_CODIGO_PES_LPE) FROM LIMPEZA_PESSOA_EQUIPAMENTOS")),
                 QStringLiteral("7:0,7:0,7:0,7:0,7:0,8:1,8:1,8:1,8:1,8:1"));
        QVERIFY(c->sql(QStringLiteral("UPDATE EQUIPAMENTO_TIPOS SET IC_LIMPA_EQUIPAMENTO_EQT = 'N' WHERE ID_CODIGO_EQT = 23")));
    }

    // Nothing to remove: the run ends by itself.
    void nada()
    {
        const auto e = executar();
        QVERIFY2(e.terminou, qPrintable(e.saida));
        QCOMPARE(e.codigo, 0);
    }
};

QTEST_GUILESS_MAIN(TstDailyCleanup)
#include "tst_daily_cleanup.moc"
