// The credential and distribution screens over 10,000 people, 20 equipment and 200,000
// distribution rows: the credential screen's unfiltered consult, the pending-list read of one
// person, and the unfiltered distribution query (time until its first rows are shown, time until
// its whole list has been read, longest wait of the event loop meanwhile), with the peak memory of
// the process.
//
// Runs on the private test server, reached through the test data source:
//   VELMOR_STATE=<build>/testdb VELMOR_DSN=VelmorTest scripts/db.sh start
//   ODBCSYSINI=<build>/testdb/odbc ODBCINI=<build>/testdb/odbc/odbc.ini VELMOR_TEST_DSN=VelmorTest
//   QT_QPA_PLATFORM=offscreen <build>/bin/bench_dispositivos [people]   (with those variables set)
#include "Distribuicao.h"
#include "LoaderCenario.h"
#include "Mensagem.h"
#include "ModeloLotes.h"
#include "Paths.h"
#include "ShellFixture.h"
#include "TCadDispositivos.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTableView>
#include <QTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace velmor;

namespace {
long picoKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.startsWith("VmHWM:"))
            return l.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}
double mediana(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int pessoas = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    const int equipamentos = 20;
    QTemporaryDir home, programa;
    if (qEnvironmentVariableIsEmpty("VELMOR_HOME"))
        qputenv("VELMOR_HOME", home.path().toUtf8());
    Mensagens::startRecording();

    test::LoaderCenario c(QStringLiteral("dispbench"));
    if (!c.ok() || !c.limpar()) {
        std::fprintf(stderr, "cenário: %s\n", qPrintable(c.erro()));
        return 1;
    }
    c.sql(QStringLiteral("SET SESSION sql_mode = 'NO_ENGINE_SUBSTITUTION'"));
    for (int base = 0; base < pessoas; base += 1000) {
        QStringList p, d;
        for (int i = base; i < qMin(pessoas, base + 1000); ++i) {
            const int id = 1000 + i;
            p << QStringLiteral("(%1, 1, 1, 1, 'PESSOA %1', 'ATIVO', 'C')").arg(id);
            d << QStringLiteral("(%1, %1, 1, 0, '%2', 'ATIVO', 'S')").arg(id).arg(100000 + i);
        }
        if (!c.sql(QStringLiteral("INSERT INTO PESSOA (ID_CODIGO_PES, ID_CODIGO_UNI_PES, ID_CODIGO_ROT_PES, ID_CODIGO_GRH_PES, "
                                  "NM_PESSOA_PES, CD_STATUS_PES, CD_TIPO_PES) VALUES ")
                   + p.join(QLatin1Char(',')))
            || !c.sql(QStringLiteral("INSERT INTO DISPOSITIVOS (ID_CODIGO_DSP, ID_CODIGO_PES_DSP, ID_CODIGO_DPT_DSP, "
                                     "ID_CODIGO_VEI_DSP, CD_DISPOSITIVO_DSP, CD_STATUS_DSP, IC_ATUAL_DIST_DSP) VALUES ")
                      + d.join(QLatin1Char(','))))
            return 1;
    }
    for (int e = 1; e <= equipamentos; ++e)
        if (!c.equipamento(e, 8, QStringLiteral("127.0.0.%1").arg(100 + e), 80))
            return 1;
    if (!c.sql(QStringLiteral("INSERT INTO DISTRIBUICAO_DISP_EQUIP (ID_CODIGO_DSP_DDE, ID_CODIGO_EQP_DDE, CD_STATUS_DDE, "
                              "IC_INCLUSAO_DDE, IC_EXCLUSAO_DDE, IC_EM_ROTA_DDE, TS_INCLUSAO_DDE) SELECT D.ID_CODIGO_DSP, "
                              "E.ID_CODIGO_EQP, 'ATIVO', 'S', 'N', 'S', NOW() FROM DISPOSITIVOS D CROSS JOIN EQUIPAMENTOS E")))
        return 1;
    std::printf("pessoas: %d, equipamentos: %d, linhas de distribuição: %s\n", pessoas, equipamentos,
                qPrintable(c.valor(QStringLiteral("SELECT COUNT(*) FROM DISTRIBUICAO_DISP_EQUIP"))));

    setProgramDirOverride(programa.path());
    if (!test::ShellStation::writeConfigIn(programa.path(), c.banco().dataSource()))
        return 1;
    TVelmorForm form(test::ShellStation::temposCurtos());
    if (!form.iniciar())
        return 1;
    form.show();
    VelmorMain::auxUsuario = 1;
    VelmorMain::auxGrupoUsu = 1;
    const long antes = picoKb();

    form.abrirJanela(15);
    auto *tela = qobject_cast<TCadDispositivos *>(form.janela(15));
    if (!tela)
        return 1;
    QList<double> consultas, pendentes;
    for (int r = 0; r < 5; ++r) {
        QElapsedTimer t;
        t.start();
        tela->Executar();
        consultas << t.nsecsElapsed() / 1e6;
    }
    std::printf("consulta de pessoas (dispositivos): %d pessoas, mediana %.1f ms\n", tela->pessoas()->rowCount(),
                mediana(consultas));
    for (int i = 0; i < 50; ++i) {
        tela->setPessoaAtual((i * 197) % tela->pessoas()->rowCount());
        QElapsedTimer t;
        t.start();
        tela->recarregarPendentes(true);
        pendentes << t.nsecsElapsed() / 1e6;
    }
    std::printf("lista de pendentes de uma pessoa: %d linhas, mediana %.2f ms (50 vezes)\n", tela->pendentes()->rowCount(),
                mediana(pendentes));
    form.FechaJanelas(15);
    QTest::qWait(400);

    QElapsedTimer t;
    t.start();
    form.abrirJanela(24);
    auto *dist = qobject_cast<TConsulta_F_Distribuicao *>(form.janela(24));
    if (!dist)
        return 1;
    QCoreApplication::processEvents();
    const double primeiras = t.nsecsElapsed() / 1e6;
    const int linhasPrimeiras = dist->linhas();
    // The rest arrives while the event loop runs; a 10 ms ticker shows how long it ever waited.
    qint64 ultimo = t.nsecsElapsed(), maiorEspera = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 agora = t.nsecsElapsed();
        maiorEspera = qMax(maiorEspera, agora - ultimo);
        ultimo = agora;
    });
    ticker.start();
    auto *modelo = qobject_cast<ModeloLotes *>(dist->grade()->model());
    if (modelo && !modelo->completo()) {
        QEventLoop espera;
        QObject::connect(modelo, &ModeloLotes::lidas, &espera, [&](int, bool fim) {
            if (fim)
                espera.quit();
        });
        espera.exec();
    }
    ticker.stop();
    const double todas = t.nsecsElapsed() / 1e6;
    std::printf("consulta de distribuição sem filtro: primeiras %d linhas na tela em %.0f ms; lista inteira (%d linhas, "
                "Qtde %s) em %.0f ms; maior espera do laço de eventos %.0f ms\n",
                linhasPrimeiras, primeiras, dist->linhas(), qPrintable(dist->lbQtde()->text()), todas, maiorEspera / 1e6);
    std::printf("memória: pico %ld kB (antes das telas %ld kB)\n", picoKb(), antes);
    return 0;
}
