#pragma once
#include <QWidget>

namespace velmor {

// A child window of the management program. It lives inside the main window's MDI area and
// never destroys itself: closing it (its exit button or the frame's close) hands its tag to
// the main window, which destroys it a moment later.
class JanelaVelmor : public QWidget {
    Q_OBJECT
public:
    JanelaVelmor(int tag, QWidget *parent = nullptr);
    int tag() const { return m_tag; }

    // Asks the main window to close this window (Encerra_Programa of each screen).
    void Encerra_Programa();

    // Hooks the main window calls.
    virtual void setParametro(const QString &value) { Q_UNUSED(value); }      // visitor window
    virtual void InicializarComLocal(const QString &local) { Q_UNUSED(local); } // visitor synchroniser
    virtual void antesDeDestruir() {}                                          // e.g. the live monitor's tmClose

    // Set by the main window just before it destroys the window.
    void liberarFechamento() { m_liberado = true; }

protected:
    void closeEvent(QCloseEvent *event) override;
    // A window that is only moved aside (the on-line panel) may ask again once it is back.
    void showEvent(QShowEvent *event) override;
    // The screen's own close handling (free queries, files); runs before the tag is handed in.
    virtual void aoFechar() {}

private:
    int m_tag;
    bool m_liberado = false;
    bool m_pedido = false;
};

} // namespace velmor
