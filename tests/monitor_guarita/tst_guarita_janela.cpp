// The Guarita window as the monitor hosts it: opened through the window registry for tag 1,
// it reaches the module simulator on its own, shows the ports' state, formats the module from
// its button, keeps its log to 100 lines, after a drop takes the module-IP lamp's colour from
// the on-line equipment panel, and switches remote mode off before it closes.
#include "CTRL_F_Guarita.h"
#include "GuaritaCenario.h"
#include "GuaritaSim.h"
#include "Mensagem.h"
#include "MonitorContext.h"
#include "MonitorFixture.h"
#include "OnLineState.h"
#include "TestDb.h"
#include "TestSupport.h"
#include "RegistroDrivers.h"
#include "WindowRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QTableWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace velmor;
using namespace velmor::test;
using namespace velmor::monitor;
using velmor::sim::GuaritaSim;

class TstGuaritaJanela : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void abreELigaAoModulo();
    void formatarPeloBotao();
    void logGuardaCemLinhas();
    void listaEExclusaoPelosBotoes();
    void speedLoadPeloBotao();
    void quedaPintaIpPeloPainel_data();
    void quedaPintaIpPeloPainel();
    void fecharDesligaORemoto();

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
    GuaritaSim m_sim;
    QPointer<QWidget> m_janela;
};

void TstGuaritaJanela::initTestCase()
{
    QVERIFY(m_sim.listen(QHostAddress(QStringLiteral("127.0.0.7"))));
    m_db = std::make_unique<TestDatabase>(QStringLiteral("guarita_janela"));
    QVERIFY2(m_db->ok(), qPrintable(m_db->error()));
    QString erro;
    const quint16 bus = freePort(), regras = freePort();
    QVERIFY2(prepararBanco(*m_db, bus, regras, &erro), qPrintable(erro));
    QVERIFY2(GuaritaCenario::criar(*m_db, m_sim, bus, regras, &erro), qPrintable(erro));
    m_ctx = std::make_unique<MonitorContext>();
    m_ctx->setConnectionName(m_db->connectionName());
    QVERIFY(m_ctx->Parametros());
    m_reg = std::make_unique<WindowRegistry>(nullptr, nullptr, 300);
    // The window and its closing hook as the driver folder registers them.
    const RegistroDriver *registro = driverRegistrado(Tag::Guarita);
    QVERIFY(registro);
    m_reg->setDriver(*registro);
}

void TstGuaritaJanela::abreELigaAoModulo()
{
    m_janela = m_reg->open(Tag::Guarita);
    QVERIFY(m_janela);
    QCOMPARE(m_janela->objectName(), QStringLiteral("VelmorGuarita"));
    QCOMPARE(m_janela->windowTitle(), QStringLiteral("VelmorGuarita"));
    QVERIFY(qobject_cast<guarita::CTRL_F_Guarita *>(m_janela));
    // Port 1 after 5 s, port 2 after 6 s; remote mode on, as the parameters say.
    QVERIFY(!m_sim.esperar(1, 0x27, 0, 15000).isEmpty());
    QCOMPARE(m_sim.quadros(1, 0x27).first(), QByteArray::fromHex("0027FFFFFF24"));
    QTRY_COMPARE_WITH_TIMEOUT(filho<QLabel>(QStringLiteral("spGuarita2"))->property("cor").toString(),
                              QStringLiteral("green"), 10000);
    QCOMPARE(filho<QLabel>(QStringLiteral("spGuarita1"))->property("cor").toString(), QStringLiteral("green"));
    QVERIFY(!m_sim.esperar(1, 0x0B, 0, 5000).isEmpty());
}

void TstGuaritaJanela::formatarPeloBotao()
{
    QLineEdit *edt = filho<QLineEdit>(QStringLiteral("edtFormatar"));
    QVERIFY(edt);
    QTest::keyClicks(edt, QStringLiteral("004d55aa"));
    QCOMPARE(edt->text(), QStringLiteral("004D55AA"));
    QVERIFY(botao(QStringLiteral("Formatar")));
    botao(QStringLiteral("Formatar"))->click();
    QVERIFY(!m_sim.esperar(1, 0x4D, 0, 5000).isEmpty());
    QCOMPARE(m_sim.formatacoes, 1);

    edt->setText(QStringLiteral("00 4D 55 AA"));
    botao(QStringLiteral("Formatar"))->click();
    QTRY_VERIFY(filho<QPlainTextEdit>(QStringLiteral("mmLogGuarita"))->toPlainText().contains(QStringLiteral("Formatação inválida!")));
    QCOMPARE(m_sim.formatacoes, 1);
}

void TstGuaritaJanela::logGuardaCemLinhas()
{
    auto *janela = qobject_cast<guarita::CTRL_F_Guarita *>(m_janela);
    QPlainTextEdit *log = filho<QPlainTextEdit>(QStringLiteral("mmLogGuarita"));
    botao(QStringLiteral("Limpa"))->click(); // empties the memos and what waited for them
    for (int i = 0; i < 101; ++i)
        janela->Lista_Logs(QStringLiteral("linha %1\r\n").arg(i));
    QTRY_COMPARE(log->blockCount(), 101);
    janela->Lista_Logs(QStringLiteral("depois"));
    QTRY_COMPARE(log->blockCount(), 1);
    QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d - depois$")).match(log->toPlainText()).hasMatch());
}

void TstGuaritaJanela::listaEExclusaoPelosBotoes()
{
    TempHome home;
    for (int i = 0; i < 2; ++i)
        m_sim.registros.insert(QByteArray::fromHex("30A000") + char(i),
                               QByteArray::fromHex("30A000") + char(i) + QByteArray(35, '\0'));
    botao(QStringLiteral("Ler Disp Progress"))->click();
    auto *grid = filho<QTableWidget>(QStringLiteral("stgListaDispositivos"));
    QTRY_COMPARE(grid->rowCount(), 2);
    QTRY_VERIFY(grid->item(1, 1) && grid->item(1, 1)->text() == QLatin1String("CARTAO"));
    QTRY_COMPARE(filho<QLabel>(QStringLiteral("lbQtdRec"))->text(), QStringLiteral("2"));
    Mensagens::startRecording();
    // The deletion password is asked for both deletions; the erase also asks to confirm.
    grid->setCurrentCell(0, 0);
    filho<QLineEdit>(QStringLiteral("edtSenhaExclusao"))->setText(QStringLiteral("errada"));
    botao(QStringLiteral("Excluir Disp."))->click();
    botao(QStringLiteral("Exclusao Total Disp."))->click();
    QCOMPARE(Mensagens::recorded(),
             (QStringList{QStringLiteral("Senha exclusão inválida!"), QStringLiteral("Senha exclusão inválida!")}));
    QCOMPARE(m_sim.registros.size(), 2);
    Mensagens::clear();
    filho<QLineEdit>(QStringLiteral("edtSenhaExclusao"))->setText(QStringLiteral("K738205"));
    botao(QStringLiteral("Excluir Disp."))->click();
    QTRY_COMPARE(grid->item(0, 1)->text(), QStringLiteral("EXCLUIDO"));
    QCOMPARE(m_sim.registros.size(), 1);
    QCOMPARE(Mensagens::recorded(), QStringList{QStringLiteral("Após exclusão atualizar receptores!")});
    Mensagens::clear();
    Mensagens::setAnswers({false});
    botao(QStringLiteral("Exclusao Total Disp."))->click();
    QCOMPARE(Mensagens::recorded().size(), 1);
    QVERIFY(Mensagens::recorded().first().startsWith(QStringLiteral("Confirma a EXCLUSÃO")));
    Mensagens::setAnswers({true});
    botao(QStringLiteral("Exclusao Total Disp."))->click();
    QTRY_VERIFY(m_sim.registros.isEmpty());
    Mensagens::setMode(MessageMode::Show);
}

void TstGuaritaJanela::speedLoadPeloBotao()
{
    Mensagens::startRecording();
    QPushButton *speed = botao(QStringLiteral("Speed Load"));
    QVERIFY(!speed->isEnabled());
    botao(QStringLiteral("Carregar"))->click();
    QVERIFY(speed->isEnabled());
    QVERIFY(filho<QTableWidget>(QStringLiteral("grdSpeedLoad"))->rowCount() >= 1);
    speed->click();
    QCOMPARE(Mensagens::recorded(), QStringList{QStringLiteral("Escolha um Tipo de Atualização!")});
    const int antes = int(m_sim.quadros(1, 0x43).size());
    filho<QComboBox>(QStringLiteral("cbTipoAtualizacao"))->setCurrentText(QStringLiteral("INCLUIR"));
    speed->click();
    QVERIFY(!m_sim.esperar(1, 0x43, antes, 5000).isEmpty());
    QCOMPARE(quint8(m_sim.quadros(1, 0x43).at(antes).at(2)), quint8(0x00));
    Mensagens::setMode(MessageMode::Show);
}

void TstGuaritaJanela::quedaPintaIpPeloPainel_data()
{
    using online::OnLineState;
    QTest::addColumn<QList<OnLineState::Entrada>>("entradas");
    QTest::addColumn<QString>("cor");
    const QString ip = m_sim.endereco().toString();
    const OnLineState::Entrada servidor{QStringLiteral("127.0.0.1:5000"), online::kCorVerde, QStringLiteral("5000"), {}};
    const OnLineState::Entrada outro{QStringLiteral("127.0.0.99"), online::kCorVerde, QStringLiteral("7"), QStringLiteral("Outro")};
    // Each row's colour differs from the green the lamp had while connected.
    QTest::newRow("painel sem o modulo") << QList<OnLineState::Entrada>{servidor, outro} << QStringLiteral("red");
    QTest::newRow("modulo ainda sem resultado")
        << QList<OnLineState::Entrada>{servidor, {ip, online::kCorNenhuma, QStringLiteral("1"), QStringLiteral("Guarita")}, outro}
        << QStringLiteral("blue");
    QTest::newRow("vale a ultima entrada do endereco")
        << QList<OnLineState::Entrada>{servidor, {ip, online::kCorVerde, QStringLiteral("1"), QStringLiteral("Guarita")}, outro,
                                       {ip, online::kCorVermelha, QStringLiteral("2"), QStringLiteral("Guarita 2")}}
        << QStringLiteral("red");
}

void TstGuaritaJanela::quedaPintaIpPeloPainel()
{
    QFETCH(QList<online::OnLineState::Entrada>, entradas);
    QFETCH(QString, cor);
    QLabel *spIP = filho<QLabel>(QStringLiteral("spGuaritaIP"));
    QLabel *sp1 = filho<QLabel>(QStringLiteral("spGuarita1"));
    QLabel *sp2 = filho<QLabel>(QStringLiteral("spGuarita2"));
    QTRY_VERIFY_WITH_TIMEOUT(sp1->property("cor").toString() == QLatin1String("green")
                                 && sp2->property("cor").toString() == QLatin1String("green"),
                             15000);
    QCOMPARE(spIP->property("cor").toString(), QStringLiteral("green"));

    online::OnLineState::instance().reset(entradas, true);
    m_sim.derrubar();
    // The port lamps turn red in the same step that paints the IP lamp; reconnection is seconds away.
    QTRY_COMPARE(sp1->property("cor").toString(), QStringLiteral("red"));
    QCOMPARE(spIP->property("cor").toString(), cor);
    online::OnLineState::instance().reset({}, false);
    // The window reconnects on its own and the lamp follows port 2 again.
    QTRY_COMPARE_WITH_TIMEOUT(spIP->property("cor").toString(), QStringLiteral("green"), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(m_sim.conectado1() && m_sim.conectado2(), 5000);
}

void TstGuaritaJanela::fecharDesligaORemoto()
{
    const int antes = int(m_sim.quadros(1, 0x27).size());
    m_reg->close(Tag::Guarita);
    // The module leaves remote mode before the window goes away.
    const QByteArray desliga = m_sim.esperar(1, 0x27, antes, 1400);
    QCOMPARE(desliga, QByteArray::fromHex("0027FFFF0025"));
    QVERIFY(m_janela);
    QTRY_VERIFY_WITH_TIMEOUT(!m_janela, 3000);
    QVERIFY(!m_reg->isOpen(Tag::Guarita));
    QTRY_VERIFY(!m_sim.conectado1() && !m_sim.conectado2());
}

QTEST_MAIN(TstGuaritaJanela)
#include "tst_guarita_janela.moc"
