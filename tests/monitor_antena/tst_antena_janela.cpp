// The antenna window as the monitor hosts it: opened through the window registry for tag 13,
// one panel per antenna coloured by its link, the antenna lists of the tabs naming the
// disconnected ones, the set-up read into the controls and written back from them, the set-up
// refused on a disconnected antenna, the log download into the list and the keep-alive box.
#include "AntenaCenario.h"
#include "AntenaSim.h"
#include "CTRL_F_Antena_Nice.h"
#include "Mensagem.h"
#include "MonitorContext.h"
#include "MonitorFixture.h"
#include "RegistroDrivers.h"
#include "TestDb.h"
#include "WindowRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

#include <memory>

using namespace velmor;
using namespace velmor::test;
using namespace velmor::monitor;
using velmor::sim::AntenaSim;

class TstAntenaJanela : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void abreEPintaOsPaineis();
    void listasDasAbas();
    void setupPelosBotoes();
    void downloadDeLogs();
    void keepAlivePelaCaixa();

private:
    template <typename T> T *filho(const QString &nome) const { return m_janela->findChild<T *>(nome); }
    QPushButton *botao(const QString &texto) const
    {
        for (QPushButton *b : m_janela->findChildren<QPushButton *>())
            if (b->text() == texto)
                return b;
        return nullptr;
    }
    void aba(int i) { m_janela->findChild<QTabWidget *>()->setCurrentIndex(i); }

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<MonitorContext> m_ctx;
    std::unique_ptr<WindowRegistry> m_reg;
    AntenaSim m_sim;
    QPointer<QWidget> m_janela;
};

void TstAntenaJanela::initTestCase()
{
    QVERIFY(m_sim.listen(QHostAddress(QStringLiteral("127.0.0.138"))));
    m_db = std::make_unique<TestDatabase>(QStringLiteral("antena_janela"));
    QVERIFY2(m_db->ok(), qPrintable(m_db->error()));
    QString erro;
    QVERIFY2(AntenaCenario::criar(*m_db, m_sim.endereco().toString(), m_sim.porta(), freePort(), freePort(), &erro),
             qPrintable(erro));
    // A second antenna nobody answers for.
    QVERIFY2(AntenaCenario::outraAntena(*m_db, 932, QStringLiteral("127.0.0.138"), freePort(), &erro), qPrintable(erro));
    m_ctx = std::make_unique<MonitorContext>();
    m_ctx->setConnectionName(m_db->connectionName());
    QVERIFY(m_ctx->Parametros());
    m_reg = std::make_unique<WindowRegistry>(nullptr, nullptr, 300);
    const RegistroDriver *registro = driverRegistrado(Tag::AntenaNice);
    QVERIFY(registro);
    m_reg->setDriver(*registro);
}

void TstAntenaJanela::cleanupTestCase()
{
    delete m_janela;
}

void TstAntenaJanela::abreEPintaOsPaineis()
{
    m_janela = m_reg->open(Tag::AntenaNice);
    QVERIFY(qobject_cast<antena::CTRL_F_Antena_Nice *>(m_janela));
    QTRY_VERIFY(m_sim.conectado());
    QTRY_VERIFY(filho<QFrame>(QStringLiteral("Term01"))->styleSheet().contains(QStringLiteral("#008000")));
    QTRY_VERIFY(filho<QFrame>(QStringLiteral("Term02"))->styleSheet().contains(QStringLiteral("red")));
    QCOMPARE(filho<QCheckBox>(QStringLiteral("lbTerm01"))->text(), QStringLiteral("ANTENA 930"));
    QCOMPARE(filho<QCheckBox>(QStringLiteral("lbTerm01"))->toolTip(),
             QStringLiteral("127.0.0.138:%1").arg(m_sim.porta()));
}

void TstAntenaJanela::listasDasAbas()
{
    aba(1);
    auto *l = filho<QComboBox>(QStringLiteral("cbID_CODIGO_EQP_1"));
    QCOMPARE(l->count(), 2);
    QCOMPARE(l->itemText(0), QStringLiteral("ANTENA 930"));
    QCOMPARE(l->itemText(1), QStringLiteral("DESCONECTADO"));
    QCOMPARE(l->currentIndex(), 0);
}

void TstAntenaJanela::setupPelosBotoes()
{
    aba(2);
    auto *l = filho<QComboBox>(QStringLiteral("cbID_CODIGO_EQP_2"));
    Mensagens::startRecording();
    l->setCurrentIndex(1);
    botao(QStringLiteral("Ler"))->click();
    botao(QStringLiteral("Gravar"))->click();
    QCOMPARE(Mensagens::recorded(), (QStringList{QStringLiteral("Equipamento fora da rede!"),
                                                 QStringLiteral("Equipamento fora da rede!")}));
    QVERIFY(m_sim.quadros(0x30D).isEmpty() && m_sim.quadros(0x30E).isEmpty());
    l->setCurrentIndex(0);
    botao(QStringLiteral("Ler"))->click();
    // The simulator's block: buzzer "3", 26 bits, groups on, code 140 shows power "1".
    QTRY_COMPARE(filho<QComboBox>(QStringLiteral("cbSetupA_BuzzerLvl"))->currentText(), QStringLiteral("3"));
    QCOMPARE(filho<QComboBox>(QStringLiteral("cbSetupA_WiegOut"))->currentText(), QStringLiteral("26 bits"));
    QVERIFY(filho<QCheckBox>(QStringLiteral("cxSetupA_GroupsOn"))->isChecked());
    QCOMPARE(filho<QComboBox>(QStringLiteral("cbSetupA_PowerLvl"))->currentText(), QStringLiteral("1"));
    QCOMPARE(filho<QComboBox>(QStringLiteral("cbSetupA_RelayTm"))->currentIndex(), -1);
    filho<QComboBox>(QStringLiteral("cbSetupA_PowerLvl"))->setCurrentIndex(1); // "2"
    filho<QCheckBox>(QStringLiteral("cxSetupA_Val24bits"))->setChecked(true);
    botao(QStringLiteral("Gravar"))->click();
    QTRY_COMPARE(m_sim.quadros(0x30E).size(), 1);
    QTRY_COMPARE(m_sim.setup.size(), 8);
    QCOMPARE(quint8(m_sim.setup.at(6)), quint8(140));
    QCOMPARE(quint8(m_sim.setup.at(3)), quint8(0xFF)); // relay time unselected
    QCOMPARE(quint8(m_sim.setup.at(2)) & 0x20, 0x20);
}

void TstAntenaJanela::downloadDeLogs()
{
    aba(1);
    m_sim.logs << AntenaSim::registroLog(3, 1, true, QDateTime(QDate(2025, 2, 3), QTime(4, 5, 6)), 40)
               << AntenaSim::registroLog(4, 1, false, QDateTime(QDate(2025, 2, 3), QTime(4, 5, 7)), 42);
    botao(QStringLiteral("Download logs"))->click();
    auto *lv = filho<QTableWidget>(QStringLiteral("lvLogs"));
    QTRY_COMPARE(lv->rowCount(), 2);
    const QStringList primeira = {QStringLiteral("1"), QStringLiteral("Access granted"), QStringLiteral("Tag"),
                                  QStringLiteral("03/02/2025"), QStringLiteral("04:05:06"), QStringLiteral("40"),
                                  QStringLiteral("R")};
    for (int c = 0; c < 7; ++c)
        QCOMPARE(lv->item(0, c)->text(), primeira.at(c));
    // A denied access shows no user.
    QCOMPARE(lv->item(1, 5)->text(), QString());
}

void TstAntenaJanela::keepAlivePelaCaixa()
{
    auto *caixa = filho<QCheckBox>(QStringLiteral("cxKaRespOn"));
    QVERIFY(caixa->isChecked());
    m_sim.enviarKeepAlive();
    QTRY_COMPARE(m_sim.respostasKeepAlive, 1);
    caixa->setChecked(false);
    m_sim.enviarKeepAlive();
    m_sim.enviar(AntenaSim::resposta(0x31D, 0, QByteArray(32, '\0')));
    QTest::qWait(200);
    QCOMPARE(m_sim.respostasKeepAlive, 1);
}

QTEST_MAIN(TstAntenaJanela)
#include "tst_antena_janela.moc"
