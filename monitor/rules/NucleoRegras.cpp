#include "NucleoRegras.h"

#include "BusClient.h"
#include "Db.h"
#include "Distribuicao.h"
#include "Funcoes.h"
#include "GravaLog.h"
#include "Json.h"
#include "LeituraEvento.h"
#include "MotorRegras.h"
#include "RequestQueue.h"
#include "ServidorRegras.h"
#include "StationConfig.h"
#include "Validacao.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTime>

#include <atomic>

namespace velmor::regras {

namespace {
QString carimbo()
{
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz"));
}
bool aceitaRegras(const QString &codigo)
{
    return codigo == u"0001" || codigo == u"0017" || codigo == u"0018" || codigo == u"0022";
}
bool aceitaBarramento(const QString &codigo)
{
    return codigo == u"0001" || codigo == u"0003" || codigo == u"0036";
}
// The tasks that decide an event and record it: these may share a commit.
bool decide(const QString &codigo)
{
    return codigo == u"0001" || codigo == u"0017" || codigo == u"0018" || codigo == u"0022" || codigo == u"0036";
}
void logRegras(const QString &local, const QString &mensagem)
{
    if (auxGAL)
        Grava_Log(kProgramaRegras, cm_S_Alerta_verm, local, cm_G_Modo_Arq_A_F, cm_S_GravaLog, cm_S_Exibe_Mens,
                  cm_N_2min_Mens, mensagem, cm_N_envia_email, AppLog::habMensagens());
}
} // namespace

NucleoRegras::NucleoRegras(const QSqlDatabase &db, QObject *parent, IntervalosRegras intervalos)
    : NucleoRegras(db.connectionName(), parent, intervalos)
{
}

NucleoRegras::NucleoRegras(const QString &conexao, QObject *parent, IntervalosRegras intervalos)
    : QObject(parent), m_int(intervalos), m_tmDistribuirAtualizacao(this), m_tmLote(this)
{
    // A connection of the engine's own, on the same data source and user, made on the thread
    // that runs the engine (cloned by name, which is safe from any thread). It never falls
    // back on the connection it was given: one that does not open now is kept down and the
    // events meanwhile are refused as an outage, until the keeper opens it.
    static std::atomic<int> serie{0};
    m_conexaoPropria = conexao + QStringLiteral("_regras") + QString::number(++serie);
    m_db = QSqlDatabase::cloneDatabase(conexao, m_conexaoPropria);
    if (m_int.protocolo == ProtocoloRegras::Nativo && m_db.driverName() == u"QODBC") {
        // The same data source through the native protocol; without the driver or the data
        // source's settings the engine stays on ODBC.
        const QString nativa = m_conexaoPropria + QStringLiteral("_nativa");
        QSqlDatabase c = conexaoNativa(nativa, m_db);
        if (c.isValid()) {
            m_db = c;
            QSqlDatabase::removeDatabase(m_conexaoPropria);
            m_conexaoPropria = nativa;
        } else {
            logRegras(QStringLiteral("RgCon2"), QStringLiteral("Conexão nativa das regras indisponível; regras via ODBC"));
        }
    }
    if (!Db::abrir(m_db))
        logRegras(QStringLiteral("RgCon1"), QStringLiteral("Conexão própria das regras não aberta: ")
                                                + m_db.lastError().text());
    m_val = std::make_unique<TdmValidacoes>(m_db, TdmValidacoes::Avisos::Log);
    m_val->lembrarCriticas(true);
    m_idadeCriticas.start();
    m_motor = std::make_unique<MotorRegras>(m_db, *m_val);
    m_motor->setListaLogs([this](const QString &t) { listaLogs(t); });
    m_motor->dados().setAoLerRegras([this](const Leitura &l) { emit regrasLidas(l); });

    m_servidor = new ServidorRegras(this);
    connect(m_servidor, &ServidorRegras::mensagem, this, &NucleoRegras::receberRegras);
    connect(m_servidor, &ServidorRegras::registro, this, &NucleoRegras::listaLogs);
    connect(m_servidor, &ServidorRegras::portaCliente, this, &NucleoRegras::portaCliente);

    m_bus = new BusClient(kProgramaRegras, this, m_int.conexaoMonitorMs);
    m_bus->setKeepAlive(5000, 2000);
    m_bus->setAddressProvider([this](QString &host, quint16 &port) {
        ParametrosRegras p;
        if (!m_motor->dados().lerParametros(p))
            return false;
        host = p.ipServidor;
        port = p.portaServidor;
        emit tentativaMonitor(port);
        return !host.isEmpty() && port != 0;
    });
    connect(m_bus, &BusClient::connected, this, [this] {
        listaLogs(QStringLiteral("Client Controlador Conectado"));
        emit estadoMonitor(true, m_bus->port());
        enviarRetidos();
    });
    connect(m_bus, &BusClient::disconnected, this, [this] {
        listaLogs(QStringLiteral("Client Controlador Desconectado!"));
        emit estadoMonitor(false, m_bus->port());
    });
    connect(m_bus, &BusClient::connectFailed, this, [this](const QString &erro) {
        listaLogs(QStringLiteral("Não conectou, erro #") + erro);
    });
    connect(m_bus, &BusClient::messageReceived, this, &NucleoRegras::receberBarramento);

    m_distribuicao = new Distribuicao(conexao, this);
    connect(m_distribuicao, &Distribuicao::mensagem, this, [this](const QString &t) { enviar(t, 998); });
    connect(m_distribuicao, &Distribuicao::listaLogs, this, &NucleoRegras::listaLogs);
    // The periodic pass is re-armed after every pass, so the retirement of inactive
    // people's credentials never stops.
    connect(m_distribuicao, &Distribuicao::passeConcluido, this, [this](bool) {
        if (!m_distribuicao->emAndamento()) {
            m_tmDistribuirAtualizacao.setInterval(m_int.distribuicaoPeriodicaMs);
            m_tmDistribuirAtualizacao.start();
        }
    });

    m_fila = new RequestQueue(kProgramaRegras, this, m_int.validaThreadMs, 3);
    m_fila->setHandler([this](const THttpDadosPtr &t) { Processar_Solicitacao(t); });
    connect(m_fila, &RequestQueue::lampada, this, &NucleoRegras::lampadaThread);
    connect(m_fila, &RequestQueue::tarefaExpirada, this, [](const THttpDadosPtr &) {
        logRegras(QStringLiteral("swFdr5"), QStringLiteral("SEM RESPOSTA do comando!"));
    });
    // A batch never waits longer than its time, even if the queue stalls.
    m_tmLote.setSingleShot(true);
    connect(&m_tmLote, &QTimer::timeout, this, &NucleoRegras::fecharLote);

    connect(Db::Vigia::instance(), &Db::Vigia::restabelecida, this, [this](const QString &conexao) {
        if (conexao != m_conexaoPropria || !m_abrirServidorAoVoltar)
            return;
        m_abrirServidorAoVoltar = false;
        if (!m_servidor->isListening())
            Abrir_Server_Regras();
    });

    m_tmDistribuirAtualizacao.setSingleShot(true);
    connect(&m_tmDistribuirAtualizacao, &QTimer::timeout, this, &NucleoRegras::distribuicaoPeriodica);
}

NucleoRegras::~NucleoRegras()
{
    fechar();
    delete m_fila;
    m_fila = nullptr;
    delete m_distribuicao; // waits for a pass in progress before the connection goes
    m_distribuicao = nullptr;
    m_motor.reset();
    m_val.reset();
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_conexaoPropria);
}

void NucleoRegras::setTemBravas(bool v)
{
    m_motor->setTemBravas([v] { return v; });
    m_distribuicao->setTemBravas(v ? 1 : 0);
}

void NucleoRegras::iniciar()
{
    m_auxContLog = 0;
    m_bus->start();
    m_fila->Abre_Thread_Principal();
    m_tmDistribuirAtualizacao.setInterval(m_int.primeiraDistribuicaoMs);
    m_tmDistribuirAtualizacao.start();
    Abrir_Server_Regras();
}

void NucleoRegras::fechar()
{
    m_abrirServidorAoVoltar = false;
    m_tmDistribuirAtualizacao.stop();
    if (m_fila)
        m_fila->Fechar();
    fecharLote();
    if (m_bus)
        m_bus->stop();
    if (m_servidor && m_servidor->isListening())
        m_servidor->close();
}

bool NucleoRegras::Abrir_Server_Regras()
{
    m_abrirServidorAoVoltar = false;
    if (m_servidor->isListening()) {
        m_servidor->close();
        listaLogs(carimbo() + QStringLiteral("::Parou de ouvir porta!"));
        emit estadoServidor(false, 0);
        return false;
    }
    ParametrosRegras p;
    QString sql;
    if (!m_motor->dados().lerParametros(p, &sql)) {
        if (Db::caida(m_db)) {
            // The engine's connection is not up yet, so its port is unknown: the server opens
            // on it as soon as the connection is back, never on a port of the system's choice.
            listaLogs(carimbo() + QStringLiteral("::Servidor Regras aguardando a conexão com o banco"));
            emit estadoServidor(false, 0);
            m_abrirServidorAoVoltar = true;
            return false;
        }
        if (auxGAL)
            Grava_Log(kProgramaRegras, cm_S_Alerta_verm, QStringLiteral("jDE565"), cm_G_Modo_Arq_A_F, cm_S_GravaLog,
                      cm_S_Exibe_Mens, cm_N_2min_Mens, QStringLiteral("Erro Sql ") + sql, cm_N_envia_email,
                      AppLog::habMensagens());
    }
    const QString porta = QString::number(p.portaRegras);
    if (!m_servidor->listen(p.portaRegras, m_enderecoEscuta)) {
        listaLogs(carimbo() + QStringLiteral("::Erro ao abrir conexão SocketServer Porta : ") + porta);
        emit estadoServidor(false, p.portaRegras);
        return false;
    }
    listaLogs(carimbo() + QStringLiteral("::Ouvindo porta ") + porta + QStringLiteral("..."));
    emit estadoServidor(true, m_servidor->porta());
    return true;
}

bool NucleoRegras::servidorAberto() const { return m_servidor->isListening(); }
quint16 NucleoRegras::portaRegras() const { return m_servidor->porta(); }
bool NucleoRegras::monitorConectado() const { return m_bus->isConnected(); }
void NucleoRegras::Execucao0003B()
{
    listaLogs(QStringLiteral("Execução 0003B"));
    m_distribuicao->solicitar(m_auxClientSolic);
}

bool NucleoRegras::distribuicaoEmAndamento() const { return m_distribuicao->emAndamento(); }

void NucleoRegras::listaLogs(const QString &texto)
{
    ++m_auxContLog;
    emit logLinha(TamCampo(QString::number(m_auxContLog), QStringLiteral("NUMBER"), 6) + QLatin1Char('-')
                  + QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" - ") + texto);
}

void NucleoRegras::receberRegras(const QByteArray &bytes)
{
    const QString texto = QString::fromUtf8(bytes);
    if (!aceitaRegras(Pega_Execucao(kProgramaRegras, texto, QStringLiteral("json"))))
        return;
    enfileirar(texto, m_auxClientSolic);
    listaLogs(resumoMensagem(texto));
}

void NucleoRegras::receberBarramento(const QString &texto)
{
    if (!aceitaBarramento(Pega_Execucao(kProgramaRegras, texto, QStringLiteral("json"))))
        return;
    enfileirar(texto, m_auxClientSolic);
    listaLogs(resumoMensagem(texto));
}

void NucleoRegras::enfileirar(const QString &mensagem, const QString &client)
{
    Executa_Thread(QStringLiteral("P"), mensagem, 999, QStringLiteral("NULL"), QStringLiteral("NULL"), 3, true, 1,
                   client);
}

void NucleoRegras::Executa_Thread(const QString &auxTipo, const QString &fParametro, qint32 fIdx,
                                  const QString &fUrl, const QString &fRequest, quint32 fTimeoutSeg,
                                  bool fAddSession, qint32 fPosicao, const QString &fClient)
{
    m_fila->Executa_Thread(auxTipo, fParametro, fIdx, fUrl, fRequest, fTimeoutSeg, fAddSession, fPosicao, fClient);
}

int NucleoRegras::tarefasPendentes() const
{
    return m_fila->pendentes() + (m_fila->auxTarefa() ? 1 : 0);
}

void NucleoRegras::Processar_Solicitacao(const THttpDadosPtr &tarefa)
{
    if (tarefa->interna()) {
        fecharLote();
        if (tarefa->fIdx == 999) {
            enviar(tarefa->fRequest, 998);
            m_fila->Liberar(tarefa);
        } else if (tarefa->fIdx == 218) {
            // The next distribution batch. The pass runs on its own thread, so the queue is
            // released at once and access events never wait for it.
            m_distribuicao->solicitar(m_auxClientSolic);
            m_fila->Liberar(tarefa);
        }
        // Any other internal task holds the queue until its time-out.
        return;
    }
    switch (tarefa->fIdx) {
    case 999: {
        const QString codigo = Pega_Execucao(kProgramaRegras, tarefa->fParametro, QStringLiteral("json"));
        if (!decide(codigo) || !(m_lote.aberto || abrirLote())) {
            fecharLote();
            decidirSozinho(tarefa->fParametro);
            break;
        }
        m_lote.eventos.append(tarefa->fParametro);
        const quint64 falhas = Db::falhasDeConexao(m_db);
        try {
            despachar(tarefa->fParametro);
        } catch (...) {
            // A handler that fails ends that event only; the queue goes on.
        }
        if (Db::falhasDeConexao(m_db) != falhas) {
            // The connection went with the batch's transaction: nothing of it stays, and its
            // events (this one too) are decided again one by one.
            m_motor->tomarSaidas();
            fecharLote();
            break;
        }
        m_lote.saidas.append(m_motor->tomarSaidas());
        if (m_fila->pendentes() == 0 || m_lote.eventos.size() >= m_int.loteMaxEventos
            || m_lote.idade.elapsed() >= m_int.loteMaxMs)
            fecharLote();
        break;
    }
    case 998:
    case 997:
    case 201:
        fecharLote();
        enviar(tarefa->fParametro, tarefa->fIdx);
        break;
    default:
        fecharLote();
        logRegras(QStringLiteral("Trqw34"),
                  QStringLiteral("Comando ") + QString::number(tarefa->fIdx) + QStringLiteral(" Desconhecido!"));
        break;
    }
}

void NucleoRegras::decidirSozinho(const QString &mensagem)
{
    const quint64 falhas = Db::falhasDeConexao(m_db);
    try {
        despachar(mensagem);
    } catch (...) {
        // A handler that fails ends that event only; the queue goes on.
    }
    if (decide(Pega_Execucao(kProgramaRegras, mensagem, QStringLiteral("json")))
        && Db::falhasDeConexao(m_db) != falhas) {
        // Decided on reads that did not all come back: the event is refused, never left
        // without an answer nor granted on half a decision.
        m_motor->tomarSaidas();
        m_motor->recusarSemBanco(mensagem);
    }
    for (const Saida &s : m_motor->tomarSaidas())
        enviar(s.texto, s.codigo);
}

bool NucleoRegras::abrirLote()
{
    if (Db::transactionDepth(m_db) != 0 || !Db::begin(m_db))
        return false;
    m_lote.aberto = true;
    m_lote.idade.start();
    m_tmLote.start(m_int.loteMaxMs);
    return true;
}

void NucleoRegras::fecharLote()
{
    if (!m_lote.aberto)
        return;
    m_tmLote.stop();
    Lote lote;
    std::swap(lote, m_lote);
    // A transaction the server ended under the engine (a deadlock victim) or that went with
    // the connection is never committed.
    const bool inteiro = !Db::desfeita(m_db) && !Db::caida(m_db);
    if (inteiro && Db::commit(m_db)) {
        for (const Saida &s : lote.saidas)
            enviar(s.texto, s.codigo);
        emit loteGravado(int(lote.eventos.size()));
        return;
    }
    // A connection lost on the commit itself leaves its outcome unknown: the server may have
    // committed before the answer was lost. Once the connection is back, the batch's own
    // passages say which it was, so no event is recorded twice.
    const bool incerto = inteiro && Db::caida(m_db);
    const QString erro = inteiro            ? m_db.lastError().text()
                         : Db::caida(m_db) ? Db::textoConexaoIndisponivel()
                                           : QStringLiteral("transação desfeita pelo servidor");
    Db::rollback(m_db);
    if (incerto) {
        const int gravado = loteJaGravado(lote.eventos);
        if (gravado == 1) {
            logRegras(QStringLiteral("RgLot2"),
                      QStringLiteral("Lote de %1 eventos gravado apesar da conexão perdida no COMMIT")
                          .arg(lote.eventos.size()));
            for (const Saida &s : lote.saidas)
                enviar(s.texto, s.codigo);
            emit loteGravado(int(lote.eventos.size()));
            return;
        }
        if (gravado < 0)
            for (const QString &evento : lote.eventos)
                logRegras(QStringLiteral("RgLot3"),
                          QStringLiteral("Conexão perdida no COMMIT, passagem talvez gravada: ") + resumoMensagem(evento));
    }
    // Nothing of the batch stays and none of its messages left: its events are decided once
    // more, each on its own, so that none is lost.
    logRegras(QStringLiteral("RgLot1"), QStringLiteral("Lote de %1 eventos desfeito (%2); eventos refeitos um a um")
                                            .arg(lote.eventos.size())
                                            .arg(erro));
    for (const QString &evento : lote.eventos)
        decidirSozinho(evento);
}

int NucleoRegras::loteJaGravado(const QStringList &eventos)
{
    if (Db::caida(m_db))
        return -1;
    // The first on-line request of a known person or visitor in the batch: the same person at
    // the same event time is the same event.
    for (const QString &texto : eventos) {
        const EventoLido e = lerEvento(texto);
        if (e.codigo != u"0001" || !e.valido() || e["id_pessoa"].isEmpty() || e["id_pessoa"] == u"0")
            continue;
        SqlQuery q(m_db);
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM PASSAGEM WHERE ID_CODIGO_PES_PAS = ? AND TS_EVENTO_PAS = "
                                   "STR_TO_DATE(?, '%d/%m/%Y %H:%i:%s') AND ID_CODIGO_EQP_PAS IN (?, ?)"),
                    {e["id_pessoa"].toLongLong(), Db::text(e["data"] + QLatin1Char(' ') + e["hora"]),
                     e["id_equip"].toLongLong(),
                     e["id_equip_origem"].isEmpty() ? e["id_equip"].toLongLong() : e["id_equip_origem"].toLongLong()})
            || !q.next())
            return -1;
        return q.value(0).toLongLong() > 0 ? 1 : 0;
    }
    return -1;
}

void NucleoRegras::despachar(const QString &parametro)
{
    if (m_idadeCriticas.elapsed() >= m_int.renovarCriticasMs) {
        m_val->lembrarCriticas(true);   // forgets those kept: read afresh from here on
        m_idadeCriticas.restart();
    }
    const QString codigo = Pega_Execucao(kProgramaRegras, parametro, QStringLiteral("json"));
    if (codigo == u"0001") {
        m_motor->Validando_Evento_OnLine(parametro);
    } else if (codigo == u"0003") {
        const QString progsol = Pega_Execucao(kProgramaRegras, parametro, QStringLiteral("progsol"));
        const QString client = Pega_Execucao(kProgramaRegras, parametro, QStringLiteral("client"));
        m_auxClientSolic = client;
        enviar(Json_0099(client, progsol, QStringLiteral("3"), QStringLiteral("0003")), 997);
        m_tmDistribuirAtualizacao.stop();
        if (m_distribuicao->emAndamento())
            listaLogs(QStringLiteral("Distribuição em andamento: nova passagem ao final"));
        m_distribuicao->solicitar(client);
    } else if (codigo == u"0017") {
        m_auxClientSolic = Pega_Execucao(kProgramaRegras, parametro, QStringLiteral("client"));
        m_motor->Validar_Visitante(parametro);
    } else if (codigo == u"0018") {
        m_auxClientSolic = Pega_Execucao(kProgramaRegras, parametro, QStringLiteral("client"));
        m_motor->Avisar_Evento_SEM_Regras(parametro);
    } else if (codigo == u"0022") {
        m_auxClientSolic = Pega_Execucao(kProgramaRegras, parametro, QStringLiteral("client"));
        m_motor->Validando_Evento_OffLine_Automatico(parametro);
    } else if (codigo == u"0036") {
        m_motor->Exibir_Panico_Json36(parametro);
    }
}

void NucleoRegras::distribuicaoPeriodica()
{
    m_tmDistribuirAtualizacao.setInterval(m_int.distribuicaoPeriodicaMs);
    enfileirar(Json_0003(QStringLiteral("1"), QStringLiteral("progsol")), QStringLiteral("A"));
}

void NucleoRegras::enviar(const QString &texto, int codigo)
{
    bool enviado = false;
    if (m_difusao) {
        m_difusao(texto);
        enviado = true;
    } else if (m_bus->isConnected()) {
        enviado = m_bus->send(texto);
    }
    if (!enviado) {
        Retida r{texto, codigo, {}};
        r.idade.start();
        m_retidas.append(r);
        return;
    }
    emit textoEnviado(texto);
    if (codigo == 201) {
        listaLogs(QStringLiteral("Evento enviado para o Monitor"));
        emit decisaoEnviada();
    }
}

void NucleoRegras::enviarRetidos()
{
    QList<Retida> retidas;
    retidas.swap(m_retidas);
    for (const Retida &r : retidas) {
        if (r.idade.elapsed() > m_int.retencaoSaidaMs) {
            if (auxGAL)
                Grava_Log(kProgramaRegras, cm_S_Alerta_verm, QStringLiteral("RgRet1"), cm_G_Modo_Arq_A_F, cm_S_GravaLog,
                          cm_N_Exibe_Mens, cm_N_2min_Mens,
                          QStringLiteral("Mensagem descartada por atraso na conexão com o Monitor: ") + r.texto,
                          cm_N_envia_email, AppLog::habMensagens());
            continue;
        }
        enviar(r.texto, r.codigo);
    }
}

} // namespace velmor::regras
