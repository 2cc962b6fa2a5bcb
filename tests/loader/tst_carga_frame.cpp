// The loader frame in this process, with short intervals and a ping a test decides: the ends
// that depend on a ping, on a start message that is no JSON and on a command time-out.
#include "HikvisionCarga.h"
#include "HikvisionSim.h"
#include "LoaderCenario.h"
#include "NiceCarga.h"

#include <QSignalSpy>
#include <QtTest>

using namespace velmor;
using namespace velmor::carga;
using namespace velmor::sim;
using namespace velmor::test;

static CargaFrame::Tempos rapidos()
{
    CargaFrame::Tempos t;
    t.atualizarMs = 10;
    t.ativaMs = 10;
    t.encerrarMs = 50;
    t.encerrarErroMs = 150;
    t.esperaMs = 40;
    t.watchdogMs = 300;
    t.pausaPessoaMs = 10;
    t.timeoutMs = 400;
    return t;
}

class TstCargaFrame : public QObject {
    Q_OBJECT
    std::unique_ptr<LoaderCenario> c;

    static QStringList textos(const QSignalSpy &s)
    {
        QStringList out;
        for (const auto &a : s)
            out << a.at(0).toString();
        return out;
    }

private slots:
    void initTestCase()
    {
        c = std::make_unique<LoaderCenario>(QStringLiteral("cargaframe"));
        QVERIFY2(c->ok(), qPrintable(c->erro()));
    }
    void init()
    {
        QVERIFY2(c->limpar(), qPrintable(c->erro()));
        QVERIFY(c->sql(QStringLiteral("DELETE FROM EQUIPAMENTO_DISPOSITIVO_TIPOS WHERE ID_CODIGO_EQT_EDT = 14")));
        QVERIFY(c->sql(QStringLiteral("INSERT INTO EQUIPAMENTO_DISPOSITIVO_TIPOS (ID_CODIGO_EQT_EDT, ID_CODIGO_DPT_EDT) "
                                      "VALUES (14, 9)")));
    }
    void cleanupTestCase() { c.reset(); }

    // A terminal that answers no ping is skipped without a request; its rows wait for the next load.
    void terminalSemPing()
    {
        HikvisionSim t;
        QVERIFY(t.listen(QHostAddress(QStringLiteral("127.0.4.70"))));
        QVERIFY(c->equipamento(5, 14, QStringLiteral("127.0.4.70"), 80));
        QVERIFY(c->rotaAte(5));
        QVERIFY(c->pessoa(7, QStringLiteral("Sete")));
        QVERIFY(c->credencial(70, 7, 9, QStringLiteral("7")));
        QVERIFY(c->distribuicao(1, 70, 5, QStringLiteral("N"), QStringLiteral("S")));
        CargaFrame f(c->banco().db(), hikvision::HikvisionCarga::perfil(), LoaderCenario::mensagem(QStringLiteral("PESSOA"), QString()),
                     rapidos());
        hikvision::HikvisionCarga h(f);
        QStringList pingados;
        f.setPing([&](const QString &ip, QObject *, std::function<void(bool)> feito) {
            pingados << ip;
            feito(false);
        });
        QSignalSpy status(&f, &CargaFrame::status);
        QSignalSpy fim(&f, &CargaFrame::encerrarEm);
        f.iniciar();
        QVERIFY(fim.wait(3000));
        QCOMPARE(fim.at(0).at(0).toInt(), 50);
        QVERIFY(textos(status).contains(QStringLiteral("Não existe SetUp de Equipamentos para serem Atualizados!")));
        QCOMPARE(pingados, QStringList{QStringLiteral("127.0.4.70")});
        QVERIFY(!fim.wait(500));   // nothing else follows: no watchdog, no request
        QCOMPARE(t.http().count(), 0);
        QCOMPARE(c->valor(QStringLiteral("SELECT CD_STATUS_DDE FROM DISTRIBUICAO_DISP_EQUIP")), QStringLiteral("ATIVO"));
        QCOMPARE(f.codigoSaida(), 0);
    }

    // A start message that is no JSON: the Hikvision loader ends through its watchdog, the Nice
    // loader at once with "Nada para Atualizar".
    void mensagemQueNaoEJson()
    {
        {
            CargaFrame f(c->banco().db(), hikvision::HikvisionCarga::perfil(), QStringLiteral("isto nao e json"), rapidos());
            hikvision::HikvisionCarga h(f);
            QSignalSpy status(&f, &CargaFrame::status);
            QSignalSpy fim(&f, &CargaFrame::encerrarEm);
            f.iniciar();
            QVERIFY(fim.wait(3000));
            QCOMPARE(fim.at(0).at(0).toInt(), 150);
            QVERIFY(textos(status).contains(QStringLiteral("TIMEOUT!")));
            QCOMPARE(f.codigoSaida(), 1);
        }
        {
            CargaFrame f(c->banco().db(), nice::NiceCarga::perfil(), QStringLiteral("isto nao e json"), rapidos());
            nice::NiceCarga n(f);
            QSignalSpy status(&f, &CargaFrame::status);
            QSignalSpy fim(&f, &CargaFrame::encerrarEm);
            f.iniciar();
            QVERIFY(fim.wait(3000));
            QCOMPARE(fim.at(0).at(0).toInt(), 40);
            QCOMPARE(textos(status).last(), QStringLiteral("Nada para Atualizar"));
            QVERIFY(!fim.wait(500));   // the watchdog was disarmed
        }
    }

    // A terminal that hangs: its row's time-out aborts the request and moves on to the next
    // row, whose terminal is loaded; the late answer of the first never reaches the chain.
    void tempoEsgotadoPassaAdiante()
    {
        HikvisionSim a, b;
        a.setCredentials(QStringLiteral("webadm"), QStringLiteral("web\"senha"));
        b.setCredentials(QStringLiteral("webadm"), QStringLiteral("web\"senha"));
        QVERIFY(a.listen(QHostAddress(QStringLiteral("127.0.4.71"))));
        QVERIFY(b.listen(QHostAddress(QStringLiteral("127.0.4.72"))));
        QVERIFY(c->equipamento(5, 14, QStringLiteral("127.0.4.71"), 80));
        QVERIFY(c->equipamento(6, 14, QStringLiteral("127.0.4.72"), 80));
        QVERIFY(c->rotaAte(5));
        QVERIFY(c->rotaAte(6));
        QVERIFY(c->pessoa(7, QStringLiteral("Sete")));
        QVERIFY(c->credencial(70, 7, 9, QStringLiteral("7")));
        QVERIFY(c->distribuicao(1, 70, 5, QStringLiteral("N"), QStringLiteral("S")));
        QVERIFY(c->distribuicao(2, 70, 6, QStringLiteral("N"), QStringLiteral("S")));
        a.http().script(QStringLiteral("UserInfoDetail/Delete"), SimAnswer::hang());
        CargaFrame f(c->banco().db(), hikvision::HikvisionCarga::perfil(), LoaderCenario::mensagem(QStringLiteral("PESSOA"), QString()),
                     rapidos());
        hikvision::HikvisionCarga h(f);
        f.setPing([](const QString &, QObject *, std::function<void(bool)> feito) { feito(true); });
        QSignalSpy status(&f, &CargaFrame::status);
        QSignalSpy fim(&f, &CargaFrame::encerrarEm);
        f.iniciar();
        QTRY_VERIFY_WITH_TIMEOUT(b.users.contains(QStringLiteral("7")), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!fim.isEmpty(), 3000);
        QVERIFY(textos(status).contains(QStringLiteral("TIMEOUT!")));
        QVERIFY(!a.users.contains(QStringLiteral("7")));
        QCOMPARE(c->valor(QStringLiteral("SELECT CD_STATUS_DDE FROM DISTRIBUICAO_DISP_EQUIP WHERE ID_CODIGO_DDE = 1")),
                 QStringLiteral("ATIVO"));
        QCOMPARE(c->valor(QStringLiteral("SELECT CD_STATUS_DDE FROM DISTRIBUICAO_DISP_EQUIP WHERE ID_CODIGO_DDE = 2")),
                 QStringLiteral("INATIVO"));
        QCOMPARE(f.codigoSaida(), 1);
    }

    // A full load reads its people a page at a time: every page is loaded, the progress counts
    // them all, and the request is closed after the last.
    void cargaTotalEmPaginas()
    {
        HikvisionSim t;
        t.setCredentials(QStringLiteral("webadm"), QStringLiteral("web\"senha"));
        QVERIFY(t.listen(QHostAddress(QStringLiteral("127.0.4.73"))));
        QVERIFY(c->equipamento(8, 14, QStringLiteral("127.0.4.73"), 80, QStringLiteral("S")));
        QVERIFY(c->rotaAte(8));
        QVERIFY(c->recarga(8));
        for (int p = 1; p <= 5; ++p) {
            QVERIFY(c->pessoa(p, QStringLiteral("P%1").arg(p)));
            QVERIFY(c->credencial(p * 10, p, 9, QString::number(p)));
        }
        CargaFrame::Tempos tempos = rapidos();
        tempos.paginaTotal = 2;
        CargaFrame f(c->banco().db(), hikvision::HikvisionCarga::perfil(),
                     LoaderCenario::mensagem(QStringLiteral("TOTAL"), QStringLiteral("8")), tempos);
        hikvision::HikvisionCarga h(f);
        QSignalSpy progresso(&f, &CargaFrame::progresso);
        QSignalSpy fim(&f, &CargaFrame::encerrarEm);
        f.iniciar();
        QVERIFY(fim.wait(10000));
        QCOMPARE(t.users.size(), 5);
        QCOMPARE(progresso.last().at(0).toInt(), 5);
        QCOMPARE(progresso.last().at(1).toInt(), 5);
        QCOMPARE(c->atg(8), QStringLiteral("INATIVO/F"));
        QCOMPARE(f.codigoSaida(), 0);
    }
};

QTEST_MAIN(TstCargaFrame)
#include "tst_carga_frame.moc"
