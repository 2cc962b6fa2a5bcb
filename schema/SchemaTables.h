#pragma once

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The layout of every table of the system database: names, codes, columns with their types,
// keys and indexes, as the programs read and write them. One description serves three uses:
//  - a new database (createBaseTables, then the upgrade, then the seeds);
//  - the upgrade, which creates the newer tables that are missing with createStatement();
//  - tests that need a database at the level of an older release (Level::Base).
//
// Levels:
//  - Level::Full: every column and index of the table.
//  - Level::Base: the table as an older release left it: without the columns that only the
//    upgrade adds (upgradeOnlyColumns(), the ones whose only origin is the upgrade) and
//    without the four indexes the upgrade adds (upgradeIndexes()). Base plus the upgrade gives
//    the same columns as Full (the upgrade's own column types equal these; the added columns
//    land at the end of the table and are nullable, as they are here).
//
// A database at an older level (base tables only, base columns only):
//     createOlderLevelTables(db, &error);
// A new database's tables (every table, Level::Base, but EQUIPAMENTO_DISPOSITIVO_TIPOS, which
// the upgrade creates together with its equipment-type/credential-type pairs):
//     createBaseTables(db, &error);
namespace velmor::schema {

enum class Level { Base, Full };

// Base: came with the tables of the first releases. Newer: created by the upgrade when
// missing. Optional: kept for programs that may use it; created with the base tables.
enum class TableOrigin { Base, Newer, Optional };

struct ColumnDef {
    QString name;
    QString type;          // as written in the create statement: INT, VARCHAR(10), DATETIME ...
    bool nullable = false;
    bool upgradeOnly = false;   // added by the upgrade, absent from the older base tables
    QString defaultSql;    // default written in the create statement ("'N'", "0", ...), or empty
    bool invisible = false;     // a row number no statement names (left out of SELECT *)
};

struct IndexDef {
    QString name;
    QStringList columns;
    bool addedByUpgrade = false;
    // In the table script and at Level::Base; an existing database gets it from the upgrade's
    // last step (laterIndexes()).
    bool addedLater = false;
};

struct TableDef {
    QString name;
    QString code;                  // three letters; BIO_NICE keeps the BHK names
    TableOrigin origin = TableOrigin::Base;
    QStringList primaryKey;        // empty: no key
    int autoIncrementStart = 0;    // 0: the writer gives the key; 1 plain AUTO_INCREMENT; 2, 50001 ...
    QList<ColumnDef> columns;
    QList<IndexDef> indexes;
};

// Every table, in the order of their description.
const QList<TableDef> &tableDefs();
// The table of that name (case-insensitive), or nullptr.
const TableDef *tableDef(const QString &table);

QStringList tableNames();
QStringList tableNames(TableOrigin origin);

// "CREATE TABLE IF NOT EXISTS ..." of the table (InnoDB, utf8mb4; AUTO_INCREMENT=50001 for
// VISITANTE, =2 for GRUPO_HORARIOS). Empty for a table that does not exist.
QString createStatement(const QString &table, Level level = Level::Full);

// Columns of the table that only the upgrade adds (absent at Level::Base).
QStringList upgradeOnlyColumns(const QString &table);
// Indexes of the table that the upgrade adds (absent at Level::Base).
QStringList upgradeIndexes(const QString &table);

// Indexes and row-number keys that came after the upgrade's own list: every index marked
// "later" in the layout as (table, index, columns), and the tables keyed by an invisible row
// number with that column.
struct LaterIndex {
    QString table;
    QString name;
    QStringList columns;
};
QList<LaterIndex> laterIndexes();
QList<QPair<QString, ColumnDef>> rowNumberKeys();

// The tables of a new database: every table at Level::Base except EQUIPAMENTO_DISPOSITIVO_TIPOS
// (the upgrade creates it and inserts its pairs). Existing tables are left as they are.
bool createBaseTables(const QSqlDatabase &db, QString *error);
// A database at the level of an older release: the base tables at Level::Base only.
bool createOlderLevelTables(const QSqlDatabase &db, QString *error);

} // namespace velmor::schema
