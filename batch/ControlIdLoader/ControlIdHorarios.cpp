#include "ControlIdHorarios.h"

#include "ControlIdSession.h"
#include "Db.h"

namespace velmor::controlid {

using Json = nlohmann::ordered_json;

int portaisDoTipo(int tipoEquipamento)
{
    if (tipoEquipamento == 11)
        return 4;
    if (tipoEquipamento == 12 || tipoEquipamento == 21)
        return 2;
    return 1;
}

int True_False_Dia(const QString &flag)
{
    return flag == QLatin1String("False") ? 0 : 1;
}

QString nomeGrupoHorario(const QSqlDatabase &db, qint64 grupo)
{
    SqlQuery q(db);
    if (q.exec(QStringLiteral("SELECT DS_GRUPO_HORARIO_GRH FROM GRUPO_HORARIOS WHERE ID_CODIGO_GRH = ?"), {grupo})
        && q.next() && !q.text(0).trimmed().isEmpty())
        return q.text(0);
    return QString::number(grupo);
}

bool montarListasHorario(const QSqlDatabase &db, qint64 equipamento, int tipoEquipamento, bool horarioLivre,
                         ListasHorario *l, QString *erroSql)
{
    *l = ListasHorario();
    SqlQuery grupos(db);
    if (!grupos.exec(QStringLiteral("SELECT ID_CODIGO_GRH, DS_GRUPO_HORARIO_GRH FROM GRUPO_HORARIOS "
                                    "WHERE CD_STATUS_GRH = 'ATIVO' ORDER BY ID_CODIGO_GRH"))) {
        *erroSql = grupos.sql();
        return false;
    }
    QList<qint64> ids;
    while (grupos.next()) {
        const qint64 g = grupos.value(0).toLongLong();
        ids.append(g);
        l->groups.push_back(Json{{"id", g}, {"name", grupos.text(1).toStdString()}});
    }
    const int portais = portaisDoTipo(tipoEquipamento);
    auto portaisDaRegra = [&](qint64 regra) {
        for (int p = 1; p <= portais; ++p)
            l->portalAccessRules.push_back(Json{{"portal_id", p}, {"access_rule_id", regra}});
    };

    if (horarioLivre) {
        l->accessRules.push_back(Json{{"id", 2}, {"name", "Access Rule criado para o Grupo=1"}, {"type", 1}, {"priority", 0}});
        l->groupAccessRules.push_back(Json{{"group_id", 1}, {"access_rule_id", 2}});
        l->timeZones.push_back(Json{{"id", 1}, {"name", "Grupo de Horario Padrao"}});
        l->accessRuleTimeZones.push_back(Json{{"access_rule_id", 2}, {"time_zone_id", 1}});
        l->timeSpans.push_back(Json{{"id", 1},  {"time_zone_id", 1}, {"start", 0}, {"end", 86399}, {"sun", 1},
                                    {"mon", 1}, {"tue", 1},          {"wed", 1},   {"thu", 1},     {"fri", 1},
                                    {"sat", 1}, {"hol1", 0},         {"hol2", 0},  {"hol3", 0}});
        portaisDaRegra(2);
        return true;
    }

    for (qint64 g : ids) {
        const std::string nome = [&] {
            for (const Json &x : l->groups)
                if (x["id"] == g)
                    return x["name"].get<std::string>();
            return std::string();
        }();
        l->accessRules.push_back(Json{{"id", g},
                                      {"name", "Access Rule criado para o Grupo=" + std::to_string(g)},
                                      {"type", 1},
                                      {"priority", 0}});
        l->groupAccessRules.push_back(Json{{"group_id", g}, {"access_rule_id", g}});
        l->timeZones.push_back(Json{{"id", g}, {"name", nome}});
        l->accessRuleTimeZones.push_back(Json{{"access_rule_id", g}, {"time_zone_id", g}});
        portaisDaRegra(g);
    }

    SqlQuery h(db);
    if (!h.exec(QStringLiteral("SELECT G.ID_CODIGO_GRH, G.DS_GRUPO_HORARIO_GRH, H.DS_HORARIO_HOR, H.HR_INICIO_HOR, "
                               "H.HR_FIM_HOR, H.IC_SEG_HOR, H.IC_TER_HOR, H.IC_QUA_HOR, H.IC_QUI_HOR, H.IC_SEX_HOR, "
                               "H.IC_SAB_HOR, H.IC_DOM_HOR FROM GRUPO_HORARIO_EQUIPAMENTOS GHE "
                               "JOIN GRUPO_HORARIOS G ON G.ID_CODIGO_GRH = GHE.ID_CODIGO_GRH_GHE AND G.CD_STATUS_GRH = 'ATIVO' "
                               "JOIN GRUPO_HORARIO_EQUIPAMENTO_HORARIOS GEH ON GEH.ID_CODIGO_GHE_GEH = GHE.ID_CODIGO_GHE "
                               "AND GEH.CD_STATUS_GEH = 'ATIVO' "
                               "JOIN HORARIOS H ON H.ID_CODIGO_HOR = GEH.ID_CODIGO_HOR_GEH AND H.CD_STATUS_HOR = 'ATIVO' "
                               "WHERE GHE.ID_CODIGO_EQP_GHE = ? AND GHE.CD_STATUS_GHE = 'ATIVO' "
                               "ORDER BY G.ID_CODIGO_GRH, H.DS_HORARIO_HOR"),
                {equipamento})) {
        *erroSql = h.sql();
        return false;
    }
    qint64 span = 1;
    while (h.next()) {
        ++span;
        Json s;
        s["id"] = span;
        s["time_zone_id"] = h.value(0).toLongLong();
        s["start"] = segundosDoDia(h.value(3).toDateTime().time());
        s["end"] = segundosDoDia(h.value(4).toDateTime().time());
        s["sun"] = True_False_Dia(h.text(11));
        s["mon"] = True_False_Dia(h.text(5));
        s["tue"] = True_False_Dia(h.text(6));
        s["wed"] = True_False_Dia(h.text(7));
        s["thu"] = True_False_Dia(h.text(8));
        s["fri"] = True_False_Dia(h.text(9));
        s["sat"] = True_False_Dia(h.text(10));
        s["hol1"] = 0;
        s["hol2"] = 0;
        s["hol3"] = 0;
        l->timeSpans.push_back(s);
    }
    return true;
}

} // namespace velmor::controlid
