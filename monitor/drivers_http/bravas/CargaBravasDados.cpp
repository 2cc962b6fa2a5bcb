#include "CargaBravasDados.h"

#include "Conversions.h"
#include "Db.h"
#include "Funcoes.h"
#include "Paths.h"

#include <QDateTime>

namespace velmor::bravas {

static const QString kCredencialAtiva = QStringLiteral(
    "FROM DISPOSITIVOS JOIN DISPOSITIVO_TIPOS ON ID_CODIGO_DPT = ID_CODIGO_DPT_DSP WHERE ID_CODIGO_PES_DSP = ? AND "
    "CD_STATUS_DSP = 'ATIVO' AND CD_STATUS_DPT = 'ATIVO' ");

bool CargaBravasDados::consultar(SqlQuery &q, const QString &sql, const QVariantList &valores, const QString &local)
{
    if (q.exec(sql, valores))
        return true;
    if (log)
        log(local, QStringLiteral("Erro Sql ") + sql, true, true);
    return false;
}

QString CargaBravasDados::codigoTag(int tipo, const QString &codigo)
{
    QString v = codigo.trimmed();
    if (tipo == 3)
        v = QString::number(H2INT64(Wieg2Hex(v)));
    else if (tipo == 6)
        v = QString::number(H2INT64(v));
    return TamCampo(v, QStringLiteral("NUMBER"), 10);
}

QStringList CargaBravasDados::Adicionar_Cartoes(const QString &pessoa)
{
    QStringList out;
    SqlQuery q(m_db);
    if (!consultar(q,
                   QStringLiteral("SELECT ID_CODIGO_DPT_DSP, CD_DISPOSITIVO_DSP ") + kCredencialAtiva
                       + QStringLiteral("AND ID_CODIGO_DPT_DSP IN (3, 6, 9) ORDER BY ID_CODIGO_DSP"),
                   {pessoa}, QStringLiteral("LDTE$3")))
        return out;
    while (q.next())
        out << codigoTag(q.value(0).toInt(), q.text(1));
    return out;
}

QStringList CargaBravasDados::Adicionar_Remotes(const QString &pessoa)
{
    QStringList out;
    SqlQuery q(m_db);
    if (!consultar(q,
                   QStringLiteral("SELECT CD_DISPOSITIVO_DSP ") + kCredencialAtiva
                       + QStringLiteral("AND ID_CODIGO_DPT_DSP = 13 ORDER BY ID_CODIGO_DSP"),
                   {pessoa}, QStringLiteral("LDTw34")))
        return out;
    while (q.next())
        out << q.text(0).trimmed();
    return out;
}

QStringList CargaBravasDados::Pegar_Horarios(const QString &pessoa)
{
    QStringList out;
    SqlQuery q(m_db);
    // The time windows' table takes part only by having an active row, as it always did.
    if (!consultar(q,
                   QStringLiteral(
                       "SELECT DISTINCT DS_HORARIO_HOR FROM PESSOA JOIN GRUPO_HORARIO_ACESSO_BRAVAS ON "
                       "ID_CODIGO_GRH_GHA = ID_CODIGO_GRH_PES AND CD_STATUS_GHA = 'ATIVO' JOIN HORARIOS ON "
                       "ID_CODIGO_HOR = ID_CODIGO_HOR_GHA AND CD_STATUS_HOR = 'ATIVO' JOIN GRUPO_HORARIOS ON "
                       "ID_CODIGO_GRH = ID_CODIGO_GRH_PES AND CD_STATUS_GRH = 'ATIVO' AND IC_VISITANTE_GRH = 'N' "
                       "WHERE ID_CODIGO_PES = ? AND CD_STATUS_PES = 'ATIVO' AND EXISTS (SELECT 1 FROM "
                       "HORARIO_ACESSO_BRAVAS WHERE CD_STATUS_HAB = 'ATIVO') ORDER BY DS_HORARIO_HOR"),
                   {pessoa}, QStringLiteral("Kfhry!")))
        return out;
    while (q.next())
        out << q.text(0);
    return out;
}

QList<BravasCorpo::Veiculo> CargaBravasDados::Adicionar_Tags_Remotes(const QString &pessoa)
{
    QList<BravasCorpo::Veiculo> out;
    SqlQuery q(m_db);
    if (!consultar(q,
                   QStringLiteral(
                       "SELECT ID_CODIGO_DPT_DSP, CD_DISPOSITIVO_DSP, CD_PLACA_VEI, DS_FABRICANTE_FBV, DS_MODELO_MDV, "
                       "DS_COR_COR FROM DISPOSITIVOS JOIN DISPOSITIVO_TIPOS ON ID_CODIGO_DPT = ID_CODIGO_DPT_DSP "
                       "JOIN VEICULOS ON ID_CODIGO_VEI = ID_CODIGO_VEI_DSP AND CD_STATUS_VEI = 'ATIVO' "
                       "JOIN FABRICANTES_VEIC ON ID_CODIGO_FBV = ID_CODIGO_FBV_VEI AND CD_STATUS_FBV = 'ATIVO' "
                       "JOIN CORES ON ID_CODIGO_COR = ID_CODIGO_COR_VEI AND CD_STATUS_COR = 'ATIVO' "
                       "JOIN MODELOS_VEIC ON ID_CODIGO_MDV = ID_CODIGO_MDV_VEI AND CD_STATUS_MDV = 'ATIVO' "
                       "WHERE ID_CODIGO_PES_DSP = ? AND CD_STATUS_DSP = 'ATIVO' AND CD_STATUS_DPT = 'ATIVO' AND "
                       "ID_CODIGO_DPT_DSP IN (6, 13) ORDER BY ID_CODIGO_DSP"),
                   {pessoa}, QStringLiteral("LDTE$3")))
        return out;
    while (q.next()) {
        const int tipo = q.value(0).toInt();
        BravasCorpo::Veiculo v;
        v.placa = q.text(2);
        v.marca = q.text(3);
        v.modelo = q.text(4);
        v.cor = q.text(5);
        v.tipo = tipo == 6 ? QStringLiteral("Tag") : QStringLiteral("Controle remoto");
        v.valor = tipo == 6 ? codigoTag(6, q.text(1)) : q.text(1).trimmed();
        out << v;
    }
    return out;
}

QStringList CargaBravasDados::Monta_Rota_Pessoa(const QString &pessoa)
{
    QStringList out;
    SqlQuery q(m_db);
    if (!consultar(q,
                   QStringLiteral(
                       "SELECT CD_IP_EQP FROM PESSOA JOIN EQUIPAMENTO_ROTAS ON ID_CODIGO_ROT_EQR = ID_CODIGO_ROT_PES "
                       "AND CD_STATUS_EQR = 'ATIVO' JOIN EQUIPAMENTOS ON ID_CODIGO_EQP = ID_CODIGO_EQP_EQR AND "
                       "CD_STATUS_EQP = 'ATIVO' AND IC_HABILITADO_EQP = 'True' JOIN EQUIPAMENTO_TIPOS ON "
                       "ID_CODIGO_EQT = ID_CODIGO_EQT_EQP AND CD_STATUS_EQT = 'ATIVO' AND ID_CODIGO_CTL_EQT <> 2 "
                       "WHERE ID_CODIGO_PES = ? AND CD_STATUS_PES = 'ATIVO' ORDER BY ID_CODIGO_EQP"),
                   {pessoa}, QStringLiteral("hYETDH")))
        return out;
    while (q.next())
        out << q.text(0).trimmed();
    return out;
}

bool CargaBravasDados::Verifica_Facial_Ativa(const QString &pessoa)
{
    SqlQuery q(m_db);
    const QString sql = QStringLiteral("SELECT ID_CODIGO_DSP ") + kCredencialAtiva + QStringLiteral("AND ID_CODIGO_DPT_DSP = 2");
    if (!q.exec(sql, {pessoa})) {
        if (log)
            log(QStringLiteral("JhTREW"), QStringLiteral("Erro Sql\r") + sql, false, false);
        return false;
    }
    return q.countRows() > 0;
}

QByteArray CargaBravasDados::Adicionar_Pessoa(const QString &pessoa, const QString &nome, const QString &pastaFotos)
{
    BravasCorpo::Usuario u;
    u.nome = nome;
    u.uuid = pessoa;
    if (Verifica_Facial_Ativa(pessoa))
        u.fotoBase64 = GerarFotoParaBase64(QStringLiteral("0"), dbFolder(pastaFotos), pessoa, QStringLiteral("0")).toLatin1();
    u.tags = Adicionar_Cartoes(pessoa);
    u.remotes = Adicionar_Remotes(pessoa);
    u.groups = Pegar_Horarios(pessoa);
    u.veiculos = Adicionar_Tags_Remotes(pessoa);
    u.readers = Monta_Rota_Pessoa(pessoa);
    return BravasCorpo::adicionarUsuario(u);
}

bool CargaBravasDados::lerJanelas(QList<QSqlRecord> *linhas, QString *sqlFalho)
{
    SqlQuery q(m_db);
    const QString sql = QStringLiteral(
        "SELECT DS_HORARIO_HOR, ID_CODIGO_HOR, HR_INICIO_HOR, HR_FIM_HOR, IC_SEG_HOR, IC_TER_HOR, IC_QUA_HOR, "
        "IC_QUI_HOR, IC_SEX_HOR, IC_SAB_HOR, IC_DOM_HOR, CD_ACESSO_BRAVAS_HAB FROM HORARIO_ACESSO_BRAVAS JOIN "
        "HORARIOS ON ID_CODIGO_HOR = ID_CODIGO_HOR_HAB AND CD_STATUS_HOR = 'ATIVO' WHERE CD_STATUS_HAB = 'ATIVO' "
        "ORDER BY DS_HORARIO_HOR, ID_CODIGO_HOR, ID_CODIGO_HAB");
    if (!q.exec(sql)) {
        if (sqlFalho)
            *sqlFalho = sql;
        return false;
    }
    *linhas = q.rows();
    return true;
}

static QString horaMinuto(const QVariant &v)
{
    const QDateTime t = v.toDateTime();
    if (t.isValid())
        return t.toString(QStringLiteral("HH:mm"));
    return v.toString().mid(11, 5);
}

QByteArray CargaBravasDados::Criar_Plano_Horario(const QList<QSqlRecord> &linhas, int *i)
{
    if (*i < 0 || *i >= linhas.size())
        return QByteArray();
    const QSqlRecord &r = linhas[*i];
    static const QList<QPair<const char *, QString>> dias{
        {"IC_DOM_HOR", QStringLiteral("Sunday")},   {"IC_SEG_HOR", QStringLiteral("Monday")},
        {"IC_TER_HOR", QStringLiteral("Tuesday")},  {"IC_QUA_HOR", QStringLiteral("Wednesday")},
        {"IC_QUI_HOR", QStringLiteral("Thursday")}, {"IC_SEX_HOR", QStringLiteral("Friday")},
        {"IC_SAB_HOR", QStringLiteral("Saturday")}};
    BravasCorpo::Grupo g;
    for (const auto &[coluna, dia] : dias)
        if (True_False(r.value(QLatin1String(coluna)).toString().trimmed()))
            g.dias << dia;
    g.nome = r.value(QStringLiteral("DS_HORARIO_HOR")).toString();
    g.uuid = r.value(QStringLiteral("ID_CODIGO_HOR")).toString();
    g.inicio = horaMinuto(r.value(QStringLiteral("HR_INICIO_HOR")));
    g.fim = horaMinuto(r.value(QStringLiteral("HR_FIM_HOR")));
    // Gerar_Acessos_Portas: the rows of this window, each one access.
    while (*i < linhas.size() && linhas[*i].value(QStringLiteral("DS_HORARIO_HOR")).toString() == g.nome) {
        g.acessos << linhas[*i].value(QStringLiteral("CD_ACESSO_BRAVAS_HAB")).toString();
        ++*i;
    }
    return BravasCorpo::adicionarGrupo(g);
}

} // namespace velmor::bravas
