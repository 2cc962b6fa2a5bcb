// "Estilo" of the parameters screen and the RTSP list (MDI child <-> free window, centring of
// the window and of its content), and the station settings placed by the frame's picture.
#include "ShellFixture.h"
#include "JanelaVelmor.h"

#include <QPointer>
#include <QPushButton>
#include <QScreen>

using namespace velmor;
using namespace velmor::test;

class TstShellEstilo : public QObject {
    Q_OBJECT
    std::unique_ptr<ShellStation> st;

    static void confereMargens(JanelaVelmor *j)
    {
        // Centred across, from the top down.
        const int esquerda = j->width() < 938 ? 0 : (j->width() - 937) / 2;
        QCOMPARE(j->contentsMargins().left(), esquerda);
        QCOMPARE(j->contentsMargins().top(), 0);
    }

private slots:
    void initTestCase()
    {
        Mensagens::startRecording();
        st = std::make_unique<ShellStation>(QStringLiteral("shell_estilo"));
        QVERIFY2(st->ok(), qPrintable(st->error()));
        QVERIFY(st->start());
        VelmorMain::auxUsuario = 1;
        VelmorMain::auxGrupoUsu = 1;
        st->form()->resize(1400, 900);
        deixarRodar();
    }

    void estilo_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("botao");
        QTest::newRow("parâmetros") << 11 << "btnParametros";
        QTest::newRow("lista RTSP") << 51 << "btnConfigRTSP";
    }

    void estilo()
    {
        QFETCH(int, tag);
        QFETCH(QString, botao);
        TVelmorForm *form = st->form();
        form->abrirJanela(tag);
        auto *j = qobject_cast<JanelaVelmor *>(form->janela(tag));
        QVERIFY(j);
        QMdiSubWindow *sub = form->subJanela(tag);
        QVERIFY(!j->livre());
        QVERIFY(sub->isMaximized());
        confereMargens(j);
        auto *estilo = j->findChild<QPushButton *>("btnEstilo");
        QVERIFY(estilo);

        // A free window of its own, still the window of its tag; 500 ms later centred at 927 x 625.
        estilo->click();
        QVERIFY(j->livre());
        QVERIFY(sub->isHidden());
        QCOMPARE(form->janela(tag), j);
        QCOMPARE(j->contentsMargins(), QMargins());
        // (The platform may keep a window's frame on the screen and a window its minimum size.)
        const QRect tela = j->screen()->geometry();
        QTRY_COMPARE(j->width(), 927);
        QVERIFY(j->height() >= 625 && j->height() == qMax(625, j->minimumSizeHint().height()));
        QVERIFY2(qAbs(j->x() - (tela.width() - 927) / 2) <= 2, qPrintable(QString::number(j->x())));
        QVERIFY2(qAbs(j->y() - (tela.height() - 625) / 2) <= 2, qPrintable(QString::number(j->y())));

        // Another window opening leaves it as it is; its button brings it up.
        form->abrirJanela(10);
        QVERIFY(j->isVisible());
        form->botaoMenu(botao)->click();
        QCOMPARE(form->janela(tag), j);
        QVERIFY(j->isVisible());

        // Back to a maximised MDI child.
        estilo->click();
        QVERIFY(!j->livre());
        QCOMPARE(sub->widget(), j);
        QVERIFY(sub->isVisible());
        QTRY_VERIFY(sub->isMaximized());
        confereMargens(j);

        // Free again, closed by its own close: the close protocol destroys it.
        estilo->click();
        QPointer<JanelaVelmor> vigia(j);
        j->close();
        QVERIFY(vigia);
        QTRY_VERIFY(!form->janelaAberta(tag));
        QVERIFY(vigia.isNull());
        QVERIFY(!form->botaoMenu(botao)->text().startsWith("->"));
        form->FechaJanelas(10);
    }

    void configuracaoJuntoAImagem()
    {
        TVelmorForm *form = st->form();
        form->MainImage()->show();
        const QPoint esperado = form->MainImage()->pos() + QPoint(-66, 28);
        form->abrirJanela(5);
        QMdiSubWindow *sub = form->subJanela(5);
        QVERIFY(sub);
        QCOMPARE(sub->pos(), esperado);
        // Moved away, it takes its place again when it is activated.
        sub->move(0, 0);
        form->abrirJanela(13);
        form->abrirJanela(5);
        QCOMPARE(sub->pos(), esperado);
        form->FechaJanelas(5);
        form->FechaJanelas(13);
    }

    void cleanupTestCase() { st.reset(); }
};

QTEST_MAIN(TstShellEstilo)
#include "tst_shell_estilo.moc"
