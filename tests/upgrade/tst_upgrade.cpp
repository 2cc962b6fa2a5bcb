#include "AtuSistema.h"
#include "Db.h"
#include "InstallSettings.h"
#include "Mensagem.h"
#include "SchemaTables.h"
#include "SenhasParametros.h"
#include "TestDb.h"
#include "TestSupport.h"

#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

using namespace velmor;
using velmor::schema::AtualizacaoSistema;

namespace {

QVariant scalar(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    SqlQuery q(db);
    if (!q.exec(sql, values) || !q.next())
        return QVariant(QStringLiteral("<erro: %1>").arg(q.lastError()));
    return q.value(0);
}

QString text(const QSqlDatabase &db, const QString &sql)
{
    const QVariant v = scalar(db, sql);
    if (v.isNull())
        return QStringLiteral("<NULL>");
    return v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
}

// Column name -> data type, per table (upper case), of the connection's database.
using Columns = QMap<QString, QMap<QString, QString>>;
Columns columnsOf(const QSqlDatabase &db)
{
    Columns out;
    SqlQuery q(db);
    q.exec(QStringLiteral("SELECT TABLE_NAME, COLUMN_NAME, DATA_TYPE FROM INFORMATION_SCHEMA.COLUMNS "
                          "WHERE TABLE_SCHEMA = DATABASE()"));
    while (q.next())
        out[q.text(0).toUpper()][q.text(1).toUpper()] = q.text(2).toLower();
    return out;
}

// What a second run may not change: every table's columns, indexes, rows and their contents.
QMap<QString, QString> snapshot(const QSqlDatabase &db)
{
    QMap<QString, QString> out;
    SqlQuery t(db);
    t.exec(QStringLiteral("SELECT TABLE_NAME FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_SCHEMA = DATABASE()"));
    QStringList tables;
    while (t.next())
        tables << t.text(0).toUpper();
    for (const QString &table : tables) {
        QString s;
        SqlQuery c(db);
        c.exec(QStringLiteral("SELECT COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE FROM INFORMATION_SCHEMA.COLUMNS "
                              "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? ORDER BY ORDINAL_POSITION"),
               {table});
        while (c.next())
            s += c.text(0) + ' ' + c.text(1) + ' ' + c.text(2) + ';';
        SqlQuery i(db);
        i.exec(QStringLiteral("SELECT INDEX_NAME, COLUMN_NAME FROM INFORMATION_SCHEMA.STATISTICS WHERE TABLE_SCHEMA "
                              "= DATABASE() AND TABLE_NAME = ? ORDER BY INDEX_NAME, SEQ_IN_INDEX"),
               {table});
        while (i.next())
            s += i.text(0) + '.' + i.text(1) + ';';
        SqlQuery k(db);
        k.exec(QStringLiteral("CHECKSUM TABLE `%1`").arg(table));
        if (k.next())
            s += QStringLiteral(" checksum ") + k.text(1);
        out[table] = s;
    }
    return out;
}

} // namespace

class TstUpgrade : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TempHome> m_home;

    // A database at the level of an older release, with the rows the upgrade must fill.
    static std::unique_ptr<test::TestDatabase> olderDatabase(const QString &name)
    {
        auto tdb = std::make_unique<test::TestDatabase>(name);
        if (!tdb->ok())
            return tdb;
        QString error;
        if (!schema::createOlderLevelTables(tdb->db(), &error))
            qWarning() << "older tables:" << error;
        // Rows as an older release left them: columns the fixture does not name take their
        // implicit value, which needs a lenient session for a moment.
        const QStringList rows = {
            "SET SESSION sql_mode = ''",
            "INSERT INTO PARAMETROS (ID_CODIGO_PAR, DS_PARAMETRO_PAR) VALUES (1, 'PARAMETROS')",
            "INSERT INTO CORES (ID_CODIGO_COR, DS_COR_COR, CD_GUARITA_COR) VALUES (1, 'AZUL', 1), (2, 'PRETO', 11)",
            "INSERT INTO EQUIPAMENTO_TIPOS (ID_CODIGO_EQT, ID_CODIGO_CTL_EQT, DS_TIPO_EQUIPAMENTO_EQT) "
            "VALUES (6, 2, 'ETHERNET II PORTA'), (7, 2, 'ETHERNET II CATRACA')",
            "INSERT INTO EQUIPAMENTOS (ID_CODIGO_EQP, DS_EQUIPAMENTO_EQP) VALUES (1, 'PORTAO')",
            "INSERT INTO RTSPPHOTOSTATION (DS_LOCAL_RTS, DS_RTSP_CONNECT_RTS) VALUES ('PORTARIA', 'rtsp://x')",
            "INSERT INTO PASSAGEM_DIVERSOS (ID_CODIGO_EQP_PAD, CD_CRITICA_PAD) VALUES (1, 'DD')",
            // Columns of the base tables that came with earlier upgrades.
            "ALTER TABLE PARAMETROS DROP COLUMN DS_DIR_TEMPORARIO_PAR, DROP COLUMN DS_DIR_TEMPORARIO_REM_PAR",
            "ALTER TABLE CORES DROP COLUMN CD_STATUS_COR, DROP COLUMN CD_USU_ULT_ATU_COR, DROP COLUMN TS_ULT_ATU_COR",
            "ALTER TABLE EQUIPAMENTOS DROP COLUMN NR_INTER_ENTR_LEIT_MSM_TAG_EQP",
            // Guarita columns as narrow as older releases had them.
            "ALTER TABLE GUARITA_CONFIG MODIFY DS_TC1_NUM_DISP_GCF VARCHAR(2) NULL, "
            "MODIFY DS_LINHA2_GCF VARCHAR(18) NULL",
            // The schedule links without a key, two of them the same.
            "ALTER TABLE GRUPO_HORARIOS_HORARIOS DROP COLUMN ID_LINHA_GHH",
            "INSERT INTO GRUPO_HORARIOS_HORARIOS (ID_CODIGO_GRH_GHH, ID_CODIGO_HOR_GHH, CD_STATUS_GHH) "
            "VALUES (2, 3, 'ATIVO'), (2, 3, 'ATIVO')",
        };
        QStringList later;
        // The link indexes of the base tables came after the upgrade's own list.
        for (const schema::LaterIndex &i : schema::laterIndexes())
            if (schema::tableDef(i.table)->origin == schema::TableOrigin::Base)
                later << QStringLiteral("ALTER TABLE %1 DROP INDEX %2").arg(i.table, i.name);
        for (const QString &sql : later) {
            if (!tdb->exec(sql, &error))
                qWarning() << sql << error;
        }
        for (const QString &sql : rows) {
            if (!tdb->exec(sql, &error))
                qWarning() << sql << error;
        }
        Db::prepareSession(tdb->db());
        return tdb;
    }

private slots:
    void initTestCase()
    {
        m_home = std::make_unique<test::TempHome>();
        QVERIFY(setInstallSetting(Instalacao::ChaveEmail, "CHAVE-DE-TESTE"));
        QVERIFY(setInstallSetting(Instalacao::UsuarioWebEquip, "adm-teste"));
        QVERIFY(setInstallSetting(Instalacao::SenhaWebEquip, "web-ção-1"));
        // The local user and password keep their shipped defaults.
    }
    void cleanupTestCase() { m_home.reset(); }
    void init() { Mensagens::startRecording(); }

    // An older database reaches the columns, values, indexes, rows and stamp of this release.
    void olderDatabaseUpgrades()
    {
        auto tdb = olderDatabase("upg_old");
        QVERIFY2(tdb->ok(), qPrintable(tdb->error()));
        QSqlDatabase db = tdb->db();
        const QDateTime run(QDate(2026, 3, 4), QTime(5, 6, 7));
        AtualizacaoSistema atu(db, 7, [run] { return run; });
        Mensagens::setAnswers({true});
        QVERIFY(atu.btnAtualizarClick());
        QCOMPARE(Mensagens::recorded(),
                 QStringList({"Confirma a execução desta operação?", "Atualização realizada!"}));
        QVERIFY(atu.versaoGravada());
        QVERIFY(atu.falhas().isEmpty());

        // Every table and column of this release, with the types of its layout; the two
        // device passwords are binary, being stored encrypted.
        const Columns got = columnsOf(db);
        for (const schema::TableDef &t : schema::tableDefs()) {
            if (t.origin == schema::TableOrigin::Optional)
                continue;
            QVERIFY2(got.contains(t.name.toUpper()), qPrintable(t.name));
            for (const schema::ColumnDef &c : t.columns) {
                if (c.name == "ID_CODIGO_UNI_VIA")
                    continue;
                const QString type = got[t.name.toUpper()].value(c.name.toUpper());
                QVERIFY2(!type.isEmpty(), qPrintable(t.name + "." + c.name));
                if (c.name == SenhaPar::WebEquip || c.name == SenhaPar::LocalEquip) {
                    QCOMPARE(type, QString("varbinary"));
                    continue;
                }
                const QString want = c.type.section('(', 0, 0).trimmed().toLower();
                QVERIFY2(type == want, qPrintable(t.name + "." + c.name + ": " + type + " != " + want));
            }
        }
        QVERIFY(!got["VISITANTE_AVISOS"].contains("ID_CODIGO_UNI_VIA"));
        QCOMPARE(text(db, "SELECT GROUP_CONCAT(CHARACTER_MAXIMUM_LENGTH ORDER BY COLUMN_NAME) FROM "
                          "INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'GUARITA_CONFIG' "
                          "AND COLUMN_NAME IN ('DS_TC1_NUM_DISP_GCF', 'DS_LINHA2_GCF')"),
                 QString("20,3"));

        // The values the rows of that moment receive.
        QCOMPARE(text(db, "SELECT NR_TEMPO_EXIBE_MON_PAR FROM PARAMETROS"), QString("15"));
        QCOMPARE(text(db, "SELECT TP_DISP_VISITA_PAR FROM PARAMETROS"), QString(""));
        QCOMPARE(text(db, "SELECT CD_THEMES_PAR FROM PARAMETROS"), QString("Windows10 SlateGray"));
        QCOMPARE(text(db, "SELECT DS_DIR_TEMPORARIO_PAR FROM PARAMETROS"), QString("C:\\SORVEND_VELMOR\\Temp\\"));
        QCOMPARE(text(db, "SELECT DS_DIR_TEMPORARIO_REM_PAR FROM PARAMETROS"),
                 QString("C:\\SORVEND_VELMOR\\Imagens\\Temp\\"));
        QCOMPARE(text(db, "SELECT CD_VERSAO_VELMOR_PAR FROM PARAMETROS"), QString("1.23.21"));
        QCOMPARE(text(db, "SELECT CD_ULT_VERSAO_ATUA_PAR FROM PARAMETROS"), QString("1.24.1"));
        QCOMPARE(text(db, "SELECT CD_USUARIO_WEB_EQUIP_PAR FROM PARAMETROS"), QString("adm-teste"));
        QCOMPARE(text(db, "SELECT CD_USUARIO_LOCAL_EQUIP_PAR FROM PARAMETROS"), QString("999999"));
        QCOMPARE(text(db, "SELECT DATE_FORMAT(TS_ULT_ATU_COR, '%Y-%m-%d %H:%i:%s') FROM CORES WHERE ID_CODIGO_COR = 2"),
                 QString("2023-08-29 15:30:00"));
        QCOMPARE(text(db, "SELECT CONCAT(CD_STATUS_COR, CD_USU_ULT_ATU_COR) FROM CORES WHERE ID_CODIGO_COR = 1"),
                 QString("ATIVO0"));
        QCOMPARE(text(db, "SELECT CONCAT(CD_STATUS_RTS, CD_USU_ULT_ATU_RTS) FROM RTSPPHOTOSTATION"),
                 QString("ATIVO1"));
        QCOMPARE(text(db, "SELECT CONCAT(IC_PANICO1_EQP, TP_MODO_OPERACAO_EQP, NR_INTER_ENTR_LEIT_MSM_TAG_EQP) "
                          "FROM EQUIPAMENTOS"),
                 QString("N14"));
        QCOMPARE(text(db, "SELECT ID_PESSOA_PAD FROM PASSAGEM_DIVERSOS"), QString("0"));
        // Rows written after the upgrade get NULL in the added columns unless their writer fills them.
        QVERIFY(tdb->exec("INSERT INTO PASSAGEM_DIVERSOS (ID_CODIGO_EQP_PAD, CD_CRITICA_PAD, NR_LEITOR_PAD, "
                          "IC_SENTIDO_PAD, CD_DISPOSITIVO_PAD, TP_EVENTO_PAD, TS_EVENTO_PAD, TS_CADASTRO_PAD) "
                          "VALUES (2, 'OK', 1, 'E', 'X', 'ON', NOW(), NOW())"));
        QCOMPARE(text(db, "SELECT ID_PESSOA_PAD FROM PASSAGEM_DIVERSOS WHERE ID_CODIGO_EQP_PAD = 2"), QString("<NULL>"));
        QCOMPARE(text(db, "SELECT COUNT(*) FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND "
                          "IS_NULLABLE = 'YES' AND (COLUMN_DEFAULT IS NULL OR COLUMN_DEFAULT = 'NULL') AND "
                          "CONCAT(TABLE_NAME, '.', COLUMN_NAME) IN ('cores.TS_ULT_ATU_COR', "
                          "'parametros.NR_TEMPO_EXIBE_MON_PAR', 'parametros.DS_DIR_TEMPORARIO_PAR', "
                          "'equipamentos.IC_PANICO1_EQP')"),
                 QString("4"));
        // Fix 2 touches the listed types only.
        QCOMPARE(text(db, "SELECT GROUP_CONCAT(IC_LIMPA_EQUIPAMENTO_EQT ORDER BY ID_CODIGO_EQT) FROM EQUIPAMENTO_TIPOS"),
                 QString("S,N"));

        // The device passwords come back through the shared routine and are not stored in clear.
        QCOMPARE(lerSenhaParametro(db, SenhaPar::WebEquip), QString("web-ção-1"));
        QCOMPARE(lerSenhaParametro(db, SenhaPar::LocalEquip), QString("730268"));
        QCOMPARE(text(db, "SELECT COUNT(*) FROM PARAMETROS WHERE CD_SENHA_WEB_EQUIP_PAR LIKE '%web%' "
                          "OR CD_SENHA_LOCAL_EQUIP_PAR LIKE '%730268%'"),
                 QString("0"));

        // Indexes, the newer tables' catalogue rows, the menu programs and the critiques.
        QVERIFY(atu.Verificando_Indices("DISPOSITIVOS", "IDX_CD_DISPOSITIVO_DSP"));
        QVERIFY(atu.Verificando_Indices("DISPOSITIVOS", "IDX_PES_DPT"));
        QVERIFY(atu.Verificando_Indices("PESSOA", "IDX_UNI_PES"));
        QVERIFY(atu.Verificando_Indices("VISITANTE", "IDX_NOME_VIS"));
        QVERIFY(!atu.Verificando_Indices("VISITANTE", "idx_nome_vis"));
        // The link indexes with their columns, and the row-number key of the schedule links,
        // whose rows all stay.
        for (const schema::LaterIndex &i : schema::laterIndexes())
            QCOMPARE(text(db, QStringLiteral("SELECT GROUP_CONCAT(COLUMN_NAME ORDER BY SEQ_IN_INDEX) FROM "
                                             "INFORMATION_SCHEMA.STATISTICS WHERE TABLE_SCHEMA = DATABASE() AND "
                                             "TABLE_NAME = '%1' AND INDEX_NAME = '%2'")
                                  .arg(i.table, i.name)),
                     i.columns.join(','));
        QCOMPARE(text(db, "SELECT GROUP_CONCAT(TABLE_NAME, '.', COLUMN_NAME ORDER BY TABLE_NAME) FROM "
                          "INFORMATION_SCHEMA.STATISTICS WHERE TABLE_SCHEMA = DATABASE() AND INDEX_NAME = 'PRIMARY' "
                          "AND TABLE_NAME IN ('GRUPO_HORARIOS_HORARIOS', 'WORK_TABLE')"),
                 QString("grupo_horarios_horarios.ID_LINHA_GHH,work_table.ID_LINHA_WTB"));
        QCOMPARE(text(db, "SELECT COUNT(*) FROM GRUPO_HORARIOS_HORARIOS WHERE ID_CODIGO_GRH_GHH = 2"), QString("2"));
        QCOMPARE(text(db, "SELECT COUNT(*) FROM EQUIPAMENTO_DISPOSITIVO_TIPOS"), QString("28"));
        QCOMPARE(text(db, "SELECT COUNT(*) FROM WORK_TABLE"), QString("1"));
        QCOMPARE(text(db, "SELECT COUNT(*) FROM PROGRAMA WHERE CD_USU_ULT_ATU_PRO = 7"), QString("30"));
        QCOMPARE(text(db, "SELECT CONCAT(CD_MENU_PRO, '|', NR_ORDEM_MENU_PRO, '|', IC_PERMISSAO_PRO, IC_INCLUIR_PRO, "
                          "IC_LISTAR_PRO) FROM PROGRAMA WHERE CD_BOTAO_MENU_PRO = 'btnGeracaoCSV'"),
                 QString("Relatórios|1|TrueFalseFalse"));
        QCOMPARE(text(db, "SELECT GROUP_CONCAT(CONCAT(SG_CRITICA_CRT, DS_CRITICA_CRT, IC_LIB_ACESSO_CRT, "
                          "CD_COR_AVISO_CRT, TP_PASSAGEM_CRT) ORDER BY SG_CRITICA_CRT) FROM CRITICAS"),
                 QString("APACESSO PROIBIDON2P,BVBOTOEIRA VIRTUALS4D"));

        // Numbering of the newer tables that other code relies on.
        QCOMPARE(text(db, "SELECT GROUP_CONCAT(AUTO_INCREMENT ORDER BY TABLE_NAME) FROM INFORMATION_SCHEMA.TABLES "
                          "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME IN ('GRUPO_HORARIOS', 'VISITANTE')"),
                 QString("2,50001"));

        // A second run changes nothing but the work table, which gains a row; an operator's
        // own texts on an existing menu program stay.
        QVERIFY(tdb->exec("UPDATE PROGRAMA SET DS_PROGRAMA_PRO = 'MEU TEXTO' WHERE CD_BOTAO_MENU_PRO = 'btnCores'"));
        const auto before = snapshot(db);
        Mensagens::startRecording();
        AtualizacaoSistema again(db, 9);
        QVERIFY(again.btnAtualizarClick());
        QCOMPARE(Mensagens::recorded(),
                 QStringList({"Confirma a execução desta operação?", "Atualização realizada!"}));
        const auto after = snapshot(db);
        QCOMPARE(after.keys(), before.keys());
        for (const QString &table : before.keys()) {
            if (table != "WORK_TABLE")
                QVERIFY2(after[table] == before[table], qPrintable(table));
        }
        QCOMPARE(text(db, "SELECT COUNT(*) FROM WORK_TABLE"), QString("2"));
    }

    // "No" and a closed connection change nothing.
    void declinedOrNotConnected()
    {
        test::TestDatabase tdb("upg_closed");
        QVERIFY2(tdb.ok(), qPrintable(tdb.error()));
        Mensagens::setAnswers({false});
        AtualizacaoSistema atu(tdb.db());
        QVERIFY(!atu.btnAtualizarClick());
        QCOMPARE(Mensagens::recorded(), QStringList({"Confirma a execução desta operação?"}));
        QCOMPARE(text(tdb.db(), "SELECT COUNT(*) FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_SCHEMA = DATABASE()"),
                 QString("0"));

        Mensagens::startRecording();
        QSqlDatabase closed = QSqlDatabase::addDatabase("QODBC", "upg_never_open");
        {
            AtualizacaoSistema off(closed);
            QVERIFY(!off.btnAtualizarClick());
        }
        closed = QSqlDatabase();
        QSqlDatabase::removeDatabase("upg_never_open");
        QCOMPARE(Mensagens::recorded(), QStringList({"Confirma a execução desta operação?", "Banco não conectado!"}));
    }

    // A column that cannot be added ends step 3 there: nothing after it is added and the stamp
    // stays as it was, also when the stamp column itself was added earlier in the same run.
    // Once the cause is gone, the next run completes.
    void failingColumnLeavesStampOld_data()
    {
        QTest::addColumn<QString>("stampBefore");
        QTest::newRow("stamp column missing") << QString();
        QTest::newRow("stamp of an earlier release") << QString("1.23.9");
    }
    void failingColumnLeavesStampOld()
    {
        QFETCH(QString, stampBefore);
        auto tdb = olderDatabase("upg_fail");
        QVERIFY2(tdb->ok(), qPrintable(tdb->error()));
        QSqlDatabase db = tdb->db();
        if (!stampBefore.isEmpty()) {
            QVERIFY(tdb->exec("ALTER TABLE PARAMETROS ADD CD_ULT_VERSAO_ATUA_PAR VARCHAR(10) DEFAULT NULL"));
            QVERIFY(tdb->exec("UPDATE PARAMETROS SET CD_ULT_VERSAO_ATUA_PAR = '" + stampBefore + "'"));
        }
        QVERIFY(tdb->exec("DROP TABLE RTSPPHOTOSTATION"));

        AtualizacaoSistema atu(db);
        QVERIFY(!atu.executar());
        QVERIFY(!atu.versaoGravada());
        QCOMPARE(atu.falhas().size(), 1);
        QVERIFY2(atu.falhas().first().startsWith("Erro bVCDe#\nALTER TABLE `RTSPPHOTOSTATION` ADD `CD_STATUS_RTS`"),
                 qPrintable(atu.falhas().first()));
        QCOMPARE(Mensagens::recorded(), atu.falhas());
        QCOMPARE(text(db, "SELECT CD_ULT_VERSAO_ATUA_PAR FROM PARAMETROS"),
                 stampBefore.isEmpty() ? QString("<NULL>") : stampBefore);
        QVERIFY(AtualizacaoSistema::ColunaExiste(db, "VISITANTE_TIPOS", "TS_ULT_ATU_VTP"));   // call 83
        QVERIFY(!AtualizacaoSistema::ColunaExiste(db, "PARAMETROS", "IC_IMPRIMIR_LGPD_PAR")); // call 87
        QCOMPARE(text(db, "SELECT COUNT(*) FROM PROGRAMA"), QString("0"));
        // Step 4 still ran.
        QCOMPARE(text(db, "SELECT COUNT(*) FROM CRITICAS"), QString("2"));

        QVERIFY(tdb->exec(schema::createStatement("RTSPPHOTOSTATION", schema::Level::Base)));
        Mensagens::startRecording();
        AtualizacaoSistema again(db);
        QVERIFY2(again.executar(), qPrintable(again.falhas().join(" | ")));
        QCOMPARE(text(db, "SELECT CD_ULT_VERSAO_ATUA_PAR FROM PARAMETROS"), QString("1.24.1"));
        QCOMPARE(text(db, "SELECT IC_IMPRIMIR_LGPD_PAR FROM PARAMETROS"), QString("N"));
    }

    // The existence check looks at the current database only: another database on the same
    // server that still holds the dropped notice column does not send fix 1 to drop it again.
    void otherDatabaseDoesNotMisleadFix()
    {
        auto tdb = olderDatabase("upg_main");
        QVERIFY2(tdb->ok(), qPrintable(tdb->error()));
        test::TestDatabase other("upg_other");
        QVERIFY2(other.ok(), qPrintable(other.error()));
        QVERIFY(other.exec("CREATE TABLE VISITANTE_AVISOS (ID_CODIGO_VIA INT, ID_CODIGO_UNI_VIA INT)"));

        AtualizacaoSistema atu(tdb->db());
        QVERIFY2(atu.executar(), qPrintable(atu.falhas().join(" | ")));
        QVERIFY(!AtualizacaoSistema::ColunaExiste(tdb->db(), "VISITANTE_AVISOS", "ID_CODIGO_UNI_VIA"));
        QVERIFY(AtualizacaoSistema::ColunaExiste(other.db(), "VISITANTE_AVISOS", "ID_CODIGO_UNI_VIA"));

        Mensagens::startRecording();
        AtualizacaoSistema again(tdb->db());
        QVERIFY2(again.executar(), qPrintable(again.falhas().join(" | ")));
        QVERIFY(Mensagens::recorded().isEmpty());
        QVERIFY(AtualizacaoSistema::ColunaExiste(other.db(), "VISITANTE_AVISOS", "ID_CODIGO_UNI_VIA"));
    }

    // A device password an earlier release kept in clear is encrypted in place; the shared
    // routine refuses columns outside its list and gives nothing under another key.
    void clearDevicePasswordIsEncrypted()
    {
        auto tdb = olderDatabase("upg_clear");
        QVERIFY2(tdb->ok(), qPrintable(tdb->error()));
        QSqlDatabase db = tdb->db();
        QVERIFY(tdb->exec("ALTER TABLE PARAMETROS ADD CD_SENHA_WEB_EQUIP_PAR VARCHAR(20) DEFAULT NULL"));
        QVERIFY(tdb->exec("UPDATE PARAMETROS SET CD_SENHA_WEB_EQUIP_PAR = 'antiga-123'"));

        AtualizacaoSistema atu(db);
        QVERIFY2(atu.executar(), qPrintable(atu.falhas().join(" | ")));
        QCOMPARE(text(db, "SELECT DATA_TYPE FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                          "AND TABLE_NAME = 'PARAMETROS' AND COLUMN_NAME = 'CD_SENHA_WEB_EQUIP_PAR'"),
                 QString("varbinary"));
        QCOMPARE(lerSenhaParametro(db, SenhaPar::WebEquip), QString("antiga-123"));
        QCOMPARE(text(db, "SELECT COUNT(*) FROM PARAMETROS WHERE CD_SENHA_WEB_EQUIP_PAR LIKE '%antiga%'"),
                 QString("0"));

        QVERIFY(gravarSenhaParametro(db, SenhaPar::LocalEquip, "nova'\"\\"));
        QCOMPARE(lerSenhaParametro(db, SenhaPar::LocalEquip), QString("nova'\"\\"));
        bool ok = true;
        QCOMPARE(lerSenhaParametro(db, "DS_PARAMETRO_PAR", &ok), QString());
        QVERIFY(!ok);
        QVERIFY(!gravarSenhaParametro(db, "DS_PARAMETRO_PAR", "x"));
        QVERIFY(setInstallSetting(Instalacao::ChaveEmail, "OUTRA-CHAVE"));
        QCOMPARE(lerSenhaParametro(db, SenhaPar::LocalEquip, &ok), QString());
        QVERIFY(ok);
        QVERIFY(setInstallSetting(Instalacao::ChaveEmail, "CHAVE-DE-TESTE"));
    }
};

QTEST_GUILESS_MAIN(TstUpgrade)
#include "tst_upgrade.moc"
