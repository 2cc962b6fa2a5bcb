#include "SincronizadorVisitante.h"

#include "BravasClient.h"
#include "ControlIdSession.h"
#include "Db.h"
#include "GravaLog.h"
#include "InstallSettings.h"
#include "IntelbrasCgiClient.h"
#include "IsapiClient.h"
#include "Json.h"
#include "LapiClient.h"
#include "Paths.h"
#include "RequestQueue.h"
#include "SenhasParametros.h"
#include "Validacao.h"

#include <QRegularExpression>
#include <QTime>

namespace velmor::visitantes {

using Json = nlohmann::ordered_json;

namespace {
const QString kTotal = QStringLiteral("TOTAL");
const QString kEncerra = QStringLiteral("ENCERRA");

// Step numbers of the chains: the answer to the request of a step says what comes next.
namespace Passo {
enum : int {
    HikSessao = 0, HikApagarUsuario = 1, HikUsuario = 2, HikDireitos = 3, HikApagarFace = 5, HikFace = 6,
    ItbSerial = 20, ItbApagarUsuario = 21, ItbUsuario = 22, ItbApagarFace = 25, ItbFace = 26,
    CidSessao = 40, CidApagarUsuario = 41, CidApagarImagem = 42, CidUsuario = 43, CidGrupo = 44, CidFace = 45,
    NiceSessao = 64, NiceApagar = 65, NicePessoa = 69,
    BrSessao = 60, BrApagar = 61, BrAdicionar = 62, BrSync = 63,
};
}

// The first step of each chain: the terminal's no-answer alert pops up only after it.
bool primeiroPasso(int passo)
{
    return passo == Passo::HikSessao || passo == Passo::ItbSerial || passo == Passo::CidSessao || passo == Passo::NiceSessao;
}

QDateTime dataHora(const QSqlRecord &r, const QString &coluna)
{
    const QVariant v = r.value(coluna);
    return v.isNull() ? QDateTime() : v.toDateTime();
}

QString texto(const QSqlRecord &r, const QString &coluna)
{
    const QVariant v = r.value(coluna);
    return v.isNull() ? QString() : v.toString().trimmed();
}

// The session of a login answer is a credential: traces show it masked.
QString mascararSessao(const QByteArray &corpo)
{
    static const QRegularExpression sessao(QStringLiteral("(\"session\"\\s*:\\s*\")[^\"]*(\")"));
    return QString::fromUtf8(corpo).replace(sessao, QStringLiteral("\\1****\\2"));
}
} // namespace

SincronizadorVisitante::SincronizadorVisitante(const QSqlDatabase &db, const QString &local, bool modoBravas,
                                               const TemposVisitante &tempos, QObject *parent)
    : QObject(parent), m_db(db), m_local(local), m_modoBravas(modoBravas), m_tempos(tempos),
      m_controlId(new ControlIdSession(this)), m_hikvision(new IsapiClient(this)),
      m_intelbras(new IntelbrasCgiClient(this)), m_nice(new LapiClient(this)), m_bravas(new BravasClient(this))
{
    // The monitor runs unattended: its statements' failures are logged, never shown in a box.
    m_dm = std::make_unique<TdmValidacoes>(m_db, m_local == QLatin1String("SERVER") ? TdmValidacoes::Avisos::Log
                                                                                    : TdmValidacoes::Avisos::Caixa);
    for (QTimer *t : {&m_timerComando, &m_timerProximo, &m_tmTimeOut, &m_tmTimeOutGeral, &m_tmValidaBaixa, &m_tmStatusBR})
        t->setSingleShot(true);
    m_timerComando.setInterval(m_tempos.comandoMs);
    m_timerProximo.setInterval(m_tempos.proximoMs);
    m_tmTimeOut.setInterval(m_tempos.semRespostaMs);
    m_tmTimeOutGeral.setInterval(m_tempos.geralMs);
    connect(&m_timerComando, &QTimer::timeout, this, &SincronizadorVisitante::timerComandoTimer);
    connect(&m_timerProximo, &QTimer::timeout, this, &SincronizadorVisitante::Executar_Atualizacao_Visitante);
    connect(&m_tmTimeOut, &QTimer::timeout, this, &SincronizadorVisitante::tmTimeOutTimer);
    connect(&m_tmTimeOutGeral, &QTimer::timeout, this, &SincronizadorVisitante::tmTimeOutGeralTimer);
    connect(&m_tmValidaBaixa, &QTimer::timeout, this, [this] {
        m_tmValidaBaixa.setInterval(m_tempos.varreduraMs);
        varrer();
    });

    // The chains send their bodies in UTF-8 and say so.
    const QByteArray tipoJson = QByteArrayLiteral("application/json; charset=utf-8");
    m_controlId->setPausaEnvioMs(0);
    m_controlId->setTimeoutCliente(m_tempos.clienteMs);
    m_hikvision->setTipoJson(tipoJson);
    m_hikvision->setTimeoutCliente(m_tempos.clienteMs);
    m_intelbras->setCodificacao(IntelbrasCgiClient::Codificacao::Utf8);
    m_intelbras->setTipoJson(tipoJson);
    m_intelbras->setTimeoutCliente(m_tempos.clienteMs);
    m_nice->setTipoJson(tipoJson);
    m_nice->setTimeoutCliente(m_tempos.clienteMs);
    connect(m_controlId, &ControlIdSession::requestDone, this,
            [this](const ControlIdResposta &r) { aoResponder(r); });
    connect(m_hikvision, &IsapiClient::requestDone, this, &SincronizadorVisitante::aoResponder);
    connect(m_intelbras, &IntelbrasCgiClient::requestDone, this, &SincronizadorVisitante::aoResponder);
    connect(m_nice, &LapiClient::requestDone, this, &SincronizadorVisitante::aoResponder);
    m_bravas->setPrograma(kPrograma);
    m_bravas->setTimeoutCliente(m_tempos.clienteBravasMs);
    connect(m_bravas, &BravasClient::requestDone, this, &SincronizadorVisitante::aoResponder);
    m_tmStatusBR.setInterval(m_tempos.statusBravasMs);
    connect(&m_tmStatusBR, &QTimer::timeout, this, [this] {
        if (m_emCurso)
            enviar(Passo::BrSync, "POST", BravasPath::Biometric, BravasCorpo::statusBiometria(), true, false);
    });
}

SincronizadorVisitante::~SincronizadorVisitante() { fechar(); }

void SincronizadorVisitante::iniciar()
{
    Monta_Equipamentos();
    if (!m_fila) {
        // An update holds the queue until its own end; the queue's deadline is only a last
        // resort far beyond any update.
        m_fila = new RequestQueue(kPrograma, this, m_tempos.watchdogMs, 24 * 3600);
        m_fila->setHandler([this](const THttpDadosPtr &t) { Processar_Solicitacao(t); });
        connect(m_fila, &RequestQueue::tarefaExpirada, this, [this](const THttpDadosPtr &t) {
            if (t == m_tarefa)
                Encerra_Atualizacao();
        });
        m_fila->Abrir_Thread_Principal();
    }
    m_tmValidaBaixa.setInterval(m_tempos.primeiraVarreduraMs);
    m_tmValidaBaixa.start();
}

void SincronizadorVisitante::fechar()
{
    for (QTimer *t : {&m_timerComando, &m_timerProximo, &m_tmTimeOut, &m_tmTimeOutGeral, &m_tmValidaBaixa, &m_tmStatusBR})
        t->stop();
    ++m_geracao;
    abortarCliente();
    if (m_fila)
        m_fila->Fechar();
}

void SincronizadorVisitante::log(const QString &codigo, const QString &texto, bool arquivo, bool popup, bool doisMin,
                                 bool alerta)
{
    Grava_Log(kPrograma, alerta ? cm_S_Alerta_verm : cm_N_Alerta_verm, codigo, cm_G_Modo_Arq_A_F,
              arquivo ? cm_S_GravaLog : cm_N_GravaLog, popup ? cm_S_Exibe_Mens : cm_N_Exibe_Mens,
              doisMin ? cm_S_2min_Mens : cm_N_2min_Mens, texto, cm_N_envia_email, AppLog::habMensagens());
}

void SincronizadorVisitante::marcar(int indice, const QString &conectado)
{
    if (indice < 0 || indice >= m_dispositivos.size())
        return;
    m_dispositivos[indice].auxConectado = conectado;
    emit dispositivoMarcado(indice, conectado);
}

// ---- Device list ----------------------------------------------------------------------------

void SincronizadorVisitante::Monta_Equipamentos()
{
    m_dispositivos.clear();
    SqlQuery q(m_db);
    const QString sql = QStringLiteral(
        "SELECT E.ID_CODIGO_EQP, E.DS_EQUIPAMENTO_EQP, E.CD_SERIAL_NUMBER_EQP, E.CD_IP_EQP, E.CD_PORTA_EQP, "
        "E.ID_CODIGO_EQT_EQP FROM EQUIPAMENTOS E INNER JOIN EQUIPAMENTO_TIPOS T ON T.ID_CODIGO_EQT = E.ID_CODIGO_EQT_EQP "
        "WHERE E.IC_HABILITADO_EQP = 'True' AND E.CD_STATUS_EQP = 'ATIVO' AND E.CD_IP_EQP <> '' "
        "AND T.CD_STATUS_EQT = 'ATIVO' AND %1 ORDER BY E.ID_CODIGO_EQP")
        .arg(m_modoBravas ? QStringLiteral("T.ID_CODIGO_EQT = 6") : QStringLiteral("T.IC_FACIAL_EQT = 'S'"));
    if (!q.exec(sql)) {
        log(QStringLiteral("htytgs"), QStringLiteral("Sql Erro ") + sql, false, true, false, false);
        return;
    }
    while (q.next()) {
        TRec_SN d;
        d.auxSN = q.text(QStringLiteral("CD_SERIAL_NUMBER_EQP"));
        d.auxID = q.text(QStringLiteral("ID_CODIGO_EQP"));
        d.auxIP = q.text(QStringLiteral("CD_IP_EQP"));
        d.auxPorta = q.text(QStringLiteral("CD_PORTA_EQP"));
        d.auxConectado = QStringLiteral("S");
        d.auxID_CODIGO_EQT = q.text(QStringLiteral("ID_CODIGO_EQT_EQP"));
        d.auxDS_EQUIPAMENTO_EQP = q.text(QStringLiteral("DS_EQUIPAMENTO_EQP"));
        m_dispositivos.append(d);
    }
}

// ---- Orders ---------------------------------------------------------------------------------

void SincronizadorVisitante::setReceive_Parametro(const QString &valor)
{
    if (valor.isEmpty())
        return;
    if (m_fila)
        m_fila->Executa_Thread(QStringLiteral("P"), cm_Tarefa_Interna, kTarefaAtualizar, QStringLiteral("NULL"), valor,
                               0, false, 1, QString());
    emit registro(valor);
}

void SincronizadorVisitante::receberBarramento(const QString &mensagem)
{
    if (m_local != QLatin1String("SERVER"))
        return;
    if (Pega_Execucao(kPrograma, mensagem, QStringLiteral("json")) != QLatin1String("0037"))
        return;
    setReceive_Parametro(mensagem);
}

void SincronizadorVisitante::varrer()
{
    if (m_fila)
        m_fila->Executa_Thread(QStringLiteral("P"), cm_Tarefa_Interna, kTarefaVarredura, QStringLiteral("NULL"),
                               QStringLiteral("NULL"), 0, false, 0, QStringLiteral("0"));
}

void SincronizadorVisitante::Processar_Solicitacao(const THttpDadosPtr &tarefa)
{
    m_tarefa = tarefa;
    try {
        if (tarefa->fIdx == kTarefaAtualizar)
            Atualizar_Visitante(tarefa->fRequest);
        else if (tarefa->fIdx == kTarefaVarredura)
            Criar_Baixa_Visitante_Equipamento();
        else
            m_fila->Liberar(tarefa);
    } catch (const std::exception &e) {
        log(QStringLiteral("ErrGer"), QStringLiteral("E.ClassName -->> std::exception E.Message -->> ") + QString::fromUtf8(e.what()),
            true, false, false, false);
        Encerra_Atualizacao();
    }
}

// ---- One update -----------------------------------------------------------------------------

void SincronizadorVisitante::Atualizar_Visitante(const QString &pedido)
{
    m_clientSol = Pega_Execucao(kPrograma, pedido, QStringLiteral("client"));
    const QString id = Pega_Execucao(kPrograma, pedido, QStringLiteral("id_pessoa"));
    m_tipoAtua = Pega_Execucao(kPrograma, pedido, QStringLiteral("tipo_atua"));
    m_idBve = Pega_Execucao(kPrograma, pedido, QStringLiteral("id_bve"));
    m_emCurso = true;
    ++m_geracao;
    emit ocupado(true);
    emit aviso(Json_0041(QStringLiteral("A"), QStringLiteral("ATUALIZANDO")));
    for (int i = 0; i < m_dispositivos.size(); ++i)
        marcar(i, QStringLiteral("S"));
    // The device credentials and the photo folder as they are now.
    SqlQuery p(m_db);
    if (p.exec(QStringLiteral("SELECT CD_USUARIO_WEB_EQUIP_PAR, DS_DIR_FOTOS_VIS_PAR FROM PARAMETROS")) && p.next()) {
        m_usuarioWeb = p.text(0);
        m_pastaFotos = dbFolder(p.text(1));
    }
    m_senhaWeb = lerSenhaParametro(m_db, SenhaPar::WebEquip);

    if (!Ler_Visitante_Atualizacao(id)) {
        emit aviso(Json_0038(m_clientSol, id, QStringLiteral("NOK"), QStringList()));
        Encerra_Atualizacao();
        return;
    }
    m_processar = m_tipoAtua == kTotal && visitaAberta(m_visita);
    m_errosBravas.clear();
    m_falhasBravas.clear();
    for (const TRec_SN &d : std::as_const(m_dispositivos))
        if (d.auxID_CODIGO_EQT == TipoEqt::Bravas) {
            m_errosBravas << d.auxDS_EQUIPAMENTO_EQP;
            break;
        }
    m_foto = fotoVisita(m_pastaFotos, m_visita);
    m_indice = -1;
    Executar_Atualizacao_Visitante();
}

bool SincronizadorVisitante::Ler_Visitante_Atualizacao(const QString &id)
{
    static const QRegularExpression digitos(QStringLiteral("^[0-9]+$"));
    if (!digitos.match(id).hasMatch())
        return false;
    SqlQuery q(m_db);
    const QString sql = QStringLiteral("SELECT * FROM VISITANTE WHERE ID_CODIGO_VIS = ?");
    if (!q.exec(sql, {id.toLongLong()})) {
        log(QStringLiteral("Yufge%"), QStringLiteral("Sql Erro ") + sql, false, true, true, false);
        return false;
    }
    const QList<QSqlRecord> linhas = q.rows();
    if (linhas.isEmpty())
        return false;
    const QSqlRecord r = linhas.first();
    m_visita = Visita();
    m_visita.id = texto(r, QStringLiteral("ID_CODIGO_VIS"));
    m_visita.nome = texto(r, QStringLiteral("NM_VISITANTE_VIS"));
    m_visita.status = texto(r, QStringLiteral("CD_STATUS_VIS"));
    m_visita.chegada = dataHora(r, QStringLiteral("TS_CHEGADA_VIS"));
    m_visita.expira = dataHora(r, QStringLiteral("TS_EXPIRA_VIS"));
    m_visita.saida = dataHora(r, QStringLiteral("TS_SAIDA_VIS"));
    m_visita.idFoto = texto(r, QStringLiteral("ID_CODIGO_FOTO_VIS"));
    if (m_visita.idFoto.isEmpty())
        m_visita.idFoto = QStringLiteral("0");
    m_visita.rota = texto(r, QStringLiteral("ID_CODIGO_ROT_VIS"));
    m_visita.grupoHorario = texto(r, QStringLiteral("ID_CODIGO_GRH_VIS"));
    return true;
}

void SincronizadorVisitante::Executar_Atualizacao_Visitante()
{
    if (!m_emCurso)
        return;
    ++m_geracao;
    if (m_tipoAtua == kTotal) {
        ++m_indice;
        if (m_indice >= m_dispositivos.size()) {
            Finalizar_Total();
            return;
        }
        m_emRota = Verificar_Rota_Visitante(atual()) == QLatin1String("EM ROTA");
        m_timerComando.start();
        return;
    }
    if (m_tipoAtua == kEncerra) {
        // The ordered device is done: its row closes only when the removal went through, so
        // that a failing terminal is offered again by the next sweep.
        if (atual().auxConectado != QLatin1String("N")) {
            Atualiza_BAIXA_VISITANTE_EQUIP();
            emit trace(QStringLiteral("Encerrar Programa mandar mensagem de finalização!"));
        }
        Encerra_Atualizacao();
        return;
    }
    // An equipment order: the device it names, if it is in the list.
    for (m_indice = qMax(m_indice, 0); m_indice < m_dispositivos.size(); ++m_indice) {
        if (m_dispositivos[m_indice].auxID == m_tipoAtua) {
            m_tipoAtua = kEncerra;
            m_emRota = Verificar_Rota_Visitante(atual()) == QLatin1String("EM ROTA");
            m_timerComando.start();
            return;
        }
    }
    Encerra_Atualizacao();
}

QString SincronizadorVisitante::Verificar_Rota_Visitante(const TRec_SN &d)
{
    SqlQuery q(m_db);
    const QString sql = QStringLiteral("SELECT ID_CODIGO_EQP_EQR FROM EQUIPAMENTO_ROTAS WHERE ID_CODIGO_EQP_EQR = ? "
                                       "AND ID_CODIGO_ROT_EQR = ? AND CD_STATUS_EQR = 'ATIVO'");
    if (!q.exec(sql, {d.auxID.toLongLong(), m_visita.rota.toLongLong()})) {
        log(QStringLiteral("irhftq"), QStringLiteral("Sql Erro ") + sql, false, true, true, true);
        return QStringLiteral("FORA ROTA");
    }
    return q.countRows() == 1 ? QStringLiteral("EM ROTA") : QStringLiteral("FORA ROTA");
}

void SincronizadorVisitante::timerComandoTimer()
{
    if (!m_emCurso || m_indice < 0 || m_indice >= m_dispositivos.size())
        return;
    const TRec_SN &d = atual();
    const QString &tipo = d.auxID_CODIGO_EQT;
    if (tipo == TipoEqt::ControlId) {
        m_controlId->definirEquipamento(d.auxIP, d.auxPorta);
        m_controlId->cidSession.clear();
        // Basic authentication, answered when the terminal asks for it.
        m_controlId->setCredenciais(m_usuarioWeb, m_senhaWeb);
        enviar(Passo::CidSessao, "POST", QStringLiteral("login.fcgi"), ControlIdCorpo::login(m_usuarioWeb, m_senhaWeb));
    } else if (tipo == TipoEqt::Hikvision) {
        m_hikvision->configurar(d.auxIP, m_usuarioWeb, m_senhaWeb, d.auxPorta);
        enviar(Passo::HikSessao, "GET", IsapiPath::DeviceInfo);
    } else if (tipo == TipoEqt::Intelbras) {
        m_intelbras->configurar(d.auxIP, d.auxPorta, m_usuarioWeb, m_senhaWeb);
        enviar(Passo::ItbSerial, "GET", IntelbrasPath::SerialNo);
    } else if (tipo == TipoEqt::NiceFacial) {
        m_nice->configurar(d.auxIP, d.auxPorta, m_usuarioWeb, m_senhaWeb);
        enviar(Passo::NiceSessao, "GET", LapiPath::DeviceInfo);
    } else if (tipo == TipoEqt::Bravas) {
        m_bravas->configurar(d.auxIP, d.auxPorta, m_usuarioWeb, m_senhaWeb, m_db.connectionName(), d.auxID.toLongLong());
        // The first request waits for the client's own time-out only.
        enviar(Passo::BrSessao, "GET", BravasPath::DeviceInfo, QByteArray(), false);
    } else {
        log(QStringLiteral("PsgT6s"), QStringLiteral("Tipo de equipamento %1 desconhecido!").arg(tipo), false, true,
            false, false);
        falharDispositivo(QStringLiteral("Tipo de equipamento %1 desconhecido!").arg(tipo));
    }
}

void SincronizadorVisitante::Ativar_Proxima_Atualizacao_Visita()
{
    ++m_geracao;
    m_tmTimeOut.stop();
    m_tmTimeOutGeral.stop();
    m_tmStatusBR.stop();
    m_timerProximo.start();
}

void SincronizadorVisitante::falharDispositivo(const QString &motivo)
{
    if (!m_emCurso)
        return;
    abortarCliente();
    marcar(m_indice, QStringLiteral("N"));
    if (m_indice >= 0 && m_indice < m_dispositivos.size() && atual().auxID_CODIGO_EQT == TipoEqt::Bravas)
        m_falhasBravas << atual().auxDS_EQUIPAMENTO_EQP;
    emit trace(QStringLiteral("Falhou: %1 -->> %2").arg(m_indice >= 0 && m_indice < m_dispositivos.size()
                                                            ? atual().auxDS_EQUIPAMENTO_EQP : QString(), motivo));
    Ativar_Proxima_Atualizacao_Visita();
}

void SincronizadorVisitante::depois(int ms, std::function<void()> f)
{
    const quint64 geracao = m_geracao;
    QTimer::singleShot(ms, this, [this, geracao, f = std::move(f)] {
        if (m_emCurso && geracao == m_geracao)
            f();
    });
}

// ---- End of an update -----------------------------------------------------------------------

void SincronizadorVisitante::Finalizar_Total()
{
    const Visita visita = m_visita;
    const QString client = m_clientSol;
    QStringList erros;
    bool falhou = false;
    if (m_modoBravas) {
        // The readers the last finished sync reported failed, and every controller that failed.
        erros = m_errosBravas;
        if (!m_falhasBravas.isEmpty()) {
            falhou = true;
            erros << QStringLiteral("Não Atualizou o visitante %1").arg(visita.nome);
            for (const QString &f : std::as_const(m_falhasBravas))
                if (!erros.contains(f))
                    erros << f;
        }
    } else {
        for (const TRec_SN &d : std::as_const(m_dispositivos))
            if (d.auxConectado == QLatin1String("N"))
                erros << d.auxDS_EQUIPAMENTO_EQP;
    }
    Encerra_Atualizacao();
    const QString estado = erros.isEmpty() ? QStringLiteral("ATUALIZADO") : QStringLiteral("INCOMPLETO");
    SqlQuery q(m_db);
    const QString sql = QStringLiteral("UPDATE VISITANTE SET CD_ATUALIZACAO_VIS = ? WHERE ID_CODIGO_VIS = ?");
    if (!q.exec(sql, {estado, visita.id.toLongLong()})) {
        log(QStringLiteral("Atuvis"), QStringLiteral("Erro Sql ") + sql, true, false, false, true);
        emit erroSql(QStringLiteral("Erro Sql\r") + sql);
    }
    emit aviso(Json_0038(client, visita.id, falhou ? QStringLiteral("NOK") : QStringLiteral("OK"), erros));
}

void SincronizadorVisitante::Encerra_Atualizacao()
{
    ++m_geracao;
    for (QTimer *t : {&m_timerComando, &m_timerProximo, &m_tmTimeOut, &m_tmTimeOutGeral, &m_tmStatusBR})
        t->stop();
    abortarCliente();
    const bool estava = m_emCurso;
    m_emCurso = false;
    const THttpDadosPtr tarefa = std::exchange(m_tarefa, nullptr);
    if (m_fila && tarefa)
        m_fila->Liberar(tarefa);
    emit ocupado(false);
    if (estava)
        emit aviso(Json_0041(QStringLiteral("A"), QStringLiteral("DISPONIVEL")));
    emit atualizacaoEncerrada();
}

void SincronizadorVisitante::Atualiza_BAIXA_VISITANTE_EQUIP()
{
    SqlQuery q(m_db);
    const QString sql = QStringLiteral("UPDATE BAIXA_VISITANTE_EQUIP SET CD_STATUS_BVE = 'INATIVO', TS_BAIXA_BVE = NOW(), "
                                       "TS_ULT_ATU_BVE = NOW(), CD_USU_ULT_ATU_BVE = 0 WHERE ID_CODIGO_BVE = ?");
    if (!q.exec(sql, {m_idBve.toLongLong()}))
        log(QStringLiteral("Hgetdd"), QStringLiteral("Sql Erro ") + sql, false, true, true, true);
}

// ---- The exit sweep -------------------------------------------------------------------------

void SincronizadorVisitante::Criar_Baixa_Visitante_Equipamento()
{
    emit ocupado(true);
    auto terminar = [this] {
        emit ocupado(false);
        m_tmValidaBaixa.start();
        const THttpDadosPtr tarefa = std::exchange(m_tarefa, nullptr);
        if (m_fila && tarefa)
            m_fila->Liberar(tarefa);
    };
    // Departed visits not yet expanded, with each terminal that removes visitors after their
    // exit. The flags are tested here so that only the pairs that matter are read.
    SqlQuery pares(m_db);
    const QString sqlPares = QStringLiteral(
        "SELECT V.ID_CODIGO_VIS, E.ID_CODIGO_EQP FROM VISITANTE V, EQUIPAMENTOS E "
        "INNER JOIN EQUIPAMENTO_TIPOS T ON T.ID_CODIGO_EQT = E.ID_CODIGO_EQT_EQP "
        "WHERE V.CD_STATUS_VIS = 'INATIVO' AND V.TS_CRIA_BAIXA_EQP_VIS IS NULL AND E.CD_STATUS_EQP = 'ATIVO' "
        "AND E.IC_HABILITADO_EQP = 'True' AND T.CD_STATUS_EQT = 'ATIVO' AND T.IC_FACIAL_EQT = 'S' "
        "AND (E.IC_RETIRAR_APOS_ACESSO_EQP = 'S' OR E.IC_SAIDA_BAIXA1_EQP = 'S') ORDER BY V.ID_CODIGO_VIS");
    if (!pares.exec(sqlPares)) {
        log(QStringLiteral("hgtpoq"), QStringLiteral("Erro Sql ") + sqlPares, true, true, true, false);
        terminar();
        return;
    }
    const QString sqlMarca = QStringLiteral("UPDATE VISITANTE SET TS_CRIA_BAIXA_EQP_VIS = NOW() WHERE ID_CODIGO_VIS = ?");
    for (const QSqlRecord &r : pares.rows()) {
        const QString visita = texto(r, QStringLiteral("ID_CODIGO_VIS"));
        const QString bve = m_dm->Validacao_Cria_BAIXA_VISITANTE_EQUIP(kPrograma + QStringLiteral(" rwet45"), visita,
                                                                      texto(r, QStringLiteral("ID_CODIGO_EQP")));
        if (bve.isEmpty())
            continue;
        SqlQuery marca(m_db);
        if (!marca.exec(sqlMarca, {visita.toLongLong()}))
            log(QStringLiteral("prufht"), QStringLiteral("Erro Sql ") + sqlMarca, true, true, true, false);
    }
    SqlQuery ordens(m_db);
    const QString sqlOrdens = QStringLiteral("SELECT ID_CODIGO_BVE, ID_CODIGO_VIS_BVE, ID_CODIGO_EQP_BVE FROM "
                                             "BAIXA_VISITANTE_EQUIP WHERE CD_STATUS_BVE = 'ATIVO' ORDER BY ID_CODIGO_BVE");
    if (!ordens.exec(sqlOrdens)) {
        log(QStringLiteral("irdfg2"), QStringLiteral("Erro Sql ") + sqlOrdens, true, true, true, false);
        terminar();
        return;
    }
    const QList<QSqlRecord> linhas = ordens.rows();
    emit varreduraFila(int(linhas.size()));
    for (const QSqlRecord &r : linhas)
        m_fila->Executa_Thread(QStringLiteral("P"), cm_Tarefa_Interna, kTarefaAtualizar, QStringLiteral("NULL"),
                               Json_0037(QStringLiteral("0"), texto(r, QStringLiteral("ID_CODIGO_VIS_BVE")),
                                         texto(r, QStringLiteral("ID_CODIGO_EQP_BVE")), texto(r, QStringLiteral("ID_CODIGO_BVE"))),
                               0, false, 1, QStringLiteral("0"));
    if (!linhas.isEmpty())
        emit registro(QStringLiteral("Thread Progress : %1").arg(linhas.size()));
    terminar();
}

// ---- Requests and answers -------------------------------------------------------------------

bool SincronizadorVisitante::enviar(int passo, const QByteArray &metodo, const QString &path, const QByteArray &corpo,
                                    bool tempoSemResposta, bool reiniciaGeral)
{
    const TRec_SN &d = atual();
    m_visIndex = passo;
    m_aguardando = true;
    if (tempoSemResposta) {
        m_tmTimeOut.start();
        emit trace(QStringLiteral("---liga time out"));
    }
    if (reiniciaGeral)
        m_tmTimeOutGeral.start();
    emit trace(QStringLiteral("Executa comando IP %1 equipamento = %2").arg(d.auxIP, d.auxDS_EQUIPAMENTO_EQP));
    bool ok = false;
    const QString &tipo = d.auxID_CODIGO_EQT;
    if (tipo == TipoEqt::ControlId)
        ok = m_controlId->enviar(passo, metodo, path, corpo, passo != Passo::CidSessao);
    else if (tipo == TipoEqt::Hikvision)
        ok = m_hikvision->enviar(passo, metodo, path, corpo);
    else if (tipo == TipoEqt::Intelbras)
        ok = m_intelbras->enviar(passo, metodo, path, corpo);
    else if (tipo == TipoEqt::NiceFacial)
        ok = m_nice->enviar(passo, metodo, path, corpo);
    else if (tipo == TipoEqt::Bravas)
        ok = m_bravas->enviar(passo, metodo, path, corpo);
    if (!ok) {
        emit trace(QStringLiteral("Erro ao enviar a requisição: %1").arg(QStringLiteral("cliente ocupado ou endereço inválido")));
        falharDispositivo(QStringLiteral("Erro ao enviar a requisição"));
    }
    return ok;
}

void SincronizadorVisitante::abortarCliente()
{
    m_aguardando = false;
    m_controlId->abortar();
    m_hikvision->abortar();
    m_intelbras->abortar();
    m_nice->abortar();
    m_bravas->abortar();
}

void SincronizadorVisitante::aoResponder(const RespostaHttp &r)
{
    // Only the answer to the request in flight counts: one that comes after its time-out moved
    // the update on belongs to nobody.
    if (!m_emCurso || !m_aguardando || r.passo != m_visIndex)
        return;
    m_aguardando = false;
    m_tmTimeOut.stop();
    emit trace(QStringLiteral("---desliga time out"));
    const bool bravas = atual().auxID_CODIGO_EQT == TipoEqt::Bravas;
    if (bravas && (r.erroTransporte || r.status != 200)) {
        // A controller's refusal always reaches the operator.
        const QString texto = r.erroTransporte ? QStringLiteral("Post falhou com o erro #%1 - ").arg(r.codigoErro)
                                               : QStringLiteral("Command Status Code -> Erro = %1 - ").arg(r.status);
        log(r.erroTransporte ? QStringLiteral("gfrsds") : QStringLiteral("QfFred"), texto, true, true, true, true);
        emit trace(r.erroTransporte ? QStringLiteral("Post falhou com o ErrCode = %1").arg(r.codigoErro)
                                    : QStringLiteral("Post falhou com o StatusCode = %1").arg(r.status));
        falharDispositivo(texto);
        return;
    }
    if (r.erroTransporte) {
        emit trace(QStringLiteral("Post falhou com o erro #%1").arg(r.codigoErro));
        falharDispositivo(QStringLiteral("erro #%1 %2").arg(r.codigoErro).arg(r.textoErro));
        return;
    }
    emit trace(QStringLiteral("Post Return Code : %1 %2").arg(r.status).arg(r.razao));
    if (!r.ok()) {
        emit trace(QStringLiteral("Post falhou!!!"));
        falharDispositivo(QStringLiteral("status %1").arg(r.status));
        return;
    }
    emit trace(QStringLiteral("Post was OK. Response was:"));
    const QString &tipo = atual().auxID_CODIGO_EQT;
    if (tipo == TipoEqt::ControlId)
        passoControlId(r);
    else if (tipo == TipoEqt::Hikvision)
        passoHikvision(r);
    else if (tipo == TipoEqt::Intelbras)
        passoIntelbras(r);
    else if (tipo == TipoEqt::NiceFacial)
        passoNice(r);
    else if (tipo == TipoEqt::Bravas)
        passoBravas(r);
}

void SincronizadorVisitante::tmTimeOutTimer()
{
    if (!m_emCurso || !m_aguardando)
        return;
    emit trace(QStringLiteral("---desliga time out"));
    log(QStringLiteral("MzAqw#"), QStringLiteral("SEM RESPOSTA do comando VisIndex = %1!").arg(m_visIndex), true,
        !primeiroPasso(m_visIndex), true, true);
    falharDispositivo(QStringLiteral("SEM RESPOSTA do comando VisIndex = %1!").arg(m_visIndex));
}

void SincronizadorVisitante::tmTimeOutGeralTimer()
{
    if (!m_emCurso)
        return;
    log(QStringLiteral("MzAqw#"), QStringLiteral("SEM RESPOSTA do comando VisIndex = %1!").arg(m_visIndex), true, true,
        true, true);
    falharDispositivo(QStringLiteral("tempo geral esgotado no passo %1").arg(m_visIndex));
}

// ---- The chains: what the answer to each step leads to --------------------------------------

void SincronizadorVisitante::passoControlId(const RespostaHttp &r)
{
    const ControlIdResposta c(r);
    const QString id = m_visita.id;
    emit trace(r.passo == Passo::CidSessao ? mascararSessao(r.corpo) : QString::fromUtf8(r.corpo));
    // "{}" from a step that must report what it did means the terminal did nothing.
    if ((r.passo == Passo::CidApagarUsuario || r.passo == Passo::CidUsuario || r.passo == Passo::CidGrupo) && !c.ok()) {
        falharDispositivo(QStringLiteral("resposta vazia no passo %1").arg(r.passo));
        return;
    }
    switch (r.passo) {
    case Passo::CidSessao: {
        emit traceLimpo();
        emit trace(QStringLiteral("CONTROL ID ---->>> CID_GETSESSION"));
        const QString sessao = ControlIdSession::sessaoDaResposta(c);
        if (sessao.isEmpty()) {
            falharDispositivo(QStringLiteral("login sem sessão"));
            return;
        }
        m_controlId->cidSession = sessao;
        emit trace(QStringLiteral("Sessão: -> ?session=****"));
        emit trace(QStringLiteral("Excluir Usuário : %1").arg(id));
        enviar(Passo::CidApagarUsuario, "PUT", QStringLiteral("destroy_objects.fcgi"),
               ControlIdCorpo::apagarUsuario(id.toLongLong()));
        break;
    }
    case Passo::CidApagarUsuario:
        emit trace(QStringLiteral("CONTROL ID ---->>> CID_DELUSER"));
        enviar(Passo::CidApagarImagem, "PUT", QStringLiteral("user_destroy_image.fcgi"),
               CorpoVisita::controlIdApagarImagem(m_visita));
        break;
    case Passo::CidApagarImagem:
        emit trace(QStringLiteral("CONTROL ID ---->>> CID_DELIMG"));
        if (!adicionar()) {
            Ativar_Proxima_Atualizacao_Visita();
            return;
        }
        enviar(Passo::CidUsuario, "PUT", QStringLiteral("create_objects.fcgi"), CorpoVisita::controlIdUsuario(m_visita));
        break;
    case Passo::CidUsuario:
        emit trace(QStringLiteral("CONTROL ID ---->>> CID_ADDUSER"));
        enviar(Passo::CidGrupo, "PUT", QStringLiteral("create_objects.fcgi"), CorpoVisita::controlIdGrupo(m_visita));
        break;
    case Passo::CidGrupo:
        emit trace(QStringLiteral("CONTROL ID ---->>> CID_USERGROUP"));
        enviar(Passo::CidFace, "PUT", QStringLiteral("user_set_image_list.fcgi"),
               CorpoVisita::controlIdFace(m_visita, m_foto.bytes.toBase64()));
        break;
    case Passo::CidFace: {
        emit trace(QStringLiteral("CONTROL ID ---->>> CID_ADDFACE"));
        const Json j = c.objeto();
        const Json resultados = j.is_object() ? j.value("results", Json()) : Json();
        if (resultados.is_array() && !resultados.empty() && resultados[0].is_object())
            marcar(m_indice, resultados[0].value("success", Json()) == Json(true) ? QStringLiteral("S") : QStringLiteral("N"));
        else
            marcar(m_indice, QStringLiteral("N"));   // an answer that cannot be read: the face is not known to be there
        Ativar_Proxima_Atualizacao_Visita();
        break;
    }
    default:
        break;
    }
}

void SincronizadorVisitante::passoHikvision(const RespostaHttp &r)
{
    const QString id = m_visita.id;
    switch (r.passo) {
    case Passo::HikSessao:
        emit trace(QStringLiteral("HIKVISION ---->>> HIK_GETSESSION"));
        enviar(Passo::HikApagarUsuario, "PUT", IsapiPath::UserDelete, IsapiCorpo::apagarUsuario(id));
        break;
    case Passo::HikApagarUsuario:
        emit trace(QStringLiteral("HIKVISION ---->>> HIK_DELUSER"));
        if (!adicionar()) {
            Ativar_Proxima_Atualizacao_Visita();
            return;
        }
        emit trace(QStringLiteral("Atualizando -->> %1").arg(m_visita.nome));
        depois(m_tempos.pausaHikvisionMs, [this] {
            enviar(Passo::HikUsuario, "POST", IsapiPath::UserRecord, CorpoVisita::hikvisionRegistro(m_visita));
        });
        break;
    case Passo::HikUsuario:
        emit trace(QStringLiteral("HIKVISION ---->>> HIK_ADDUSER"));
        enviar(Passo::HikDireitos, "PUT", IsapiPath::UserSetUp, CorpoVisita::hikvisionDireitos(m_visita));
        break;
    case Passo::HikDireitos:
        emit trace(QStringLiteral("HIKVISION ---->>> HIK_ADDPLAN"));
        emit trace(QStringLiteral("HIKVISION ---->>> HIK_ADDCARD"));
        enviar(Passo::HikApagarFace, "PUT", IsapiPath::FaceDelete, IsapiCorpo::apagarFace(id));
        break;
    case Passo::HikApagarFace:
        emit trace(QStringLiteral("HIKVISION ---->>> HIK_DELFACE"));
        if (id.isEmpty() || !m_foto.existe()) {
            Ativar_Proxima_Atualizacao_Visita();
            return;
        }
        m_visIndex = Passo::HikFace;
        m_aguardando = true;
        m_tmTimeOut.start();
        m_tmTimeOutGeral.start();
        if (!m_hikvision->enviarFace(Passo::HikFace, id, m_visita.nome, m_foto.bytes, m_foto.id)) {
            emit trace(QStringLiteral("Erro %1 index --> %2 Pessoa =  %3").arg(QStringLiteral("envio recusado")).arg(Passo::HikFace).arg(id));
            falharDispositivo(QStringLiteral("face não enviada"));
        }
        break;
    case Passo::HikFace:
        emit trace(QStringLiteral("HIKVISION ---->>> HIK_ADDFACE"));
        Ativar_Proxima_Atualizacao_Visita();
        break;
    default:
        break;
    }
}

void SincronizadorVisitante::passoIntelbras(const RespostaHttp &r)
{
    const QString id = m_visita.id;
    switch (r.passo) {
    case Passo::ItbSerial:
        emit traceLimpo();
        emit trace(QStringLiteral("INTELBRAS ---->>> ITB_GETSERIAL"));
        enviar(Passo::ItbApagarUsuario, "GET", IntelbrasPath::removeUser(id));
        break;
    case Passo::ItbApagarUsuario:
        emit trace(QStringLiteral("INTELBRAS ---->>> ITB_DELUSER"));
        if (!adicionar()) {
            Ativar_Proxima_Atualizacao_Visita();
            return;
        }
        emit trace(QStringLiteral("Atualizando -->> %1").arg(id));
        enviar(Passo::ItbUsuario, "POST", IntelbrasPath::InsertUser, CorpoVisita::intelbrasUsuario(m_visita));
        break;
    case Passo::ItbUsuario:
        emit trace(QStringLiteral("INTELBRAS ---->>> ITB_ADDPLAN"));
        enviar(Passo::ItbApagarFace, "PUT", IntelbrasPath::removeFace(id));
        break;
    case Passo::ItbApagarFace:
        emit trace(QStringLiteral("INTELBRAS ---->>> ITB_DELFACE"));
        if (!m_foto.existe()) {
            Ativar_Proxima_Atualizacao_Visita();
            return;
        }
        enviar(Passo::ItbFace, "PUT", IntelbrasPath::AddFace, IntelbrasCorpo::face(id, QString::fromLatin1(m_foto.bytes.toBase64())));
        break;
    case Passo::ItbFace:
        emit trace(QStringLiteral("INTELBRAS ---->>> ITB_ADDFACE"));
        Ativar_Proxima_Atualizacao_Visita();
        break;
    default:
        break;
    }
}

void SincronizadorVisitante::passoNice(const RespostaHttp &r)
{
    switch (r.passo) {
    case Passo::NiceSessao:
        emit traceLimpo();
        emit trace(QStringLiteral("NICE ---->>> NICE_GETSESSION"));
        enviar(Passo::NiceApagar, "DELETE", LapiPath::person(m_visita.id.toLongLong()));
        break;
    case Passo::NiceApagar:
        emit trace(QStringLiteral("NICE ---->>> NICE_DELUSER"));
        if (!adicionar()) {
            Ativar_Proxima_Atualizacao_Visita();
            return;
        }
        emit trace(QStringLiteral("Atualizando -->> %1").arg(m_visita.id));
        depois(m_tempos.pausaNiceMs, [this] {
            enviar(Passo::NicePessoa, "POST", LapiPath::People,
                   CorpoVisita::nicePessoa(m_visita, m_foto, installSetting(Instalacao::IdentificacaoNiceVisita1),
                                           installSetting(Instalacao::IdentificacaoNiceVisita99)));
        });
        break;
    case Passo::NicePessoa:
        emit trace(QStringLiteral("NICE ---->>> NICE_ADDFACE"));
        // The terminal answers 200 with its own verdict: a person it did not take is a failure.
        if (!lerEnvelope(r.corpo).sucesso()) {
            falharDispositivo(QStringLiteral("pessoa recusada"));
            return;
        }
        Ativar_Proxima_Atualizacao_Visita();
        break;
    default:
        break;
    }
}

QStringList SincronizadorVisitante::primeiraColuna(const QString &sql, const QString &codigo)
{
    SqlQuery q(m_db);
    QStringList out;
    if (!q.exec(sql, {m_visita.id.toLongLong()})) {
        log(codigo, QStringLiteral("Erro Sql ") + sql, true, true, false, false);
        return out;
    }
    while (q.next())
        out << q.text(0);
    return out;
}

QStringList SincronizadorVisitante::Monta_Rota_Visita()
{
    return primeiraColuna(QStringLiteral(
        "SELECT E.CD_IP_EQP FROM VISITANTE V INNER JOIN EQUIPAMENTO_ROTAS R ON R.ID_CODIGO_ROT_EQR = V.ID_CODIGO_ROT_VIS "
        "INNER JOIN EQUIPAMENTOS E ON E.ID_CODIGO_EQP = R.ID_CODIGO_EQP_EQR "
        "INNER JOIN EQUIPAMENTO_TIPOS T ON T.ID_CODIGO_EQT = E.ID_CODIGO_EQT_EQP "
        "WHERE V.ID_CODIGO_VIS = ? AND V.CD_STATUS_VIS = 'ATIVO' AND R.CD_STATUS_EQR = 'ATIVO' AND E.CD_STATUS_EQP = 'ATIVO' "
        "AND E.IC_HABILITADO_EQP = 'True' AND T.CD_STATUS_EQT = 'ATIVO' AND T.ID_CODIGO_CTL_EQT = 2 ORDER BY E.ID_CODIGO_EQP"),
        QStringLiteral("FO9$2Q"));
}

QStringList SincronizadorVisitante::Pegar_Horarios()
{
    return primeiraColuna(QStringLiteral(
        "SELECT DISTINCT H.DS_HORARIO_HOR FROM VISITANTE V INNER JOIN GRUPO_HORARIOS G ON G.ID_CODIGO_GRH = V.ID_CODIGO_GRH_VIS "
        "INNER JOIN GRUPO_HORARIO_ACESSO_BRAVAS GA ON GA.ID_CODIGO_GRH_GHA = G.ID_CODIGO_GRH "
        "INNER JOIN HORARIOS H ON H.ID_CODIGO_HOR = GA.ID_CODIGO_HOR_GHA "
        "WHERE V.ID_CODIGO_VIS = ? AND V.CD_STATUS_VIS = 'ATIVO' AND G.CD_STATUS_GRH = 'ATIVO' AND G.IC_VISITANTE_GRH = 'S' "
        "AND GA.CD_STATUS_GHA = 'ATIVO' AND H.CD_STATUS_HOR = 'ATIVO' AND EXISTS (SELECT 1 FROM HORARIO_ACESSO_BRAVAS B "
        "WHERE B.ID_CODIGO_HOR_HAB = H.ID_CODIGO_HOR AND B.CD_STATUS_HAB = 'ATIVO') ORDER BY H.DS_HORARIO_HOR"),
        QStringLiteral("Fader4"));
}

void SincronizadorVisitante::passoBravas(const RespostaHttp &r)
{
    const QString hora = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    emit trace(QString::fromUtf8(r.corpo));
    switch (r.passo) {
    case Passo::BrSessao:
        emit trace(QStringLiteral("VISITANTE %1---->>> BR_GETSESSION").arg(hora));
        // Always removed; added back only while the visit is open (an expired visit that is
        // still active stays off the controller).
        enviar(m_processar ? Passo::BrApagar : Passo::BrAdicionar, "POST", BravasPath::User,
               BravasCorpo::apagarUsuario(m_visita.id));
        break;
    case Passo::BrApagar: {
        emit trace(QStringLiteral("VISITANTE %1---->>> BR_DELUSER").arg(hora));
        emit trace(QStringLiteral("Atualizando -->> %1").arg(m_visita.nome));
        BravasCorpo::Usuario u;
        u.nome = m_visita.nome;
        u.uuid = m_visita.id;
        u.groups = Pegar_Horarios();
        u.readers = Monta_Rota_Visita();
        u.fotoBase64 = m_foto.bytes.toBase64();
        depois(m_tempos.pausaBravasMs, [this, u] {
            enviar(Passo::BrAdicionar, "POST", BravasPath::User, BravasCorpo::adicionarUsuario(u));
        });
        break;
    }
    case Passo::BrAdicionar:
        emit trace(QStringLiteral("VISITANTE %1---->>> BR_ADDUSER").arg(hora));
        emit ocupado(true);
        // The sync's time-out counts from here: its polls do not restart it.
        enviar(Passo::BrSync, "POST", BravasPath::Biometric, BravasCorpo::sincronizar());
        break;
    case Passo::BrSync: {
        emit trace(QStringLiteral("VISITANTE %1---->>> BR_SYNC EXECUTADO COM SUCESSO AGORA EXECUTAR PROXIMA BR_SYNC_PESSOA")
                       .arg(hora));
        const QString estado = statusBiometria(r.corpo);
        if (estado == QLatin1String("finished")) {
            emit trace(QStringLiteral("finished ---->>>"));
            QStringList falhos;
            const Json j = Json::parse(r.corpo.constData(), r.corpo.constData() + r.corpo.size(), nullptr, false);
            const Json resultados = j.is_object() ? j.value("biometric", Json()).value("info", Json()).value("data", Json())
                                                        .value("results", Json())
                                                  : Json();
            if (resultados.is_array())
                for (const Json &x : resultados) {
                    if (!x.is_object())
                        continue;
                    const QString nome = QString::fromStdString(x.value("name", std::string()));
                    const QString resultado = QString::fromStdString(x.value("result", std::string()));
                    emit trace(QStringLiteral("Name: %1 Result: %2").arg(nome, resultado));
                    if (resultado == QLatin1String("Failed"))
                        falhos << nome;
                }
            m_errosBravas = falhos;
            Ativar_Proxima_Atualizacao_Visita();
        } else if (estado == QLatin1String("Idle") || estado.isEmpty()) {
            log(QStringLiteral("PappRe"), QStringLiteral("Status Sync %1 desconhecido!").arg(estado), true, true, true, true);
            falharDispositivo(QStringLiteral("Status Sync %1 desconhecido!").arg(estado));
        } else {
            m_tmStatusBR.start();
        }
        break;
    }
    default:
        break;
    }
}

} // namespace velmor::visitantes
