// The virtual push-buttons: the registration's checks, the panel's buttons for this station
// only, and a press read as "0043" on the real bus with every button locked for a moment.
#include "Portaria.h"
#include "LigacaoMonitor.h"
#include "TUtil_F_Botoeira_Virtual.h"

#include "Json.h"
#include "Funcoes.h"
#include "ListVal.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace velmor;
using namespace velmor::test;

// Both tests share one Portaria, so the database, the monitor and the main window start once. Qt
// Test runs the slots in the order declared, and that order matters: painel() expects the "PORTA
// SOCIAL" button that cadastro() stores. init() empties the recorded messages before each of them.
class TstGatehouseBotoeira : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { Mensagens::clear(); }
    void cadastro();
    void painel();

private:
    Portaria p;
};

void TstGatehouseBotoeira::initTestCase()
{
    Mensagens::startRecording();
    // Changes the defaults shared by the panel windows, so it has to come before painel() opens
    // one.
    TUtil_F_Botoeira_Virtual::temposPadrao() = {300, 3600000, 10, 300};
    QString erro;
    // Has to succeed before the statements below, which need its database. The address is the
    // simulator's, and painel() finds it again in the Guarita module's line.
    QVERIFY2(p.iniciar(QStringLiteral("gatehouse_botoeira"), QStringLiteral("127.0.0.23"), &erro), qPrintable(erro));
    // A face terminal on IP, one reached over CAN, one whose type is inactive.
    QVERIFY(p.sql(QStringLiteral("UPDATE EQUIPAMENTO_TIPOS SET TP_COMUNICAO_EQT = 'IP', CD_STATUS_EQT = 'ATIVO' "
                                 "WHERE ID_CODIGO_EQT = 8")));
    // Type 2 is the type of equipment 911, which comes with the scenario; that is why 911 is not
    // inserted here.
    QVERIFY(p.sql(QStringLiteral("UPDATE EQUIPAMENTO_TIPOS SET TP_COMUNICAO_EQT = 'CAN', CD_STATUS_EQT = 'ATIVO' "
                                 "WHERE ID_CODIGO_EQT = 2")));
    QVERIFY(p.sql(QStringLiteral("UPDATE EQUIPAMENTO_TIPOS SET TP_COMUNICAO_EQT = 'IP', CD_STATUS_EQT = 'INATIVO' "
                                 "WHERE ID_CODIGO_EQT = 12")));
    QVERIFY(inserirEquipamento(*p.db, 930, 8, QStringLiteral("127.0.0.1"), QStringLiteral("FACIAL PORTARIA")));
    QVERIFY(inserirEquipamento(*p.db, 932, 12, QStringLiteral("127.0.0.3"), QStringLiteral("TIPO INATIVO")));
    // Each row tests one reason to show or hide a button on station 2. The first and third are
    // shown; the others are left out for the station list, the inactive type and the inactive
    // button, in that order.
    QVERIFY(p.sql(QStringLiteral(
        "INSERT INTO BOTOEIRA (ID_CODIGO_EQP_BOT, DS_BOTOEIRA_BOT, NR_RELE_BOT, CD_CLIENT_HAB_BOT, CD_STATUS_BOT, "
        "CD_USU_CAD_BOT, TS_CADASTRO_BOT, CD_USU_ULT_ATU_BOT, TS_ULT_ATU_BOT) VALUES "
        "(930, 'ABRIR PORTA', '1', '1,2,', 'ATIVO', 1, NOW(), 1, NOW()), "
        "(930, 'SO ESTACAO 3', '1', '1,3,', 'ATIVO', 1, NOW(), 1, NOW()), "
        "(911, 'PORTAO CAN', '2', '2,', 'ATIVO', 1, NOW(), 1, NOW()), "
        "(932, 'TIPO INATIVO', '1', '2,', 'ATIVO', 1, NOW(), 1, NOW()), "
        "(930, 'APAGADO', '1', '2,', 'INATIVO', 1, NOW(), 1, NOW())")));
}

// The four checks in order, then the row stored.
void TstGatehouseBotoeira::cadastro()
{
    // abrir() gives null when the window behind the tag is of another class, so the pointer is
    // checked before use.
    auto *c = p.abrir<TCad_F_Botoeira_Virtual>(44);
    QVERIFY(c);
    c->setPassoProgressoMs(1);
    c->Incluir();
    const QList<QPair<QString, QString>> passos{
        {"ID_CODIGO_EQP_BOT", "Escolha um equipamento antes!"},
        {"DS_BOTOEIRA_BOT", "Digite uma Descrição para o Botão!"},
        {"NR_RELE_BOT", "Escolha um relé a ser acionando, lembrando que Facial, Antena e Biometria deverá ser escolhido o relé 1!"},
        {"CD_CLIENT_HAB_BOT", "Informe os Clients que irão utilizar esse botão, exemplo 1,2, caso tenha uma maquina Master "
                              "de código 1 e um Client de código 2, deverá ser informado 1,2,!"}};
    const QStringList valores{"930", "PORTA SOCIAL", "1", "2,"};
    // Each pass confirms with one more field filled. With nothing set the first message appears;
    // with 930 set the second does, and so on, which proves the order of the checks as well as
    // their texts.
    for (int i = 0; i < passos.size(); ++i) {
        Mensagens::clear();
        c->Confirma();
        // value(0) gives an empty text when nothing was recorded, so a missing message fails the
        // comparison and does not stop the program.
        QCOMPARE(Mensagens::recorded().value(0), passos.at(i).second);
        c->setTextoEditor(passos.at(i).first, valores.at(i));
    }
    Mensagens::clear();
    // The fifth confirmation is the first with all four fields filled, and the one that stores the
    // row.
    c->Confirma();
    QVERIFY2(Mensagens::recorded().isEmpty(), qPrintable(Mensagens::recorded().join(QLatin1Char('|'))));
    QCOMPARE(p.valor(QStringLiteral("SELECT CONCAT(ID_CODIGO_EQP_BOT, '/', NR_RELE_BOT, '/', CD_CLIENT_HAB_BOT, '/', "
                                    "CD_STATUS_BOT) FROM BOTOEIRA WHERE DS_BOTOEIRA_BOT = 'PORTA SOCIAL'")),
             QStringLiteral("930/1/2,/ATIVO"));

    // The consult takes the equipment from the lookup of the active equipment.
    c->Consultar();
    // Queued before the click because the lookup runs its own event loop inside click(); the steps
    // here run in that loop. Started after the click, they would come too late to close the
    // window.
    QTimer::singleShot(0, this, [] {
        TLOV *d = TLOV::instancia();
        QTRY_VERIFY(d->isVisible());
        d->setTypingIntervalMs(10);
        QTest::keyClicks(d->edtFiltra(), "FACIAL PORT");
        // The filter acts a moment after the last key, so the single row has to be waited for
        // before OK takes it.
        QTRY_COMPARE(d->linhas(), 1);
        d->btnOK()->click();
    });
    c->btnLookupEquipamento()->click();
    // Can be read at once: click() has returned, so the lookup is closed and its choice is in the
    // filter.
    QCOMPARE(c->filtro(QStringLiteral("ID_CODIGO_EQP_BOT"))->text(), QStringLiteral("930"));
    c->Executar();
    QStringList achados;
    for (int i = 0; i < c->linhas(); ++i)
        achados << c->valor(i, QStringLiteral("DS_BOTOEIRA_BOT"));
    // Sorted by description, not by order of entry. "APAGADO" is on the same equipment but
    // inactive, so it is not found; the station list does not matter here.
    QCOMPARE(achados, (QStringList{"ABRIR PORTA", "PORTA SOCIAL", "SO ESTACAO 3"}));
    p.fechar(44);
}

// Station 2 sees its buttons on active IP or CAN equipment only; a press goes out as "0043"
// and locks every button until the lock ends.
void TstGatehouseBotoeira::painel()
{
    // Connected before the press, so that the message cannot pass unheard.
    OuvinteBus bus;
    QVERIFY(bus.conectar(p.barramento));
    auto *t = p.abrir<TUtil_F_Botoeira_Virtual>(43);
    QVERIFY(t);
    QStringList nomes;
    for (QPushButton *b : t->botoes())
        nomes << b->text();
    // Here the buttons come in the order they were stored, so "PORTA SOCIAL", added by cadastro(),
    // is last.
    QCOMPARE(nomes, (QStringList{"ABRIR PORTA", "PORTAO CAN", "PORTA SOCIAL"}));
    QCOMPARE(t->botoes().at(1)->geometry(), QRect(173, 3, 157, 50));
    // Names count from 1 with two digits, so index 1 is Botao02.
    QCOMPARE(t->botoes().at(1)->objectName(), QStringLiteral("Botao02"));
    // Only the IP equipment is listed on line (the Guarita module and the face terminal).
    QStringList eqp;
    for (QCheckBox *c : t->equipamentos())
        eqp << c->text().section(QLatin1Char(':'), 0, 0);
    // Sorted because the order of the boxes is not part of this check; the text after the colon
    // was cut off for the same reason.
    eqp.sort();
    QCOMPARE(eqp, (QStringList{"FACIAL PORTARIA - 127.0.0.1", "MODULO GUARITA - 127.0.0.23"}));
    // The press needs the panel's link to the monitor, which is made in the background.
    QTRY_VERIFY_WITH_TIMEOUT(t->monitor()->verde(), 10000);

    QTest::mouseClick(t->botoes().at(1), Qt::LeftButton);
    // Checked with no wait in between: the lock must be in place when the click handler returns,
    // or a quick second press could get through.
    for (QPushButton *b : t->botoes())
        QVERIFY(!b->isEnabled());
    const QString m = bus.esperar(QStringLiteral("0043")).texto;
    // The whole text is compared. 4 is the user Portaria::iniciar() sets, 911 the button's
    // equipment, and the control code is read from the database, so it follows the seeded types.
    QCOMPARE(m, Json_0043(QStringLiteral("A"), QStringLiteral("4"), QStringLiteral("2"), QStringLiteral("911"),
                          p.valor(QStringLiteral("SELECT ID_CODIGO_CTL_EQT FROM EQUIPAMENTO_TIPOS WHERE ID_CODIGO_EQT = 2")),
                          QStringLiteral("2")));
    QTRY_VERIFY(t->botoes().first()->isEnabled());
    // Counted after the lock has ended, so a second message sent during it would show.
    QCOMPARE(bus.doCodigo(QStringLiteral("0043")).size(), 1);

    // The frame's operations are shown by the rights and do nothing on the panel.
    QCOMPARE(t->btnIncluir()->isVisibleTo(t), True_False(t->direitos().auxIncluir));
    Mensagens::clear();
    for (QPushButton *b : {t->btnConsultar(), t->btnIncluir(), t->btnAlterar(), t->btnExcluir(), t->btnConfirma(),
                           t->btnCancelar()})
        b->click();
    QVERIFY2(Mensagens::recorded().isEmpty(), qPrintable(Mensagens::recorded().join(QLatin1Char('|'))));
    // None of the clicks rebuilt the panel or started an entry: the three buttons remain and
    // Incluir is still enabled.
    QCOMPARE(t->botoes().size(), 3);
    QVERIFY(t->btnIncluir()->isEnabled());
    p.fechar(43);
}

// Real windows are opened, so this needs the full widget application.
QTEST_MAIN(TstGatehouseBotoeira)
#include "tst_gatehouse_botoeira.moc"
