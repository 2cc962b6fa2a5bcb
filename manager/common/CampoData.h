#pragma once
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

} // namespace velmor
