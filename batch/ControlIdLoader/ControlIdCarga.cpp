/*
 * Brings the people, credentials and schedules of Control iD terminals up to date from the
 * database, as a chain of HTTP posts in which the answer to one step sends the next. iniciar arms
 * a timer whose slot reads the message and sets m_modo: a person load walks m_fila one job row at
 * a time, while a full load rewrites the schedules first and then sends the people in batches held
 * in m_lista. enviar posts a step and starts timerComando; requestDone stops that timer and hands
 * a good answer to passoResposta, which picks the next step from the step number, m_modo and
 * m_tipoCarga. Failures meet in falhaCarga or timerComandoTimer, which go on to the next person
 * row or reopen the reload request and emit encerrar. The window's buttons share the same session
 * and timer, and m_operador, m_horarioOperador and m_cadeiaOperador keep their requests apart from
 * those of a load.
 */
#include "ControlIdCarga.h"

#include "Db.h"
#include "Funcoes.h"
#include "GravaLog.h"
#include "Paths.h"
#include "SenhasParametros.h"
#include "Validacao.h"

#include <QDateTime>
#include <iterator>
#include <utility>

namespace velmor::controlid {

using Json = nlohmann::ordered_json;
namespace P = ControlIdPasso;

// These are values of m_modo. LIMPAR is set by iniciarTotal when nobody is entitled to the
// terminal, and ACABOU marks a finished load, after which answers that no button asked for are
// dropped.
static const QString kPessoa = QStringLiteral("PESSOA");
static const QString kTotal = QStringLiteral("TOTAL");
static const QString kHorario = QStringLiteral("HORARIO");
static const QString kLimpar = QStringLiteral("LIMPAR");
static const QString kAcabou = QStringLiteral("ACABOU");
static const QString kSeparador = QStringLiteral("//--------------------------------------------------");

// The text that an answer "{}" to each step shows before the chain stops.
static QString erroPosicao(int passo)
{
    // A step without a text here, such as Users, gives an empty string, and parar then stops the
    // chain without a status line of its own.
    switch (passo) {
    case P::ApagarPessoa:
    case P::ApagarVinculos: return QStringLiteral("Erro Posição 15");
    case P::LimparEquipamento: return QStringLiteral("Erro Posição 15A");
    case P::UserRoles: return QStringLiteral("Erro Posição 36");
    case P::Faces: return QStringLiteral("Erro Posição 9A");
    case P::UserGroups: return QStringLiteral("Erro Posição 10");
    case P::UltimoCartao: return QStringLiteral("Erro Posição 11");
    case P::Cards: return QStringLiteral("Erro Posição 12");
    case P::UltimoTemplate: return QStringLiteral("Erro Posição 13");
    case P::Templates: return QStringLiteral("Erro Posição 14");
    case P::ApagarGroups: return QStringLiteral("Erro Posição 20");
    case P::ApagarAccessRules: return QStringLiteral("Erro Posição 22");
    case P::ApagarGroupAccessRules: return QStringLiteral("Erro Posição 21");
    case P::ApagarTimeZones: return QStringLiteral("Erro Posição 24");
    case P::ApagarAccessRuleTimeZones: return QStringLiteral("Erro Posição 23");
    case P::ApagarPortalAccessRules: return QStringLiteral("Erro Posição 26");
    case P::ApagarUserGroupsHorario: return QStringLiteral("Erro Posição 27");
    case P::ApagarTimeSpans: return QStringLiteral("Erro Posição 25");
    case P::LerAccessRuleTimeZones: return QStringLiteral("Erro Posição 35");
    case P::EnviarGruposPessoas: return QStringLiteral("Erro Posição 10A");
    case P::EnviarGroups: return QStringLiteral("Erro Posição 28");
    case P::EnviarAccessRules: return QStringLiteral("Erro Posição 29");
    case P::EnviarGroupAccessRules: return QStringLiteral("Erro Posição 30");
    case P::EnviarTimeZones: return QStringLiteral("Erro Posição 31");
    case P::EnviarAccessRuleTimeZones: return QStringLiteral("Erro Posição 32");
    case P::EnviarTimeSpans: return QStringLiteral("Erro Posição 33");
    case P::EnviarPortalAccessRules: return QStringLiteral("Erro Posição 34");
    default: return QString();
    }
}

// The removals before the schedules are written again, in order, with the status line of
// each answer: what names a row goes before the row (the terminals refuse to remove a row
// still named, and do not promise to take the naming rows along).
struct RemocaoHorario {
    // The step number sent with the request; horarioPasso finds the row again by it when the
    // answer comes back.
    int passo;
    const char *rotulo;
    // A function, not a ready body, so the request is built at the moment it is sent.
    QByteArray (*corpo)();
};
// The position in this table is the sending order: the login answer sends the first row, and the
// answer to row i sends row i + 1. A new removal must stand before the removal of the objects it
// refers to.
static const RemocaoHorario kRemocoesHorario[] = {
    {P::ApagarGroupAccessRules, "Groups Access Rules apagados: ", ControlIdCorpo::apagarGroupAccessRules},
    {P::ApagarAccessRuleTimeZones, "Access Rule Time Zones apagados: ", ControlIdCorpo::apagarAccessRuleTimeZones},
    {P::ApagarPortalAccessRules, "Portal Access Rules apagados: ", ControlIdCorpo::apagarPortalAccessRules},
    {P::ApagarUserGroupsHorario, "User Groups apagados: ", ControlIdCorpo::apagarUserGroupsHorario},
    {P::ApagarTimeSpans, "Time Spans apagados: ", ControlIdCorpo::apagarTimeSpans},
    {P::ApagarGroups, "Groups apagados: ", ControlIdCorpo::apagarGroups},
    {P::ApagarAccessRules, "Access Rules apagados: ", ControlIdCorpo::apagarAccessRules},
    {P::ApagarTimeZones, "Time Zones apagados: ", ControlIdCorpo::apagarTimeZones},
};

// The number of a removal answer whose only member is "changes"; -1 for another shape.
static qint64 mudancas(const Json &j)
{
    // The callers take any value from zero up as success, so {"changes":0} gives 0 and passes,
    // while {"changes":3,"x":1} gives -1.
    if (!j.is_object() || j.size() != 1 || !j.contains("changes") || !j["changes"].is_number())
        return -1;
    return j["changes"].get<qint64>();
}

// Gives one text for both ways a terminal may write a value: the boolean true and the string
// "true" both become true without quotes, so callers compare a single form.
static QString texto(const Json &v)
{
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>());
    return QString::fromStdString(v.dump());
}

// The person loader gets a callback to showStatus, so its messages come out through the same
// status signal as those of the chain.
ControlIdCarga::ControlIdCarga(const QSqlDatabase &db, const QString &argumento, Tempos tempos, QObject *parent)
    : QObject(parent),
      m_db(db),
      m_val(std::make_unique<TdmValidacoes>(db, TdmValidacoes::Avisos::Log)),
      m_pessoas(db, kPrograma, [this](const QString &t) { showStatus(t); }),
      m_argumento(argumento),
      m_t(tempos)
{
    // Each timer fires once per start, so a slot runs again only if some step arms it again.
    // timerComando gets no interval below because each start passes its own.
    for (QTimer *t : {&tmAtualizar, &tmExecutarSolicitacao, &timerComando, &tmCarregarBios})
        t->setSingleShot(true);
    tmAtualizar.setInterval(m_t.atualizarMs);
    tmExecutarSolicitacao.setInterval(m_t.executarMs);
    tmCarregarBios.setInterval(m_t.carregarBiosMs);
    connect(&tmAtualizar, &QTimer::timeout, this, &ControlIdCarga::tmAtualizarTimer);
    connect(&tmExecutarSolicitacao, &QTimer::timeout, this, &ControlIdCarga::iniciarSessao);
    connect(&timerComando, &QTimer::timeout, this, &ControlIdCarga::timerComandoTimer);
    connect(&tmCarregarBios, &QTimer::timeout, this, &ControlIdCarga::tmCarregarBiosTimer);
    // Answers of the load and of the buttons arrive at this one slot, and only the step number and
    // the operator flags tell them apart.
    connect(&m_sessao, &ControlIdSession::requestDone, this, &ControlIdCarga::requestDone);
}

ControlIdCarga::~ControlIdCarga()
{
    // A full load that is ended half-way leaves its reload request open, never "executing".
    if (m_requisicaoEmExecucao)
        m_val->Validacao_Finalizar_Exec_ATUALIZACAO_GERAL(QString::number(m_msg.idEquipamento()), QStringLiteral("ATIVO"),
                                                          QStringLiteral("N"));
}

// Only arms the timer: the message is read from the event loop, so a caller can still connect to
// the signals after this call returns.
void ControlIdCarga::iniciar()
{
    tmAtualizar.start();
}

void ControlIdCarga::showStatus(const QString &t)
{
    emit status(t);
}

// arquivo decides between cm_S_GravaLog and cm_N_GravaLog, and alerta between cm_S_Alerta_verm and
// cm_N_Alerta_verm; the other options are the same for all messages sent through here.
void ControlIdCarga::logar(const QString &local, const QString &t, bool arquivo, bool alerta)
{
    Grava_Log(kPrograma, alerta ? cm_S_Alerta_verm : cm_N_Alerta_verm, local, cm_G_Modo_Arq_A_F,
              arquivo ? cm_S_GravaLog : cm_N_GravaLog, cm_S_Exibe_Mens, cm_N_2min_Mens, t, cm_N_envia_email,
              AppLog::habMensagens());
}

// ---- Start --------------------------------------------------------------------------------

void ControlIdCarga::tmAtualizarTimer()
{
    // This slot runs once at the start and, after a schedule rebuild, a second time, when the last
    // schedule step arms the timer again. The message is read afresh in both passes.
    tmAtualizar.stop();
    m_msg = carga::lerMensagemCarga(m_argumento, kPrograma);
    emit memo(QStringLiteral("Parametro = ") + m_argumento);
    emit memo(QStringLiteral("-----------------"));
    emit memo(QStringLiteral("Parametro = ") + m_msg.json);
    emit caption(QStringLiteral("CTI-") + m_msg.caption);
    emit posicao(m_msg.topo());
    m_modo = m_msg.tp_atualiza;
    // A full load begins with the schedules, because users are later tied to the groups written
    // there.
    if (m_modo == kTotal)
        m_modo = kHorario;
    // The second pass. A TOTAL message becomes HORARIO in the line above and is then turned back
    // to TOTAL here, since the last schedule step left FIM_HORARIO. A HORARIO message takes the
    // same way, so its rebuild is also followed by the full load.
    if (m_tipoCarga == QLatin1String("FIM_HORARIO"))
        m_modo = kTotal;

    if (m_modo == kPessoa) {
        m_primVez = false;
        // The lock is a member because the load goes on long after this slot returns. A second
        // instance fails to acquire it and closes without touching a terminal.
        m_trava = std::make_unique<carga::TravaCargaPessoa>(kTituloPessoa);
        if (!m_trava->adquirir()) {
            logar(QStringLiteral("Oi*we4"),
                  QStringLiteral("Outra instância do programa de carga de Pessoa esta sendo executada!"), false, false);
            m_modo = kAcabou;
            emit encerrar(0);
            return;
        }
        emit caption(kTituloPessoa);
        iniciarPessoa();
    } else if (m_modo == kHorario) {
        atualizaHorarios();
    } else if (m_modo == kTotal) {
        // Makes carregarGradeParticionada put the manager row ahead of the first person who can be
        // loaded.
        m_primVez = true;
        // The reload request is claimed before anything is sent. m_requisicaoEmExecucao is set
        // only after the claim succeeds, so the destructor and falhaCarga reopen only a request
        // this load holds.
        if (m_val->Validacao_Atualiza_Exec_ATUALIZACAO_GERAL(QString::number(m_msg.idEquipamento()))) {
            m_requisicaoEmExecucao = true;
            iniciarTotal();
        } else {
            // Not exactly one open request: its time-out puts the requests back to open and closes.
            timerComando.start(5000);
        }
    } else {
        showStatus(QStringLiteral("Nada para Atualizar"));
        logar(QStringLiteral("CtiMd0"), QStringLiteral("Modo de carga não reconhecido: ") + m_msg.tp_atualiza, true, false);
        m_falhou = true;
        emit encerrar(m_t.encerrarErroMs);
    }
}

// Fills m_eq with the terminal's data and reads the shared parameters the requests need. The
// result is false only when the PARAMETROS row cannot be read.
bool ControlIdCarga::Request_Equip_Inf(qint64 id)
{
    SqlQuery e(m_db);
    if (!e.exec(QStringLiteral("SELECT ID_CODIGO_EQP, DS_EQUIPAMENTO_EQP, CD_IP_EQP, CD_PORTA_EQP, ID_CODIGO_EQT_EQP, "
                               "IC_HORARIO_LIVRE_EQP, IC_VIRTUAL_AUTOM_EQP FROM EQUIPAMENTOS WHERE ID_CODIGO_EQP = ?"),
                {id})) {
        e.logFailure(kPrograma, QStringLiteral("DTPbt4"));
    } else {
        // Starts from a blank terminal, so nothing of the previous row's terminal stays behind.
        // The photo folder belongs to m_eq too, which is why it is set further down, after this
        // reset.
        m_eq = Terminal();
        if (e.next()) {
            m_eq.id = e.value(0).toLongLong();
            m_eq.descricao = e.text(1);
            m_eq.ip = e.text(2).trimmed();
            m_eq.porta = e.text(3);
            m_eq.tipo = e.value(4).toInt();
            m_eq.horarioLivre = e.text(5);
            m_eq.virtualAutom = e.text(6);
        }
    }
    emit terminal(QStringLiteral("%1 - %2 (%3)  IP %4:%5  Hr Padrão : %6")
                      .arg(m_eq.id)
                      .arg(m_eq.descricao)
                      .arg(m_eq.tipo)
                      .arg(m_eq.ip, m_eq.porta, m_eq.horarioLivre));

    SqlQuery p(m_db);
    if (!p.exec(QStringLiteral("SELECT CD_USUARIO_WEB_EQUIP_PAR, CD_USUARIO_LOCAL_EQUIP_PAR, DS_DIR_FOTOS_PES_PAR, "
                               "QT_CARGA_FACE_SIMUL_CTI_PAR FROM PARAMETROS"))
        || !p.next()) {
        p.logFailure(kPrograma, QStringLiteral("pASbt6"));
        return false;
    }
    m_usuarioWeb = p.text(0);
    bool ok = false;
    // Text that leaves no positive number falls back to the id 999999. That id also serves in
    // itensFace to keep the manager out of the photo list.
    m_usuAdm = SoNumero(p.text(1)).toLongLong(&ok);
    if (!ok || m_usuAdm <= 0)
        m_usuAdm = 999999;
    m_eq.pastaFotos = dbFolder(p.text(2));
    // The number of photos per request. Null, zero and negative values all become 25, since a size
    // below 1 would let the batches carry nobody.
    m_qtdSimul = p.value(3).isNull() ? 25 : p.value(3).toInt();
    if (m_qtdSimul < 1)
        m_qtdSimul = 25;
    bool okSenha = false;
    m_senhaWeb = lerSenhaParametro(m_db, SenhaPar::WebEquip, &okSenha);
    m_senhaAdm = lerSenhaParametro(m_db, SenhaPar::LocalEquip, &okSenha);
    return true;
}

// Tells whether all the given credential types have a code on the terminal's side, logging each
// one that has none. credencial only completes the log text; the full load passes it empty because
// it checks types, not single credentials.
bool ControlIdCarga::tiposComCodigo(const QList<qint64> &tipos, const QString &credencial)
{
    bool todos = true;
    for (qint64 tipo : tipos) {
        // Faces, keypad passwords and fingerprints reach the terminal without a code.
        if (tipo == 2 || tipo == 4 || tipo == 5)
            continue;
        bool ok = false;
        // The answer is the name of the type when it has no code and empty when it has one, so an
        // empty text together with ok is the good case.
        const QString semCodigo = m_val->Validacao_Tipo_Sem_Codigo_Fabricante(QString::number(tipo), QStringLiteral("CTI"), &ok);
        if (ok && semCodigo.isEmpty())
            continue;
        // A failed lookup counts like a type without a code: the job or reload request stays open
        // rather than being closed on a doubt.
        todos = false;
        if (!ok)
            continue;   // the lookup failure is logged
        logar(QStringLiteral("CtiCod"),
              QStringLiteral("Tipo de credencial ") + semCodigo + QStringLiteral(" sem código Control iD (")
                  + QString::number(tipo) + QStringLiteral(")")
                  + (credencial.isEmpty() ? QString() : QStringLiteral(": credencial ") + credencial)
                  + QStringLiteral(" não enviada ao equipamento ") + m_eq.descricao
                  + QStringLiteral("; a atualização continua pendente"),
              true, true);
    }
    return todos;
}

// True only when the person exists and is INATIVO. If the query fails the answer is false, so the
// person is treated as active and goes on to be loaded.
bool ControlIdCarga::Pessoa_Excluida(qint64 pessoa)
{
    SqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT ID_CODIGO_PES FROM PESSOA WHERE ID_CODIGO_PES = ? AND CD_STATUS_PES = 'INATIVO'"),
                {pessoa})) {
        q.logFailure(kPrograma, QStringLiteral("Uetfg%"), cm_S_Alerta_verm);
        return false;
    }
    return q.countRows() == 1;
}

// ---- Mode PESSOA --------------------------------------------------------------------------

void ControlIdCarga::iniciarPessoa()
{
    // Terminals at these addresses are left out of the query below, so their jobs stay open for
    // another run.
    const QStringList fora = m_msg.ipsForaDaRede();
    // Each row is one open job: a credential to be removed from or put on one terminal. Only
    // active, enabled terminals of control type 3 take part, the same filter as in
    // atualizaHorarios.
    QString sql = QStringLiteral(
        "SELECT D.ID_CODIGO_DDE, D.ID_CODIGO_EQP_DDE, D.IC_EXCLUSAO_DDE, D.TS_EXCLUSAO_DDE, D.IC_INCLUSAO_DDE, "
        "D.TS_INCLUSAO_DDE, D.CD_STATUS_DDE, S.ID_CODIGO_PES_DSP AS ID_CODIGO_PES, S.CD_DISPOSITIVO_DSP, "
        "S.ID_CODIGO_DPT_DSP, "
        "E.IC_VIRTUAL_AUTOM_EQP, E.ID_CODIGO_EQT_EQP, E.IC_HORARIO_LIVRE_EQP, E.CD_IP_EQP "
        "FROM DISTRIBUICAO_DISP_EQUIP D "
        "JOIN DISPOSITIVOS S ON S.ID_CODIGO_DSP = D.ID_CODIGO_DSP_DDE "
        "JOIN DISPOSITIVO_TIPOS DT ON DT.ID_CODIGO_DPT = S.ID_CODIGO_DPT_DSP "
        "JOIN EQUIPAMENTOS E ON E.ID_CODIGO_EQP = D.ID_CODIGO_EQP_DDE AND E.CD_STATUS_EQP = 'ATIVO' "
        "AND E.IC_HABILITADO_EQP = 'True' "
        "JOIN EQUIPAMENTO_TIPOS T ON T.ID_CODIGO_EQT = E.ID_CODIGO_EQT_EQP AND T.ID_CODIGO_CTL_EQT = 3 "
        "WHERE D.CD_STATUS_DDE = 'ATIVO'");
    QVariantList valores;
    // One placeholder is added per address: two addresses give NOT IN (?,?) and two bound values.
    // The IS NULL test is needed because in SQL a null address compared with NOT IN is neither
    // true nor false, and the row would drop out.
    if (!fora.isEmpty()) {
        QStringList marcas;
        for (const QString &ip : fora) {
            marcas << QStringLiteral("?");
            valores << ip;
        }
        sql += QStringLiteral(" AND (E.CD_IP_EQP IS NULL OR E.CD_IP_EQP NOT IN (") + marcas.join(QLatin1Char(','))
            + QStringLiteral("))");
    }
    // Keeps the jobs of one person together, and within them orders by terminal.
    sql += QStringLiteral(" ORDER BY S.ID_CODIGO_PES_DSP, E.ID_CODIGO_EQP");
    SqlQuery q(m_db);
    if (!q.exec(sql, valores)) {
        q.logFailure(kPrograma, QStringLiteral("Nhrbt4"));
        m_falhou = true;
        emit encerrar(m_t.encerrarErroMs);
        return;
    }
    // The whole result is kept in memory and walked by m_pos. Jobs created while the load runs are
    // not in it and wait for the next one.
    m_fila = q.rows();
    m_pos = 0;
    if (m_fila.isEmpty()) {
        showStatus(QStringLiteral("Não existe pessoas para Atualizar!"));
        m_modo = kAcabou;
        emit encerrar(m_t.encerrarMs);
        return;
    }
    emit memo(kSeparador);
    emit memo(QStringLiteral("// Atualização PESSOA iniciada"));
    emit memo(kSeparador);
    emit progresso(0, int(m_fila.size()));
    atualizarEquipamentosPessoa();
}

// Starts the job at m_pos, which must lie inside m_fila. The rest happens in later slots: the
// timer opens a session, the login answer removes the person, and the chain ends in
// proximaLinhaPessoa.
void ControlIdCarga::atualizarEquipamentosPessoa()
{
    const QSqlRecord &row = m_fila[m_pos];
    emit progresso(int(m_pos), int(m_fila.size()));
    bool ok = false;
    const qint64 dono = row.value(QStringLiteral("ID_CODIGO_PES")).toString().toLongLong(&ok);
    // An owner that is not a number, which includes a null one, is logged and its row left open.
    if (!ok) {
        logar(QStringLiteral("rtGbt4"),
              QStringLiteral("User ID ") + row.value(QStringLiteral("ID_CODIGO_PES")).toString()
                  + QStringLiteral(" inválido \"Apagar Usuário\""),
              false, false);
        proximaLinhaPessoa(false);
        return;
    }
    // Zero is a valid number and so passes the check above; it needs its own case. The row is
    // passed on as done, since there is no person to send.
    if (dono == 0) {
        // A credential without a person: a removal of user 0 would empty the terminal.
        proximaLinhaPessoa(true);
        return;
    }
    // Without the parameters there is no login for the terminals at all, so the whole load ends
    // here and not just this row.
    if (!Request_Equip_Inf(row.value(QStringLiteral("ID_CODIGO_EQP_DDE")).toLongLong())) {
        m_falhou = true;
        m_modo = kAcabou;
        emit encerrar(0);
        return;
    }
    m_eq.tipo = row.value(QStringLiteral("ID_CODIGO_EQT_EQP")).toInt();
    m_eq.horarioLivre = row.value(QStringLiteral("IC_HORARIO_LIVRE_EQP")).toString();
    m_eq.virtualAutom = row.value(QStringLiteral("IC_VIRTUAL_AUTOM_EQP")).toString();
    // A row concerns one person, so a request carries the data of at most one entry of m_lista.
    m_max = 1;
    showStatus(QStringLiteral("Atualizando Eqpto ") + m_eq.descricao + QStringLiteral(" IP ") + m_eq.ip);
    emit memo(QStringLiteral("Porta ") + m_eq.porta);
    // Each row opens a new session, because the next row may belong to another terminal.
    tmExecutarSolicitacao.start();
}

// Closes the row at m_pos and starts the next. gravar says whether the job is settled; false
// leaves it open in the table. m_linhaSemCodigo overrides it and is cleared in the same step, so
// it cannot affect the following row.
void ControlIdCarga::proximaLinhaPessoa(bool gravar)
{
    // Protects the row access below when the queue has already run out.
    if (m_pos >= m_fila.size())
        return;
    // A credential the terminal could not be given keeps its job open.
    if (std::exchange(m_linhaSemCodigo, false))
        gravar = false;
    if (gravar) {
        const QSqlRecord &row = m_fila[m_pos];
        // Both flags go along, because one job row may ask for a removal, an inclusion or both.
        carga::Atualizar_DISTRIBUICAO_DISP_EQUIP(m_db, kPrograma, row.value(QStringLiteral("ID_CODIGO_DDE")).toLongLong(),
                                                 row.value(QStringLiteral("IC_EXCLUSAO_DDE")).toString(),
                                                 row.value(QStringLiteral("IC_INCLUSAO_DDE")).toString());
    }
    ++m_pos;
    // The queue is done. One failed row anywhere in the run is enough for the error delay, since
    // m_falhou is not reset between rows.
    if (m_pos >= m_fila.size()) {
        m_modo = kAcabou;
        emit progresso(int(m_fila.size()), int(m_fila.size()));
        showStatus(QStringLiteral("Pessoa atualizada!"));
        emit encerrar(m_falhou ? m_t.encerrarErroMs : m_t.encerrarMs);
        return;
    }
    atualizarEquipamentosPessoa();
}

// ---- Mode TOTAL -----------------------------------------------------------------------------

void ControlIdCarga::iniciarTotal()
{
    // Selects the people whose route includes this terminal and whose validity period covers the
    // present moment; a null start or end date means no limit on that side. DISTINCT keeps a
    // person from being loaded twice when the joins give repeated rows.
    SqlQuery q(m_db);
    if (!q.exec(QStringLiteral(
                    "SELECT DISTINCT P.ID_CODIGO_PES, P.NM_PESSOA_PES, P.ID_CODIGO_GRH_PES, R.DS_ROTA_ROT, "
                    "E.ID_CODIGO_EQT_EQP, E.IC_VIRTUAL_AUTOM_EQP, E.IC_HORARIO_LIVRE_EQP FROM PESSOA P "
                    "JOIN EQUIPAMENTO_ROTAS ER ON ER.ID_CODIGO_ROT_EQR = P.ID_CODIGO_ROT_PES AND ER.CD_STATUS_EQR = 'ATIVO' "
                    "JOIN EQUIPAMENTOS E ON E.ID_CODIGO_EQP = ER.ID_CODIGO_EQP_EQR AND E.IC_HABILITADO_EQP = 'True' "
                    "JOIN EQUIPAMENTO_TIPOS T ON T.ID_CODIGO_EQT = E.ID_CODIGO_EQT_EQP "
                    "LEFT JOIN ROTAS R ON R.ID_CODIGO_ROT = P.ID_CODIGO_ROT_PES "
                    "WHERE E.ID_CODIGO_EQP = ? AND P.CD_STATUS_PES = 'ATIVO' "
                    "AND (P.DT_VALIDADE_DE_PES IS NULL OR P.DT_VALIDADE_DE_PES <= NOW()) "
                    "AND (P.DT_VALIDADE_ATE_PES IS NULL OR P.DT_VALIDADE_ATE_PES >= NOW()) "
                    "ORDER BY P.ID_CODIGO_PES"),
                {m_msg.idEquipamento()})) {
        q.logFailure(kPrograma, QStringLiteral("tdYbt4"));
        falhaCarga();
        return;
    }
    m_fila = q.rows();
    m_pos = 0;
    if (!Request_Equip_Inf(m_msg.idEquipamento())) {
        m_falhou = true;
        falhaCarga();
        return;
    }
    // Nobody is entitled, so the session is opened only to empty the terminal. The login answer
    // sees LIMPAR and sends the removal, and no batch follows.
    if (m_fila.isEmpty()) {
        m_modo = kLimpar;
        iniciarSessao();
        return;
    }
    emit memo(kSeparador);
    emit memo(QStringLiteral("// Atualização TOTAL iniciada"));
    emit memo(kSeparador);
    // m_max limits both the people tried per batch and the entries per request. Terminals that
    // take faces use the smaller configured number, because photos make the requests large.
    m_max = m_eq.face() ? m_qtdSimul : 100;
    showStatus(QStringLiteral("Atualizando Eqpto ") + m_eq.descricao + QStringLiteral(" IP ") + m_eq.ip);
    emit memo(QStringLiteral("Porta ") + m_eq.porta);
    // Credentials of a type with no Control iD code cannot reach the terminal: the people are
    // loaded with the rest, and the reload request stays open until the catalogue holds it.
    {
        SqlQuery t(m_db);
        QList<qint64> tipos;
        if (!t.exec(QStringLiteral("SELECT DISTINCT D.ID_CODIGO_DPT_DSP FROM DISPOSITIVOS D "
                                   "JOIN EQUIPAMENTO_DISPOSITIVO_TIPOS E ON E.ID_CODIGO_DPT_EDT = D.ID_CODIGO_DPT_DSP "
                                   "AND E.ID_CODIGO_EQT_EDT = ? "
                                   "JOIN PESSOA P ON P.ID_CODIGO_PES = D.ID_CODIGO_PES_DSP AND P.CD_STATUS_PES = 'ATIVO' "
                                   "JOIN EQUIPAMENTO_ROTAS ER ON ER.ID_CODIGO_ROT_EQR = P.ID_CODIGO_ROT_PES "
                                   "AND ER.CD_STATUS_EQR = 'ATIVO' AND ER.ID_CODIGO_EQP_EQR = ? "
                                   "WHERE D.CD_STATUS_DSP = 'ATIVO' ORDER BY D.ID_CODIGO_DPT_DSP"),
                    {m_eq.tipo, m_eq.id})) {
            t.logFailure(kPrograma, QStringLiteral("CtiCod"));
            // If the types cannot be read the load still goes on, but it is marked incomplete, so
            // its request will be left open at the end.
            m_totalFalhou = true;
        }
        while (t.next())
            tipos.append(t.value(0).toLongLong());
        if (!tiposComCodigo(tipos, QString()))
            m_totalFalhou = true;
    }
    // The first batch is not built here: the timer logs in, all users are removed, and only the
    // answer to that removal calls carregarGradeParticionada.
    auxBreak100 = auxBreak100_Tot = auxProgress = 0;
    m_lista.clear();
    emit progresso(0, int(m_fila.size()));
    tmExecutarSolicitacao.start();
}

// Builds the next batch from m_fila, starting at m_pos, and starts its chain. With m_max at 100,
// 250 people who all load give batches of 100, 100 and 50 people, with the manager row on top of
// the first.
void ControlIdCarga::carregarGradeParticionada()
{
    auxBreak100 = 0;
    while (m_pos < m_fila.size()) {
        ++auxBreak100;
        ++auxBreak100_Tot;
        // auxBreak100 counts people tried, not people loaded. The 101st try ends a batch of 100
        // before m_pos moves, so that person becomes the first of the next batch.
        if (auxBreak100 > m_max) {
            // A window in which nobody could be loaded does not end the batch. With the first 100
            // people giving nothing, the 101st try finds m_lista empty, sets the count back to 1
            // and goes on searching.
            if (!m_lista.isEmpty()) {
                auxBreak100 = 0;
                break;
            }
            auxBreak100 = 1;
        }
        const QSqlRecord &row = m_fila[m_pos];
        const qint64 pessoa = row.value(0).toLongLong();
        // Carregar_Pessoa must come before Carregar_Grade_Pessoas, which takes its row from what
        // the loader then holds. A person who gives no data is skipped but still counts as
        // progress.
        if (m_pessoas.Carregar_Pessoa(pessoa, m_eq) > 0) {
            if (m_primVez) {
                m_lista.clear();
                // Without a password no manager row is made, and the role request is then not sent
                // either, because it depends on finding that row in m_lista.
                if (m_senhaAdm.isEmpty())
                    logar(QStringLiteral("CtiAdm"),
                          QStringLiteral("Senha do usuário administrador dos equipamentos não definida: administrador "
                                         "não carregado no equipamento ")
                              + m_eq.descricao,
                          true, true);
                else
                    m_lista.append(ControlIdPessoas::linhaAdministrador(m_usuAdm, m_senhaAdm));
                // Cleared in both cases, so the warning about the password appears once per load
                // and the manager is not added to later batches.
                m_primVez = false;
                auxBreak100 = 1;
                auxBreak100_Tot = 0;
                m_pessoas.auxCountTempl = 0;
            }
            m_lista.append(m_pessoas.Carregar_Grade_Pessoas(m_eq));
        }
        ++auxProgress;
        emit progresso(auxProgress, int(m_fila.size()));
        ++m_pos;
    }
    // The loop leaves an empty list only when the queue is used up. The timer's slot then finds
    // m_pos at the end and closes the load.
    if (m_lista.isEmpty()) {
        tmCarregarBios.start();
        return;
    }
    carregarPessoasEquipamentos();
}

// Runs between batches: it either builds the next one or, once m_pos has passed the last person,
// settles the reload request and ends the load.
void ControlIdCarga::tmCarregarBiosTimer()
{
    // A failure may have ended the load while the timer was pending; the load must not be taken up
    // again then.
    if (m_modo != kTotal)
        return;
    if (m_pos >= m_fila.size()) {
        showStatus(QStringLiteral("Fim de Carga TOTAL!"));
        const QString id = QString::number(m_msg.idEquipamento());
        // m_totalFalhou gathers what went wrong without stopping the load, such as a batch refused
        // with 400 or a credential type without a code.
        if (m_totalFalhou) {
            // Some people did not reach the terminal: the request stays open for the next run.
            m_val->Validacao_Finalizar_Exec_ATUALIZACAO_GERAL(id, QStringLiteral("ATIVO"), QStringLiteral("N"));
            logar(QStringLiteral("CtiInc"),
                  QStringLiteral("Carga total incompleta do equipamento ") + m_eq.descricao
                      + QStringLiteral(": a atualização continua pendente"),
                  true, true);
            m_falhou = true;
        } else {
            m_val->Validacao_Finalizar_Exec_ATUALIZACAO_GERAL(id, QStringLiteral("INATIVO"), QStringLiteral("F"));
        }
        // Must be cleared here: the destructor reopens a request still marked as executing, and
        // would undo the closing just made.
        m_requisicaoEmExecucao = false;
        m_modo = kAcabou;
        emit encerrar(m_t.encerrarMs);
        return;
    }
    m_lista.clear();
    carregarGradeParticionada();
}

// ---- Schedules ----------------------------------------------------------------------------

void ControlIdCarga::atualizaHorarios()
{
    // Confirms that the terminal is active, enabled and of control type 3 before its schedules are
    // touched. No reload request is claimed yet, so a failure here leaves it as it was.
    SqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT E.ID_CODIGO_EQP, E.DS_EQUIPAMENTO_EQP, E.CD_IP_EQP, E.CD_PORTA_EQP, "
                               "E.ID_CODIGO_EQT_EQP, E.IC_HORARIO_LIVRE_EQP FROM EQUIPAMENTOS E JOIN EQUIPAMENTO_TIPOS T "
                               "ON T.ID_CODIGO_EQT = E.ID_CODIGO_EQT_EQP WHERE E.ID_CODIGO_EQP = ? AND E.CD_STATUS_EQP = "
                               "'ATIVO' AND E.IC_HABILITADO_EQP = 'True' AND T.ID_CODIGO_CTL_EQT = 3 ORDER BY E.ID_CODIGO_EQP"),
                {m_msg.idEquipamento()})) {
        q.logFailure(kPrograma, QStringLiteral("rt65t4"));
        m_falhou = true;
        emit encerrar(0);
        return;
    }
    if (q.countRows() == 0) {
        logar(QStringLiteral("KujGfr"), QStringLiteral("Não foi localizado o equipamento ID = ") + m_msg.id_equipo, true,
              false);
        m_falhou = true;
        emit encerrar(0);
        return;
    }
    if (!Request_Equip_Inf(m_msg.idEquipamento())) {
        m_falhou = true;
        emit encerrar(0);
        return;
    }
    // Sends the answers of the schedule steps to horarioPasso: passoResposta looks at this value
    // in its default case.
    m_tipoCarga = QStringLiteral("HORARIO");
    QString erroSql;
    // The lists are built before the session is opened, so a database error stops the load while
    // the terminal still holds its old schedules.
    if (!montarListasHorario(m_db, m_eq.id, m_eq.tipo, m_eq.horarioLivre == QLatin1String("S"), &m_listas, &erroSql)) {
        showStatus(QStringLiteral("Erro Sql\r") + erroSql);
        logar(QStringLiteral("rt65t4"), QStringLiteral("Erro Sql ") + erroSql, true, false);
        falhaCarga();
        return;
    }
    showStatus(QStringLiteral("Atualizando Eqpto ") + m_eq.descricao + QStringLiteral(" IP ") + m_eq.ip);
    emit memo(QStringLiteral("Porta ") + m_eq.porta);
    iniciarSessao();
}

// Takes the answer to one schedule step and sends the next: the removals in table order, then a
// read of the links still held, then the new objects. It serves the load and the schedule buttons
// alike; only the way it ends differs.
void ControlIdCarga::horarioPasso(int passo, const Json &j)
{
    // An answer without a plain count shows no line, but the chain still goes on.
    auto apagados = [&](const char *rotulo) {
        const qint64 n = mudancas(j);
        if (n >= 0)
            showStatus(QString::fromUtf8(rotulo) + QString::number(n));
    };
    // proximo is the step being sent now, and its answer comes back to this method under that
    // number. The memo gets only the first 2000 characters; the request carries the whole body.
    auto criar = [&](int proximo, const char *kind, const Json &linhas) {
        emit memo(QString::fromUtf8(ControlIdCorpo::criarObjetos(QString::fromLatin1(kind), linhas)).left(2000));
        enviar(proximo, ControlIdCorpo::criarObjetos(QString::fromLatin1(kind), linhas));
    };
    // Ends the chain when a list that must have rows is empty: a button's chain just says so,
    // while a load logs it and fails.
    auto semLista = [&](const QString &t) {
        if (m_horarioOperador) {
            fimHorarioOperador(t);
            return;
        }
        logar(QStringLiteral("jSDE2@"), t + QStringLiteral(" - equipamento ") + m_eq.descricao, true, true);
        showStatus(t);
        falhaCarga();
    };
    // The table has eight rows. The answer at i = 2 sends row 3; the answer at i = 7 finds no row
    // 8, so the remaining links are read instead.
    for (size_t i = 0; i < std::size(kRemocoesHorario); ++i) {
        if (kRemocoesHorario[i].passo != passo)
            continue;
        apagados(kRemocoesHorario[i].rotulo);
        if (i + 1 < std::size(kRemocoesHorario)) {
            enviar(kRemocoesHorario[i + 1].passo, kRemocoesHorario[i + 1].corpo());
            return;
        }
        // The links of access rule 1 stay on the terminal: those it already holds are not
        // created again.
        enviar(P::LerAccessRuleTimeZones, ControlIdCorpo::lerObjetos(QStringLiteral("access_rule_time_zones")));
        return;
    }
    switch (passo) {
    case P::LerAccessRuleTimeZones: {
        // An answer without this member counts as an empty list, so all links are created; a
        // member that is not a list stops the chain.
        const Json &held = j.contains("access_rule_time_zones") ? j["access_rule_time_zones"] : Json::array();
        if (!held.is_array()) {
            parar(erroPosicao(passo));
            return;
        }
        // Keeps only the links the terminal does not hold yet. If it holds rule 1 with zone 1, and
        // the list has 1-1 and 2-1, only 2-1 remains. A held entry that lacks an id compares as
        // null and matches nothing.
        Json novas = Json::array();
        for (const Json &l : m_listas.accessRuleTimeZones) {
            const bool tem = std::any_of(held.begin(), held.end(), [&](const Json &h) {
                return h.value("access_rule_id", Json()) == l["access_rule_id"]
                    && h.value("time_zone_id", Json()) == l["time_zone_id"];
            });
            if (!tem)
                novas.push_back(l);
        }
        // The shortened list is stored back because it is sent only several steps later, after the
        // time zones have been created.
        m_listas.accessRuleTimeZones = novas;
        criar(P::EnviarGroups, "groups", m_listas.groups);
        break;
    }
    case P::EnviarGroups:
        showStatus(QStringLiteral("OK CADASTRO GROUPS!"));
        // Noted only after the terminal accepted the groups. iniciarUserGroups relies on this set
        // to know which groups it need not write before the users join them.
        for (const Json &g : m_listas.groups)
            m_gruposNoTerminal[m_eq.id].insert(g["id"].get<qint64>());
        criar(P::EnviarAccessRules, "access_rules", m_listas.accessRules);
        break;
    case P::EnviarAccessRules:
        showStatus(QStringLiteral("OK CADASTRO ACCESS RULES!"));
        criar(P::EnviarGroupAccessRules, "group_access_rules", m_listas.groupAccessRules);
        break;
    case P::EnviarGroupAccessRules:
        showStatus(QStringLiteral("OK CADASTRO GROUP ACCESS RULES!"));
        // Time zones, and further down time spans, are the two lists that end the chain when empty
        // instead of being posted.
        if (m_listas.timeZones.empty())
            semLista(QStringLiteral("TIME_ZONES INEXISTENTE"));
        else
            criar(P::EnviarTimeZones, "time_zones", m_listas.timeZones);
        break;
    case P::EnviarTimeZones:
        showStatus(QStringLiteral("OK CADASTRO TIME ZONES!"));
        criar(P::EnviarAccessRuleTimeZones, "access_rule_time_zones", m_listas.accessRuleTimeZones);
        break;
    case P::EnviarAccessRuleTimeZones:
        showStatus(QStringLiteral("OK CADASTRO ACCESS RULES TIME ZONES!"));
        if (m_listas.timeSpans.empty())
            semLista(QStringLiteral("Enviar_Time_Spans INEXISTENTE"));
        else
            criar(P::EnviarTimeSpans, "time_spans", m_listas.timeSpans);
        break;
    case P::EnviarTimeSpans:
        showStatus(QStringLiteral("OK CADASTRO TIME SPANS!"));
        criar(P::EnviarPortalAccessRules, "portal_access_rules", m_listas.portalAccessRules);
        break;
    case P::EnviarPortalAccessRules:
        showStatus(QStringLiteral("OK CADASTRO PORTAL ACCESS RULES!"));
        showStatus(QStringLiteral("Horarios Atualizados!"));
        if (m_horarioOperador) {
            fimHorarioOperador(QString());
            return;
        }
        // Hands over to the full load: the timer runs tmAtualizarTimer again, which turns this
        // value into mode TOTAL.
        m_tipoCarga = QStringLiteral("FIM_HORARIO");
        tmAtualizar.start();
        break;
    default:
        parar(QString());
        break;
    }
}

// ---- Requests -------------------------------------------------------------------------------

void ControlIdCarga::iniciarSessao()
{
    // The address is set again for each session, since a person load moves from one terminal to
    // another.
    m_sessao.definirEquipamento(m_eq.ip, m_eq.porta);
    showStatus(QStringLiteral("Iniciando sessão..."));
    // The login goes without a session id, as its answer is what supplies one.
    enviar(P::Login, ControlIdCorpo::login(m_usuarioWeb, m_senhaWeb), false);
}

// Sends a step of the load and starts its time-out. If the session refuses the post while a
// button's request is in flight, that request is dropped and the step is tried once more, so the
// load takes precedence over the window.
void ControlIdCarga::enviar(int passo, const QByteArray &corpo, bool comSessao)
{
    if (!m_sessao.httpPost(passo, P::endpoint(passo), corpo, comSessao)) {
        // Only a button's request can be in flight here: the load's own step goes first.
        if (!m_operador)
            return;
        m_sessao.abortar();
        m_operador = false;
        if (!m_sessao.httpPost(passo, P::endpoint(passo), corpo, comSessao))
            return;
    }
    // timeOut is in seconds and the timer in milliseconds, so 10 becomes 10000. Starting a running
    // QTimer restarts it, so the countdown belongs to the newest request.
    timerComando.start(P::timeOut(passo) * 1000);
}

// Unlike enviar, gives up when the session is busy and returns false, leaving the running request
// alone. m_operador is set only after the post was taken, so it does not mark a request of the
// load.
bool ControlIdCarga::enviarOperador(int passo, const QByteArray &corpo, bool comSessao)
{
    if (!m_sessao.httpPost(passo, P::endpoint(passo), corpo, comSessao))
        return false;
    m_operador = true;
    timerComando.start(P::timeOut(passo) * 1000);
    return true;
}

// The mode is empty before tmAtualizarTimer has read the message and ACABOU after the load; in
// both states an answer can only concern the window's buttons.
bool ControlIdCarga::semCarga() const
{
    return m_modo.isEmpty() || m_modo == kAcabou;
}

// Ends a chain begun by a schedule button and gives m_tipoCarga back the value it had before the
// click, so that later answers take their usual way.
void ControlIdCarga::fimHorarioOperador(const QString &t)
{
    if (!t.isEmpty())
        showStatus(t);
    m_horarioOperador = false;
    m_tipoCarga = m_tipoCargaAntes;
}

// ---- The expanded window's buttons ------------------------------------------------------------

void ControlIdCarga::btnIniciarSessaoClick()
{
    // A click while a request is in flight is ignored, here and in the other buttons, so it cannot
    // cut into the chain of a load.
    if (m_sessao.ocupado())
        return;
    m_sessao.definirEquipamento(m_eq.ip, m_eq.porta);
    showStatus(QStringLiteral("Iniciando sessão..."));
    enviarOperador(P::Login, ControlIdCorpo::login(m_usuarioWeb, m_senhaWeb), false);
}

void ControlIdCarga::btnValidarSessaoClick()
{
    if (m_sessao.ocupado())
        return;
    showStatus(QStringLiteral("Validando sessão... "));
    enviarOperador(P::SessaoValida, QByteArray());
}

void ControlIdCarga::btnLimparPessoasClick()
{
    if (m_sessao.ocupado())
        return;
    showStatus(QStringLiteral("Aguarde... Apagando Usuario 0"));
    // The users' links are removed first, then the users. The last argument marks the chain as a
    // button's, so its later requests are also sent through enviarOperador.
    enviarAposVinculos(0, P::ApagarPessoa, ControlIdCorpo::apagarTodosUsuarios(), true);
}

// Sends one kind of schedule object. The answer goes through horarioPasso, so the chain runs on
// from that step to the last one: a click on time zones also sends the links, the spans and the
// portal rules.
void ControlIdCarga::btnHorarioClick(int passo)
{
    if (m_sessao.ocupado())
        return;
    QString erroSql;
    // The lists are read again on each click, so the button sends the present state of the
    // database and not what an earlier load left in m_listas.
    if (!montarListasHorario(m_db, m_eq.id, m_eq.tipo, m_eq.horarioLivre == QLatin1String("S"), &m_listas, &erroSql)) {
        showStatus(QStringLiteral("Erro Sql\r") + erroSql);
        emit vermelho();
        emit encerrar(m_t.encerrarErroMs);
        return;
    }
    const char *kind = nullptr;
    const Json *linhas = nullptr;
    switch (passo) {
    case P::EnviarGroups: kind = "groups"; linhas = &m_listas.groups; break;
    case P::EnviarAccessRules: kind = "access_rules"; linhas = &m_listas.accessRules; break;
    case P::EnviarGroupAccessRules: kind = "group_access_rules"; linhas = &m_listas.groupAccessRules; break;
    case P::EnviarTimeZones: kind = "time_zones"; linhas = &m_listas.timeZones; break;
    case P::EnviarAccessRuleTimeZones: kind = "access_rule_time_zones"; linhas = &m_listas.accessRuleTimeZones; break;
    case P::EnviarTimeSpans: kind = "time_spans"; linhas = &m_listas.timeSpans; break;
    case P::EnviarPortalAccessRules: kind = "portal_access_rules"; linhas = &m_listas.portalAccessRules; break;
    default: return;
    }
    // Nobody is in front of the window to close a box: the empty lists only say so.
    if (passo == P::EnviarTimeZones && linhas->empty()) {
        showStatus(QStringLiteral("TIME_ZONES INEXISTENTE"));
        return;
    }
    if (passo == P::EnviarTimeSpans && linhas->empty()) {
        showStatus(QStringLiteral("Enviar_Time_Spans INEXISTENTE"));
        return;
    }
    const QByteArray corpo = ControlIdCorpo::criarObjetos(QString::fromLatin1(kind), *linhas);
    emit memo(QString::fromUtf8(corpo).left(2000));
    m_sessao.definirEquipamento(m_eq.ip, m_eq.porta);
    // During a schedule load m_tipoCarga already holds HORARIO and the load carries the chain on,
    // so the click must not take it over as its own.
    const bool daCarga = m_modo == kHorario;
    const QString antes = m_tipoCarga;
    if (!daCarga)
        m_tipoCarga = QStringLiteral("HORARIO");
    // If the post is refused the old value returns at once; otherwise m_tipoCarga would route
    // later answers to the schedules for a request that was not sent.
    if (!enviarOperador(passo, corpo)) {
        m_tipoCarga = antes;
        return;
    }
    // From here on the chain belongs to the button: it ends in fimHorarioOperador, which needs the
    // value saved here, and does not lead to a full load.
    if (!daCarga) {
        m_tipoCargaAntes = antes;
        m_horarioOperador = true;
    }
}

// Called when a step has had no answer in time, and also used on purpose as a delay: after a
// failed claim of the reload request and after HTTP statuses other than 200 and 400.
void ControlIdCarga::timerComandoTimer()
{
    timerComando.stop();
    m_sessao.abortar();   // its late answer is ignored
    showStatus(QStringLiteral("TIMEOUT!"));
    // A button's request that no load follows: the time-out ends it, and nothing else.
    if (m_horarioOperador || (m_operador && (m_sessao.cidIndex == P::SessaoValida || semCarga()))) {
        m_operador = false;
        if (m_horarioOperador)
            fimHorarioOperador(QString());
        return;
    }
    m_operador = false;
    m_falhou = true;
    logar(QStringLiteral("KUJh$%"),
          QStringLiteral("Time Out de Atualização ") + m_modo + QStringLiteral(" equipamento ") + m_eq.descricao
              + QLatin1Char('!'),
          true, false);
    // Does not ask for m_requisicaoEmExecucao, because the five-second wait after a failed claim
    // also ends here and must put the request back to open.
    if (m_modo == kTotal || m_modo == kLimpar) {
        m_val->Validacao_Finalizar_Exec_ATUALIZACAO_GERAL(QString::number(m_msg.idEquipamento()), QStringLiteral("ATIVO"),
                                                          QStringLiteral("N"));
        m_requisicaoEmExecucao = false;
        m_modo = kAcabou;
        emit encerrar(m_t.esperaMs);
        return;
    }
    if (m_modo == kPessoa) {
        // With three rows and m_pos at 2, 2 + 1 reaches 3 and the load ends; at an earlier row it
        // goes on with the next, and the timed-out job stays open.
        if (m_pos + 1 >= m_fila.size()) {
            m_modo = kAcabou;
            emit encerrar(m_t.esperaMs);
            return;
        }
        emit encerrar(m_t.encerrarErroMs);
        proximaLinhaPessoa(false);
        return;
    }
    // Schedules: the terminal does not hold its rules, so the full load does not go on; its
    // request stays open for the next run.
    m_modo = kAcabou;
    emit encerrar(m_t.encerrarErroMs);
}

// The common end of a failure. In a person load only the current row is given up, unless it is the
// last; in the other modes the load ends and a claimed reload request goes back to open.
void ControlIdCarga::falhaCarga()
{
    m_falhou = true;
    // A pending batch timer would otherwise start the next batch of a load that has just failed.
    tmCarregarBios.stop();
    if (m_modo == kPessoa) {
        // With three rows, m_pos at 1 gives 2 < 3 and the next row starts; m_pos at 2 gives 3 < 3,
        // which is false, and the load ends.
        if (m_pos + 1 < m_fila.size()) {
            proximaLinhaPessoa(false);
            return;
        }
    }
    if (m_requisicaoEmExecucao) {
        m_val->Validacao_Finalizar_Exec_ATUALIZACAO_GERAL(QString::number(m_msg.idEquipamento()), QStringLiteral("ATIVO"),
                                                          QStringLiteral("N"));
        // Cleared so that the destructor does not reopen the same request a second time.
        m_requisicaoEmExecucao = false;
    }
    m_modo = kAcabou;
    emit encerrar(m_t.encerrarErroMs);
}

// Stops the chain at a bad answer. Outside a load there is nothing to fail, so only the text is
// shown; within one the step is logged and falhaCarga decides what follows.
void ControlIdCarga::parar(const QString &t)
{
    if (!t.isEmpty())
        showStatus(t);
    if (semCarga()) {
        // A button's chain outside a load: the operator reads the status line.
        if (m_horarioOperador)
            fimHorarioOperador(QString());
        return;
    }
    logar(QStringLiteral("CtiPar"),
          QStringLiteral("Carga interrompida no passo ") + QString::number(m_sessao.cidIndex) + QStringLiteral(" equipamento ")
              + m_eq.descricao + (t.isEmpty() ? QString() : QStringLiteral(": ") + t),
          true, false);
    falhaCarga();
}

void ControlIdCarga::requestDone(const ControlIdResposta &r)
{
    timerComando.stop();
    // Read and cleared before any handler runs, because a handler may send a new request that sets
    // the flag again.
    const bool operador = std::exchange(m_operador, false);
    // The session check is handled apart from the chain: it sends no further step and changes
    // neither the mode nor the queue.
    if (r.passo == P::SessaoValida) {
        if (r.erroTransporte) {
            showStatus(QStringLiteral("Post falhou com o erro #") + QString::number(r.codigoErro) + QLatin1Char(' ')
                       + r.textoErro);
            return;
        }
        showStatus(QStringLiteral("Post Return Code : ") + QString::number(r.status) + QLatin1Char(' ') + r.razao);
        if (r.status != 200 || r.corpo.trimmed() == "{}")
            return;
        const Json j = r.objeto();
        // Terminals may give the value as a boolean or as a string; texto and the upper case bring
        // both to TRUE.
        const QString valida = j.is_object() && j.contains("session_is_valid") ? texto(j["session_is_valid"]) : QString();
        if (valida.toUpper() == QLatin1String("TRUE")) {
            showStatus(QStringLiteral("Sessão Válida!"));
        } else {
            showStatus(QStringLiteral("Sessão Desconectada!"));
            m_sessao.cidSession.clear();
        }
        return;
    }
    // After the load has ended, an answer is taken only if a button asked for it; a late one of
    // the load must not start a new step.
    if (m_modo == kAcabou && !operador && !m_horarioOperador)
        return;
    if (semCarga() && (r.erroTransporte || r.status != 200)) {
        // A button's request outside a load: its failure is only shown.
        if (r.erroTransporte) {
            showStatus(QStringLiteral("Post falhou com o erro #") + QString::number(r.codigoErro) + QLatin1Char(' ')
                       + r.textoErro);
        } else {
            showStatus(QStringLiteral("Post Return Code : ") + QString::number(r.status) + QLatin1Char(' ') + r.razao);
            if (r.status == 500)
                emit vermelho();
            showStatus(QStringLiteral("Post falhou!!!"));
        }
        if (m_horarioOperador)
            fimHorarioOperador(QString());
        return;
    }
    // The terminal could not be reached. A person load goes on with the next row, which may be
    // another terminal, and this job stays open.
    if (r.erroTransporte) {
        showStatus(QStringLiteral("Post falhou com o erro #") + QString::number(r.codigoErro) + QLatin1Char(' ')
                   + r.textoErro);
        logar(QStringLiteral("CtiTrp"),
              QStringLiteral("Equipamento ") + m_eq.descricao + QStringLiteral(" IP ") + m_eq.ip
                  + QStringLiteral(" não respondeu: ") + r.textoErro,
              true, false);
        m_falhou = true;
        emit encerrar(m_t.encerrarErroMs);
        if (m_modo == kPessoa && m_pos + 1 < m_fila.size()) {
            proximaLinhaPessoa(false);
            return;
        }
        falhaCarga();
        return;
    }
    showStatus(QStringLiteral("Post Return Code : ") + QString::number(r.status) + QLatin1Char(' ') + r.razao);
    if (r.status == 200) {
        // An empty body is an error even with status 200; the terminal's way of saying that
        // nothing was done is "{}", which passoResposta handles.
        if (r.corpo.isEmpty()) {
            emit memo(QStringLiteral("#ERRO# RESPONSE"));
            showStatus(QStringLiteral("Erro no RESPONSE, Encerrando!"));
            parar(QString());
            return;
        }
        emit memo(QStringLiteral("Post was OK. Response was:"));
        emit memo(QString::fromUtf8(r.corpo.left(2000)));
        if (!r.json()) {
            parar(QStringLiteral("Resposta sem JSON"));
            return;
        }
        passoResposta(r);
        return;
    }
    // A 400 means the terminal refused the content, and erro400 can often go on without it. For
    // other statuses nothing is sent, and the ten-second timer at the end leaves the decision to
    // timerComandoTimer.
    if (r.status == 400) {
        erro400(r);
        return;
    }
    if (r.status == 500)
        emit vermelho();
    showStatus(QStringLiteral("Post falhou!!!"));
    if (r.json() && !r.corpo.isEmpty()) {
        if (r.passo == P::UserRoles)
            showStatus(QStringLiteral("Erro cidIndex : 43 Verificar se existe Rotas para Control-ID!"));
        else
            showStatus(QStringLiteral("Erro cidIndex : ") + QString::number(r.passo) + QLatin1Char(' ')
                       + QString::fromUtf8(r.corpo.left(400)));
        emit memo(QStringLiteral("--------------------------------------"));
    }
    // The command time-out moves the load on.
    timerComando.start(10000);
}

// Limits the damage of a refused request: photos are narrowed down to the refused ones, a person
// row is left open, and a full load gives up the batch but goes on with the next.
void ControlIdCarga::erro400(const ControlIdResposta &r)
{
    emit memo(QStringLiteral("------------ ERRO 400 ----------------"));
    const QString corpo = QString::fromUtf8(r.corpo);
    const QString causa = corpo.toLower().contains(QLatin1String("greater than maximum accepted"))
        ? QStringLiteral("Provavel causa fotos maiores que o aceitável!")
        : QString();
    logar(QStringLiteral("jgt%$1"), QStringLiteral("ERRO CODE 400 ") + causa + QStringLiteral(" - ") + corpo.left(400), true,
          true);
    emit memo(ControlIdCorpo::paraLog(m_sessao.auxRequestAnt, r.passo == P::Faces ? 100 : 400));

    if (r.passo == P::Faces) {
        // With 25 photos in the request and one of them too large, m_faceIdx stays where it is and
        // the same 25 are sent again one at a time. The flag lasts until iniciarFaces starts the
        // next batch.
        if (m_faceLote > 1 && !m_faceUmPorVez) {
            // One photo refused the whole request: the photos go one by one, so that only
            // the refused ones fail.
            m_faceUmPorVez = true;
            passoFaces();
            return;
        }
        // By now the request held one photo or none. With none, m_faceLote is 0, nobody is marked,
        // and passoFaces goes on to the groups.
        for (qsizetype i = m_faceIdx; i < m_faceIdx + m_faceLote && i < m_faces.size(); ++i) {
            carga::Gravar_Foto_Recusada(m_db, kPrograma, m_faces[i].userId, QStringLiteral("S"));
            logar(QStringLiteral("CtiFot"),
                  QStringLiteral("Foto recusada pelo equipamento ") + m_eq.descricao + QStringLiteral(" pessoa ")
                      + QString::number(m_faces[i].userId),
                  true, false);
        }
        m_faceIdx += m_faceLote;
        passoFaces();
        return;
    }
    if (m_modo == kPessoa) {
        // The person did not reach the terminal: the row stays open for the next person load.
        m_falhou = true;
        proximaLinhaPessoa(false);
        return;
    }
    // A refused login or removal leaves no basis for the batches, so those steps fail the load.
    // Later steps cost only the current batch, and m_totalFalhou keeps the reload request open at
    // the end.
    if (m_modo == kTotal && r.passo != P::Login && r.passo != P::ApagarPessoa && r.passo != P::ApagarVinculos) {
        m_totalFalhou = true;
        Continuar_Atualizacao(false);
        return;
    }
    falhaCarga();
}

// The state machine of the load: it checks the answer's shape, then sends the step that follows.
// The schedule steps have no case of their own and reach horarioPasso through the default.
void ControlIdCarga::passoResposta(const ControlIdResposta &r)
{
    const bool vazio = r.corpo.trimmed() == "{}";
    const Json j = r.objeto();
    if (r.passo == P::Login) {
        m_sessao.cidSession = ControlIdSession::sessaoDaResposta(r);
        emit memo(QStringLiteral("Sessão: ") + m_sessao.cidSession);
        // The login answer is where the modes part; each sends its first request from here.
        // Outside a load the session id is all that was wanted, and nothing follows.
        if (m_modo == kPessoa) {
            const qint64 dono = m_fila[m_pos].value(QStringLiteral("ID_CODIGO_PES")).toLongLong();
            showStatus(QStringLiteral("Aguarde... Apagando Usuario ") + QString::number(dono));
            enviarAposVinculos(dono, P::ApagarPessoa, ControlIdCorpo::apagarUsuario(dono));
        } else if (m_modo == kTotal) {
            showStatus(QStringLiteral("Aguarde... Apagando Usuario 0"));
            enviarAposVinculos(0, P::ApagarPessoa, ControlIdCorpo::apagarTodosUsuarios());
        } else if (m_modo == kHorario) {
            if (m_sessao.cidSession.isEmpty()) {
                showStatus(QStringLiteral("Biometria não esta Conectada!"));
                emit vermelho();
                parar(QString());
                return;
            }
            emit memo(QString::fromUtf8(kRemocoesHorario[0].corpo()));
            enviar(kRemocoesHorario[0].passo, kRemocoesHorario[0].corpo());
        } else if (m_modo == kLimpar) {
            showStatus(QStringLiteral("Aguarde... Limpando Eqpto"));
            enviarAposVinculos(0, P::LimparEquipamento, ControlIdCorpo::apagarTodosUsuarios());
        } else if (!semCarga()) {
            parar(QString());
        }
        return;
    }
    // For these steps "{}" means that nothing was done, and the chain stops with the step's text.
    // The password step is exempt, because the load can go on without that one password.
    if (vazio && r.passo != P::HashSenha) {
        parar(erroPosicao(r.passo));
        return;
    }
    if (!j.is_object()) {
        parar(QStringLiteral("Resposta inválida"));
        return;
    }
    switch (r.passo) {
    case P::ApagarVinculos:
        // The users are removed only after the removal of their links was confirmed with a count.
        if (mudancas(j) < 0) {
            parar(erroPosicao(r.passo));
            return;
        }
        enviarCadeia();
        return;
    case P::EnviarGruposPessoas:
        // The groups count as held only now that the terminal has accepted them; the users can
        // then join them.
        m_gruposNoTerminal[m_eq.id].unite(m_gruposEnviados);
        passoLinhas(P::UserGroups);
        return;
    case P::ApagarPessoa: {
        const qint64 n = mudancas(j);
        if (n >= 0)
            showStatus(QStringLiteral("Usuários apagados: ") + QString::number(n));
        // All users are gone from the terminal, so the batches start here, on an empty list.
        if (m_modo == kTotal) {
            m_val->Validacao_Limpar_DISTRIBUICAO_DISP_EQUIP(kPrograma, QString::number(m_eq.id));
            m_lista.clear();
            carregarGradeParticionada();
            return;
        }
        // "Limpar Pessoas" outside a person row: the count is all there is to show.
        if (m_modo != kPessoa || m_pos >= m_fila.size())
            return;
        const QSqlRecord &row = m_fila[m_pos];
        const qint64 dono = row.value(QStringLiteral("ID_CODIGO_PES")).toLongLong();
        // The person was just removed whole. If the job asks for no inclusion, or the person is
        // inactive, that removal was the entire task; otherwise the person is sent again complete,
        // not just the one credential.
        if (row.value(QStringLiteral("IC_INCLUSAO_DDE")).toString() != QLatin1String("S") || Pessoa_Excluida(dono)) {
            Continuar_Atualizacao(true);
            return;
        }
        // Set before the person is sent: the rest of the data still goes to the terminal, but
        // proximaLinhaPessoa will keep the job open for the credential that could not go.
        m_linhaSemCodigo = !tiposComCodigo({row.value(QStringLiteral("ID_CODIGO_DPT_DSP")).toLongLong()},
                                           row.value(QStringLiteral("CD_DISPOSITIVO_DSP")).toString());
        if (m_pessoas.Carregar_Pessoa(dono, m_eq) > 0) {
            m_lista.clear();
            m_lista.append(m_pessoas.Carregar_Grade_Pessoas(m_eq));
            carregarPessoasEquipamentos();
            return;
        }
        showStatus(QStringLiteral("Não existe dados da pessoa ") + QString::number(dono) + QStringLiteral(" para Atualizar!"));
        logar(QStringLiteral("GqO0(2"),
              QStringLiteral("Erro ao atualizar o usuario ID_CODIGO_PES = ") + QString::number(dono)
                  + QStringLiteral(" verifique se o usuario tem uma Unidade associada a pessoa ou veja a possibilidade de "
                                   "limpar a tabela DISTRIBUICAO_DISP_EQUIP e efetuar carga total dos equipamentos!"),
              false, false);
        proximaLinhaPessoa(false);
        return;
    }
    case P::LimparEquipamento: {
        const qint64 n = mudancas(j);
        // mudancas gives -1 for an unexpected shape, which is shown as 0.
        showStatus(QStringLiteral("Usuários apagados: ") + QString::number(qMax<qint64>(n, 0)));
        // Nobody is entitled and the terminal is now empty: it holds what it should.
        m_val->Validacao_Finalizar_Exec_ATUALIZACAO_GERAL(QString::number(m_msg.idEquipamento()), QStringLiteral("INATIVO"),
                                                          QStringLiteral("F"));
        m_requisicaoEmExecucao = false;
        showStatus(QStringLiteral("Nada para Atualizar"));
        m_modo = kAcabou;
        emit encerrar(m_t.esperaMs);
        return;
    }
    case P::HashSenha: {
        // The order of the two keys can be tested because ordered_json keeps the members as they
        // were received. An answer of another shape leaves the salt empty, and the user then goes
        // without a password.
        if (!vazio && j.size() == 2 && j.begin().key() == "password" && std::next(j.begin()).key() == "salt") {
            LinhaCad &l = m_lista[m_hashIdx];
            l.senha = texto(j["password"]);
            l.salt = texto(j["salt"]);
        } else if (vazio) {
            showStatus(QStringLiteral("Erro Posição 8"));
        }
        passoSenhas();
        return;
    }
    case P::Users:
        // While entries remain, each answer only sends the next request of the same kind. The code
        // below a true result is reached once the whole batch has been sent.
        if (enviarProximoLote(P::Users))
            return;
        showStatus(QStringLiteral("OK CADASTRO %1 USERS - Inseridos -> %2").arg(auxBreak100).arg(auxBreak100_Tot));
        // The role goes with the manager user, once per load: a terminal that holds it
        // refuses it again.
        if (m_modo == kTotal
            && std::any_of(m_lista.cbegin(), m_lista.cend(), [](const LinhaCad &l) { return l.administrador; })) {
            enviar(P::UserRoles, ControlIdCorpo::papelAdministrador(m_usuAdm));
            return;
        }
        // A batch exists only in these two modes; in others there is nothing to go on with.
        if (m_modo != kTotal && m_modo != kPessoa) {
            parar(QStringLiteral("Erro Posição 9"));
            return;
        }
        // Terminals that take faces get the photos first; passoFaces then leads to
        // iniciarUserGroups, so both ways meet there.
        m_eq.face() ? iniciarFaces() : iniciarUserGroups();
        return;
    case P::UserRoles:
        showStatus(QStringLiteral("OK CADASTRO USUARIO ADM!"));
        m_eq.face() ? iniciarFaces() : iniciarUserGroups();
        return;
    case P::Faces:
        Valida_Atualizacao_Face(j);
        // m_faceLote is the size of the request just answered, so m_faceIdx now points at the
        // first photo not yet sent.
        m_faceIdx += m_faceLote;
        passoFaces();
        return;
    case P::UserGroups:
        if (enviarProximoLote(P::UserGroups))
            return;
        showStatus(QStringLiteral("OK CADASTRO USER GROUPS"));
        enviar(P::UltimoCartao, ControlIdCorpo::ultimoId(QStringLiteral("cards")));
        return;
    case P::UltimoCartao:
    case P::UltimoTemplate: {
        const char *kind = r.passo == P::UltimoCartao ? "cards" : "templates";
        if (j.size() != 1 || !j.contains(kind) || !j[kind].is_array()) {
            parar(erroPosicao(r.passo));
            return;
        }
        // The next free id: {"cards":[{"id":41}]} gives 42, and an empty list gives 1.
        const qint64 proximo = j[kind].empty() ? 1 : j[kind][0].value("id", qint64(0)) + 1;
        if (r.passo == P::UltimoCartao) {
            // Despite its name this holds the next id to use, not the last one used;
            // enviarProximoLote takes it and then adds one.
            lastIdCard = proximo;
            passoCartoes();
        } else {
            lastIdTemplate = proximo;
            passoTemplates();
        }
        return;
    }
    case P::Cards:
        if (enviarProximoLote(P::Cards))
            return;
        showStatus(QStringLiteral("OK CADASTRO CARTOES"));
        // For this type the batch ends with the cards, and no templates are asked for or sent.
        if (m_eq.tipo == 11) {
            Continuar_Atualizacao(true);
            return;
        }
        enviar(P::UltimoTemplate, ControlIdCorpo::ultimoId(QStringLiteral("templates")));
        return;
    case P::Templates:
        if (enviarProximoLote(P::Templates))
            return;
        showStatus(QStringLiteral("OK CADASTRO TEMPLATES --> ") + QString::number(m_pessoas.auxCountTempl));
        Continuar_Atualizacao(true);
        return;
    default:
        // m_tipoCarga is HORARIO only during a schedule chain. The same step number at another
        // time is unexpected and stops the load.
        if (m_tipoCarga == QLatin1String("HORARIO")) {
            horarioPasso(r.passo, j);
            return;
        }
        parar(QString());
        return;
    }
}

// ---- The chain of a batch -----------------------------------------------------------------

void ControlIdCarga::carregarPessoasEquipamentos()
{
    // Starts the chain of one batch: password hashes, users, the manager's role, photos, groups,
    // cards, templates. m_lista must stay unchanged until it ends, since the steps keep indexes
    // into it.
    showStatus(QStringLiteral("AGUARDE... CARREGANDO"));
    // passoSenhas starts at the index after this one, so -1 makes it begin with entry 0.
    m_hashIdx = -1;
    passoSenhas();
}

void ControlIdCarga::passoSenhas()
{
    // Each call looks for the next entry that has a password but no salt, has the terminal hash it
    // and returns. Starting after m_hashIdx means an entry whose hash failed is not asked for
    // again. With none left, the users are sent.
    for (qsizetype i = m_hashIdx + 1; i < m_lista.size(); ++i) {
        if (!m_lista[i].senha.trimmed().isEmpty() && m_lista[i].salt.isEmpty()) {
            m_hashIdx = i;
            enviar(P::HashSenha, ControlIdCorpo::hashSenha(m_lista[i].senha.trimmed()));
            return;
        }
    }
    passoLinhas(P::Users);
}

void ControlIdCarga::passoLinhas(int passo)
{
    // m_novoCadIdx is one cursor shared by users, groups, cards and templates, so each kind must
    // set it back to the first entry.
    m_novoCadIdx = 0;
    if (enviarProximoLote(passo))
        return;
    // Nothing to send: the chain goes on as if the terminal had answered.
    if (passo == P::UserGroups)
        enviar(P::UltimoCartao, ControlIdCorpo::ultimoId(QStringLiteral("cards")));
    else
        Continuar_Atualizacao(true);
}

void ControlIdCarga::passoCartoes()
{
    m_novoCadIdx = 0;
    // Without a card in the batch no answer would come to carry the chain on, so the step after
    // the cards is sent directly.
    if (!enviarProximoLote(P::Cards))
        enviar(P::UltimoTemplate, ControlIdCorpo::ultimoId(QStringLiteral("templates")));
}

void ControlIdCarga::passoTemplates()
{
    m_novoCadIdx = 0;
    if (!enviarProximoLote(P::Templates)) {
        showStatus(QStringLiteral("OK CADASTRO PESSOA(s)"));
        Continuar_Atualizacao(true);
    }
}

// Sends one request with rows of the given kind, from m_novoCadIdx on. True means that a request
// went out and its answer will call again; false means that the remaining entries give no rows and
// the caller must choose the next step.
bool ControlIdCarga::enviarProximoLote(int passo)
{
    // A window whose entries give no rows, such as people without cards, is passed over and the
    // next one tried, so no empty list is sent.
    while (m_novoCadIdx < m_lista.size()) {
        // With 250 entries that all have a card and m_max at 100, the requests cover 100, 100 and
        // 50 entries. If the body limit stops the first at entry 60, the next window starts there
        // and may reach 160.
        const qsizetype fim = qMin<qsizetype>(m_novoCadIdx + m_max, m_lista.size());
        Json linhas = Json::array();
        // An allowance for the text around the rows, so that the sum stays close to the size of
        // the finished body.
        qsizetype bytes = 64;
        qsizetype i = m_novoCadIdx;
        for (; i < fim; ++i) {
            const LinhaCad &l = m_lista[i];
            // A request also stops short of the body limit: a user's rows never go
            // in two requests, and a user alone goes whatever the size.
            const qint64 cartaoAntes = lastIdCard, templateAntes = lastIdTemplate;
            Json deste = Json::array();
            switch (passo) {
            case P::Users: {
                Json u;
                u["id"] = l.id;
                u["registration"] = l.registro.toStdString();
                u["name"] = l.nome.toStdString();
                const bool hash = !l.salt.isEmpty();
                // A password without a salt was not hashed by the terminal; an empty one is sent
                // in its place, so the plain text does not go into the user row.
                u["password"] = hash ? l.senha.trimmed().toStdString() : std::string();
                u["salt"] = hash ? l.salt.trimmed().toStdString() : std::string();
                u["begin_time"] = l.inicio;
                u["end_time"] = l.fim;
                deste.push_back(u);
                break;
            }
            case P::UserGroups:
                deste.push_back(Json{{"user_id", l.id}, {"group_id", l.grupo}});
                break;
            case P::Cards:
                // Terminals of type 10 take the list of tags, which can give several rows per
                // user; the others take the single card number, and 0 means that the user has
                // none.
                if (m_eq.tipo != 10) {
                    if (l.cartao > 0)
                        deste.push_back(Json{{"id", lastIdCard++}, {"value", l.cartao}, {"user_id", l.id}});
                } else {
                    for (qint64 tag : l.tags)
                        deste.push_back(Json{{"id", lastIdCard++}, {"value", tag}, {"user_id", l.id}});
                }
                break;
            case P::Templates:
                for (const LinhaCad::Dedo &d : l.dedos)
                    deste.push_back(Json{{"id", lastIdTemplate++},
                                          {"finger_type", d.panico == QLatin1String("S") ? 1 : 0},
                                          {"template", d.modelo.toStdString()},
                                          {"user_id", l.id}});
                break;
            default:
                break;
            }
            qsizetype tamanho = 0;
            // The extra byte stands for the comma between two rows.
            for (const Json &x : deste)
                tamanho += qsizetype(x.dump().size()) + 1;
            // The test for a non-empty list lets a single entry through even when it alone exceeds
            // the limit; without it the loop would stay on that entry for ever.
            if (!linhas.empty() && bytes + tamanho > ControlIdCorpo::kLimiteCorpo) {
                // The rows just built are thrown away and made again next time, so their ids are
                // given back; otherwise the numbering would have gaps.
                lastIdCard = cartaoAntes;   // these ids go with the next request
                lastIdTemplate = templateAntes;
                break;
            }
            bytes += tamanho;
            for (Json &x : deste)
                linhas.push_back(std::move(x));
        }
        // i is the first entry not in this request, whether the window ended or the size limit
        // stopped it.
        m_novoCadIdx = i;
        if (!linhas.empty()) {
            const char *kind = passo == P::Users ? "users"
                : passo == P::UserGroups         ? "user_groups"
                : passo == P::Cards              ? "cards"
                                                 : "templates";
            enviar(passo, ControlIdCorpo::criarObjetos(QString::fromLatin1(kind), linhas));
            return true;
        }
    }
    return false;
}

QList<ControlIdCorpo::ItemFace> ControlIdCarga::itensFace() const
{
    QList<ControlIdCorpo::ItemFace> out;
    // The manager is left out even if an entry with that id has a photo.
    for (const LinhaCad &l : m_lista)
        if (!l.face.isEmpty() && l.id != m_usuAdm)
            out.append({l.id, l.face});
    return out;
}

// Resets the photo state for a new batch, so the one-by-one sending forced by a refused photo does
// not carry over from the batch before.
void ControlIdCarga::iniciarFaces()
{
    showStatus(QStringLiteral("AGUARDE..."));
    m_faces = itensFace();
    m_faceIdx = m_faceLote = 0;
    m_faceUmPorVez = false;
    m_faceEnviado = false;
    passoFaces();
}

void ControlIdCarga::passoFaces()
{
    // Both conditions are needed: a batch without photos has m_faceIdx and the size both at 0 from
    // the start, and only the sent flag makes it wait for its one request.
    if (m_faceEnviado && m_faceIdx >= m_faces.size()) {
        showStatus(QStringLiteral("OK CADASTRO %1 USERS - Atualizados -> %2").arg(auxBreak100).arg(auxBreak100_Tot));
        m_faces.clear();
        iniciarUserGroups();
        return;
    }
    // The first request goes out even with no photo in the batch. A request carries up to the
    // batch size of photos and stops short of the body limit (a photo alone goes whatever
    // its size: the terminal then judges it).
    QList<ControlIdCorpo::ItemFace> lote;
    qsizetype bytes = 40;
    // With 60 photos and m_max at 25, the requests carry 25, 25 and 10, unless the body limit ends
    // one sooner.
    for (qsizetype i = m_faceIdx; i < m_faces.size() && lote.size() < (m_faceUmPorVez ? 1 : m_max); ++i) {
        // The photo's text plus an allowance for the other members of its row.
        const qsizetype item = m_faces[i].base64.size() + 64;
        if (!lote.isEmpty() && bytes + item > ControlIdCorpo::kLimiteCorpo)
            break;
        bytes += item;
        lote.append(m_faces[i]);
    }
    // Kept until the answer, because both the success and the refusal move m_faceIdx on by this
    // number.
    m_faceLote = lote.size();
    m_faceEnviado = true;
    enviar(P::Faces, ControlIdCorpo::faces(lote));
}

// Records the terminal's verdict on each photo. A photo can be refused inside an answer with
// status 200, so this is a second way to mark a person besides erro400.
void ControlIdCarga::Valida_Atualizacao_Face(const Json &j)
{
    if (!j.contains("results") || !j["results"].is_array())
        return;
    for (const Json &e : j["results"]) {
        if (!e.is_object())
            continue;
        const QString sucesso = e.contains("success") ? texto(e["success"]) : QString();
        // The id may come as a number or as text; what cannot be read as a positive number becomes
        // 0 or less and is skipped.
        const qint64 user = e.contains("user_id") ? texto(e["user_id"]).toLongLong() : 0;
        if (user <= 0)
            continue;
        // Only an explicit false marks the photo as refused; other results write a null, which
        // removes a mark left by an earlier photo.
        carga::Gravar_Foto_Recusada(m_db, kPrograma, user,
                                    sucesso == QLatin1String("false") ? QVariant(QStringLiteral("S")) : QVariant());
    }
}

void ControlIdCarga::iniciarUserGroups()
{
    // A user can only join a group the terminal holds: one that no rebuild of this load wrote
    // there (a person load onto a terminal never fully loaded, a group not active) is written
    // first, with its name from the schedule groups.
    const QSet<qint64> &noTerminal = m_gruposNoTerminal[m_eq.id];
    // Holds the groups of this request alone. It also filters repeats, and is merged into the
    // groups known on the terminal only when the answer confirms them.
    m_gruposEnviados.clear();
    Json faltam = Json::array();
    for (const LinhaCad &l : m_lista) {
        // With users in groups 3, 3 and 5, and 5 already on the terminal, a single row for group 3
        // is sent.
        if (noTerminal.contains(l.grupo) || m_gruposEnviados.contains(l.grupo))
            continue;
        m_gruposEnviados.insert(l.grupo);
        faltam.push_back(Json{{"id", l.grupo}, {"name", nomeGrupoHorario(m_db, l.grupo).toStdString()}});
    }
    if (faltam.empty()) {
        passoLinhas(P::UserGroups);
        return;
    }
    // Uses its own step number although it creates the same objects as EnviarGroups, so the answer
    // returns to the batch and not to the schedule chain.
    enviar(P::EnviarGruposPessoas, ControlIdCorpo::criarObjetos(QStringLiteral("groups"), faltam));
}

// Queues the removal of the users' links ahead of the request that matters and sends the first.
// The answer to each link removal sends the next from the queue. usuario 0 goes with the requests
// that remove all users.
void ControlIdCarga::enviarAposVinculos(qint64 usuario, int passo, const QByteArray &corpo, bool operador)
{
    m_cadeia.clear();
    for (const QByteArray &b : ControlIdCorpo::apagarVinculosUsuarios(usuario))
        m_cadeia.append({P::ApagarVinculos, b});
    m_cadeia.append({passo, corpo});
    // Stored for the whole chain, because m_operador is cleared with each answer and could not
    // tell how to send the next request.
    m_cadeiaOperador = operador;
    enviarCadeia();
}

void ControlIdCarga::enviarCadeia()
{
    if (m_cadeia.isEmpty())
        return;
    // Taken out of the queue before sending, so the answer finds only what is still to go.
    const auto [passo, corpo] = m_cadeia.takeFirst();
    if (m_cadeiaOperador)
        enviarOperador(passo, corpo);
    else
        enviar(passo, corpo);
}

// Ends the chain of a batch or person. feito reaches only the person load, where it decides
// whether the job is closed.
void ControlIdCarga::Continuar_Atualizacao(bool feito)
{
    m_faces.clear();
    if (m_modo == kPessoa) {
        proximaLinhaPessoa(feito);
        return;
    }
    // A full load moves on in both cases, since a refused batch has already been noted in
    // m_totalFalhou. The timer builds the next batch from the event loop rather than inside the
    // handling of this answer.
    if (m_modo == kTotal)
        tmCarregarBios.start();
}

} // namespace velmor::controlid
