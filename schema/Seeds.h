#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

// The rows a new database must hold for the programs to work: the catalogues (controller
// families, equipment types, credential types, vehicle makes and colours, critiques, the
// Guarita configuration and labels, sample cameras, the counter), the rows the programs rely
// on without any screen creating them (schedule group 1 "Livre", document types, a visitor
// type, a route, the condominium, the menu programs of the first releases), the parameters
// row, and the first operator group and operator.
//
// The equipment-type/credential-type pairs, the critiques "BV" and "AP", the WORK_TABLE row
// and the menu programs of the newer releases come from the upgrade (AtualizacaoSistema).
//
// Order on a new database: seedParametros (the row the upgrade stamps), the upgrade,
// seedCatalogues, seedFirstOperator. Each seed stops at its first failing insert; the error
// then reads "Sql Erro", a line break and the statement.
namespace velmor::schema {

struct CriticaSeed {
    QString codigo;   // SG_CRITICA_CRT
    QString texto;    // DS_CRITICA_CRT
    QString libera;   // IC_LIB_ACESSO_CRT: "S" grants access
    QString cor;      // CD_COR_AVISO_CRT: 1 green, 2 red, 3 purple, 4 blue
    QString tipo;     // TP_PASSAGEM_CRT: "P" PASSAGEM, "D" PASSAGEM_DIVERSOS
};
// Every critique the rules engine and the drivers set, but "BV" and "AP" (the upgrade's).
const QList<CriticaSeed> &criticasSeed();

struct ProgramaSeed {
    QString botao;        // CD_BOTAO_MENU_PRO
    QString menu;         // CD_MENU_PRO
    int ordem = 0;        // NR_ORDEM_MENU_PRO
    QString descricao;    // DS_PROGRAMA_PRO
    QString direitos;     // six letters S/N: permission, include, alter, delete, consult, list
};
// The menu programs of the first releases (every menu button the upgrade does not add).
const QList<ProgramaSeed> &programasSeed();

// The menu button that no first operator group is granted: the SQL console.
inline const QString BotaoConsoleSql = QStringLiteral("btnDB_SQL");

// The single PARAMETROS row, with the base columns only (the upgrade fills the newer ones).
// Folders are the installation folder's (Imagens/..., Temp/), ports the defaults.
bool seedParametros(const QSqlDatabase &db, QString *error);

// The catalogues and the rows the programs rely on. Needs the upgraded tables.
bool seedCatalogues(const QSqlDatabase &db, QString *error);

// Operator group 1 with every right on every program in PROGRAMA but the SQL console, and
// the first operator of that group: the password is stored as a hash and must be changed at
// the first login (IC_PRIM_ACESSO_USU "S").
bool seedFirstOperator(const QSqlDatabase &db, const QString &login, const QString &password, QString *error);

} // namespace velmor::schema
