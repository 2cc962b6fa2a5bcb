/*
 * Runs the SQL behind the Guarita device table: it reads the credentials to send or remove, marks
 * the distribution rows as done, and translates codes between the database and the module. A
 * distribution pass reads its rows with distribuicao, closes each credential's rows through
 * concluir and finishes with fecharConcluidas, so a row stays pending until its own step is
 * confirmed. The row order of the two large queries is part of the contract, because callers group
 * adjacent rows into one command. Query errors go to the alert callback with a short location
 * code, except in speedLoad, which returns the text to its caller.
 */
#include "GuaritaDados.h"

#include "Db.h"

#include <QSet>

namespace velmor::guarita {

namespace {
// Guarita receivers: enabled equipment of an active type of controller family 1.
const char *const kFiltroReceptor =
    "CD_STATUS_EQP = 'ATIVO' AND IC_HABILITADO_EQP = 'True' AND CD_STATUS_EQT = 'ATIVO' AND ID_CODIGO_CTL_EQT = 1";
} // namespace

// The callback is called without a test, so it must hold a function; an empty std::function would
// throw at the first SQL error.
GuaritaDados::GuaritaDados(const QSqlDatabase &db, std::function<void(const QString &, const QString &)> alerta)
    : m_db(db), m_alerta(std::move(alerta))
{
}

// Returns one row per credential and receiver still marked 'S' for the pass. On an error it raises
// the alert under the caller's location code and returns false, leaving the list untouched.
bool GuaritaDados::distribuicao(const QString &passe, QList<LinhaDistribuicao> *linhas, const QString &local)
{
    // Any pass other than "E" is read as inclusion.
    const bool exclusao = passe == QLatin1String("E");
    // The credential's own status is tested only in the vehicle join, so an inactive credential is
    // still returned and can be removed from the module; it merely comes without vehicle data.
    // Sorting by credential keeps its receivers together, which Executando_Distribuicao needs to
    // build a single command.
    const QString sql =
        QStringLiteral("SELECT IC_EM_ROTA_DDE, ID_CODIGO_DDE, ID_CODIGO_DSP, CD_DISPOSITIVO_DSP, CD_IP_EQP, "
                       "DS_EQUIPAMENTO_EQP, CD_CTRL_GUARITA_DPT, ID_CODIGO_PES, NM_PESSOA_PES, CD_UNIDADE1_UNI, "
                       "CD_UNIDADE2_UNI, CD_PLACA_VEI, ID_CODIGO_FBV, ID_CODIGO_COR "
                       "FROM DISTRIBUICAO_DISP_EQUIP "
                       "JOIN EQUIPAMENTOS ON ID_CODIGO_EQP = ID_CODIGO_EQP_DDE "
                       "JOIN EQUIPAMENTO_TIPOS ON ID_CODIGO_EQT = ID_CODIGO_EQT_EQP "
                       "JOIN DISPOSITIVOS ON ID_CODIGO_DSP = ID_CODIGO_DSP_DDE "
                       "JOIN DISPOSITIVO_TIPOS ON ID_CODIGO_DPT = ID_CODIGO_DPT_DSP "
                       "JOIN PESSOA ON ID_CODIGO_PES = ID_CODIGO_PES_DSP "
                       "JOIN UNIDADES ON ID_CODIGO_UNI = ID_CODIGO_UNI_PES "
                       "LEFT JOIN VEICULOS ON ID_CODIGO_VEI = ID_CODIGO_VEI_DSP AND CD_STATUS_VEI = 'ATIVO' "
                       "AND CD_STATUS_DSP = 'ATIVO' "
                       "LEFT JOIN FABRICANTES_VEIC ON ID_CODIGO_FBV = ID_CODIGO_FBV_VEI "
                       "LEFT JOIN CORES ON ID_CODIGO_COR = ID_CODIGO_COR_VEI "
                       "WHERE %1 = 'S' AND CD_STATUS_DDE = 'ATIVO' AND %2 AND CD_STATUS_DPT = 'ATIVO' "
                       "AND CD_STATUS_PES = 'ATIVO' AND CD_STATUS_UNI = 'ATIVO' "
                       "ORDER BY ID_CODIGO_DSP, CD_IP_EQP")
            .arg(exclusao ? QStringLiteral("IC_EXCLUSAO_DDE") : QStringLiteral("IC_INCLUSAO_DDE"),
                 QLatin1String(kFiltroReceptor));
    SqlQuery q(m_db);
    if (!q.exec(sql)) {
        m_alerta(local, QStringLiteral("Erro Sql ") + sql);
        return false;
    }
    linhas->clear();
    while (q.next()) {
        LinhaDistribuicao l;
        l.tipoDist = passe;
        l.emRota = q.text(0).trimmed();
        l.idDde = q.value(1).toLongLong();
        l.idDsp = q.value(2).toLongLong();
        l.dispositivo = q.text(3).trimmed();
        l.receptor = q.text(4).trimmed();
        l.equipamento = q.text(5);
        l.tipo = q.text(6).trimmed();
        l.pessoa = q.text(7);
        l.nome = q.text(8);
        l.unidade = q.text(9);
        l.bloco = q.text(10).trimmed();
        l.placa = q.text(11);
        // Without a vehicle these columns are NULL and become 0. The lookups of manufacturer and
        // colour then use their default codes, unless a record with id 0 exists.
        l.idFabricante = q.value(12).toInt();
        l.idCor = q.value(13).toInt();
        linhas->append(l);
    }
    return true;
}

// Runs the complete inclusion query and discards the rows. A failed query raises the alert and
// counts as no inclusions.
bool GuaritaDados::temInclusao()
{
    QList<LinhaDistribuicao> l;
    return distribuicao(QStringLiteral("I"), &l, QStringLiteral("Fadser")) && !l.isEmpty();
}

// Clears the pass's flag and stamps the time on the given rows. If the second of three updates
// fails, the rollback restores the first as well, and the whole credential is sent again in a
// later run.
bool GuaritaDados::concluir(const QString &passe, const QList<qlonglong> &ids)
{
    // Nothing to close counts as success and opens no transaction.
    if (ids.isEmpty())
        return true;
    const QString sql = passe == QLatin1String("E")
                            ? QStringLiteral("UPDATE DISTRIBUICAO_DISP_EQUIP SET IC_EXCLUSAO_DDE = 'N', "
                                             "TS_EXCLUSAO_DDE = NOW() WHERE ID_CODIGO_DDE = ?")
                            : QStringLiteral("UPDATE DISTRIBUICAO_DISP_EQUIP SET IC_INCLUSAO_DDE = 'N', "
                                             "TS_INCLUSAO_DDE = NOW() WHERE ID_CODIGO_DDE = ?");
    // One device's receivers are done together or not at all.
    m_db.transaction();
    for (qlonglong id : ids) {
        SqlQuery q(m_db);
        if (!q.exec(sql, {id})) {
            m_db.rollback();
            m_alerta(QStringLiteral("jKjd60"), QStringLiteral("Erro Sql ") + sql);
            return false;
        }
    }
    // A commit can fail after all the updates succeeded, so the result is true only after this
    // point.
    if (!m_db.commit()) {
        m_db.rollback();
        m_alerta(QStringLiteral("jKjd60"), QStringLiteral("Erro Sql ") + sql);
        return false;
    }
    return true;
}

// Deactivates the rows with no work left: exclusion at 'N' and inclusion at 'N' or 'X'. A row with
// either flag still at 'S' stays active for a later run. It works on the flags and not on a list
// of ids, so rows finished in earlier runs are closed too.
bool GuaritaDados::fecharConcluidas()
{
    // Only Guarita receivers' rows: the other families close their own.
    const QString sql = QStringLiteral(
        "UPDATE DISTRIBUICAO_DISP_EQUIP SET CD_STATUS_DDE = 'INATIVO' WHERE CD_STATUS_DDE = 'ATIVO' "
        "AND IC_EXCLUSAO_DDE = 'N' AND IC_INCLUSAO_DDE IN ('N', 'X') AND ID_CODIGO_EQP_DDE IN "
        "(SELECT ID_CODIGO_EQP FROM EQUIPAMENTOS, EQUIPAMENTO_TIPOS WHERE ID_CODIGO_EQT = ID_CODIGO_EQT_EQP "
        "AND ID_CODIGO_CTL_EQT = 1)");
    SqlQuery q(m_db);
    if (!q.exec(sql)) {
        m_alerta(QStringLiteral("jExec0"), QStringLiteral("Erro Sql ") + sql);
        return false;
    }
    return true;
}

// Lists the active credentials with each receiver whose equipment type accepts their type, whether
// or not a distribution is pending. The error text goes to erro, which may be null, instead of the
// alert callback.
bool GuaritaDados::speedLoad(QList<LinhaSpeed> *linhas, QString *erro)
{
    // The receivers come from the table linking equipment types to credential types, and DISTINCT
    // removes repeated combinations. The order by person and credential is required by
    // Carregando_Dispositivos_Speed_Load, which merges adjacent rows into one record.
    const QString sql =
        QStringLiteral("SELECT DISTINCT ID_CODIGO_PES, ID_CODIGO_DSP, CD_IP_EQP, CD_DISPOSITIVO_DSP, "
                       "DS_EQUIPAMENTO_EQP, CD_CTRL_GUARITA_DPT, DS_TIPO_CODIGO_DPT, NM_PESSOA_PES, "
                       "CD_UNIDADE1_UNI, CD_UNIDADE2_UNI, CD_PLACA_VEI, ID_CODIGO_FBV_VEI, ID_CODIGO_COR_VEI "
                       "FROM DISPOSITIVOS "
                       "JOIN PESSOA ON ID_CODIGO_PES = ID_CODIGO_PES_DSP AND CD_STATUS_PES = 'ATIVO' "
                       "JOIN UNIDADES ON ID_CODIGO_UNI = ID_CODIGO_UNI_PES AND CD_STATUS_UNI = 'ATIVO' "
                       "JOIN DISPOSITIVO_TIPOS ON ID_CODIGO_DPT = ID_CODIGO_DPT_DSP AND CD_STATUS_DPT = 'ATIVO' "
                       "JOIN EQUIPAMENTO_DISPOSITIVO_TIPOS ON ID_CODIGO_DPT_EDT = ID_CODIGO_DPT "
                       "JOIN EQUIPAMENTOS ON ID_CODIGO_EQT_EQP = ID_CODIGO_EQT_EDT "
                       "JOIN EQUIPAMENTO_TIPOS ON ID_CODIGO_EQT = ID_CODIGO_EQT_EQP "
                       "LEFT JOIN VEICULOS ON ID_CODIGO_VEI = ID_CODIGO_VEI_DSP AND CD_STATUS_VEI = 'ATIVO' "
                       "WHERE CD_STATUS_DSP = 'ATIVO' AND %1 "
                       "ORDER BY ID_CODIGO_PES, ID_CODIGO_DSP, CD_IP_EQP")
            .arg(QLatin1String(kFiltroReceptor));
    SqlQuery q(m_db);
    if (!q.exec(sql)) {
        if (erro)
            *erro = QStringLiteral("Erro Sql\r") + sql;
        return false;
    }
    // Cleared after the query has succeeded, so a failure keeps the rows of the previous load.
    linhas->clear();
    while (q.next()) {
        LinhaSpeed l;
        l.pessoa = q.text(0);
        l.idDsp = q.text(1);
        l.receptor = q.text(2).trimmed();
        l.dispositivo = q.text(3).trimmed();
        l.equipamento = q.text(4);
        l.tipo = q.text(5).trimmed();
        l.tipoDescricao = q.text(6);
        l.nome = q.text(7);
        l.unidade = q.text(8);
        l.bloco = q.text(9).trimmed();
        l.placa = q.text(10);
        l.idFabricante = q.value(11).toInt();
        l.idCor = q.value(12).toInt();
        linhas->append(l);
    }
    return true;
}

// Finds the codes deactivated within the interval that no active credential uses any more. An
// empty list can also mean that the query failed, in which case the alert was raised.
QList<GuaritaDados::Remocao> GuaritaDados::remocoes(Intervalo intervalo)
{
    QList<Remocao> r;
    // Any value other than DezMinutos selects the seven-day window.
    const QString janela =
        intervalo == Intervalo::DezMinutos ? QStringLiteral("INTERVAL 10 MINUTE") : QStringLiteral("INTERVAL 7 DAY");
    const QString sql = QStringLiteral("SELECT CD_DISPOSITIVO_DSP, CD_CTRL_GUARITA_DPT FROM DISPOSITIVOS, "
                                       "DISPOSITIVO_TIPOS WHERE ID_CODIGO_DPT = ID_CODIGO_DPT_DSP "
                                       "AND CD_STATUS_DSP = 'INATIVO' AND TS_ULT_ATU_DSP >= NOW() - %1 "
                                       "AND CD_STATUS_DPT = 'ATIVO' AND CD_CTRL_GUARITA_DPT <> '0' "
                                       "ORDER BY ID_CODIGO_DSP")
                            .arg(janela);
    SqlQuery q(m_db);
    if (!q.exec(sql)) {
        m_alerta(QStringLiteral("LaY6YQ"), QStringLiteral("Erro Sql : ") + sql);
        return r;
    }
    // The same code may appear in several inactive records. The first one in id order supplies the
    // type, and the others are skipped so the module gets one deletion per code.
    QSet<QString> vistos;
    // The whole result is fetched before the loop, which runs a second query for each code.
    const QList<QSqlRecord> linhas = q.rows();
    for (const QSqlRecord &l : linhas) {
        const QString codigo = l.value(0).toString().trimmed();
        if (codigo.isEmpty() || vistos.contains(codigo))
            continue;
        vistos.insert(codigo);
        // A code can be deactivated in one record and active in another. Deleting it would remove
        // a valid credential from the module, so it must have no active record.
        SqlQuery gemeo(m_db);
        if (!gemeo.exec(QStringLiteral("SELECT COUNT(*) FROM DISPOSITIVOS WHERE CD_DISPOSITIVO_DSP = ? "
                                       "AND CD_STATUS_DSP = 'ATIVO'"),
                        {Db::text(codigo)})) {
            m_alerta(QStringLiteral("KiDe#@"), QStringLiteral("Erro Sql : ") + gemeo.sql());
            // When the check fails the code is left out: keeping an old credential in the module
            // is preferred to deleting one that may be in use.
            continue;
        }
        if (gemeo.next() && gemeo.value(0).toLongLong() == 0)
            r.append({codigo, l.value(1).toString().trimmed()});
    }
    return r;
}

// Builds the label list in the order the module numbers it: the block names first, then five texts
// for each row of GUARITA_LABELS. For example, 4 blocks and 12 rows give 4 + 12 x 5 = 64 entries.
// The count is checked by Enviar_Labels_Guarita, not here.
bool GuaritaDados::labels(QStringList *lista)
{
    // Cleared before the queries, so after a false return the list may be empty or hold only the
    // block names and must not be used.
    lista->clear();
    SqlQuery b(m_db);
    const QString sqlB = QStringLiteral("SELECT DS_BLOCO_GBL FROM GUARITA_BLOCOS ORDER BY CD_BLOCO_GBL");
    if (!b.exec(sqlB)) {
        m_alerta(QStringLiteral("Pka05"), QStringLiteral("Erro Sql ") + sqlB);
        return false;
    }
    while (b.next())
        *lista << b.text(0);
    SqlQuery l(m_db);
    const QString sqlL = QStringLiteral("SELECT DS_DISP_ATUAL_GLB, DS_DISP_SAIDA1_GLB, DS_DISP_SAIDA2_GLB, "
                                        "DS_DISP_SAIDA3_GLB, DS_DISP_SAIDA4_GLB FROM GUARITA_LABELS ORDER BY ID_LABEL_GLB");
    if (!l.exec(sqlL)) {
        m_alerta(QStringLiteral("PfhTR2"), QStringLiteral("Erro Sql ") + sqlL);
        return false;
    }
    // The current text comes first and the four exits follow; this column order fixes the label
    // numbers.
    while (l.next())
        for (int i = 0; i < 5; ++i)
            *lista << l.text(i);
    return true;
}

namespace {
// One value when exactly one row comes back.
bool umaLinha(SqlQuery &q) { return q.countRows() == 1 && q.next(); }
} // namespace

// Translates the database id into the module's manufacturer code. A failed query, an unknown id
// and a NULL code all give 22, so a record can be built in any case.
int GuaritaDados::Retorna_Fabricante_Veic_Gua(int idFabricante)
{
    SqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT CD_GUARITA_FBV FROM FABRICANTES_VEIC WHERE ID_CODIGO_FBV = ?"), {idFabricante})) {
        m_alerta(QStringLiteral("jNS36F"), QStringLiteral("Erro Sql ") + q.sql());
        return 22;
    }
    return umaLinha(q) && !q.value(0).isNull() ? q.value(0).toInt() : 22;
}

// Same rule as for the manufacturer, with 6 as the default colour code.
int GuaritaDados::Retorna_Cor_Veic_GUA(int idCor)
{
    SqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT CD_GUARITA_COR FROM CORES WHERE ID_CODIGO_COR = ?"), {idCor})) {
        m_alerta(QStringLiteral("jDF455"), QStringLiteral("Erro Sql ") + q.sql());
        return 6;
    }
    return umaLinha(q) && !q.value(0).isNull() ? q.value(0).toInt() : 6;
}

// The reverse translation, used when the module's list is read. A module code shared by several
// manufacturers is ambiguous and gives an empty description, as does an unknown one.
GuaritaDados::Descricao GuaritaDados::Retorna_Fabricante_Veic_Velmor(int codigo)
{
    SqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT ID_CODIGO_FBV, DS_FABRICANTE_FBV FROM FABRICANTES_VEIC WHERE CD_GUARITA_FBV = ?"),
                {codigo})) {
        m_alerta(QStringLiteral("QWVK6F"), QStringLiteral("Erro Sql ") + q.sql());
        return {};
    }
    if (!umaLinha(q))
        return {};
    return {q.value(0).toInt(), q.text(1)};
}

// As with the manufacturer, anything but exactly one matching colour gives an empty description.
GuaritaDados::Descricao GuaritaDados::Retorna_Cor_Veic_Velmor(int codigo)
{
    SqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT ID_CODIGO_COR, DS_COR_COR FROM CORES WHERE CD_GUARITA_COR = ?"), {codigo})) {
        m_alerta(QStringLiteral("PCOR55"), QStringLiteral("Erro Sql ") + q.sql());
        return {};
    }
    if (!umaLinha(q))
        return {};
    return {q.value(0).toInt(), q.text(1)};
}

// Finds the person who holds an active credential. achado becomes true only when both lookups
// return exactly one row, so a code active in two records counts as not found. Carrega_Dispositivo
// then shows the device without an owner and lets it pass the orphan filter.
GuaritaDados::Dono GuaritaDados::dono(const QString &codigo)
{
    Dono d;
    SqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT ID_CODIGO_PES_DSP FROM DISPOSITIVOS WHERE CD_DISPOSITIVO_DSP = ? "
                               "AND CD_STATUS_DSP = 'ATIVO'"),
                {Db::text(codigo)})) {
        m_alerta(QStringLiteral("Pes001"), QStringLiteral("Erro Sql\r") + q.sql());
        return d;
    }
    if (!umaLinha(q))
        return d;
    // The person's status is returned and not filtered, so an inactive person is still reported as
    // the owner.
    SqlQuery p(m_db);
    if (!p.exec(QStringLiteral("SELECT NM_PESSOA_PES, CD_STATUS_PES FROM PESSOA WHERE ID_CODIGO_PES = ?"),
                {q.value(0)})) {
        m_alerta(QStringLiteral("Pes002"), QStringLiteral("Erro Sql\r") + p.sql());
        return d;
    }
    if (!umaLinha(p))
        return d;
    d.achado = true;
    d.nome = p.text(0);
    d.status = p.text(1);
    return d;
}

} // namespace velmor::guarita
