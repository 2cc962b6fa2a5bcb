#pragma once
#include "GuaritaSim.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QTcpSocket>

namespace velmor::test {

class TestDatabase;

// One resident's road at a Guarita module: a seeded database with a unit, a route, a
// schedule group covering the whole week, the module (equipment type 1, on the simulator's
// two ports), one remote-control receiver at CAN address 3 on that route, a resident with an
// active remote control, and a resident whose status is inactive with one too.
struct GuaritaCenario {
    static constexpr int kReceptor = 911;
    static constexpr int kCan = 3;
    static inline const QString kSerialOk = QStringLiteral("1A2B3C4");
    static inline const QString kSerialInativo = QStringLiteral("1A2B3C5");
    static bool criar(const TestDatabase &db, const sim::GuaritaSim &sim, quint16 portaBus, quint16 portaRegras,
                      QString *erro);
};

// A client of the monitor's bus that keeps every line it receives, with its arrival time.
class OuvinteBus {
public:
    bool conectar(quint16 porta, int timeoutMs = 10000);
    void enviar(const QString &mensagem);
    struct Linha {
        QString texto;
        qint64 ns;
    };
    // Messages of that code received so far.
    QList<Linha> doCodigo(const QString &codigo) const;
    // Waits for the n-th (from 0) message of the code; empty text at the time-out.
    Linha esperar(const QString &codigo, int n = 0, int timeoutMs = 10000);
    void limpar() { m_linhas.clear(); }
    QElapsedTimer *relogio = nullptr;

private:
    void ler();
    QTcpSocket m_socket;
    QByteArray m_buffer;
    QList<Linha> m_linhas;
};

// Runs the event loop for ms milliseconds.
void esperarMs(int ms);

} // namespace velmor::test
