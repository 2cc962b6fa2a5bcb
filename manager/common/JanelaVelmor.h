#pragma once
#include <QMdiSubWindow>
#include <QPointer>
#include <QSize>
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

    // "Estilo": an MDI child becomes a free window of the main window, a free window becomes an
    // MDI child again (maximised with a size, normal without). With a size, `espera` ms later the
    // window is maximised when it is an MDI child, and otherwise shown normal and centred on the
    // screen at that size.
    void alternarEstilo(const QSize &tamanhoLivre = QSize(), int esperaMs = 500);
    bool livre() const { return isWindow(); }
    // The sub-window that holds (or held, while free) the window.
    QMdiSubWindow *subJanela() const { return m_sub; }

protected:
    void closeEvent(QCloseEvent *event) override;
    // A window that is only moved aside (the on-line panel) may ask again once it is back.
    void showEvent(QShowEvent *event) override;
    // The screen's own close handling (free queries, files); runs before the tag is handed in.
    virtual void aoFechar() {}
    // The content is a panel of this width, centred across the window while it is an MDI child
    // and at the window's corner while it is free; it always starts at the top.
    void setPainelCentrado(const QSize &painel);
    void resizeEvent(QResizeEvent *event) override;

private:
    int m_tag;
    bool m_liberado = false;
    bool m_pedido = false;
    QPointer<QMdiSubWindow> m_sub;
    QSize m_painel;
    void centrarPainel();
};

} // namespace velmor
