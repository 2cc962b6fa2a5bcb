// The Bravas groups: access names of each time window from the controllers' list, and the
// time windows of each schedule group; bindings written at once and only ever made inactive.
#include "GruposBravas.h"
#include "Portaria.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace velmor;
using namespace velmor::test;

class TstGatehouseBravas : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { Mensagens::clear(); }
    void acessos();
    void horarios();

private:
    // Gives the names in the order displayed, so the comparisons made with it check the order too.
    QStringList disponiveis(GrupoBravas *g)
    {
        QStringList l;
        for (int i = 0; i < g->disponiveis()->count(); ++i)
            l << g->disponiveis()->item(i)->text();
        return l;
    }
    // The bound items are in a table, not a list; the name is in column 0.
    QStringList selecionados(GrupoBravas *g)
    {
        QStringList l;
        for (int i = 0; i < g->selecionados()->rowCount(); ++i)
            l << g->selecionados()->item(i, 0)->text();
        return l;
    }
    Portaria p;
    QString cfg;
};

void TstGatehouseBravas::initTestCase()
{
    Mensagens::startRecording();
    QString erro;
    QVERIFY2(p.iniciar(QStringLiteral("gatehouse_bravas"), QStringLiteral("127.0.0.24"), &erro), qPrintable(erro));
    // Strict mode is off for this insert alone. The setting belongs to the session, and DEFAULT
    // below returns it to the server's global value.
    QVERIFY(p.sql(QStringLiteral("SET SESSION sql_mode = ''")));
    // The day flags mix upper and lower case on purpose: the grid must read 'true' and 'TRUE'
    // alike. The date part of the hours is a filler, as the grid shows 22:00 alone.
    QVERIFY(p.sql(QStringLiteral("INSERT INTO HORARIOS (ID_CODIGO_HOR, DS_HORARIO_HOR, HR_INICIO_HOR, HR_FIM_HOR, IC_SEG_HOR, "
                                 "IC_TER_HOR, IC_QUA_HOR, IC_QUI_HOR, IC_SEX_HOR, IC_SAB_HOR, IC_DOM_HOR, CD_STATUS_HOR) VALUES "
                                 "(902, 'NOITE', '1899-12-30 22:00:00', '1899-12-30 23:59:00', 'true', 'TRUE', 'False', "
                                 "'False', 'False', 'False', 'False', 'ATIVO')")));
    QVERIFY(p.sql(QStringLiteral("SET SESSION sql_mode = DEFAULT")));
    // Opening a file for writing does not create its folder, so the folder must exist first.
    QDir().mkpath(installPath(QStringLiteral("Temp")));
    cfg = installPath(QStringLiteral("Temp/BravasAcessos.cfg"));
    QFile f(cfg);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // One name a line, ended by CR LF; the names expected below carry no CR. The file is flushed
    // and closed when f goes out of scope.
    f.write("PORTA SOCIAL\r\nGARAGEM\r\nPISCINA\r\n");
}

void TstGatehouseBravas::acessos()
{
    // Counted now and again at the end: binding Bravas names must leave this table's row count as
    // it was.
    const QString ghe = p.valor(QStringLiteral("SELECT COUNT(*) FROM GRUPO_HORARIO_EQUIPAMENTOS"));
    auto *g = p.abrir<TCad_F_GrupoAcessoBravas>(40);
    QVERIFY(g);
    g->setPassoProgressoMs(1);
    QCOMPARE(g->gradeEsquerda()->rowCount(), 2);
    QCOMPARE(g->gradeEsquerda()->item(1, 0)->text(), QStringLiteral("NOITE"));
    QCOMPARE(g->gradeEsquerda()->item(1, 1)->text(), QStringLiteral("22:00"));
    // Columns 3 to 5 are Monday to Wednesday, stored as 'true', 'TRUE' and 'False', so the joined
    // text is SSN.
    QCOMPARE(g->gradeEsquerda()->item(1, 3)->text() + g->gradeEsquerda()->item(1, 4)->text()
                 + g->gradeEsquerda()->item(1, 5)->text(),
             QStringLiteral("SSN"));
    // The first time window is already the current one when the window opens, so nothing has to be
    // picked.
    QCOMPARE(g->atual()->text(), QStringLiteral("DIA TODO"));
    // The order is the file's, not alphabetical; the row numbers used below depend on it.
    QCOMPARE(disponiveis(g), (QStringList{"PORTA SOCIAL", "GARAGEM", "PISCINA"}));

    // Incluir shows only "Adicionar"; nothing picked, then GARAGEM bound.
    g->Incluir();
    QVERIFY(g->btnAdicionar()->isVisible() && !g->btnRemover()->isVisible());
    g->adicionar();
    QCOMPARE(Mensagens::recorded(), QStringList{QStringLiteral("Escolha um horários Acessos Disponível!")});
    // Row 1 is GARAGEM in the file's order.
    g->disponiveis()->setCurrentRow(1);
    g->adicionar();
    // Waited for, because the lists are not refilled by the time adicionar() returns.
    QTRY_COMPARE(selecionados(g), QStringList{QStringLiteral("GARAGEM")});
    QCOMPARE(disponiveis(g), (QStringList{"PORTA SOCIAL", "PISCINA"}));
    QCOMPARE(p.valor(QStringLiteral("SELECT CONCAT(ID_CODIGO_HOR_HAB, '/', CD_STATUS_HAB, '/', CD_USU_CAD_HAB) FROM "
                                    "HORARIO_ACESSO_BRAVAS WHERE CD_ACESSO_BRAVAS_HAB = 'GARAGEM'")),
             QStringLiteral("901/ATIVO/4"));
    // The other window has its own list.
    g->gradeEsquerda()->setCurrentCell(1, 0);
    QCOMPARE(disponiveis(g).size(), 3);
    g->gradeEsquerda()->setCurrentCell(0, 0);

    // Removed, it is offered again; with nothing left bound the area closes.
    g->Alterar();
    g->selecionados()->setCurrentCell(0, 0);
    // remover() asks for confirmation; the answer has to be ready before the call, as nobody is
    // there to give it.
    Mensagens::setAnswers({true});
    g->remover();
    QTRY_VERIFY(selecionados(g).isEmpty());
    QCOMPARE(disponiveis(g).size(), 3);
    QVERIFY(!g->btnRemover()->isVisible());
    // The row is still there with its status changed: a removal never deletes the binding.
    QCOMPARE(p.valor(QStringLiteral("SELECT CD_STATUS_HAB FROM HORARIO_ACESSO_BRAVAS WHERE CD_ACESSO_BRAVAS_HAB = 'GARAGEM'")),
             QStringLiteral("INATIVO"));

    // Without the controllers' list the available names stay and the message is shown.
    QFile::rename(cfg, cfg + QStringLiteral(".x"));
    Mensagens::clear();
    // Changing the time window reads the file again, which is what brings up the message.
    g->gradeEsquerda()->setCurrentCell(1, 0);
    // The path in the message is fixed text and not the place of the file the test renamed.
    QCOMPARE(Mensagens::recorded(),
             QStringList{QStringLiteral("Não foi gerada a lista C:\\SORVEND_VELMOR\\TEMP\\BravasAcessos.cfg da Bravas!")});
    QCOMPARE(disponiveis(g).size(), 3);
    QFile::rename(cfg + QStringLiteral(".x"), cfg);
    Mensagens::clear();
    // Confirma() has nothing left to store and just tells the user so.
    g->Confirma();
    QVERIFY(Mensagens::recorded().value(0).startsWith(QStringLiteral("As atualizações da tabela são automáticas")));
    QCOMPARE(p.valor(QStringLiteral("SELECT COUNT(*) FROM GRUPO_HORARIO_EQUIPAMENTOS")), ghe);
    p.fechar(40);
}

void TstGatehouseBravas::horarios()
{
    auto *g = p.abrir<TCad_F_GrupoHorarioBravas>(41);
    QVERIFY(g);
    g->setPassoProgressoMs(1);
    // The row is looked up by name because its place depends on the seeded groups. MORADORES must
    // be among them: without it value(0) is null and row() cannot be called.
    const int r = g->gradeEsquerda()->findItems(QStringLiteral("MORADORES"), Qt::MatchExactly).value(0)->row();
    g->gradeEsquerda()->setCurrentCell(r, 0);
    // These come from the time windows in the database, so the controllers' file plays no part
    // here.
    QCOMPARE(disponiveis(g), (QStringList{"DIA TODO", "NOITE"}));
    g->Incluir();
    // Row 1 is NOITE.
    g->disponiveis()->setCurrentRow(1);
    g->adicionar();
    QTRY_COMPARE(selecionados(g), QStringList{QStringLiteral("NOITE")});
    QCOMPARE(disponiveis(g), QStringList{QStringLiteral("DIA TODO")});
    // Removing the group's last window leaves the area open.
    g->Alterar();
    g->selecionados()->setCurrentCell(0, 0);
    Mensagens::setAnswers({true});
    g->remover();
    QTRY_VERIFY(selecionados(g).isEmpty());
    // The opposite of acessos(), where removing the last name hides this button.
    QVERIFY(g->btnRemover()->isVisible());
    // No filter is given, so this relies on the binding made above being the table's only row.
    QCOMPARE(p.valor(QStringLiteral("SELECT CD_STATUS_GHA FROM GRUPO_HORARIO_ACESSO_BRAVAS")), QStringLiteral("INATIVO"));
    p.fechar(41);
}

// The windows under test are widgets, so the full widget application is needed.
QTEST_MAIN(TstGatehouseBravas)
#include "tst_gatehouse_bravas.moc"
