#pragma once
// The server's statement counters, to count what an event costs in statements and commits:
// read before and after a run, the difference divided by the events of the run. They count
// every session of the server, so a run measures on a server that does nothing else.
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <cstdio>

namespace velmor::test {

inline QHash<QString, qlonglong> contadoresServidor(const QSqlDatabase &db)
{
    QHash<QString, qlonglong> h;
    QSqlQuery q(db);
    q.exec(QStringLiteral("SHOW GLOBAL STATUS WHERE Variable_name IN ('Questions', 'Com_stmt_execute', "
                          "'Com_stmt_prepare', 'Com_commit', 'Com_select', 'Com_insert', 'Com_update', 'Com_delete')"));
    while (q.next())
        h.insert(q.value(0).toString(), q.value(1).toLongLong());
    return h;
}

// "Questions 6.03  Com_stmt_execute 4.03 ..." per event between two readings (the readings
// themselves, two statements, are taken out).
inline void imprimirPorEvento(const QHash<QString, qlonglong> &antes, const QHash<QString, qlonglong> &depois,
                              int eventos)
{
    for (const char *k : {"Questions", "Com_stmt_execute", "Com_stmt_prepare", "Com_commit"}) {
        qlonglong d = depois.value(QLatin1String(k)) - antes.value(QLatin1String(k));
        if (QLatin1String(k) == QLatin1String("Questions"))
            d -= 1;
        std::printf("  %s %.2f", k, double(d) / (eventos > 0 ? eventos : 1));
    }
    std::printf("\n");
}

} // namespace velmor::test
