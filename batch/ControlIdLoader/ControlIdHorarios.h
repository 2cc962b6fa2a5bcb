#pragma once
#include <QSqlDatabase>
#include <QString>
#include <nlohmann/json.hpp>

// The access rules of a Control iD terminal rebuilt from the system's schedule groups:
// groups, access rules, group access rules, time zones, access rule time zones, time spans
// and portal access rules, each a list of rows in the order the terminal receives them.

namespace velmor::controlid {

struct ListasHorario {
    using Json = nlohmann::ordered_json;
    Json groups = Json::array();
    Json accessRules = Json::array();
    Json groupAccessRules = Json::array();
    Json timeZones = Json::array();
    Json accessRuleTimeZones = Json::array();
    Json timeSpans = Json::array();
    Json portalAccessRules = Json::array();
};

// Portals of an equipment type: 1 to 4 for type 11, 1 and 2 for types 12 and 21, 1 otherwise.
int portaisDoTipo(int tipoEquipamento);
// "0" for "False", "1" for anything else.
int True_False_Dia(const QString &flag);

// The description of a schedule group; its number as text when no row holds it.
QString nomeGrupoHorario(const QSqlDatabase &db, qint64 grupo);

// Builds the lists for one terminal. False when a query failed; erroSql then holds the
// statement.
bool montarListasHorario(const QSqlDatabase &db, qint64 equipamento, int tipoEquipamento, bool horarioLivre,
                         ListasHorario *listas, QString *erroSql);

} // namespace velmor::controlid
