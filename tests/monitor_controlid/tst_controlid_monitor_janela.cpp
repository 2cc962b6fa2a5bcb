// The Control iD window as the monitor hosts it: opened through the window registry for tag 3,
// one panel and check box per terminal, the server lamps, the status log switched by "Gerar
// Log", "Monta Equipamento" ending the sessions before the list is built again, "Limpa", and
// the hook of the "Configurações" button.
#include "CTRL_ControlID.h"
#include "ControlIdCenario.h"
#include "InstallSettings.h"
#include "MonitorContext.h"
#include "MonitorFixture.h"
#include "TestDb.h"
#include "WindowRegistry.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

using namespace velmor;
using namespace velmor::test;
using namespace velmor::monitor;

class TstControlIdMonitorJanela : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void abreComUmPainelPorTerminal();
    void gerarLogELimpa();
    void montaEquipamentoEncerraSessoes();
    void configuracoes();

private:
    template <typename T> T *filho(const QString &nome) const { return m_janela->findChild<T *>(nome); }
    QPushButton *botao(const QString &texto) const
    {
        for (QPushButton *b : m_janela->findChildren<QPushButton *>())
            if (b->text() == texto)
                return b;
        return nullptr;
    }

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<MonitorContext> m_ctx;
    std::unique_ptr<WindowRegistry> m_reg;
    ControlIdCenario m_cenario;
    QPointer<QWidget> m_janela;
};

void TstControlIdMonitorJanela::initTestCase()
{
    m_db = std::make_unique<TestDatabase>(QStringLiteral("controlid_janela"));
    QString erro;
    const quint16 bus = freePort(), regras = freePort();
    QVERIFY2(prepararBanco(*m_db, bus, regras, &erro), qPrintable(erro));
    QVERIFY2(m_cenario.criar(*m_db, bus, regras, &erro), qPrintable(erro));
    // The second terminal's address is mistyped: only that one is left out.
    QVERIFY(m_db->exec(QStringLiteral("UPDATE EQUIPAMENTOS SET CD_IP_EQP = '127.0.12' WHERE ID_CODIGO_EQP = %1")
                           .arg(ControlIdCenario::kCatraca)));
    m_ctx = std::make_unique<MonitorContext>();
    m_ctx->setConnectionName(m_db->connectionName());
    QVERIFY(m_ctx->Parametros());
    m_reg = std::make_unique<WindowRegistry>(nullptr, nullptr, 300);
    m_reg->setFactory(Tag::ControlID, controlid::createControlIdWindow);
}

void TstControlIdMonitorJanela::abreComUmPainelPorTerminal()
{
    m_janela = m_reg->open(Tag::ControlID);
    QVERIFY(m_janela);
    QCOMPARE(m_janela->windowTitle(), QStringLiteral("VelmorControlID"));
    QTRY_VERIFY(filho<QLabel>(QStringLiteral("Term02")));
    QVERIFY(!filho<QLabel>(QStringLiteral("Term03")));
    QCOMPARE(filho<QCheckBox>(QStringLiteral("lbTerm01"))->text(), QStringLiteral("CONTROL ID %1").arg(ControlIdCenario::kFace));
    QCOMPARE(filho<QCheckBox>(QStringLiteral("lbTerm02"))->text(), QStringLiteral("CONTROL ID %1").arg(ControlIdCenario::kBox));
    QTRY_COMPARE(filho<QLabel>(QStringLiteral("spHTTP_Off"))->property("cor").toString(), QStringLiteral("green"));
    QTRY_COMPARE(filho<QLabel>(QStringLiteral("spHTTP_On"))->property("cor").toString(), QStringLiteral("green"));
    QCOMPARE(filho<QLabel>(QStringLiteral("Term01"))->property("cor").toString(), QStringLiteral("green"));
    QTRY_VERIFY(m_cenario.terminal(ControlIdCenario::kBox).sim->sessionCount() > 0);
    QVERIFY(filho<QPlainTextEdit>(QStringLiteral("mmLogControlID"))->toPlainText().contains(QStringLiteral("IP Inválido 127.0.12!")));
}

void TstControlIdMonitorJanela::gerarLogELimpa()
{
    auto *log = filho<QPlainTextEdit>(QStringLiteral("mmLogControlID"));
    auto *tarefas = static_cast<controlid::VelmorControlID *>(m_janela.data())->tarefas();
    filho<QCheckBox>(QStringLiteral("chkLog"))->setChecked(false);
    const QString antes = log->toPlainText();
    emit tarefas->status(QStringLiteral("linha escondida"));
    QCOMPARE(log->toPlainText(), antes);
    filho<QCheckBox>(QStringLiteral("chkLog"))->setChecked(true);
    emit tarefas->status(QStringLiteral("linha vista"));
    QVERIFY(log->toPlainText().endsWith(QStringLiteral(" - linha vista")));
    botao(QStringLiteral("Limpa"))->click();
    QVERIFY(log->toPlainText().isEmpty());
}

void TstControlIdMonitorJanela::montaEquipamentoEncerraSessoes()
{
    sim::ControlIdSim &box = *m_cenario.terminal(ControlIdCenario::kBox).sim;
    const int logins = box.http().count(QStringLiteral("login.fcgi"));
    botao(QStringLiteral("Monta Equipamento"))->click();
    QTRY_COMPARE(box.http().count(QStringLiteral("logout.fcgi")), 1);
    QTRY_COMPARE(box.http().count(QStringLiteral("login.fcgi")), logins + 1);
    QTRY_VERIFY(filho<QLabel>(QStringLiteral("Term02")));
}

void TstControlIdMonitorJanela::configuracoes()
{
    QPointer<QWidget> aberto;
    controlid::VelmorControlID::setConfigurador([&](controlid::VelmorControlID *) {
        aberto = new QWidget;
        return aberto.data();
    });
    botao(QStringLiteral("Configurações"))->click();
    QVERIFY(aberto);
    // Pressed again, it closes what it opened.
    botao(QStringLiteral("Configurações"))->click();
    QVERIFY(!aberto);
    controlid::VelmorControlID::setConfigurador({});
}

QTEST_MAIN(TstControlIdMonitorJanela)
#include "tst_controlid_monitor_janela.moc"
