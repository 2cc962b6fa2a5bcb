#include "AntenaDados.h"

#include "Db.h"

#include <QSet>

namespace velmor::antena {

namespace {
QString t(const QSqlRecord &r, const char *coluna)
{
    const QVariant v = r.value(QLatin1String(coluna));
    return v.isNull() ? QString() : v.toString().trimmed();
}
} // namespace

QList<AntenaDados::Antena> AntenaDados::antenas(bool *ok)
{
    QList<Antena> r;
    SqlQuery q(m_db);
    *ok = q.exec(QStringLiteral("SELECT ID_CODIGO_EQP, CD_SERIAL_NUMBER_EQP, CD_IP_EQP, CD_PORTA_EQP, TP_ACESSO1_ES_EQP, "
                                "DS_EQUIPAMENTO_EQP FROM EQUIPAMENTOS, EQUIPAMENTO_TIPOS "
                                "WHERE ID_CODIGO_EQT = ID_CODIGO_EQT_EQP AND IC_HABILITADO_EQP = 'True' "
                                "AND CD_STATUS_EQP = 'ATIVO' AND CD_IP_EQP <> '' AND CD_STATUS_EQT = 'ATIVO' "
                                "AND ID_CODIGO_CTL_EQT = 12 ORDER BY ID_CODIGO_EQP"));
    if (!*ok) {
        m_alerta(QStringLiteral("yt765B"), QStringLiteral("Sql Erro ") + q.sql());
        return r;
    }
    for (const QSqlRecord &l : q.rows())
        r.append({t(l, "ID_CODIGO_EQP"), t(l, "CD_SERIAL_NUMBER_EQP"), t(l, "CD_IP_EQP"), t(l, "TP_ACESSO1_ES_EQP"),
                  t(l, "DS_EQUIPAMENTO_EQP"), quint16(t(l, "CD_PORTA_EQP").toUInt())});
    return r;
}

AntenaDados::Credencial AntenaDados::credencial(qint64 usuario, bool *ok)
{
    Credencial c;
    SqlQuery q(m_db);
    *ok = q.exec(QStringLiteral("SELECT ID_CODIGO_PES_DSP, CD_DISPOSITIVO_DSP FROM DISPOSITIVOS, DISPOSITIVO_TIPOS "
                                "WHERE ID_CODIGO_DPT = ID_CODIGO_DPT_DSP AND ID_CODIGO_DSP = ? "
                                "AND CD_STATUS_DSP = 'ATIVO' AND ID_CODIGO_DPT = 6 AND CD_STATUS_DPT = 'ATIVO'"),
                 {QVariant(usuario)});
    if (!*ok) {
        m_alerta(QStringLiteral("uy%Fre"), QStringLiteral("Sql Erro ") + q.sql());
        return c;
    }
    const QList<QSqlRecord> &l = q.rows();
    if (l.size() == 1) {
        c.achada = true;
        c.pessoa = t(l.first(), "ID_CODIGO_PES_DSP");
        c.codigo = t(l.first(), "CD_DISPOSITIVO_DSP");
    }
    return c;
}

QList<AntenaDados::Linha> AntenaDados::linhasPessoa(bool *ok)
{
    QList<Linha> r;
    SqlQuery q(m_db);
    *ok = q.exec(QStringLiteral(
        "SELECT ID_CODIGO_DDE, IC_INCLUSAO_DDE, IC_EXCLUSAO_DDE, ID_CODIGO_DSP, CD_DISPOSITIVO_DSP, ID_CODIGO_PES, "
        "NM_PESSOA_PES, CD_IP_EQP, ID_CODIGO_EQP FROM DISTRIBUICAO_DISP_EQUIP, DISPOSITIVOS, DISPOSITIVO_TIPOS, EQUIPAMENTOS, "
        "EQUIPAMENTO_TIPOS, PESSOA WHERE CD_STATUS_DDE = 'ATIVO' AND ID_CODIGO_DSP = ID_CODIGO_DSP_DDE "
        "AND ID_CODIGO_DPT = ID_CODIGO_DPT_DSP AND ID_CODIGO_EQP = ID_CODIGO_EQP_DDE AND IC_HABILITADO_EQP = 'True' "
        "AND ID_CODIGO_EQT = ID_CODIGO_EQT_EQP AND ID_CODIGO_CTL_EQT = 12 AND ID_CODIGO_PES = ID_CODIGO_PES_DSP "
        "ORDER BY ID_CODIGO_PES_DSP, ID_CODIGO_DDE"));
    if (!*ok) {
        m_alerta(QStringLiteral("ujhtR$"), QStringLiteral("Erro Sql ") + q.sql());
        return r;
    }
    for (const QSqlRecord &l : q.rows())
        r.append({t(l, "ID_CODIGO_DDE"), t(l, "IC_EXCLUSAO_DDE"), t(l, "IC_INCLUSAO_DDE"),
                  l.value(QStringLiteral("ID_CODIGO_DSP")).toLongLong(), t(l, "CD_DISPOSITIVO_DSP"),
                  t(l, "ID_CODIGO_PES"), t(l, "NM_PESSOA_PES"), t(l, "CD_IP_EQP"), t(l, "ID_CODIGO_EQP")});
    return r;
}

QList<AntenaDados::Pedido> AntenaDados::pedidos(bool *ok)
{
    QList<Pedido> r;
    SqlQuery q(m_db);
    *ok = q.exec(QStringLiteral("SELECT ID_CODIGO_EQP, DS_EQUIPAMENTO_EQP, CD_IP_EQP FROM ATUALIZACAO_GERAL, EQUIPAMENTOS, "
                                "EQUIPAMENTO_TIPOS WHERE CD_STATUS_ATG = 'ATIVO' AND ID_CODIGO_EQP = ID_CODIGO_EQP_ATG "
                                "AND CD_STATUS_EQP = 'ATIVO' AND ID_CODIGO_EQT_EQP = 27 "
                                "AND ID_CODIGO_EQT = ID_CODIGO_EQT_EQP AND CD_STATUS_EQT = 'ATIVO' ORDER BY ID_CODIGO_ATG"));
    if (!*ok) {
        m_alerta(QStringLiteral("kmbCds"), QStringLiteral("Erro Sql ") + q.sql());
        return r;
    }
    for (const QSqlRecord &l : q.rows())
        r.append({t(l, "ID_CODIGO_EQP"), t(l, "DS_EQUIPAMENTO_EQP"), t(l, "CD_IP_EQP")});
    return r;
}

QList<AntenaDados::Linha> AntenaDados::linhasCarga(const QString &idEqp, bool *ok)
{
    QList<Linha> r;
    SqlQuery q(m_db);
    *ok = q.exec(QStringLiteral(
        "SELECT ID_CODIGO_DSP, CD_DISPOSITIVO_DSP, ID_CODIGO_PES, NM_PESSOA_PES, CD_IP_EQP "
        "FROM PESSOA, EQUIPAMENTOS, ROTAS, EQUIPAMENTO_ROTAS, EQUIPAMENTO_TIPOS, DISPOSITIVOS "
        "WHERE ID_CODIGO_EQP = ? AND CD_STATUS_PES = 'ATIVO' AND DT_VALIDADE_DE_PES <= NOW() "
        "AND DT_VALIDADE_ATE_PES >= NOW() AND CD_STATUS_EQP = 'ATIVO' AND IC_HABILITADO_EQP = 'True' "
        "AND ID_CODIGO_ROT = ID_CODIGO_ROT_PES AND ID_CODIGO_ROT_EQR = ID_CODIGO_ROT "
        "AND ID_CODIGO_EQP_EQR = ID_CODIGO_EQP AND CD_STATUS_EQR = 'ATIVO' AND ID_CODIGO_EQT = ID_CODIGO_EQT_EQP "
        "AND ID_CODIGO_PES_DSP = ID_CODIGO_PES AND CD_STATUS_DSP = 'ATIVO' AND ID_CODIGO_DPT_DSP = 6 "
        "ORDER BY ID_CODIGO_PES, ID_CODIGO_DSP"),
        {QVariant(idEqp.toLongLong())});
    if (!*ok) {
        m_alerta(QStringLiteral("kjxc$3"), QStringLiteral("Erro Sql ") + q.sql());
        return r;
    }
    for (const QSqlRecord &l : q.rows())
        r.append({QString(), QString(), QString(), l.value(QStringLiteral("ID_CODIGO_DSP")).toLongLong(),
                  t(l, "CD_DISPOSITIVO_DSP"), t(l, "ID_CODIGO_PES"), t(l, "NM_PESSOA_PES"), t(l, "CD_IP_EQP"), idEqp});
    return r;
}

bool AntenaDados::fecharLinha(const QString &idDde, const QString &tipo)
{
    const bool exclusao = tipo == QLatin1String("E");
    SqlQuery q(m_db);
    const bool ok = q.exec(exclusao ? QStringLiteral("UPDATE DISTRIBUICAO_DISP_EQUIP SET IC_EXCLUSAO_DDE = 'N', "
                                                     "TS_EXCLUSAO_DDE = NOW(), CD_STATUS_DDE = 'INATIVO' "
                                                     "WHERE ID_CODIGO_DDE = ?")
                                    : QStringLiteral("UPDATE DISTRIBUICAO_DISP_EQUIP SET IC_INCLUSAO_DDE = 'N', "
                                                     "TS_INCLUSAO_DDE = NOW(), CD_STATUS_DDE = 'INATIVO' "
                                                     "WHERE ID_CODIGO_DDE = ?"),
                           {QVariant(idDde.toLongLong())});
    if (!ok)
        m_alerta(exclusao ? QStringLiteral("HgtDsQ") : QStringLiteral("lKiVc$"), QStringLiteral("Erro Sql ") + q.sql());
    return ok;
}

QList<qint64> AntenaDados::limpeza(bool *ok)
{
    QList<qint64> r;
    SqlQuery q(m_db);
    *ok = q.exec(QStringLiteral("SELECT ID_CODIGO_DSP, CD_DISPOSITIVO_DSP FROM DISPOSITIVOS, DISPOSITIVO_TIPOS "
                                "WHERE ID_CODIGO_DPT = ID_CODIGO_DPT_DSP AND CD_STATUS_DSP = 'INATIVO' "
                                "AND TS_ULT_ATU_DSP >= NOW() - INTERVAL 7 DAY AND CD_STATUS_DPT = 'ATIVO' "
                                "AND CD_CTRL_GUARITA_DPT <> '0' ORDER BY ID_CODIGO_DSP"));
    if (!*ok) {
        m_alerta(QStringLiteral("Laaw34"), QStringLiteral("Erro Sql : ") + q.sql());
        return r;
    }
    const QList<QSqlRecord> linhas = q.rows();
    for (const QSqlRecord &l : linhas) {
        SqlQuery ativo(m_db);
        if (!ativo.exec(QStringLiteral("SELECT COUNT(*) FROM DISPOSITIVOS WHERE CD_DISPOSITIVO_DSP = ? "
                                       "AND CD_STATUS_DSP = 'ATIVO'"),
                        {Db::text(t(l, "CD_DISPOSITIVO_DSP"))})) {
            m_alerta(QStringLiteral("oNbg%4"), QStringLiteral("Erro Sql : ") + ativo.sql());
            continue;
        }
        if (ativo.next() && ativo.value(0).toLongLong() == 0)
            r.append(l.value(QStringLiteral("ID_CODIGO_DSP")).toLongLong());
    }
    return r;
}

} // namespace velmor::antena
