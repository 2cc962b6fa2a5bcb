// Bookkeeping of full reloads, distribution jobs and visitor write-offs.
#include "Db.h"
#include "GravaLog.h"
#include "Paths.h"
#include "Validacao.h"
#include "ValidacaoInterno.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QSqlQuery>

namespace velmor {

using namespace validacao;

// Keeps the rows that steer full reloads of a terminal, closes its distribution rows, opens
// visitor write-off rows, and answers two questions about what applies to a terminal. A reload
// request is a row with status 'ATIVO': one method replaces it with a fresh 'S' request or closes
// it, the next marks it 'C' with a time, and the third gives it its final status and type. These
// methods run on the module's connection through executar and report failures to the operator or
// the log; only the address filter at the end is static and works on the caller's connection.
QString TdmValidacoes::Validacao_Atualizar_Equipamento(const QString &auxPrograma, const QString &auxpID_CODIGO_EQP,
                                                       const QString &auxTipoCRUD)
{
    // The letter goes onto the requests being closed, not onto the new one: "I" closes them as
    // 'C', "E" as 'E'. Another type leaves before a statement is run.
    QString letra;
    if (auxTipoCRUD == QLatin1String("I"))
        letra = QStringLiteral("C");
    else if (auxTipoCRUD == QLatin1String("E"))
        letra = QStringLiteral("E");
    else
        return QString();

    const QVariant equipamento = numero(auxpID_CODIGO_EQP);
    const Resultado r = executar(QStringLiteral("SELECT ID_CODIGO_ATG, TP_ATUALIZACAO_ATG FROM ATUALIZACAO_GERAL "
                                                "WHERE ID_CODIGO_EQP_ATG = ? AND CD_STATUS_ATG = 'ATIVO'"),
                                 {equipamento});
    if (!r.ok) {
        aviso(QStringLiteral("AtuEq1"), auxPrograma + QStringLiteral(" Erro Sql\n") + r.sql);
        return QString();
    }
    // Acts on several active requests, or on one whose type is not 'S'. One 'S' row is already a
    // fresh request and is kept; one 'C' row, or one with a NULL type (read as ""), gets replaced.
    // With no active row nothing happens, so this call does not open a first request.
    const bool agir = r.count() > 1 || (r.count() == 1 && r.texto(0, 1) != QLatin1String("S"));
    if (!agir)
        return QString();

    // Closing the old requests and opening the new one is one change.
    const bool transacao = Db::begin(m_db);
    // One statement closes every active row of the equipment, duplicates included, so after an
    // inclusion just the new request is active.
    const Resultado fecha = executar(QStringLiteral("UPDATE ATUALIZACAO_GERAL SET CD_STATUS_ATG = 'INATIVO', "
                                                    "TP_ATUALIZACAO_ATG = ?, CD_USU_ULT_ATU_ATG = ?, TS_ULT_ATU_ATG = NOW() "
                                                    "WHERE ID_CODIGO_EQP_ATG = ? AND CD_STATUS_ATG = 'ATIVO'"),
                                     {letra, QVariant(auxUsuario), equipamento});
    if (!fecha.ok) {
        // Only a transaction opened by this call is rolled back or committed here; when begin gave
        // false the statements still run without that step.
        if (transacao)
            Db::rollback(m_db);
        aviso(QStringLiteral("AtuEq2"), QStringLiteral("Erro Sql\n") + fecha.sql);
        return QString();
    }
    // Only an inclusion opens a new request. It starts as 'S' with time 0, and
    // Validacao_Atualiza_Exec_ATUALIZACAO_GERAL later turns it into 'C' with a tick.
    if (letra == QLatin1String("C")) {
        const Resultado ins = executar(
            QStringLiteral("INSERT INTO ATUALIZACAO_GERAL (ID_CODIGO_EQP_ATG, CD_STATUS_ATG, TP_ATUALIZACAO_ATG, "
                           "NR_ATUALIZACAO_TIME_ATG, CD_USU_CAD_ATG, TS_CADASTRO_ATG, CD_USU_ULT_ATU_ATG, TS_ULT_ATU_ATG) "
                           "VALUES (?, 'ATIVO', 'S', 0, ?, NOW(), ?, NOW())"),
            {equipamento, QVariant(auxUsuario), QVariant(auxUsuario)});
        // Inside the transaction, the rollback makes the requests closed above active again, so a
        // failed insert does not leave the equipment without its request.
        if (!ins.ok) {
            if (transacao)
                Db::rollback(m_db);
            aviso(QStringLiteral("AtuEq3"), QStringLiteral("Erro Sql\n") + ins.sql);
            return QString();
        }
    }
    if (transacao && !Db::commit(m_db)) {
        Db::rollback(m_db);
        aviso(QStringLiteral("AtuEq4"), QStringLiteral("Erro Sql\nCOMMIT"));
    }
    return QString();
}

// Marks the equipment's single active request as 'C' and stamps it with the tick. False means a
// failed statement, which is logged, or a number of active requests other than one, which is not.
bool TdmValidacoes::Validacao_Atualiza_Exec_ATUALIZACAO_GERAL(const QString &auxID_CODIGO_EQP)
{
    const Resultado r = executar(QStringLiteral("SELECT ID_CODIGO_ATG FROM ATUALIZACAO_GERAL "
                                                "WHERE ID_CODIGO_EQP_ATG = ? AND CD_STATUS_ATG = 'ATIVO'"),
                                 {numero(auxID_CODIGO_EQP)});
    if (!r.ok) {
        logSql(r, QStringLiteral("McSE#6"), cm_N_Alerta_verm);
        return false;
    }
    if (r.count() != 1)
        return false;
    // The station's millisecond tick: monotonic time since boot.
    const qint64 tick = QDeadlineTimer::current().deadline();
    // Updates by the key just read, so a request opened in between is not touched. The tick can
    // only be compared with another tick of the same machine since the same boot.
    const Resultado u = executar(QStringLiteral("UPDATE ATUALIZACAO_GERAL SET TP_ATUALIZACAO_ATG = 'C', "
                                                "NR_ATUALIZACAO_TIME_ATG = ?, TS_ULT_ATU_ATG = NOW() "
                                                "WHERE ID_CODIGO_ATG = ?"),
                                 {QVariant(tick), r.valor(0, 0)});
    if (!u.ok) {
        logSql(u, QStringLiteral("MKuE#6"), cm_N_Alerta_verm);
        return false;
    }
    return true;
}

// Writes the caller's status and type unchanged to each active request of the equipment. True
// means that the statement ran, even if no row matched; passing 'ATIVO' as the status would leave
// the request open.
bool TdmValidacoes::Validacao_Finalizar_Exec_ATUALIZACAO_GERAL(const QString &auxID_CODIGO_EQP,
                                                                const QString &auxCD_STATUS_ATG,
                                                                const QString &auxTP_ATUALIZACAO_ATG)
{
    const Resultado r = executar(QStringLiteral("UPDATE ATUALIZACAO_GERAL SET CD_STATUS_ATG = ?, TP_ATUALIZACAO_ATG = ?, "
                                                "TS_ULT_ATU_ATG = NOW() WHERE ID_CODIGO_EQP_ATG = ? "
                                                "AND CD_STATUS_ATG = 'ATIVO'"),
                                 {auxCD_STATUS_ATG, auxTP_ATUALIZACAO_ATG, numero(auxID_CODIGO_EQP)});
    if (!r.ok)
        logSql(r, QStringLiteral("M34E#6"), cm_N_Alerta_verm);
    return r.ok;
}

bool TdmValidacoes::Validacao_Limpar_DISTRIBUICAO_DISP_EQUIP(const QString &auxProg, const QString &auxEquipamento)
{
    Q_UNUSED(auxProg);
    // The null-safe <=> matters: for a row whose IC_EXCLUSAO_DDE is NULL, <=> gives 0 and NOT
    // turns it into 1, so the row is closed. With a plain = the condition could become NULL and
    // the row would be skipped.
    const Resultado r = executar(QStringLiteral("UPDATE DISTRIBUICAO_DISP_EQUIP SET IC_EXCLUSAO_DDE = 'C', "
                                                "TS_EXCLUSAO_DDE = NOW(), IC_INCLUSAO_DDE = 'C', TS_INCLUSAO_DDE = NOW(), "
                                                "CD_STATUS_DDE = 'INATIVO' WHERE ID_CODIGO_EQP_DDE = ? "
                                                // Rows already closed stay as they are: a full load calls this
                                                // before every person, and rewriting the whole terminal each time
                                                // costs the square of its people.
                                                "AND NOT (IC_EXCLUSAO_DDE <=> 'C' AND IC_INCLUSAO_DDE <=> 'C' "
                                                "AND CD_STATUS_DDE <=> 'INATIVO')"),
                                 {numero(auxEquipamento)});
    if (!r.ok)
        logSql(r, QStringLiteral("JhyrtA"));
    return r.ok;
}

QString TdmValidacoes::Validacao_Cria_BAIXA_VISITANTE_EQUIP(const QString &auxProg, const QString &auxID_CODIGO_VIS,
                                                            const QString &auxID_CODIGO_EQP)
{
    const QVariant visita = numero(auxID_CODIGO_VIS);
    const QVariant equipamento = numero(auxID_CODIGO_EQP);
    // The caller's program name goes into the message text, so the log shows which program asked
    // for the row.
    auto falha = [&](const Resultado &r, const QString &local) {
        logTexto(local, QStringLiteral("Erro Sql no programa ") + auxProg + QLatin1Char(' ') + r.sql);
    };
    const QString sqlAtivas = QStringLiteral("SELECT ID_CODIGO_BVE FROM BAIXA_VISITANTE_EQUIP WHERE ID_CODIGO_VIS_BVE = ? "
                                             "AND ID_CODIGO_EQP_BVE = ? AND CD_STATUS_BVE = 'ATIVO'");

    // The management program and the monitor both create these rows: the visit's row is
    // locked first, so that the check and the insert of one caller cannot interleave with
    // another's and leave two active rows.
    const bool transacao = Db::begin(m_db);
    // Ends the transaction if this call opened one; a failed commit is followed by a rollback so
    // that the connection is not left inside it.
    auto terminar = [&](bool ok) {
        if (!transacao)
            return;
        if (!ok || !Db::commit(m_db))
            Db::rollback(m_db);
    };
    // The lock lasts until the transaction ends, and must come before the plain read below. Under
    // repeatable read the snapshot is taken at the first plain read, so reading first could hide a
    // row that another caller has just committed.
    const Resultado trava = executar(QStringLiteral("SELECT ID_CODIGO_VIS FROM VISITANTE WHERE ID_CODIGO_VIS = ? FOR UPDATE"),
                                     {visita});
    if (!trava.ok)
        falha(trava, QStringLiteral("Irsfet"));

    const Resultado antes = executar(sqlAtivas, {visita, equipamento});
    if (!antes.ok)
        falha(antes, QStringLiteral("Irsfet"));
    // A failed read is not the same as no rows: inserting after one could add a second active row.
    if (antes.ok && antes.count() == 0) {
        const Resultado ins = executar(
            QStringLiteral("INSERT INTO BAIXA_VISITANTE_EQUIP (ID_CODIGO_VIS_BVE, ID_CODIGO_EQP_BVE, CD_STATUS_BVE, "
                           "CD_USU_CAD_BVE, TS_CADASTRO_BVE, CD_USU_ULT_ATU_BVE, TS_ULT_ATU_BVE) "
                           "VALUES (?, ?, 'ATIVO', 0, NOW(), 0, NOW())"),
            {visita, equipamento});
        if (!ins.ok)
            falha(ins, QStringLiteral("Irtydh"));
    }
    // Reading again serves the found and the created row alike, and its result, not the insert's,
    // decides what is returned.
    const Resultado depois = executar(sqlAtivas, {visita, equipamento});
    if (!depois.ok) {
        falha(depois, QStringLiteral("utjdf2"));
        terminar(false);
        return QString();
    }
    terminar(true);
    // Two or more active rows also give an empty text, as there is no single id to return.
    return depois.count() == 1 ? depois.texto(0, 0) : QString();
}

// True when the active person has at least one active credential of a type accepted by the
// equipment type, and the person's route includes this active equipment. A failed lookup is logged
// and counts as zero, so the answer is then false.
bool TdmValidacoes::Validacao_Existe_Dispositivos_Rota_Pes(const QString &auxID_CODIGO_PES,
                                                           const QString &auxID_CODIGO_EQP,
                                                           const QString &auxID_CODIGO_EQT,
                                                           const QString &auxDS_DIR_FOTOS_PES_PAR)
{
    const QVariant pessoa = numero(auxID_CODIGO_PES);
    const Resultado d = executar(
        QStringLiteral("SELECT D.ID_CODIGO_DSP, D.ID_CODIGO_DPT_DSP FROM DISPOSITIVOS D "
                       "JOIN PESSOA P ON P.ID_CODIGO_PES = D.ID_CODIGO_PES_DSP "
                       "JOIN DISPOSITIVO_TIPOS T ON T.ID_CODIGO_DPT = D.ID_CODIGO_DPT_DSP "
                       "JOIN EQUIPAMENTO_DISPOSITIVO_TIPOS E ON E.ID_CODIGO_DPT_EDT = D.ID_CODIGO_DPT_DSP "
                       "AND E.ID_CODIGO_EQT_EDT = ? "
                       "WHERE D.ID_CODIGO_PES_DSP = ? AND P.CD_STATUS_PES = 'ATIVO' AND D.CD_STATUS_DSP = 'ATIVO' "
                       "AND T.CD_STATUS_DPT = 'ATIVO'"),
        {numero(auxID_CODIGO_EQT), pessoa});
    if (!d.ok)
        logSql(d, QStringLiteral("gjtu76"));
    const int credenciais = d.ok ? d.count() : 0;

    // A face credential alone is of no use without the person's photo.
    if (credenciais == 1 && d.texto(0, 1) == QLatin1String("2")) {
        // For person 57 the file is 57.jpg. Nothing is put between folder and name, so dbFolder
        // has to supply the separator. With two or more credentials the photo is not checked.
        const QString foto = dbFolder(auxDS_DIR_FOTOS_PES_PAR) + auxID_CODIGO_PES.trimmed() + QStringLiteral(".jpg");
        if (!QFileInfo::exists(foto))
            return false;
    }

    const Resultado rota = executar(
        QStringLiteral("SELECT R.ID_CODIGO_EQR FROM PESSOA P "
                       "JOIN EQUIPAMENTO_ROTAS R ON R.ID_CODIGO_ROT_EQR = P.ID_CODIGO_ROT_PES "
                       "JOIN EQUIPAMENTOS Q ON Q.ID_CODIGO_EQP = R.ID_CODIGO_EQP_EQR "
                       "WHERE P.ID_CODIGO_PES = ? AND P.CD_STATUS_PES = 'ATIVO' AND R.ID_CODIGO_EQP_EQR = ? "
                       "AND R.CD_STATUS_EQR = 'ATIVO' AND Q.CD_STATUS_EQP = 'ATIVO'"),
        {pessoa, numero(auxID_CODIGO_EQP)});
    if (!rota.ok)
        logSql(rota, QStringLiteral("fg2ryt"));
    const int rotas = rota.ok ? rota.count() : 0;
    return credenciais > 0 && rotas > 0;
}

QString TdmValidacoes::Validacao_ObterIDsPorIPs(const QString &auxProg, const QString &IPs, const QString &auxField,
                                                const QSqlDatabase &ADOConnection)
{
    Q_UNUSED(auxProg);
    // The field is a column name (optionally with its table's alias) of the caller's statement.
    bool campoValido = !auxField.isEmpty();
    // A column name cannot be bound, so each part is checked before it is pasted into the
    // statement: "Q.ID_CODIGO_EQP" is tested as "Q" and as "ID_CODIGO_EQP".
    for (const QString &parte : auxField.split(QLatin1Char('.')))
        campoValido = campoValido && identificadorSql(parte);
    if (!campoValido) {
        // Without an open application log the rejection is silent, and the caller gets the same
        // empty text as for no registered address.
        if (auxGAL)
            Grava_Log(kPrograma, cm_S_Alerta_verm, QStringLiteral("HyuT3@"), cm_G_Modo_Arq_A_F, cm_S_GravaLog,
                      cm_S_Exibe_Mens, cm_N_2min_Mens, QStringLiteral("Campo inválido: ") + auxField,
                      cm_N_envia_email, AppLog::habMensagens());
        return QString();
    }
    const QString sql = QStringLiteral("SELECT ID_CODIGO_EQP FROM EQUIPAMENTOS WHERE CD_IP_EQP = ?");
    QStringList ids;
    SqlQuery q(ADOConnection);
    const QStringList partes = IPs.split(QLatin1Char(','));
    for (const QString &parte : partes) {
        const QString ip = parte.trimmed();
        // One failed lookup does not stop the list; the remaining addresses are still looked up.
        if (!q.exec(sql, {ip})) {
            q.logFailure(kPrograma, QStringLiteral("HyuT3@"), cm_S_Alerta_verm, cm_S_Exibe_Mens);
            continue;
        }
        if (q.next()) {
            bool ok = false;
            // The ids end up as text inside the caller's statement, so the round trip through an
            // integer lets only a plain number in.
            const qlonglong id = q.value(0).toLongLong(&ok);
            if (ok)
                ids << QString::number(id);
        }
    }
    // With no registered address there is nothing to leave out: no condition (an empty
    // "NOT IN ()" would make the caller's statement fail).
    if (ids.isEmpty())
        return QString();
    // With the field "ID_CODIGO_EQP" and the ids 4 and 9 this gives "ID_CODIGO_EQP NOT IN (4,9)";
    // the caller adds its own WHERE or AND.
    return auxField + QStringLiteral(" NOT IN (") + ids.join(QLatin1Char(',')) + QLatin1Char(')');
}

} // namespace velmor
