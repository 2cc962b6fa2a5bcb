// The exports over 100,000 rows: the visitors' query read off the database, then the CSV, the
// spreadsheet (JSON written and GeraPlanilha run) and the printed listing as a PDF; rows per
// second of each and the peak memory of the process.
//
// Runs on the private test server, reached through the test data source:
//   VELMOR_STATE=<build>/testdb VELMOR_DSN=VelmorTest scripts/db.sh start
//   ODBCSYSINI=<build>/testdb/odbc ODBCINI=<build>/testdb/odbc/odbc.ini VELMOR_TEST_DSN=VelmorTest
//   QT_QPA_PLATFORM=offscreen <build>/bin/bench_exportacao [rows]   (with those variables set)
#include "ConsultasExportacao.h"
#include "Listagens.h"
#include "NewDatabase.h"
#include "PicoMemoria.h"
#include "SaidasExportacao.h"
#include "TestDb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

using namespace velmor;

namespace {
void relatar(const char *fase, qint64 linhas, qint64 ms)
{
    std::printf("%-28s %8lld rows %8lld ms %10.0f rows/s  peak %ld MB\n", fase, static_cast<long long>(linhas),
                static_cast<long long>(ms), ms > 0 ? linhas * 1000.0 / double(ms) : 0.0, picoMemoriaMb());
    std::fflush(stdout);
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int linhas = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    QTemporaryDir home;
    qputenv("VELMOR_HOME", home.path().toUtf8());

    test::TestDatabase banco(QStringLiteral("bench_exportacao"));
    QString erro;
    if (!banco.ok() || !schema::createNewDatabase(banco.db(), QStringLiteral("Bench#2024"), &erro)) {
        std::fprintf(stderr, "database: %s %s\n", qPrintable(banco.error()), qPrintable(erro));
        return 1;
    }
    banco.exec(QStringLiteral("INSERT INTO UNIDADES (ID_CODIGO_UNI, CD_UNIDADE1_UNI, CD_UNIDADE2_UNI, CD_STATUS_UNI, QT_VAGAS_UNI, "
                              "CD_USU_ULT_ATU_UNI, TS_ULT_ATU_UNI) VALUES (11, '101', 'A', 'ATIVO', 0, 1, NOW())"));
    banco.exec(QStringLiteral("INSERT INTO VISITANTE_ORIGEM (ID_CODIGO_VOR, DS_ORIGEM_VOR, CD_USU_CAD_VOR, TS_CADASTRO_VOR) "
                              "VALUES (1, 'PORTARIA', 1, NOW())"));
    for (int base = 0; base < linhas; base += 2000) {
        QStringList v;
        for (int i = base; i < qMin(linhas, base + 2000); ++i)
            v << QStringLiteral("(11, 1, 1, 1, 1, 0, 'C%1', '1', 'ATIVO', 'VISITANTE NUMERO %1 DE UM NOME BEM COMPRIDO', "
                                "'MORADOR', 'D%1', 'RG', NOW() - INTERVAL %2 MINUTE, NOW(), 1, NOW(), 1, NOW())")
                     .arg(i)
                     .arg(i % 50000);
        if (!banco.exec(QStringLiteral("INSERT INTO VISITANTE (ID_CODIGO_UNI_VIS, ID_CODIGO_ROT_VIS, ID_CODIGO_GRH_VIS, "
                                       "ID_CODIGO_VTP_VIS, ID_CODIGO_VOR_VIS, ID_CODIGO_FOTO_VIS, CD_DISP_ACESSO_VIS, "
                                       "TP_DISP_ACESSO_VIS, CD_STATUS_VIS, NM_VISITANTE_VIS, NM_NOME_AUTORIZOU_VIS, "
                                       "CD_DOCUMENTO_VIS, TP_DOCUMENTO_VIS, TS_CHEGADA_VIS, TS_EXPIRA_VIS, CD_USU_CAD_VIS, "
                                       "TS_CADASTRO_VIS, CD_USU_ULT_ATU_VIS, TS_ULT_ATU_VIS) VALUES ")
                        + v.join(QLatin1Char(',')),
                        &erro)) {
            std::fprintf(stderr, "fixture: %s\n", qPrintable(erro));
            return 1;
        }
    }
    std::printf("baseline peak %ld MB\n", picoMemoriaMb());

    const QStringList rotulos = {QStringLiteral("Apto"), QStringLiteral("Bloco"), QStringLiteral("xxxx")};
    QElapsedTimer t;
    t.start();
    const ResultadoPtr r = executarConsultaExportacao(
        banco.connectionName(), ConsultasExportacao(rotulos, QString()).visitantes({}), PaginaExportacao::Visitantes, &erro);
    if (!r) {
        std::fprintf(stderr, "query: %s\n", qPrintable(erro));
        return 1;
    }
    relatar("query (visitors)", r->linhas.size(), t.elapsed());

    QTemporaryDir saida;
    t.restart();
    if (!gravarArquivoPrivado(saida.filePath(QStringLiteral("PESSOA.CSV")), textoCsv(*r), &erro))
        return 1;
    relatar("CSV", r->linhas.size(), t.elapsed());

    t.restart();
    const QString dados = saida.filePath(QStringLiteral("temp_data.json"));
    if (!gravarArquivoPrivado(dados, textoJsonPlanilha(*r), &erro))
        return 1;
    const qint64 json = t.elapsed();
    QProcess gerador;
    gerador.start(GeradorPlanilha::programa(), {QStringLiteral("--file"), dados});
    if (!gerador.waitForFinished(600000) || gerador.exitCode() != 0) {
        std::fprintf(stderr, "GeraPlanilha failed\n");
        return 1;
    }
    relatar("spreadsheet (JSON + xlsx)", r->linhas.size(), t.elapsed());
    std::printf("  of which the JSON %lld ms; xlsx %lld KB\n", static_cast<long long>(json),
                static_cast<long long>(QFileInfo(saida.filePath(QStringLiteral("temp_data.xlsx"))).size() / 1024));

    DefinicaoListagem def;
    listagemDe(PaginaExportacao::Visitantes, rotulos, &def);
    t.restart();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(saida.filePath(QStringLiteral("listagem.pdf")));
    const int paginas = imprimirListagem(&printer, def, *r, QString(), QDate::currentDate());
    relatar("listing (PDF)", r->linhas.size(), t.elapsed());
    std::printf("  %d pages, %lld KB\n", paginas,
                static_cast<long long>(QFileInfo(saida.filePath(QStringLiteral("listagem.pdf"))).size() / 1024));
    return 0;
}
