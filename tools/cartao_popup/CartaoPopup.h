#pragma once
#include <QColor>
#include <QLoggingCategory>
#include <QSize>
#include <QTimer>
#include <QWidget>

#include <functional>

class QApplication;

namespace velmor::popup {

// The card writes "exibido" under this category when it is painted for the first time
// (off by default; QT_LOGGING_RULES="velmor.popup.debug=true" turns it on).
Q_DECLARE_LOGGING_CATEGORY(lcPopup)

// Intervals of a card, with the programs' values as defaults.
struct Intervalos {
    int subidaMs = 1;   // one step of the rise (tmTela)
    int piscaMs = 500;  // one half of a flash (tmPisca)
};

// The system sounds the pop-ups make, by their message-beep types.
enum class Bipe { Padrao = 0, Erro = 16, Informacao = 64 };

// The alarm shape: with a clear brush only its outline shows; solid, it fills the card.
class FormaAlerta : public QWidget {
public:
    explicit FormaAlerta(QWidget *parent);
    bool solida() const { return m_solida; }
    void setSolida(bool solida);
    QColor cor() const { return m_cor; }
    void setCor(const QColor &cor);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool m_solida = false;
    QColor m_cor = Qt::red;
};

// A frameless card that stays on top of the other windows, rises from the bottom edge of
// the screen in steps of 5 pixels, can flash an alarm colour and closes itself when its close
// timer fires. Each pop-up window builds its controls on it; the card owns the three timers
// and the alarm shape.
class CartaoPopup : public QWidget {
    Q_OBJECT
public:
    CartaoPopup(const QSize &cliente, const QString &titulo, const Intervalos &intervalos,
                QWidget *parent = nullptr);

    // The rise timer (started by iniciarSubida), the close timer (off until armed) and the
    // flashing timer (started by Alerta).
    QTimer tmTela;
    QTimer tmMensagem;
    QTimer tmPisca;
    FormaAlerta *shpAlerta = nullptr;

    // Shows the alarm shape over the whole card in the given colour and starts the flashing;
    // with bipeAoPiscar every turn to the solid colour sounds the information beep.
    void Alerta(const QColor &cor, bool bipeAoPiscar);
    // Arms the close timer.
    void armarFechamento(int ms);
    // Puts the card at `left` with its top 70 pixels above the bottom of the screen, resets
    // the rise counter, starts the rise (it stops once the counter reaches `limite`) and
    // sounds the start beep.
    void iniciarSubida(int left, int limite, Bipe bipe);

    int contadorSubida() const { return m_contador; }
    bool subindo() const { return tmTela.isActive(); }

    // Every beep of the cards goes through here; tests count them. A failing beep is ignored.
    static void setBipe(std::function<void(Bipe)> bipe);
    static void bipe(Bipe tipo);

    // Takes the widget and every control in it out of the tab order, so no control is active.
    static void SetControlsTabStop(QWidget *w, bool flag);

signals:
    void subidaConcluida();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void tmTelaTimer();
    void tmPiscaTimer();

    int m_contador = 0;
    int m_limite = 0;
    bool m_bipeAoPiscar = false;
    bool m_exibido = false;
};

// The screen the cards rise on.
QSize tamanhoTela();
// Whether a window can be shown at all (a display or a Qt platform is named).
bool existeTela();
// The suite's visual style for the pop-ups: Fusion with a slate palette.
void aplicarEstilo(QApplication &app);

} // namespace velmor::popup
