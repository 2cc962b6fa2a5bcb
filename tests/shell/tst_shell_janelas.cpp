// Every window the menu opens, inside a main window the size of a gatehouse's screen
// (1366 × 768): its buttons lie inside what the operator sees and nothing covers them, when it
// opens and while a row is being included.
#include "CadastroFrame.h"
#include "JanelaRegistro.h"
#include "TelaTeste.h"

#include <QAbstractScrollArea>
#include <QMdiArea>
#include <QPushButton>

using namespace velmor;
using namespace velmor::test;

namespace {

// The part of a widget the operator can see: its rectangle cut by every widget it lies in,
// in the main window's coordinates.
QRect parteVisivel(const QWidget *w, const QWidget *janelaPrincipal)
{
    QRect r(w->mapTo(janelaPrincipal, QPoint(0, 0)), w->size());
    for (const QWidget *p = w->parentWidget(); p && p != janelaPrincipal; p = p->parentWidget())
        r &= QRect(p->mapTo(janelaPrincipal, QPoint(0, 0)), p->size());
    return r;
}

// A button the operator reaches by scrolling is not counted: the window's own buttons are
// outside what scrolls.
bool rolavel(const QWidget *w, const QWidget *janela)
{
    for (const QWidget *p = w->parentWidget(); p && p != janela; p = p->parentWidget())
        if (auto *a = qobject_cast<const QAbstractScrollArea *>(p); a && a->viewport()->isAncestorOf(w))
            return true;
    return false;
}

// What is wrong with the buttons of a window, one line each.
QStringList problemas(QWidget *janela, QWidget *janelaPrincipal)
{
    QStringList p;
    const QList<QWidget *> todos = janela->findChildren<QWidget *>();
    for (QPushButton *b : janela->findChildren<QPushButton *>()) {
        if (!b->isVisibleTo(janela) || rolavel(b, janela))
            continue;
        const QRect r(b->mapTo(janelaPrincipal, QPoint(0, 0)), b->size());
        if (parteVisivel(b, janelaPrincipal) != r) {
            p << QStringLiteral("\"%1\" fora da área visível").arg(b->text());
            continue;
        }
        for (QWidget *o : todos) {
            if (o == b || !o->isVisibleTo(janela) || o->isAncestorOf(b) || b->isAncestorOf(o))
                continue;
            if (parteVisivel(o, janelaPrincipal).intersects(r))
                p << QStringLiteral("\"%1\" coberto por %2 %3").arg(b->text(), QString::fromLatin1(o->metaObject()->className()),
                                                                   o->objectName());
        }
    }
    return p;
}

} // namespace

class TstShellJanelas : public QObject {
    Q_OBJECT
    std::unique_ptr<ShellStation> st;

private slots:
    void initTestCase()
    {
        QString erro = iniciarEstacaoTelas(st, QStringLiteral("shell_janelas"));
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        // Every window opens, the console too.
        QVERIFY(executarSql(*st, "UPDATE GRUPO_USUARIO_PROG SET IC_PERMISSAO_GUP = 'True' WHERE ID_CODIGO_GRU_GUP = 1"));
        st->form()->showNormal();
        st->form()->resize(1366, 768);
        deixarRodar();
        QCOMPARE(st->form()->size(), QSize(1366, 768));
    }

    void botoesAVista_data()
    {
        QTest::addColumn<int>("tag");
        int registradas = 0;
        for (const BotaoMenu &b : botoesMenu())
            if (b.tag > 0 && fabricaJanela(b.tag)) {
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(b.tag).arg(b.caption))) << b.tag;
                ++registradas;
            }
        QVERIFY(registradas > 30);
    }

    void botoesAVista()
    {
        QFETCH(int, tag);
        TVelmorForm *form = st->form();
        form->abrirJanela(tag);
        QTRY_VERIFY(form->janela(tag));
        QWidget *janela = form->janela(tag);
        deixarRodar(30);
        QStringList p = problemas(janela, form);
        QVERIFY2(p.isEmpty(), qPrintable(p.join(QLatin1String("; "))));

        // Editing opens fields and editors: the buttons stay in sight, the window keeps its size.
        auto *frame = qobject_cast<CadastroFrame *>(janela);
        if (frame && frame->btnIncluir()->isVisibleTo(frame) && frame->btnIncluir()->isEnabled()) {
            const QSize antes = janela->size();
            frame->btnIncluir()->click();
            deixarRodar(30);
            p = problemas(janela, form);
            QVERIFY2(p.isEmpty(), qPrintable(QStringLiteral("incluindo: ") + p.join(QLatin1String("; "))));
            QCOMPARE(janela->size(), antes);
            if (form->janela(tag) == janela)
                frame->btnCancelar()->click();
        }
        form->FechaJanelas(tag);
        deixarRodar();
        QVERIFY(!form->janelaAberta(tag));
    }

    void cleanupTestCase() { st.reset(); }
};

QTEST_MAIN(TstShellJanelas)
#include "tst_shell_janelas.moc"
