/*
 * Runs the work between the monitor and the module: queued tasks become frames on two ports,
 * incoming frames become JSON for the bus or the rules, and decisions fire relays. Commands enter
 * through adicionar and are carried out by task number in Processar_Solicitacao; one marked
 * cm_Wait stays current until Ativa_Thread releases it on a matching reply, a time-out or a new
 * connection. Access events skip the queue: the frame is decoded, Pegar_ID_Equipamento looks up
 * reader and credential through m_banco, and the request is noted in m_pedidos before it goes out,
 * where decisao later finds it. The busy flag m_ocupado and its label m_clientLabel are shared by
 * commands, timers and label transfers. After iniciar the link and periodic timers run; fechar
 * sets m_fechando, after which adicionar queues nothing and event lookups still under way send
 * nothing.
 */
#include "GuaritaTasks.h"

#include "ConexaoPropria.h"
#include "Conversions.h"
#include "Db.h"
#include "GravaLog.h"
#include "Json.h"
#include "ConexaoPropria.h"
#include "RequestQueue.h"
#include "Validacao.h"

#include <QDateTime>

namespace velmor::guarita {

namespace {
const QString kHifens = QString(91, QLatin1Char('-'));

// Takes the third and fourth characters, the second byte of a command text, so that it can be
// compared with the code of a reply: "000a" gives "0A", the value tratarQuadro1 reads with b.B(2).
QString comandoDoTexto(const QString &texto) { return texto.mid(2, 2).toUpper(); }
} // namespace

GuaritaTasks::GuaritaTasks(const QSqlDatabase &db, RequestQueue *fila, QObject *parent)
    : GuaritaTasks(db, fila, Intervalos(), parent)
{
}

// The module's database work gets the connection's name and not db itself, because a Qt SQL
// connection may be used only in the thread that created it and m_banco runs its statements on its
// own.
GuaritaTasks::GuaritaTasks(const QSqlDatabase &db, RequestQueue *fila, const Intervalos &iv, QObject *parent)
    : QObject(parent), m_db(db), m_fila(fila), m_iv(iv), m_link(this, iv.porta1Ms, iv.porta2Ms, iv.silencioMs),
      m_dados(db, [this](const QString &local, const QString &texto) { alerta(local, texto); }),
      m_limpeza({3, 12}, this, iv.verificacaoLimpezaMs),
      m_banco(std::make_unique<ConexaoPropria>(db.connectionName()))
{
    m_lista = {QStringList()};
    // Single-shot, so a label transfer advances one step for each start. Their interval is not
    // fixed: eventoAcesso lengthens it when somebody is at a gate.
    for (QTimer *t : {&m_tmEnviaLabels, &m_tmRecebeLabels}) {
        t->setSingleShot(true);
        t->setInterval(m_iv.pausaLabelsMs);
    }
    connect(&m_tmEnviaLabels, &QTimer::timeout, this, &GuaritaTasks::Enviando_Labels_Guarita);
    connect(&m_tmRecebeLabels, &QTimer::timeout, this, &GuaritaTasks::Recebendo_Labels_Guarita);
    connect(&m_limpeza, &drivers::LimpezaDiaria::executar, this,
            [this] { Gera_Thread_Limpa_Dispositivos(GuaritaDados::Intervalo::SeteDias); });
    m_link.setSondaTcp(iv.sondaOciosoSeg, iv.sondaIntervaloSeg, iv.sondaTentativas);
    // Frame times, keep-alive times and the ages of pending requests are readings of this one
    // clock. Restarting it later would leave stored times ahead of the current reading, and old
    // requests would look fresh.
    m_relogio.start();
    for (QTimer *t : {&m_tmTimeOut, &m_tmAtualizacaoDispositivo, &m_tmTimeOutProcesso, &m_tmKeepAlive})
        t->setSingleShot(true);
    // Unlike the timers above, this one repeats: while remote mode is on, each tick queues the
    // remote command again.
    m_tmRemoto.setInterval(m_iv.remotoMs);
    m_tmAtualizacao.setInterval(m_iv.atualizacaoPrimeiraMs);

    connect(&m_tmTimeOut, &QTimer::timeout, this, [this] {
        // While the device update runs, its own time-out ends the wait.
        if (m_tmAtualizacaoDispositivo.isActive())
            return;
        m_tmTimeOut.stop();
        Liga_Desliga_aidWait(false, QStringLiteral("X"));
        // No command code is passed, so whichever waiting task is current is released. Without
        // this the queue would stay behind a command that the module never answered.
        Ativa_Thread();
        gravar(QStringLiteral("jSWM25"), QStringLiteral("SEM RESPOSTA do comando!"), true);
    });
    connect(&m_tmAtualizacaoDispositivo, &QTimer::timeout, this, [this] {
        Liga_Desliga_aidWait(false, QStringLiteral("X"));
        m_tmAtualizacaoDispositivo.stop();
        // The status must leave "Em Curso....", because eventoAcesso discards access events for as
        // long as it holds that text.
        setAtualizacaoDSP(QStringLiteral("Stand By"));
        m_tmTimeOut.stop();
        Ativa_Thread();
        emit registro(QStringLiteral("Atualizacao Dispositivo de Receptores Finalizou por Timeout!"));
    });
    connect(&m_tmTimeOutProcesso, &QTimer::timeout, this, [this] {
        m_tmTimeOutProcesso.stop();
        Liga_Desliga_aidWait(false, QStringLiteral("X"));
        Ativa_Thread();
        gravar(QStringLiteral("JUHTGF"), QStringLiteral("Time out de Processamento!"), true);
    });
    connect(&m_tmKeepAlive, &QTimer::timeout, this, &GuaritaTasks::keepAliveTick);
    connect(&m_tmRemoto, &QTimer::timeout, this, &GuaritaTasks::tmRemotoTick);
    connect(&m_tmAtualizacao, &QTimer::timeout, this, &GuaritaTasks::tmAtualizacaoTick);

    m_link.setProvedor([this](int porta) {
        GuaritaLink::Endereco e;
        SqlQuery q(m_db);
        // One row is read, so the module served is the one with the lowest ID_CODIGO_EQP among
        // those of type 1. Both ports share its address and differ only in the port column.
        const QString sql = QStringLiteral(
            "SELECT CD_IP_EQP, CD_PORTA_EQP, CD_PORTA_SEC_1_EQP FROM EQUIPAMENTOS, EQUIPAMENTO_TIPOS "
            "WHERE ID_CODIGO_EQT = ID_CODIGO_EQT_EQP AND ID_CODIGO_EQT = 1 ORDER BY ID_CODIGO_EQP");
        if (!q.exec(sql)) {
            q.logFailure(cm_Programa, porta == 1 ? QStringLiteral("jNGT90") : QStringLiteral("DFXC6Q"));
            return e;
        }
        // Set as soon as the statement has run, even if it finds no row; the host is then empty
        // and the port 0. Only a failed statement returns false and so stops the attempts of that
        // port.
        e.ok = true;
        if (q.next()) {
            e.host = q.text(0).trimmed();
            e.porta = quint16(q.text(porta == 1 ? 1 : 2).toUInt());
        }
        return e;
    });
    connect(&m_link, &GuaritaLink::conectou, this, &GuaritaTasks::aoConectar);
    connect(&m_link, &GuaritaLink::registro, this, &GuaritaTasks::registro);
    connect(&m_link, &GuaritaLink::falhaEnvio, this, [this](int porta) {
        // This clears just the busy flag. A waiting task whose frame could not be written stays
        // current in the queue until its time-out releases it.
        if (porta == 1)
            Liga_Desliga_aidWait(false, QStringLiteral("X"));
    });
    connect(&m_link, &GuaritaLink::quadro, this, [this](int porta, const QByteArray &q) {
        // Stamped before the frame is examined, so even one that is then ignored counts as a sign
        // of life in keepAliveTick.
        m_ultimoQuadroMs = m_relogio.elapsed();
        if (porta == 1)
            tratarQuadro1(q);
        else
            tratarQuadro2(q);
    });
}

GuaritaTasks::~GuaritaTasks()
{
    // The data module's statements end on their own thread, before the connection closes
    // there; answers still on their way are dropped with the connection's object.
    m_banco.reset();
}

void GuaritaTasks::gravar(const QString &local, const QString &texto, bool alerta, bool arquivo, bool popup,
                          bool doisMin)
{
    gravarLogPrograma(cm_Programa, local, texto, alerta, arquivo, popup, doisMin);
}

void GuaritaTasks::iniciar()
{
    // Posted before the link starts, since an event can arrive as soon as port 1 is up and its
    // lookup uses the same connection.
    lerLeitores();
    m_link.iniciar();
    m_tmAtualizacao.start();
    m_limpeza.iniciar();
    limparLista();
}

void GuaritaTasks::fechar()
{
    // Set first, so nothing triggered while the timers and the link are being stopped can queue
    // new work. The flag is not cleared again by iniciar. The command that turns remote mode off
    // is not sent here; a caller that wants it must send it beforehand, as fecharPeloBotao does.
    m_fechando = true;
    for (QTimer *t : {&m_tmTimeOut, &m_tmAtualizacaoDispositivo, &m_tmTimeOutProcesso, &m_tmKeepAlive, &m_tmRemoto,
                      &m_tmAtualizacao, &m_tmEnviaLabels, &m_tmRecebeLabels})
        t->stop();
    m_limpeza.parar();
    m_link.fechar();
}

// ---- Queue --------------------------------------------------------------------------

void GuaritaTasks::adicionar(const QString &texto, int idx, const QString &marcador, quint32 seg, qint32 posicao,
                             const QString &client)
{
    // With no queue, or once closing has begun, the task is dropped without a log entry.
    if (!m_fila || m_fechando)
        return;
    THttpDados t;
    // A task that waits for the module's reply stays current until the reply or its time-out
    // releases it: the queue holds such tasks as the window's own work, the text beside.
    if (marcador == cm_Wait) {
        t.fParametro = cm_Tarefa_Interna;
        t.fRequest = texto;
    } else {
        t.fParametro = texto;
        t.fRequest = QStringLiteral("NULL");
    }
    t.fIdx = idx;
    t.fUrl = marcador;
    // Seconds the module has to answer. Processar_Solicitacao starts the command timer with them,
    // and only for cm_Wait tasks; 0 starts no timer there.
    t.fTimeoutSeg = seg;
    t.fAddSession = true;
    t.fPosicao = posicao;
    t.fClient = client;
    m_fila->Adicionar(std::move(t));
}

QString GuaritaTasks::textoDe(const THttpDados &t) const
{
    // Undoes the layout chosen in adicionar, where a waiting task keeps its text in fRequest and
    // the others in fParametro. The two must change together, or a waiting command would send the
    // internal marker in place of its frame.
    return t.fUrl == cm_Wait ? t.fRequest : t.fParametro;
}

void GuaritaTasks::receberMensagem(const QString &texto)
{
    // A decision fires its relay at once: the relay frame has no reply, so it may go out while
    // another command waits for its own, and a resident never waits behind a slow command.
    // It changes no requesting station either: the waiting command's answer still goes to
    // the station that asked for it.
    if (Pega_Execucao(cm_Programa, texto, QStringLiteral("json")) == QLatin1String("0002")) {
        if (!m_fechando)
            decisao(texto);
        return;
    }
    // Task number 999 leads to tratarMensagem, which reads the JSON code; the other numbers name a
    // fixed action.
    adicionar(texto, 999, QStringLiteral("NULL"), 3, 1, QStringLiteral("01"));
}

// Ends the wait of the current command. With a code, the reply must belong to that command: while
// "0018" waits, a reply "18" releases it, but a late "0A" from a command that already timed out is
// logged and "0018" goes on waiting. An empty code releases the current waiting task
// unconditionally, which suits time-outs and reconnections.
void GuaritaTasks::Ativa_Thread(const QString &comandoResposta)
{
    if (!m_fila)
        return;
    const THttpDadosPtr atual = m_fila->auxTarefa();
    // Only a command that waits for the module is ended here; any other task is released by
    // the queue once it has run (releasing it earlier would drop it unrun).
    if (!atual || atual->fUrl != cm_Wait)
        return;
    if (!comandoResposta.isEmpty() && comandoDoTexto(atual->fRequest) != comandoResposta) {
        emit registro(QStringLiteral("Resposta ") + comandoResposta + QStringLiteral(" fora de hora ignorada"));
        return;
    }
    m_fila->Liberar(atual);
}

// Runs one task from the queue. The task number chooses the port or the destination, and the end
// of the method decides whether a time-out has to guard the wait. Adding a number means adding its
// case here; otherwise the task is logged as unknown and, if it waits, no timer is started for it.
void GuaritaTasks::Processar_Solicitacao(const THttpDadosPtr &t)
{
    if (!t)
        return;
    const QString texto = textoDe(*t);
    emit evento(texto + QLatin1Char('\n') + kHifens);
    bool flag = true;
    try {
        if (t->fIdx == 999) {
            tratarMensagem(texto, flag);
        } else {
            switch (t->fIdx) {
            case 1: case 3: case 9: case 10: case 11: case 13: case 69: case 219: case 220: case 3900: case 3901:
                m_link.enviar(1, texto);
                break;
            case 4302:
                // Recorded before the frame leaves, so that it is already in place when the
                // module's reply comes.
                m_identidadeRegistro = 4302;
                m_link.enviar(1, texto);
                break;
            case 7: case 16:
                m_link.enviar(2, texto);
                break;
            case 38:
                // The label "A" marks the busy state as the keep-alive's own. The reply and
                // keepAliveTick clear it only while that label stands, and so do not end the busy
                // state of a command that began meanwhile.
                Liga_Desliga_aidWait(true, QStringLiteral("A"));
                // Starting with this value also changes the timer's interval, and keepAliveTick
                // recognises by the interval that an answer is being awaited. keepAliveRespostaMs
                // must therefore differ from keepAliveMs.
                m_tmKeepAlive.start(m_iv.keepAliveRespostaMs);
                m_keepAliveEnviadoMs = m_relogio.elapsed();
                m_link.enviar(1, texto);
                break;
            case 15:
                m_link.enviar(2, texto);
                // Reports progress to the station at labels 20, 40 and so on up to 180. Label 40
                // passes all three tests, 41 fails the remainder, 0 fails the lower bound and 200
                // the upper one.
                if (m_contaLabel % 20 == 0 && m_contaLabel >= 20 && m_contaLabel <= 180) {
                    adicionar(Json_0011(m_clientLabels, QStringLiteral("30"), QStringLiteral("<EXECUTANDO>")), 208,
                              QStringLiteral("<NULL>"), 3);
                    Liga_Desliga_aidWait(true, QStringLiteral("X"));
                }
                break;
            case 46:
                if (m_paraProgress) {
                    // Stopped by the operator: nothing is sent and nothing is left waiting.
                    m_tmTimeOutProcesso.stop();
                    m_tmTimeOut.stop();
                    Liga_Desliga_aidWait(false, QStringLiteral("A"));
                    // Released here and left by return, because the end of the method would
                    // otherwise start a time-out for a frame that was never sent.
                    m_fila->Liberar(t);
                    emit registro(QStringLiteral("Leitura interrompida!"));
                    m_clientLista.clear();
                    return;
                }
                m_link.enviar(2, texto);
                break;
            case 4300: {
                Liga_Desliga_aidWait(true, QStringLiteral("X"));
                TimeOutComando(true, m_iv.registroSeg);
                m_tipoAtualizacao = QStringLiteral("NORMAL");
                // The action is in characters three to six of the frame: "4304" erases a device
                // and "4300" adds one. Any other value is logged and not sent.
                const QString sub = texto.mid(2, 4);
                if (sub == QLatin1String("4304") || sub == QLatin1String("4300")) {
                    emit registro((sub == QLatin1String("4304") ? QStringLiteral("Apagando -->> ")
                                                                 : QStringLiteral("Adicionando -->> "))
                                  + texto);
                    setAtualizacaoDSP(QStringLiteral("Em Curso...."));
                    TimeOutAtuaDispositivos(true, m_iv.atualizacaoDispositivoSeg);
                    // Must follow TimeOutAtuaDispositivos, which ends by stopping the command
                    // timer. If this shorter time runs out while the update timer is still active,
                    // its handler returns at once and the update's own time-out decides.
                    TimeOutComando(true, m_iv.atualizacaoDispositivoSeg / 2);
                    m_identidadeRegistro = 4300;
                    m_link.enviar(1, texto);
                } else {
                    TimeOutProcesso(true, m_iv.processoSeg);
                    emit registro(QStringLiteral("Código ") + sub + QStringLiteral(" Desconhecido -->> ") + texto);
                }
                break;
            }
            case 4301: case 4304:
                Liga_Desliga_aidWait(true, QStringLiteral("X"));
                TimeOutComando(true, m_iv.registroSeg);
                m_tipoAtualizacao = t->fIdx == 4301 ? QStringLiteral("SPEED") : QStringLiteral("NORMAL");
                m_identidadeRegistro = t->fIdx;
                m_link.enviar(1, texto);
                break;
            case 203:
                Validar_Executar_Distribuicao();
                break;
            case 204:
                Executando_Distribuicao(texto);
                break;
            case 206:
                enviarBarramento(texto);
                break;
            case 207: case 214:
                enviarBarramento(texto);
                Liga_Desliga_aidWait(false, QStringLiteral("X"));
                break;
            case 209:
                enviarBarramento(texto);
                Liga_Desliga_aidWait(false, QStringLiteral("X"));
                // Queued and not sent on the spot, so the station gets the data first and the
                // notice of success after it.
                Avisar_Client_Execucao_0098(QStringLiteral("Configurações do Modulo Guarita recebidas com sucesso!"),
                                            QStringLiteral("0009"), QStringLiteral("0"));
                break;
            case 208: case 995: case 996: case 997:
                enviarBarramento(texto);
                break;
            case 998:
                enviarParaRegras(texto);
                break;
            default:
                flag = false;
                gravar(QStringLiteral("jRT565"), QStringLiteral("Comando %1 Desconhecido!").arg(t->fIdx), true);
            }
        }
    } catch (const std::exception &e) {
        // Caught here so that a failing task does not throw into Qt's event loop. Execution goes
        // on below, so a waiting task still gets its time-out and cannot hold the queue for good.
        emit evento(QStringLiteral("Classe = std::exception - Mensagem = ") + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        emit evento(QStringLiteral("Classe = desconhecida - Mensagem = erro na tarefa"));
    }
    if (t->fUrl != cm_Wait)
        return; // released by the queue as the handler returns
    // A known command that waits gets its timer now, after the frame was sent: 3 seconds become
    // 3000 ms. This replaces a time set inside the switch whenever the task carries seconds of its
    // own; with 0 the earlier timer is left as it is.
    if (flag) {
        if (t->fTimeoutSeg > 0)
            TimeOutComando(true, int(t->fTimeoutSeg));
    } else {
        gravar(QStringLiteral("jRtQyr"), QStringLiteral("Comando %1 sem Timeout!").arg(t->fIdx), false, false);
    }
}

// Carries out one JSON message by its code. Replies to the station are queued as tasks and not
// sent from here. flag becomes false only for a code with no branch, which tells
// Processar_Solicitacao that no reply is to be expected.
void GuaritaTasks::tratarMensagem(const QString &texto, bool &flag)
{
    const QString codigo = Pega_Execucao(cm_Programa, texto, QStringLiteral("json"));
    if (codigo == QLatin1String("0001"))
        return;
    // A message without this field yields the error marker; it is emptied so that the marker is
    // never used as a station's address.
    QString client = Pega_Execucao(cm_Programa, texto, QStringLiteral("client"));
    if (client == cm_Json_Erro)
        client.clear();
    // These are the requests turned away while busy: device load, configuration reading, label
    // reading, clock setting and progressive device reading. The other codes are accepted and wait
    // their turn in the queue.
    static const QStringList recusados = {QStringLiteral("0004"), QStringLiteral("0005"), QStringLiteral("0009"),
                                         QStringLiteral("0013"), QStringLiteral("0026")};
    if (m_ocupado && recusados.contains(codigo)) {
        // The refused station is answered; the work in progress keeps answering the station
        // that asked for it (a refused request, or the monitor's own periodic load, must not
        // send the rest of a label reading to another station).
        emit evento(QStringLiteral("Ignorado -->> ") + texto);
        adicionar(Json_0097(client, QStringLiteral("<CTTL_BUSY>"), client), 995, QStringLiteral("<NULL>"), 0);
        return;
    }
    // Replaced only once the request is accepted, because replies arriving later take their
    // destination from here.
    m_clientSolic = client;
    if (codigo == cm_Json_Erro)
        emit registro(QStringLiteral("Mensagem inválida: ") + texto);
    const auto dados = [&] { return Pega_Execucao(cm_Programa, texto, QStringLiteral("dados")); };
    const auto responder0099 = [&](const QString &timeout, const QString &retorno) {
        adicionar(Json_0099(m_clientSolic, QStringLiteral("<RECEBIDO>"), timeout, retorno), 997,
                  QStringLiteral("<NULL>"), 3);
    };
    // receberMensagem takes decisions ahead of the queue; this branch serves one that was queued
    // as an ordinary message.
    if (codigo == QLatin1String("0002")) {
        decisao(texto);
    } else if (codigo == QLatin1String("0004")) {
        // The load needs both ports. Station "A" is the monitor itself, from tmAtualizacaoTick, so
        // nothing is sent back to it; a real station is told either that the load was received or,
        // with a port down, gets the 0050 message instead.
        if (m_link.conectado(1) && m_link.conectado(2)) {
            if (m_clientSolic != QLatin1String("A"))
                responder0099(QStringLiteral("3"), QStringLiteral("0004"));
            Atualizar_Dispositivos(m_clientSolic);
        } else if (m_clientSolic != QLatin1String("A")) {
            adicionar(Json_0050(m_clientSolic, QStringLiteral("<RECEBIDO>"), QStringLiteral("3"), QStringLiteral("0004")),
                      997, QStringLiteral("<NULL>"), 3);
        }
    } else if (codigo == QLatin1String("0005")) {
        Ler_Config_Guarita(m_clientSolic);
    } else if (codigo == QLatin1String("0007")) {
        Ler_Linhas_Mensagem_Guarita(m_clientSolic);
    } else if (codigo == QLatin1String("0009")) {
        Ler_Labels_Guarita(m_clientSolic);
    } else if (codigo == QLatin1String("0013")) {
        Enviar_Data_Hora(m_clientSolic);
    } else if (codigo == QLatin1String("0014")) {
        Atualizar_Mensagem_Guarita(dados());
    } else if (codigo == QLatin1String("0015")) {
        Atualizar_Config_Guarita(dados(), m_clientSolic);
    } else if (codigo == QLatin1String("0024")) {
        // Other controller codes are ignored here. The relay number and the equipment's state are
        // checked further on, in Aciona_Rele_Guarita.
        if (Pega_Execucao(cm_Programa, texto, QStringLiteral("id_codigo_ctl_eqt")) == QLatin1String("1"))
            Aciona_Rele_Guarita(Pega_Execucao(cm_Programa, texto, QStringLiteral("id_equipo")),
                                Pega_Execucao(cm_Programa, texto, QStringLiteral("rele")));
    } else if (codigo == QLatin1String("0003")) {
        // The same cleaning as code 0048 and the daily timer, but with the ten-minute interval
        // instead of the seven-day one.
        Gera_Thread_Limpa_Dispositivos(GuaritaDados::Intervalo::DezMinutos);
    } else if (codigo == QLatin1String("0016")) {
        Enviar_Labels_Guarita(m_clientSolic);
    } else if (codigo == QLatin1String("0026")) {
        responder0099(QStringLiteral("30"), QStringLiteral("0026"));
        Ler_Dispositivos_Progressivo(m_clientSolic);
    } else if (codigo == QLatin1String("0048")) {
        responder0099(QStringLiteral("30"), QStringLiteral("0048"));
        Gera_Thread_Limpa_Dispositivos(GuaritaDados::Intervalo::SeteDias);
    } else if (codigo == QLatin1String("0029")) {
        responder0099(QStringLiteral("30"), QStringLiteral("0029"));
        Cancelar_Panico_Guarita(m_clientSolic);
    } else {
        // An unreadable message ends here as well: its error marker matches none of the codes
        // above.
        flag = false;
    }
}

// ---- Wait state ---------------------------------------------------------------------

void GuaritaTasks::Liga_Desliga_aidWait(bool ligado, const QString &client)
{
    // One flag, not a count: a second holder replaces the first one's label, and a single false
    // frees the monitor whoever set it. Code that must end only its own hold compares
    // m_clientLabel first.
    m_ocupado = ligado;
    m_clientLabel = client;
    emit estadoMudou();
}

// Starts or ends the wait for a command. Ending it also clears the busy flag, keeping the label;
// the seconds then only set the interval of a stopped timer, so the 1 passed by the reply handlers
// causes no delay.
void GuaritaTasks::TimeOutComando(bool habilita, int seg)
{
    if (!habilita)
        Liga_Desliga_aidWait(false, m_clientLabel);
    m_tmTimeOut.stop();
    m_tmTimeOut.setInterval(seg * 1000);
    if (habilita)
        m_tmTimeOut.start();
}

// Starts or ends the wait for a device update. Both cases finish with TimeOutComando(false, 0), so
// the command timer is stopped and the busy flag cleared even when this wait is being started. A
// caller that needs either must set it afterwards.
void GuaritaTasks::TimeOutAtuaDispositivos(bool habilita, int seg)
{
    if (!habilita)
        Liga_Desliga_aidWait(false, m_clientLabel);
    m_tmAtualizacaoDispositivo.stop();
    m_tmAtualizacaoDispositivo.setInterval(seg * 1000);
    if (habilita)
        m_tmAtualizacaoDispositivo.start();
    emit registro(QStringLiteral("Time Out de %1 milissegundos").arg(seg * 1000));
    TimeOutComando(false, 0);
}

// Unlike the two methods above, this leaves the busy flag alone; the flag is cleared when the
// timer runs out or by the code that ends the process.
void GuaritaTasks::TimeOutProcesso(bool habilita, int seg)
{
    m_tmTimeOutProcesso.stop();
    m_tmTimeOutProcesso.setInterval(seg * 1000);
    if (habilita)
        m_tmTimeOutProcesso.start();
}

void GuaritaTasks::setAtualizacaoDSP(const QString &s)
{
    // The text is more than a display: eventoAcesso compares it exactly with "Em Curso....", four
    // dots included. A change of wording here must be made there too.
    m_atualizacaoDSP = s;
    emit estadoMudou();
}

// ---- Connections, keep-alive, remote mode, periodic load -----------------------------

void GuaritaTasks::aoConectar(int porta)
{
    // Knowledge of the keep-alive belongs to the connection. It is forgotten on each new one and
    // learned again from the first "26" reply, so a module exchanged for one that does not know
    // the command is not reconnected for its silence.
    if (porta == 1)
        m_conheceKeepAlive = false;
    m_tmKeepAlive.setInterval(m_iv.keepAliveMs);
    m_tmKeepAlive.start();
    // A command sent on the previous connection will get no answer on this one, so the busy flag
    // is cleared and the queue released before new commands are added.
    Liga_Desliga_aidWait(false, QStringLiteral("X"));
    Ativa_Thread();
    if (porta == 1) {
        // Read on port 1 because the remote commands leave by that port. Any value other than "S",
        // and a missing parameter reader, switches remote mode off.
        const QString remoto = lerParametro ? lerParametro(QStringLiteral("IC_GUARITA_REMOTO_PAR")) : QString();
        if (remoto == QLatin1String("S")) {
            Ligar_Remoto_Guarita();
            m_tmRemoto.start(m_iv.remotoMs);
        } else {
            Desligar_Remoto_Guarita();
            m_tmRemoto.stop();
        }
        emit registro(QStringLiteral("Client 1 Guarita Conectado"));
    } else {
        emit registro(QStringLiteral("Client 2 Guarita Conectado"));
    }
    // Tested on port 2's connection only, so that one pair of connections does not set the
    // module's clock twice.
    if (m_link.conectado(1) && m_link.conectado(2) && porta == 2)
        Enviar_Data_Hora(QStringLiteral("1"));
}

// One timer serves two phases, told apart by its interval. At keepAliveMs it is time to ask; at
// any other interval the question was sent and no "26" reply has put the interval back. When a
// port is down both are reopened, and the timer is left stopped until aoConectar starts it again.
void GuaritaTasks::keepAliveTick()
{
    m_tmKeepAlive.stop();
    if (!m_link.conectado(1) || !m_link.conectado(2)) {
        m_link.reativarPortas();
        return;
    }
    if (m_tmKeepAlive.interval() != m_iv.keepAliveMs) {
        // No answer to the keep-alive. Any frame of the module in the interval proves the link
        // as well. A module that never answered the command on this connection (older
        // firmware does not know it) and sends nothing is kept: the connections' own probes
        // end the link when the module is really gone. Only a module that knew the command
        // and now falls silent is reconnected.
        const bool provado = m_ultimoQuadroMs >= 0
                             && m_relogio.elapsed() - m_ultimoQuadroMs <= m_iv.keepAliveMs + m_iv.keepAliveRespostaMs;
        if (!provado && m_conheceKeepAlive) {
            m_link.reativarPortas();
            return;
        }
        if (m_ocupado && m_clientLabel == QLatin1String("A"))
            Liga_Desliga_aidWait(false, QStringLiteral("X"));
        m_tmKeepAlive.setInterval(m_iv.keepAliveMs);
        m_tmKeepAlive.start();
        return;
    }
    // While a command is in progress no question is added; the timer simply runs another normal
    // interval.
    if (!m_ocupado) {
        // Sent without holding the queue: the reply (if the firmware knows the command) is
        // taken whenever it comes, and nothing waits behind it.
        adicionar(QStringLiteral("0026"), 38, QStringLiteral("<NULL>"), 0);
    }
    m_tmKeepAlive.start();
}

// The timer has two uses, told apart by its interval: fechamentoMs closes the window, any other
// value renews remote mode. The two intervals must differ, or the first renewal would close the
// monitor.
void GuaritaTasks::tmRemotoTick()
{
    if (m_tmRemoto.interval() == m_iv.fechamentoMs) {
        m_tmRemoto.stop();
        fechar();
        emit fecharJanela();
        return;
    }
    Ligar_Remoto_Guarita();
}

void GuaritaTasks::tmAtualizacaoTick()
{
    m_tmAtualizacao.stop();
    if (m_link.conectado(1)) {
        m_tmAtualizacao.setInterval(m_iv.atualizacaoMs);
        // The load goes through the queue as if a station "A" had asked for it, and so obeys the
        // same refusal while busy. With port 1 down nothing is queued and the next try comes after
        // the interval meant for that case.
        adicionar(QStringLiteral("{\"json\":\"0004\",\"client\":\"A\"}"), 999, QStringLiteral("NULL"), 3);
    } else {
        m_tmAtualizacao.setInterval(m_iv.atualizacaoSemPortaMs);
    }
    m_tmAtualizacao.start();
}

void GuaritaTasks::fecharPeloBotao()
{
    desligarRemotoAoFechar();
    // Reusing the remote timer gives the command just sent time to leave before the link closes.
    // It also ends the periodic renewal, which would otherwise switch remote mode on again in the
    // meantime.
    m_tmRemoto.start(m_iv.fechamentoMs);
}

// ---- Module commands ----------------------------------------------------------------

void GuaritaTasks::Ler_Config_Guarita(const QString &client)
{
    // The pattern of the module commands: the text carries no checksum, since the link adds it on
    // sending, and its second byte is the code the reply must bring to release the task. Here
    // "000A" is answered by a frame "0A", whose content goes out as task 207.
    adicionar(QStringLiteral("000A"), 10, cm_Wait, 3);
    Liga_Desliga_aidWait(true, client);
}

void GuaritaTasks::Atualizar_Config_Guarita(const QString &frameHex, const QString &client)
{
    adicionar(frameHex, 9, cm_Wait, 3);
    Liga_Desliga_aidWait(true, client);
}

void GuaritaTasks::Ler_Linhas_Mensagem_Guarita(const QString &client)
{
    adicionar(QStringLiteral("0003"), 3, cm_Wait, 3);
    Liga_Desliga_aidWait(true, client);
}

void GuaritaTasks::Atualizar_Mensagem_Guarita(const QString &frameHex)
{
    adicionar(frameHex, 1, cm_Wait, 3);
}

void GuaritaTasks::Ler_Labels_Guarita(const QString &client)
{
    // Kept apart from m_clientSolic because a reading takes many steps; a request accepted
    // meanwhile from another station changes that field but not the destination of the labels.
    m_clientLabels = client;
    m_itensLabel.clear();
    m_qtRecLabel = 1;
    m_parteLabel = 0;
    // Back to the normal pause, in case an access event lengthened it during an earlier transfer.
    m_tmRecebeLabels.setInterval(m_iv.pausaLabelsMs);
    m_blocoLabel = 0;
    Liga_Desliga_aidWait(true, client);
    adicionar(comandoLerLabel(1), 16, cm_Wait, 3);
}

void GuaritaTasks::Enviar_Data_Hora(const QString &client)
{
    Liga_Desliga_aidWait(true, client);
    adicionar(comandoDataHora(agora()), 11, cm_Wait, 3);
}

// Sent straight to port 1 without a queue task, since it answers an event of the module. The "1D"
// reply ends the wait; its call to Ativa_Thread leaves a different command that is waiting in the
// queue alone.
void GuaritaTasks::Atualizar_Receptores()
{
    m_link.enviar(1, QStringLiteral("001D"));
    Liga_Desliga_aidWait(true, QStringLiteral("X"));
    TimeOutComando(true, 60);
    emit registro(QStringLiteral("Atualizar Receptores...."));
}

void GuaritaTasks::Cancelar_Panico_Guarita(const QString &)
{
    // Bounded like the other commands: a silent module must not hold the queue for good.
    adicionar(QStringLiteral("0018"), 219, cm_Wait, 3);
}

void GuaritaTasks::Cancelar_TimeOut_Guarita()
{
    adicionar(QStringLiteral("002B"), 220, cm_CancelTO, 5);
}

void GuaritaTasks::Avisar_Client_Execucao_0098(const QString &mensagem, const QString &json, const QString &erro,
                                               const QString &client)
{
    // A null client means the station of the last accepted message. An empty string that is not
    // null is used as given.
    adicionar(Json_0098(client.isNull() ? m_clientSolic : client, mensagem, erro, json), 996, QStringLiteral("<NULL>"), 0);
}

void GuaritaTasks::Ligar_Remoto_Guarita()
{
    adicionar(cm_Remoto_Liga, 3900, QStringLiteral("<NULL>"), 0);
}

void GuaritaTasks::Desligar_Remoto_Guarita()
{
    adicionar(cm_Remoto_Desliga, 3901, QStringLiteral("<NULL>"), 0);
}

void GuaritaTasks::desligarRemotoAoFechar()
{
    // Goes directly to the link and not through the queue, so it does not wait behind pending
    // tasks that closing would leave unrun.
    if (m_link.conectado(1))
        m_link.enviar(1, cm_Remoto_Desliga);
}

bool GuaritaTasks::Formatar(const QString &texto)
{
    // The operator must type the whole command, in upper or lower case. What is sent is the
    // constant, not the typed text; false means that nothing was queued.
    if (texto.toUpper() != cm_Formatar) {
        emit registro(QStringLiteral("Formatação inválida!"));
        return false;
    }
    adicionar(cm_Formatar, 69, cm_Wait, 3);
    return true;
}

// ---- Port-1 frames ------------------------------------------------------------------

void GuaritaTasks::respostaSimples(const QString &cmd, const QString &texto)
{
    // Common end of a plain reply: log it, stop the timer and clear the busy flag, then release
    // the queue. The code is passed on so that a late reply does not end a newer command.
    emit registro(texto);
    TimeOutComando(false, 1);
    Ativa_Thread(cmd);
}

// Handles a frame from port 1. Code and exact length must both match: "03" is taken with 43 bytes,
// while "03" with any other length reaches the last branch and is only logged. Frames are either
// replies, which end a wait, or events, which the module sends unasked.
void GuaritaTasks::tratarQuadro1(const QByteArray &bytes)
{
    const Bytes b(bytes);
    const QString cmd = b.B(2);
    const int n = b.size();
    emit registro(QStringLiteral("Evento ") + cmd + QStringLiteral(" Recebido!"));
    try {
        if (cmd == QLatin1String("01") && n == 3) {
            respostaSimples(cmd, QStringLiteral("Mensagem 1 Atualizada com Sucesso!"));
        } else if (cmd == QLatin1String("02") && n == 3) {
            respostaSimples(cmd, QStringLiteral("Mensagem 2 Atualizada com Sucesso!"));
            Liga_Desliga_aidWait(false, QStringLiteral("X"));
            Avisar_Client_Execucao_0098(
                QStringLiteral("Atualizações de Mensagens e Configurações do Módulo Guarita enviadas com sucesso!"),
                QStringLiteral("0005"), QStringLiteral("0"));
        } else if (cmd == QLatin1String("03") && n == 43) {
            // The data is queued while the command is still current; respostaSimples then releases
            // the command and the queue can go on to it.
            adicionar(Json_0008(m_clientSolic, b.hex(1, 43)), 209, QStringLiteral("<NULL>"), 3);
            respostaSimples(cmd, QStringLiteral("Mensagens Guarita Lidas com sucesso!"));
        } else if (cmd == QLatin1String("04") && n == 20) {
            eventoAcesso(b);
        } else if (cmd == QLatin1String("09") && n == 3) {
            respostaSimples(cmd, QStringLiteral("Atualização Guarita com sucesso!"));
        } else if (cmd == QLatin1String("0A") && n == 35) {
            adicionar(Json_0006(m_clientSolic, b.hex(1, 35)), 207, QStringLiteral("<NULL>"), 3);
            respostaSimples(cmd, QStringLiteral("Configuração Guarita Lida com sucesso!"));
        } else if (cmd == QLatin1String("0B") && n == 3) {
            respostaSimples(cmd, QStringLiteral("Data e Hora enviadas com sucesso!"));
            Liga_Desliga_aidWait(false, QStringLiteral("X"));
            Avisar_Client_Execucao_0098(QStringLiteral("Data e Hora enviadas com sucesso!"), QStringLiteral("0005"),
                                        QStringLiteral("0"));
        } else if (cmd == QLatin1String("14") && n == 4) {
            respostaSimples(cmd, QStringLiteral("Dispositivo excluído com sucesso!"));
        } else if (cmd == QLatin1String("18") && n == 3) {
            respostaSimples(cmd, QStringLiteral("Reset de Pânico!"));
            Liga_Desliga_aidWait(false, QStringLiteral("X"));
            Avisar_Client_Execucao_0098(QStringLiteral("Reset de Panico!"), QStringLiteral("0029"), QStringLiteral("0"));
        } else if (cmd == QLatin1String("19") && n == 16) {
            eventoTeclado(b);
        } else if (cmd == QLatin1String("1D") && n == 4) {
            emit registro(b.B(3) == QLatin1String("00") ? QStringLiteral("Receptores Atualizados com sucesso!")
                                                        : QStringLiteral("Falha na Atualização dos Receptores!"));
            // Reopens the monitor to access events, whether the update succeeded or failed.
            setAtualizacaoDSP(QStringLiteral("Stand By"));
            TimeOutAtuaDispositivos(false, 0);
            TimeOutComando(false, 1);
            Ativa_Thread(cmd);
        } else if (cmd == QLatin1String("26") && n == 8) {
            // From now on silence on this connection means trouble, and keepAliveTick may
            // reconnect. Restoring the normal interval just below is what marks the question as
            // answered; otherwise the next tick would take it as unanswered.
            m_conheceKeepAlive = true;
            m_tmKeepAlive.stop();
            m_tmKeepAlive.setInterval(m_iv.keepAliveMs);
            m_tmKeepAlive.start();
            if (m_ocupado && m_clientLabel == QLatin1String("A"))
                Liga_Desliga_aidWait(false, QStringLiteral("X"));
            QString versao;
            // The version is sent as four characters, one per byte: 31 2E 30 32 in hexadecimal
            // becomes "1.02".
            for (int k = 3; k <= 6; ++k)
                versao += QChar(b.v(k));
            m_versao = versao;
            emit estadoMudou();
            emit evento(versao + QLatin1Char('\n') + kHifens);
        } else if (cmd == QLatin1String("2A") && n == 11 && b.B(4) == QLatin1String("01")) {
            // Byte 4 is "01" in this branch, so mid(1) puts the single digit 1 in front of the
            // data bytes.
            adicionar(Json_0025(m_clientSolic, b.B(4).mid(1) + b.hex(5, 7)), 214, QStringLiteral("<NULL>"), 3);
        } else if (cmd == QLatin1String("43") && n == 5) {
            respostaRegistro(b);
        } else if (cmd == QLatin1String("2E") && n == 10) {
            cartaoNaoCadastrado(b);
        } else {
            emit registro(QStringLiteral("Comando ") + cmd + QStringLiteral(" Ignorado!"));
        }
    } catch (...) {
        gravar(QStringLiteral("Kf6&82"), QStringLiteral("Erro conversão evento Guarita 1!"), true, true, true, true);
    }
}

// ---- Access events -------------------------------------------------------------------

namespace {
// The equipment of a receiver address; with a credential code, the active credential too,
// in the same statement: an access event costs the database one round trip, not two.
const QString kSqlEquipamento = QStringLiteral(
    "SELECT 'E', ID_CODIGO_EQP, ID_CODIGO_EQT_EQP FROM RECEPTORES, EQUIPAMENTOS "
    "WHERE CD_RECEPTOR_EQP = ID_CODIGO_RCP AND CD_RECEPTOR_RCP = ? AND CD_IP_EQP = ?");
// The same join without the filter, for the table kept in memory. lerLeitores reads the columns by
// position, so their order matters.
const QString kSqlLeitores = QStringLiteral(
    "SELECT CD_RECEPTOR_RCP, CD_IP_EQP, ID_CODIGO_EQP, ID_CODIGO_EQT_EQP FROM RECEPTORES, EQUIPAMENTOS "
    "WHERE CD_RECEPTOR_EQP = ID_CODIGO_RCP");
// Appended to the statement above, so it has the same three columns, and its value is bound last.
// The first column tells the rows apart: 'E' equipment, 'P' credential. UNION ALL keeps identical
// rows, which matters because two rows count as ambiguous.
const QString kSqlCredencial = QStringLiteral(
    " UNION ALL SELECT 'P', ID_CODIGO_DSP, ID_CODIGO_PES_DSP FROM DISPOSITIVOS "
    "WHERE CD_DISPOSITIVO_DSP = ? AND CD_STATUS_DSP = 'ATIVO'");
} // namespace

void GuaritaTasks::logSql(const QString &sql, const QString &local, const QString &alerta)
{
    if (!auxGAL)
        return;
    // As a failed statement of the shared query class is logged: no pop-up, no e-mail.
    Grava_Log(cm_Programa, alerta, local, cm_G_Modo_Arq_A_F, cm_S_GravaLog, cm_N_Exibe_Mens, cm_N_2min_Mens,
              QStringLiteral("Erro Sql ") + sql, QStringLiteral("N"), AppLog::habMensagens());
}

// Looks up a reader, and a credential when a code is given, without holding up the window. extra
// runs inside the database job, for further queries on the same connection, and should touch only
// its two arguments. seguir receives the result afterwards and does the sending. Both equipment
// and credential count as found only when exactly one row matches.
void GuaritaTasks::Pegar_ID_Equipamento(const QString &receptor, const QString &can,
                                        const std::optional<QString> &codigo, Extra extra, Seguir seguir)
{
    QVariantList valores{receptor.toInt(), can};
    if (codigo)
        valores << Db::text(*codigo);
    const QString sql = codigo ? kSqlEquipamento + kSqlCredencial : kSqlEquipamento;
    m_banco->executar<Achado>(
        [sql, valores, extra = std::move(extra)](const QSqlDatabase &db) {
            TdmValidacoes &m = ConexaoPropria::validacoes();
            const TdmValidacoes::Resultado r = m.executar(sql, valores);
            Achado a;
            a.ok = r.ok;
            if (!r.ok) {
                a.sql = r.sql;
                // Returning here skips extra, so its fields in the result keep their initial
                // values after a failed lookup.
                return a;
            }
            for (int i = 0; i < r.count(); ++i) {
                if (r.texto(i, 0) == QLatin1String("E")) {
                    // The first row's values are kept while the count goes on. Two rows give a
                    // count of 2, and the reader is then treated as not found instead of one being
                    // picked at random.
                    if (++a.equipamentos == 1)
                        a.eq = Equipamento{r.texto(i, 1), r.texto(i, 2)};
                } else if (++a.credenciais == 1) {
                    a.cr = Credencial{r.texto(i, 1), r.texto(i, 2)};
                }
            }
            if (extra)
                extra(m, a);
            return a;
        },
        [this, receptor, can, comCredencial = codigo.has_value(), seguir = std::move(seguir)](const Achado &a) {
            // A window closed while the lookup was out sends nothing more.
            if (m_fechando)
                return;
            // The key is receiver and CAN address, such as "3|5". lerLeitores builds it in the
            // same way, and a difference between them would make the fallback below miss.
            const QString leitor = receptor + QLatin1Char('|') + can;
            Equipamento e;
            Credencial cr;
            if (!a.ok) {
                logSql(a.sql, QStringLiteral("jK6710"));
                if (comCredencial)
                    logSql(a.sql, QStringLiteral("jgW$10"));
                // A lookup that could not be made says nothing of the reader: it is an outage,
                // not an unknown reader. The reader keeps the equipment it had when last found.
                e = m_leitores.value(leitor);
                // Set on the local copy, so the entry in m_leitores does not carry the mark into
                // later events.
                e.semBanco = true;
                seguir(e, cr, a);
                return;
            }
            if (a.equipamentos == 1) {
                e = a.eq;
                m_leitores.insert(leitor, e);
            } else {
                // With no row, or several, the remembered entry goes too; otherwise a later outage
                // would attribute events to a gate that is no longer registered there.
                m_leitores.remove(leitor);
                gravar(QStringLiteral("jKRT32"),
                       QStringLiteral("Não foi localizado o cadastro deste Equipamento referente a este Tipo de Receptor ")
                           + Retorna_Nome_Dispositivo(receptor) + QStringLiteral(" endereço CAN = ") + can
                           + QStringLiteral(" !"),
                       true);
            }
            // A code held by two active credentials leaves cr empty, and eventoAcesso then refuses
            // it like an unregistered device.
            if (comCredencial && a.credenciais == 1)
                cr = a.cr;
            seguir(e, cr, a);
        });
}

void GuaritaTasks::lerLeitores()
{
    // Every reader's equipment, so that an event arriving while the database is away is still
    // refused at its own gate; each lookup of an event then keeps its reader's entry current.
    // Read on the events' connection, so it is in place before the first event's answer.
    m_banco->executar<TdmValidacoes::Resultado>(
        [](const QSqlDatabase &) { return ConexaoPropria::validacoes().executar(kSqlLeitores); },
        [this](const TdmValidacoes::Resultado &r) {
            if (!r.ok) {
                // After a failed read the table stays as it is and is filled one reader at a time
                // by the lookups of events.
                logSql(r.sql, QStringLiteral("jK6711"));
                return;
            }
            QHash<QString, int> vezes;
            for (int i = 0; i < r.count(); ++i) {
                const QString leitor = r.texto(i, 0).trimmed() + QLatin1Char('|') + r.texto(i, 1).trimmed();
                // Counting, and not just checking the table, keeps a duplicate out for good: the
                // first row inserts, the second removes, and a third finds a count of 3 and
                // removes again instead of inserting.
                if (++vezes[leitor] == 1)
                    m_leitores.insert(leitor, Equipamento{r.texto(i, 2), r.texto(i, 3)});
                else
                    m_leitores.remove(leitor); // a reader with two rows is not one gate
            }
        });
}

void GuaritaTasks::recusarSemBanco(const Equipamento &eq, const QString &codigo, const QString &rele,
                                   const QString &dataHora)
{
    // Refused "BD" at its own gate, as the rules engine refuses the events it gets while the
    // database is away: the engine shows it and records nothing.
    emit registro(QStringLiteral("Banco de dados indisponível, evento recusado: ") + codigo);
    // Uses the equipment last known for the reader; "0" stands for a reader that was never found.
    const QString equip = eq.id.isEmpty() ? QStringLiteral("0") : eq.id;
    lembrarPedido(equip, codigo);
    enviarParaRegras(Json_0018(QStringLiteral("A"), QStringLiteral("0"), QStringLiteral("P"), codigo, equip, eq.tipo,
                               rele, QStringLiteral("BD"), QStringLiteral("OFF"), dataHora));
}

// Tells whether a reading repeats the last accepted one at the same equipment, by the time in the
// event. With repiqueSeg at 3, readings at 10:00:00 and 10:00:02 give one request; the stored time
// stays 10:00:00, so 10:00:03 passes. The credential plays no part. An unreadable time lets the
// reading through, and the next one as well.
bool GuaritaTasks::repique(const QString &idEquip, const QString &hora)
{
    const QTime t = QTime::fromString(hora, QStringLiteral("HH:mm:ss"));
    auto it = m_repique.find(idEquip);
    if (it == m_repique.end() || !it->isValid() || !t.isValid()) {
        m_repique.insert(idEquip, t);
        return false;
    }
    // The absolute value also lets a reading through after a large step back of the module's
    // clock, and across midnight, where the difference is close to a whole day.
    if (qAbs(it->secsTo(t)) < m_iv.repiqueSeg) {
        emit registro(QStringLiteral("Ignorado Repique de Leitura!"));
        return true;
    }
    *it = t;
    return false;
}

void GuaritaTasks::lembrarPedido(const QString &equip, const QString &serial)
{
    // One key can hold several times, oldest first, since the same card may be read again before
    // its first decision arrives. Each decision uses up one of them in decisao.
    m_pedidos[equip + QLatin1Char('|') + serial].append(m_relogio.elapsed());
}

void GuaritaTasks::enviarParaRegras(const QString &texto)
{
    if (enviarRegras)
        enviarRegras(texto);
}

// Turns an access frame into a request for the rules. Types that are no access end in the switch;
// the rest go through the lookup, and what is sent depends on whether equipment and credential
// were found. Nothing is sent from the method itself, because the answer comes later.
void GuaritaTasks::eventoAcesso(const Bytes &b)
{
    if (m_atualizacaoDSP == QLatin1String("Em Curso...."))
        return;
    const EventoAcesso e = decodificarEvento(b);
    QString serial = e.serialHex;
    switch (e.tipo) {
    // Types 12 and 15 pass this point but are only logged once the lookup has answered.
    case 0: case 8: case 9: case 12: case 15:
        break;
    case 5:
        emit registro(QStringLiteral("Acionamento por Botoeira"));
        serial.clear();
        break;
    case 3:
        emit registro(QStringLiteral("Desperta Porteiro"));
        return;
    case 4:
        emit registro(QStringLiteral("Mudanca de programacao"));
        return;
    case 7:
        Atualizar_Receptores();
        return;
    case 13:
        emit registro(QStringLiteral("Backup automatico"));
        return;
    default:
        gravar(QStringLiteral("jKieg0"), QStringLiteral("Tipo de Evento %1 não identificado!").arg(e.tipo), true);
        return;
    }
    const QString receptor = QString::number(e.receptor);
    const QString rele = QString::number(e.rele);
    // Receiver 6 keeps the serial exactly as the frame gave it, even empty. For the others it is
    // converted to decimal, and an empty or unconvertible one becomes eight zeros, so a button
    // press is looked up with that code.
    if (e.receptor != 6) {
        serial = serial.isEmpty() ? QStringLiteral("00000000") : Disp_Hex2Dec(serial);
        if (serial.isEmpty())
            serial = QStringLiteral("00000000");
    }
    const int tipo = e.tipo;
    Pegar_ID_Equipamento(
        receptor, QString::number(e.can), serial,
        [tipo](TdmValidacoes &dm, Achado &a) {
            // An equipment without the credential is refused with its type.
            if (tipo != 12 && tipo != 15 && a.equipamentos == 1 && (a.credenciais != 1 || a.cr.pessoa.isEmpty()))
                a.eqt = dm.Validacao_Pegar_ID_CODIGO_EQT(a.eq.id);
        },
        [this, e, serial, receptor, rele](const Equipamento &eq, const Credencial &cr, const Achado &a) {
            if (e.tipo == 12 || e.tipo == 15) {
                gravar(QStringLiteral("jKRT10"), QStringLiteral("Tipo de evento %1 não controlado !").arg(e.tipo),
                       true);
                return;
            }
            // Tested before the id and the credential. During an outage the credential is empty
            // although the gate may be known from memory, and the event would otherwise be
            // reported as an unregistered device.
            if (eq.semBanco) {
                recusarSemBanco(eq, serial, rele, e.data + QLatin1Char(' ') + e.hora);
                return;
            }
            // Type 0 gives AC, 5 gives LM and 8 gives CL. The last value is left for type 9, since
            // 12 and 15 have already returned.
            QString codigo = e.tipo == 0 ? QStringLiteral("AC")
                             : e.tipo == 5 ? QStringLiteral("LM")
                             : e.tipo == 8 ? QStringLiteral("CL")
                                           : QStringLiteral("PI");
            if (!eq.id.isEmpty() && !cr.pessoa.isEmpty()) {
                // A repeated reading still updates the display through ultimo0001, but no second
                // request reaches the rules.
                const bool repetido = repique(eq.id, e.hora);
                const QString msg = Json_0001(codigo, cr.pessoa, eq.id, cr.id, serial, e.data, e.hora, rele,
                                              QStringLiteral("OK"), QString(), QString());
                emit ultimo0001(msg);
                // A label transfer in progress gives way to the gate: its next step waits
                // longer, once, so the module's link is free for the relay that follows.
                if (m_ocupado)
                    for (QTimer *t : {&m_tmEnviaLabels, &m_tmRecebeLabels})
                        t->setInterval(m_iv.pausaLabelsEventoMs);
                if (!repetido) {
                    // Noted before sending, because the decision may come back at once and decisao
                    // refuses one for which it finds no request.
                    lembrarPedido(eq.id, serial);
                    enviarParaRegras(msg);
                }
            } else if (!eq.id.isEmpty()) {
                // Known gate, unknown person: a button press keeps LM and the other types become
                // DS. No request is noted for it, so this event gives decisao nothing to open a
                // relay with.
                if (codigo != QLatin1String("LM"))
                    codigo = QStringLiteral("DS");
                enviarParaRegras(Json_0018(QStringLiteral("A"), cr.pessoa, QStringLiteral("P"), serial, eq.id, a.eqt,
                                           rele, codigo, QStringLiteral("OFF"), e.data + QLatin1Char(' ') + e.hora));
            } else {
                if (e.receptor != 1 && e.receptor != 3 && e.receptor != 6)
                    gravar(QStringLiteral("ff45hj"),
                           QStringLiteral("Tipo de dispositivo Guarita não reconhecido ") + receptor, true);
                // Unknown reader: the equipment is "0", the receiver number takes the place of the
                // type, and the relay is fixed at "1" instead of being taken from the event.
                enviarParaRegras(Json_0018(QStringLiteral("A"), QStringLiteral("0"), QStringLiteral("P"), serial,
                                           QStringLiteral("0"), receptor, QStringLiteral("1"), QStringLiteral("ED"),
                                           QStringLiteral("OFF"), e.data + QLatin1Char(' ') + e.hora));
            }
        });
}

void GuaritaTasks::eventoTeclado(const Bytes &b)
{
    emit registro(QStringLiteral("Evento de Teclado!"));
    Liga_Desliga_aidWait(false, QStringLiteral("X"));
    const EventoTeclado t = decodificarTeclado(b);
    // No credential is looked up for a typed code; the code itself goes to the rules, which decide
    // on it.
    Pegar_ID_Equipamento(
        QString::number(t.receptor), QString::number(t.can), std::nullopt, {},
        [this, t](const Equipamento &eq, const Credencial &, const Achado &) {
            const QString dataHora = t.data + QLatin1Char(' ') + t.hora;
            if (eq.semBanco) {
                recusarSemBanco(eq, t.codigo, QString::number(t.rele), dataHora);
            } else if (eq.id.isEmpty()) {
                // Without an equipment the request could not be decided: recorded as an
                // unknown reader.
                enviarParaRegras(Json_0018(QStringLiteral("A"), QStringLiteral("0"), QStringLiteral("P"), t.codigo,
                                           QStringLiteral("0"), QString::number(t.receptor), QString::number(t.rele),
                                           QStringLiteral("ED"), QStringLiteral("OFF"), dataHora));
            } else {
                const QString msg = Json_0001(QStringLiteral("TC"), QString(), eq.id, QStringLiteral("4"), t.codigo,
                                              t.data, t.hora, QString::number(t.rele), QStringLiteral("TC"), QString(),
                                              QString());
                emit ultimo0001(msg);
                // Typed codes are remembered under the same kind of key as card serials, so their
                // decisions are matched in the same way.
                lembrarPedido(eq.id, t.codigo);
                enviarParaRegras(msg);
            }
        });
    // The module's report ends the command that waited for it now; only the request waits for
    // the database.
    TimeOutComando(false, 1);
    Ativa_Thread(QStringLiteral("19"));
}

void GuaritaTasks::cartaoNaoCadastrado(const Bytes &b)
{
    const CartaoNaoCadastrado c = decodificarCartao(b);
    const QString serial = Disp_Hex2Dec(c.serialHex);
    const QString rele = QString::number(c.rele);
    // The module gives no time: the card was read when its report came.
    const QDateTime agora = QDateTime::currentDateTime();
    const QString data = agora.toString(QStringLiteral("dd/MM/yyyy"));
    const QString hora = agora.toString(QStringLiteral("HH:mm:ss"));
    const int receptor = c.receptor;
    Pegar_ID_Equipamento(
        QString::number(c.receptor), QString::number(c.can), std::nullopt,
        [receptor, serial, rele](TdmValidacoes &dm, Achado &a) {
            // Only receiver 3 can report a visitor's card. The same test opens the second
            // function, so for other receivers the lookup merely refreshes the reader's entry.
            if (receptor != 3)
                return;
            // The visitor question comes first and settles which fields are filled: the visit, "0"
            // when none is found, or otherwise the equipment's type for the refusal.
            a.cartaoVisitante = dm.Validacao_Dispositivo_Visitante_Cartao(serial);
            if (a.cartaoVisitante) {
                const TVisita_rec v = dm.Validacao_Visitante_Off_Line(serial, rele, QStringLiteral("N"),
                                                                     QStringLiteral("1"), QStringLiteral("N"));
                a.visita = v.auxID_CODIGO_VIS.isEmpty() ? QStringLiteral("0") : v.auxID_CODIGO_VIS;
            } else if (a.equipamentos == 1 && !a.eq.tipo.isEmpty()) {
                a.eqt = dm.Validacao_Pegar_ID_CODIGO_EQT(a.eq.id);
            }
        },
        [this, receptor, serial, rele, data, hora](const Equipamento &eq, const Credencial &, const Achado &a) {
            if (receptor != 3)
                return;
            if (eq.semBanco) {
                recusarSemBanco(eq, serial, rele, data + QLatin1Char(' ') + hora);
                return;
            }
            // A visitor's card needs a known gate. Without one no request is sent, and it is not
            // reported as an unregistered device either.
            if (a.cartaoVisitante) {
                if (!eq.id.isEmpty()) {
                    lembrarPedido(eq.id, serial);
                    enviarParaRegras(Json_0017(QStringLiteral("A"), serial, a.visita, eq.id, rele, QStringLiteral("S"),
                                               data, hora));
                }
                return;
            }
            emit registro(QStringLiteral("Dispositivo Não Cadastrado :") + serial);
            // Refused with DD and not noted in m_pedidos: there is no access request here for a
            // decision to answer.
            enviarParaRegras(Json_0018(QStringLiteral("A"), QStringLiteral("0"), QStringLiteral("X"), serial, eq.id,
                                       a.eqt, rele, QStringLiteral("DD"), QStringLiteral("OFF"),
                                       data + QLatin1Char(' ') + hora));
        });
}

// ---- Decisions and relays --------------------------------------------------------------

void GuaritaTasks::decisao(const QString &texto)
{
    // Read once: a decision carries some thirty fields and five of them are needed.
    const CamposJson campos(texto);
    const auto campo = [&](const char *k) { return campos.valor(QLatin1String(k)); };
    const QString equip = campo("id_codigo_eqp");
    // A decision answers the event it was made for: one request of this driver, once.
    const QString chave = equip + QLatin1Char('|') + campo("evento_serial");
    auto it = m_pedidos.find(chave);
    bool pedido = false;
    if (it != m_pedidos.end()) {
        // Expired requests leave from the front, where the oldest are. With a validity of 5000 ms,
        // times 1000 and 8000 and a clock at 9000, the first is 8000 ms old and dropped; the
        // second, 1000 ms old, is used for this decision.
        while (!it->isEmpty() && m_relogio.elapsed() - it->first() > m_iv.validadePedidoMs)
            it->removeFirst();
        if (!it->isEmpty()) {
            it->removeFirst();
            pedido = true;
        }
        // Empty lists are erased so that the table does not grow with each card ever read.
        if (it->isEmpty())
            m_pedidos.erase(it);
    }
    if (!pedido)
        return;
    const QString critica = campo("cd_critica");
    // The request is already used up at this point, so a refusal also closes it: a second decision
    // for the same event finds nothing and opens nothing.
    if (critica != QLatin1String("OK") && critica != QLatin1String("PI"))
        return;
    if (campo("valida_on_off") != QLatin1String("ON"))
        return;
    // Read at each decision, so switching remote mode off takes effect on the next one without a
    // reconnection. With no parameter reader the relay stays closed.
    if (!lerParametro || lerParametro(QStringLiteral("IC_GUARITA_REMOTO_PAR")) != QLatin1String("S"))
        return;
    Aciona_Rele_Guarita(equip, campo("evento_rele"));
}

// Checks a relay request against the database and sends its frame. Both a decision and message
// 0024 end here, so the rules on equipment state and relay permission stand in this one place.
void GuaritaTasks::Aciona_Rele_Guarita(const QString &idEquip, const QString &rele)
{
    bool okRele = false, okEquip = false;
    const int nRele = rele.toInt(&okRele);
    const qlonglong nEquip = idEquip.toLongLong(&okEquip);
    // The range matters beyond the hardware: the number becomes part of a column name, which
    // cannot be bound as a value. Relay 2 reads IC_ACIONA_RELE2_EQP, and a number above 4 is
    // refused before any statement is built.
    if (!okRele || nRele < 1 || nRele > 4 || !okEquip) {
        emit registro(QStringLiteral("Relé ") + rele + QStringLiteral(" do equipamento ") + idEquip
                      + QStringLiteral(" recusado"));
        return;
    }
    const QString sql =
        QStringLiteral("SELECT CD_IP_EQP, CD_CTRL_GUARITA_DPT, IC_ACIONA_RELE%1_EQP FROM EQUIPAMENTOS, "
                       "EQUIPAMENTO_TIPOS, EQUIPAMENTO_DISPOSITIVO_TIPOS, DISPOSITIVO_TIPOS WHERE ID_CODIGO_EQP = ? "
                       "AND CD_STATUS_EQP = 'ATIVO' AND IC_HABILITADO_EQP = 'True' AND ID_CODIGO_EQT = ID_CODIGO_EQT_EQP "
                       "AND ID_CODIGO_CTL_EQT = 1 AND CD_STATUS_EQT = 'ATIVO' AND ID_CODIGO_EQT_EDT = ID_CODIGO_EQT "
                       "AND ID_CODIGO_DPT = ID_CODIGO_DPT_EDT AND CD_STATUS_DPT = 'ATIVO'")
            .arg(nRele);
    // Prepared once per relay number and kept: a relay costs one round trip, on the events'
    // connection, so relays leave in the order of their decisions.
    m_banco->executar<TdmValidacoes::Resultado>(
        [sql, nEquip](const QSqlDatabase &) { return ConexaoPropria::validacoes().executar(sql, {nEquip}); },
        [this, idEquip, nRele](const TdmValidacoes::Resultado &q) {
            if (m_fechando)
                return;
            if (!q.ok) {
                logSql(q.sql, QStringLiteral("1PSe45"), cm_S_Alerta_verm);
                return;
            }
            // No row means that the equipment is missing, inactive, disabled or not of this
            // controller; the request then ends without a frame.
            if (q.count() < 1)
                return;
            // The equipment's own setting for this relay number; anything but "S" leaves it
            // untouched.
            if (q.texto(0, 2) != QLatin1String("S"))
                return;
            bool okIp = false, okTipo = false;
            const int can = q.texto(0, 0).trimmed().toInt(&okIp);
            const int tipo = q.texto(0, 1).trimmed().toInt(&okTipo);
            // An address or type that is no number gives an empty text, the same result as a
            // combination for which comandoRele builds no frame, so one test below covers both.
            const QString frame = okIp && okTipo ? comandoRele(tipo, can, nRele) : QString();
            if (frame.isEmpty()) {
                gravar(QStringLiteral("1Rwe45"), QStringLiteral("Erro no acionamento de Relé equipamento = ") + idEquip,
                       true);
                return;
            }
            emit evento(frame + QLatin1Char('\n') + kHifens);
            // Sent past the queue, as nothing has to wait for a reply; a command in progress keeps
            // its place and its timer.
            m_link.enviar(1, frame);
        });
}

} // namespace velmor::guarita
