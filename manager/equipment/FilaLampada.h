#pragma once
#include "RequestQueue.h"

#include <QFrame>
#include <QLabel>
#include <QWidget>

namespace velmor {

// A window's request queue with its "Thread" lamp: red at every watchdog tick, green again
// as soon as the dispatcher answers (the signal reaches the window's thread queued), so the
// lamp stays red while the dispatcher hangs.
class FilaLampada : public QObject {
    Q_OBJECT
public:
    FilaLampada(QWidget *janela, const QString &programa, const QString &rotulo)
        : QObject(janela), m_fila(programa, this)
    {
        m_lampada = new QFrame(janela);
        m_lampada->setObjectName(QStringLiteral("spSinal"));
        m_lampada->setFixedSize(14, 14);
        m_rotulo = new QLabel(rotulo, janela);
        pintar(false);
        connect(&m_fila, &RequestQueue::lampada, this, &FilaLampada::pintar, Qt::QueuedConnection);
    }
    RequestQueue &fila() { return m_fila; }
    QFrame *lampada() const { return m_lampada; }
    QLabel *rotulo() const { return m_rotulo; }
    bool verde() const { return m_verde; }

private:
    void pintar(bool verde)
    {
        m_verde = verde;
        m_lampada->setStyleSheet(QStringLiteral("background:%1;border:1px solid gray;border-radius:7px;")
                                     .arg(verde ? QLatin1String("lime") : QLatin1String("red")));
    }
    RequestQueue m_fila;
    QFrame *m_lampada;
    QLabel *m_rotulo;
    bool m_verde = false;
};

} // namespace velmor
