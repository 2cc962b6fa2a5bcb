// The legacy import over 10,000 people and 100,000 visitors: the time and rate of each step
// (units, catalogues, people, personal data, visitors) and the peak memory of the process.
//
// Runs on the private test server, reached through the test data source:
//   VELMOR_STATE=<build>/testdb VELMOR_DSN=VelmorTest scripts/db.sh start
//   ODBCSYSINI=<build>/testdb/odbc ODBCINI=<build>/testdb/odbc/odbc.ini VELMOR_TEST_DSN=VelmorTest
//   QT_QPA_PLATFORM=offscreen <build>/bin/bench_importacao_ordal [people] [visitors]   (with those variables set)
#include "ImportacaoOrdal.h"
#include "InstallSettings.h"
#include "NewDatabase.h"
#include "PicoMemoria.h"
#include "TestDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

using namespace velmor;

namespace {
// Inserts rows in batches of 2,000: linha(i) gives the values of row i.
bool emLotes(test::TestDatabase &db, const QString &inicio, int n, const std::function<QString(int)> &linha)
{
    for (int base = 0; base < n; base += 2000) {
        QStringList v;
        for (int i = base; i < qMin(n, base + 2000); ++i)
            v << linha(i);
        QString erro;
        if (!db.exec(inicio + v.join(QLatin1Char(',')), &erro)) {
            std::fprintf(stderr, "fixture: %s\n", qPrintable(erro));
            return false;
        }
    }
    return true;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int pessoas = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    const int visitantes = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 100000;
    QTemporaryDir home;
    qputenv("VELMOR_HOME", home.path().toUtf8());

    test::TestDatabase velmor(QStringLiteral("bench_ordal"));
    test::TestDatabase legado(QStringLiteral("bench_ordal_legado"));
    QString erro;
    if (!velmor.ok() || !legado.ok() || !schema::createNewDatabase(velmor.db(), QStringLiteral("Bench#2024"), &erro)) {
        std::fprintf(stderr, "databases: %s %s %s\n", qPrintable(velmor.error()), qPrintable(legado.error()), qPrintable(erro));
        return 1;
    }
    const QStringList tabelas = {
        "CREATE TABLE GRUPO_HORARIO (CD_HORARIO_GHR VARCHAR(10))",
        "INSERT INTO GRUPO_HORARIO VALUES ('G1'), ('G2')",
        "CREATE TABLE DEP_TURMA (CD_DEP_TURMA_DPT INT, DS_DEP_TURMA_DPT VARCHAR(40))",
        "INSERT INTO DEP_TURMA VALUES (1, 'TORRE A'), (2, 'TORRE B')",
        "CREATE TABLE Desc_Parentesco (CD_PARENTESCO_PTC VARCHAR(20))",
        "INSERT INTO Desc_Parentesco VALUES ('FILHO')",
        "CREATE TABLE PESSOA (ID_CODIGO_PES INT, CD_PESSOA_PES VARCHAR(7), NR_SALA_APT_PES VARCHAR(10), CD_BLOCO_PES VARCHAR(10), "
        "CD_QUADRA_PES VARCHAR(10), CD_STATUS_PES VARCHAR(10), CD_DEPTO_PES INT, CD_GRUPO_HR_PES VARCHAR(10), "
        "CD_PARENTESCO_PES VARCHAR(20), DS_NOME_PES VARCHAR(60), DS_OBS_PES VARCHAR(100), DS_MENSAGEM_PES VARCHAR(100), "
        "IC_CADASTRO_PES VARCHAR(6), DT_VALIDA_DE_PES DATETIME NULL, DT_VALIDA_ATE_PES DATETIME NULL, DS_EMAIL_PES VARCHAR(100), "
        "NR_TELEFONE_PES VARCHAR(20), NR_TELEFONE_CEL_PES VARCHAR(20), CD_CPF_PES VARCHAR(11), NR_RG_PES VARCHAR(20), "
        "DT_NASCER_PES DATE NULL)",
        "CREATE TABLE VISITANTE (CD_PESSOA_PES VARCHAR(10), NR_SALA_APT_PES VARCHAR(10), CD_BLOCO_PES VARCHAR(10), "
        "TP_VISITANTE_PES VARCHAR(2), CD_DEPTO_PES INT, CD_GRUPO_HR_PES VARCHAR(10), DS_VEICULO_PES VARCHAR(30), "
        "CD_CRACHA_PES VARCHAR(20), CD_STATUS_PES VARCHAR(10), DS_NOME_PES VARCHAR(60), DS_FALARCOM_PES VARCHAR(60), "
        "NR_RG_PES VARCHAR(20), NR_TELEFONE_PES VARCHAR(20), TS_ENTRADA_PES DATETIME, TS_VALIDADE_PES DATETIME, "
        "TS_SAIDA_PES DATETIME NULL, CD_PLACA_PES VARCHAR(7), CD_FOTOPES_PES VARCHAR(10), DS_MOTIVO_PES VARCHAR(100), "
        "CD_USU_ULT_ATU_PES INT, TS_ULT_ATU_PES DATETIME)",
    };
    for (const QString &s : tabelas)
        if (!legado.exec(s, &erro)) {
            std::fprintf(stderr, "legacy: %s\n", qPrintable(erro));
            return 1;
        }
    // Four people a unit, 2,500 units in 10 blocks.
    if (!emLotes(legado, QStringLiteral("INSERT INTO PESSOA VALUES "), pessoas, [](int i) {
            return QStringLiteral("(%1, 'P%2', '%3', 'B%4', '', 'ATIVO', %5, 'G%5', '%6', 'PESSOA %1', 'obs', '', 'M', "
                                  "'2024-01-01', '2040-01-01', 'p%1@x.br', '11%1', '119%1', '%7', 'RG%1', '1980-01-01')")
                .arg(i)
                .arg(i, 5, 10, QLatin1Char('0'))
                .arg(i / 4 % 250 + 1)
                .arg(i / 1000)
                .arg(i % 2 + 1)
                .arg(i % 3 ? QString() : QStringLiteral("FILHO"))
                .arg(10000000000LL + i);
        }))
        return 1;
    if (!emLotes(legado, QStringLiteral("INSERT INTO VISITANTE VALUES "), visitantes, [](int i) {
            return QStringLiteral("('V%1', '%2', 'B%3', '%4', %5, 'G%5', 'FIAT', 'C%1', 'ATIVO', 'VISITANTE %1', 'MORADOR', "
                                  "'RG%1', '', '2024-03-01 10:00:00', '2024-03-01 18:00:00', NULL, '', 'V%1', '', 5, "
                                  "'2024-03-01 10:00:00')")
                .arg(i, 6, 10, QLatin1Char('0'))
                .arg(i % 250 + 1)
                .arg(i % 10)
                .arg(i % 3 + 1)
                .arg(i % 2 + 1);
        }))
        return 1;
    std::printf("fixture: %d people, %d visitors; baseline peak %ld MB\n", pessoas, visitantes, picoMemoriaMb());

    ImportacaoOrdal::Opcoes o;
    o.passos = {ImportacaoOrdal::Unidades, ImportacaoOrdal::GrupoHorarios, ImportacaoOrdal::Rotas, ImportacaoOrdal::Parentesco,
                ImportacaoOrdal::Pessoa, ImportacaoOrdal::DadosPessoais, ImportacaoOrdal::Visitantes};
    o.usuario = 1;
    o.chaveDadosPessoais = installSetting(Instalacao::ChaveDadosPessoais);
    o.senhaPadraoPessoa = installSetting(Instalacao::SenhaPadraoPessoa);
    ImportacaoOrdal imp(velmor.connectionName(), {legado.dataSource(), QString(), QString()}, o);
    QElapsedTimer t, total;
    QString passo;
    auto relatar = [&] {
        if (passo.isEmpty())
            return;
        const QString tabela = passo == QLatin1String("Visitantes")       ? QStringLiteral("VISITANTE")
                               : passo == QLatin1String("Pessoa")         ? QStringLiteral("PESSOA")
                               : passo == QLatin1String("Dados Pessoais") ? QStringLiteral("PESSOA_CRYP")
                               : passo == QLatin1String("Unidades")       ? QStringLiteral("UNIDADES")
                                                                          : QString();
        qlonglong n = 0;
        if (!tabela.isEmpty()) {
            QSqlQuery q(velmor.db());
            if (q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + tabela) && q.next())
                n = q.value(0).toLongLong();
        }
        const qint64 ms = t.elapsed();
        std::printf("%-16s %8lld rows %8lld ms %8.0f rows/s  peak %ld MB\n", qPrintable(passo), n,
                    static_cast<long long>(ms), ms > 0 ? n * 1000.0 / double(ms) : 0.0, picoMemoriaMb());
        std::fflush(stdout);
    };
    int linhasLog = 0;
    QObject::connect(&imp, &ImportacaoOrdal::log, [&](const QString &l) {
        if (++linhasLog <= 3)
            std::printf("  log: %s\n", qPrintable(l));
    });
    QObject::connect(&imp, &ImportacaoOrdal::mensagem, [](const QString &m) { std::printf("  message: %s\n", qPrintable(m)); });
    QObject::connect(&imp, &ImportacaoOrdal::passoIniciado, [&](const QString &nome) {
        relatar();
        passo = nome;
        t.restart();
    });
    total.start();
    t.start();
    if (!imp.executar())
        return 1;
    relatar();
    std::printf("total %lld ms, %d log lines\n", static_cast<long long>(total.elapsed()), linhasLog);
    return 0;
}
