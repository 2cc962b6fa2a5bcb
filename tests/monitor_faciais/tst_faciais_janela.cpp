// The Hikvision and Intelbras windows as the monitor hosts them, against a stand-in bus and
// rules server: panels in the on-line panel's colours, the command buttons on ticked green
// terminals only, the event server opened with the first bus connection and still open after
// the bus connection comes back, events reaching the rules server, "Limpar".
#include "CTRL_F_HikVision.h"
#include "CTRL_F_Intelbras.h"
#include "FaciaisCenario.h"
#include "MonitorContext.h"
#include "MonitorFixture.h"
#include "OnLineState.h"
#include "TestDb.h"
#include "WindowRegistry.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace velmor;
using namespace velmor::test;
using namespace velmor::monitor;

namespace {
// A server that keeps its connections and the lines they send.
struct Ouvinte {
    QTcpServer servidor;
    QList<QPointer<QTcpSocket>> conexoes;
    QStringList linhas;
    int aceitas = 0;
    bool ouvir(quint16 porta)
    {
        QObject::connect(&servidor, &QTcpServer::newConnection, &servidor, [this] {
            while (QTcpSocket *s = servidor.nextPendingConnection()) {
                ++aceitas;
                conexoes << s;
                auto buf = std::make_shared<QByteArray>();
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buf] {
                    *buf += s->readAll();
                    qsizetype i;
                    while ((i = buf->indexOf("\r\n")) >= 0) {
                        linhas << QString::fromUtf8(buf->left(i));
                        buf->remove(0, i + 2);
                    }
                });
            }
        });
        return servidor.listen(QHostAddress::LocalHost, porta);
    }
    void derrubar()
    {
        for (auto &s : conexoes)
            if (s)
                s->abort();
        conexoes.clear();
    }
    int doCodigo(const QString &codigo) const
    {
        int n = 0;
        for (const QString &l : linhas)
            n += campoMsg(l, "json") == codigo;
        return n;
    }
};
} // namespace

class TstFaciaisJanela : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void hikvision();
    void intelbras();

private:
    template <typename T> T *filho(QWidget *w, const QString &nome) const { return w->findChild<T *>(nome); }
    static QPushButton *botao(QWidget *w, const QString &texto)
    {
        for (QPushButton *b : w->findChildren<QPushButton *>())
            if (b->text() == texto)
                return b;
        return nullptr;
    }
    QString cor(QWidget *w, int k) const
    {
        return filho<QLabel>(w, QStringLiteral("Term%1").arg(k, 2, 10, QLatin1Char('0')))->property("cor").toString();
    }
    // The bus connection drops and comes back: the event server is still there.
    void reconexao(QWidget *w, const std::function<bool()> &empurrar);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<MonitorContext> m_ctx;
    std::unique_ptr<WindowRegistry> m_reg;
    FaciaisCenario m_c;
    Ouvinte m_bus, m_regras;
};

void TstFaciaisJanela::initTestCase()
{
    m_db = std::make_unique<TestDatabase>(QStringLiteral("faciais_janela"));
    QString erro;
    const quint16 bus = freePort(), regras = freePort();
    QVERIFY2(prepararBanco(*m_db, bus, regras, &erro), qPrintable(erro));
    QVERIFY2(m_c.criar(*m_db, &erro), qPrintable(erro));
    QVERIFY(m_bus.ouvir(bus));
    QVERIFY(m_regras.ouvir(regras));
    m_ctx = std::make_unique<MonitorContext>();
    m_ctx->setConnectionName(m_db->connectionName());
    QVERIFY(m_ctx->Parametros());
    m_reg = std::make_unique<WindowRegistry>(nullptr, nullptr, 300);
    m_reg->setFactory(Tag::Hikvision, hikvision::createHikvisionWindow);
    m_reg->setFactory(Tag::Intelbras, intelbras::createIntelbrasWindow);
    online::OnLineState::instance().reset({online::OnLineState::Entrada{},
                                           {QStringLiteral("127.0.0.41"), online::kCorVerde, QString::number(FaciaisCenario::kHik), QString()},
                                           {QStringLiteral("127.0.0.42"), online::kCorVermelha, QString::number(FaciaisCenario::kHik2), QString()}},
                                          false);
}

void TstFaciaisJanela::reconexao(QWidget *w, const std::function<bool()> &empurrar)
{
    const int aceitas = m_bus.aceitas;
    const int antes = m_regras.doCodigo(QStringLiteral("0022"));
    m_bus.derrubar();
    QTRY_VERIFY_WITH_TIMEOUT(m_bus.aceitas > aceitas, 15000);
    QCOMPARE(filho<QLabel>(w, QStringLiteral("spidhServer"))->property("cor").toString(), QStringLiteral("green"));
    QVERIFY(empurrar());
    QTRY_COMPARE(m_regras.doCodigo(QStringLiteral("0022")), antes + 1);
}

void TstFaciaisJanela::hikvision()
{
    QPointer<QWidget> w = m_reg->open(Tag::Hikvision);
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("Velmor Controlador Hikvision"));
    QTRY_VERIFY(filho<QLabel>(w, QStringLiteral("Term03")));
    QCOMPARE(filho<QCheckBox>(w, QStringLiteral("lbTerm01"))->text(), QStringLiteral("FACIAL HIK 1"));
    for (int k = 1; k <= 3; ++k)
        QCOMPARE(cor(w, k), QStringLiteral("blue"));
    // Colours by address from the on-line panel; a terminal it does not know stays blue.
    QTRY_COMPARE(cor(w, 1), QStringLiteral("green"));
    QCOMPARE(cor(w, 2), QStringLiteral("red"));
    QCOMPARE(cor(w, 3), QStringLiteral("blue"));
    // The event server opened with the bus connection.
    QTRY_COMPARE(filho<QLabel>(w, QStringLiteral("spidhServer"))->property("cor").toString(), QStringLiteral("green"));
    QCOMPARE(filho<QLabel>(w, QStringLiteral("lbServerOnLine"))->text(), QStringLiteral("Server HK On Line : %1").arg(m_c.portaHik));

    // Ticked and green: commanded; ticked and red, or green and not ticked: skipped.
    filho<QCheckBox>(w, QStringLiteral("lbTerm01"))->setChecked(true);
    filho<QCheckBox>(w, QStringLiteral("lbTerm02"))->setChecked(true);
    botao(w, QStringLiteral("Configura Hora"))->click();
    botao(w, QStringLiteral("Configura Host"))->click();
    QTRY_VERIFY(!m_c.hik->eventUrl.isEmpty());
    QCOMPARE(m_c.hik->timeZone, QStringLiteral("GMT+3"));
    QVERIFY(qAbs(QDateTime::fromString(m_c.hik->localTime, Qt::ISODate).secsTo(QDateTime::currentDateTime())) < 5);
    QCOMPARE(m_c.hik->eventIp, QStringLiteral("127.0.0.1"));
    QCOMPARE(m_c.hik2->http().count(), 0);
    QVERIFY(m_c.hik2->localTime.isEmpty());
    auto *memo = filho<QPlainTextEdit>(w, QStringLiteral("mmGetRequest"));
    QTRY_VERIFY(memo->toPlainText().contains(QStringLiteral("Post Return Code : 200 OK")));

    // Afterwards the terminal's pushes reach the rules server.
    QVERIFY(m_c.hik->push(m_c.hik->accessEvent(QStringLiteral("12"))));
    QTRY_COMPARE(m_regras.doCodigo(QStringLiteral("0022")), 1);
    reconexao(w, [this] { return bool(m_c.hik->push(m_c.hik->accessEvent(QStringLiteral("12")))); });

    botao(w, QStringLiteral("Limpar"))->click();
    QVERIFY(memo->toPlainText().isEmpty());
    QCOMPARE(filho<QListWidget>(w, QStringLiteral("lstLog"))->count(), 0);
    m_reg->requestClose(Tag::Hikvision);
    QTRY_VERIFY(!w);
}

void TstFaciaisJanela::intelbras()
{
    QPointer<QWidget> w = m_reg->open(Tag::Intelbras);
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("Velmor Controlador Intelbras"));
    QTRY_VERIFY(filho<QLabel>(w, QStringLiteral("Term01")));
    QTRY_COMPARE(filho<QLabel>(w, QStringLiteral("spidhServer"))->property("cor").toString(), QStringLiteral("green"));
    QCOMPARE(filho<QLabel>(w, QStringLiteral("lbServerOnLine"))->text(), QStringLiteral("Server ITB On Line : %1").arg(m_c.portaItb));
    bool nota = false;
    for (QLabel *l : w->findChildren<QLabel *>())
        nota |= l->text().startsWith(QStringLiteral("Atenção : Para atualizar o servidor de eventos"));
    QVERIFY(nota);
    m_c.apontarEventos();
    const int antes = m_regras.doCodigo(QStringLiteral("0022"));
    QVERIFY(m_c.itb->push({m_c.itb->access(QStringLiteral("12"))}));
    QTRY_COMPARE(m_regras.doCodigo(QStringLiteral("0022")), antes + 1);
    auto *atividade = filho<QPlainTextEdit>(w, QStringLiteral("mmAtividade"));
    QCOMPARE(atividade->toPlainText().split(QLatin1Char('\n')).value(1), QStringLiteral("12"));
    reconexao(w, [this] { return bool(m_c.itb->push({m_c.itb->access(QStringLiteral("12"))})); });
    botao(w, QStringLiteral("Limpar"))->click();
    QVERIFY(atividade->toPlainText().isEmpty());
    m_reg->requestClose(Tag::Intelbras);
    QTRY_VERIFY(!w);
}

QTEST_MAIN(TstFaciaisJanela)
#include "tst_faciais_janela.moc"
