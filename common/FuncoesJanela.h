#pragma once
#include <QMetaObject>
#include <QString>
#include <QValidator>

class QComboBox;
class QListWidget;
class QMdiArea;

// Helpers for the combo boxes, list boxes and the window list of the multi-window
// programs (the main window's QMdiArea).

namespace velmor {

// Index of the first item equal to auxVariavel (case-sensitive); -1 when there is none.
int Sincroniza_Combo(const QComboBox *auxCombo, const QString &auxVariavel);

// The list's items sorted, duplicates (compared without regard to case) removed; of
// equal items the first one stays.
void RemoveDuplicateItems(QListWidget *ListBox);

// True when the area holds a child window whose widget is of exactly that class.
bool IsMDIChildRunning(const QMdiArea *area, const QMetaObject &AFormClass);
template <class Form>
bool IsMDIChildRunning(const QMdiArea *area)
{
    return IsMDIChildRunning(area, Form::staticMetaObject);
}

// True when a window of the program (top-level or MDI child) has exactly that caption.
bool VerForm(const QString &Formulario);

// Asks every visible child window of fsMDIForm whose object name begins with
// auxFormCaption to close (the window may refuse in its close event). Returns true.
bool FecharFormsAtivos(const QString &auxFormCaption, QMdiArea *fsMDIForm);
// Shows and maximises every visible child window of fsMDIForm whose object name begins
// with auxFormCaption. Returns true.
bool ShowFormsAtivos(const QString &auxFormCaption, QMdiArea *fsMDIForm);

// Key filter of hexadecimal edit fields: a text is taken only when every character
// passes KeyHexa, so any other key typed into the field is swallowed.
class KeyHexaValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
};

} // namespace velmor
