#include "OnLinePanel.h"

#include "Db.h"
#include "FuncoesRede.h"
#include "GravaLog.h"
#include "Json.h"
#include "Mensagem.h"
#include "MonitorInstance.h"
#include "Paths.h"

#include <QProcess>
#include <QSqlDatabase>

namespace velmor::online {

namespace {
const QString kPrograma = QStringLiteral("PingEquipamentos");
}

OnLinePanel::OnLinePanel(const PanelSettings &settings, QObject *parent)
    : QObject(parent), m_s(settings), m_state(settings.onlineState ? settings.onlineState : &OnLineState::instance())
{
    if (!m_s.startMonitor)
        m_s.startMonitor = [] { return QProcess::startDetached(programPath(QStringLiteral("Velmor_Monitor")), {}); };
    if (!m_s.killMonitor)
        m_s.killMonitor = [](QString *erro) { return online::killMonitor(erro); };
    if (!m_s.heartbeatRunning)
        m_s.heartbeatRunning = [] { return IsProcessRunningEXE(QStringLiteral("HeartbeatWatch")); };
    m_tmCriaPing.setInterval(m_s.roundMs);
    connect(&m_tmCriaPing, &QTimer::timeout, this, &OnLinePanel::rodada);
    m_tmCriaPing.start();
}

bool OnLinePanel::criarEntradas()
{
    if (m_criadas) {
        m_criadas = false;
        m_state->reset({}, false);
        return true;
    }
    const QSqlDatabase db = QSqlDatabase::database(m_s.connectionName, false);
    SqlQuery q(db);
    const QString sql = QStringLiteral(
        "SELECT ID_CODIGO_EQP, DS_EQUIPAMENTO_EQP, ID_CODIGO_EQT, CD_IP_EQP, CD_PORTA_EQP, ID_CODIGO_CTL_EQT "
        "FROM EQUIPAMENTOS INNER JOIN EQUIPAMENTO_TIPOS ON ID_CODIGO_EQT = ID_CODIGO_EQT_EQP "
        "WHERE IC_HABILITADO_EQP = \"True\" AND CD_STATUS_EQP = \"ATIVO\" AND CD_STATUS_EQT = \"ATIVO\" "
        "AND TP_COMUNICAO_EQT = \"IP\"");
    if (!q.exec(sql)) {
        ShowMessage(QStringLiteral("Erro Sql") + QLatin1Char('\r') + sql);
        return false;
    }
    QList<OnLineState::Entrada> entradas{ OnLineState::Entrada{} };
    while (q.next())
        entradas.append({ q.text(QStringLiteral("CD_IP_EQP")).trimmed(), kCorNenhuma,
                          q.text(QStringLiteral("ID_CODIGO_EQP")), q.text(QStringLiteral("DS_EQUIPAMENTO_EQP")) });
    SqlQuery p(db);
    const QString sqlPar = QStringLiteral("SELECT CD_IP_SERVIDOR_PAR, CD_PORTA_SERVIDOR_PAR FROM PARAMETROS");
    bool servidor = false;
    if (!p.exec(sqlPar)) {
        ShowMessage(QStringLiteral("Erro Sql") + QLatin1Char('\r') + sqlPar);
    } else if (p.next()) {
        const QString porta = p.text(1).trimmed();
        if (!porta.isEmpty()) {
            servidor = true;
            entradas[0] = { p.text(0).trimmed() + QLatin1Char(':') + porta, kCorNenhuma, porta, QString() };
        }
    }
    m_state->reset(entradas, servidor);
    m_criadas = true;
    return true;
}

void OnLinePanel::rodada()
{
    if (!m_criadas)
        return;
    emit rodadaIniciada();
    const auto entradas = m_state->entradas();
    for (int i = m_state->temServidor() ? 0 : 1; i < entradas.size(); ++i) {
        const QString ip = entradas[i].ip;
        probeAddress(ip, this, [this, ip](bool ok) {
            tratarResultado(Json_0047(QStringLiteral("0"), ip,
                                      QString::number(ok ? kCorVerde : kCorVermelha)));
        }, m_s.probe);
    }
}

void OnLinePanel::tratarResultado(const QString &mensagem)
{
    const QString ip = Pega_Execucao(kPrograma, mensagem, QStringLiteral("ip"));
    const int cor = Pega_Execucao(kPrograma, mensagem, QStringLiteral("color")).toInt();
    if (ip == cm_Json_Erro)
        return;
    if (cor == kCorVerde) {
        emit linha(ip + QStringLiteral(" - ") + QStringLiteral(" Conectado"));
    } else {
        emit linha(ip + QStringLiteral(" - ") + QStringLiteral(" Desconectado"));
        if (!pararExibicao)
            emit trazerParaFrente();
    }
    const int i = m_state->registrar(ip, cor);
    if (i == 0)
        servidorResultado(cor == kCorVerde);
}

void OnLinePanel::servidorResultado(bool verde)
{
    emit servidorDesligado(!verde);
    if (verde)
        return;
    // Only the management program of station 1 brings the monitor back, and only when the
    // heartbeat watcher is not there to do it.
    if (m_s.programa != Programa::Gerencial || m_s.estacao != QLatin1String("1") || m_reiniciando)
        return;
    if (m_s.heartbeatRunning())
        return;
    m_tmCriaPing.stop();
    if (naoAbrirMonitor) {
        m_tmCriaPing.start();
        return;
    }
    KillVelmorMonitor();
}

void OnLinePanel::KillVelmorMonitor()
{
    m_reiniciando = true;
    QString falha;
    // A monitor that is not running has nothing to end; it is started all the same.
    if (!m_s.killMonitor(&falha) && falha.startsWith(QStringLiteral("Erro ao executar taskkill"))) {
        emit erro(QStringLiteral("Erro: ") + falha);
        m_reiniciando = false;
        m_tmCriaPing.start();
        return;
    }
    QTimer::singleShot(m_s.restartWaitMs, this, [this] {
        if (!m_s.startMonitor())
            emit erro(QStringLiteral("Erro: ") + QStringLiteral("Erro ao iniciar Velmor_Monitor.exe"));
        m_reiniciando = false;
        m_tmCriaPing.start();
    });
}

} // namespace velmor::online
