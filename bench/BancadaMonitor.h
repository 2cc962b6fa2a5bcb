#pragma once
// The start the benchmarks of the monitor program share: the private test database seeded
// with free bus and rules ports, the benchmark's own scenario written on it, and the real
// monitor program started against it. A step that fails says why on the error stream.
#include "MonitorFixture.h"

#include <cstdio>
#include <functional>

namespace velmor::test {

class BancadaMonitor {
public:
    // What a benchmark writes on the prepared database before the monitor starts.
    using Cenario = std::function<bool(QString *erro)>;

    explicit BancadaMonitor(const QString &nomeBanco) : db(nomeBanco), bus(freePort()), regras(freePort()) {}

    bool iniciar(const Cenario &cenario = {})
    {
        if (!db.ok())
            return falha(db.error());
        QString erro;
        if (!prepararBanco(db, bus, regras, &erro) || (cenario && !cenario(&erro)))
            return falha(erro);
        if (!monitor.ok() || !monitor.start(db.dataSource(), bus))
            return falha(QStringLiteral("the monitor did not start"));
        return true;
    }

    TestDatabase db;
    const quint16 bus, regras;
    MonitorProcess monitor;

private:
    static bool falha(const QString &motivo)
    {
        std::fprintf(stderr, "%s\n", qPrintable(motivo));
        return false;
    }
};

} // namespace velmor::test
