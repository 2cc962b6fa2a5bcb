#pragma once
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

class QMdiArea;

namespace velmor::monitor {

struct RegistroDriver;

// Window tags of the monitor.
namespace Tag {
constexpr int Guarita = 1, Regras = 2, ControlID = 3, Cargas = 4, ZKTeco = 5, Hikvision = 6,
              Intelbras = 7, Visitante = 8, Bravas = 9, AlphadigLPR = 10, FacialNice = 11,
              EqptoOnLine = 12, AntenaNice = 13;
}

// One line of the monitor's menu "Controladores".
struct JanelaInfo {
    int tag;
    QString botao;    // button's object name (btnRegras)
    QString rotulo;   // caption without "->"
    QString classe;   // window class, also the window's object name (CTRL_F_ZKTeco)
    int familia;      // controller family the window drives, 0 for none
    bool visivelInicio;
};
// In menu order, after "Sobre" and "Monitor"; windows registered with a menu line of their own
// (RegistroDriver::janela) follow the built-in ones.
const QList<JanelaInfo> &janelasDoMonitor();
const JanelaInfo *janelaInfo(int tag);

// The monitor's windows by tag: how each is made, which exist, and the open, bring-up,
// move-out-of-sight and close services of the main window.
//
// Hosting a window: register a factory for its tag before the windows open (the main window
// takes every driver registration, setDriver(); a window not yet built is a placeholder that
// says which driver it stands for):
//     WindowRegistry::instance()->setFactory(Tag::Regras, [](int tag) { return new VelmorRegra; });
// The factory returns the window widget; the registry sets its object name to the class
// name of the table, hosts it as a child window of the main window and deletes it on close.
// A window that wants to close calls requestClose(its tag) (auxCloseProg + tmFormFree):
// the registry closes it 300 ms later, on the window thread; several requests close
// several windows.
class WindowRegistry : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<QWidget *(int tag)>;

    explicit WindowRegistry(QMdiArea *area = nullptr, QObject *parent = nullptr, int closeDelayMs = 300);
    ~WindowRegistry() override;
    static WindowRegistry *instance();

    void setFactory(int tag, Factory factory);
    bool hasFactory(int tag) const { return m_factories.contains(tag); }
    // A driver's factory and its closing hook, as its folder registered them.
    void setDriver(const RegistroDriver &registro);

    bool isOpen(int tag) const;
    QWidget *window(int tag) const;
    QList<int> openTags() const;
    // "->" + rotulo while the window is open, the rotulo otherwise.
    QString caption(int tag) const;

    // Abrir_...: creates the window when it does not exist, otherwise shows it maximised.
    QWidget *open(int tag);
    // MinimizaJanelas / Minimizar_Janelas: out of sight (tags 1-4, 6-12); tag 13 normal only.
    void minimise(int tag);
    void minimiseAll();
    // FechaJanelas: closes and frees the window (a driver with a closing hook runs it first and
    // is freed after its wait); tag 12 is never closed.
    void close(int tag);
    // LogOff_Janelas: every open window.
    void closeAll();
    // auxCloseProg + tmFormFree.
    void requestClose(int tag);

    // Windows a window opens by caption (the Bravas loader windows of the scheduler).
    QWidget *openExtra(QWidget *w, const QString &caption);
    bool isCaptionRunning(const QString &caption) const; // IsMDIChildNameRunning

    // Window handles, the decimal text that window messages carry ("0032" dados).
    qulonglong handleOf(const QWidget *w) const;
    QWidget *byHandle(qulonglong handle) const;
    int tagOfHandle(qulonglong handle) const;

signals:
    void opened(int tag);
    void closed(int tag);

private:
    void host(QWidget *w);
    void forget(int tag);
    void destroyNow(int tag);
    QWidget *frameOf(QWidget *w) const;

    QMdiArea *m_area;
    QHash<int, Factory> m_factories;
    QHash<int, QPointer<QWidget>> m_windows;
    QList<QPointer<QWidget>> m_extras;
    QHash<const QWidget *, qulonglong> m_handles;
    qulonglong m_nextHandle = 1001;
    QQueue<int> m_closeRequests;
    QTimer m_closeTimer;
    struct Fechamento {
        std::function<void(QWidget *)> antes;
        int esperaMs = 0;
    };
    QHash<int, Fechamento> m_fechamentos;
};

} // namespace velmor::monitor
