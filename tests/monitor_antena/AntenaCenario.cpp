#include "AntenaCenario.h"

#include "MonitorFixture.h"
#include "TestDb.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace velmor::test {

namespace {
bool rodar(const TestDatabase &db, const QStringList &sqls, QString *erro)
{
    for (const QString &s : sqls)
        if (!db.exec(s, erro)) {
            if (erro)
                *erro = s + QStringLiteral(" -> ") + *erro;
            return false;
        }
    return true;
}
} // namespace

QString AntenaCenario::consultar(const TestDatabase &db, const QString &sql)
{
    QSqlQuery q(db.db());
    if (!q.exec(sql))
        return QStringLiteral("<erro>");
    QStringList l;
    while (q.next()) {
        QStringList c;
        for (int i = 0; i < q.record().count(); ++i)
            c << q.value(i).toString();
        l << c.join(QLatin1Char('|'));
    }
    return l.join(QLatin1Char(';'));
}

bool AntenaCenario::outraAntena(const TestDatabase &db, int id, const QString &endereco, quint16 porta, QString *erro)
{
    return rodar(db,
                 {QStringLiteral("SET SESSION sql_mode = ''"),
                  QStringLiteral("INSERT INTO EQUIPAMENTOS (ID_CODIGO_EQP, ID_CODIGO_EQT_EQP, DS_EQUIPAMENTO_EQP, "
                                 "IC_HABILITADO_EQP, CD_NIVEL_ACES_EQP, CD_STATUS_EQP, CD_IP_EQP, CD_PORTA_EQP, "
                                 "CD_SERIAL_NUMBER_EQP, TP_ACESSO1_ES_EQP, DS_POSICAO1_EQP, IC_CONTROLA1_ES_EQP, "
                                 "IC_ACIONA_RELE1_EQP, IC_HORARIO_LIVRE_EQP) VALUES "
                                 "(%1, 27, 'ANTENA %1', 'True', '1', 'ATIVO', '%2', %3, 'SN%1', 'E', 'GARAGEM', 'N', 'S', 'N')")
                      .arg(id)
                      .arg(endereco)
                      .arg(porta),
                  QStringLiteral("INSERT INTO EQUIPAMENTO_ROTAS (ID_CODIGO_EQP_EQR, ID_CODIGO_ROT_EQR, CD_STATUS_EQR) "
                                 "VALUES (%1, 901, 'ATIVO')")
                      .arg(id),
                  QStringLiteral("INSERT INTO GRUPO_HORARIO_EQUIPAMENTOS (ID_CODIGO_GRH_GHE, ID_CODIGO_EQP_GHE, "
                                 "CD_STATUS_GHE) VALUES (901, %1, 'ATIVO')")
                      .arg(id),
                  QStringLiteral("INSERT INTO GRUPO_HORARIO_EQUIPAMENTO_HORARIOS (ID_CODIGO_GHE_GEH, ID_CODIGO_HOR_GEH, "
                                 "CD_STATUS_GEH) VALUES (LAST_INSERT_ID(), 901, 'ATIVO')"),
                  QStringLiteral("SET SESSION sql_mode = DEFAULT")},
                 erro);
}

bool AntenaCenario::criar(const TestDatabase &db, const QString &endereco, quint16 porta, quint16 portaBus,
                          quint16 portaRegras, QString *erro)
{
    if (!prepararBanco(db, portaBus, portaRegras, erro))
        return false;
    QStringList sqls = {QStringLiteral("SET SESSION sql_mode = ''")};
    sqls += sqlMoradiaComum();
    sqls += QStringList{
        QStringLiteral("DELETE FROM EQUIPAMENTO_DISPOSITIVO_TIPOS WHERE ID_CODIGO_EQT_EDT = 27"),
        QStringLiteral("INSERT INTO EQUIPAMENTO_DISPOSITIVO_TIPOS (ID_CODIGO_EQT_EDT, ID_CODIGO_DPT_EDT) VALUES (27, 6)"),
        QStringLiteral("INSERT INTO PESSOA (ID_CODIGO_PES, ID_CODIGO_UNI_PES, ID_CODIGO_ROT_PES, ID_CODIGO_GRH_PES, "
                       "NM_PESSOA_PES, CD_STATUS_PES, IC_NIVEL_ACES1_PES, IC_NIVEL_ACES2_PES, IC_NIVEL_ACES3_PES, "
                       "DT_VALIDADE_DE_PES, DT_VALIDADE_ATE_PES) VALUES "
                       "(10, 901, 901, 901, 'JOAO MORADOR', 'ATIVO', 'A', 'A', 'A', NOW() - INTERVAL 1 YEAR, NOW() + INTERVAL 1 YEAR), "
                       "(11, 901, 901, 901, 'ANA', 'ATIVO', 'A', 'A', 'A', NOW() - INTERVAL 1 YEAR, NOW() + INTERVAL 1 YEAR), "
                       "(12, 901, 901, 901, 'PEDRO INATIVO', 'INATIVO', 'A', 'A', 'A', NOW() - INTERVAL 1 YEAR, NOW() + INTERVAL 1 YEAR)"),
        QStringLiteral("INSERT INTO DISPOSITIVOS (ID_CODIGO_DSP, ID_CODIGO_PES_DSP, ID_CODIGO_DPT_DSP, ID_CODIGO_VEI_DSP, "
                       "CD_DISPOSITIVO_DSP, CD_STATUS_DSP, IC_ATUAL_DIST_DSP, TS_ULT_ATU_DSP) VALUES "
                       "(40, 10, 6, 0, '12AB34', 'ATIVO', 'S', NOW()), (41, 10, 6, 0, 'ABCDEF0123', 'ATIVO', 'S', NOW()), "
                       "(42, 11, 6, 0, '00FF01', 'ATIVO', 'S', NOW()), "
                       "(43, 11, 6, 0, '777777', 'INATIVO', 'S', NOW() - INTERVAL 1 DAY), "
                       "(44, 12, 6, 0, 'C0FFEE', 'ATIVO', 'S', NOW()), (45, 10, 3, 0, '5555', 'ATIVO', 'S', NOW())"),
        QStringLiteral("SET SESSION sql_mode = DEFAULT"),
    };
    return rodar(db, sqls, erro) && outraAntena(db, kAntena, endereco, porta, erro);
}

} // namespace velmor::test
