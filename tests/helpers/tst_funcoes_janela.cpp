// Combo and list helpers, the window list of a multi-window program, the hexadecimal key
// filter, folded log lines and Qt's own texts in Portuguese, on real widgets under the
// offscreen platform.
#include "FuncoesJanela.h"
#include "LinhasDobradas.h"
#include "TraducaoQt.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace velmor;

// A child window that counts the requests to close and may refuse them.
class FormA : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    int pedidosFechar = 0;
    bool recusa = false;
protected:
    void closeEvent(QCloseEvent *event) override
    {
        ++pedidosFechar;
        if (recusa)
            event->ignore();
        else
            event->accept();
    }
};

class FormB : public FormA {
    Q_OBJECT
public:
    using FormA::FormA;
};

class TstFuncoesJanela : public QObject {
    Q_OBJECT

    struct Principal {
        QMainWindow janela;
        QMdiArea *area = new QMdiArea;
        Principal()
        {
            janela.setCentralWidget(area);
            janela.resize(800, 600);
            janela.show();
        }
        template <class Form>
        Form *abrir(const QString &nome, const QString &titulo = QString())
        {
            auto *form = new Form;
            form->setObjectName(nome);
            form->setWindowTitle(titulo.isEmpty() ? nome : titulo);
            QMdiSubWindow *sub = area->addSubWindow(form);
            sub->show();
            return form;
        }
    };

    static QMdiSubWindow *subOf(QWidget *form) { return qobject_cast<QMdiSubWindow *>(form->parentWidget()); }

private slots:
    void sincronizaCombo()
    {
        QComboBox combo;
        QCOMPARE(Sincroniza_Combo(&combo, "Ana"), -1);
        combo.addItems({"Ana", "ana", "Bia", "ana"});
        QCOMPARE(Sincroniza_Combo(&combo, "ana"), 1);
        QCOMPARE(Sincroniza_Combo(&combo, "Bia"), 2);
        QCOMPARE(Sincroniza_Combo(&combo, "ANA"), -1);
        QCOMPARE(Sincroniza_Combo(&combo, "An"), -1);
        QCOMPARE(Sincroniza_Combo(nullptr, "Ana"), -1);
    }

    void removeDuplicateItems()
    {
        QListWidget lista;
        lista.addItems({"b", "A", "a", "C", "B", "b"});
        RemoveDuplicateItems(&lista);
        QStringList itens;
        for (int i = 0; i < lista.count(); ++i)
            itens << lista.item(i)->text();
        QCOMPARE(itens, (QStringList{"A", "b", "C"}));

        QListWidget vazia;
        RemoveDuplicateItems(&vazia);
        QCOMPARE(vazia.count(), 0);
    }

    void isMdiChildRunning()
    {
        Principal p;
        QVERIFY(!IsMDIChildRunning<FormA>(p.area));
        p.abrir<FormB>("Cad_F_B");
        // Exactly that class: a window of a derived class is another window.
        QVERIFY(!IsMDIChildRunning<FormA>(p.area));
        QVERIFY(IsMDIChildRunning<FormB>(p.area));
        p.abrir<FormA>("Cad_F_A");
        QVERIFY(IsMDIChildRunning(p.area, FormA::staticMetaObject));
        QVERIFY(!IsMDIChildRunning<FormA>(nullptr));
    }

    void verForm()
    {
        Principal p;
        p.janela.setWindowTitle("Velmor - Gerenciador");
        p.abrir<FormA>("Cad_F_Pessoa", "Cadastro de Pessoas");
        QWidget solta;
        solta.setWindowTitle("Carga Total");
        QVERIFY(VerForm("Velmor - Gerenciador"));
        QVERIFY(VerForm("Cadastro de Pessoas"));
        QVERIFY(VerForm("Carga Total"));
        QVERIFY(!VerForm("Cadastro"));
        QVERIFY(!VerForm("cadastro de pessoas"));
    }

    void fecharFormsAtivos()
    {
        Principal p;
        FormA *pessoa = p.abrir<FormA>("Cad_F_Pessoa");
        FormA *unidade = p.abrir<FormA>("Cad_F_Unidade");
        FormA *teimosa = p.abrir<FormA>("Cad_F_Teimosa");
        teimosa->recusa = true;
        FormA *oculta = p.abrir<FormA>("Cad_F_Oculta");
        subOf(oculta)->hide();
        FormA *relatorio = p.abrir<FormA>("Rel_F_Passagens");

        QVERIFY(FecharFormsAtivos("Cad_F", p.area));
        QCOMPARE(pessoa->pedidosFechar, 1);
        QCOMPARE(unidade->pedidosFechar, 1);
        QCOMPARE(teimosa->pedidosFechar, 1);
        QCOMPARE(oculta->pedidosFechar, 0);    // only visible windows are asked
        QCOMPARE(relatorio->pedidosFechar, 0); // other prefix
        QVERIFY(subOf(pessoa)->isHidden());
        QVERIFY(!subOf(teimosa)->isHidden()); // it may refuse
        QVERIFY(!subOf(relatorio)->isHidden());
    }

    void showFormsAtivos()
    {
        Principal p;
        FormA *pessoa = p.abrir<FormA>("Cad_F_Pessoa");
        FormA *relatorio = p.abrir<FormA>("Rel_F_Passagens");
        FormA *oculta = p.abrir<FormA>("Cad_F_Oculta");
        subOf(oculta)->hide();
        QVERIFY(ShowFormsAtivos("Cad_F_", p.area));
        QVERIFY(subOf(pessoa)->isMaximized());
        QVERIFY(!subOf(relatorio)->isMaximized());
        QVERIFY(subOf(oculta)->isHidden());
    }

    void keyHexaOnEditField()
    {
        QLineEdit campo;
        campo.setValidator(new KeyHexaValidator(&campo));
        campo.show();
        QTest::keyClicks(&campo, "1aG-f 9Z");
        QCOMPARE(campo.text(), QString("1af9"));
        QTest::keyClick(&campo, Qt::Key_Backspace);
        QCOMPARE(campo.text(), QString("1af"));
        campo.setText("12xz");
        QVERIFY(!campo.hasAcceptableInput());
    }

    // A status line repeated within the reach folds into the line it repeats, with its count;
    // a line that changed stays where it happened.
    void linhasDobradas()
    {
        QPlainTextEdit log;
        const QStringList rodada = {"127.0.0.11 -  Conectado", "127.0.0.12 -  Conectado"};
        for (int i = 0; i < 3; ++i)
            for (const QString &l : rodada)
                acrescentarLinhaDobrada(&log, l, 2);
        QCOMPARE(log.toPlainText(), QString("127.0.0.11 -  Conectado (3x)\n127.0.0.12 -  Conectado (3x)"));
        acrescentarLinhaDobrada(&log, "127.0.0.11 -  Desconectado", 2);
        acrescentarLinhaDobrada(&log, "127.0.0.12 -  Conectado", 2);
        acrescentarLinhaDobrada(&log, "127.0.0.11 -  Conectado", 2);
        QCOMPARE(log.toPlainText(), QString("127.0.0.11 -  Conectado (3x)\n127.0.0.12 -  Conectado (4x)\n"
                                            "127.0.0.11 -  Desconectado\n127.0.0.11 -  Conectado"));
        // A line that only looks like a count is a line of its own; reach 1 folds only the last.
        log.clear();
        for (const char *l : {"fila (2x)", "fila", "fila", "outra", "fila"})
            acrescentarLinhaDobrada(&log, l);
        QCOMPARE(log.toPlainText(), QString("fila (2x)\nfila (2x)\noutra\nfila"));
        int vezes = 0;
        QCOMPARE(textoSemContagem("fila (12x)", &vezes), QString("fila"));
        QCOMPARE(vezes, 12);
    }

    // Qt's own buttons and texts in Brazilian Portuguese once the translation is installed.
    void traducaoQt()
    {
        QVERIFY(instalarTraducaoQt(QCoreApplication::instance()));
        QMessageBox box(QMessageBox::Question, "t", "?", QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QCOMPARE(box.button(QMessageBox::Yes)->text().remove('&'), QString("Sim"));
        QCOMPARE(box.button(QMessageBox::No)->text().remove('&'), QString("Não"));
        QCOMPARE(box.button(QMessageBox::Cancel)->text().remove('&'), QString("Cancelar"));
    }
};

QTEST_MAIN(TstFuncoesJanela)
#include "tst_funcoes_janela.moc"
