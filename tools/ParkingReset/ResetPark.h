#pragma once
#include <QSqlDatabase>
#include <QString>

namespace velmor::parking {

// Sets every unit's occupied parking spaces to zero, forgets the last parking direction of
// every active credential and records the reset (operator 0). Each statement runs whatever
// became of the one before, outside any transaction; a failed one is logged as an alert with
// its call-site code.
class ResetPark {
public:
    static const QString kPrograma;
    static const QString kSqlUnidades;
    static const QString kSqlDispositivos;
    static const QString kSqlLog;

    explicit ResetPark(const QSqlDatabase &db) : m_db(db) {}

    // The number of statements that failed.
    int executar();

private:
    bool rodar(const QString &sql, const QString &local);
    QSqlDatabase m_db;
};

// Opens the station's connection (its data source and database user; the password lives in
// the data source). A failure is shown and logged; false then.
bool conectar(QSqlDatabase &db);

} // namespace velmor::parking
