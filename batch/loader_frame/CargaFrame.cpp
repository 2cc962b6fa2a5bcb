#include "CargaFrame.h"

#include "Db.h"
#include "FuncoesRede.h"
#include "GravaLog.h"
#include "LoaderJanela.h"
#include "Mensagem.h"
#include "Paths.h"
#include "SenhasParametros.h"
#include "StationConfig.h"
#include "Validacao.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLabel>
#include <QPointer>
#include <QSocketNotifier>
#include <QtConcurrent/QtConcurrent>

#include <cerrno>
#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>

namespace velmor::carga {

static const QString kSeparador = QStringLiteral("//--------------------------------------------------");
static const QDateTime kInicioMinimo(QDate(2000, 1, 1), QTime(0, 0, 0));
static const QDateTime kFimMaximo(QDate(2035, 12, 31), QTime(23, 59, 59));

QString TerminalCarga::pastaFotos() const
{
    return dbFolder(pastaFotosBanco);
}

static void pingPadrao(const QString &ip, QObject *contexto, std::function<void(bool)> feito)
{
    auto *w = new QFutureWatcher<bool>(contexto);
    QObject::connect(w, &QFutureWatcher<bool>::finished, contexto, [w, feito] {
        const bool ok = w->result();
        w->deleteLater();
        feito(ok);
    });
    w->setFuture(QtConcurrent::run([ip] { return PingHost(ip.trimmed(), 4000); }));
}

CargaFrame::CargaFrame(const QSqlDatabase &db, const PerfilCarga &perfil, const QString &argumento, Tempos tempos,
                       QObject *parent)
    : QObject(parent),
      m_db(db),
      m_perfil(perfil),
      m_argumento(argumento),
      m_t(tempos),
      m_val(std::make_unique<TdmValidacoes>(db, TdmValidacoes::Avisos::Log)),
      m_ping(pingPadrao)
{
    if (m_t.timeoutMs < 0)
        m_t.timeoutMs = m_perfil.timeoutS * 1000;
    for (QTimer *t : {&tmAtualizar, &tmExecutarSolicitacao, &timerComando, &tmAtivaEnvioPessoa, &tmAtivaEnvioTotal,
                      &tmPausaPessoa})
        t->setSingleShot(true);
    tmAtualizar.setInterval(m_t.atualizarMs);
    tmExecutarSolicitacao.setInterval(m_t.executarMs);
    tmAtivaEnvioPessoa.setInterval(m_t.ativaMs);
    tmAtivaEnvioTotal.setInterval(m_t.ativaMs);
    tmPausaPessoa.setInterval(m_t.pausaPessoaMs);
    connect(&tmAtualizar, &QTimer::timeout, this, &CargaFrame::tmAtualizarTimer);
    connect(&tmExecutarSolicitacao, &QTimer::timeout, this, &CargaFrame::iniciarCadeia);
    connect(&timerComando, &QTimer::timeout, this, &CargaFrame::timerComandoTimer);
    connect(&tmAtivaEnvioPessoa, &QTimer::timeout, this, [this] {
        m_modo = kPessoa;
        m_primVez = false;
        Validar_Executar_Atualizacao_Pessoa();
    });
    connect(&tmAtivaEnvioTotal, &QTimer::timeout, this, &CargaFrame::Validar_Executar_Atualizacao_TOTAL);
    connect(&tmPausaPessoa, &QTimer::timeout, this, [this] {
        auto f = std::move(m_depoisPausa);
        m_depoisPausa = nullptr;
        if (f)
            f();
    });
}

CargaFrame::~CargaFrame()
{
    // A full load ended half-way leaves its request open, never "executing".
    if (m_recargaEmExecucao)
        reabrirRecarga();
}

void CargaFrame::iniciar()
{
    // The start's watchdog: a start that never sends a request ends through the time-out.
    timerComando.start(m_t.watchdogMs);
    tmAtualizar.start();
}

void CargaFrame::showStatus(const QString &texto)
{
    emit status(texto);
}

void CargaFrame::rotulo(const QString &palavra, bool semEspaco)
{
    showStatus(m_modo + (semEspaco ? QString() : QStringLiteral(" ")) + QStringLiteral("---->>> ") + palavra);
}

void CargaFrame::logar(const QString &local, const QString &texto, bool arquivo, bool alerta, bool doisMin)
{
    Grava_Log(m_perfil.programa, alerta ? cm_S_Alerta_verm : cm_N_Alerta_verm, local, cm_G_Modo_Arq_A_F,
              arquivo ? cm_S_GravaLog : cm_N_GravaLog, cm_S_Exibe_Mens, doisMin ? cm_S_2min_Mens : cm_N_2min_Mens, texto,
              cm_N_envia_email, AppLog::habMensagens());
}

void CargaFrame::encerrar(int ms)
{
    emit encerrarEm(ms);
}

// ---- Start ---------------------------------------------------------------------------------

void CargaFrame::tmAtualizarTimer()
{
    tmAtualizar.stop();
    m_msg = lerMensagemCarga(m_argumento, m_perfil.programa);
    memo(m_msg.json);
    emit caption(m_perfil.prefixo + m_msg.caption);
    emit posicao(m_msg.topo());
    emit sinalTerminal(m_msg.id_equipo);

    if (m_perfil.ipNotin) {
        const QStringList ips = m_msg.ipsForaDaRede();
        if (!ips.isEmpty()) {
            // Identifiers read with bound lookups: only numbers reach the statements.
            const QString cond = TdmValidacoes::Validacao_ObterIDsPorIPs(m_perfil.programa, ips.join(QLatin1Char(',')),
                                                                        QStringLiteral("X"), m_db);
            const qsizetype a = cond.indexOf(QLatin1Char('(')), b = cond.lastIndexOf(QLatin1Char(')'));
            if (a > 0 && b > a)
                m_ipNotinIds = cond.mid(a + 1, b - a - 1);
        }
    }

    m_modo = m_msg.tp_atualiza;
    if (m_modo == kPessoa) {
        m_trava = std::make_unique<TravaCargaPessoa>(m_perfil.tituloPessoa);
        if (!m_trava->adquirir()) {
            // Nothing was done: the caller is told so by the exit status, and the log says why.
            m_outraCarga = true;
            logar(QStringLiteral("Oi*&3W"), QStringLiteral("Outra instância do programa de carga de Pessoa esta sendo executada!"),
                  true, false, true);
            timerComando.stop();
            m_modo.clear();
            encerrar(0);
            return;
        }
        emit caption(m_perfil.tituloPessoa);
        m_modo = m_perfil.modoSetup;
        showStatus(QStringLiteral("Atualizando Set UP Facial"));
        Validar_Executar_Equipamentos_SetUP();
    } else if (m_modo == kTotal || m_modo == kHorario) {
        m_modo = kHorario;
        Validar_Executar_Atualizacao_Horarios();
    } else if (m_perfil.nadaEmModoDesconhecido) {
        timerComando.stop();
        showStatus(QStringLiteral("Nada para Atualizar"));
        encerrar(m_t.esperaMs);
    }
    // Otherwise nothing is sent and the watchdog ends the program.
}

QString CargaFrame::condicaoIpNotin(const QString &alias) const
{
    if (m_ipNotinIds.isEmpty())
        return QString();
    return QStringLiteral(" AND ") + alias + QStringLiteral(".ID_CODIGO_EQP NOT IN (") + m_ipNotinIds + QLatin1Char(')');
}

bool CargaFrame::Request_Equip_Inf(qint64 id)
{
    m_eq = TerminalCarga();
    SqlQuery e(m_db);
    if (!e.exec(QStringLiteral("SELECT ID_CODIGO_EQP, DS_EQUIPAMENTO_EQP, CD_IP_EQP, CD_PORTA_EQP, ID_CODIGO_EQT_EQP, "
                               "IC_HORARIO_LIVRE_EQP, IC_VIRTUAL_AUTOM_EQP FROM EQUIPAMENTOS WHERE ID_CODIGO_EQP = ? "
                               "AND CD_STATUS_EQP = 'ATIVO' AND IC_HABILITADO_EQP = 'True'"),
                {id})) {
        e.logFailure(m_perfil.programa, QStringLiteral("DTPbt4"));
    } else if (e.next()) {
        m_eq.id = e.value(0).toLongLong();
        m_eq.descricao = e.text(1);
        m_eq.ip = e.text(2).trimmed();
        m_eq.porta = e.text(3);
        m_eq.tipo = e.value(4).toInt();
        m_eq.horarioLivre = e.text(5);
        m_eq.virtualAutom = e.text(6);
    }
    emit sinalTerminal(QStringLiteral("%1 - %2 (%3)  IP %4  Porta %5  Hr Livre : %6")
                           .arg(m_eq.id)
                           .arg(m_eq.descricao)
                           .arg(m_eq.tipo)
                           .arg(m_eq.ip, m_eq.porta, m_eq.horarioLivre));
    // The column of the make's event port is one of the profile's fixed names.
    SqlQuery p(m_db);
    if (!p.exec(QStringLiteral("SELECT CD_USUARIO_WEB_EQUIP_PAR, DS_DIR_FOTOS_PES_PAR, CD_IP_SERVIDOR_PAR, ")
                + m_perfil.colunaPorta + QStringLiteral(" FROM PARAMETROS"))
        || !p.next()) {
        p.logFailure(m_perfil.programa, QStringLiteral("pASbt6"));
        return false;
    }
    m_eq.usuarioWeb = p.text(0);
    m_eq.pastaFotosBanco = p.text(1);
    m_eq.ipServidor = p.text(2).trimmed();
    m_eq.portaEvento = p.text(3).trimmed();
    m_eq.senhaWeb = lerSenhaParametro(m_db, SenhaPar::WebEquip);
    return true;
}

void CargaFrame::procurarComPing(const QStringList &ips, qsizetype pos, std::function<void(qsizetype)> feito)
{
    if (pos >= ips.size()) {
        feito(-1);
        return;
    }
    if (!m_perfil.ping) {
        feito(pos);
        return;
    }
    const quint64 g = ++m_geracaoPing;
    QPointer<CargaFrame> self(this);
    m_ping(ips.at(pos), this, [self, g, ips, pos, feito](bool ok) {
        if (!self || g != self->m_geracaoPing)
            return;
        if (ok)
            feito(pos);
        else
            self->procurarComPing(ips, pos + 1, feito);   // skipped silently; its rows wait for the next load
    });
}

void CargaFrame::iniciarCadeia()
{
    emit cancelarEncerramento();
    if (m_cadeia)
        m_cadeia->iniciarCadeia();
}

// ---- Set-up mode -----------------------------------------------------------------------------

void CargaFrame::Validar_Executar_Equipamentos_SetUP()
{
    SqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT E.ID_CODIGO_EQP, E.DS_EQUIPAMENTO_EQP, E.CD_IP_EQP, E.CD_PORTA_EQP, "
                               "E.ID_CODIGO_EQT_EQP, E.IC_HORARIO_LIVRE_EQP FROM EQUIPAMENTOS E "
                               "JOIN EQUIPAMENTO_TIPOS T ON T.ID_CODIGO_EQT = E.ID_CODIGO_EQT_EQP "
                               "WHERE E.CD_STATUS_EQP = 'ATIVO' AND E.IC_HABILITADO_EQP = 'True' "
                               "AND T.ID_CODIGO_CTL_EQT = ?")
                    + condicaoIpNotin(QStringLiteral("E")),
                {m_perfil.familia})) {
        q.logFailure(m_perfil.programa, QStringLiteral("rt65t4"));
        m_falhou = true;
        return;   // the watchdog ends the program
    }
    m_terminais.clear();
    while (q.next()) {
        TerminalCarga t;
        t.id = q.value(0).toLongLong();
        t.descricao = q.text(1);
        t.ip = q.text(2).trimmed();
        t.porta = q.text(3);
        m_terminais.append(t);
    }
    m_posTerminal = 0;
    if (m_terminais.isEmpty() && m_cadeia && m_cadeia->semTerminais())
        return;
    if (m_terminais.isEmpty()) {
        timerComando.stop();
        showStatus(QStringLiteral("Não existe SetUp de Equipamentos para serem Atualizados!"));
        encerrar(m_t.encerrarMs);
        return;
    }
    memo(kSeparador);
    memo(QStringLiteral("// Atualização do SetUp de equipamentos iniciada"));
    memo(QStringLiteral("// Existem %1 registros para serem atualizados").arg(m_terminais.size()));
    memo(kSeparador);
    abrirTerminalSetup(true);
}

void CargaFrame::proximoSetup()
{
    abrirTerminalSetup(false);
}

void CargaFrame::abrirTerminalSetup(bool primeiro)
{
    QStringList ips;
    for (const TerminalCarga &t : std::as_const(m_terminais))
        ips << t.ip;
    procurarComPing(ips, primeiro ? 0 : m_posTerminal + 1, [this, primeiro](qsizetype i) {
        if (i < 0 && primeiro) {
            timerComando.stop();
            showStatus(QStringLiteral("Não existe SetUp de Equipamentos para serem Atualizados!"));
            encerrar(m_t.encerrarMs);
            return;
        }
        if (i < 0) {
            m_posTerminal = m_terminais.size();
            tmAtivaEnvioPessoa.start();
            return;
        }
        m_posTerminal = i;
        if (!Request_Equip_Inf(m_terminais.at(i).id)) {
            m_falhou = true;
            if (primeiro)
                showStatus(QStringLiteral("Erro na atualização de Equipamentos!"));
            encerrar(primeiro ? m_t.encerrarMs : 0);
            return;
        }
        if (!primeiro) {
            showStatus(QStringLiteral("Atualizando SetUp Eqpto ") + m_eq.descricao + QStringLiteral(" IP ") + m_eq.ip);
            memo(QStringLiteral("Porta ") + m_eq.porta);
        }
        tmExecutarSolicitacao.start();
    });
}

// ---- Mode PESSOA ----------------------------------------------------------------------------

void CargaFrame::Validar_Executar_Atualizacao_Pessoa()
{
    SqlQuery q(m_db);
    if (!q.exec(QStringLiteral(
                    "SELECT D.ID_CODIGO_DDE, D.ID_CODIGO_EQP_DDE, D.IC_EXCLUSAO_DDE, D.IC_INCLUSAO_DDE, P.ID_CODIGO_PES, "
                    "P.NM_PESSOA_PES, P.DT_VALIDADE_DE_PES, P.DT_VALIDADE_ATE_PES, E.IC_VIRTUAL_AUTOM_EQP, E.CD_IP_EQP, "
                    "E.IC_HORARIO_LIVRE_EQP, P.ID_CODIGO_GRH_PES FROM DISTRIBUICAO_DISP_EQUIP D "
                    "JOIN DISPOSITIVOS S ON S.ID_CODIGO_DSP = D.ID_CODIGO_DSP_DDE "
                    "JOIN DISPOSITIVO_TIPOS DT ON DT.ID_CODIGO_DPT = S.ID_CODIGO_DPT_DSP "
                    "JOIN EQUIPAMENTOS E ON E.ID_CODIGO_EQP = D.ID_CODIGO_EQP_DDE AND E.IC_HABILITADO_EQP = 'True' "
                    "JOIN EQUIPAMENTO_TIPOS T ON T.ID_CODIGO_EQT = E.ID_CODIGO_EQT_EQP AND T.ID_CODIGO_CTL_EQT = ? "
                    "JOIN PESSOA P ON P.ID_CODIGO_PES = S.ID_CODIGO_PES_DSP "
                    "WHERE D.CD_STATUS_DDE = 'ATIVO'")
                    + condicaoIpNotin(QStringLiteral("E"))
                    + (m_perfil.pessoasPorTerminal ? QStringLiteral(" ORDER BY D.ID_CODIGO_EQP_DDE, S.ID_CODIGO_PES_DSP, D.ID_CODIGO_DDE")
                                                   : QStringLiteral(" ORDER BY S.ID_CODIGO_PES_DSP, D.ID_CODIGO_DDE")),
                {m_perfil.familia})) {
        q.logFailure(m_perfil.programa, QStringLiteral("Nhrbt4"));
        m_falhou = true;
        return;
    }
    m_pessoas.clear();
    while (q.next()) {
        LinhaPessoa l;
        l.dde = q.value(0).toLongLong();
        l.equipamento = q.value(1).toLongLong();
        l.exclusao = q.text(2);
        l.inclusao = q.text(3);
        l.pessoa = q.value(4).toLongLong();
        l.nome = q.text(5);
        l.de = q.value(6);
        l.ate = q.value(7);
        l.virtualAutom = q.text(8);
        l.ip = q.text(9).trimmed();
        l.horarioLivre = q.text(10);
        l.grupo = q.value(11).toLongLong();
        m_pessoas.append(l);
    }
    m_posPessoa = 0;
    if (m_pessoas.isEmpty()) {
        timerComando.stop();
        showStatus(QStringLiteral("Não existe pessoas para Atualizar!"));
        encerrar(m_t.encerrarMs);
        return;
    }
    memo(kSeparador);
    memo(QStringLiteral("// Atualização PESSOA iniciada"));
    memo(QStringLiteral("// Existem %1 registros para serem atualizados").arg(m_pessoas.size()));
    memo(kSeparador);
    emit progresso(0, int(m_pessoas.size()));
    abrirLinhaPessoa(true);
}

bool CargaFrame::proximaPessoa()
{
    if (m_modo != kPessoa)
        return false;
    if (m_posPessoa + 1 >= m_pessoas.size()) {
        fimPessoas();
        return false;
    }
    abrirLinhaPessoa(false);
    return true;
}

void CargaFrame::fimPessoas()
{
    m_posPessoa = m_pessoas.size();
    timerComando.stop();
    emit progresso(int(m_pessoas.size()), int(m_pessoas.size()));
    encerrar(m_t.encerrarMs);
}

void CargaFrame::abrirLinhaPessoa(bool primeira)
{
    QStringList ips;
    for (const LinhaPessoa &l : std::as_const(m_pessoas))
        ips << l.ip;
    procurarComPing(ips, primeira ? 0 : m_posPessoa + 1, [this, primeira](qsizetype i) {
        if (i < 0 && primeira) {
            timerComando.stop();
            showStatus(QStringLiteral("Não existe SetUp de Equipamentos para serem Atualizados!"));
            encerrar(m_t.encerrarMs);
            return;
        }
        if (i < 0) {
            fimPessoas();
            return;
        }
        m_posPessoa = i;
        if (!Request_Equip_Inf(m_pessoas.at(i).equipamento)) {
            m_falhou = true;
            if (primeira)
                showStatus(QStringLiteral("Erro na atualização de Pessoa do Equipamento %1!").arg(m_pessoas.at(i).equipamento));
            encerrar(m_t.encerrarMs);
            return;
        }
        showStatus(QStringLiteral("Atualizando Eqpto ") + m_eq.descricao + QStringLiteral(" IP ") + m_eq.ip);
        memo(QStringLiteral("Porta ") + m_eq.porta);
        emit progresso(int(m_posPessoa), int(m_pessoas.size()));
        tmExecutarSolicitacao.start();
    });
}

// ---- Mode HORARIO ---------------------------------------------------------------------------

void CargaFrame::Validar_Executar_Atualizacao_Horarios()
{
    const qint64 id = m_msg.idEquipamento();
    SqlQuery e(m_db);
    if (!e.exec(QStringLiteral("SELECT IC_HORARIO_LIVRE_EQP FROM EQUIPAMENTOS WHERE ID_CODIGO_EQP = ? "
                               "AND CD_STATUS_EQP = 'ATIVO'"),
                {id})) {
        e.logFailure(m_perfil.programa, QStringLiteral("LkhgfR"));
        m_falhou = true;
        return;
    }
    if (!e.next()) {
        logar(QStringLiteral("KujGfr"), QStringLiteral("Não foi localizado o equipamento ID = ") + m_msg.id_equipo, false,
              false);
        m_falhou = true;
        return;
    }
    const QString livre = e.text(0);
    SqlQuery q(m_db);
    if (!q.exec(QStringLiteral(
                    "SELECT E.ID_CODIGO_EQP, E.CD_IP_EQP, E.CD_PORTA_EQP, G.ID_CODIGO_GRH, G.DS_GRUPO_HORARIO_GRH, "
                    "H.DS_HORARIO_HOR, H.HR_INICIO_HOR, H.HR_FIM_HOR, H.IC_SEG_HOR, H.IC_TER_HOR, H.IC_QUA_HOR, "
                    "H.IC_QUI_HOR, H.IC_SEX_HOR, H.IC_SAB_HOR, H.IC_DOM_HOR FROM EQUIPAMENTOS E "
                    "JOIN EQUIPAMENTO_TIPOS T ON T.ID_CODIGO_EQT = E.ID_CODIGO_EQT_EQP AND T.ID_CODIGO_CTL_EQT = ? "
                    "AND T.CD_STATUS_EQT = 'ATIVO' "
                    "JOIN GRUPO_HORARIO_EQUIPAMENTOS GHE ON GHE.ID_CODIGO_EQP_GHE = E.ID_CODIGO_EQP "
                    "AND GHE.CD_STATUS_GHE = 'ATIVO' "
                    "JOIN GRUPO_HORARIOS G ON G.ID_CODIGO_GRH = GHE.ID_CODIGO_GRH_GHE AND G.CD_STATUS_GRH = 'ATIVO' "
                    "JOIN GRUPO_HORARIO_EQUIPAMENTO_HORARIOS GEH ON GEH.ID_CODIGO_GHE_GEH = GHE.ID_CODIGO_GHE "
                    "AND GEH.CD_STATUS_GEH = 'ATIVO' "
                    "JOIN HORARIOS H ON H.ID_CODIGO_HOR = GEH.ID_CODIGO_HOR_GEH "
                    "WHERE E.ID_CODIGO_EQP = ? AND E.CD_STATUS_EQP = 'ATIVO' AND E.IC_HABILITADO_EQP = 'True' "
                    "ORDER BY G.ID_CODIGO_GRH, H.ID_CODIGO_HOR"),
                {m_perfil.familia, id})) {
        q.logFailure(m_perfil.programa, QStringLiteral("j2YD#@"));
        m_falhou = true;
        return;
    }
    m_horarios.clear();
    auto hora = [](const QVariant &v) {
        const QTime t = v.metaType().id() == QMetaType::QTime ? v.toTime() : v.toDateTime().time();
        return (t.isValid() ? t : QTime(0, 0)).toString(QStringLiteral("HH:mm:ss"));
    };
    while (q.next()) {
        LinhaHorario h;
        h.equipamento = q.value(0).toLongLong();
        h.ip = q.text(1).trimmed();
        h.porta = q.text(2);
        h.grupo = q.value(3).toLongLong();
        h.dsGrupo = q.text(4);
        h.dsHorario = q.text(5);
        h.inicio = hora(q.value(6));
        h.fim = hora(q.value(7));
        for (int d = 0; d < 7; ++d)
            h.dias[d] = q.text(8 + d) == QLatin1String("True") || q.text(8 + d) == QLatin1String("S");
        m_horarios.append(h);
    }
    m_posHorario = 0;
    if (m_horarios.isEmpty() && livre != QLatin1String("S")) {
        timerComando.stop();
        showStatus(QStringLiteral("Não existe Horários para Atualizar!"));
        logar(QStringLiteral("jSDE2@"), QStringLiteral("Não existe Horários para Atualizar!"), false, true);
        m_falhou = true;
        encerrar(m_t.encerrarMs);
        return;
    }
    memo(kSeparador);
    memo(QStringLiteral("// Atualização HORARIOS iniciada"));
    memo(QStringLiteral("// Existem %1 registros para serem atualizados").arg(m_horarios.size()));
    memo(kSeparador);
    if (!Request_Equip_Inf(id)) {
        m_falhou = true;
        showStatus(QStringLiteral("Erro na atualização de HORARIOS do Equipamento %1!").arg(id));
        encerrar(m_t.encerrarMs);
        return;
    }
    tmExecutarSolicitacao.start();
}

void CargaFrame::proximoHorario()
{
    // The chain has already taken the rows of its group: the queue stands on the next one.
    if (m_posHorario >= m_horarios.size()) {
        tmAtivaEnvioTotal.start();
        return;
    }
    if (!Request_Equip_Inf(m_horarios.at(m_posHorario).equipamento)) {
        m_falhou = true;
        encerrar(0);
        return;
    }
    showStatus(QStringLiteral("Atualizando HORARIOS Eqpto ") + m_eq.descricao + QStringLiteral(" IP ") + m_eq.ip);
    memo(QStringLiteral("Porta ") + m_eq.porta);
    tmExecutarSolicitacao.start();
}

// ---- Mode TOTAL ------------------------------------------------------------------------------

// The people entitled to the terminal of a full load, a page at a time by id, so that the
// loader's memory does not grow with the people count.
static const QString kSqlTotal = QStringLiteral(
    " FROM PESSOA P "
    "JOIN EQUIPAMENTO_ROTAS ER ON ER.ID_CODIGO_ROT_EQR = P.ID_CODIGO_ROT_PES AND ER.CD_STATUS_EQR = 'ATIVO' "
    "JOIN EQUIPAMENTOS E ON E.ID_CODIGO_EQP = ER.ID_CODIGO_EQP_EQR AND E.IC_HABILITADO_EQP = 'True' "
    "WHERE E.ID_CODIGO_EQP = ? AND P.CD_STATUS_PES = 'ATIVO' "
    // No date means no limit on that side.
    "AND (P.DT_VALIDADE_DE_PES IS NULL OR P.DT_VALIDADE_DE_PES <= NOW()) "
    "AND (P.DT_VALIDADE_ATE_PES IS NULL OR P.DT_VALIDADE_ATE_PES >= NOW())");

bool CargaFrame::lerPaginaTotal()
{
    const qint64 id = m_msg.idEquipamento();
    SqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT DISTINCT P.ID_CODIGO_PES, P.NM_PESSOA_PES, P.ID_CODIGO_GRH_PES, P.DT_VALIDADE_DE_PES, "
                               "P.DT_VALIDADE_ATE_PES, E.IC_VIRTUAL_AUTOM_EQP, E.IC_HORARIO_LIVRE_EQP")
                    + kSqlTotal + QStringLiteral(" AND P.ID_CODIGO_PES > ? ORDER BY P.ID_CODIGO_PES LIMIT %1").arg(qMax(1, m_t.paginaTotal)),
                {id, m_ultimaPessoa})) {
        q.logFailure(m_perfil.programa, QStringLiteral("tdYbt4"));
        return false;
    }
    m_pessoas.clear();
    m_posPessoa = 0;
    while (q.next()) {
        LinhaPessoa l;
        l.equipamento = id;
        l.pessoa = q.value(0).toLongLong();
        l.nome = q.text(1);
        l.grupo = q.value(2).toLongLong();
        l.de = q.value(3);
        l.ate = q.value(4);
        l.virtualAutom = q.text(5);
        l.horarioLivre = q.text(6);
        m_pessoas.append(l);
        m_ultimaPessoa = l.pessoa;
    }
    return true;
}

void CargaFrame::Validar_Executar_Atualizacao_TOTAL()
{
    m_modo = kTotal;
    m_primVez = true;
    const qint64 id = m_msg.idEquipamento();
    if (!m_val->Validacao_Atualiza_Exec_ATUALIZACAO_GERAL(QString::number(id))) {
        timerComando.stop();
        showStatus(QStringLiteral("Nada para Atualizar"));
        encerrar(m_t.esperaMs);
        return;
    }
    m_recargaEmExecucao = true;
    SqlQuery n(m_db);
    m_ultimaPessoa = -1;
    m_feitos = 0;
    const bool contou = n.exec(QStringLiteral("SELECT COUNT(DISTINCT P.ID_CODIGO_PES)") + kSqlTotal, {id}) && n.next();
    if (!contou)
        n.logFailure(m_perfil.programa, QStringLiteral("tdYbt4"));
    if (!contou || !lerPaginaTotal()) {
        m_falhou = true;
        reabrirRecarga();
        encerrar(m_t.encerrarErroMs);
        return;
    }
    m_totalPessoas = n.value(0).toInt();
    if (!Request_Equip_Inf(id)) {
        m_falhou = true;
        showStatus(QStringLiteral("Erro na atualização Total do Equipamento %1!").arg(id));
        reabrirRecarga();
        encerrar(m_t.encerrarMs);
        return;
    }
    if (m_pessoas.isEmpty()) {
        m_cadeia->nadaEntitulado();
        return;
    }
    memo(kSeparador);
    memo(QStringLiteral("// Atualização TOTAL iniciada"));
    memo(kSeparador);
    emit progresso(0, m_totalPessoas);
    tmExecutarSolicitacao.start();
}

bool CargaFrame::proximoTotal()
{
    if (m_modo != kTotal)
        return false;
    bool lida = true;
    auto avancar = [&] {
        ++m_posPessoa;
        ++m_feitos;
        if (m_posPessoa >= m_pessoas.size())
            lida = lerPaginaTotal();
    };
    avancar();
    // This make tests the entitlement while stepping the queue.
    while (lida && m_perfil.entitulaAoAvancar && m_posPessoa < m_pessoas.size()
           && !entitulada(m_pessoas.at(m_posPessoa).pessoa))
        avancar();
    emit progresso(qMin(m_feitos, m_totalPessoas), m_totalPessoas);
    if (!lida) {
        m_falhou = true;
        timerComando.stop();
        reabrirRecarga();
        encerrar(m_t.encerrarErroMs);
        return false;
    }
    if (m_posPessoa >= m_pessoas.size()) {
        timerComando.stop();
        encerrar(m_t.encerrarMs);
        fecharRecarga();
        return false;
    }
    tmExecutarSolicitacao.start();
    return true;
}

bool CargaFrame::fecharRecarga()
{
    if (m_incompleto) {
        logar(QStringLiteral("CgInc1"),
              QStringLiteral("Carga total do equipamento ") + m_eq.descricao
                  + QStringLiteral(" não concluída: o equipamento não ficou com o que deve ter"),
              true, true);
        m_falhou = true;
        reabrirRecarga();
        return false;
    }
    const bool ok = m_val->Validacao_Finalizar_Exec_ATUALIZACAO_GERAL(QString::number(m_msg.idEquipamento()),
                                                                     QStringLiteral("INATIVO"), QStringLiteral("F"));
    m_recargaEmExecucao = false;
    if (!ok) {
        m_falhou = true;
        logar(QStringLiteral("CgFim1"), QStringLiteral("Grava em atualizaçao total que foi concluida"), true, true);
    }
    return ok;
}

void CargaFrame::interromper(const QString &motivo)
{
    timerComando.stop();
    if (m_cadeia)
        m_cadeia->abortar();
    m_falhou = true;
    logar(QStringLiteral("CgPai1"), motivo + QStringLiteral(" modo ") + m_modo, true, false);
    if (m_recargaEmExecucao)
        reabrirRecarga();
    encerrar(0);
}

void CargaFrame::reabrirRecarga()
{
    m_val->Validacao_Finalizar_Exec_ATUALIZACAO_GERAL(QString::number(m_msg.idEquipamento()), QStringLiteral("ATIVO"),
                                                      QStringLiteral("N"));
    m_recargaEmExecucao = false;
}

// ---- Request cycle ---------------------------------------------------------------------------

void CargaFrame::armarTimeout()
{
    timerComando.start(m_t.timeoutMs);
}

void CargaFrame::desarmarTimeout()
{
    timerComando.stop();
}

void CargaFrame::pausaPessoa(std::function<void()> f)
{
    m_depoisPausa = std::move(f);
    tmPausaPessoa.start();
}

void CargaFrame::mostrarRequisicao(const QString &metodo, const QString &url, const QByteArray &corpo, int passo,
                                   const QString &tipo)
{
    emit requisicao(metodo, tipo, url, corpoParaLog(corpo), passo);
    m_ultimaUrl = url;
    m_ultimoCorpo = corpo;
    // The body is shortened: a person's photo never reaches the memo.
    memo(metodo + QLatin1Char(' ') + url + QStringLiteral("  ") + m_perfil.nomeIndice + QStringLiteral(" = ")
         + QString::number(passo) + QStringLiteral("  ") + corpoParaLog(corpo));
}

void CargaFrame::deadEnd(const QString &texto)
{
    // No step follows this answer: the loader closes as after a transport error, so that an
    // open person load never blocks the next one, and a full load's request opens again.
    m_falhou = true;
    logar(QStringLiteral("CgFim2"), texto + QStringLiteral(" modo ") + m_modo + QStringLiteral(" equipamento ")
                                        + m_eq.descricao,
          true, false);
    if (m_modo == kTotal || m_modo == kLimpa)
        reabrirRecarga();
    encerrar(m_t.encerrarErroMs);
}

void CargaFrame::requestDone(const RespostaHttp &r)
{
    timerComando.stop();
    if (!r.ok() && m_cadeia && m_cadeia->aposFalha(r))
        return;
    if (r.erroTransporte) {
        showStatus(QStringLiteral("Post falhou com o erro #%1").arg(r.codigoErro));
        m_falhou = true;
        if (emSetup()) {
            proximoSetup();
            return;
        }
        if (m_modo == kPessoa && m_posPessoa + 1 < m_pessoas.size()) {
            proximaPessoa();
            return;
        }
        deadEnd(QStringLiteral("Post falhou com o erro #%1 %2").arg(r.codigoErro).arg(r.textoErro));
        return;
    }
    showStatus(QStringLiteral("Post Return Code : %1 %2").arg(r.status).arg(r.razao));
    if (r.ok()) {
        memo(QStringLiteral("Post was OK. Response was:"));
        memo(corpoParaLog(r.corpo, 400));
        if (m_cadeia)
            m_cadeia->passo(r);
        return;
    }
    if (r.status == 500)
        emit vermelho();
    if (emSetup()) {
        // One terminal that refuses a set-up request fails alone: the others are set up and
        // the person load goes on.
        m_falhou = true;
        logar(QStringLiteral("CgSet4"),
              QStringLiteral("SetUp do equipamento ") + m_eq.descricao + QStringLiteral(" falhou: passo %1 status %2 ")
                                                                            .arg(r.passo)
                                                                            .arg(r.status)
                  + m_ultimaUrl + QStringLiteral(" resposta : ") + corpoParaLog(r.corpo),
              true, true);
        proximoSetup();
        return;
    }
    if (r.status == 400 && (m_modo == kPessoa || (m_modo == kTotal && !m_pessoas.isEmpty()))) {
        // A full load whose terminal was not emptied yet cannot end as done.
        if (m_modo == kTotal && m_primVez)
            m_incompleto = true;
        const qint64 pessoa = m_modo == kPessoa ? pessoaAtual().pessoa : m_pessoas.value(m_posPessoa).pessoa;
        // The request is told by its kind and the terminal's answer: its body may carry a
        // name or a fingerprint template.
        const QString pedido = QStringLiteral("Erro Status Code : %1 CONST %2 = %3 URL : ")
                                   .arg(r.status)
                                   .arg(m_perfil.nomeIndice)
                                   .arg(r.passo)
            + m_ultimaUrl + QStringLiteral(" resposta : ") + corpoParaLog(r.corpo);
        m_falhou = true;
        if (r.passo == m_perfil.passoFace && m_cadeia && m_cadeia->faceEmVoo()) {
            // The person is not on the terminal as she should be: her row stays open for the
            // next load, and a full load's request too.
            gravarFotoRecusada(pessoa, QStringLiteral("S"));
            if (m_modo == kTotal)
                m_incompleto = true;
            if (!m_perfil.codigo400.isEmpty())
                logar(m_perfil.codigo400, QStringLiteral("Foto da pessoa %1 recusada pelo equipamento ").arg(pessoa)
                                              + m_eq.descricao + QStringLiteral(": ") + pedido,
                      true, true, true);
        } else if (!m_perfil.codigo400.isEmpty()) {
            logar(m_perfil.codigo400, pedido, true, true, true);
        }
        const bool moveu = m_modo == kPessoa ? proximaPessoa() : proximoTotal();
        if (moveu)
            return;
        showStatus(QStringLiteral("Post falhou!!!"));
        return;
    }
    showStatus(QStringLiteral("Post falhou!!!"));
    if (r.json() && !r.corpo.isEmpty())
        memo(QStringLiteral("Erro ") + m_perfil.nomeIndice + QStringLiteral(" : %1 ").arg(r.passo) + corpoParaLog(r.corpo, 400));
    deadEnd(r.status == 200 ? QStringLiteral("Resposta sem conteúdo") : QStringLiteral("Post falhou status %1").arg(r.status));
}

void CargaFrame::timerComandoTimer()
{
    timerComando.stop();
    if (m_cadeia)
        m_cadeia->abortar();   // its late answer is ignored
    tmPausaPessoa.stop();
    m_depoisPausa = nullptr;
    showStatus(QStringLiteral("TIMEOUT!"));
    logar(m_perfil.codigoTimeout,
          QStringLiteral("Time Out de Atualização ") + m_modo + QStringLiteral(" equipamento ") + m_eq.descricao
              + QLatin1Char('!'),
          true, false, true);
    if (m_cadeia && m_cadeia->aposTimeout())
        return;
    m_falhou = true;
    if (m_modo == kTotal || m_modo == kLimpa) {
        reabrirRecarga();
        encerrar(m_t.esperaMs);
        return;
    }
    if (emSetup()) {
        proximoSetup();   // this terminal failed; the others are still set up
        return;
    }
    if (m_modo == kPessoa) {
        if (m_posPessoa + 1 >= m_pessoas.size()) {
            encerrar(m_t.esperaMs);
            return;
        }
        proximaPessoa();
        return;
    }
    encerrar(m_t.encerrarErroMs);
}

// ---- Write-back ------------------------------------------------------------------------------

void CargaFrame::escreverE()
{
    if (m_modo != kPessoa || m_posPessoa >= m_pessoas.size())
        return;
    LinhaPessoa &l = m_pessoas[m_posPessoa];
    if (Atualizar_DISTRIBUICAO_DISP_EQUIP(m_db, m_perfil.programa, l.dde, l.exclusao, QStringLiteral("N")))
        l.exclusao = QStringLiteral("N");   // a second call changes nothing more
}

void CargaFrame::escreverI()
{
    if (m_modo != kPessoa || m_posPessoa >= m_pessoas.size())
        return;
    LinhaPessoa &l = m_pessoas[m_posPessoa];
    if (Atualizar_DISTRIBUICAO_DISP_EQUIP(m_db, m_perfil.programa, l.dde, QStringLiteral("N"), l.inclusao))
        l.inclusao = QStringLiteral("N");
}

void CargaFrame::gravarFotoRecusada(qint64 pessoa, const QString &valor)
{
    Gravar_Foto_Recusada(m_db, m_perfil.programa, pessoa, valor);
}

void CargaFrame::limparDistribuicao()
{
    m_val->Validacao_Limpar_DISTRIBUICAO_DISP_EQUIP(m_perfil.programa, QString::number(m_eq.id));
}

// ---- Person lookups --------------------------------------------------------------------------

QString CargaFrame::Verificar_Cartao(qint64 pessoa, const QString &virtualAutom)
{
    if (virtualAutom == QLatin1String("S"))
        return QString::number(pessoa);
    SqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT CD_DISPOSITIVO_DSP FROM DISPOSITIVOS WHERE ID_CODIGO_PES_DSP = ? "
                               "AND ID_CODIGO_DPT_DSP = 9 AND CD_STATUS_DSP = 'ATIVO'"),
                {pessoa})) {
        q.logFailure(m_perfil.programa, QStringLiteral("Iuhr%4"), cm_S_Alerta_verm);
        return QString();
    }
    const int n = q.countRows();
    if (n > 1) {
        logar(QStringLiteral("PvFQA#"),
              QStringLiteral("Existem %1 cadastrados para a pessoa %2 é permitido apenas 1 por pessoa!").arg(n).arg(pessoa),
              true, true);
        return QString();
    }
    return n == 1 && q.next() ? q.text(0).trimmed() : QString();
}

QList<Digital> CargaFrame::Pegar_Templates(qint64 pessoa)
{
    QList<Digital> out;
    if (m_perfil.tipoDigital <= 0)
        return out;
    SqlQuery c(m_db);
    if (!c.exec(QStringLiteral("SELECT ID_CODIGO_DSP FROM DISPOSITIVOS WHERE ID_CODIGO_PES_DSP = ? "
                               "AND ID_CODIGO_DPT_DSP = ? AND CD_STATUS_DSP = 'ATIVO'"),
                {pessoa, m_perfil.tipoDigital})) {
        c.logFailure(m_perfil.programa, QStringLiteral("rEWE84"));
        return out;
    }
    if (c.countRows() == 0)
        return out;
    SqlQuery t(m_db);
    if (!t.exec(QStringLiteral("SELECT NR_FINGER_BHK, CD_TEMPLATE_BHK, IC_PANICO_BHK FROM BIO_HIKVISION "
                               "WHERE ID_CODIGO_BHK = ? ORDER BY NR_FINGER_BHK"),
                {pessoa})) {
        t.logFailure(m_perfil.programa, QStringLiteral("rtFDF4"));
        return out;
    }
    while (t.next())
        out.append(Digital{t.value(0).toInt(), QString::fromUtf8(t.value(1).toByteArray()), t.text(2) == QLatin1String("S")});
    return out;
}

bool CargaFrame::Verifica_Facial_Ativa(qint64 pessoa)
{
    SqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT ID_CODIGO_DSP FROM DISPOSITIVOS WHERE ID_CODIGO_PES_DSP = ? "
                               "AND ID_CODIGO_DPT_DSP = 2 AND CD_STATUS_DSP = 'ATIVO'"),
                {pessoa})) {
        q.logFailure(m_perfil.programa, QStringLiteral("Nhwer4"));
        return false;
    }
    return q.countRows() > 0;
}

bool CargaFrame::entitulada(qint64 pessoa)
{
    return m_val->Validacao_Existe_Dispositivos_Rota_Pes(QString::number(pessoa), QString::number(m_eq.id),
                                                         QString::number(m_perfil.tipoEquipamento), m_eq.pastaFotosBanco);
}

QPair<QDateTime, QDateTime> CargaFrame::validade(const LinhaPessoa &p)
{
    auto ler = [](const QVariant &v) {
        if (v.isNull())
            return QDateTime();
        if (v.metaType().id() == QMetaType::QDate)
            return QDateTime(v.toDate(), QTime(0, 0));
        return v.toDateTime();
    };
    QDateTime de = ler(p.de), ate = ler(p.ate);
    const QString quem = QString::number(p.pessoa) + QLatin1Char(' ') + p.nome;
    if (p.de.isNull()) {
        de = kInicioMinimo;
    } else if (!de.isValid()) {
        logar(QStringLiteral("jdgw8#"), QStringLiteral("Data de Inicio de Validade Invalida da Pessoa = ") + quem, false, false);
        de = kInicioMinimo;
    } else if (de < kInicioMinimo) {
        logar(QStringLiteral("hfgrtd"), QStringLiteral("Data de Inicio de Validade Invalida da Pessoa = ") + quem, false, false);
    }
    if (p.ate.isNull()) {
        ate = kFimMaximo;
    } else if (!ate.isValid()) {
        logar(QStringLiteral("jdas23"), QStringLiteral("Data de Fim de Validade Invalida da Pessoa = ") + quem, false, false);
        ate = kFimMaximo;
    } else if (ate > kFimMaximo) {
        logar(QStringLiteral("fgr237"),
              QStringLiteral("Data de Fim de Validade Invalida da Pessoa = ") + quem + QStringLiteral(" no maximo 31/12/2035"),
              false, false);
    }
    return {de, ate};
}

QByteArray CargaFrame::lerFoto(qint64 pessoa, bool *existe)
{
    QFile f(m_eq.pastaFotos() + QString::number(pessoa) + QStringLiteral(".jpg"));
    *existe = f.exists();
    if (!*existe)
        return QByteArray();
    if (!f.open(QIODevice::ReadOnly)) {
        *existe = false;
        showStatus(QStringLiteral("Erro ") + f.errorString() + QStringLiteral(" index --> %1 Pessoa =  %2")
                                                             .arg(m_perfil.passoFace)
                                                             .arg(pessoa));
        return QByteArray();
    }
    return f.readAll();
}

// ---- The program -----------------------------------------------------------------------------

VigiaMonitor::VigiaMonitor(const QString &pid, std::function<void()> aoEncerrar, int intervaloMs)
    : m_aoEncerrar(std::move(aoEncerrar))
{
    bool ok = false;
    m_pid = pid.trimmed().toLongLong(&ok);
    if (!ok || m_pid <= 1)
        return;   // not started by a monitor
#ifdef SYS_pidfd_open
    const int fd = int(::syscall(SYS_pidfd_open, pid_t(m_pid), 0));
    if (fd >= 0) {
        // Readable once the process has ended: no polling.
        m_pidfd = fd;
        m_notificador = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(m_notificador.get(), &QSocketNotifier::activated, m_notificador.get(), [this] { encerrou(); });
        return;
    }
#endif
    if (!vivo()) {
        QMetaObject::invokeMethod(qApp, [this] { encerrou(); }, Qt::QueuedConnection);
        return;
    }
    m_timer.setInterval(intervaloMs);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
        if (!vivo())
            encerrou();
    });
    m_timer.start();
}

VigiaMonitor::~VigiaMonitor()
{
    m_notificador.reset();
    if (m_pidfd >= 0)
        ::close(m_pidfd);
}

bool VigiaMonitor::vivo() const
{
    return ::kill(pid_t(m_pid), 0) == 0 || errno == EPERM;
}

void VigiaMonitor::encerrou()
{
    if (m_feito)
        return;
    m_feito = true;
    m_timer.stop();
    if (m_notificador)
        m_notificador->setEnabled(false);
    if (m_aoEncerrar)
        m_aoEncerrar();
}

int executarCarga(int argc, char *argv[], const PerfilCarga &perfil,
                  const std::function<std::unique_ptr<QObject>(CargaFrame &)> &fabrica,
                  const std::function<void(LoaderJanela &, QObject &)> &montarJanela)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // Nobody is in front of a loader: nothing may wait on a message box.
    Mensagens::setMode(MessageMode::Unattended);
    const QStringList args = QApplication::arguments();
    if (args.size() < 2)
        return 0;
    // The scheduler may hand a long start message over in parts; nothing of it is cut.
    const QString argumento = perfil.juntarArgumentos ? args.mid(1).join(QString()) : args.at(1);
    const VelmorConfig cfg = readVelmorConfig(perfil.configNaPastaDoPrograma ? ConfigLocation::BesideProgram
                                                                              : ConfigLocation::InstallFolder);
    AppLog::setHabMensagens(cfg.HabMensagens);
    AppLog::start(QDate::currentDate(), cfg.HabMensagens);

    int codigo = 0;
    const QString conexao = QStringLiteral("carga");
    {
        QSqlDatabase db = odbcConnection(conexao);
        if (!abrirConexaoCarga(db, !perfil.configNaPastaDoPrograma, perfil.programa))
            return kExitStartupFailure;
        CargaFrame frame(db, perfil, argumento, CargaFrame::Tempos());
        std::unique_ptr<QObject> marca = fabrica(frame);
        LoaderJanela janela(perfil.captionDesenho, QSize(460, 141), perfil.expandida);
        QObject::connect(&frame, &CargaFrame::status, &janela, &LoaderJanela::showStatus);
        QObject::connect(&frame, &CargaFrame::sinalMemo, &janela, &LoaderJanela::adicionarMemo);
        QObject::connect(&frame, &CargaFrame::sinalLimparMemo, janela.DisplayMemo, &QPlainTextEdit::clear);
        QObject::connect(&frame, &CargaFrame::caption, &janela, &QWidget::setWindowTitle);
        QObject::connect(&frame, &CargaFrame::posicao, &janela, [&janela](int topo) { janela.move(0, topo); });
        QObject::connect(&frame, &CargaFrame::sinalTerminal, &janela, &LoaderJanela::mostrarTerminal);
        QObject::connect(&frame, &CargaFrame::progresso, &janela, &LoaderJanela::progresso);
        QObject::connect(&frame, &CargaFrame::vermelho, &janela, &LoaderJanela::vermelho);
        QObject::connect(&frame, &CargaFrame::encerrarEm, &janela, &LoaderJanela::encerrarEm);
        QObject::connect(&frame, &CargaFrame::cancelarEncerramento, &janela,
                         [&janela] { janela.tmPausaParaEncerrar.stop(); });
        QObject::connect(&janela, &LoaderJanela::fechada, &app, &QApplication::quit, Qt::QueuedConnection);
        // The last request: method, content kind, URL, step and the start of its body.
        auto *lbRequisicao = new QLabel(&janela);
        auto *lbVersao = new QLabel(QStringLiteral(" Carga- v1.0"), &janela);
        janela.adicionarFaixa(lbRequisicao);
        janela.adicionarFaixa(lbVersao);
        QObject::connect(&frame, &CargaFrame::requisicao, lbRequisicao,
                         [lbRequisicao, &perfil](const QString &metodo, const QString &tipo, const QString &url,
                                                 const QString &corpo, int passo) {
                             lbRequisicao->setText(QStringLiteral("%1  %2  %3  %4 = %5\n%6")
                                                       .arg(metodo, tipo, url, perfil.nomeIndice)
                                                       .arg(passo)
                                                       .arg(corpo));
                         });
        if (montarJanela)
            montarJanela(janela, *marca);
        janela.adicionarMemo(argumento);
        janela.show();
        VigiaMonitor vigia(qEnvironmentVariable(kVariavelMonitor),
                           [&frame] { frame.interromper(QStringLiteral("Monitor encerrado: carga interrompida")); });
        frame.iniciar();
        app.exec();
        codigo = frame.codigoSaida();
        marca.reset();
    }
    QSqlDatabase::removeDatabase(conexao);
    return codigo;
}

} // namespace velmor::carga
