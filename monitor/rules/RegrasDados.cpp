#include "RegrasDados.h"

#include "Db.h"
#include "DbNativa.h"

#include <QSqlField>
#include <QSqlRecord>
#include <QVariant>

namespace velmor::regras {

QString Linha::operator[](const char *coluna) const
{
    const QVariant v = m_rec.value(QLatin1String(coluna));
    if (!v.isValid() || v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

QString Linha::flag(const char *coluna) const
{
    const QString v = (*this)[coluna];
    return v.isEmpty() ? QStringLiteral("N") : v;
}

bool leitorValido(const QString &rele)
{
    return rele == u"1" || rele == u"2" || rele == u"3" || rele == u"4";
}

RegrasDados::~RegrasDados()
{
    qDeleteAll(m_preparados);
}

Leitura RegrasDados::ler(const QString &sql, const QVariantList &valores)
{
    Leitura l;
    l.sql = sql;
    QSqlQuery *q = nullptr;
    const bool ok = Db::executar(m_db, [&](QSqlError &erro) {
        // Statements prepared before the connection was reopened belong to the old session.
        const int geracao = Db::geracao(m_db);
        if (geracao != m_geracao) {
            qDeleteAll(m_preparados);
            m_preparados.clear();
            m_geracao = geracao;
        }
        q = m_preparados.value(sql);
        if (!q) {
            q = new QSqlQuery(m_db);
            q->setForwardOnly(true);
            if (!q->prepare(sql)) {
                erro = q->lastError();
                delete q;
                q = nullptr;
                return false;
            }
            m_preparados.insert(sql, q);
        }
        for (int i = 0; i < valores.size(); ++i)
            q->bindValue(i, Db::bindable(valores[i], m_db));
        if (q->exec())
            return true;
        erro = q->lastError();
        // Prepared afresh next time.
        m_preparados.remove(sql);
        delete q;
        q = nullptr;
        return false;
    });
    if (!ok)
        return l;
    l.linhas = 0;
    if (q->isSelect()) {
        while (q->next()) {
            l.todas.append(Linha(q->record()));
            ++l.linhas;
        }
    }
    q->finish();
    if (l.linhas == 1)
        l.linha = l.todas.first();
    return l;
}

// The active credentials with a code, joined with their active vehicle.
static const char *kVeiculoDaCredencial =
    "FROM DISPOSITIVOS DSP "
    "JOIN VEICULOS VEI ON VEI.ID_CODIGO_VEI = DSP.ID_CODIGO_VEI_DSP AND VEI.CD_STATUS_VEI = 'ATIVO' "
    "LEFT JOIN FABRICANTES_VEIC FBV ON FBV.ID_CODIGO_FBV = VEI.ID_CODIGO_FBV_VEI "
    "LEFT JOIN CORES COR ON COR.ID_CODIGO_COR = VEI.ID_CODIGO_COR_VEI "
    "LEFT JOIN MODELOS_VEIC MDV ON MDV.ID_CODIGO_MDV = VEI.ID_CODIGO_MDV_VEI "
    "WHERE DSP.CD_DISPOSITIVO_DSP = ? AND DSP.CD_STATUS_DSP = 'ATIVO'";

static const char *kQtCredenciais =
    "(SELECT COUNT(*) FROM DISPOSITIVOS D2 WHERE D2.CD_DISPOSITIVO_DSP = ? AND D2.CD_STATUS_DSP = 'ATIVO') AS QT_DSP, ";

static const char *kQtVeiculos =
    "(SELECT COUNT(*) FROM VEICULOS V2 WHERE V2.ID_CODIGO_VEI = VEI.ID_CODIGO_VEI AND V2.CD_STATUS_VEI = 'ATIVO')";

Leitura RegrasDados::veiculoDoDispositivo(const QString &codigo)
{
    return ler(QStringLiteral("SELECT VEI.ID_CODIGO_VEI, VEI.CD_PLACA_VEI, FBV.DS_FABRICANTE_FBV, MDV.DS_MODELO_MDV, "
                              "COR.DS_COR_COR, VEI.DS_VAGA_VEI, ")
                   + QLatin1String(kQtCredenciais) + QLatin1String(kQtVeiculos) + QStringLiteral(" AS QT_VEI ")
                   + QLatin1String(kVeiculoDaCredencial),
               {Db::text(codigo), Db::text(codigo)});
}

bool RegrasDados::lerParametros(ParametrosRegras &p, QString *sqlOut)
{
    const QString sql = QStringLiteral(
        "SELECT NR_REPIQUE_VAGAS_PAR, IC_VAGAS_MAO_UNICA_PAR, NR_VAGA_PADRAO_PAR, IC_CTRL_VISITANTE_PAR, "
        "CD_IP_SERVIDOR_PAR, CD_PORTA_SERVIDOR_PAR, CD_PORTA_REGRAS_PAR FROM PARAMETROS");
    if (sqlOut)
        *sqlOut = sql;
    const Leitura l = ler(sql, {});
    if (l.falhou() || l.linhas < 1)
        return false;
    const Linha &r = l.todas.first();
    p.repiqueMinutos = r["NR_REPIQUE_VAGAS_PAR"].toInt();
    p.vagasMaoUnica = r["IC_VAGAS_MAO_UNICA_PAR"];
    p.vagaPadrao = r["NR_VAGA_PADRAO_PAR"].toInt();
    p.ctrlVisitante = r["IC_CTRL_VISITANTE_PAR"];
    p.ipServidor = r["CD_IP_SERVIDOR_PAR"];
    p.portaServidor = quint16(r["CD_PORTA_SERVIDOR_PAR"].toUInt());
    p.portaRegras = quint16(r["CD_PORTA_REGRAS_PAR"].toUInt());
    return true;
}

// Columns of the event's reader under the names the decision uses.
static QString colunasLeitor(const QString &n, bool controleVisitante)
{
    QString s = QStringLiteral(
        "EQP.DS_POSICAO%1_EQP AS DS_POSICAO_EQP, EQP.TP_ACESSO%1_ES_EQP AS TP_ACESSO_ES_EQP, "
        "EQP.IC_ACIONA_RELE%1_EQP AS IC_ACIONA_RELE_EQP, EQP.IC_ACESSO_LIVRE%1_EQP AS IC_ACESSO_LIVRE_EQP, "
        "EQP.IC_PANICO%1_EQP AS IC_PANICO_EQP, EQP.IC_CONTROLE_VAGA%1_EQP AS IC_CONTROLE_VAGA_EQP, "
        "EQP.IC_SAIDA_BAIXA%1_EQP AS IC_SAIDA_BAIXA_EQP, ").arg(n);
    s += controleVisitante ? QStringLiteral("EQP.IC_CONTROLA%1_ES_VIS_EQP AS IC_CONTROLA_ES_EQP, ").arg(n)
                           : QStringLiteral("EQP.IC_CONTROLA%1_ES_EQP AS IC_CONTROLA_ES_EQP, ").arg(n);
    return s;
}

// The route link of the event's equipment: the first active one, so a duplicated link does
// not double the decision row.
static const char *kLinkRota =
    "(SELECT MIN(EQR.ID_CODIGO_EQR) FROM EQUIPAMENTO_ROTAS EQR WHERE EQR.ID_CODIGO_ROT_EQR = ROT.ID_CODIGO_ROT "
    "AND EQR.CD_STATUS_EQR = 'ATIVO' AND EQR.ID_CODIGO_EQP_EQR = EQP.ID_CODIGO_EQP) AS ID_CODIGO_EQR, ";

// The person decision row; `complemento` adds columns at the end of the select list and
// tables before the WHERE.
static QString sqlLinhaPessoa(const QString &rele, bool exigeTipoDispositivo, const QString &colunasComplemento = {},
                              const QString &tabelasComplemento = {})
{
    QString sql = QStringLiteral(
        "SELECT PES.ID_CODIGO_PES AS ID_CODIGO_PV, PES.ID_CODIGO_PES AS ID_CODIGO, PES.NM_PESSOA_PES AS NM_PESSOA, "
        "PES.CD_STATUS_PES AS CD_STATUS, PES.IC_NIVEL_ACES1_PES, PES.IC_NIVEL_ACES2_PES, PES.IC_NIVEL_ACES3_PES, ");
    sql += QLatin1String(kLinkRota);
    sql += QStringLiteral(
        "UNI.ID_CODIGO_UNI, UNI.CD_UNIDADE1_UNI, UNI.CD_UNIDADE2_UNI, UNI.CD_UNIDADE3_UNI, UNI.QT_VAGAS_UNI, "
        "UNI.QT_VAGAS_OCUPADA_UNI, GRH.ID_CODIGO_GRH, "
        "EQP.ID_CODIGO_EQP, EQP.DS_EQUIPAMENTO_EQP, EQP.ID_CODIGO_EQT_EQP, EQP.CD_NIVEL_ACES_EQP, "
        "EQP.IC_CATRACA_INVERT_EQP, EQP.IC_HORARIO_LIVRE_EQP, EQP.IC_RELE_SECUNDARIO1_EQP AS IC_RELE_SECUNDARIO_EQP, ");
    sql += colunasLeitor(rele, false);
    sql += QStringLiteral(
        "EQT.IC_CATRACA_EQT, EQT.ID_CODIGO_CTL_EQT, %1"
        "DSP.ID_CODIGO_EQP_DSP, DSP.TS_CTRL_VAGA_DSP, DSP.IC_ULT_SENTIDO_VAGA_DSP%3 "
        "FROM PESSOA PES "
        "JOIN UNIDADES UNI ON UNI.ID_CODIGO_UNI = PES.ID_CODIGO_UNI_PES AND UNI.CD_STATUS_UNI = 'ATIVO' "
        "JOIN GRUPO_HORARIOS GRH ON GRH.ID_CODIGO_GRH = PES.ID_CODIGO_GRH_PES AND GRH.CD_STATUS_GRH = 'ATIVO' "
        "JOIN EQUIPAMENTOS EQP ON EQP.ID_CODIGO_EQP = ? AND EQP.CD_STATUS_EQP = 'ATIVO' "
        "AND UPPER(EQP.IC_HABILITADO_EQP) = 'TRUE' "
        "JOIN EQUIPAMENTO_TIPOS EQT ON EQT.ID_CODIGO_EQT = EQP.ID_CODIGO_EQT_EQP "
        "JOIN ROTAS ROT ON ROT.ID_CODIGO_ROT = PES.ID_CODIGO_ROT_PES AND ROT.CD_STATUS_ROT = 'ATIVO' "
        "JOIN DISPOSITIVOS DSP ON DSP.ID_CODIGO_DSP = ? AND DSP.CD_STATUS_DSP = 'ATIVO' %2%4"
        "WHERE PES.ID_CODIGO_PES = ?")
               .arg(exigeTipoDispositivo ? QStringLiteral("DPT.IC_ACEITA_PANICO_DPT, ") : QString(),
                    exigeTipoDispositivo
                        ? QStringLiteral("JOIN DISPOSITIVO_TIPOS DPT ON DPT.ID_CODIGO_DPT = DSP.ID_CODIGO_DPT_DSP "
                                         "AND DPT.CD_STATUS_DPT = 'ATIVO' ")
                        : QString(),
                    colunasComplemento, tabelasComplemento);
    return sql;
}

Leitura RegrasDados::linhaPessoa(const QString &idPessoa, const QString &idEquip, const QString &idDispositivo,
                                 const QString &rele, bool exigeTipoDispositivo)
{
    if (!leitorValido(rele))
        return {};
    return lerRegras(sqlLinhaPessoa(rele, exigeTipoDispositivo),
                     {Db::text(idEquip), Db::text(idDispositivo), Db::text(idPessoa)});
}

Leitura RegrasDados::linhaPessoaOnLine(const QString &idPessoa, const QString &idEquip, const QString &idDispositivo,
                                       const QString &rele, const QString &codigoCredencial, int diaSemana,
                                       const QString &hora, Complemento &complemento)
{
    complemento = {};
    if (!leitorValido(rele))
        return {};
    // The windows of the person's group at the equipment on the weekday bound (Sunday = 1; none
    // for any other number), counted, and counted again where they hold the time: times of day
    // as "hh:nn:ss" order as their texts do.
    const QString janelasDoDia = QStringLiteral(
        "FROM GRUPO_HORARIO_EQUIPAMENTOS GHE "
        "JOIN GRUPO_HORARIO_EQUIPAMENTO_HORARIOS GEH ON GEH.ID_CODIGO_GHE_GEH = GHE.ID_CODIGO_GHE "
        "AND GEH.CD_STATUS_GEH = 'ATIVO' "
        "JOIN HORARIOS HOR ON HOR.ID_CODIGO_HOR = GEH.ID_CODIGO_HOR_GEH AND HOR.CD_STATUS_HOR = 'ATIVO' "
        "WHERE GHE.ID_CODIGO_GRH_GHE = GRH.ID_CODIGO_GRH AND GHE.ID_CODIGO_EQP_GHE = ? "
        "AND GHE.CD_STATUS_GHE = 'ATIVO' "
        "AND UPPER(CASE ? WHEN 1 THEN HOR.IC_DOM_HOR WHEN 2 THEN HOR.IC_SEG_HOR WHEN 3 THEN HOR.IC_TER_HOR "
        "WHEN 4 THEN HOR.IC_QUA_HOR WHEN 5 THEN HOR.IC_QUI_HOR WHEN 6 THEN HOR.IC_SEX_HOR "
        "WHEN 7 THEN HOR.IC_SAB_HOR END) = 'TRUE'");
    const QString colunas = QStringLiteral(", (SELECT COUNT(*) ") + janelasDoDia
        + QStringLiteral(") AS QT_JANELAS_HOR, (SELECT COUNT(*) ") + janelasDoDia
        + QStringLiteral(" AND TIME_FORMAT(HOR.HR_INICIO_HOR, '%H:%i:%s') <= ? "
                         "AND ? <= TIME_FORMAT(HOR.HR_FIM_HOR, '%H:%i:%s')) AS QT_JANELAS_DENTRO_HOR, "
                         "VEI.ID_CODIGO_VEI, VEI.CD_PLACA_VEI, FBV.DS_FABRICANTE_FBV, MDV.DS_MODELO_MDV, "
                         "COR.DS_COR_COR, VEI.DS_VAGA_VEI");
    // The vehicle counts only when exactly one active credential has the code and its vehicle
    // is active; every join below is on a key, so the row stays one.
    const QString tabelas = QStringLiteral(
        "LEFT JOIN DISPOSITIVOS DVC ON DVC.CD_DISPOSITIVO_DSP = ? AND DVC.CD_STATUS_DSP = 'ATIVO' "
        "AND (SELECT COUNT(*) FROM DISPOSITIVOS D2 WHERE D2.CD_DISPOSITIVO_DSP = ? AND D2.CD_STATUS_DSP = 'ATIVO') = 1 "
        "LEFT JOIN VEICULOS VEI ON VEI.ID_CODIGO_VEI = DVC.ID_CODIGO_VEI_DSP AND VEI.CD_STATUS_VEI = 'ATIVO' "
        "LEFT JOIN FABRICANTES_VEIC FBV ON FBV.ID_CODIGO_FBV = VEI.ID_CODIGO_FBV_VEI "
        "LEFT JOIN CORES COR ON COR.ID_CODIGO_COR = VEI.ID_CODIGO_COR_VEI "
        "LEFT JOIN MODELOS_VEIC MDV ON MDV.ID_CODIGO_MDV = VEI.ID_CODIGO_MDV_VEI ");
    Leitura l = ler(sqlLinhaPessoa(rele, true, colunas, tabelas),
                    {Db::text(idEquip), diaSemana, Db::text(idEquip), diaSemana, Db::text(hora), Db::text(hora),
                     Db::text(idEquip), Db::text(idDispositivo), Db::text(codigoCredencial),
                     Db::text(codigoCredencial), Db::text(idPessoa)});
    if (l.linhas >= 1) {
        // The complement is the same on every row; the rows keep only the decision's columns.
        const Linha primeira = l.todas.first();
        complemento.janelas.sql = l.sql;
        complemento.janelas.linhas = primeira["QT_JANELAS_HOR"].toInt();
        complemento.janelas.contem = primeira["QT_JANELAS_DENTRO_HOR"].toInt() > 0;
        if (!primeira["ID_CODIGO_VEI"].isEmpty())
            complemento.veiculo = primeira;
        const int decisao = primeira.registro().indexOf(QStringLiteral("QT_JANELAS_HOR"));
        for (Linha &linha : l.todas) {
            QSqlRecord so = linha.registro();
            while (so.count() > decisao)
                so.remove(decisao);
            linha = Linha(so);
        }
        if (l.linhas == 1)
            l.linha = l.todas.first();
    }
    if (m_aoLerRegras)
        m_aoLerRegras(l);
    return l;
}

Leitura RegrasDados::lerRegras(const QString &sql, const QVariantList &valores)
{
    const Leitura l = ler(sql, valores);
    if (m_aoLerRegras)
        m_aoLerRegras(l);
    return l;
}

Leitura RegrasDados::linhaVisitante(const QString &idVisitante, const QString &idEquip, const QString &rele,
                                    Estrada estrada)
{
    if (!leitorValido(rele))
        return {};
    const bool comTipo = estrada != Estrada::JaDecidido0022;
    QString sql = QStringLiteral(
        "SELECT VIS.ID_CODIGO_VIS AS ID_CODIGO_PV, VIS.ID_CODIGO_VIS, VIS.ID_CODIGO_VIS AS ID_CODIGO, "
        "VIS.NM_VISITANTE_VIS AS NM_PESSOA, VIS.NM_VISITANTE_VIS, VIS.CD_STATUS_VIS AS CD_STATUS, VIS.CD_STATUS_VIS, "
        "VIS.IC_NIVEL_ACES1_VIS, VIS.IC_NIVEL_ACES2_VIS, VIS.IC_NIVEL_ACES3_VIS, "
        "CASE WHEN VIS.TS_EXPIRA_VIS IS NULL OR VIS.TS_EXPIRA_VIS < NOW() THEN 'S' ELSE 'N' END AS EXPIRADO, "
        "VIS.ID_CODIGO_GRH_VIS, VIS.ID_CODIGO_FOTO_VIS, VIS.CD_PLACA_VEIC_VIS, "
        "FBV.DS_FABRICANTE_FBV, MDV.DS_MODELO_MDV, COR.DS_COR_COR, %1");
    sql = sql.arg(comTipo ? QStringLiteral("VTP.IC_BAIXA_VIS_SAIDA_VTP, ") : QString());
    sql += QLatin1String(kLinkRota);
    sql += QStringLiteral(
        "UNI.ID_CODIGO_UNI, UNI.CD_UNIDADE1_UNI, UNI.CD_UNIDADE2_UNI, UNI.CD_UNIDADE3_UNI, "
        "EQP.ID_CODIGO_EQP, EQP.ID_CODIGO_EQT_EQP, EQP.DS_EQUIPAMENTO_EQP, EQP.CD_NIVEL_ACES_EQP, "
        "EQP.IC_CATRACA_INVERT_EQP, EQP.IC_HORARIO_LIVRE_EQP, EQP.IC_RETIRAR_APOS_ACESSO_EQP, "
        "EQP.IC_RELE_SECUNDARIO1_EQP AS IC_RELE_SECUNDARIO_EQP, ");
    sql += colunasLeitor(rele, estrada == Estrada::Cartao0017);
    sql += QStringLiteral(
        "EQT.IC_CATRACA_EQT, EQT.ID_CODIGO_CTL_EQT "
        "FROM VISITANTE VIS "
        "LEFT JOIN FABRICANTES_VEIC FBV ON FBV.ID_CODIGO_FBV = VIS.ID_CODIGO_FBV_VIS "
        "LEFT JOIN MODELOS_VEIC MDV ON MDV.ID_CODIGO_MDV = VIS.ID_CODIGO_MDV_VIS AND MDV.ID_CODIGO_FBV_MDV = VIS.ID_CODIGO_FBV_VIS "
        "LEFT JOIN CORES COR ON COR.ID_CODIGO_COR = VIS.ID_CODIGO_COR_VIS "
        "JOIN UNIDADES UNI ON UNI.ID_CODIGO_UNI = VIS.ID_CODIGO_UNI_VIS AND UNI.CD_STATUS_UNI = 'ATIVO' %1"
        "JOIN EQUIPAMENTOS EQP ON EQP.ID_CODIGO_EQP = ? AND EQP.CD_STATUS_EQP = 'ATIVO' "
        "AND UPPER(EQP.IC_HABILITADO_EQP) = 'TRUE' "
        "JOIN EQUIPAMENTO_TIPOS EQT ON EQT.ID_CODIGO_EQT = EQP.ID_CODIGO_EQT_EQP "
        "JOIN ROTAS ROT ON ROT.ID_CODIGO_ROT = VIS.ID_CODIGO_ROT_VIS AND ROT.CD_STATUS_ROT = 'ATIVO' "
        "WHERE VIS.ID_CODIGO_VIS = ?")
               .arg(comTipo ? QStringLiteral("JOIN VISITANTE_TIPOS VTP ON VTP.ID_CODIGO_VTP = VIS.ID_CODIGO_VTP_VIS ")
                            : QString());
    return lerRegras(sql, {Db::text(idEquip), Db::text(idVisitante)});
}

Leitura RegrasDados::textosEquipamento(const QString &idEquip, const QString &rele)
{
    if (!leitorValido(rele))
        return {};
    const QString sql = QStringLiteral(
        "SELECT DS_EQUIPAMENTO_EQP, DS_POSICAO%1_EQP AS DS_POSICAO_EQP, TP_ACESSO%1_ES_EQP AS TP_ACESSO_ES_EQP "
        "FROM EQUIPAMENTOS WHERE ID_CODIGO_EQP = ?").arg(rele);
    return ler(sql, {Db::text(idEquip)});
}

Leitura RegrasDados::pessoaPorId(const QString &idPessoa)
{
    return ler(QStringLiteral("SELECT ID_CODIGO_PES, CD_STATUS_PES FROM PESSOA WHERE ID_CODIGO_PES = ?"),
               {Db::text(idPessoa)});
}

Leitura RegrasDados::dispositivoPorId(const QString &idDispositivo)
{
    return ler(QStringLiteral("SELECT ID_CODIGO_DSP FROM DISPOSITIVOS WHERE ID_CODIGO_DSP = ?"),
               {Db::text(idDispositivo)});
}

Leitura RegrasDados::nomePessoa(const QString &idPessoa)
{
    return ler(QStringLiteral("SELECT NM_PESSOA_PES FROM PESSOA WHERE ID_CODIGO_PES = ?"), {Db::text(idPessoa)});
}

Leitura RegrasDados::janelasHorario(const QString &grupo, const QString &idEquip, int diaSemana)
{
    static const char *const colunas[] = {"IC_DOM_HOR", "IC_SEG_HOR", "IC_TER_HOR", "IC_QUA_HOR",
                                          "IC_QUI_HOR", "IC_SEX_HOR", "IC_SAB_HOR"};
    if (diaSemana < 1 || diaSemana > 7)
        return {};
    const QString coluna = QLatin1String(colunas[diaSemana - 1]);
    const QString sql = QStringLiteral(
        "SELECT GRH.ID_CODIGO_GRH, GRH.DS_GRUPO_HORARIO_GRH, HOR.DS_HORARIO_HOR, "
        "TIME_FORMAT(HOR.HR_INICIO_HOR, '%H:%i:%s') AS HR_INICIO_HOR, "
        "TIME_FORMAT(HOR.HR_FIM_HOR, '%H:%i:%s') AS HR_FIM_HOR, HOR.%1 AS INDICADOR "
        "FROM GRUPO_HORARIOS GRH "
        "JOIN GRUPO_HORARIO_EQUIPAMENTOS GHE ON GHE.ID_CODIGO_GRH_GHE = GRH.ID_CODIGO_GRH "
        "AND GHE.ID_CODIGO_EQP_GHE = ? AND GHE.CD_STATUS_GHE = 'ATIVO' "
        "JOIN GRUPO_HORARIO_EQUIPAMENTO_HORARIOS GEH ON GEH.ID_CODIGO_GHE_GEH = GHE.ID_CODIGO_GHE "
        "AND GEH.CD_STATUS_GEH = 'ATIVO' "
        "JOIN HORARIOS HOR ON HOR.ID_CODIGO_HOR = GEH.ID_CODIGO_HOR_GEH AND HOR.CD_STATUS_HOR = 'ATIVO' "
        "WHERE GRH.ID_CODIGO_GRH = ? AND GRH.CD_STATUS_GRH = 'ATIVO' AND UPPER(HOR.%1) = 'TRUE'").arg(coluna);
    return ler(sql, {Db::text(idEquip), Db::text(grupo)});
}

bool RegrasDados::temBravas()
{
    const Leitura l = ler(QStringLiteral(
        "SELECT EQP.ID_CODIGO_EQP FROM EQUIPAMENTOS EQP JOIN EQUIPAMENTO_TIPOS EQT "
        "ON EQT.ID_CODIGO_EQT = EQP.ID_CODIGO_EQT_EQP WHERE EQT.ID_CODIGO_CTL_EQT = 2 "
        "AND EQP.CD_STATUS_EQP = 'ATIVO' AND UPPER(EQP.IC_HABILITADO_EQP) = 'TRUE' LIMIT 1"), {});
    return l.linhas > 0;
}

} // namespace velmor::regras
