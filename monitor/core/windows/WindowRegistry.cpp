#include "WindowRegistry.h"

#include "RegistroDrivers.h"

#include <QAtomicPointer>
#include <algorithm>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaObject>

namespace velmor::monitor {

namespace {
QAtomicPointer<WindowRegistry> g_registry;
}

const QList<JanelaInfo> &janelasDoMonitor()
{
    static const QList<JanelaInfo> list{
        { Tag::Regras, QStringLiteral("btnRegras"), QStringLiteral("Regras"), QStringLiteral("VelmorRegra"), 0, true },
        { Tag::EqptoOnLine, QStringLiteral("btnEqptoOnLine"), QStringLiteral("Eqpto On Line"),
          QStringLiteral("Util_F_On_Line_Equipamentos"), 0, true },
        { Tag::Cargas, QStringLiteral("btnCargas"), QStringLiteral("Cargas"), QStringLiteral("Carga_Total"), 0, true },
        { Tag::Guarita, QStringLiteral("btnGuarita"), QStringLiteral("Guarita"), QStringLiteral("VelmorGuarita"), 1, false },
        { Tag::ControlID, QStringLiteral("btnControlID"), QStringLiteral("Control ID"), QStringLiteral("VelmorControlID"), 3, false },
        { Tag::ZKTeco, QStringLiteral("btnZKTeco"), QStringLiteral("Facial ZK Teco"), QStringLiteral("CTRL_F_ZKTeco"), 9, false },
        { Tag::Hikvision, QStringLiteral("btnHikvision"), QStringLiteral("Facial Hikvision"), QStringLiteral("CTRL_F_HikVision"), 4, false },
        { Tag::Intelbras, QStringLiteral("btnIntelbras"), QStringLiteral("Facial Intelbras"), QStringLiteral("CTRL_F_Intelbras"), 7, false },
        { Tag::FacialNice, QStringLiteral("btnFacialNice"), QStringLiteral("Facial Nice"), QStringLiteral("CTRL_F_Nice"), 10, false },
        { Tag::Visitante, QStringLiteral("btnVisitante"), QStringLiteral("Visitante"), QStringLiteral("CTRL_F_Visitante"), 0, false },
        { Tag::Bravas, QStringLiteral("btnBravas"), QStringLiteral("Bravas"), QStringLiteral("CTRL_F_Bravas"), 2, false },
        { Tag::AlphadigLPR, QStringLiteral("btnAlphaDigLPR"), QStringLiteral("Alphadig LPR"), QStringLiteral("CTRL_F_LPR_Alphadig"), 5, false },
        { Tag::AntenaNice, QStringLiteral("btnAntenaNice"), QStringLiteral("Antena Nice IP"), QStringLiteral("CTRL_F_Antena_Nice"), 12, false },
    };
    // Then the windows of makes that came with their own menu line, in registration order.
    static const QList<JanelaInfo> all = [] {
        QList<JanelaInfo> l = list;
        for (const RegistroDriver &r : driversRegistrados()) {
            if (!r.janela)
                continue;
            const bool known = std::any_of(l.cbegin(), l.cend(), [&r](const JanelaInfo &j) { return j.tag == r.tag; });
            if (!known) {
                JanelaInfo j = *r.janela;
                j.tag = r.tag;
                l << j;
            }
        }
        return l;
    }();
    return all;
}

const JanelaInfo *janelaInfo(int tag)
{
    for (const JanelaInfo &j : janelasDoMonitor())
        if (j.tag == tag)
            return &j;
    return nullptr;
}

WindowRegistry::WindowRegistry(QMdiArea *area, QObject *parent, int closeDelayMs)
    : QObject(parent), m_area(area)
{
    m_closeTimer.setSingleShot(true);
    m_closeTimer.setInterval(closeDelayMs);
    connect(&m_closeTimer, &QTimer::timeout, this, [this] {
        while (!m_closeRequests.isEmpty())
            close(m_closeRequests.dequeue());
    });
    g_registry.storeRelease(this);
}

WindowRegistry::~WindowRegistry()
{
    g_registry.testAndSetOrdered(this, nullptr);
    for (auto it = m_windows.begin(); it != m_windows.end(); ++it)
        if (it.value())
            it.value()->disconnect(this);
}

WindowRegistry *WindowRegistry::instance()
{
    return g_registry.loadAcquire();
}

void WindowRegistry::setFactory(int tag, Factory factory)
{
    m_factories.insert(tag, std::move(factory));
}

bool WindowRegistry::isOpen(int tag) const
{
    return !m_windows.value(tag).isNull();
}

QWidget *WindowRegistry::window(int tag) const
{
    return m_windows.value(tag).data();
}

QList<int> WindowRegistry::openTags() const
{
    QList<int> tags;
    for (const JanelaInfo &j : janelasDoMonitor())
        if (isOpen(j.tag))
            tags << j.tag;
    return tags;
}

QString WindowRegistry::caption(int tag) const
{
    const JanelaInfo *info = janelaInfo(tag);
    const QString rotulo = info ? info->rotulo : QString::number(tag);
    return isOpen(tag) ? QStringLiteral("->") + rotulo : rotulo;
}

QWidget *WindowRegistry::frameOf(QWidget *w) const
{
    if (!w)
        return nullptr;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget()))
        return sub;
    return w;
}

void WindowRegistry::host(QWidget *w)
{
    if (m_area) {
        QMdiSubWindow *sub = m_area->addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->showMaximized();
    } else {
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
    }
}

QWidget *WindowRegistry::open(int tag)
{
    if (QWidget *w = window(tag)) {
        QWidget *f = frameOf(w);
        f->show();
        if (m_area)
            f->showMaximized();
        else
            f->showNormal();
        f->raise();
        return w;
    }
    const Factory factory = m_factories.value(tag);
    if (!factory)
        return nullptr;
    QWidget *w = factory(tag);
    if (!w)
        return nullptr;
    if (const JanelaInfo *info = janelaInfo(tag))
        w->setObjectName(info->classe);
    m_windows.insert(tag, w);
    m_handles.insert(w, m_nextHandle++);
    connect(w, &QObject::destroyed, this, [this, tag, w] {
        m_handles.remove(w);
        if (m_windows.contains(tag) && m_windows.value(tag).isNull())
            forget(tag);
    });
    host(w);
    emit opened(tag);
    return w;
}

void WindowRegistry::forget(int tag)
{
    if (!m_windows.contains(tag))
        return;
    m_windows.remove(tag);
    emit closed(tag);
}

void WindowRegistry::minimise(int tag)
{
    QWidget *f = frameOf(window(tag));
    if (!f)
        return;
    switch (tag) {
    case Tag::ZKTeco:
        return;
    case Tag::AntenaNice:
        f->showNormal();
        return;
    default:
        f->showNormal();
        f->hide();
    }
}

void WindowRegistry::minimiseAll()
{
    for (int tag : openTags())
        minimise(tag);
}

void WindowRegistry::destroyNow(int tag)
{
    QPointer<QWidget> w = m_windows.value(tag);
    if (!w)
        return;
    QWidget *f = frameOf(w);
    m_windows.remove(tag);
    m_handles.remove(w);
    w->disconnect(this);
    if (f != w.data())
        f->close(); // the sub-window deletes itself and the window with it
    else
        w->close();
    if (w && f == w.data() && !w->testAttribute(Qt::WA_DeleteOnClose))
        w->deleteLater();
    emit closed(tag);
}

void WindowRegistry::close(int tag)
{
    if (tag == Tag::EqptoOnLine || !isOpen(tag))
        return;
    const Fechamento f = m_fechamentos.value(tag);
    if (f.antes)
        f.antes(window(tag));
    if (f.esperaMs <= 0) {
        destroyNow(tag);
        return;
    }
    QPointer<QWidget> guard(window(tag));
    QTimer::singleShot(f.esperaMs, this, [this, guard, tag] {
        if (guard && window(tag) == guard.data())
            destroyNow(tag);
    });
}

void WindowRegistry::setDriver(const RegistroDriver &registro)
{
    if (registro.fabrica)
        setFactory(registro.tag, registro.fabrica);
    m_fechamentos.insert(registro.tag, Fechamento{ registro.antesDeFechar, registro.esperaFechamentoMs });
}

void WindowRegistry::closeAll()
{
    for (int tag : openTags())
        close(tag);
}

void WindowRegistry::requestClose(int tag)
{
    m_closeRequests.enqueue(tag);
    m_closeTimer.start();
}

QWidget *WindowRegistry::openExtra(QWidget *w, const QString &caption)
{
    w->setWindowTitle(caption);
    m_extras.removeAll(nullptr);
    m_extras.append(w);
    host(w);
    return w;
}

bool WindowRegistry::isCaptionRunning(const QString &caption) const
{
    for (const auto &w : m_extras)
        if (w && w->windowTitle() == caption)
            return true;
    for (const auto &w : m_windows)
        if (w && w->windowTitle() == caption)
            return true;
    return false;
}

qulonglong WindowRegistry::handleOf(const QWidget *w) const
{
    return m_handles.value(w, 0);
}

QWidget *WindowRegistry::byHandle(qulonglong handle) const
{
    for (auto it = m_handles.constBegin(); it != m_handles.constEnd(); ++it)
        if (it.value() == handle)
            return const_cast<QWidget *>(it.key());
    return nullptr;
}

int WindowRegistry::tagOfHandle(qulonglong handle) const
{
    QWidget *w = byHandle(handle);
    for (auto it = m_windows.constBegin(); it != m_windows.constEnd(); ++it)
        if (it.value() && it.value().data() == w)
            return it.key();
    return 0;
}

} // namespace velmor::monitor
