// The distribution bookkeeping the push-terminal windows share: terminal lookups, the
// person-load flags and the per-person lock, the pick and close of distribution rows, a
// person's card, password and credential lookups, and the full-reload chain with its
// time-out, against the real database.
#include "DistribuicaoTerminais.h"
#include "MonitorFixture.h"
#include "TestDb.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

using namespace velmor;
using namespace velmor::drivers;
using namespace velmor::test;

namespace {
// Builds the description of one terminal. The lamp is green unless told otherwise, since a
// terminal that is not green is left out of ticking and would end most scenarios early.
TRec_SN rec(const QString &id, const QString &sn, const QString &ip, bool verde = true)
{
    TRec_SN r;
    r.auxID = id;
    r.auxSN = sn;
    r.auxIP = ip;
    r.verde = verde;
    return r;
}
} // namespace

// The tests share one database, which initTestCase fills once with terminals, routes, people and
// devices; the tests themselves do not write to those rows. What they do change, the distribution
// rows and the full-load requests, is deleted by init(). Each test builds its own
// DistribuicaoTerminais, so indexes, flags and the lock start afresh.
class TstDistribuicaoTerminais : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void consultasDeTerminal();
    void escolhaEFechamentoDeLinha();
    void bandeirasETrava();
    void cartaoESenha();
    void dispositivoDoEvento_data();
    void dispositivoDoEvento();
    void cargaTotalMarcaEEncadeia();
    void tempoEsgotadoReabrePedido();
    void horarioZK_data();
    void horarioZK();

private:
    // Asks the database directly, so a check does not rest on what the object under test keeps in
    // memory.
    QString valor(const QString &sql) { return valorSql(*m_db, sql); }
    // The short intervals keep the timed steps quick: 10 ms before a load is prepared and 200 ms
    // until it times out, well inside the time QTRY_COMPARE waits. The object works on the
    // connection of m_db, so m_db has to outlive it.
    std::unique_ptr<DistribuicaoTerminais> nova(const DistribuicaoTerminais::Configuracao &cfg)
    {
        DistribuicaoTerminais::Intervalos iv;
        iv.preparaCargaMs = 10;
        iv.tOutCargaTotalMs = 200;
        auto d = std::make_unique<DistribuicaoTerminais>(cfg, m_db->db(), iv);
        return d;
    }
    // The first statement that fails ends the list and fails the test with its text and the
    // database's error.
    void executar(const QStringList &sqls)
    {
        for (const QString &s : sqls) {
            QString erro;
            QVERIFY2(m_db->exec(s, &erro), qPrintable(s + QStringLiteral(" -> ") + erro));
        }
    }
    std::unique_ptr<TestDatabase> m_db;
};

void TstDistribuicaoTerminais::initTestCase()
{
    m_db = std::make_unique<TestDatabase>(QStringLiteral("distribuicao_terminais"));
    QString erro;
    QVERIFY2(prepararBanco(*m_db, 1, 2, &erro), qPrintable(erro));
    // ZKTeco (type 23) at .11 and .12, a second .12 row disabled, Hikvision (type 14) at .13.
    QVERIFY(inserirEquipamento(*m_db, 1, 23, QStringLiteral("127.0.0.11"), QStringLiteral("ZK PORTARIA")));
    QVERIFY(inserirEquipamento(*m_db, 2, 23, QStringLiteral("127.0.0.12"), QStringLiteral("ZK GARAGEM")));
    QVERIFY(inserirEquipamento(*m_db, 3, 14, QStringLiteral("127.0.0.13"), QStringLiteral("HIK")));
    // Terminal 4 is the disabled one and has an address of its own, .14.
    QVERIFY(inserirEquipamento(*m_db, 4, 23, QStringLiteral("127.0.0.14"), QStringLiteral("ZK DESLIGADO"), {}, false));
    // The inserts name only some of the columns. With an empty sql_mode a column without a default
    // takes an implicit value instead of failing the insert; the last statement brings the normal
    // mode back for the tests. Terminals 1 and 3 are linked to route 901. The link of terminal 2
    // is INATIVO, which leaves it without people to load.
    executar({
        QStringLiteral("SET SESSION sql_mode = ''"),
        QStringLiteral("INSERT INTO ROTAS (ID_CODIGO_ROT, DS_ROTA_ROT, CD_STATUS_ROT) VALUES (901, 'GERAL', 'ATIVO'), "
                       "(902, 'OUTRA', 'ATIVO')"),
        QStringLiteral("INSERT INTO EQUIPAMENTO_ROTAS (ID_CODIGO_EQR, ID_CODIGO_EQP_EQR, ID_CODIGO_ROT_EQR, CD_STATUS_EQR) "
                       "VALUES (901, 1, 901, 'ATIVO'), (902, 3, 901, 'ATIVO'), (903, 2, 901, 'INATIVO')"),
        // 10 active and valid; 11 inactive; 12 expired; 13 on another route; 14 two cards; 15 a bad card.
        QStringLiteral("INSERT INTO PESSOA (ID_CODIGO_PES, ID_CODIGO_ROT_PES, ID_CODIGO_GRH_PES, NM_PESSOA_PES, "
                       "CD_STATUS_PES, DT_VALIDADE_DE_PES, DT_VALIDADE_ATE_PES) VALUES "
                       "(10, 901, 3, 'ANA', 'ATIVO', NOW() - INTERVAL 1 DAY, NOW() + INTERVAL 1 DAY), "
                       "(11, 901, 3, 'BETO', 'INATIVO', NOW() - INTERVAL 1 DAY, NOW() + INTERVAL 1 DAY), "
                       "(12, 901, 3, 'CAIO', 'ATIVO', NOW() - INTERVAL 9 DAY, NOW() - INTERVAL 1 DAY), "
                       "(13, 902, 3, 'DORA', 'ATIVO', NOW() - INTERVAL 1 DAY, NOW() + INTERVAL 1 DAY), "
                       "(14, 901, 1, 'EVA', 'ATIVO', NOW() - INTERVAL 1 DAY, NOW() + INTERVAL 1 DAY), "
                       "(15, 901, 1, 'FABIO', 'ATIVO', NOW() - INTERVAL 1 DAY, NOW() + INTERVAL 1 DAY)"),
        QStringLiteral("INSERT INTO DISPOSITIVOS (ID_CODIGO_DSP, ID_CODIGO_PES_DSP, ID_CODIGO_DPT_DSP, "
                       "CD_DISPOSITIVO_DSP, CD_STATUS_DSP) VALUES "
                       "(100, 10, 3, '0040817', 'ATIVO'), (101, 10, 4, '1234', 'ATIVO'), (102, 10, 12, '0', 'ATIVO'), "
                       "(103, 10, 3, '999', 'INATIVO'), (140, 14, 3, '111', 'ATIVO'), (141, 14, 3, '222', 'ATIVO'), "
                       "(150, 15, 3, 'A1B', 'ATIVO'), (151, 15, 2, '0', 'ATIVO'), (152, 15, 9, '777', 'ATIVO')"),
        QStringLiteral("SET SESSION sql_mode = DEFAULT"),
    });
}

// Without this, a row left by one test would be picked, or counted as pending work, in the next
// one.
void TstDistribuicaoTerminais::init()
{
    executar({QStringLiteral("DELETE FROM DISTRIBUICAO_DISP_EQUIP"), QStringLiteral("DELETE FROM ATUALIZACAO_GERAL")});
}

void TstDistribuicaoTerminais::consultasDeTerminal()
{
    auto d = nova(DistribuicaoTerminais::zkteco());
    // adicionar returns the terminal's index, counted from 1, which leaves 0 free to mean "not
    // found".
    QCOMPARE(d->adicionar(rec(QStringLiteral("1"), QStringLiteral("ZK1"), QStringLiteral("127.0.0.11"))), 1);
    QCOMPARE(d->adicionar(rec(QStringLiteral("2"), QStringLiteral("ZK2"), QStringLiteral("127.0.0.12"))), 2);
    // Repeats serial ZK1 with another ID and address, so the two lookups part ways: the serial
    // leads to index 1, this address to index 3.
    QCOMPARE(d->adicionar(rec(QStringLiteral("5"), QStringLiteral("ZK1"), QStringLiteral("127.0.0.15"))), 3);
    QCOMPARE(d->Pegar_ID_Serial(QStringLiteral("ZK1")), 1); // a repeated serial: its first index
    QCOMPARE(d->Pegar_ID_Serial(QStringLiteral("ZK9")), 0);
    QCOMPARE(d->Pegar_ID_IP(QStringLiteral("127.0.0.15")), 3);
    QCOMPARE(d->Pegar_ID_IP(QStringLiteral("127.0.0.99")), 0);
    // Index 0 is no terminal: writing into it leaves nothing behind.
    d->terminal(0).auxID = QStringLiteral("7");
    // terminal() hands out something writable even for index 0, so each call has to give a blank
    // record; an index past the end, such as 42, gives one too.
    QVERIFY(d->terminal(0).auxID.isEmpty());
    QVERIFY(d->terminal(42).auxSN.isEmpty());
}

void TstDistribuicaoTerminais::escolhaEFechamentoDeLinha()
{
    // Row 7 is inserted first but has the higher key and the higher sequence number, 3 against 2,
    // so row 5 must be picked before it. Row 5 is an inclusion; row 7, with "X" in the inclusion
    // flag, is a removal only.
    executar({QStringLiteral("INSERT INTO DISTRIBUICAO_DISP_EQUIP (ID_CODIGO_DDE, ID_CODIGO_DSP_DDE, ID_CODIGO_EQP_DDE, "
                             "IC_EXCLUSAO_DDE, IC_INCLUSAO_DDE, IC_EM_ROTA_DDE, IC_SEGUNDA_ATUAL_ZK_DDE, CD_STATUS_DDE, "
                             "CD_SEQ_CARGA_DDE, TS_RECADASTRO_DDE, CD_USU_CAD_DDE, TS_CADASTRO_DDE) VALUES "
                             "(7, 101, 1, 'S', 'X', '1', 'N', 'ATIVO', 3, NOW(), 0, NOW()), "
                             "(5, 100, 1, 'S', 'S', '1', 'N', 'ATIVO', 2, NOW(), 0, NOW())")});
    auto d = nova(DistribuicaoTerminais::zkteco());
    d->adicionar(rec(QStringLiteral("1"), QStringLiteral("ZK1"), QStringLiteral("127.0.0.11")));
    d->adicionar(rec(QStringLiteral("2"), QStringLiteral("ZK2"), QStringLiteral("127.0.0.12")));
    QSqlRecord visto;
    // The builder turns the picked row into the command text. It keeps a copy of the row for the
    // checks below and puts the terminal's command number into the text, so the number can be
    // followed from pick to pick.
    d->construirComando = [&](int k, const QSqlRecord &l) {
        visto = l;
        return QStringLiteral("C:%1:X").arg(d->terminal(k).auxCmdExecucao);
    };
    // The older row first; the terminal takes its fields and the lock.
    QCOMPARE(d->Verificar_Distribuicao(QStringLiteral("1"), 1), QStringLiteral("C:1:X"));
    // The lock holds the index of the terminal that has the row and stays so until the row is
    // closed.
    QCOMPARE(d->auxCargaAtual, 1);
    QCOMPARE(d->terminal(1).auxID_CODIGO_DDE, QStringLiteral("5"));
    QCOMPARE(d->terminal(1).auxCD_SEQ_CARGA_DDE, QStringLiteral("2"));
    QCOMPARE(d->terminal(1).auxIC_INCLUSAO_DDE, QStringLiteral("S"));
    // The row reaches the builder joined with its device and person: device 100 belongs to person
    // 10, ANA.
    QCOMPARE(visto.value(QStringLiteral("ID_CODIGO_PES")).toString(), QStringLiteral("10"));
    QCOMPARE(visto.value(QStringLiteral("NM_PESSOA_PES")).toString(), QStringLiteral("ANA"));

    // An inclusion closes both flags.
    d->terminal(1).auxZKAtualizar = QStringLiteral("S");
    // Closes the row whose key the terminal took over at the pick, then frees the lock and resets
    // the terminal's flag.
    QVERIFY(d->Atualizar_Registro_Distribuicao(1));
    QCOMPARE(d->auxCargaAtual, 0);
    QCOMPARE(d->terminal(1).auxZKAtualizar, QStringLiteral("N"));
    // The text joins status, exclusion flag, inclusion flag and a 1 for a set inclusion time:
    // INATIVO, N, N, 1.
    QCOMPARE(valor(QStringLiteral("SELECT CONCAT(CD_STATUS_DDE, IC_EXCLUSAO_DDE, IC_INCLUSAO_DDE, "
                                  "TS_INCLUSAO_DDE IS NOT NULL) FROM DISTRIBUICAO_DISP_EQUIP WHERE ID_CODIGO_DDE = 5")),
             QStringLiteral("INATIVONN1"));
    // The next pick takes the removal; closing it leaves its "X" alone.
    QCOMPARE(d->Verificar_Distribuicao(QStringLiteral("1"), 1), QStringLiteral("C:2:X"));
    // Row 5 is no longer active, so row 7 came next, and the command number went from 1 to 2.
    QCOMPARE(d->terminal(1).auxIC_INCLUSAO_DDE, QStringLiteral("X"));
    QVERIFY(d->Atualizar_Registro_Distribuicao(1));
    // Status and exclusion flag change as before, but the inclusion flag keeps its "X": INATIVO,
    // N, X.
    QCOMPARE(valor(QStringLiteral("SELECT CONCAT(CD_STATUS_DDE, IC_EXCLUSAO_DDE, IC_INCLUSAO_DDE) "
                                  "FROM DISTRIBUICAO_DISP_EQUIP WHERE ID_CODIGO_DDE = 7")),
             QStringLiteral("INATIVONX"));
}

void TstDistribuicaoTerminais::bandeirasETrava()
{
    auto d = nova(DistribuicaoTerminais::zkteco());
    d->adicionar(rec(QStringLiteral("1"), QStringLiteral("ZK1"), QStringLiteral("127.0.0.11")));
    d->adicionar(rec(QStringLiteral("2"), QStringLiteral("ZK2"), QStringLiteral("127.0.0.12")));
    QSignalSpy log(d.get(), &DistribuicaoTerminais::registro);

    // Nothing pending anywhere: every flag "N", the lock free, and the log says so.
    d->auxCargaAtual = DistribuicaoTerminais::kPickEmCurso;
    // The lock was put by hand into the state of a pick under way. With no row to hand out, the
    // method must set it back to 0 itself, since no row will be closed later to free it.
    QVERIFY(d->Verificar_Distribuicao(QStringLiteral("1"), 1).isEmpty());
    QCOMPARE(d->terminal(1).auxZKAtualizar + d->terminal(2).auxZKAtualizar, QStringLiteral("NN"));
    QCOMPARE(d->auxCargaAtual, 0);
    // The message names the terminal by its address, looked up from the index that was passed.
    QCOMPARE(log.last().first().toString(), QStringLiteral("Não existe pessoas para Atualizar no IP 127.0.0.11!"));

    // Rows only for the other terminal (and one for a disabled terminal, not counted): all "S".
    executar({QStringLiteral("INSERT INTO DISTRIBUICAO_DISP_EQUIP (ID_CODIGO_DSP_DDE, ID_CODIGO_EQP_DDE, "
                             "IC_EXCLUSAO_DDE, IC_INCLUSAO_DDE, IC_EM_ROTA_DDE, IC_SEGUNDA_ATUAL_ZK_DDE, CD_STATUS_DDE, "
                             "CD_SEQ_CARGA_DDE, TS_RECADASTRO_DDE, CD_USU_CAD_DDE, TS_CADASTRO_DDE) VALUES "
                             "(100, 2, 'S', 'S', '1', 'N', 'ATIVO', 0, NOW(), 0, NOW())")});
    d->auxCargaAtual = DistribuicaoTerminais::kPickEmCurso;
    // The flags tell that work waits somewhere, not for whom: the row belongs to terminal 2, so
    // terminal 1 gets an empty command, yet both are set to "S".
    QVERIFY(d->Verificar_Distribuicao(QStringLiteral("1"), 1).isEmpty());
    QCOMPARE(d->terminal(1).auxZKAtualizar + d->terminal(2).auxZKAtualizar, QStringLiteral("SS"));
    QCOMPARE(d->auxCargaAtual, 0);

    // A "0004" releases a pick in progress, never a terminal's hold.
    d->auxCargaAtual = DistribuicaoTerminais::kPickEmCurso;
    // The lock is 0 when free, kPickEmCurso during a pick, or the index of the terminal that holds
    // a row. Only the middle state may be ended here.
    d->Habilitar_Carga_Pessoa();
    QCOMPARE(d->auxCargaAtual, 0);
    d->auxCargaAtual = 2;
    d->Habilitar_Carga_Pessoa();
    // Freeing the lock here would allow another pick while terminal 2 still has its row open.
    QCOMPARE(d->auxCargaAtual, 2);
    // Unlike the call above, this one ends a terminal's hold too.
    d->Desabilitar_Carga_Pessoa();
    QCOMPARE(d->auxCargaAtual, 0);

    // The Bravas window enables green terminals only.
    auto b = nova(DistribuicaoTerminais::bravas());
    b->adicionar(rec(QStringLiteral("1"), QString(), QStringLiteral("127.0.0.11"), true));
    b->adicionar(rec(QStringLiteral("2"), QString(), QStringLiteral("127.0.0.12"), false));
    b->Habilitar_Carga_Pessoa();
    QCOMPARE(b->terminal(1).auxZKAtualizar, QStringLiteral("S"));
    // The flag is not touched at all, so it is still empty and not "N".
    QVERIFY(b->terminal(2).auxZKAtualizar.isEmpty());
}

void TstDistribuicaoTerminais::cartaoESenha()
{
    auto d = nova(DistribuicaoTerminais::zkteco());
    // Person 10 also has card 999, but that one is INATIVO and does not count.
    QCOMPARE(d->Pegar_Cartao(QStringLiteral("10")), QStringLiteral("40817")); // leading zeros fall away
    QCOMPARE(d->Pegar_Senha(QStringLiteral("10")), QStringLiteral("1234"));
    QCOMPARE(d->Pegar_Cartao(QStringLiteral("14")), QStringLiteral("111"));   // the first of two
    QCOMPARE(d->Pegar_Cartao(QStringLiteral("15")), QString());               // not a number
    // Person 13 has no devices; no match gives an empty text.
    QCOMPARE(d->Pegar_Senha(QStringLiteral("13")), QString());
}

// The person, type and code are what a terminal reports with an event; the expected value is the
// key of the matching DISPOSITIVOS row, or "N/C" if there is none. For the ZKTeco and Hikvision
// rows the types are those stored in the table: 3 card, 4 password, 12 fingerprint.
void TstDistribuicaoTerminais::dispositivoDoEvento_data()
{
    QTest::addColumn<int>("forma");
    QTest::addColumn<QString>("pessoa");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("esperado");
    // The form travels through the table as an int and is cast back in the test, which spares
    // registering the enum as a meta type.
    const int zk = int(DistribuicaoTerminais::FormaDispositivo::ZKTeco);
    const int hk = int(DistribuicaoTerminais::FormaDispositivo::HikvisionIntelbras);
    const int nice = int(DistribuicaoTerminais::FormaDispositivo::NiceFacial);
    QTest::newRow("zk card") << zk << "10" << "3" << "0040817" << "100";
    // Card 111 exists but belongs to person 14, so the person has to match as well as the code.
    QTest::newRow("zk card of another") << zk << "10" << "3" << "111" << "N/C";
    // For a password the code is not compared: person 10 has one active password row, 101, and
    // that is the answer.
    QTest::newRow("zk password, any code") << zk << "10" << "4" << "whatever" << "101";
    QTest::newRow("zk person 0") << zk << "0" << "3" << "0040817" << "N/C";
    QTest::newRow("zk no password") << zk << "14" << "4" << "" << "N/C";
    // Nobody has the number 50001. This form searches and finds nothing, while the Hikvision form
    // in the next row answers "0" for the same input.
    QTest::newRow("zk visitor looked up") << zk << "50001" << "3" << "1" << "N/C";
    QTest::newRow("hik visitor") << hk << "50001" << "3" << "1" << "0";
    QTest::newRow("hik fingerprint") << hk << "10" << "12" << "0" << "102";
    // In this form the reported type is not the stored one: 1 finds device 151, which is stored as
    // type 2, although no device of person 15 has the code 123. In the row below, 0 finds device
    // 152, stored as type 9, by its number 777.
    QTest::newRow("nice face") << nice << "15" << "1" << "123" << "151";
    QTest::newRow("nice card by number") << nice << "15" << "0" << "777" << "152";
}

void TstDistribuicaoTerminais::dispositivoDoEvento()
{
    QFETCH(int, forma);
    QFETCH(QString, pessoa);
    QFETCH(QString, tipo);
    QFETCH(QString, codigo);
    QFETCH(QString, esperado);
    // Only the form differs from the ZKTeco settings, so a different answer can come from nothing
    // else.
    DistribuicaoTerminais::Configuracao cfg = DistribuicaoTerminais::zkteco();
    cfg.forma = DistribuicaoTerminais::FormaDispositivo(forma);
    auto d = nova(cfg);
    QCOMPARE(d->Pegar_ID_Dispositivo_Pessoa(pessoa, tipo, codigo), esperado);
}

void TstDistribuicaoTerminais::cargaTotalMarcaEEncadeia()
{
    // The Hikvision object below knows only terminal 3, so this request for terminal 1 stays open
    // for the ZKTeco part further down.
    QVERIFY(pedirCargaTotal(*m_db, 1));
    QVERIFY(pedirCargaTotal(*m_db, 3));
    // Hikvision: the request of the green ticked terminal with people on its route is marked
    // "C" and nothing else happens; the chain stops there.
    auto h = nova(DistribuicaoTerminais::hikvision());
    // ID 3 gets index 1 here: the ID is the key in the database, the index the place in this
    // object.
    h->adicionar(rec(QStringLiteral("3"), QString(), QStringLiteral("127.0.0.13")));
    QSignalSpy log(h.get(), &DistribuicaoTerminais::registro);
    QSignalSpy fim(h.get(), &DistribuicaoTerminais::cargaTerminou);
    h->Verificar_Atualizacao_Equipamentos();
    QVERIFY(h->terminal(1).marcado);
    // The load is prepared after a delay, 10 ms here, so the value is polled and not read just
    // once.
    QTRY_COMPARE(valor(QStringLiteral("SELECT TP_ATUALIZACAO_ATG FROM ATUALIZACAO_GERAL WHERE ID_CODIGO_EQP_ATG = 3")),
                 QStringLiteral("C"));
    QVERIFY(log.contains({QStringLiteral("// Atualização TOTAL iniciada")}));
    // The valid, active people of its route only.
    QStringList pessoas;
    // Person 11 is inactive, 12 has expired and 13 is on route 902, which leaves 10, 14 and 15.
    // The list is compared in order, so the sorting of the rows counts too.
    for (const QSqlRecord &r : h->qryCarga)
        pessoas << r.value(0).toString();
    QCOMPARE(pessoas, QStringList({QStringLiteral("10"), QStringLiteral("14"), QStringLiteral("15")}));
    // Five times the preparation interval, enough for a chain that went on to show up in the
    // count.
    QTest::qWait(50);
    QCOMPARE(fim.count(), 0);

    // A terminal whose lamp is not green is never ticked, and the chain does not start.
    auto z = nova(DistribuicaoTerminais::zkteco());
    // The request for terminal 1 is still pending, so only the lamp can keep it from being ticked.
    z->adicionar(rec(QStringLiteral("1"), QStringLiteral("ZK1"), QStringLiteral("127.0.0.11"), false));
    QVERIFY(!z->Marcar_Equipamentos());
    QVERIFY(!z->Equipamentos_Ativos());

    // ZKTeco: the builder is handed each terminal with people; the chain goes on when the
    // window says so and ends with "Final da Carga".
    z->setVerde(1, true);
    // No load was requested for this terminal, and its route link is inactive.
    z->adicionar(rec(QStringLiteral("2"), QStringLiteral("ZK2"), QStringLiteral("127.0.0.12"), true));
    QList<int> construidos;
    // The builder notes each index it is called with, so the list shows both the order and any
    // repeated call.
    z->construirCarga = [&](int k) {
        construidos << k;
        return true;
    };
    QSignalSpy fimZk(z.get(), &DistribuicaoTerminais::cargaTerminou);
    z->Verificar_Atualizacao_Equipamentos();
    QTRY_COMPARE(construidos, QList<int>{1});
    QVERIFY(z->auxIniciou_Carga);
    // The same three people as for Hikvision, because terminals 1 and 3 share route 901.
    QCOMPARE(z->qryCarga.size(), 3);
    // After the builder has run the chain waits for this call, which the test makes in place of
    // the window.
    z->proximoTerminal();   // terminal 2 has no people on its route: skipped
    QTRY_COMPARE(fimZk.count(), 1);
    // Still one entry: the chain reached its end without calling the builder for terminal 2.
    QCOMPARE(construidos, QList<int>{1});
}

void TstDistribuicaoTerminais::tempoEsgotadoReabrePedido()
{
    QVERIFY(pedirCargaTotal(*m_db, 1));
    // Puts the request by hand into "C", the mark of a load that has begun.
    executar({QStringLiteral("UPDATE ATUALIZACAO_GERAL SET TP_ATUALIZACAO_ATG = 'C'")});
    auto d = nova(DistribuicaoTerminais::zkteco());
    d->adicionar(rec(QStringLiteral("1"), QStringLiteral("ZK1"), QStringLiteral("127.0.0.11")));
    d->auxEqptoEmCarga = 1;
    // Starts the 200 ms limit for a load at index 1 that never reports back, since nothing here
    // finishes it.
    d->reiniciarTimeOut();
    QTRY_COMPARE(d->auxEqptoEmCarga, 0);
    // The request is still ATIVO and back at "N", so it counts as open again. No WHERE is needed
    // because init() emptied the table and one request was added.
    QCOMPARE(valor(QStringLiteral("SELECT CONCAT(CD_STATUS_ATG, TP_ATUALIZACAO_ATG) FROM ATUALIZACAO_GERAL")),
             QStringLiteral("ATIVON"));
}

void TstDistribuicaoTerminais::horarioZK_data()
{
    QTest::addColumn<QTime>("ini");
    QTest::addColumn<QTime>("fim");
    QTest::addColumn<qint64>("esperado");
    // Each time becomes hour * 100 + minute, and the start goes into the upper 16 bits: 800 *
    // 65536 + 1830 = 52430630.
    QTest::newRow("08:00-18:30") << QTime(8, 0) << QTime(18, 30) << qint64(52430630);
    // The seconds fall away, so 23:59:59 counts as 2359, and a start at midnight adds nothing.
    QTest::newRow("whole day") << QTime(0, 0) << QTime(23, 59, 59) << qint64(2359);
    QTest::newRow("00:00-00:00") << QTime(0, 0) << QTime(0, 0) << qint64(0);
}

void TstDistribuicaoTerminais::horarioZK()
{
    QFETCH(QTime, ini);
    QFETCH(QTime, fim);
    QFETCH(qint64, esperado);
    QCOMPARE(DistribuicaoTerminais::Converter_Horario_ZK(ini, fim), esperado);
}

QTEST_MAIN(TstDistribuicaoTerminais)
#include "tst_distribuicao_terminais.moc"
