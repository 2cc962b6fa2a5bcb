/*
 * Runs the work shared by the facial terminal drivers: commands going out to terminals and events
 * coming in from them. ComandosTerminal sends one command at a time under a time limit, and
 * TarefasFaciais keeps one such queue per terminal. Incoming events are answered by the server's
 * handler and placed in the RequestQueue; Processar_Solicitacao later takes the tasks and sends
 * each to the event, rules or door code. What differs between makes comes from m_marca and from
 * function hooks, several of which may be left unset. Sender lookups and parameter reads share the
 * connection m_banco, which fechar() ends after the server.
 */
#include "TarefasFaciais.h"

#include "EventosFaciais.h"
#include "GravaLog.h"
#include "Json.h"
#include "RequestQueue.h"
#include "ServidorEventos.h"
#include "Validacao.h"
#include "Db.h"

#include <QNetworkReply>
#include <QUrlQuery>

namespace velmor::drivers {

// ---- Commands -------------------------------------------------------------------------------

ComandosTerminal::ComandosTerminal(int prazoMs, QObject *parent) : QObject(parent)
{
    m_nucleo.setTimeoutCliente(prazoMs);
    m_prazo.setSingleShot(true);
    m_prazo.setInterval(prazoMs);
    connect(&m_nucleo, &NucleoHttp::requestDone, this, &ComandosTerminal::concluir);
    connect(&m_prazo, &QTimer::timeout, this, [this] {
        // The terminal did not answer in time: the request is dropped and its late answer
        // belongs to nobody.
        m_nucleo.abortar();
        // A made-up response sends the time-out through concluir like any other transport failure,
        // so listeners get terminou and the next command goes out.
        RespostaHttp r;
        r.erroTransporte = true;
        r.codigoErro = int(QNetworkReply::OperationCanceledError);
        r.textoErro = QStringLiteral("time-out");
        concluir(r);
    });
}

void ComandosTerminal::enviar(const Comando &c)
{
    m_fila.append(c);
    // An active timer means a request has not been concluded yet; the new command then only waits,
    // and concluir starts it in its turn.
    if (!m_nucleo.ocupado() && !m_prazo.isActive())
        proximo();
}

void ComandosTerminal::proximo()
{
    // A command the core will not start is logged as error #0 and dropped without a terminou, and
    // the loop tries the next one. The timer starts only for a request really under way.
    while (!m_fila.isEmpty()) {
        const Comando c = m_fila.takeFirst();
        // Set again for each command, because every one carries its own user and password.
        m_nucleo.setCredenciais(c.usuario, c.senha);
        if (m_nucleo.enviar(0, c.metodo, c.url, c.contentType, c.corpo)) {
            m_prazo.start();
            return;
        }
        emit requisicao(QStringLiteral("Post falhou com o erro #0"));
    }
}

void ComandosTerminal::concluir(const RespostaHttp &r)
{
    // Stopped first: left running, it would fire for a request already answered, and enviar would
    // take the queue to be busy.
    m_prazo.stop();
    emit requisicao(QStringLiteral("---desliga time out"));
    if (r.erroTransporte) {
        emit requisicao(QStringLiteral("Post falhou com o erro #") + QString::number(r.codigoErro));
    } else {
        emit requisicao(QStringLiteral("Post Return Code : ") + QString::number(r.status) + QLatin1Char(' ') + r.razao);
        // Only 200 is logged as good; a 201 is logged as failed. This affects the log alone, since
        // terminou carries the response whatever its status.
        if (r.status == 200) {
            if (!r.corpo.isEmpty())
                emit requisicao(QStringLiteral("Post was OK. Response was:"));
        } else {
            emit requisicao(QStringLiteral("Post falhou!!!"));
        }
    }
    emit terminou(r);
    proximo();
}

// ---- Shared window logic --------------------------------------------------------------------

TarefasFaciais::TarefasFaciais(const Marca &marca, const QSqlDatabase &db, RequestQueue *fila, int prazoComandoMs,
                               QObject *parent)
    : QObject(parent), m_marca(marca), m_db(db), m_fila(fila),
      m_dm(std::make_unique<TdmValidacoes>(db, TdmValidacoes::Avisos::Log)),
      m_dist(std::make_unique<DistribuicaoTerminais>(marca.dist, db)),
      m_prazoComandoMs(prazoComandoMs)
{
    // Returns true as soon as the reload has been asked for, not when the values have been read;
    // those arrive through parametrosLidos.
    m_dist->recarregarParametros = [this] {
        recarregarParametros();
        return true;
    };
    connect(m_dist.get(), &DistribuicaoTerminais::registro, this, &TarefasFaciais::registro);

    // One connection for both the sender lookups and the parameter reads, so work handed to it
    // runs in turn and does not hold up this thread.
    m_banco = new ConexaoPropria(db.connectionName(), this);
    m_servidor = new ServidorEventos(marca.dist.familia, db, this);
    m_servidor->setConexao(m_banco);
    if (marca.caminhoEventos.isEmpty()) {
        // Any method and any path: the terminals post where they were pointed.
        m_servidor->adicionarRota({QStringLiteral("eventos"), QStringLiteral("/"), 1, QByteArray(), QByteArray()});
    } else {
        // A comparar of 0 compares the whole path, so a longer path that merely begins with
        // caminhoEventos is not found. The empty content type takes any.
        m_servidor->adicionarRota({QStringLiteral("eventos"), marca.caminhoEventos, 0, QByteArray(), "POST"});
    }
    // Room for the picture each event carries; a larger body is refused.
    m_servidor->setLimiteCorpo(4 * 1024 * 1024);
    connect(m_servidor, &ServidorEventos::registro, this, &TarefasFaciais::registro);
    // Runs inside the server once the sender has been accepted. It only queues the event and
    // returns the answer, so the terminal does not wait for the event to be processed.
    m_servidor->setTratador([this](const PedidoEvento &p) {
        const QUrlQuery q(p.consulta);
        for (const auto &[nome, valor] : q.queryItems(QUrl::FullyDecoded))
            emit requisicao(QStringLiteral("Parâmetro: ") + nome + QLatin1Char('=') + valor);
        pedidoRecebido(p);
        const QString json = jsonDoPedido(p);
        // An event with no JSON is logged and not queued, but gets the same respostaPedido as one
        // that was.
        if (json.isEmpty()) {
            emit requisicao(QStringLiteral("Evento sem parte JSON de ") + p.remetente + QStringLiteral(" descartado"));
            return respostaPedido(p);
        }
        // Comes back in Processar_Solicitacao as an internal task with index 999, the one handed
        // to tratarEvento.
        if (m_fila)
            m_fila->Adicionar(cm_Tarefa_Interna, 999, p.remetente, json, 3, true, 0, QStringLiteral("XX"));
        return respostaPedido(p);
    });
}

// Cuts the JSON part out of the multipart body at the boundary of the make. An empty result is
// what tells the handler to discard the event.
QString TarefasFaciais::jsonDoPedido(const PedidoEvento &p)
{
    return textoEventoMultipart(p.corpo, m_marca.fronteira);
}

ComandosTerminal *TarefasFaciais::comandos(const QString &terminal)
{
    // A reference into the map: a terminal not seen before gets a null entry, filled in place
    // below. With a queue each, a slow terminal delays only its own commands.
    ComandosTerminal *&c = m_comandos[terminal];
    if (!c) {
        c = new ComandosTerminal(m_prazoComandoMs, this);
        connect(c, &ComandosTerminal::requisicao, this, &TarefasFaciais::requisicao);
        // The key is captured by value, so respostaComando learns which terminal answered even
        // though ComandosTerminal does not know its own key.
        connect(c, &ComandosTerminal::terminou, this,
                [this, terminal](const RespostaHttp &r) { respostaComando(terminal, r); });
    }
    return c;
}

void TarefasFaciais::enviarComando(const ComandosTerminal::Comando &c)
{
    // The key is host and port, with 80 standing in for a missing port, so a URL without a port
    // and one with port 80 share the same queue.
    comandos(c.url.host() + QLatin1Char(':') + QString::number(c.url.port(80)))->enviar(c);
}

void TarefasFaciais::enviarComandoWeb(const QByteArray &metodo, const QUrl &url, const QByteArray &contentType)
{
    ComandosTerminal::Comando c;
    c.metodo = metodo;
    c.url = url;
    c.contentType = contentType;
    // The user and password are read at each call, so changed values apply from the next command
    // on; commands already queued keep the old ones. The body stays empty.
    c.usuario = usuarioWeb();
    c.senha = senhaWeb ? senhaWeb() : QString();
    enviarComando(c);
}

TarefasFaciais::~TarefasFaciais()
{
    fechar();
}

void TarefasFaciais::fechar()
{
    // The server stops first, so no new request can hand work to m_banco while it is being ended.
    // Both tests allow a second call, as when the destructor follows an explicit close.
    if (m_servidor)
        m_servidor->fechar();
    if (m_banco) {
        // The work handed over runs out, then the connection closes on its thread; answers not
        // yet handled are dropped, so nothing is sent after close.
        delete m_banco;
        // The server's own QPointer to the connection turns null with the delete; were it opened
        // again, it would look senders up on m_db, on this thread.
        m_banco = nullptr;
    }
    m_consultasEmCurso = 0;
}

void TarefasFaciais::recarregarParametros()
{
    // Requests made while a reload is pending are merged into it, so a burst of them costs one
    // read. After fechar() there is no connection and nothing is asked.
    if (m_releituraPedida || !m_banco)
        return;
    m_releituraPedida = true;
    // Not an event's work: it runs in turn on the same connection, and holds no task.
    m_banco->executar<ParametrosLidos>(
        [](const QSqlDatabase &db) {
            // Runs on the other connection and captures nothing of this object. An empty table
            // also gives ok false; caida is filled only then, to tell a lost connection from a
            // read that merely found nothing.
            ParametrosLidos r;
            SqlQuery q(db);
            r.ok = q.exec(QStringLiteral("SELECT * FROM PARAMETROS")) && q.countRows() > 0;
            if (r.ok)
                r.linha = q.rows().first();
            else
                r.caida = Db::caida(db);
            return r;
        },
        [this](const ParametrosLidos &r) {
            // Cleared before the hook is called, so the hook itself may ask for another reload.
            m_releituraPedida = false;
            if (parametrosLidos)
                parametrosLidos(r);
        });
}

QString TarefasFaciais::parametro(const QString &coluna)
{
    return lerParametro ? lerParametro(coluna) : QString();
}

QString TarefasFaciais::usuarioWeb()
{
    return parametro(QStringLiteral("CD_USUARIO_WEB_EQUIP_PAR"));
}

void TarefasFaciais::gravar(const QString &local, const QString &texto, const QString &arquivo, const QString &popup,
                            const QString &doisMin, const QString &vermelho)
{
    // The signal goes out in any case; auxGAL decides only whether Grava_Log is called too. Mind
    // the order of the arguments there: vermelho goes second, ahead of local.
    emit registro(texto);
    if (!auxGAL)
        return;
    Grava_Log(m_marca.dist.programa, vermelho, local, cm_G_Modo_Arq_A_F, arquivo, popup, doisMin, texto,
              cm_N_envia_email, AppLog::habMensagens());
}

void TarefasFaciais::paraRegras(const QString &texto, int posicao)
{
    // Index 998 makes Processar_Solicitacao pass the text to enviarRegras. Without a queue the
    // message is dropped.
    if (m_fila)
        m_fila->Adicionar(texto, 998, QStringLiteral("NULL"), QStringLiteral("NULL"), 3, true, posicao,
                          QStringLiteral("XX"));
}

void TarefasFaciais::Monta_Equipamentos()
{
    m_dist->limpar();
    SqlQuery q(m_db);
    // The type is bound twice: with tipoEquipamento 0 the test "? = 0" holds for every row and the
    // whole family comes; with 7, only rows of type 7 do.
    const bool ok = q.exec(QStringLiteral("SELECT ID_CODIGO_EQP, DS_EQUIPAMENTO_EQP, CD_SERIAL_NUMBER_EQP, CD_IP_EQP, "
                                          "CD_PORTA_EQP, TP_MODO_OPERACAO_EQP FROM EQUIPAMENTOS "
                                          "JOIN EQUIPAMENTO_TIPOS ON ID_CODIGO_EQT = ID_CODIGO_EQT_EQP "
                                          "WHERE IC_HABILITADO_EQP = 'True' AND CD_STATUS_EQP = 'ATIVO' "
                                          "AND CD_IP_EQP <> '' AND CD_STATUS_EQT = 'ATIVO' AND ID_CODIGO_CTL_EQT = ? "
                                          "AND (? = 0 OR ID_CODIGO_EQT_EQP = ?) ORDER BY ID_CODIGO_EQP"),
                           {m_marca.dist.familia, m_marca.tipoEquipamento, m_marca.tipoEquipamento});
    if (!ok) {
        // The list was already emptied, so a failed read leaves it with no terminals.
        // terminaisMontados is emitted on this path too, so whoever waits for it is not left
        // waiting.
        gravar(QStringLiteral("htytgs"), QStringLiteral("Sql Erro ") + q.sql(), cm_N_GravaLog, cm_S_Exibe_Mens,
               cm_N_2min_Mens, cm_N_Alerta_verm);
        emit terminaisMontados();
        return;
    }
    while (q.next()) {
        TRec_SN t;
        t.auxID = q.text(QStringLiteral("ID_CODIGO_EQP"));
        t.auxSN = q.text(QStringLiteral("CD_SERIAL_NUMBER_EQP"));
        t.auxIP = q.text(QStringLiteral("CD_IP_EQP")).trimmed();
        t.auxPorta = q.text(QStringLiteral("CD_PORTA_EQP"));
        t.auxTpModoOper = q.text(QStringLiteral("TP_MODO_OPERACAO_EQP"));
        t.auxDescricao = q.text(QStringLiteral("DS_EQUIPAMENTO_EQP"));
        t.auxZKAtualizar = QStringLiteral("N");
        m_dist->adicionar(t);
    }
    emit terminaisMontados();
}

bool TarefasFaciais::abrirServidor()
{
    const QString texto = parametro(m_marca.colunaPorta);
    // A server already listening is kept without comparing ports, so a changed port takes effect
    // only after the server has been closed.
    if (m_servidor->ativo())
        return true;
    bool ok = false;
    const uint porta = texto.trimmed().toUInt(&ok);
    // The range is tested before the cast, which would otherwise wrap: 70000 would become port
    // 4464. An empty or non-numeric parameter leaves ok false and ends in the failure report
    // below.
    if (ok && porta > 0 && porta <= 65535 && m_servidor->abrir(QHostAddress::Any, quint16(porta))) {
        emit servidorMudou(true, m_marca.rotuloServidor + texto.trimmed());
        return true;
    }
    emit servidorMudou(false, m_marca.rotuloServidor + texto.trimmed());
    emit registro(QStringLiteral("Não foi possível abrir o servidor ") + m_marca.nomeServidor
                  + QStringLiteral(" na Porta ") + texto);
    return false;
}

void TarefasFaciais::Processar_Solicitacao(const THttpDadosPtr &t)
{
    if (!t)
        return;
    try {
        // Internal tasks are dealt with apart, since they share index 999 with the JSON commands
        // handled further down.
        if (t->interna()) {
            if (t->fIdx == 999) {
                // Released once its lookups are handed over: the next event's lookups queue
                // behind them on the same connection and their answers come back in turn.
                tratarEvento(t->fUrl, t->fRequest);
                if (m_fila)
                    m_fila->Liberar(t);
            }
            return;
        }
        if (t->fIdx == 998) {
            if (enviarRegras)
                enviarRegras(t->fParametro);
            return;
        }
        if (t->fIdx != 999)
            return;
        // The "json" field holds the command code. A code not listed below is ignored.
        const CamposJson m(t->fParametro);
        const QString codigo = m.valor(QStringLiteral("json"));
        if (codigo == QLatin1String("0002")) {
            recarregarParametros();
        } else if (codigo == QLatin1String("0004")) {
            recarregarParametros();
            m_dist->Habilitar_Carga_Pessoa();
        } else if (codigo == QLatin1String("0028")) {
            m_dist->Verificar_Atualizacao_Equipamentos();
        } else if (codigo == QLatin1String("0043")) {
            // A 0043 does not open anything itself: pedidoPorta turns it into a 0046, which comes
            // back through the queue to the branch below.
            pedidoPorta(t->fParametro);
        } else if (codigo == QLatin1String("0046")) {
            abrirPorta(m.valor(QStringLiteral("ip_equipo")), m.valor(QStringLiteral("porta_equipo")));
        }
    } catch (...) {
        // A failing task never stops the queue.
    }
}

void TarefasFaciais::pedidoPorta(const QString &mensagem)
{
    const CamposJson m(mensagem);
    if (m.valor(QStringLiteral("id_codigo_ctl_eqt")) != QString::number(m_marca.dist.familia))
        return;   // another make's button
    const QString eqp = m.valor(QStringLiteral("id_codigo_eqp"));
    // The address comes from the database, by equipment id, not from the message. If the lookup
    // does not succeed, no order is queued.
    const Rec_IP_Porta end = m_dm->Validacao_Pegar_IP_Porta(eqp);
    if (!end.auxResult)
        return;
    const QString j = Json_0046(QStringLiteral("A"), eqp, end.auxIP, end.auxPorta, m.valor(QStringLiteral("rele")),
                                m.valor(QStringLiteral("id_codigo_eqt")));
    if (m_fila)
        m_fila->Adicionar(j, 999, QStringLiteral("NULL"), QStringLiteral("NULL"), 3, true, 0, QStringLiteral("XX"));
}

} // namespace velmor::drivers
