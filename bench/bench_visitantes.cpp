// The visitor screen's reads that the gatehouse runs all day, with 1,000 and with 100,000 visits
// stored (50 of them arriving today): "Dentro", "Hoje", the quick search over today and the
// document pass of a returning visitor. They read by index, so the times should not grow with
// the table. Each figure is the median of 15 runs.
//
// Runs on the private test server, reached through the test data source:
//   VELMOR_STATE=<build>/testdb VELMOR_DSN=VelmorTest scripts/db.sh start
//   ODBCSYSINI=<build>/testdb/odbc ODBCINI=<build>/testdb/odbc/odbc.ini VELMOR_TEST_DSN=VelmorTest
//   QT_QPA_PLATFORM=offscreen <build>/bin/bench_visitantes     (with those variables set)
#include "Mensagem.h"
#include "RegrasVisita.h"
#include "ShellFixture.h"
#include "TCadVisitante.h"
#include "TConsVisitanteRapida.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace velmor;

namespace {
double mediana(const std::function<void()> &f)
{
    QList<double> t;
    for (int i = 0; i < 15; ++i) {
        QElapsedTimer e;
        e.start();
        f();
        t << e.nsecsElapsed() / 1e6;
    }
    std::sort(t.begin(), t.end());
    return t.at(t.size() / 2);
}

// Visits up to `total`: all but the last 50 arrived on earlier days and have ended.
bool encher(test::ShellStation &st, int desde, int total)
{
    for (int base = desde; base < total; base += 2000) {
        QStringList v;
        for (int i = base; i < qMin(total, base + 2000); ++i) {
            const bool hoje = i >= total - 50;
            const QString chegada = hoje ? QStringLiteral("CURDATE() + INTERVAL 1 HOUR")
                                         : QStringLiteral("CURDATE() - INTERVAL %1 HOUR").arg(24 + i % 8000);
            v << QStringLiteral("(%1, 1, 1, 1, 1, 1, 0, '%2', '1', '%3', 'VISITANTE %1', 'MORADOR', 'DOC%4', 'RG', %5, "
                                "%5 + INTERVAL 12 HOUR, %6, 'P%7', 1, NOW(), 1, NOW())")
                     .arg(60001 + i)
                     .arg(hoje ? QString::number(10000000 + i) : QStringLiteral("0"))
                     .arg(hoje ? QStringLiteral("ATIVO") : QStringLiteral("INATIVO"))
                     .arg(i % 30000)
                     .arg(chegada)
                     .arg(hoje ? QStringLiteral("NULL") : chegada + QStringLiteral(" + INTERVAL 2 HOUR"))
                     .arg(i % 5000);
        }
        if (!st.database().exec(QStringLiteral(
                "INSERT INTO VISITANTE (ID_CODIGO_VIS, ID_CODIGO_UNI_VIS, ID_CODIGO_ROT_VIS, ID_CODIGO_GRH_VIS, ID_CODIGO_VTP_VIS, "
                "ID_CODIGO_VOR_VIS, ID_CODIGO_FOTO_VIS, CD_DISP_ACESSO_VIS, TP_DISP_ACESSO_VIS, CD_STATUS_VIS, NM_VISITANTE_VIS, "
                "NM_NOME_AUTORIZOU_VIS, CD_DOCUMENTO_VIS, TP_DOCUMENTO_VIS, TS_CHEGADA_VIS, TS_EXPIRA_VIS, TS_SAIDA_VIS, "
                "CD_PLACA_VEIC_VIS, CD_USU_CAD_VIS, TS_CADASTRO_VIS, CD_USU_ULT_ATU_VIS, TS_ULT_ATU_VIS) VALUES ")
                                + v.join(QLatin1Char(','))))
            return false;
    }
    return true;
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir home;
    if (qEnvironmentVariableIsEmpty("VELMOR_HOME"))
        qputenv("VELMOR_HOME", home.path().toUtf8());
    Mensagens::startRecording();
    test::ShellStation st(QStringLiteral("visbench"));
    if (!st.ok() || !st.start()) {
        std::fprintf(stderr, "station: %s\n", qPrintable(st.error()));
        return 1;
    }
    VelmorMain::auxUsuario = 5;
    VelmorMain::auxGrupoUsu = 1;
    st.database().exec(QStringLiteral("SET SESSION sql_mode = 'NO_ENGINE_SUBSTITUTION'"));
    st.database().exec(QStringLiteral("INSERT INTO UNIDADES (ID_CODIGO_UNI, CD_UNIDADE1_UNI, CD_UNIDADE2_UNI, CD_STATUS_UNI, "
                                      "QT_VAGAS_UNI) VALUES (1, '101', 'A', 'ATIVO', 1)"));
    std::printf("%-10s %10s %10s %12s %14s\n", "visits", "Dentro ms", "Hoje ms", "rápida ms", "documento ms");
    int feitas = 0;
    for (int total : {1000, 100000}) {
        if (!encher(st, feitas, total))
            return 1;
        // Every size keeps its last 50 arrivals today; the earlier sizes' are moved back.
        st.database().exec(QStringLiteral("UPDATE VISITANTE SET TS_CHEGADA_VIS = CURDATE() - INTERVAL 30 DAY, CD_STATUS_VIS = "
                                          "'INATIVO', TS_SAIDA_VIS = CURDATE() - INTERVAL 29 DAY WHERE ID_CODIGO_VIS < %1")
                               .arg(60001 + total - 50));
        st.database().exec(QStringLiteral("ANALYZE TABLE VISITANTE"));
        feitas = total;
        st.form()->Parametros();
        TCadVisitante v(TCadVisitante::temposPadrao(), nullptr);
        TCons_F_VisitanteRapida r;
        const QString hoje = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
        r.edtDe()->setText(hoje);
        r.edtAte()->setText(hoje);
        const double dentro = mediana([&] { v.Dentro(); });
        const int nDentro = v.linhas();
        const double todos = mediana([&] { v.Hoje(); });
        const double rapida = mediana([&] { r.Consultar(); });
        DadosVisita dados(st.form()->dbConexao());
        const double doc = mediana([&] {
            PassagemDocumento::passar(dados, QStringLiteral("DOC777"), QStringLiteral("RG"), 0, QString(), 0, true);
        });
        std::printf("%-10d %10.2f %10.2f %12.2f %14.2f   (%d open today, %d in the quick search)\n", total, dentro, todos,
                    rapida, doc, nDentro, r.linhas());
    }
    return 0;
}
