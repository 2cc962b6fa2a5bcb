#include "ConsultasExportacao.h"

#include "ConexaoTrabalho.h"
#include "Db.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace velmor {

namespace {

QString quoted(const QString &alias)
{
    QString a = alias;
    a.replace(QLatin1Char('`'), QString());
    return QLatin1Char('`') + a + QLatin1Char('`');
}

// " WHERE " before the first condition, " AND " before the next ones.
class Condicoes {
public:
    explicit Condicoes(bool jaTemWhere = false) : m_tem(jaTemWhere) {}
    void add(const QString &cond)
    {
        m_sql += m_tem ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ");
        m_sql += cond;
        m_tem = true;
    }
    void igual(const QString &coluna, const QString &valor, QVariantList &v, bool numero = false)
    {
        const QString t = valor.trimmed();
        if (t.isEmpty())
            return;
        add(coluna + QStringLiteral(" = ?"));
        v << (numero ? QVariant(t.toLongLong()) : Db::text(t));
    }
    // From the day's first second to its last.
    void periodo(const QString &coluna, const QDate &de, const QDate &ate, QVariantList &v)
    {
        if (de.isValid()) {
            add(coluna + QStringLiteral(" >= ?"));
            v << QDateTime(de, QTime(0, 0, 0));
        }
        if (ate.isValid()) {
            add(coluna + QStringLiteral(" <= ?"));
            v << QDateTime(ate, QTime(23, 59, 59));
        }
    }
    void entre(const QString &coluna, const QStringList &valores, QVariantList &v, bool numero)
    {
        if (valores.isEmpty())
            return;
        QStringList marcas;
        for (const QString &x : valores) {
            marcas << QStringLiteral("?");
            v << (numero ? QVariant(x.trimmed().toLongLong()) : Db::text(x.trimmed()));
        }
        add(coluna + QStringLiteral(" IN (") + marcas.join(QLatin1Char(',')) + QLatin1Char(')'));
    }
    QString sql() const { return m_sql; }

private:
    QString m_sql;
    bool m_tem;
};

} // namespace

ConsultasExportacao::ConsultasExportacao(QStringList rotulos, QString chave)
    : m_rotulos(std::move(rotulos)), m_chave(std::move(chave))
{
}

QString ConsultasExportacao::rotulo(int n) const
{
    const QString r = m_rotulos.value(n - 1);
    return quoted(r.isEmpty() ? QStringLiteral("Unidade%1").arg(n) : r);
}

QString ConsultasExportacao::decifrado(const QString &coluna, int tamanho, const QString &alias, QVariantList &v) const
{
    v << Db::text(m_chave);
    return QStringLiteral("LEFT(CAST(AES_DECRYPT(%1, ?) AS CHAR(255) CHARACTER SET utf8mb4), %2) AS %3")
        .arg(coluna)
        .arg(tamanho)
        .arg(alias);
}

ConsultaExportacao ConsultasExportacao::eventos(const FiltroEventos &f) const
{
    // Both parts carry the unit's identifier for the "Unidade/Data Hora" order (the resident's
    // unit, or the visit's); the outer select leaves it out of the result.
    auto parte = [&](bool morador, QVariantList &v) {
        QString sql;
        Condicoes c(true);
        if (morador) {
            sql = QStringLiteral(
                "SELECT P.NM_PESSOA_PES AS NOME, U.CD_UNIDADE1_UNI, U.CD_UNIDADE2_UNI, U.CD_UNIDADE3_UNI, "
                "C.DS_CRITICA_CRT AS CRITICA, A.TS_EVENTO_PAS AS DATA, A.IC_SENTIDO_PAS AS SENTIDO, "
                "A.TP_EVENTO_PAS AS `TIPO EVT`, P.CD_STATUS_PES AS STATUS, E.DS_EQUIPAMENTO_EQP AS EQUIPAMENTO, "
                "D.CD_DISPOSITIVO_DSP AS DISPOSITIVO, T.DS_TIPO_CODIGO_DPT AS `TIPO DISP`, 'P' AS TIPO, "
                "P.ID_CODIGO_UNI_PES AS ID_UNIDADE_ORDEM "
                "FROM PASSAGEM A, PESSOA P, EQUIPAMENTOS E, DISPOSITIVOS D, DISPOSITIVO_TIPOS T, CRITICAS C, UNIDADES U "
                "WHERE P.ID_CODIGO_PES = A.ID_CODIGO_PES_PAS AND E.ID_CODIGO_EQP = A.ID_CODIGO_EQP_PAS "
                "AND D.ID_CODIGO_DSP = A.ID_CODIGO_DSP_PAS AND U.ID_CODIGO_UNI = P.ID_CODIGO_UNI_PES "
                "AND C.SG_CRITICA_CRT = A.CD_CRITICA_PAS AND T.ID_CODIGO_DPT = D.ID_CODIGO_DPT_DSP");
            c.igual(QStringLiteral("U.ID_CODIGO_UNI"), f.unidade, v, true);
        } else {
            sql = QStringLiteral(
                "SELECT V.NM_VISITANTE_VIS AS NOME, U.CD_UNIDADE1_UNI, U.CD_UNIDADE2_UNI, U.CD_UNIDADE3_UNI, "
                "C.DS_CRITICA_CRT AS CRITICA, A.TS_EVENTO_PAS AS DATA, A.IC_SENTIDO_PAS AS SENTIDO, "
                "A.TP_EVENTO_PAS AS `TIPO EVT`, V.CD_STATUS_VIS AS STATUS, E.DS_EQUIPAMENTO_EQP AS EQUIPAMENTO, "
                "A.ID_CODIGO_DSP_PAS AS DISPOSITIVO, 'TIPO DISP' AS `TIPO DISP`, 'V' AS TIPO, "
                "V.ID_CODIGO_UNI_VIS AS ID_UNIDADE_ORDEM "
                "FROM PASSAGEM A, VISITANTE V, EQUIPAMENTOS E, CRITICAS C, UNIDADES U "
                "WHERE V.ID_CODIGO_VIS = A.ID_CODIGO_PES_PAS AND E.ID_CODIGO_EQP = A.ID_CODIGO_EQP_PAS "
                "AND U.ID_CODIGO_UNI = V.ID_CODIGO_UNI_VIS AND C.SG_CRITICA_CRT = A.CD_CRITICA_PAS");
            c.igual(QStringLiteral("U.ID_CODIGO_UNI"), f.unidade, v, true);
        }
        c.igual(QStringLiteral("A.ID_CODIGO_PES_PAS"), f.pessoa, v, true);
        c.periodo(QStringLiteral("A.TS_EVENTO_PAS"), f.de, f.ate, v);
        c.entre(QStringLiteral("A.CD_CRITICA_PAS"), f.criticas, v, false);
        c.entre(QStringLiteral("A.ID_CODIGO_EQP_PAS"), f.equipamentos, v, true);
        return sql + c.sql();
    };
    ConsultaExportacao r;
    QStringList partes;
    if (f.tipo != FiltroEventos::Tipo::Visitante)
        partes << parte(true, r.valores);
    if (f.tipo != FiltroEventos::Tipo::Morador)
        partes << parte(false, r.valores);
    r.sql = QStringLiteral("SELECT X.NOME, X.CD_UNIDADE1_UNI, X.CD_UNIDADE2_UNI, X.CD_UNIDADE3_UNI, X.CRITICA, X.DATA, "
                           "X.SENTIDO, X.`TIPO EVT`, X.STATUS, X.EQUIPAMENTO, X.DISPOSITIVO, X.`TIPO DISP`, X.TIPO FROM (")
            + partes.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(") X ORDER BY ")
            + (f.ordem == FiltroEventos::Ordem::UnidadeDataHora ? QStringLiteral("X.ID_UNIDADE_ORDEM, X.DATA")
                                                                : QStringLiteral("X.DATA"));
    return r;
}

ConsultaExportacao ConsultasExportacao::visitantes(const FiltroVisitantes &f) const
{
    ConsultaExportacao r;
    Condicoes c(true);
    c.igual(QStringLiteral("V.CD_DOCUMENTO_VIS"), f.documento, r.valores);
    c.igual(QStringLiteral("V.ID_CODIGO_UNI_VIS"), f.unidade, r.valores, true);
    c.periodo(QStringLiteral("V.TS_CHEGADA_VIS"), f.de, f.ate, r.valores);
    r.sql = QStringLiteral("SELECT V.NM_VISITANTE_VIS AS NOME, V.CD_DOCUMENTO_VIS AS DOCUMENTO, V.TS_CHEGADA_VIS AS CHEGADA, "
                           "V.TS_SAIDA_VIS AS SAIDA, V.NM_NOME_AUTORIZOU_VIS AS AUTORIZADO, V.CD_STATUS_VIS AS STATUS, "
                           "V.DS_TELEFONE_VIS AS TELEFONE, V.CD_PLACA_VEIC_VIS AS PLACA, U.CD_UNIDADE1_UNI AS %1, "
                           "U.CD_UNIDADE2_UNI AS %2, U.CD_UNIDADE3_UNI AS %3, O.DS_ORIGEM_VOR AS ORIGEM, "
                           "T.DS_TIPOS_VISITA_VTP AS `TIPO VISITA` "
                           "FROM VISITANTE V JOIN UNIDADES U ON U.ID_CODIGO_UNI = V.ID_CODIGO_UNI_VIS "
                           "LEFT JOIN VISITANTE_ORIGEM O ON O.ID_CODIGO_VOR = V.ID_CODIGO_VOR_VIS "
                           "LEFT JOIN VISITANTE_TIPOS T ON T.ID_CODIGO_VTP = V.ID_CODIGO_VTP_VIS WHERE 1 = 1")
                .arg(rotulo(1), rotulo(2), rotulo(3))
            + c.sql() + QStringLiteral(" ORDER BY NOME, CHEGADA");
    return r;
}

ConsultaExportacao ConsultasExportacao::pessoas(const FiltroPessoas &f, bool lgpd) const
{
    ConsultaExportacao r;
    QString sql = QStringLiteral("SELECT P.NM_PESSOA_PES AS NOME, U.CD_UNIDADE1_UNI AS %1, U.CD_UNIDADE2_UNI AS %2, "
                                 "U.CD_UNIDADE3_UNI AS %3, P.TS_CADASTRO_PES AS CADASTRO, R.DS_PARENTESCO_PRT AS PARENTESCO, "
                                 "P.DT_VALIDADE_DE_PES AS `VALIDADE DE`, P.DT_VALIDADE_ATE_PES AS `VALIDADE ATE`")
                      .arg(rotulo(1), rotulo(2), rotulo(3));
    if (lgpd) {
        sql += QStringLiteral(", CONCAT(P.ID_CODIGO_PES, '.jpg') AS FOTO, ");
        sql += decifrado(QStringLiteral("C.DS_EMAIL_PSC"), 255, QStringLiteral("EMAIL"), r.valores) + QStringLiteral(", ");
        sql += decifrado(QStringLiteral("C.NR_TELEFONE_PSC"), 20, QStringLiteral("TELEFONE"), r.valores) + QStringLiteral(", ");
        sql += decifrado(QStringLiteral("C.NR_TELEFONE_CEL_PSC"), 20, QStringLiteral("CELULAR"), r.valores) + QStringLiteral(", ");
        sql += decifrado(QStringLiteral("C.NR_CPF_PSC"), 11, QStringLiteral("CPF"), r.valores) + QStringLiteral(", ");
        sql += decifrado(QStringLiteral("C.DT_NASCIMENTO_PSC"), 10, QStringLiteral("DATA_NASCIMENTO"), r.valores)
               + QStringLiteral(", ");
        sql += decifrado(QStringLiteral("C.NR_RG_PSC"), 20, QStringLiteral("RG"), r.valores);
    }
    sql += QStringLiteral(" FROM PESSOA P JOIN UNIDADES U ON U.ID_CODIGO_UNI = P.ID_CODIGO_UNI_PES AND U.CD_STATUS_UNI = 'ATIVO' "
                          "JOIN PARENTESCO R ON R.ID_CODIGO_PRT = P.ID_CODIGO_PRT_PES AND R.CD_STATUS_PRT = 'ATIVO' "
                          "LEFT JOIN PESSOA_CRYP C ON C.ID_CODIGO_PSC = P.ID_CODIGO_PES WHERE 1 = 1");
    Condicoes c(true);
    c.igual(QStringLiteral("P.ID_CODIGO_UNI_PES"), f.unidade, r.valores, true);
    c.igual(QStringLiteral("U.CD_UNIDADE2_UNI"), f.bloco, r.valores);
    c.periodo(QStringLiteral("P.TS_CADASTRO_PES"), f.de, f.ate, r.valores);
    c.igual(QStringLiteral("P.CD_STATUS_PES"), f.status, r.valores);
    r.sql = sql + c.sql() + QStringLiteral(" ORDER BY U.CD_UNIDADE2_UNI, CAST(U.CD_UNIDADE1_UNI AS UNSIGNED)");
    return r;
}

ConsultaExportacao ConsultasExportacao::dispositivos(const FiltroDispositivos &f) const
{
    ConsultaExportacao r;
    Condicoes c(true);
    c.igual(QStringLiteral("D.ID_CODIGO_DPT_DSP"), f.tipo, r.valores, true);
    if (f.recusados)
        c.igual(QStringLiteral("D.IC_RECUSADO_DSP"), QStringLiteral("S"), r.valores);
    c.periodo(QStringLiteral("D.TS_CADASTRO_DSP"), f.de, f.ate, r.valores);
    c.igual(QStringLiteral("D.CD_STATUS_DSP"), f.status, r.valores);
    r.sql = QStringLiteral("SELECT P.NM_PESSOA_PES AS NOME, U.CD_UNIDADE1_UNI AS %1, U.CD_UNIDADE2_UNI AS %2, "
                           "U.CD_UNIDADE3_UNI AS %3, T.DS_TIPO_CODIGO_DPT AS TIPO, D.CD_DISPOSITIVO_DSP AS DISPOSITIVO, "
                           "V.CD_PLACA_VEI AS PLACA, F.DS_FABRICANTE_FBV AS FABRICANTE, K.DS_COR_COR AS COR, "
                           "M.DS_MODELO_MDV AS MODELO, D.IC_RECUSADO_DSP AS RECUSADO, D.TS_CADASTRO_DSP AS `DT CADASTRO`, "
                           "D.TS_ULTIMO_ACESSO_DSP AS `DT ULT ACESSO`, D.CD_STATUS_DSP AS `STATUS` "
                           "FROM DISPOSITIVOS D "
                           "JOIN DISPOSITIVO_TIPOS T ON T.ID_CODIGO_DPT = D.ID_CODIGO_DPT_DSP AND T.CD_STATUS_DPT = 'ATIVO' "
                           "JOIN PESSOA P ON P.ID_CODIGO_PES = D.ID_CODIGO_PES_DSP AND P.CD_STATUS_PES = 'ATIVO' "
                           "JOIN UNIDADES U ON U.ID_CODIGO_UNI = P.ID_CODIGO_UNI_PES AND U.CD_STATUS_UNI = 'ATIVO' "
                           "LEFT JOIN VEICULOS V ON V.ID_CODIGO_VEI = D.ID_CODIGO_VEI_DSP "
                           "LEFT JOIN FABRICANTES_VEIC F ON F.ID_CODIGO_FBV = V.ID_CODIGO_FBV_VEI "
                           "LEFT JOIN CORES K ON K.ID_CODIGO_COR = V.ID_CODIGO_COR_VEI "
                           "LEFT JOIN MODELOS_VEIC M ON M.ID_CODIGO_MDV = V.ID_CODIGO_MDV_VEI WHERE 1 = 1")
                .arg(rotulo(1), rotulo(2), rotulo(3))
            + c.sql() + QStringLiteral(" ORDER BY P.NM_PESSOA_PES, T.DS_TIPO_CODIGO_DPT");
    return r;
}

ConsultaExportacao ConsultasExportacao::exportApp() const
{
    ConsultaExportacao r;
    QString sql = QStringLiteral("SELECT U.CD_UNIDADE1_UNI AS CD_UNIDADE_APTO_UNI, U.CD_UNIDADE2_UNI AS CD_UNIDADE_BLOCO_UNI, "
                                 "P.NM_PESSOA_PES, ");
    const char *const colunas[] = {"NR_RG_PSC", "NR_CPF_PSC", "DT_NASCIMENTO_PSC", "DS_EMAIL_PSC", "NR_TELEFONE_CEL_PSC",
                                   "NR_TELEFONE_PSC"};
    for (const char *col : colunas)
        sql += decifrado(QStringLiteral("C.") + QLatin1String(col), 255, QLatin1String(col), r.valores) + QStringLiteral(", ");
    sql += QStringLiteral("'' AS RELACAO_UNI, '' AS RESPONSAVEL, '' AS DATA_CAD, '' AS DISPOSITIVOS, '' AS OBS, P.ID_CODIGO_PES "
                          "FROM PESSOA P JOIN UNIDADES U ON U.ID_CODIGO_UNI = P.ID_CODIGO_UNI_PES AND U.CD_STATUS_UNI = 'ATIVO' "
                          "JOIN PESSOA_CRYP C ON C.ID_CODIGO_PSC = P.ID_CODIGO_PES WHERE P.CD_STATUS_PES = 'ATIVO' "
                          "ORDER BY U.CD_UNIDADE2_UNI, CAST(U.CD_UNIDADE1_UNI AS UNSIGNED)");
    r.sql = sql;
    return r;
}

QString textoExportado(const QVariant &v)
{
    if (v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

ResultadoPtr executarConsultaExportacao(const QString &conexaoOrigem, const ConsultaExportacao &c,
                                        PaginaExportacao pagina, QString *erro)
{
    ConexaoTrabalho conexao(conexaoOrigem, QStringLiteral("velmor_exportacao"));
    if (!conexao.ok()) {
        if (erro)
            *erro = conexao.erro();
        return nullptr;
    }
    QSqlQuery q(conexao.db());
    q.setForwardOnly(true);
    bool ok = q.prepare(c.sql);
    for (const QVariant &v : c.valores)
        q.addBindValue(Db::bindable(v));
    if (!ok || !q.exec()) {
        if (erro)
            *erro = q.lastError().text();
        return nullptr;
    }
    auto r = std::make_shared<ResultadoExportacao>();
    r->pagina = pagina;
    const QSqlRecord rec = q.record();
    const int n = rec.count();
    for (int i = 0; i < n; ++i)
        r->campos << rec.fieldName(i);
    while (q.next()) {
        QStringList linha;
        linha.reserve(n);
        for (int i = 0; i < n; ++i)
            linha << textoExportado(q.value(i));
        r->linhas << linha;
    }
    return r;
}

} // namespace velmor
