#include "ZkDados.h"

#include "Db.h"

namespace velmor::zkteco {

void ZkDados::reportar(const QString &local, const QString &sql)
{
    if (falha)
        falha(local, QStringLiteral("Erro Sql ") + sql);
}

QList<QSqlRecord> ZkDados::terminais(bool *ok)
{
    SqlQuery q(m_db);
    *ok = q.exec(QStringLiteral("SELECT ID_CODIGO_EQP, DS_EQUIPAMENTO_EQP, CD_SERIAL_NUMBER_EQP, CD_IP_EQP, CD_PORTA_EQP, "
                                "CD_CONTROL_ID_EQP, ID_CODIGO_EQT_EQP, TP_MODO_OPERACAO_EQP, IC_RETIRAR_APOS_ACESSO_EQP "
                                "FROM EQUIPAMENTOS, EQUIPAMENTO_TIPOS WHERE ID_CODIGO_EQT = ID_CODIGO_EQT_EQP "
                                "AND IC_HABILITADO_EQP = 'True' AND CD_STATUS_EQP = 'ATIVO' AND CD_IP_EQP <> '' "
                                "AND CD_STATUS_EQT = 'ATIVO' AND ID_CODIGO_CTL_EQT = 9 ORDER BY ID_CODIGO_EQP"));
    if (!*ok) {
        if (falha)
            falha(QStringLiteral("ZkEq01"), QStringLiteral("Sql Erro ") + q.sql());
        return {};
    }
    return q.rows();
}

QString ZkDados::colunaDigital(const QString &fingerid)
{
    bool ok = false;
    const int f = fingerid.trimmed().toInt(&ok);
    if (!ok || f < 0 || f > 9 || fingerid.trimmed() != QString::number(f))
        return QString();
    return QStringLiteral("CD_TEMPLATE%1_TPL").arg(f + 1, 2, 10, QLatin1Char('0'));
}

int ZkDados::contarDispositivos(const QString &pessoa, int tipo)
{
    SqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM DISPOSITIVOS WHERE ID_CODIGO_PES_DSP = ? AND ID_CODIGO_DPT_DSP = ? "
                               "AND CD_STATUS_DSP = 'ATIVO'"),
                {pessoa.toLongLong(), tipo})) {
        reportar(QStringLiteral("ZkDs01"), q.sql());
        return -1;
    }
    return q.next() ? q.value(0).toInt() : 0;
}

bool ZkDados::Grava_Template_Digital(const QString &pessoa, const QString &coluna, const QString &template_)
{
    if (coluna.isEmpty())
        return false;
    const QVariant p = pessoa.toLongLong();
    SqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT ID_CODIGO_TPL FROM TEMPLATES WHERE ID_CODIGO_PES_TPL = ? AND ID_CODIGO_DPT_TPL = 12 "
                               "AND CD_STATUS_TPL = 'ATIVO'"),
                {p})) {
        reportar(QStringLiteral("ZkTp01"), q.sql());
        return false;
    }
    SqlQuery w(m_db);
    bool ok;
    // The column comes from the fixed list of colunaDigital, never from the terminal's text.
    if (q.countRows() > 0)
        ok = w.exec(QStringLiteral("UPDATE TEMPLATES SET %1 = ?, CD_USU_ULT_ATU_TPL = 0, TS_ULT_ATU_TPL = NOW() "
                                   "WHERE ID_CODIGO_PES_TPL = ? AND ID_CODIGO_DPT_TPL = 12 AND CD_STATUS_TPL = 'ATIVO'")
                        .arg(coluna),
                    {Db::text(template_), p});
    else
        ok = w.exec(QStringLiteral("INSERT INTO TEMPLATES (ID_CODIGO_PES_TPL, ID_CODIGO_DPT_TPL, CD_SEQUENCIA_TPL, "
                                   "CD_STATUS_TPL, %1, CD_USU_CAD_TPL, TS_CADASTRO_TPL, CD_USU_ULT_ATU_TPL, TS_ULT_ATU_TPL) "
                                   "VALUES (?, 12, 1, 'ATIVO', ?, 0, NOW(), 0, NOW())")
                        .arg(coluna),
                    {p, Db::text(template_)});
    if (!ok)
        reportar(QStringLiteral("ZkTp02"), w.sql());
    return ok;
}

bool ZkDados::Grava_Template_Palma(const QString &pessoa, const QStringList &tmps, bool gravar)
{
    const QVariant p = pessoa.toLongLong();
    SqlQuery q(m_db);
    if (!q.exec(QStringLiteral("UPDATE TEMPLATES SET CD_STATUS_TPL = 'INATIVO', CD_USU_ULT_ATU_TPL = 0, "
                               "TS_ULT_ATU_TPL = NOW() WHERE ID_CODIGO_PES_TPL = ? AND ID_CODIGO_DPT_TPL = 11 "
                               "AND CD_STATUS_TPL = 'ATIVO'"),
                {p})) {
        reportar(QStringLiteral("ZkTp03"), q.sql());
        return false;
    }
    if (!gravar)
        return true;
    QVariantList v{p};
    for (int i = 0; i < 5; ++i)
        v << Db::text(tmps.value(i));
    SqlQuery w(m_db);
    if (!w.exec(QStringLiteral("INSERT INTO TEMPLATES (ID_CODIGO_PES_TPL, ID_CODIGO_DPT_TPL, CD_SEQUENCIA_TPL, CD_STATUS_TPL, "
                               "CD_TEMPLATE01_TPL, CD_TEMPLATE02_TPL, CD_TEMPLATE03_TPL, CD_TEMPLATE04_TPL, "
                               "CD_TEMPLATE05_TPL, CD_USU_CAD_TPL, TS_CADASTRO_TPL, CD_USU_ULT_ATU_TPL, TS_ULT_ATU_TPL) "
                               "VALUES (?, 11, 1, 'ATIVO', ?, ?, ?, ?, ?, 0, NOW(), 0, NOW())"),
                v)) {
        reportar(QStringLiteral("ZkTp04"), w.sql());
        return false;
    }
    return true;
}

QSqlRecord ZkDados::templateDe(const QString &pessoa, int tipo, bool comCredencial, bool *ok, bool primeira)
{
    SqlQuery q(m_db);
    const QVariant p = pessoa.toLongLong();
    if (comCredencial)
        *ok = q.exec(QStringLiteral("SELECT TEMPLATES.* FROM DISPOSITIVOS, TEMPLATES WHERE ID_CODIGO_PES_DSP = ? "
                                    "AND ID_CODIGO_DPT_DSP = ? AND CD_STATUS_DSP = 'ATIVO' "
                                    "AND ID_CODIGO_PES_TPL = ID_CODIGO_PES_DSP AND ID_CODIGO_DPT_TPL = ID_CODIGO_DPT_DSP "
                                    "AND CD_STATUS_TPL = 'ATIVO' ORDER BY CD_SEQUENCIA_TPL, ID_CODIGO_TPL"),
                     {p, tipo});
    else
        *ok = q.exec(QStringLiteral("SELECT * FROM TEMPLATES WHERE ID_CODIGO_PES_TPL = ? AND ID_CODIGO_DPT_TPL = ? "
                                    "AND CD_STATUS_TPL = 'ATIVO' ORDER BY CD_SEQUENCIA_TPL, ID_CODIGO_TPL"),
                     {p, tipo});
    if (!*ok) {
        reportar(QStringLiteral("ZkTp05"), q.sql());
        return {};
    }
    const int n = q.countRows();
    return (n == 1 || (primeira && n > 0)) ? q.rows().first() : QSqlRecord();
}

QString ZkDados::statusPessoa(const QString &pessoa)
{
    SqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT CD_STATUS_PES FROM PESSOA WHERE ID_CODIGO_PES = ?"), {pessoa.toLongLong()})) {
        reportar(QStringLiteral("ZkPs01"), q.sql());
        return QString();
    }
    return q.next() ? q.text(0) : QString();
}

bool ZkDados::gravarFase(const QString &dde, const QString &fase)
{
    SqlQuery q(m_db);
    if (!q.exec(QStringLiteral("UPDATE DISTRIBUICAO_DISP_EQUIP SET CD_SEQ_CARGA_DDE = ? WHERE ID_CODIGO_DDE = ?"),
                {fase.toInt(), dde.toLongLong()})) {
        if (falha)
            falha(QStringLiteral("ZkFs01"), QStringLiteral("Erro Sql  - ") + q.sql());
        return false;
    }
    return true;
}

bool ZkDados::Validar_Re_inclusao(const QString &dde)
{
    SqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM DISTRIBUICAO_DISP_EQUIP, DISPOSITIVOS D, PESSOA, DISPOSITIVOS R "
                               "WHERE ID_CODIGO_DDE = ? AND IC_INCLUSAO_DDE = 'X' AND D.ID_CODIGO_DSP = ID_CODIGO_DSP_DDE "
                               "AND ID_CODIGO_PES = D.ID_CODIGO_PES_DSP AND CD_STATUS_PES = 'ATIVO' "
                               "AND R.ID_CODIGO_PES_DSP = ID_CODIGO_PES AND R.CD_STATUS_DSP = 'ATIVO'"),
                {dde.toLongLong()})) {
        reportar(QStringLiteral("ZkRi01"), q.sql());
        return false;
    }
    return q.next() && q.value(0).toInt() > 0;
}

bool ZkDados::Revalidar_Registro_Distribuicao_Inclusao(const QString &dde, bool remocao)
{
    SqlQuery q(m_db);
    if (!q.exec(QStringLiteral("UPDATE DISTRIBUICAO_DISP_EQUIP SET CD_SEQ_CARGA_DDE = 0, IC_EXCLUSAO_DDE = 'S', "
                               "TS_EXCLUSAO_DDE = NULL")
                    + (remocao ? QStringLiteral(", IC_INCLUSAO_DDE = 'S', TS_INCLUSAO_DDE = NULL, "
                                                "IC_SEGUNDA_ATUAL_ZK_DDE = 'S'")
                               : QString())
                    + QStringLiteral(" WHERE ID_CODIGO_DDE = ?"),
                {dde.toLongLong()})) {
        if (falha)
            falha(QStringLiteral("ZkRi02"), QStringLiteral("Erro Sql  - ") + q.sql());
        return false;
    }
    return true;
}

bool ZkDados::Validar_Dispositivo_Equipamento_Panico(const QString &equip, const QString &tipo, const QString &rele)
{
    // The reader position names a column from a fixed list.
    const int r = qBound(1, rele.toInt(), 4);
    SqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT IC_PANICO%1_EQP AS IC_PANICO_EQP, IC_ACEITA_PANICO_DPT FROM EQUIPAMENTOS, "
                               "DISPOSITIVO_TIPOS WHERE ID_CODIGO_EQP = ? AND CD_STATUS_EQP = 'ATIVO' "
                               "AND IC_HABILITADO_EQP = 'True' AND ID_CODIGO_DPT = ? AND CD_STATUS_DPT = 'ATIVO'")
                    .arg(r),
                {equip.toLongLong(), tipo.toInt()})) {
        reportar(QStringLiteral("ZkPn01"), q.sql());
        return false;
    }
    if (q.countRows() != 1)
        return false;
    q.next();
    return q.text(0) == QLatin1String("S") && q.text(1) == QLatin1String("S");
}

QList<QSqlRecord> ZkDados::faixasHorario(const QString &equip, bool *ok)
{
    SqlQuery q(m_db);
    *ok = q.exec(QStringLiteral("SELECT ID_CODIGO_EQP, DS_EQUIPAMENTO_EQP, ID_CODIGO_GRH, DS_GRUPO_HORARIO_GRH, ID_CODIGO_HOR, "
                                "HR_INICIO_HOR, HR_FIM_HOR, IC_DOM_HOR, IC_SEG_HOR, IC_TER_HOR, IC_QUA_HOR, IC_QUI_HOR, "
                                "IC_SEX_HOR, IC_SAB_HOR FROM EQUIPAMENTOS, GRUPO_HORARIO_EQUIPAMENTOS, "
                                "GRUPO_HORARIO_EQUIPAMENTO_HORARIOS, GRUPO_HORARIOS, HORARIOS "
                                "WHERE ID_CODIGO_EQP = ? AND IC_HABILITADO_EQP = 'True' AND CD_STATUS_EQP = 'ATIVO' "
                                "AND ID_CODIGO_EQP_GHE = ID_CODIGO_EQP AND CD_STATUS_GHE = 'ATIVO' "
                                "AND ID_CODIGO_GHE_GEH = ID_CODIGO_GHE AND CD_STATUS_GEH = 'ATIVO' "
                                "AND ID_CODIGO_GRH = ID_CODIGO_GRH_GHE AND ID_CODIGO_GRH > 1 AND CD_STATUS_GRH = 'ATIVO' "
                                "AND ID_CODIGO_HOR = ID_CODIGO_HOR_GEH AND CD_STATUS_HOR = 'ATIVO' "
                                "ORDER BY ID_CODIGO_GRH, ID_CODIGO_HOR"),
                 {equip.toLongLong()});
    if (!*ok) {
        reportar(QStringLiteral("ZkHr01"), q.sql());
        return {};
    }
    return q.rows();
}

} // namespace velmor::zkteco
