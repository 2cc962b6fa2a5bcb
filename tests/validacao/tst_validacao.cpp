// The shared data module on the private MariaDB: lookups, credential writers, passage
// recording and the reload / distribution / write-off bookkeeping.
#include "Db.h"
#include "GravaLog.h"
#include "InstallSettings.h"
#include "Mensagem.h"
#include "NewDatabase.h"
#include "StationConfig.h"
#include "TestDb.h"
#include "TestSupport.h"
#include "Validacao.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QtConcurrent>
#include <QtTest>
#include <functional>

using namespace velmor;

namespace {

// Used twice: initTestCase stores it as the install setting the module reads, and the same text is
// the key in the AES_ENCRYPT calls that fill PESSOA_CRYP. If the two ever differ,
// dadosCriptografados no longer gets its plain values back. falhaDeBanco also searches the log for
// this text, so it must stay distinctive.
const QString kChavePessoal = QStringLiteral("chave-pessoal-teste");
// A key of its own for the mail password in PARAMETROS. Keeping it different from kChavePessoal
// means a routine that picks the wrong key cannot pass dadosCriptografados by accident.
const QString kChaveEmail = QStringLiteral("chave-email-teste");

// The fixture, on top of a new database (tables, upgrade, catalogues): rows only where a
// routine reads them, with codes of their own where the catalogues hold rows already.
// Written in a lenient session so that a row names only the columns a routine reads.
const char *const kFixture[] = {
    "INSERT INTO UNIDADES (ID_CODIGO_UNI, CD_UNIDADE1_UNI, CD_UNIDADE2_UNI, CD_UNIDADE3_UNI, CD_STATUS_UNI) VALUES "
    "(1,'101','A',NULL,'ATIVO'), (2,'202','B','X','ATIVO'), (3,'303','C','','ATIVO'), (4,'303','C','','ATIVO'), "
    "(5,'404','D','','INATIVO')",
    "INSERT INTO PESSOA (ID_CODIGO_PES, ID_CODIGO_UNI_PES, ID_CODIGO_ROT_PES, NM_PESSOA_PES, CD_STATUS_PES, "
    "IC_NIVEL_ACES1_PES, IC_NIVEL_ACES2_PES, IC_NIVEL_ACES3_PES) VALUES "
    "(5,1,901,'Maria Conceição','ATIVO','A','A','A'), (6,2,901,'João Face','ATIVO','A','A','A'), "
    "(7,1,903,'Sem Rota','ATIVO','A','A','A'), (8,2,901,'Inativa','INATIVO','A','A','A')",
    // Credential types 2 (face), 3 (card) and 6 (tag) come with the catalogues.
    "UPDATE DISPOSITIVO_TIPOS SET CD_CTRL_ZKTECO_NUM_DPT = '901', CD_CTRL_HIKVISION_DPT = '902', "
    "CD_CTRL_INTELBRAS_DPT = 'F9' WHERE ID_CODIGO_DPT = 2",
    "UPDATE DISPOSITIVO_TIPOS SET CD_CTRL_INTELBRAS_DPT = 'C9' WHERE ID_CODIGO_DPT = 3",
    "INSERT INTO DISPOSITIVOS (ID_CODIGO_DSP, ID_CODIGO_PES_DSP, ID_CODIGO_DPT_DSP, ID_CODIGO_VEI_DSP, "
    "CD_DISPOSITIVO_DSP, CD_STATUS_DSP, IC_ATUAL_DIST_DSP, IC_ULT_SENTIDO_DSP, IC_ULT_SENTIDO_VAGA_DSP) VALUES "
    "(10,5,6,0,'0012345','ATIVO','S','A','A'), (11,6,2,0,'F6','ATIVO','S','A','A'), "
    "(12,7,3,0,'CARD7','ATIVO','S','A','A'), (13,8,3,0,'OLD8','ATIVO','S','A','A'), "
    "(14,0,3,0,'BAIXADO','INATIVO','S','A','A')",
    "INSERT INTO EQUIPAMENTO_TIPOS (ID_CODIGO_EQT, ID_CODIGO_CTL_EQT, CD_STATUS_EQT, IC_CATRACA_EQT) VALUES "
    "(101,3,'ATIVO','S'), (125,11,'ATIVO','N'), (109,4,'INATIVO','N')",
    "INSERT INTO EQUIPAMENTOS (ID_CODIGO_EQP, ID_CODIGO_EQT_EQP, CD_IP_EQP, CD_PORTA_EQP, CD_STATUS_EQP, "
    "IC_GRAVA1_DD_EQP, IC_GRAVA2_DD_EQP, IC_GRAVA3_DD_EQP, IC_GRAVA4_DD_EQP, DS_POSICAO1_EQP, DS_POSICAO2_EQP, "
    "DS_POSICAO3_EQP, DS_POSICAO4_EQP) VALUES "
    "(3,101,'10.0.0.3',80,'ATIVO','N','S','S','S','Portaria','Garagem','',''), "
    "(7,125,'10.0.0.7',8080,'ATIVO','S','S','S','S','Hall','','',''), "
    "(9,125,'10.0.0.9',8080,'ATIVO','S','S','S','S','Piscina','','',''), "
    "(20,101,'10.0.0.20',80,'ATIVO','S','S','S','S','','','',''), "
    "(21,101,'10.0.0.20',80,'ATIVO','S','S','S','S','','','',''), "
    "(30,109,'10.0.0.30',80,'INATIVO','S','S','S','S','Antiga','','','')",
    "INSERT INTO EQUIPAMENTO_DISPOSITIVO_TIPOS (ID_CODIGO_EQT_EDT, ID_CODIGO_DPT_EDT) VALUES (125,2), (125,3)",
    "INSERT INTO EQUIPAMENTO_ROTAS (ID_CODIGO_EQP_EQR, ID_CODIGO_ROT_EQR, CD_STATUS_EQR) VALUES "
    "(7,901,'ATIVO'), (7,903,'INATIVO'), (9,903,'ATIVO')",
    // A critique recorded nowhere (the catalogue's OK, CL, DD and OF are used as they come).
    "INSERT INTO CRITICAS (SG_CRITICA_CRT, DS_CRITICA_CRT, IC_LIB_ACESSO_CRT, CD_COR_AVISO_CRT, TP_PASSAGEM_CRT) "
    "VALUES ('XN','SO NO MONITOR','S','4','N')",
    "INSERT INTO VISITANTE (ID_CODIGO_VIS, CD_DISP_ACESSO_VIS, CD_STATUS_VIS, ID_CODIGO_GRH_VIS, TS_CHEGADA_VIS, "
    "IC_NIVEL_ACES1_VIS, IC_NIVEL_ACES2_VIS, IC_NIVEL_ACES3_VIS) VALUES "
    "(50001,'777','ATIVO',4,'2026-03-05 10:00:00','A','A','A'), "
    "(50002,'888','ATIVO',1,'2026-03-05 10:00:00','A','A','A'), "
    "(50003,'888','ATIVO',1,'2026-03-05 11:00:00','A','A','A'), "
    "(50004,'999','INATIVO',1,'2026-03-04 10:00:00','A','A','A')",
    "INSERT INTO VISITANTE_CARTOES (CD_CARTAO_VCT, CD_STATUS_VCT) VALUES ('777','ATIVO'), ('778','INATIVO')",
    "INSERT INTO FABRICANTES_VEIC (ID_CODIGO_FBV, DS_FABRICANTE_FBV) VALUES (904,'MARCA TESTE')",
    "INSERT INTO CORES (ID_CODIGO_COR, DS_COR_COR) VALUES (902,'COR TESTE')",
    "INSERT INTO VEICULOS (ID_CODIGO_VEI, ID_CODIGO_UNI_VEI, ID_CODIGO_FBV_VEI, ID_CODIGO_COR_VEI, "
    "ID_CODIGO_MDV_VEI, CD_PLACA_VEI, CD_STATUS_VEI) VALUES (40,1,904,902,1,'ABC1234','ATIVO'), "
    "(41,2,904,902,1,'DEF5678','ATIVO')",
    "INSERT INTO ENCOMENDA_TIPOS (ID_CODIGO_ECT, DS_TIPO_ENCOMENDA_ECT) VALUES (901,'Caixa Teste')",
    "UPDATE CONDOMINIO SET NM_CONDOMINIO_CND = 'Residencial Ipê'",
    "INSERT INTO PROGRAMA (CD_BOTAO_MENU_PRO) VALUES ('btnSemDireito')",
    "INSERT INTO GRUPO_USUARIO_PROG (ID_CODIGO_PRO_GUP, ID_CODIGO_GRU_GUP, IC_INCLUIR_GUP, IC_ALTERAR_GUP, "
    "IC_EXCLUIR_GUP, IC_CONSULTAR_GUP, IC_LISTAR_GUP) SELECT ID_CODIGO_PRO, 902, 'True', 'False', 'True', "
    "'False', 'True' FROM PROGRAMA WHERE CD_BOTAO_MENU_PRO = 'btnEncomenda'",
};

} // namespace

// All test functions share one database, built once in initTestCase, and Qt Test runs them in the
// order they are declared. Rows written by one test stay for the next, so tests compare counts
// before and after, look at the newest row, use ids of their own or empty their table first. Keep
// this in mind when moving a test or adding fixture rows.
class TstValidacao : public QObject {
    Q_OBJECT
    test::TestDatabase *m_db = nullptr;
    test::TestDatabase *m_vazio = nullptr;   // a database without tables: every statement fails
    // Created before the install settings are written and deleted after both databases.
    test::TempHome *m_home = nullptr;
    // Built on m_db with the default notice mode, in which some failures reach the operator as a
    // message. Tests that need failures in the log only build their own module with Avisos::Log.
    // Its auxUsuario is shared too, so a test that sets it puts it back to 0.
    TdmValidacoes *m_dm = nullptr;

    // First column of the first row as a number. A statement that fails or gives no row stops the
    // whole program, because returning 0 would look like a valid count and could let a comparison
    // pass.
    int contar(const QString &sql)
    {
        QSqlQuery q(m_db->db());
        if (!q.exec(sql) || !q.next())
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return q.value(0).toInt();
    }
    // First column of the first row as text. "<nenhum>" stands for no row and "<null>" for SQL
    // NULL, so that an expected empty text can be told from both. A failing statement stops the
    // program, as in contar.
    QString ler(const QString &sql)
    {
        QSqlQuery q(m_db->db());
        if (!q.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        if (!q.next())
            return QStringLiteral("<nenhum>");
        const QVariant v = q.value(0);
        if (v.isNull())
            return QStringLiteral("<null>");
        // A column the driver delivers as bytes is decoded as UTF-8, so accented text compares
        // equal to the literals in the tests.
        return v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
    }
    // Fixture rows are written in a lenient session, so that a row names only the columns a
    // routine reads; the module's own statements always run in the strict session.
    void exec(const QString &sql)
    {
        QString erro;
        // The three steps run on the same connection and stop at the first failure: clear
        // sql_mode, run the statement, bring the strict session back. A failure to restore is
        // fatal too, since the module would otherwise go on in the lenient session and accept
        // values it should refuse.
        if (!m_db->exec(QStringLiteral("SET SESSION sql_mode=''"), &erro) || !m_db->exec(sql, &erro)
            || !Db::prepareSession(m_db->db()))
            qFatal("%s: %s", qPrintable(sql), qPrintable(erro));
    }
    // A log that cannot be opened counts as an empty one. Lines end with CR LF, and skipping empty
    // parts drops the piece after the last line end, so size() is the number of lines written.
    static QStringList linhasLog()
    {
        QFile f(AppLog::filePath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    // Log lines written with that call-site code.
    static QStringList logDe(const QString &local)
    {
        QStringList out;
        // The code is accepted in two places: right after the "dmValidacoes" field, or as a quoted
        // field with another quoted field on each side. Matching the quotes as well keeps a code
        // that merely appears inside a message text from counting.
        for (const QString &l : linhasLog())
            if (l.contains(QStringLiteral("\"dmValidacoes\" \"") + local + QLatin1Char('"'))
                || l.contains(QStringLiteral("\" \"") + local + QStringLiteral("\" \"")))
                out << l;
        return out;
    }
    static void limparLog()
    {
        QFile f(AppLog::filePath());
        // Opening with Truncate empties the file and creates it if it is not there yet, so
        // linhasLog starts from zero lines either way.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    }

private slots:
    void initTestCase()
    {
        m_home = new test::TempHome;
        // Both keys are stored before DataModuleCreate and before any TdmValidacoes exists, so
        // they are in place whenever the module comes to read them.
        QVERIFY(setInstallSetting(Instalacao::ChaveDadosPessoais, kChavePessoal));
        QVERIFY(setInstallSetting(Instalacao::ChaveEmail, kChaveEmail));
        AppLog::resetForTests();
        // The replacement launcher reports success without starting anything, so logging an error
        // during the tests opens no window.
        AppLog::setPopupLauncher([](const QString &, const QStringList &) { return true; });
        // A static call, made once before any instance is built. The next check needs auxGAL to be
        // set by it.
        QVERIFY(TdmValidacoes::DataModuleCreate(QStringLiteral("N")));
        QVERIFY(auxGAL);

        m_db = new test::TestDatabase(QStringLiteral("validacao"));
        QVERIFY2(m_db->ok(), qPrintable(m_db->error()));
        // A second database that stays without tables. It gives the failure tests a connection
        // that works while the statements on tables fail, which is a different case from a
        // connection that is closed.
        m_vazio = new test::TestDatabase(QStringLiteral("validacao_vazio"));
        QVERIFY2(m_vazio->ok(), qPrintable(m_vazio->error()));
        QString erro;
        // Tables and catalogue rows must exist before the fixture runs, because some fixture
        // statements are UPDATEs or an INSERT ... SELECT on catalogue rows. On an empty table
        // those would change nothing and raise no error.
        QVERIFY2(schema::createNewDatabase(m_db->db(), QStringLiteral("senha-do-primeiro"), &erro), qPrintable(erro));
        for (const char *sql : kFixture)
            exec(QString::fromUtf8(sql));
        // exec() leaves the session strict after each statement, so the lenient mode is set again
        // here for the two prepared statements below, which bind their values and cannot go
        // through exec(). The strict session comes back before m_dm is built.
        QVERIFY(m_db->exec(QStringLiteral("SET SESSION sql_mode=''")));
        QSqlQuery q(m_db->db());
        QVERIFY(q.prepare(QStringLiteral("INSERT INTO PESSOA_CRYP (ID_CODIGO_PSC, DS_EMAIL_PSC, NR_TELEFONE_PSC, "
                                         "NR_CPF_PSC) VALUES (5, AES_ENCRYPT(?, ?), AES_ENCRYPT(?, ?), AES_ENCRYPT(?, ?))")));
        // Six values for six placeholders, as value and key in turn, in the column order of the
        // statement: e-mail, telephone, CPF. The order matters, because a swapped pair would
        // encrypt the key with the value. Each is bound as UTF-8 bytes, so the accented e-mail
        // address survives the round trip.
        for (const QString &v : {QStringLiteral("maria@ipê.com"), kChavePessoal, QStringLiteral("1133334444"),
                                 kChavePessoal, QStringLiteral("12345678909"), kChavePessoal})
            q.addBindValue(v.toUtf8());
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        // There is no WHERE, so this relies on the new database already holding its PARAMETROS
        // row; with an empty table the UPDATE would succeed and store nothing.
        QVERIFY(q.prepare(QStringLiteral("UPDATE PARAMETROS SET DS_PASS_EMAIL_PAR = AES_ENCRYPT(?, ?)")));
        q.addBindValue(QByteArray("senha-smtp"));
        q.addBindValue(kChaveEmail.toUtf8());
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QVERIFY(Db::prepareSession(m_db->db()));
        m_dm = new TdmValidacoes(m_db->db());
    }
    // The module goes first because it works on the connection of m_db, then the databases, then
    // the temporary home. The log is reset last, so its state does not outlive the folder.
    void cleanupTestCase()
    {
        delete m_dm;
        delete m_db;
        delete m_vazio;
        delete m_home;
        AppLog::resetForTests();
    }
    // Qt Test calls this before each test function and before each data row. Counts of log lines
    // and recorded messages therefore cover one row only, as long as the test itself does not
    // clear them in between.
    void init()
    {
        Mensagens::startRecording();
        limparLog();
    }

    // ---------------------------------------------------------------- passage recording
    void gravarPassagem_data()
    {
        // Each row describes one call and its whole effect: how many rows each of the two passage
        // tables gains, and how the direction fields and last access time of credential 10 end up.
        // "A" in the last columns means the field kept the value the test sets beforehand.
        QTest::addColumn<QString>("pessoa");
        QTest::addColumn<QString>("dispositivo");
        QTest::addColumn<QString>("equipamento");
        QTest::addColumn<QString>("critica");
        QTest::addColumn<QString>("leitor");
        QTest::addColumn<QString>("tpEvento");
        QTest::addColumn<QString>("ctrlVaga");
        // Rows gained in PASSAGEM; the next column is the same for PASSAGEM_DIVERSOS. No row
        // expects both, since the record kind of the critique chooses one table or neither.
        QTest::addColumn<int>("novasPas");
        QTest::addColumn<int>("novasPad");
        QTest::addColumn<QString>("sentido");      // credential 10 afterwards
        QTest::addColumn<QString>("sentidoVaga");
        // Tells whether TS_ULTIMO_ACESSO_DSP, cleared before the call, has been filled. It goes
        // together with the change of direction, which only the "OK" rows show.
        QTest::addColumn<bool>("acessoGravado");

        // The full case: an accepted passage, on line, on equipment that counts parking spaces.
        // Both directions move from "A" to the "E" of the call. This and the next two rows use the
        // same person, credential and time and each expects a new row, so
        // Validacao_Gravar_Passagem does not look for duplicates itself.
        QTest::newRow("OK on line counting spaces") << "5" << "10" << "3" << "OK" << "1" << "ON" << "S" << 1 << 0
                                                    << "E" << "E" << true;
        // The passage and the general direction are stored as before, but an "OFF" event leaves
        // the parking direction at "A", even though space counting is switched on in the call.
        QTest::newRow("OK off line: no parking direction") << "5" << "10" << "3" << "OK" << "1" << "OFF" << "S" << 1
                                                           << 0 << "E" << "A" << true;
        QTest::newRow("OK without spaces") << "5" << "10" << "3" << "OK" << "2" << "ON" << "N" << 1 << 0 << "E"
                                           << "A" << true;
        // "CL" is stored in PASSAGEM like "OK", yet neither the direction nor the last access time
        // of the credential changes: a refused passage must not make the person appear to have
        // gone through.
        QTest::newRow("CL: recorded, credential untouched") << "5" << "10" << "3" << "CL" << "1" << "ON" << "S" << 1
                                                            << 0 << "A" << "A" << false;
        // Equipment 3 has IC_GRAVA1_DD_EQP = 'N' and the other three switches at 'S'. Reader 2
        // therefore records the unknown credential, while reader 1 in the next row does not.
        QTest::newRow("DD on a reader that records it") << "0" << "CARTAO-X" << "3" << "DD" << "2" << "ON" << "N"
                                                        << 0 << 1 << "A" << "A" << false;
        QTest::newRow("DD on a reader switched off") << "0" << "CARTAO-X" << "3" << "DD" << "1" << "ON" << "N" << 0
                                                     << 0 << "A" << "A" << false;
        // There are switches for readers 1 to 4 only. Reader 7 has none, and the rule is then to
        // record.
        QTest::newRow("DD on a reader out of range") << "0" << "CARTAO-X" << "3" << "DD" << "7" << "ON" << "N" << 0
                                                     << 1 << "A" << "A" << false;
        // Same reader 1 whose switch is off, but with "OF" the row is written: the switch is
        // consulted for "DD" alone.
        QTest::newRow("other D critique ignores the switch") << "0" << "CARTAO-X" << "3" << "OF" << "1" << "ON"
                                                             << "N" << 0 << 1 << "A" << "A" << false;
        // "XN" is the fixture critique with record kind 'N'. Nothing is stored and the call still
        // returns true, because there was nothing to record and nothing failed.
        QTest::newRow("critique of no record kind") << "5" << "10" << "3" << "XN" << "1" << "ON" << "N" << 0 << 0
                                                    << "A" << "A" << false;
        // No critique "ZZ" exists, so no record kind is found. The outcome is the same as for
        // "XN": no row and a true result.
        QTest::newRow("critique without a row") << "5" << "10" << "3" << "ZZ" << "1" << "ON" << "N" << 0 << 0 << "A"
                                                << "A" << false;
        // NR_LEITOR_PAS is a number, so an empty reader is written as 0 instead of making the
        // insert fail in the strict session.
        QTest::newRow("empty reader stored as 0") << "5" << "10" << "3" << "CL" << "" << "ON" << "N" << 1 << 0 << "A"
                                                  << "A" << false;
    }
    void gravarPassagem()
    {
        QFETCH(QString, pessoa);
        QFETCH(QString, dispositivo);
        QFETCH(QString, equipamento);
        QFETCH(QString, critica);
        QFETCH(QString, leitor);
        QFETCH(QString, tpEvento);
        QFETCH(QString, ctrlVaga);
        QFETCH(int, novasPas);
        QFETCH(int, novasPad);
        QFETCH(QString, sentido);
        QFETCH(QString, sentidoVaga);
        QFETCH(bool, acessoGravado);

        // Puts credential 10 back to a known state for each data row. Without it the "E" left by
        // an accepted passage would show up in the next row, which expects "A".
        exec("UPDATE DISPOSITIVOS SET IC_ULT_SENTIDO_DSP = 'A', IC_ULT_SENTIDO_VAGA_DSP = 'A', "
             "TS_ULTIMO_ACESSO_DSP = NULL WHERE ID_CODIGO_DSP = 10");
        const int pas = contar("SELECT COUNT(*) FROM PASSAGEM");
        const int pad = contar("SELECT COUNT(*) FROM PASSAGEM_DIVERSOS");

        // True is expected in every data row, also where no table gains a row. The result tells
        // whether something went wrong, not whether a passage was stored.
        QVERIFY(m_dm->Validacao_Gravar_Passagem(pessoa, dispositivo, equipamento, "P", critica, leitor, "E", tpEvento,
                                                "991", "05/03/2026 14:30:00", ctrlVaga));

        QCOMPARE(contar("SELECT COUNT(*) FROM PASSAGEM") - pas, novasPas);
        QCOMPARE(contar("SELECT COUNT(*) FROM PASSAGEM_DIVERSOS") - pad, novasPad);
        QCOMPARE(ler("SELECT IC_ULT_SENTIDO_DSP FROM DISPOSITIVOS WHERE ID_CODIGO_DSP = 10"), sentido);
        QCOMPARE(ler("SELECT IC_ULT_SENTIDO_VAGA_DSP FROM DISPOSITIVOS WHERE ID_CODIGO_DSP = 10"), sentidoVaga);
        QCOMPARE(ler("SELECT TS_ULTIMO_ACESSO_DSP IS NOT NULL FROM DISPOSITIVOS WHERE ID_CODIGO_DSP = 10"),
                 acessoGravado ? QStringLiteral("1") : QStringLiteral("0"));
        if (novasPas) {
            // The newest row is compared as a single text. CONCAT_WS leaves out NULL arguments, so
            // a column that was not filled makes the text one field shorter and the comparison
            // fails. The time goes in day first, 05/03/2026, and must be stored as 2026-03-05. The
            // final "1" says that the registration time was filled.
            QCOMPARE(ler("SELECT CONCAT_WS('|', ID_CODIGO_PES_PAS, ID_CODIGO_DSP_PAS, ID_CODIGO_EQP_PAS, "
                         "IC_TIPO_PESSOA_PAS, CD_CRITICA_PAS, NR_LEITOR_PAS, IC_SENTIDO_PAS, TP_EVENTO_PAS, "
                         "TS_EVENTO_PAS, TS_CADASTRO_PAS IS NOT NULL) FROM PASSAGEM ORDER BY ID_CODIGO_PAS DESC LIMIT 1"),
                     (QStringList{pessoa, dispositivo, equipamento, "P", critica, leitor.isEmpty() ? "0" : leitor,
                                  "E", tpEvento, "2026-03-05 14:30:00", "1"}
                          .join('|')));
        }
        if (novasPad) {
            // The person column must hold "0" here, since the data rows that reach this table pass
            // "0". The credential is kept as the text that was read, "CARTAO-X", not as an id.
            QCOMPARE(ler("SELECT CONCAT_WS('|', ID_CODIGO_EQP_PAD, ID_PESSOA_PAD, CD_CRITICA_PAD, NR_LEITOR_PAD, "
                         "IC_SENTIDO_PAD, CD_DISPOSITIVO_PAD, TP_EVENTO_PAD, TS_EVENTO_PAD) FROM PASSAGEM_DIVERSOS "
                         "ORDER BY ID_CODIGO_PAD DESC LIMIT 1"),
                     (QStringList{equipamento, "0", critica, leitor, "E", dispositivo, tpEvento,
                                  "2026-03-05 14:30:00"}
                          .join('|')));
        }
    }

    void passagemDiversosGuardaSoPessoaNumerica_data()
    {
        QTest::addColumn<QString>("pessoa");
        QTest::addColumn<QString>("gravada");
        QTest::newRow("digits") << "42" << "42";
        QTest::newRow("not a number") << "N/C" << "0";
        QTest::newRow("empty") << "" << "0";
        // A minus sign is not a digit, so "-3" counts as not numeric and becomes 0 rather than a
        // negative person id.
        QTest::newRow("sign") << "-3" << "0";
    }
    void passagemDiversosGuardaSoPessoaNumerica()
    {
        QFETCH(QString, pessoa);
        QFETCH(QString, gravada);
        // "OF" is used because it goes to PASSAGEM_DIVERSOS whatever the reader's switch says, so
        // each data row does write the row that is read back below.
        QVERIFY(m_dm->Validacao_Gravar_Passagem(pessoa, "TXT", "3", "D", "OF", "2", "S", "ON", "", "06/03/2026 08:00:00",
                                                "N"));
        QCOMPARE(ler("SELECT ID_PESSOA_PAD FROM PASSAGEM_DIVERSOS ORDER BY ID_CODIGO_PAD DESC LIMIT 1"), gravada);
    }

    // A passage that cannot be written is reported and logged, never dropped in silence.
    void falhaAoGravarPassagem_data()
    {
        QTest::addColumn<QString>("critica");
        QTest::addColumn<QString>("pessoa");
        QTest::addColumn<QString>("hora");
        QTest::addColumn<QString>("local");
        QTest::newRow("PASSAGEM, impossible time") << "OK" << "5" << "31/02/2026 25:00:00" << "KtuGa5";
        // PASSAGEM needs a real person id, so "abc" makes the insert fail. That differs from
        // PASSAGEM_DIVERSOS, where a text that is no number is replaced by 0.
        QTest::newRow("PASSAGEM, person not a number") << "CL" << "abc" << "05/03/2026 14:30:00" << "KtuGa5";
        QTest::newRow("PASSAGEM_DIVERSOS, impossible time") << "OF" << "0" << "hoje" << "KtuDIV";
    }
    void falhaAoGravarPassagem()
    {
        QFETCH(QString, critica);
        QFETCH(QString, pessoa);
        QFETCH(QString, hora);
        QFETCH(QString, local);
        // The two tables are added together so that a row wrongly written to the other table is
        // noticed as well.
        const int pas = contar("SELECT COUNT(*) FROM PASSAGEM") + contar("SELECT COUNT(*) FROM PASSAGEM_DIVERSOS");
        // Qt Test fails the test if this warning does not arrive, so the line both hides the
        // message and requires it.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("não gravada"));
        QVERIFY(!m_dm->Validacao_Gravar_Passagem(pessoa, "10", "3", "P", critica, "1", "E", "ON", "", hora, "N"));
        QCOMPARE(contar("SELECT COUNT(*) FROM PASSAGEM") + contar("SELECT COUNT(*) FROM PASSAGEM_DIVERSOS"), pas);
        const QStringList log = logDe(local);
        QCOMPARE(log.size(), 1);
        // The text is a common prefix of the inserts into PASSAGEM and PASSAGEM_DIVERSOS, which
        // lets one check serve all data rows; the call-site code tells the two apart.
        QVERIFY(log.first().contains("Erro Sql INSERT INTO PASSAGEM"));
        // m_dm may show messages in its default mode, but a failed passage must go to the log
        // without stopping the station on a box.
        QVERIFY(Mensagens::recorded().isEmpty());
    }

    // Reading a device's stored log twice records each event once.
    void releituraDoRegistroGravaUmaVez()
    {
        const int pas = contar("SELECT COUNT(*) FROM PASSAGEM");
        const int pad = contar("SELECT COUNT(*) FROM PASSAGEM_DIVERSOS");
        // One line of a device's stored log. The serial is the code that was read; the remaining
        // arguments of the call, such as credential 10 and equipment 3, are the same for all
        // events.
        struct Evento {
            QString pessoa, critica, leitor, serial, hora;
        };
        const QList<Evento> registro{
            {"5", "OK", "1", "0012345", "07/03/2026 09:00:00"},
            {"5", "OK", "1", "0012345", "07/03/2026 09:05:00"},
            {"N/C", "DD", "2", "CARD7", "07/03/2026 09:06:00"},      // registered code: "OF"
            {"0", "DD", "2", "NINGUEM", "07/03/2026 09:07:00"},      // unknown code: "DD"
            {"0", "DD", "1", "NINGUEM2", "07/03/2026 09:08:00"},     // "DD" switched off there
        };
        // The first pass stores the events, and the second must recognise each one and store
        // nothing more. Running the same code twice also shows that both outcomes are reported
        // alike.
        for (int passada = 0; passada < 2; ++passada) {
            for (const Evento &e : registro) {
                const TPass_Val v = m_dm->Validacao_Valida_Passagem(e.pessoa, "10", "3", "P", e.critica, e.leitor, "E",
                                                                    "OFF", "1", e.hora, e.serial);
                // True with an empty code covers three outcomes: stored now, already there, and
                // not stored because the reader's switch is off. A caller can treat each of them
                // as dealt with.
                QVERIFY2(v.auxBoolean, qPrintable(e.hora + " " + v.auxErroCode));
                QCOMPARE(v.auxErroCode, QString());
            }
        }
        QCOMPARE(contar("SELECT COUNT(*) FROM PASSAGEM") - pas, 2);
        // Of the three events without a person, "CARD7" and "NINGUEM" come from reader 2 and are
        // stored. "NINGUEM2" comes from reader 1, whose "DD" switch is off, so the total is 2 and
        // not 3.
        QCOMPARE(contar("SELECT COUNT(*) FROM PASSAGEM_DIVERSOS") - pad, 2);
        // "CARD7" is the active card of person 7 in the fixture. The device reported an unknown
        // credential, but since the code is registered the critique is changed from "DD" to "OF"
        // before it is stored. "NINGUEM" has no credential row and keeps "DD".
        QCOMPARE(ler("SELECT CD_CRITICA_PAD FROM PASSAGEM_DIVERSOS WHERE CD_DISPOSITIVO_PAD = 'CARD7'"), QString("OF"));
        QCOMPARE(ler("SELECT CD_CRITICA_PAD FROM PASSAGEM_DIVERSOS WHERE CD_DISPOSITIVO_PAD = 'NINGUEM'"), QString("DD"));
        QCOMPARE(ler("SELECT TP_EVENTO_PAS FROM PASSAGEM WHERE TS_EVENTO_PAS = '2026-03-07 09:00:00'"), QString("OFF"));
        // Direction and reader take no part in the duplicate key.
        QVERIFY(m_dm->Validacao_Valida_Passagem("5", "10", "9", "P", "OK", "2", "S", "OFF", "", "07/03/2026 09:00:00",
                                                "0012345")
                    .auxBoolean);
        // The call above also names equipment 9 instead of 3, and still no row is added. Person,
        // critique, time and serial are the same as in the stored event.
        QCOMPARE(contar("SELECT COUNT(*) FROM PASSAGEM") - pas, 2);
    }

    void releituraDesconhecido()
    {
        // Each pass makes three calls one second apart, so that they are different events. Only
        // the second and third are stored: "DD" on reader 1 is switched off. Two passes therefore
        // add 2 rows in all.
        const int pad = contar("SELECT COUNT(*) FROM PASSAGEM_DIVERSOS");
        for (int passada = 0; passada < 2; ++passada) {
            // Reader 1 of equipment 3 does not record unknown credentials.
            TPass_Val v = m_dm->Validacao_Valida_Passagem_Desconhecido("", "TAG9", "3", "D", "DD", "1", "E", "OFF", "",
                                                                       "08/03/2026 10:00:00", "TAG9");
            // A passage left out because of the switch counts as done. A false result here would
            // look like a failure to the caller.
            QVERIFY(v.auxBoolean);
            v = m_dm->Validacao_Valida_Passagem_Desconhecido("", "TAG9", "3", "D", "DC", "1", "E", "OFF", "",
                                                             "08/03/2026 10:00:01", "TAG9");
            QVERIFY(v.auxBoolean);   // "DC" ignores the reader's "DD" switch
            v = m_dm->Validacao_Valida_Passagem_Desconhecido("", "TAG9", "3", "D", "DD", "2", "E", "OFF", "",
                                                             "08/03/2026 10:00:02", "TAG9");
            QVERIFY(v.auxBoolean);
            QCOMPARE(v.auxErroCode, QString());
        }
        QCOMPARE(contar("SELECT COUNT(*) FROM PASSAGEM_DIVERSOS") - pad, 2);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("não gravada"));
        // Month 13 gets past the duplicate search and fails at the insert. The result then carries
        // a code of its own, different from the one falhaDeBanco expects when the search itself
        // fails.
        const TPass_Val falha = m_dm->Validacao_Valida_Passagem_Desconhecido(
            "", "TAG9", "3", "D", "OF", "2", "E", "OFF", "", "32/13/2026 10:00:00", "TAG9");
        QVERIFY(!falha.auxBoolean);
        QCOMPARE(falha.auxErroCode, QString("HBVfeD"));
    }

    void releituraQueNaoGrava()
    {
        // Each ignoreMessage covers one warning, which is why it is repeated before the second
        // call.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("não gravada"));
        TPass_Val v = m_dm->Validacao_Valida_Passagem("5", "10", "3", "P", "OK", "1", "E", "OFF", "", "99/99/2026",
                                                      "0012345");
        QVERIFY(!v.auxBoolean);
        // With a person the failure comes from the PASSAGEM branch. The call below, with person
        // "0", takes the PASSAGEM_DIVERSOS branch and returns another code, so the caller can tell
        // which insert failed.
        QCOMPARE(v.auxErroCode, QString("jUyt$#"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("não gravada"));
        v = m_dm->Validacao_Valida_Passagem("0", "10", "3", "P", "DD", "2", "E", "OFF", "", "99/99/2026", "XYZ");
        QVERIFY(!v.auxBoolean);
        QCOMPARE(v.auxErroCode, QString("KiuQ%4"));
    }

    void critica()
    {
        Rec_Critica c = m_dm->Validacao_Carregar_Critica("OK");
        QCOMPARE(c.auxCritica, QString("ACESSO LIBERADO"));
        QCOMPARE(c.auxCorCritica, QString("1"));
        QCOMPARE(c.auxTpPassagem, QString("P"));
        // A critique without a row gives a usable text and the colour "2", but an empty record
        // kind. That empty kind is why gravarPassagem stores nothing for "ZZ".
        c = m_dm->Validacao_Carregar_Critica("ZZ");
        QCOMPARE(c.auxCritica, QString("Não Identificado"));
        QCOMPARE(c.auxCorCritica, QString("2"));
        QCOMPARE(c.auxTpPassagem, QString());

        // Only a switch that is really off answers false. The calls below give a reader without a
        // switch, a reader that is no number and an equipment that does not exist, and all answer
        // true: in doubt the unknown credential is recorded. The text "1 OR 1=1" is not read as
        // reader 1 either, which would give false.
        QVERIFY(!m_dm->Validacao_GRAVA_Critica_DD("3", "1"));
        QVERIFY(m_dm->Validacao_GRAVA_Critica_DD("3", "2"));
        QVERIFY(m_dm->Validacao_GRAVA_Critica_DD("3", "5"));
        QVERIFY(m_dm->Validacao_GRAVA_Critica_DD("3", "1 OR 1=1"));
        QVERIFY(m_dm->Validacao_GRAVA_Critica_DD("999", "1"));
    }

    // ---------------------------------------------------------------- lookups of the monitor
    void consultasDoMonitor()
    {
        QVERIFY(m_dm->Validacao_Dispositivo_Visitante_Cartao("777"));
        // Card 778 is in the table but inactive, and it gets the same answer as a card that does
        // not exist.
        QVERIFY(!m_dm->Validacao_Dispositivo_Visitante_Cartao("778"));
        QVERIFY(!m_dm->Validacao_Dispositivo_Visitante_Cartao("nenhum"));

        QCOMPARE(m_dm->Validacao_Pegar_Tipo_CTL("3"), QString("3"));
        QCOMPARE(m_dm->Validacao_Pegar_Tipo_CTL("9"), QString("11"));
        QCOMPARE(m_dm->Validacao_Pegar_Tipo_CTL("30"), QString("0"));   // inactive
        // An empty id gives "0", like an inactive equipment, and not an empty text.
        // Validacao_Pegar_ID_CODIGO_EQT further down does return an empty text, so callers must
        // not mix up the two conventions.
        QCOMPARE(m_dm->Validacao_Pegar_Tipo_CTL(""), QString("0"));

        // The second argument chooses which manufacturer column of DISPOSITIVO_TIPOS is searched.
        // Type 2 has '901' in one and '902' in another, so "901" gives "2" for "ZK" but "0" for
        // "HK".
        QCOMPARE(m_dm->Validacao_Pegar_ID_Dispositivo_Tipo("901", "ZK"), QString("2"));
        QCOMPARE(m_dm->Validacao_Pegar_ID_Dispositivo_Tipo("902", "HK"), QString("2"));
        QCOMPARE(m_dm->Validacao_Pegar_ID_Dispositivo_Tipo("C9", "ITB"), QString("3"));
        QCOMPARE(m_dm->Validacao_Pegar_ID_Dispositivo_Tipo("901", "HK"), QString("0"));
        QCOMPARE(m_dm->Validacao_Pegar_ID_Dispositivo_Tipo("1", "XX"), QString("0"));
        // Exactly one line: the unknown manufacturer is logged, while a known manufacturer with an
        // unregistered code just returns "0".
        QCOMPARE(logDe("tpdsc1").size(), 1);
        QVERIFY(logDe("tpdsc1").first().contains("Fabricante XX desconhecido!"));

        Rec_IP_Porta ip = m_dm->Validacao_Pegar_IP_Porta("7");
        QVERIFY(ip.auxResult);
        QCOMPARE(ip.auxIP, QString("10.0.0.7"));
        QCOMPARE(ip.auxPorta, QString("8080"));
        // Equipment 30 has an address, but it is inactive. auxResult is false and the address
        // stays empty, so no one connects to a device that was taken out of use.
        ip = m_dm->Validacao_Pegar_IP_Porta("30");
        QVERIFY(!ip.auxResult);
        QCOMPARE(ip.auxIP, QString());

        // Person, type and code must all match. The code is compared with its leading zeros, so
        // "0012345" finds credential 10 and "12345" finds nothing.
        QCOMPARE(m_dm->Validacao_Pegar_ID_Dispositivo("5", "6", "0012345"), QString("10"));
        QCOMPARE(m_dm->Validacao_Pegar_ID_Dispositivo("5", "6", "12345"), QString("0"));   // compared as text
        // Code 'BAIXADO' exists with person 0 and type 3, so only its inactive status keeps it
        // from being found.
        QCOMPARE(m_dm->Validacao_Pegar_ID_Dispositivo("0", "3", "BAIXADO"), QString("0"));

        QCOMPARE(m_dm->Validacao_Pegar_ID_CODIGO_EQT("7"), QString("125"));
        QCOMPARE(m_dm->Validacao_Pegar_ID_CODIGO_EQT("30"), QString());
        QVERIFY(logDe("juYHO%").first().contains("Tipo Equipamento do equipamento 30 não localizado!"));

        // The equipment type lookup above and the address lookup below log under the same
        // call-site code. Without emptying the log here, first() would return the line about
        // equipment 30.
        limparLog();
        QCOMPARE(m_dm->Validacao_Pegar_ID_Equipamento("10.0.0.9"), QString("9"));
        QCOMPARE(m_dm->Validacao_Pegar_ID_Equipamento("10.0.0.99"), QString());
        QVERIFY(logDe("juYHO%").first().contains("ID equipamento não localizado com IP 10.0.0.99!"));
        // Equipments 20 and 21 share this address. The routine refuses to pick one: it returns an
        // empty id, as for an unknown address, and the log line under another code tells the two
        // cases apart.
        QCOMPARE(m_dm->Validacao_Pegar_ID_Equipamento("10.0.0.20"), QString());
        QVERIFY(logDe("hYTgFR").first().contains("Existem 2 equipamentos cadastrados com o IP 10.0.0.20!"));

        TPessoa_rec p = m_dm->Validacao_Pegar_Pessoa_Dispositivo("0012345");
        QCOMPARE(p.auxID_PESSOA_PES, QString("5"));
        QCOMPARE(p.auxNM_PESSOA_PES, QString("Maria Conceição"));
        // Credential 14 is inactive, so its code leads to no person and the id stays empty.
        p = m_dm->Validacao_Pegar_Pessoa_Dispositivo("BAIXADO");
        QCOMPARE(p.auxID_PESSOA_PES, QString());
    }

    void visitanteOffLine_data()
    {
        QTest::addColumn<QString>("cartao");
        QTest::addColumn<QString>("catraca");
        QTest::addColumn<QString>("nivel");
        QTest::addColumn<QString>("controla");
        QTest::addColumn<QStringList>("esperado");   // id, portal, critique, group
        // The call passes portal "2". With a turnstile ("S") and no entry/exit control ("N") the
        // portal comes back as "3"; in the other data rows it comes back unchanged.
        QTest::newRow("one visit, turnstile without control") << "777" << "S" << "1" << "N"
                                                               << QStringList{"50001", "3", "OK", "4"};
        QTest::newRow("one visit, entry/exit control") << "777" << "S" << "2" << "S"
                                                        << QStringList{"50001", "2", "OK", "4"};
        // Only levels 1 to 3 exist. Level 4 gives the "not found" values although card 777 has one
        // open visit.
        QTest::newRow("level out of range") << "777" << "S" << "4" << "N" << QStringList{"0", "2", "OK", "0"};
        // Visits 50002 and 50003 are both open with card 888. Since the card cannot tell which
        // visitor it is, the result is the same as for no visit at all.
        QTest::newRow("two open visits") << "888" << "N" << "1" << "N" << QStringList{"0", "2", "OK", "0"};
        QTest::newRow("closed visit") << "999" << "N" << "1" << "N" << QStringList{"0", "2", "OK", "0"};
    }
    void visitanteOffLine()
    {
        QFETCH(QString, cartao);
        QFETCH(QString, catraca);
        QFETCH(QString, nivel);
        QFETCH(QString, controla);
        QFETCH(QStringList, esperado);
        const TVisita_rec v = m_dm->Validacao_Visitante_Off_Line(cartao, "2", catraca, nivel, controla);
        // The critique is "OK" in all data rows, even where no visit was found. The id "0" is what
        // tells a caller that there is no visitor.
        QCOMPARE((QStringList{v.auxID_CODIGO_VIS, v.auxPortal_VIS, v.auxCritica_Vis, v.auxGrupo_Hor_Vis}), esperado);
    }

    void direcoesPorNivelEBaixaDeVisita()
    {
        // The second argument selects one of the three level columns, and only that one changes:
        // level 2 with "E" turns "AAA" into "AEA". Level 4 has no column and must leave the person
        // as is.
        m_dm->Validacao_Atualiza_Pessoa("5", "2", "E");
        m_dm->Validacao_Atualiza_Pessoa("5", "4", "S");   // no such level: nothing
        QCOMPARE(ler("SELECT CONCAT(IC_NIVEL_ACES1_PES, IC_NIVEL_ACES2_PES, IC_NIVEL_ACES3_PES) FROM PESSOA "
                     "WHERE ID_CODIGO_PES = 5"),
                 QString("AEA"));
        // Same rule for visitors, at the other end of the range: level 3 gives "AAS" and level 0
        // changes nothing.
        m_dm->Validacao_Atualiza_Visitante("50001", "3", "S");
        m_dm->Validacao_Atualiza_Visitante("50001", "0", "E");
        QCOMPARE(ler("SELECT CONCAT(IC_NIVEL_ACES1_VIS, IC_NIVEL_ACES2_VIS, IC_NIVEL_ACES3_VIS) FROM VISITANTE "
                     "WHERE ID_CODIGO_VIS = 50001"),
                 QString("AAS"));

        exec("INSERT INTO VISITANTE (ID_CODIGO_VIS, CD_DISP_ACESSO_VIS, CD_STATUS_VIS, ID_CODIGO_UNI_VIS, "
             "ID_CODIGO_ROT_VIS, ID_CODIGO_GRH_VIS, ID_CODIGO_VTP_VIS, ID_CODIGO_FOTO_VIS, TP_DISP_ACESSO_VIS, "
             "NM_VISITANTE_VIS, NM_NOME_AUTORIZOU_VIS, CD_DOCUMENTO_VIS, TP_DOCUMENTO_VIS, TS_CHEGADA_VIS, "
             "TS_EXPIRA_VIS, CD_USU_CAD_VIS, TS_CADASTRO_VIS, CD_USU_ULT_ATU_VIS, TS_ULT_ATU_VIS) VALUES "
             "(50010, '555', 'ATIVO', 1, 1, 1, 1, 0, 'CT', 'Visita', 'Maria', '1', 'RG', NOW(), NOW(), 0, NOW(), 0, "
             "NOW())");
        QVERIFY(m_dm->Validacao_Atualiza_Baixa_Visitante("50010"));
        // CONCAT joins the status and the result of IS NOT NULL, so "INATIVO1" means closed and
        // with a leaving time. This uses visit 50010, made for the purpose, so the fixture visits
        // stay open for the tests further down.
        QCOMPARE(ler("SELECT CONCAT(CD_STATUS_VIS, TS_SAIDA_VIS IS NOT NULL) FROM VISITANTE WHERE ID_CODIGO_VIS = 50010"),
                 QString("INATIVO1"));
    }

    void infoLeitor_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("rele");
        QTest::addColumn<QString>("tipo");
        // "0" gives an empty result without a log line, unlike an unknown identifier, which gives
        // the same empty result but is logged.
        QTest::newRow("none") << "0" << "" << "";
        QTest::newRow("card") << "1919314176" << "1" << "3";
        QTest::newRow("face") << "1717658368" << "1" << "2";
        // This identifier and the next differ by one and give the same credential type, 3, but
        // relay 1 and relay 2: the relay depends on the identifier, not on the type.
        QTest::newRow("wiegand 1") << "2003398144" << "1" << "3";
        QTest::newRow("wiegand 2") << "2003398145" << "2" << "3";
        QTest::newRow("biometry") << "1651076864" << "1" << "5";
        QTest::newRow("uhf") << "1969776128" << "1" << "6";
        QTest::newRow("unknown") << "123" << "" << "";
    }
    void infoLeitor()
    {
        QFETCH(QString, id);
        QFETCH(QString, rele);
        QFETCH(QString, tipo);
        // A free function that takes no connection: the identifier alone decides the result. The
        // event "7" is only seen again in the log text for the unknown identifier.
        const Rec_tp_Leitor l = Validacao_Pegar_Info_Leitor(id, "7");
        QCOMPARE(l.auxnr_rele, rele);
        QCOMPARE(l.auxid_tp_dispo, tipo);
        QCOMPARE(logDe("MkIRz#").size(), id == "123" ? 1 : 0);
        if (id == "123")
            QVERIFY(logDe("MkIRz#").first().contains("Erro identifier_id 123 desconhecido event = 7!"));
    }

    // ---------------------------------------------------------------- shared lookups
    void consultasCompartilhadas()
    {
        QCOMPARE(m_dm->Validacao_Pegar_ID_Fabricante("MARCA TESTE"), QString("904"));
        QCOMPARE(m_dm->Validacao_Pegar_ID_Fabricante("Nenhum"), QString("0"));
        QCOMPARE(m_dm->Validacao_Pegar_ID_Cor("COR TESTE"), QString("902"));
        QCOMPARE(m_dm->Validacao_Pegar_ID_Cor("COR INEXISTENTE"), QString("0"));
        // The highest id in the table. Fixture colour 902 lies above the catalogue rows; a fixture
        // colour with a higher id would change this result.
        QCOMPARE(m_dm->Validacao_Ultimo_ID("CORES", "ID_CODIGO_COR"), QString("902"));
        // Table and column names cannot be bound, so they are checked as names first. Anything
        // else is refused with an empty result and one log line, and the statement is not run.
        QCOMPARE(m_dm->Validacao_Ultimo_ID("CONDOMINIO; DROP TABLE CORES", "ID_CODIGO_COR"), QString());
        QCOMPARE(m_dm->Validacao_Pegar_ID_Veiculo_Unidade("ABC1234", "1"), QString("40"));
        // Plate and unit must both match: ABC1234 belongs to unit 1, so asking for unit 2 gives
        // "0". An empty plate also gives "0", which is how a credential without a vehicle is
        // stored.
        QCOMPARE(m_dm->Validacao_Pegar_ID_Veiculo_Unidade("ABC1234", "2"), QString("0"));
        QCOMPARE(m_dm->Validacao_Pegar_ID_Veiculo_Unidade("", "1"), QString("0"));
        QCOMPARE(m_dm->Validacao_Pegar_Nome_Pessoa("5"), QString("Maria Conceição"));
        // Person 8 is inactive and still has a name here, while
        // Validacao_Pegar_ID_Unidade_From_ID_Pessoa below returns nothing for the same person. One
        // only names somebody, the other takes active persons only.
        QCOMPARE(m_dm->Validacao_Pegar_Nome_Pessoa("8"), QString("Inativa"));   // any status
        QCOMPARE(m_dm->Validacao_Pegar_Nome_Pessoa(""), QString("Não Localizado"));
        QCOMPARE(m_dm->Validacao_Pegar_Nome_Pessoa("404"), QString("Não Localizado"));

        const Rec_Unidade u = m_dm->Validacao_Pegar_Unidade("2");
        QCOMPARE((QStringList{u.auxUnidade1, u.auxUnidade2, u.auxUnidade3}), (QStringList{"202", "B", "X"}));
        // The "not found" text goes into the first part and the other two stay empty, so a caller
        // that shows the three parts prints the notice once.
        const Rec_Unidade n = m_dm->Validacao_Pegar_Unidade("99");
        QCOMPARE((QStringList{n.auxUnidade1, n.auxUnidade2, n.auxUnidade3}), (QStringList{"Não Localizado", "", ""}));

        QCOMPARE(m_dm->Validacao_Pegar_Unidade_Pessoa("8"), QString("2"));
        QCOMPARE(m_dm->Validacao_Pegar_Unidade_Pessoa(""), QString("0"));
        // The unit lookup by person answers "0" for an empty or unknown person, whereas the
        // similar lookup that takes active persons only answers with an empty text.
        QCOMPARE(m_dm->Validacao_Pegar_Unidade_Pessoa("404"), QString("0"));
        QCOMPARE(m_dm->Validacao_Pegar_Unidade_Agrupada("1"), QString("101 A "));   // empty code 3 ends with a blank
        QCOMPARE(m_dm->Validacao_Pegar_Unidade_Agrupada("2"), QString("202 B X"));
        QCOMPARE(m_dm->Validacao_Pegar_Unidade_Agrupada("99"), QString("Não Localizado"));
        // An empty id is taken as no unit given and yields an empty text; an id that matches no
        // row yields the "not found" text.
        QCOMPARE(m_dm->Validacao_Pegar_Unidade_Agrupada(""), QString());
        // The second argument picks one of the four position columns, so reader 2 of equipment 3
        // gives 'Garagem'. Reader 5 has no column and gets the same text as an unknown place.
        QCOMPARE(m_dm->Validacao_Pegar_Nome_Local("3", "2"), QString("Garagem"));
        QCOMPARE(m_dm->Validacao_Pegar_Nome_Local("3", "5"), QString("Não Localizado"));
        QCOMPARE(m_dm->Validacao_Pegar_Nome_Local("30", "1"), QString("Não Localizado"));   // inactive
        QCOMPARE(m_dm->Validacao_Pegar_ID_Unidade_From_ID_Pessoa("5"), QString("1"));
        QCOMPARE(m_dm->Validacao_Pegar_ID_Unidade_From_ID_Pessoa("8"), QString());   // inactive person
        QCOMPARE(m_dm->Validacao_Pegar_Tipo_Encomenda("901"), QString("Caixa Teste"));
        QCOMPARE(m_dm->Validacao_Pegar_Tipo_Encomenda(""), QString("Não Localizado"));
        QCOMPARE(m_dm->Validacao_Pegar_Nome_Condominio(), QString("Residencial Ipê"));
        QVERIFY(m_dm->Validacao_TimeStamp_Servidor().isValid());
        // The time comes from the database server and is compared with the local clock. Two
        // minutes of tolerance absorb a small difference between the clocks, while a time zone
        // that is an hour off would still be caught.
        QVERIFY(qAbs(m_dm->Validacao_TimeStamp_Servidor().secsTo(QDateTime::currentDateTime())) < 120);
        // Not finding a row is a normal answer and writes nothing, so the many misses above leave
        // no trace in the log.
        QCOMPARE(linhasLog().size(), 1);   // only the refused table name was logged
    }

    void nomeDoCondominioSoComUmaLinha()
    {
        exec("INSERT INTO CONDOMINIO (ID_CODIGO_CND, NM_CONDOMINIO_CND, CD_USU_ULT_ATU_CND, TS_ULT_ATU_CND) "
             "VALUES (2, 'Outro', 0, NOW())");
        // With two rows the name is ambiguous and the routine returns an empty text instead of
        // choosing one. The extra row is removed afterwards, as the rest of the data assumes a
        // single one.
        QCOMPARE(m_dm->Validacao_Pegar_Nome_Condominio(), QString());
        exec("DELETE FROM CONDOMINIO WHERE ID_CODIGO_CND = 2");
    }

    void dadosCriptografados()
    {
        const Rec_Cryp_Pessoa p = m_dm->Validacao_Pegar_Pessoa_Crypt("5");
        QVERIFY(p.Find);
        QCOMPARE(p.auxDS_EMAIL_PSC, QString("maria@ipê.com"));
        QCOMPARE(p.auxNR_TELEFONE_PSC, QString("1133334444"));
        QCOMPARE(p.auxNR_CPF_PSC, QString("12345678909"));
        // The fixture leaves these columns NULL. They come back as empty texts while Find stays
        // true, so a missing value is not confused with a missing person.
        QCOMPARE(p.auxNR_TELEFONE_CEL_PSC, QString());
        QCOMPARE(p.auxDT_NASCIMENTO_PSC, QString());
        const Rec_Cryp_Pessoa nenhum = m_dm->Validacao_Pegar_Pessoa_Crypt("6");
        QVERIFY(!nenhum.Find);
        QCOMPARE(nenhum.auxDS_EMAIL_PSC, QString());
        QVERIFY(!m_dm->Validacao_Pegar_Pessoa_Crypt("").Find);
        // Read with the second key, the one for e-mail; the key for personal data would not open
        // this value.
        QCOMPARE(m_dm->Validacao_Pegar_Senha_Crypt_PASS_EMAIL(), QString("senha-smtp"));
    }

    void direitosDoOperador()
    {
        TPrivilegioProg p = Valida_PrivilegioProg("btnEncomenda", m_db->db(), 902);
        // The list here is in another order than the fixture row. The fixture gives include True,
        // change False, delete True, consult False, list True; with consult before delete this
        // reads True, False, False, True, True.
        QCOMPARE((QStringList{p.auxIncluir, p.auxAlterar, p.auxConsultar, p.auxExcluir, p.auxListar}),
                 (QStringList{"True", "False", "False", "True", "True"}));
        const QStringList falsos(5, "False");
        // A program without a row for the group, a program that does not exist and a group without
        // rows all give five times "False": a right that is not granted explicitly is denied.
        p = Valida_PrivilegioProg("btnSemDireito", m_db->db(), 902);
        QCOMPARE((QStringList{p.auxIncluir, p.auxAlterar, p.auxConsultar, p.auxExcluir, p.auxListar}), falsos);
        p = Valida_PrivilegioProg("btnNaoExiste", m_db->db(), 902);
        QCOMPARE((QStringList{p.auxIncluir, p.auxAlterar, p.auxConsultar, p.auxExcluir, p.auxListar}), falsos);
        p = Valida_PrivilegioProg("btnEncomenda", m_db->db(), 903);
        QCOMPARE((QStringList{p.auxIncluir, p.auxAlterar, p.auxConsultar, p.auxExcluir, p.auxListar}), falsos);
        QVERIFY(Mensagens::recorded().isEmpty());

        p = Valida_PrivilegioProg("btnEncomenda", m_vazio->db(), 2);
        // When the query fails the five rights are empty, not "False", and the operator gets a
        // message. A caller that compares with "True" denies the action in both cases.
        QCOMPARE((QStringList{p.auxIncluir, p.auxAlterar, p.auxConsultar, p.auxExcluir, p.auxListar}),
                 QStringList(5, QString()));
        QCOMPARE(Mensagens::recorded().size(), 1);
        QVERIFY(Mensagens::recorded().first().startsWith("Erro Sql\nSELECT"));
    }

    // ---------------------------------------------------------------- get-or-create and credentials
    void unidadeObtidaOuCriada()
    {
        QCOMPARE(m_dm->Validacao_Pegar_ID_Unidade("101", "A", "9"), QString("1"));
        // Two active units share the code: the lowest is used, nothing is inserted, and
        // calling again does not multiply the unit.
        const int antes = contar("SELECT COUNT(*) FROM UNIDADES");
        // Asked twice on purpose: the second call must give "3" again, and each call writes its
        // own line about the duplicate, which makes the 2 lines counted below.
        QCOMPARE(m_dm->Validacao_Pegar_ID_Unidade("303", "C", "9"), QString("3"));
        QCOMPARE(m_dm->Validacao_Pegar_ID_Unidade("303", "C", "9"), QString("3"));
        QCOMPARE(contar("SELECT COUNT(*) FROM UNIDADES"), antes);
        QCOMPARE(logDe("hYtDup").size(), 2);
        // An inactive unit does not count.
        const QString nova = m_dm->Validacao_Pegar_ID_Unidade("404", "D", "9");
        // Unit 5 has the same codes but is inactive, so a new unit is created. Its id must lie
        // above 5, the highest in the fixture.
        QVERIFY(nova.toInt() > 5);
        // CONCAT_WS would drop a NULL third code without a trace, so COALESCE turns it into the
        // word 'null'. The new unit starts active with no parking spaces, and user 9 is entered
        // both as creator and as last editor.
        QCOMPARE(ler("SELECT CONCAT_WS('|', CD_UNIDADE1_UNI, CD_UNIDADE2_UNI, COALESCE(CD_UNIDADE3_UNI, 'null'), "
                     "CD_STATUS_UNI, QT_VAGAS_UNI, QT_VAGAS_OCUPADA_UNI, CD_USU_CAD_UNI, CD_USU_ULT_ATU_UNI) "
                     "FROM UNIDADES WHERE ID_CODIGO_UNI = " + nova),
                 QString("404|D|null|ATIVO|0|0|9|9"));
        QCOMPARE(m_dm->Validacao_Pegar_ID_Unidade("404", "D", "9"), nova);
    }

    void veiculoObtidoOuCriado()
    {
        QCOMPARE(m_dm->Validacao_Pegar_ID_Veiculo("ABC1234", "904", "1", "902", "1", "9"), QString("40"));
        // Only the colour differs from vehicle 40, and that is enough for another vehicle: the
        // plate alone does not identify one here.
        const QString outro = m_dm->Validacao_Pegar_ID_Veiculo("ABC1234", "904", "1", "3", "1", "9");   // other colour
        QVERIFY(outro.toInt() > 40);
        // The two bars in a row show that DS_VAGA_VEI was stored as an empty text; a NULL would
        // have been left out by CONCAT_WS together with its bar.
        QCOMPARE(ler("SELECT CONCAT_WS('|', ID_CODIGO_UNI_VEI, ID_CODIGO_FBV_VEI, ID_CODIGO_COR_VEI, "
                     "ID_CODIGO_MDV_VEI, CD_PLACA_VEI, DS_VAGA_VEI, CD_STATUS_VEI, CD_USU_CAD_VEI) FROM VEICULOS "
                     "WHERE ID_CODIGO_VEI = " + outro),
                 QString("1|904|3|1|ABC1234||ATIVO|9"));
        QCOMPARE(m_dm->Validacao_Pegar_ID_Veiculo("ABC1234", "904", "1", "3", "1", "9"), outro);
    }

    void credenciaisGravadas()
    {
        // The code keeps its leading zeros. The new credential is active but marked 'N' as not yet
        // distributed, with a distribution time fixed in the past instead of left empty.
        QVERIFY(m_dm->Validacao_Cria_Dispositivo("btnImportar", "7", "3", "0", "000123", "9"));
        QCOMPARE(ler("SELECT CONCAT_WS('|', ID_CODIGO_PES_DSP, ID_CODIGO_DPT_DSP, ID_CODIGO_VEI_DSP, CD_STATUS_DSP, "
                     "IC_ATUAL_DIST_DSP, TS_ATUAL_DIST_DSP, CD_USU_CAD_DSP, CD_USU_ULT_ATU_DSP) FROM DISPOSITIVOS "
                     "WHERE CD_DISPOSITIVO_DSP = '000123'"),
                 QString("7|3|0|ATIVO|N|2000-01-01 00:00:00|9|9"));

        QVERIFY(m_dm->Validacao_Cadastrar_DISPOSITIVOS("7", "3", "0", "BIO7", "ATIVO", "N", "NOW()", "9",
                                                       "01/02/2026 10:11:12", "9", "Now()"));
        // The creation time was given as text, day first, and must be stored as 2026-02-01. The
        // change time was given as "Now()", in other letter case, and must be later than that,
        // which shows the server's clock was used for it.
        QCOMPARE(ler("SELECT CONCAT_WS('|', IC_ATUAL_DIST_DSP, TS_CADASTRO_DSP, TS_ULT_ATU_DSP > '2026-02-02', "
                     "TS_ATUAL_DIST_DSP IS NULL) FROM DISPOSITIVOS WHERE CD_DISPOSITIVO_DSP = 'BIO7'"),
                 QString("N|2026-02-01 10:11:12|1|1"));
        // A time that is neither NOW() nor a time text is refused, not run as SQL.
        QVERIFY(!m_dm->Validacao_Cadastrar_DISPOSITIVOS("7", "3", "0", "BIO8", "ATIVO", "N", "", "9",
                                                        "NOW()); DELETE FROM PESSOA; --", "9", "NOW()"));
        // The four persons of the fixture are still there, so the text after the first bracket was
        // not carried out.
        QCOMPARE(contar("SELECT COUNT(*) FROM PESSOA"), 4);
        QCOMPARE(logDe("HJyrU1").size(), 1);

        // Validacao_Gravar_Dispositivo takes no user argument; it enters auxUsuario as creator and
        // editor, hence the 12|12 expected below. It is set back to 0 at the end because later
        // tests use the same module.
        m_dm->auxUsuario = 12;
        // The vehicle is given by plate and unit and is looked up first: DEF5678 in unit 2 is
        // vehicle 41, which is stored with the credential. Both directions start as "X", meaning
        // neither an entry nor an exit is stored for it yet.
        const QString id = m_dm->Validacao_Gravar_Dispositivo("GUA1", "5", "3", "DEF5678", "2");
        QVERIFY(id.toInt() > 14);
        QCOMPARE(ler("SELECT CONCAT_WS('|', ID_CODIGO_PES_DSP, ID_CODIGO_DPT_DSP, ID_CODIGO_VEI_DSP, "
                     "IC_ULT_SENTIDO_VAGA_DSP, IC_ULT_SENTIDO_DSP, IC_ATUAL_DIST_DSP, CD_STATUS_DSP, CD_USU_CAD_DSP, "
                     "CD_USU_ULT_ATU_DSP) FROM DISPOSITIVOS WHERE ID_CODIGO_DSP = " + id),
                 QString("5|3|41|X|X|N|ATIVO|12|12"));
        // With an empty plate the credential is still created, with vehicle 0.
        const QString semVeiculo = m_dm->Validacao_Gravar_Dispositivo("GUA2", "5", "3", "", "1");
        QCOMPARE(ler("SELECT ID_CODIGO_VEI_DSP FROM DISPOSITIVOS WHERE ID_CODIGO_DSP = " + semVeiculo), QString("0"));
        // A code longer than the column: refused, reported to the operator, empty result.
        QCOMPARE(m_dm->Validacao_Gravar_Dispositivo(QString(30, 'Z'), "5", "3", "", "1"), QString());
        // Exactly one message is expected, so the successful calls before it told the operator
        // nothing.
        QCOMPARE(Mensagens::recorded(), QStringList{"Não foi possível inserir o dispositivo " + QString(30, 'Z')});
        m_dm->auxUsuario = 0;
    }

    // ---------------------------------------------------------------- reload bookkeeping
    void atualizarEquipamento_data()
    {
        QTest::addColumn<QString>("abertas");      // letters of the open requests before
        QTest::addColumn<QString>("modo");
        QTest::addColumn<QString>("abertasDepois");
        QTest::addColumn<QString>("fechadasDepois");
        // With no open request the routine does not open one. It only puts existing requests in
        // order.
        QTest::newRow("none, inclusion") << "" << "I" << "" << "";
        // A single waiting request already says what is needed and is kept as it is, rather than
        // being closed and opened again. The next row shows the same for exclusion.
        QTest::newRow("one waiting, inclusion") << "S" << "I" << "S" << "";
        QTest::newRow("one waiting, exclusion") << "S" << "E" << "S" << "";
        // A running request may already have passed the data that has just changed. It is closed
        // as "C" and a new waiting one, "S", is opened so that the load starts over.
        QTest::newRow("one running, inclusion") << "C" << "I" << "S" << "C";
        QTest::newRow("one after time-out, inclusion") << "N" << "I" << "S" << "C";
        // With exclusion all requests are closed as "E" and none is opened, whereas inclusion in
        // the next row closes both as "C" and opens one new "S".
        QTest::newRow("two, exclusion") << "S,S" << "E" << "" << "E,E";
        QTest::newRow("two, inclusion") << "C,S" << "I" << "S" << "C,C";
        // Any mode other than the two known ones leaves the requests untouched and still returns
        // an empty text.
        QTest::newRow("unknown mode") << "C,S" << "X" << "C,S" << "";
    }
    void atualizarEquipamento()
    {
        QFETCH(QString, abertas);
        QFETCH(QString, modo);
        QFETCH(QString, abertasDepois);
        QFETCH(QString, fechadasDepois);
        exec("DELETE FROM ATUALIZACAO_GERAL");
        // Skipping empty parts matters for the first data row: "" must insert no request at all,
        // not one with an empty letter.
        for (const QString &l : abertas.split(',', Qt::SkipEmptyParts))
            exec("INSERT INTO ATUALIZACAO_GERAL (ID_CODIGO_EQP_ATG, CD_STATUS_ATG, TP_ATUALIZACAO_ATG, "
                 "NR_ATUALIZACAO_TIME_ATG, CD_USU_CAD_ATG, TS_CADASTRO_ATG, CD_USU_ULT_ATU_ATG, TS_ULT_ATU_ATG) "
                 "VALUES (7, 'ATIVO', '" + l + "', 5, 1, NOW(), 1, NOW())");
        exec("INSERT INTO ATUALIZACAO_GERAL (ID_CODIGO_EQP_ATG, CD_STATUS_ATG, TP_ATUALIZACAO_ATG, "
             "NR_ATUALIZACAO_TIME_ATG, CD_USU_CAD_ATG, TS_CADASTRO_ATG, CD_USU_ULT_ATU_ATG, TS_ULT_ATU_ATG) "
             "VALUES (9, 'ATIVO', 'C', 5, 1, NOW(), 1, NOW())");   // another equipment, never touched
        m_dm->auxUsuario = 4;
        QCOMPARE(m_dm->Validacao_Atualizar_Equipamento("btnAtualizar", "7", modo), QString());
        m_dm->auxUsuario = 0;
        // Letters of the requests of equipment 7 with that status, sorted so that the order of
        // insertion plays no part. GROUP_CONCAT over no rows gives NULL, which COALESCE turns into
        // the empty text used in the data rows.
        auto letras = [this](const QString &status) {
            return ler("SELECT COALESCE(GROUP_CONCAT(TP_ATUALIZACAO_ATG ORDER BY TP_ATUALIZACAO_ATG), '') "
                       "FROM ATUALIZACAO_GERAL WHERE ID_CODIGO_EQP_ATG = 7 AND CD_STATUS_ATG = '" + status + "'");
        };
        QCOMPARE(letras("ATIVO"), abertasDepois);
        QCOMPARE(letras("INATIVO"), fechadasDepois);
        // The requests were inserted with user 1, so user 4 on every closed one shows that the
        // routine entered the current user.
        if (!fechadasDepois.isEmpty()) {
            QCOMPARE(contar("SELECT COUNT(*) FROM ATUALIZACAO_GERAL WHERE ID_CODIGO_EQP_ATG = 7 AND "
                            "CD_STATUS_ATG = 'INATIVO' AND CD_USU_ULT_ATU_ATG <> 4"),
                     0);
        }
        // Checked only when something was closed, because only then is there a new request. It
        // starts with time 0 and user 4; a request that was merely kept would still show the 5 and
        // the user 1 it was inserted with.
        if (modo == "I" && !fechadasDepois.isEmpty())
            QCOMPARE(ler("SELECT CONCAT_WS('|', NR_ATUALIZACAO_TIME_ATG, CD_USU_CAD_ATG, CD_USU_ULT_ATU_ATG) "
                         "FROM ATUALIZACAO_GERAL WHERE ID_CODIGO_EQP_ATG = 7 AND CD_STATUS_ATG = 'ATIVO'"),
                     QString("0|4|4"));
        QCOMPARE(ler("SELECT CONCAT(CD_STATUS_ATG, TP_ATUALIZACAO_ATG) FROM ATUALIZACAO_GERAL "
                     "WHERE ID_CODIGO_EQP_ATG = 9"),
                 QString("ATIVOC"));
        QVERIFY(Mensagens::recorded().isEmpty());
    }

    // The monitor's module never waits on a box: its failure goes to the log.
    void atualizarEquipamentoFalhaPorModo()
    {
        // Built without the second argument, so this is the default mode: the failure is shown to
        // the operator, with the name of the calling button in front of the text.
        TdmValidacoes tela(m_vazio->db());
        tela.Validacao_Atualizar_Equipamento("btnAtualizar", "7", "I");
        QCOMPARE(Mensagens::recorded().size(), 1);
        QVERIFY(Mensagens::recorded().first().startsWith("btnAtualizar Erro Sql\nSELECT"));

        // Starts a new list, so that the message from the first module does not count against the
        // second.
        Mensagens::startRecording();
        TdmValidacoes monitor(m_vazio->db(), TdmValidacoes::Avisos::Log);
        monitor.Validacao_Atualizar_Equipamento("Carga_Total", "7", "I");
        QVERIFY(Mensagens::recorded().isEmpty());
        QCOMPARE(logDe("AtuEq1").size(), 1);
    }

    void execucaoDaCargaTotal()
    {
        exec("DELETE FROM ATUALIZACAO_GERAL");
        exec("INSERT INTO ATUALIZACAO_GERAL (ID_CODIGO_EQP_ATG, CD_STATUS_ATG, TP_ATUALIZACAO_ATG, "
             "NR_ATUALIZACAO_TIME_ATG, CD_USU_CAD_ATG, TS_CADASTRO_ATG, CD_USU_ULT_ATU_ATG, TS_ULT_ATU_ATG) VALUES "
             "(7, 'ATIVO', 'S', 0, 1, NOW(), 1, '2020-01-01'), (9, 'ATIVO', 'S', 0, 1, NOW(), 1, '2020-01-01'), "
             "(9, 'ATIVO', 'S', 0, 1, NOW(), 1, '2020-01-01')");
        // With exactly one open request the routine marks it as running: the letter becomes "C",
        // the running time is filled and the change time is renewed. The old date 2020-01-01 in
        // the inserted rows is what makes the renewal visible.
        QVERIFY(m_dm->Validacao_Atualiza_Exec_ATUALIZACAO_GERAL("7"));
        QCOMPARE(ler("SELECT CONCAT_WS('|', TP_ATUALIZACAO_ATG, NR_ATUALIZACAO_TIME_ATG > 0, TS_ULT_ATU_ATG > '2021-01-01') "
                     "FROM ATUALIZACAO_GERAL WHERE ID_CODIGO_EQP_ATG = 7"),
                 QString("C|1|1"));
        // Two open requests: nothing is marked.
        QVERIFY(!m_dm->Validacao_Atualiza_Exec_ATUALIZACAO_GERAL("9"));
        // The single "C" is the one set above for equipment 7, so neither request of equipment 9
        // was marked on the way to the false result.
        QCOMPARE(contar("SELECT COUNT(*) FROM ATUALIZACAO_GERAL WHERE TP_ATUALIZACAO_ATG = 'C'"), 1);
        QVERIFY(!m_dm->Validacao_Atualiza_Exec_ATUALIZACAO_GERAL("3"));

        // Unlike the marking step, finishing applies to all open requests of the equipment. Both
        // rows of equipment 9 get "N" and stay active, so the load can be tried again.
        QVERIFY(m_dm->Validacao_Finalizar_Exec_ATUALIZACAO_GERAL("9", "ATIVO", "N"));
        QCOMPARE(contar("SELECT COUNT(*) FROM ATUALIZACAO_GERAL WHERE ID_CODIGO_EQP_ATG = 9 AND "
                        "TP_ATUALIZACAO_ATG = 'N' AND CD_STATUS_ATG = 'ATIVO' AND TS_ULT_ATU_ATG > '2021-01-01'"),
                 2);
        QVERIFY(m_dm->Validacao_Finalizar_Exec_ATUALIZACAO_GERAL("7", "INATIVO", "F"));
        QCOMPARE(ler("SELECT CONCAT(CD_STATUS_ATG, TP_ATUALIZACAO_ATG) FROM ATUALIZACAO_GERAL WHERE ID_CODIGO_EQP_ATG = 7"),
                 QString("INATIVOF"));
        // A closed request stays closed.
        QVERIFY(m_dm->Validacao_Finalizar_Exec_ATUALIZACAO_GERAL("7", "ATIVO", "N"));
        QCOMPARE(ler("SELECT CONCAT(CD_STATUS_ATG, TP_ATUALIZACAO_ATG) FROM ATUALIZACAO_GERAL WHERE ID_CODIGO_EQP_ATG = 7"),
                 QString("INATIVOF"));
    }

    void limparDistribuicao()
    {
        exec("INSERT INTO DISTRIBUICAO_DISP_EQUIP (ID_CODIGO_DSP_DDE, ID_CODIGO_EQP_DDE, IC_EXCLUSAO_DDE, "
             "IC_INCLUSAO_DDE, IC_EM_ROTA_DDE, IC_SEGUNDA_ATUAL_ZK_DDE, CD_STATUS_DDE, CD_SEQ_CARGA_DDE, "
             "TS_RECADASTRO_DDE, CD_USU_CAD_DDE, TS_CADASTRO_DDE) VALUES "
             "(10, 7, 'N', 'S', 'S', 'N', 'ATIVO', 1, NOW(), 0, NOW()), "
             "(11, 7, 'S', 'N', 'S', 'N', 'ATIVO', 1, NOW(), 0, NOW()), "
             "(10, 9, 'N', 'S', 'S', 'N', 'ATIVO', 1, NOW(), 0, NOW())");
        QVERIFY(m_dm->Validacao_Limpar_DISTRIBUICAO_DISP_EQUIP("btnCarga", "7"));
        // Both rows end the same, although one was waiting for inclusion and the other for
        // exclusion: both marks become 'C', both times are filled and the row is closed.
        QCOMPARE(contar("SELECT COUNT(*) FROM DISTRIBUICAO_DISP_EQUIP WHERE ID_CODIGO_EQP_DDE = 7 AND "
                        "IC_EXCLUSAO_DDE = 'C' AND IC_INCLUSAO_DDE = 'C' AND CD_STATUS_DDE = 'INATIVO' AND "
                        "TS_EXCLUSAO_DDE IS NOT NULL AND TS_INCLUSAO_DDE IS NOT NULL"),
                 2);
        QCOMPARE(ler("SELECT CONCAT(IC_INCLUSAO_DDE, CD_STATUS_DDE) FROM DISTRIBUICAO_DISP_EQUIP "
                     "WHERE ID_CODIGO_EQP_DDE = 9"),
                 QString("SATIVO"));
        // Rows already closed are left as they are: a full load calls this before every person.
        exec("UPDATE DISTRIBUICAO_DISP_EQUIP SET TS_EXCLUSAO_DDE = '2020-01-01 00:00:00' WHERE ID_CODIGO_EQP_DDE = 7");
        exec("INSERT INTO DISTRIBUICAO_DISP_EQUIP (ID_CODIGO_DSP_DDE, ID_CODIGO_EQP_DDE, IC_EXCLUSAO_DDE, "
             "IC_INCLUSAO_DDE, IC_EM_ROTA_DDE, IC_SEGUNDA_ATUAL_ZK_DDE, CD_STATUS_DDE, CD_SEQ_CARGA_DDE, "
             "TS_RECADASTRO_DDE, CD_USU_CAD_DDE, TS_CADASTRO_DDE) VALUES "
             "(12, 7, 'N', 'S', 'S', 'N', 'ATIVO', 1, NOW(), 0, NOW())");
        QVERIFY(m_dm->Validacao_Limpar_DISTRIBUICAO_DISP_EQUIP("btnCarga", "7"));
        // The date 2020-01-01 works as a marker: a second call that touched the closed rows again
        // would overwrite it with the present time. Only row 12, added in between, may be changed.
        QCOMPARE(contar("SELECT COUNT(*) FROM DISTRIBUICAO_DISP_EQUIP WHERE ID_CODIGO_EQP_DDE = 7 AND "
                        "TS_EXCLUSAO_DDE = '2020-01-01 00:00:00'"),
                 2);
        QCOMPARE(contar("SELECT COUNT(*) FROM DISTRIBUICAO_DISP_EQUIP WHERE ID_CODIGO_EQP_DDE = 7 AND "
                        "IC_EXCLUSAO_DDE = 'C' AND IC_INCLUSAO_DDE = 'C' AND CD_STATUS_DDE = 'INATIVO'"),
                 3);
    }

    void baixaDeVisitante()
    {
        const QString id = m_dm->Validacao_Cria_BAIXA_VISITANTE_EQUIP("btnSync", "50001", "7");
        QVERIFY(!id.isEmpty());
        // Asking again for the same visitor and terminal returns the open row instead of adding
        // one, so callers may repeat the request freely.
        QCOMPARE(m_dm->Validacao_Cria_BAIXA_VISITANTE_EQUIP("btnSync", "50001", "7"), id);
        QCOMPARE(contar("SELECT COUNT(*) FROM BAIXA_VISITANTE_EQUIP WHERE ID_CODIGO_VIS_BVE = 50001 AND "
                        "ID_CODIGO_EQP_BVE = 7 AND CD_STATUS_BVE = 'ATIVO' AND CD_USU_CAD_BVE = 0"),
                 1);
        // The row belongs to a visitor and a terminal together: the same visitor needs one for
        // each terminal.
        const QString outro = m_dm->Validacao_Cria_BAIXA_VISITANTE_EQUIP("btnSync", "50001", "9");
        QVERIFY(!outro.isEmpty() && outro != id);
        // A closed row does not count: a new one is opened.
        exec("UPDATE BAIXA_VISITANTE_EQUIP SET CD_STATUS_BVE = 'INATIVO' WHERE ID_CODIGO_BVE = " + id);
        const QString nova = m_dm->Validacao_Cria_BAIXA_VISITANTE_EQUIP("btnSync", "50001", "7");
        QVERIFY(!nova.isEmpty() && nova != id);
    }

    // The management program and the monitor may create the same write-off row at once:
    // while another connection holds the visit (and has inserted its row, not yet committed),
    // the routine waits and then returns that row instead of adding a second one.
    void baixaDeVisitanteConcorrente()
    {
        const QString fonte = m_db->dataSource();
        QSqlDatabase outra = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("outra_estacao"));
        configureOdbc(outra, fonte, QString());
        QVERIFY(openConnection(outra));
        // The lock taken by FOR UPDATE lasts only as long as the transaction, so it must be open
        // before the SELECT and stay open until the commit below.
        QVERIFY(outra.transaction());
        QSqlQuery q(outra);
        // Locks the visit itself, not the write-off rows. The routine can only wait for this if it
        // takes the same lock before it looks for an existing row.
        QVERIFY(q.exec("SELECT ID_CODIGO_VIS FROM VISITANTE WHERE ID_CODIGO_VIS = 50002 FOR UPDATE"));
        QVERIFY(q.exec("INSERT INTO BAIXA_VISITANTE_EQUIP (ID_CODIGO_VIS_BVE, ID_CODIGO_EQP_BVE, CD_STATUS_BVE, "
                       "CD_USU_CAD_BVE, TS_CADASTRO_BVE, CD_USU_ULT_ATU_BVE, TS_ULT_ATU_BVE) "
                       "VALUES (50002, 7, 'ATIVO', 0, NOW(), 0, NOW())"));
        // LAST_INSERT_ID belongs to the connection, so inserts made by others cannot change it.
        QVERIFY(q.exec("SELECT LAST_INSERT_ID()") && q.next());
        const QString daOutra = q.value(0).toString();

        // The call runs in another thread because it will block. A Qt database connection may only
        // be used in the thread that created it, so the worker opens its own from the data source
        // text, which it holds as a copy.
        QFuture<QString> resultado = QtConcurrent::run([fonte] {
            QString id;
            {
                // The inner block makes sure that the module and this handle are gone before
                // removeDatabase is called; a handle still alive would leave the connection in use
                // while it is being removed.
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("sincronizador"));
                configureOdbc(db, fonte, QString());
                // If the connection cannot be opened the id stays empty, which shows up later as a
                // wrong result.
                if (openConnection(db)) {
                    TdmValidacoes dm(db, TdmValidacoes::Avisos::Log);
                    id = dm.Validacao_Cria_BAIXA_VISITANTE_EQUIP("btnSync", "50002", "7");
                }
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("sincronizador"));
            return id;
        });
        QTest::qWait(500);
        // Half a second is ample for the routine to finish if nothing held it. Still running at
        // this point means that it is waiting for the lock.
        QVERIFY(!resultado.isFinished());   // held by the other station's lock
        // The commit must come before waiting for the worker. In the other order each side would
        // wait for the other until the database gave up on the lock.
        QVERIFY(outra.commit());
        resultado.waitForFinished();
        // The worker must return the id inserted by the other connection, so after the wait it
        // looks for the row afresh and sees what has just been committed.
        QCOMPARE(resultado.result(), daOutra);
        QCOMPARE(contar("SELECT COUNT(*) FROM BAIXA_VISITANTE_EQUIP WHERE ID_CODIGO_VIS_BVE = 50002 AND "
                        "ID_CODIGO_EQP_BVE = 7 AND CD_STATUS_BVE = 'ATIVO'"),
                 1);
        // The query goes first, then the connection is closed and its handle cleared, and only
        // then is the name removed: Qt wants no query or handle left on a connection that is
        // removed.
        q = QSqlQuery();
        outra.close();
        outra = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("outra_estacao"));
    }

    void pessoaNaRotaDoTerminal()
    {
        test::TempHome home;
        // The path ends with a slash because the photo name, the person id with ".jpg", is
        // appended to it directly.
        const QString fotos = home.file("Imagens/Pessoas/");
        QVERIFY(QDir().mkpath(fotos));
        // Person 6: one face credential; the terminal type 125 accepts faces.
        QVERIFY(!m_dm->Validacao_Existe_Dispositivos_Rota_Pes("6", "7", "125", fotos));
        QFile foto(fotos + "6.jpg");
        QVERIFY(foto.open(QIODevice::WriteOnly));
        // The file stays empty: it is enough that it exists, its content is not looked at.
        foto.close();
        QVERIFY(m_dm->Validacao_Existe_Dispositivos_Rota_Pes("6", "7", "125", fotos));
        // A stored Windows folder is found under the installation folder.
        QVERIFY(m_dm->Validacao_Existe_Dispositivos_Rota_Pes("6", "7", "125", "C:\\SORVEND_VELMOR\\Imagens\\Pessoas\\"));
        // With a second accepted credential the photo is not looked at.
        QVERIFY(QFile::remove(fotos + "6.jpg"));
        exec("INSERT INTO DISPOSITIVOS (ID_CODIGO_PES_DSP, ID_CODIGO_DPT_DSP, ID_CODIGO_VEI_DSP, CD_DISPOSITIVO_DSP, "
             "CD_STATUS_DSP, IC_ATUAL_DIST_DSP) VALUES (6, 3, 0, 'C6', 'ATIVO', 'S')");
        QVERIFY(m_dm->Validacao_Existe_Dispositivos_Rota_Pes("6", "7", "125", fotos));
        // Person 5 holds only credentials of types the terminal does not take (tag) or
        // cards; on an equipment type that accepts nothing, nobody is entitled.
        QVERIFY(!m_dm->Validacao_Existe_Dispositivos_Rota_Pes("5", "7", "101", fotos));
        // Person 7: a card, but the route's link to the terminal is inactive.
        QVERIFY(!m_dm->Validacao_Existe_Dispositivos_Rota_Pes("7", "7", "125", fotos));
        // Same person, but terminal 9 has an active link to route 903. The card was thus not the
        // reason for the refusal at terminal 7.
        QVERIFY(m_dm->Validacao_Existe_Dispositivos_Rota_Pes("7", "9", "125", fotos));
        // Person 8 is inactive.
        QVERIFY(!m_dm->Validacao_Existe_Dispositivos_Rota_Pes("8", "7", "125", fotos));
    }

    void idsPorEnderecos_data()
    {
        QTest::addColumn<QString>("ips");
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("condicao");
        // The blank after the comma belongs to the case: addresses are trimmed before they are
        // looked up.
        QTest::newRow("two registered") << "10.0.0.7, 10.0.0.9" << "ID_CODIGO_EQP" << "ID_CODIGO_EQP NOT IN (7,9)";
        // An unknown address is simply left out, and the field may carry a table alias such as
        // "E.", which is repeated in the condition.
        QTest::newRow("one unknown among them") << "10.0.0.7,1.2.3.4" << "E.ID_CODIGO_EQP"
                                                << "E.ID_CODIGO_EQP NOT IN (7)";
        // With no id found the condition is empty rather than "NOT IN ()", which is not valid SQL.
        // A caller that appends the result then excludes nothing.
        QTest::newRow("none registered") << "1.2.3.4" << "ID_CODIGO_EQP" << "";
        QTest::newRow("empty list") << "" << "ID_CODIGO_EQP" << "";
        // The field goes into the SQL as text, so it must look like a column name. Otherwise the
        // result is empty, even though the address itself is registered.
        QTest::newRow("field that is no name") << "10.0.0.7" << "1=1) OR (1" << "";
    }
    void idsPorEnderecos()
    {
        QFETCH(QString, ips);
        QFETCH(QString, campo);
        QFETCH(QString, condicao);
        QCOMPARE(TdmValidacoes::Validacao_ObterIDsPorIPs("CargaNice", ips, campo, m_db->db()), condicao);
    }

    // ---------------------------------------------------------------- failures
    // On a connection whose statements fail, every routine gives its "not found" value and
    // writes one log line with its call-site code; no routine of the monitor shows a box.
    void falhaDeBanco_data()
    {
        QTest::addColumn<QString>("rotina");
        // The "not found" value of the routine, with records written as their fields joined by a
        // bar. For the routines without a result it is empty, and only the log line is really
        // checked.
        QTest::addColumn<QString>("esperado");
        QTest::addColumn<QString>("local");
        QTest::newRow("TimeStamp_Servidor, connection lost") << "TimeStamp_Servidor" << "invalid" << "Orty@&";
        QTest::newRow("Pegar_ID_Fabricante") << "Pegar_ID_Fabricante" << "0" << "VEI%$r";
        QTest::newRow("Pegar_ID_Cor") << "Pegar_ID_Cor" << "0" << "cor%$r";
        QTest::newRow("Ultimo_ID") << "Ultimo_ID" << "" << "LastID";
        QTest::newRow("Pegar_ID_Veiculo_Unidade") << "Pegar_ID_Veiculo_Unidade" << "0" << "JuECE#";
        QTest::newRow("Pegar_Nome_Pessoa") << "Pegar_Nome_Pessoa" << "Não Localizado" << "JudfrS";
        QTest::newRow("Pegar_Unidade") << "Pegar_Unidade" << "Não Localizado||" << "HygRWq";
        QTest::newRow("Pegar_Unidade_Pessoa") << "Pegar_Unidade_Pessoa" << "0" << "HGtRE#";
        QTest::newRow("Pegar_Unidade_Agrupada") << "Pegar_Unidade_Agrupada" << "Não Localizado" << "kDGt9(";
        QTest::newRow("Pegar_Nome_Local") << "Pegar_Nome_Local" << "Não Localizado" << "lKJuYt";
        QTest::newRow("Pegar_ID_Unidade_From_ID_Pessoa") << "Pegar_ID_Unidade_From_ID_Pessoa" << "" << "kIfDqA";
        QTest::newRow("Pegar_Tipo_Encomenda") << "Pegar_Tipo_Encomenda" << "Não Localizado" << "DSDE67";
        QTest::newRow("Pegar_Nome_Condominio") << "Pegar_Nome_Condominio" << "" << "cndTRE";
        QTest::newRow("Pegar_Pessoa_Crypt") << "Pegar_Pessoa_Crypt" << "false" << "KjVcd3";
        QTest::newRow("Pegar_Senha_Crypt_PASS_EMAIL") << "Pegar_Senha_Crypt_PASS_EMAIL" << "" << "Trgdfr";
        QTest::newRow("Pegar_ID_Unidade") << "Pegar_ID_Unidade" << "" << "U(lKJG";
        QTest::newRow("Pegar_ID_Veiculo") << "Pegar_ID_Veiculo" << "" << "12UI8G";
        QTest::newRow("Cadastrar_DISPOSITIVOS") << "Cadastrar_DISPOSITIVOS" << "false" << "HJyrU1";
        QTest::newRow("Cria_Dispositivo") << "Cria_Dispositivo" << "false" << "DspSdf";
        QTest::newRow("Carregar_Critica") << "Carregar_Critica" << "Não Identificado|2|" << "HjfgrU";
        // A failed read answers true, like a missing equipment: when the switch cannot be read,
        // the unknown credential is recorded.
        QTest::newRow("GRAVA_Critica_DD") << "GRAVA_Critica_DD" << "true" << "jhswq@";
        // An unreadable critique is not the same as one without a row. The latter returns true and
        // stores nothing; here the result is false, so the caller knows the passage was not dealt
        // with.
        QTest::newRow("Gravar_Passagem, critique unread") << "Gravar_Passagem" << "false" << "HjfgrU";
        // For the passages read from a device, the error code in the result is also the call-site
        // code in the log, so a code seen by the caller leads straight to the line. The two rows
        // differ because each branch has its own duplicate search.
        QTest::newRow("Valida_Passagem, person") << "Valida_Passagem_P" << "false NRBsP9" << "NRBsP9";
        QTest::newRow("Valida_Passagem, no person") << "Valida_Passagem_0" << "false JuyTR9" << "JuyTR9";
        QTest::newRow("Valida_Passagem_Desconhecido") << "Valida_Passagem_Desconhecido" << "false hUoP)9" << "hUoP)9";
        QTest::newRow("Dispositivo_Visitante_Cartao") << "Dispositivo_Visitante_Cartao" << "false" << "jIkH10";
        QTest::newRow("Pegar_Tipo_CTL") << "Pegar_Tipo_CTL" << "0" << "lKIYfD";
        // The portal "5" passed in the call comes back unchanged although the call names a
        // turnstile without control: the portal is only replaced once a visit has been found.
        QTest::newRow("Visitante_Off_Line") << "Visitante_Off_Line" << "0|5|OK|0" << "jIkH10";
        QTest::newRow("Atualiza_Visitante") << "Atualiza_Visitante" << "" << "viFRD@";
        QTest::newRow("Atualiza_Pessoa") << "Atualiza_Pessoa" << "" << "jHGRD@";
        QTest::newRow("Pegar_ID_Dispositivo_Tipo") << "Pegar_ID_Dispositivo_Tipo" << "0" << "NhGTr(";
        QTest::newRow("Pegar_IP_Porta") << "Pegar_IP_Porta" << "false||" << "s73Aqw";
        QTest::newRow("Pegar_ID_Dispositivo") << "Pegar_ID_Dispositivo" << "0" << "s73Aqw";
        QTest::newRow("Pegar_ID_CODIGO_EQT") << "Pegar_ID_CODIGO_EQT" << "" << "vBDTO%";
        QTest::newRow("Pegar_ID_Equipamento") << "Pegar_ID_Equipamento" << "" << "vBaQWT";
        QTest::newRow("Pegar_Pessoa_Dispositivo") << "Pegar_Pessoa_Dispositivo" << "|" << "pesRD@";
        QTest::newRow("Atualiza_Baixa_Visitante") << "Atualiza_Baixa_Visitante" << "false" << "vTgs%3";
        QTest::newRow("Atualiza_Exec_ATUALIZACAO_GERAL") << "Atualiza_Exec" << "false" << "McSE#6";
        QTest::newRow("Finalizar_Exec_ATUALIZACAO_GERAL") << "Finalizar_Exec" << "false" << "M34E#6";
        QTest::newRow("Limpar_DISTRIBUICAO_DISP_EQUIP") << "Limpar_DDE" << "false" << "JhyrtA";
        QTest::newRow("Cria_BAIXA_VISITANTE_EQUIP") << "Cria_BAIXA" << "" << "utjdf2";
        QTest::newRow("Existe_Dispositivos_Rota_Pes") << "Existe_Rota" << "false" << "fg2ryt";
        QTest::newRow("ObterIDsPorIPs") << "ObterIDsPorIPs" << "" << "HyuT3@";
    }
    void falhaDeBanco()
    {
        QFETCH(QString, rotina);
        QFETCH(QString, esperado);
        QFETCH(QString, local);
        // Log mode, as the monitor uses it. In the default mode some of these failures would go to
        // a message and the last check below would not hold.
        TdmValidacoes dm(m_vazio->db(), TdmValidacoes::Avisos::Log);
        auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
        auto pv = [&](const TPass_Val &v) { return b(v.auxBoolean) + QLatin1Char(' ') + v.auxErroCode; };
        // Every routine is wrapped as a function that returns text, so one comparison serves them
        // all. Building the table runs nothing; only the entry named by the data row is called.
        const QHash<QString, std::function<QString()>> rotinas{
            {"TimeStamp_Servidor",
             [&] {
                 // This one gets a connection that was never opened, instead of the database
                 // without tables on which the others run.
                 TdmValidacoes semConexao(QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("fechada")));
                 return semConexao.Validacao_TimeStamp_Servidor().isValid() ? "valid" : "invalid";
             }},
            {"Pegar_ID_Fabricante", [&] { return dm.Validacao_Pegar_ID_Fabricante("FIAT"); }},
            {"Pegar_ID_Cor", [&] { return dm.Validacao_Pegar_ID_Cor("PRATA"); }},
            {"Ultimo_ID", [&] { return dm.Validacao_Ultimo_ID("CORES", "ID_CODIGO_COR"); }},
            {"Pegar_ID_Veiculo_Unidade", [&] { return dm.Validacao_Pegar_ID_Veiculo_Unidade("ABC1234", "1"); }},
            {"Pegar_Nome_Pessoa", [&] { return dm.Validacao_Pegar_Nome_Pessoa("5"); }},
            {"Pegar_Unidade",
             [&] {
                 const Rec_Unidade u = dm.Validacao_Pegar_Unidade("1");
                 return QStringList{u.auxUnidade1, u.auxUnidade2, u.auxUnidade3}.join('|');
             }},
            {"Pegar_Unidade_Pessoa", [&] { return dm.Validacao_Pegar_Unidade_Pessoa("5"); }},
            {"Pegar_Unidade_Agrupada", [&] { return dm.Validacao_Pegar_Unidade_Agrupada("1"); }},
            {"Pegar_Nome_Local", [&] { return dm.Validacao_Pegar_Nome_Local("3", "1"); }},
            {"Pegar_ID_Unidade_From_ID_Pessoa", [&] { return dm.Validacao_Pegar_ID_Unidade_From_ID_Pessoa("5"); }},
            {"Pegar_Tipo_Encomenda", [&] { return dm.Validacao_Pegar_Tipo_Encomenda("1"); }},
            {"Pegar_Nome_Condominio", [&] { return dm.Validacao_Pegar_Nome_Condominio(); }},
            {"Pegar_Pessoa_Crypt", [&] { return b(dm.Validacao_Pegar_Pessoa_Crypt("5").Find); }},
            {"Pegar_Senha_Crypt_PASS_EMAIL", [&] { return dm.Validacao_Pegar_Senha_Crypt_PASS_EMAIL(); }},
            {"Pegar_ID_Unidade", [&] { return dm.Validacao_Pegar_ID_Unidade("1", "A", "0"); }},
            {"Pegar_ID_Veiculo", [&] { return dm.Validacao_Pegar_ID_Veiculo("ABC1234", "1", "1", "1", "1", "0"); }},
            {"Cadastrar_DISPOSITIVOS",
             [&] {
                 return b(dm.Validacao_Cadastrar_DISPOSITIVOS("5", "3", "0", "X", "ATIVO", "N", "", "0", "NOW()", "0",
                                                              "NOW()"));
             }},
            {"Cria_Dispositivo", [&] { return b(dm.Validacao_Cria_Dispositivo("imp", "5", "3", "0", "X", "0")); }},
            {"Carregar_Critica",
             [&] {
                 const Rec_Critica c = dm.Validacao_Carregar_Critica("OK");
                 return QStringList{c.auxCritica, c.auxCorCritica, c.auxTpPassagem}.join('|');
             }},
            {"GRAVA_Critica_DD", [&] { return b(dm.Validacao_GRAVA_Critica_DD("3", "1")); }},
            {"Gravar_Passagem",
             [&] {
                 // Set inside the entry and not before the table, because a warning that is
                 // announced and does not come fails the test. Only the data row that runs this
                 // entry expects one.
                 QTest::ignoreMessage(QtWarningMsg, QRegularExpression("não gravada"));
                 return b(dm.Validacao_Gravar_Passagem("5", "10", "3", "P", "OK", "1", "E", "ON", "",
                                                       "05/03/2026 14:30:00", "N"));
             }},
            {"Valida_Passagem_P",
             [&] {
                 return pv(dm.Validacao_Valida_Passagem("5", "10", "3", "P", "OK", "1", "E", "OFF", "",
                                                        "05/03/2026 14:30:00", "1"));
             }},
            {"Valida_Passagem_0",
             [&] {
                 // "N/C" is no person number, so this takes the branch without a person and must
                 // return the other error code.
                 return pv(dm.Validacao_Valida_Passagem("N/C", "10", "3", "P", "OK", "1", "E", "OFF", "",
                                                        "05/03/2026 14:30:00", "1"));
             }},
            {"Valida_Passagem_Desconhecido",
             [&] {
                 return pv(dm.Validacao_Valida_Passagem_Desconhecido("0", "X", "3", "D", "OF", "1", "E", "OFF", "",
                                                                     "05/03/2026 14:30:00", "X"));
             }},
            {"Dispositivo_Visitante_Cartao", [&] { return b(dm.Validacao_Dispositivo_Visitante_Cartao("777")); }},
            {"Pegar_Tipo_CTL", [&] { return dm.Validacao_Pegar_Tipo_CTL("3"); }},
            {"Visitante_Off_Line",
             [&] {
                 const TVisita_rec v = dm.Validacao_Visitante_Off_Line("777", "5", "S", "1", "N");
                 return QStringList{v.auxID_CODIGO_VIS, v.auxPortal_VIS, v.auxCritica_Vis, v.auxGrupo_Hor_Vis}.join('|');
             }},
            {"Atualiza_Visitante", [&] { dm.Validacao_Atualiza_Visitante("50001", "1", "E"); return QString(); }},
            {"Atualiza_Pessoa", [&] { dm.Validacao_Atualiza_Pessoa("5", "1", "E"); return QString(); }},
            {"Pegar_ID_Dispositivo_Tipo", [&] { return dm.Validacao_Pegar_ID_Dispositivo_Tipo("9", "ZK"); }},
            {"Pegar_IP_Porta",
             [&] {
                 const Rec_IP_Porta p = dm.Validacao_Pegar_IP_Porta("7");
                 return QStringList{b(p.auxResult), p.auxIP, p.auxPorta}.join('|');
             }},
            {"Pegar_ID_Dispositivo", [&] { return dm.Validacao_Pegar_ID_Dispositivo("5", "6", "0012345"); }},
            {"Pegar_ID_CODIGO_EQT", [&] { return dm.Validacao_Pegar_ID_CODIGO_EQT("7"); }},
            {"Pegar_ID_Equipamento", [&] { return dm.Validacao_Pegar_ID_Equipamento("10.0.0.7"); }},
            {"Pegar_Pessoa_Dispositivo",
             [&] {
                 const TPessoa_rec p = dm.Validacao_Pegar_Pessoa_Dispositivo("0012345");
                 return p.auxID_PESSOA_PES + QLatin1Char('|') + p.auxNM_PESSOA_PES;
             }},
            {"Atualiza_Baixa_Visitante", [&] { return b(dm.Validacao_Atualiza_Baixa_Visitante("50001")); }},
            {"Atualiza_Exec", [&] { return b(dm.Validacao_Atualiza_Exec_ATUALIZACAO_GERAL("7")); }},
            {"Finalizar_Exec", [&] { return b(dm.Validacao_Finalizar_Exec_ATUALIZACAO_GERAL("7", "INATIVO", "F")); }},
            {"Limpar_DDE", [&] { return b(dm.Validacao_Limpar_DISTRIBUICAO_DISP_EQUIP("p", "7")); }},
            {"Cria_BAIXA", [&] { return dm.Validacao_Cria_BAIXA_VISITANTE_EQUIP("btnSync", "50001", "7"); }},
            {"Existe_Rota", [&] { return b(dm.Validacao_Existe_Dispositivos_Rota_Pes("6", "7", "125", "/tmp/")); }},
            {"ObterIDsPorIPs",
             [&] { return TdmValidacoes::Validacao_ObterIDsPorIPs("p", "10.0.0.7", "ID_CODIGO_EQP", m_vazio->db()); }},
        };
        // Catches a name in the data rows that has no entry. value() would otherwise return an
        // empty function, and calling that throws.
        QVERIFY(rotinas.contains(rotina));
        QCOMPARE(rotinas.value(rotina)(), esperado);
        const QStringList log = logDe(local);
        // If no line has the expected code, the whole log is printed, which shows under which code
        // the failure was logged instead.
        QVERIFY2(!log.isEmpty(), qPrintable(linhasLog().join('\n')));
        QVERIFY(log.first().contains("Erro Sql "));
        // Keys are bound: no log line ever holds one.
        const QString todo = linhasLog().join('\n');
        // Run for every data row, but it matters above all for the encrypted lookups, where the
        // logged SQL would hold the key if it were put into the statement as text.
        QVERIFY(!todo.contains(kChavePessoal));
        QVERIFY(!todo.contains(kChaveEmail));
        QVERIFY(Mensagens::recorded().isEmpty());
    }
};

// Supplies main() and the application object for the tests. The class is declared in a source
// file, so its generated moc code has to be included after it, on the next line.
QTEST_MAIN(TstValidacao)
#include "tst_validacao.moc"
