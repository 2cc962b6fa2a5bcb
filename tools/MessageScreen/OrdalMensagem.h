#pragma once
#include "CartaoPopup.h"

#include <QStringList>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace velmor::popup {

// The message card: heading, the alert text and "Fechar"; flashes red when asked.
// Arguments by position (the program's own name first): 1 "S" closes after two minutes,
// 2 "S" flashes red, 3 the text; a missing one reads as empty.
class OrdalMensagem : public CartaoPopup {
    Q_OBJECT
public:
    static constexpr int kFechamentoMs = 120000;

    explicit OrdalMensagem(const QStringList &args, const Intervalos &intervalos = {},
                           int fechamentoMs = kFechamentoMs, QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QPlainTextEdit *mmMensagem = nullptr;
    QPushButton *btnFechaMensagem = nullptr;
};

} // namespace velmor::popup
