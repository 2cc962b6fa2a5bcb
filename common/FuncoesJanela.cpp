/*
 * Works on combo boxes, list boxes and the child windows of a QMdiArea. Closing and maximising
 * pick their windows through visibleChildren, which goes by object name, while VerForm goes by
 * caption and IsMDIChildRunning by class. The functions touch widgets, so they belong on the GUI
 * thread.
 */
#include "FuncoesJanela.h"

#include "Funcoes.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>

namespace velmor {

int Sincroniza_Combo(const QComboBox *auxCombo, const QString &auxVariavel)
{
    if (!auxCombo)
        return -1;
    return auxCombo->findText(auxVariavel, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

void RemoveDuplicateItems(QListWidget *ListBox)
{
    if (!ListBox)
        return;
    QStringList items;
    items.reserve(ListBox->count());
    for (int i = 0; i < ListBox->count(); ++i)
        items << ListBox->item(i)->text();
    // Sorting brings equal items together, so comparing with the last one kept is enough, and the
    // stable sort keeps the earlier spelling: "b", "A", "a" end as "A", "b".
    std::stable_sort(items.begin(), items.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    QStringList unique;
    for (const QString &item : items)
        if (unique.isEmpty() || unique.last().compare(item, Qt::CaseInsensitive) != 0)
            unique << item;
    // The items are rebuilt from their text alone, so icons, item data, the selection and old item
    // pointers are lost.
    ListBox->clear();
    ListBox->addItems(unique);
}

namespace {
QWidget *formOf(QMdiSubWindow *sub)
{
    return sub->widget() ? sub->widget() : sub;
}

QList<QMdiSubWindow *> visibleChildren(QMdiArea *area, const QString &prefix)
{
    QList<QMdiSubWindow *> found;
    if (!area)
        return found;
    const auto subs = area->subWindowList();
    // An empty prefix matches every child that is not hidden.
    for (QMdiSubWindow *sub : subs)
        if (!sub->isHidden() && formOf(sub)->objectName().startsWith(prefix))
            found << sub;
    return found;
}
} // namespace

bool IsMDIChildRunning(const QMdiArea *area, const QMetaObject &AFormClass)
{
    if (!area)
        return false;
    const auto subs = area->subWindowList();
    return std::any_of(subs.begin(), subs.end(), [&](QMdiSubWindow *sub) {
        // Compares the exact class, so a form derived from it does not count; hidden children do.
        return sub->widget() && sub->widget()->metaObject() == &AFormClass;
    });
}

bool VerForm(const QString &Formulario)
{
    const auto widgets = QApplication::allWidgets();
    return std::any_of(widgets.begin(), widgets.end(), [&](QWidget *w) {
        // A form inside a subwindow is not a window itself, so its parent is tested too.
        const bool janela = w->isWindow() || qobject_cast<QMdiSubWindow *>(w)
                         || qobject_cast<QMdiSubWindow *>(w->parentWidget());
        return janela && w->windowTitle() == Formulario;
    });
}

bool FecharFormsAtivos(const QString &auxFormCaption, QMdiArea *fsMDIForm)
{
    for (QMdiSubWindow *sub : visibleChildren(fsMDIForm, auxFormCaption))
        sub->close();
    return true;
}

bool ShowFormsAtivos(const QString &auxFormCaption, QMdiArea *fsMDIForm)
{
    for (QMdiSubWindow *sub : visibleChildren(fsMDIForm, auxFormCaption)) {
        sub->show();
        sub->showMaximized();
    }
    return true;
}

QValidator::State KeyHexaValidator::validate(QString &input, int &) const
{
    // Invalid, unlike Intermediate, makes a line edit reject the change outright.
    for (QChar c : input)
        if (KeyHexa(c).isNull())
            return Invalid;
    return Acceptable;
}

} // namespace velmor
