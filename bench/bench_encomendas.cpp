// The parcel screen over 50,000 parcels of 10,000 people: the time from opening the screen to
// its list shown; then the WhatsApp pending run over 500 parcels against the stand-in gateway:
// notices per second and the longest stall of the window's event loop during the run.
//
// Runs on the private test server, reached through the test data source:
//   VELMOR_STATE=<build>/testdb VELMOR_DSN=VelmorTest scripts/db.sh start
//   ODBCSYSINI=<build>/testdb/odbc ODBCINI=<build>/testdb/odbc/odbc.ini VELMOR_TEST_DSN=VelmorTest
//   QT_QPA_PLATFORM=offscreen <build>/bin/bench_encomendas [parcels] [people] [pending]   (with those variables set)
#include "InstallSettings.h"
#include "LoaderCenario.h"
#include "Mensagem.h"
#include "Paths.h"
#include "ShellFixture.h"
#include "TCadEncomenda.h"
#include "WhatsAppSim.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

using namespace velmor;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int encomendas = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 50000;
    const int pessoas = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 10000;
    const int pendentes = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 500;
    QTemporaryDir home, programa;
    if (qEnvironmentVariableIsEmpty("VELMOR_HOME"))
        qputenv("VELMOR_HOME", home.path().toUtf8());
    Mensagens::startRecording();

    test::LoaderCenario c(QStringLiteral("encbench"));
    if (!c.ok() || !c.limpar() || !c.sql(QStringLiteral("DELETE FROM ENCOMENDAS")) || !c.sql(QStringLiteral("DELETE FROM ENCOMENDA_AVISOS"))) {
        std::fprintf(stderr, "cenário: %s\n", qPrintable(c.erro()));
        return 1;
    }
    {
        QSqlQuery chave(c.banco().db());
        chave.prepare(QStringLiteral("SET @chave_pessoal = ?"));
        chave.addBindValue(installSetting(Instalacao::ChaveDadosPessoais));
        if (!chave.exec())
            return 1;
    }
    c.sql(QStringLiteral("INSERT INTO ENCOMENDA_TIPOS (ID_CODIGO_ECT, DS_TIPO_ENCOMENDA_ECT, CD_STATUS_ECT) VALUES (1, 'CAIXA', 'ATIVO')"));
    // Units of four people, every person with a mobile phone.
    for (int base = 0; base < pessoas; base += 1000) {
        QStringList u, p, d;
        for (int i = base; i < qMin(pessoas, base + 1000); ++i) {
            const int id = 1000 + i;
            if (i % 4 == 0)
                u << QStringLiteral("(%1, '%2', 'T%3', 'ATIVO')").arg(100 + i / 4).arg(i / 4 % 400 + 1).arg(i / 1600);
            p << QStringLiteral("(%1, %2, 'PESSOA %1', 'ATIVO', 'C')").arg(id).arg(100 + i / 4);
            d << QStringLiteral("(%1, AES_ENCRYPT('(11) 9%2', @chave_pessoal))").arg(id).arg(10000000 + i);
        }
        if ((!u.isEmpty()
             && !c.sql(QStringLiteral("INSERT INTO UNIDADES (ID_CODIGO_UNI, CD_UNIDADE1_UNI, CD_UNIDADE2_UNI, CD_STATUS_UNI) VALUES ")
                       + u.join(QLatin1Char(','))))
            || !c.sql(QStringLiteral("INSERT INTO PESSOA (ID_CODIGO_PES, ID_CODIGO_UNI_PES, NM_PESSOA_PES, CD_STATUS_PES, CD_TIPO_PES) "
                                     "VALUES ")
                      + p.join(QLatin1Char(',')))
            || !c.sql(QStringLiteral("INSERT INTO PESSOA_CRYP (ID_CODIGO_PSC, NR_TELEFONE_CEL_PSC) VALUES ") + d.join(QLatin1Char(','))))
            return 1;
    }
    // The last `pendentes` parcels wait; the others were handed over or notified.
    const QStringList outros{QStringLiteral("ENTREGUE"), QStringLiteral("WPP"), QStringLiteral("E-MAIL")};
    for (int base = 0; base < encomendas; base += 2000) {
        QStringList e;
        for (int i = base; i < qMin(encomendas, base + 2000); ++i)
            e << QStringLiteral("(%1, %2, 1, 'BR%1', 'R%1', 'O MESMO', '%3', NOW())")
                     .arg(1 + i)
                     .arg(1000 + i % pessoas)
                     .arg(i >= encomendas - pendentes ? QStringLiteral("PENDENTE") : outros.at(i % 3));
        if (!c.sql(QStringLiteral("INSERT INTO ENCOMENDAS (ID_CODIGO_ENC, ID_CODIGO_PES_ENC, ID_CODIGO_ECT_ENC, CD_ENCOMENDA_ENC, "
                                  "CD_RETIRADA_ENC, DS_DESTINADO_PARA_ENC, CD_STATUS_ENC, TS_CADASTRO_ENC) VALUES ")
                   + e.join(QLatin1Char(','))))
            return 1;
    }

    sim::WhatsAppSim gateway;
    if (!gateway.listen(QHostAddress(QStringLiteral("127.0.0.43"))))
        return 1;
    c.sql(QStringLiteral("UPDATE PARAMETROS SET CD_IP_WA_PAR = '127.0.0.43', CD_PORTA_WA_PAR = '%1'").arg(gateway.port()));

    setProgramDirOverride(programa.path());
    if (!test::ShellStation::writeConfigIn(programa.path(), c.banco().dataSource()))
        return 1;
    TVelmorForm form(test::ShellStation::temposCurtos());
    if (!form.iniciar())
        return 1;
    form.show();
    VelmorMain::auxUsuario = 1;
    VelmorMain::auxGrupoUsu = 1;

    // The window's event loop: the longest gap between ticks of a 5 ms timer while it runs.
    QElapsedTimer relogio;
    relogio.start();
    qint64 anterior = 0, maiorParada = 0;
    QTimer pulso;
    pulso.setInterval(5);
    QObject::connect(&pulso, &QTimer::timeout, [&] {
        const qint64 agora = relogio.nsecsElapsed();
        if (anterior)
            maiorParada = qMax(maiorParada, agora - anterior);
        anterior = agora;
    });
    auto medir = [&] {
        anterior = maiorParada = 0;
        pulso.start();
    };
    auto parada = [&] {
        pulso.stop();
        return maiorParada / 1e6;
    };

    QElapsedTimer t;
    t.start();
    form.abrirJanela(26);
    auto *tela = qobject_cast<TCadEncomenda *>(form.janela(26));
    if (!tela)
        return 1;
    QCoreApplication::processEvents();
    const double abrir = t.nsecsElapsed() / 1e6;
    const int primeiras = tela->linhas();
    // The rest of the list arrives in pages while the window stays free; the run below starts
    // from the whole list, as an operator would.
    medir();
    while (tela->lendo())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double todas = t.nsecsElapsed() / 1e6;
    const double paradaLeitura = parada();
    std::printf("encomendas: %d de %d pessoas; lista mostrada: %d linhas em %.0f ms; todas as %d linhas em %.0f ms, maior "
                "parada do laço de eventos enquanto chegam: %.1f ms\n",
                encomendas, pessoas, primeiras, abrir, tela->linhas(), todas, paradaLeitura);

    t.restart();
    // The run starts by reloading the list with the pending parcels: the press itself, then
    // the run with the reload measured as part of it.
    medir();
    QElapsedTimer recarga;
    recarga.start();
    tela->btnWppPendentes()->click();
    const double msRecarga = recarga.nsecsElapsed() / 1e6;
    while (tela->enviando())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double segundos = t.nsecsElapsed() / 1e9;
    const double paradaAvisos = parada();
    int entregues = 0;
    for (const auto &l : std::as_const(gateway.entregues))
        entregues += int(l.size());
    std::printf("WhatsApp pendentes: %d avisos em %.2f s (%.0f avisos/s); o botão: %.0f ms; maior parada do laço de "
                "eventos durante a recarga e os avisos: %.1f ms\n",
                entregues, segundos, entregues / segundos, msRecarga, paradaAvisos);
    std::printf("mensagem final: %s\n", qPrintable(Mensagens::recorded().value(Mensagens::recorded().size() - 1)));
    return 0;
}
