#pragma once
#include "Funcoes.h"
#include "Mensagem.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace velmor {

// A date typed as its digits: the slashes go in after the day and the month (a slash typed by
// hand there is not doubled), so that ddmmyyyy leaves dd/mm/yyyy.
class CampoData : public QLineEdit {
public:
    explicit CampoData(QWidget *parent = nullptr) : QLineEdit(parent) { setMaxLength(10); }

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        if (e->key() != Qt::Key_Backspace && e->text() != QLatin1String("/") && !e->text().isEmpty()
            && (text().size() == 2 || text().size() == 5)) {
            setText(text() + QLatin1Char('/'));
            end(false);
        }
        QLineEdit::keyPressEvent(e);
    }
};

// The check made when a typed date is left: a slash in the 4th or 5th place is refused with
// the screen's example, any other text goes through CalcData (dd/mm/yyyy or ddmmyyyy) and is
// written back as dd/mm/yyyy; false, with its message, when the text is refused.
inline bool conferirDataDigitada(QLineEdit *campo, const QString &mensagem)
{
    const QString t = campo->text();
    if (t.isEmpty())
        return true;
    if ((t.size() > 3 && t.at(3) == QLatin1Char('/')) || (t.size() > 4 && t.at(4) == QLatin1Char('/'))) {
        ShowMessage(mensagem);
        return false;
    }
    const QString d = CalcData(t);
    if (d.isEmpty())
        return false;
    campo->setText(d);
    return true;
}

} // namespace velmor
