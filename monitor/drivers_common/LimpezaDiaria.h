#pragma once
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>

namespace velmor::drivers {

// A clean-up that runs once a day within given hours. The clock is looked at every hour (a
// check every 24 hours from the window's opening would almost never fall within the hours),
// and a day's run is remembered so a second check in the same hours does nothing.
class LimpezaDiaria : public QObject {
    Q_OBJECT
public:
    LimpezaDiaria(QList<int> horas, QObject *parent = nullptr, int verificacaoMs = 3600000);

    void iniciar() { m_timer.start(); }
    void parar() { m_timer.stop(); }
    // One check now: emits executar() when the hour is allowed and today had no run yet.
    void verificar();
    QDate ultima() const { return m_ultima; }
    // The clock (tests set it).
    std::function<QDateTime()> agora = [] { return QDateTime::currentDateTime(); };

signals:
    void executar();

private:
    QList<int> m_horas;
    QTimer m_timer;
    QDate m_ultima;
};

} // namespace velmor::drivers
