#include "AntenaTasks.h"

#include "ConexaoPropria.h"
#include "FiltroBarramento.h"
#include "GravaLog.h"
#include "InstallSettings.h"
#include "Json.h"
#include "RequestQueue.h"
#include "TerminalHttp.h"
#include "Validacao.h"

namespace velmor::antena {

namespace {
const QString kNull = QStringLiteral("<NULL>");
const QString kDataCorte = QStringLiteral("dd/MM/yyyy");
// Granted logs of this day and before are not recorded off line (installation setting).
const QString kChaveCorte = QStringLiteral("CorteLogsAntenaNice");
const QString kCortePadrao = QStringLiteral("22/10/2024");
// Alerts also written to the application log file, as red alerts.
const QStringList kVermelhos = {QStringLiteral("HgtDsQ"), QStringLiteral("lKiVc$"), QStringLiteral("Laaw34"),
                                QStringLiteral("oNbg%4"), QStringLiteral("mnGFeW"), QStringLiteral("swFdr5")};

quint16 comandoDe(const QByteArray &q)
{
    return q.size() >= 7 ? quint16(quint8(q.at(5)) << 8 | quint8(q.at(6))) : 0;
}
} // namespace

AntenaTasks::AntenaTasks(const QSqlDatabase &db, RequestQueue *fila, QObject *parent)
    : AntenaTasks(db, fila, Intervalos(), parent)
{
}

AntenaTasks::AntenaTasks(const QSqlDatabase &db, RequestQueue *fila, const Intervalos &iv, QObject *parent)
    : QObject(parent), m_db(db), m_dm(std::make_unique<TdmValidacoes>(db, TdmValidacoes::Avisos::Log)),
      m_dados(db, [this](const QString &l, const QString &t) { alerta(l, t, kVermelhos.contains(l)); }), m_fila(fila),
      m_iv(iv),
      m_link(this, iv.primeiraReconexaoMs, iv.reconexaoMs, iv.silencioMs), m_limpeza({3, 8}, this, iv.verificacaoLimpezaMs),
      m_banco(std::make_unique<ConexaoPropria>(db.connectionName()))
{
    agora = [] { return QDateTime::currentDateTimeUtc().addSecs(qint64(fusoHorarioMinutos()) * 60); };
    corteLogs = QDate::fromString(installSetting(kChaveCorte, kCortePadrao), kDataCorte);
    if (!corteLogs.isValid())
        corteLogs = QDate::fromString(kCortePadrao, kDataCorte);
    m_limpeza.agora = [this] { return agora(); };
    m_antenas.append(AntenaDados::Antena{});
    m_estado.push_back(std::make_unique<Estado>());
    m_recolhe.setInterval(iv.recolhePrimeiraMs);
    connect(&m_recolhe, &QTimer::timeout, this, &AntenaTasks::tmRecolheOffLineTimer);
    connect(&m_limpeza, &drivers::LimpezaDiaria::executar, this, &AntenaTasks::Gera_Thread_Limpa_Dispositivos);
    connect(&m_link, &AntenaLink::quadro, this, &AntenaTasks::aoQuadro);
    connect(&m_link, &AntenaLink::registro, this, &AntenaTasks::registro);
    // What was outstanding on a dropped connection will never be answered: its rows stay open.
    connect(&m_link, &AntenaLink::caiu, this, [this](int k) { m_estado[k]->fila.clear(); });
}

AntenaTasks::~AntenaTasks()
{
    fechar();
    // A lookup still out ends on its thread; its event is not sent.
    m_banco.reset();
}

void AntenaTasks::alerta(const QString &local, const QString &texto, bool vermelho)
{
    gravarLogPrograma(cm_Programa, local, texto, vermelho, vermelho, true, false);
    emit registro(texto);
}

void AntenaTasks::iniciar()
{
    m_fechado = false;
    bool ok = false;
    const QList<AntenaDados::Antena> lidas = m_dados.antenas(&ok);
    for (const AntenaDados::Antena &a : lidas) {
        m_antenas.append(a);
        auto e = std::make_unique<Estado>();
        const int k = m_link.adicionar(a.ip, a.porta);
        e->resposta = std::make_unique<QTimer>();
        e->resposta->setSingleShot(true);
        e->resposta->setInterval(m_iv.respostaMs);
        connect(e->resposta.get(), &QTimer::timeout, this, [this, k] { tempoEsgotado(k); });
        m_estado.push_back(std::move(e));
    }
    for (int k = 1; k <= quantidade(); ++k)
        m_link.conectar(k);
    m_recolhe.start();
    m_limpeza.iniciar();
}

void AntenaTasks::fechar()
{
    m_fechado = true;
    m_recolhe.stop();
    m_limpeza.parar();
    for (auto &e : m_estado)
        if (e->resposta)
            e->resposta->stop();
    m_link.fechar();
}

const AntenaDados::Antena &AntenaTasks::antena(int k) const
{
    return k >= 1 && k < m_antenas.size() ? m_antenas.at(k) : m_antenas.at(0);
}

int AntenaTasks::Pegar_ID_IP(const QString &ip) const
{
    for (int k = 1; k < m_antenas.size(); ++k)
        if (m_antenas.at(k).ip == ip)
            return k;
    return 0;
}

int AntenaTasks::pendentes(int k) const
{
    return k >= 1 && k <= quantidade() ? int(m_estado[k]->fila.size()) : 0;
}

const QList<AntenaTasks::LinhaLog> &AntenaTasks::logs(int k) const
{
    return m_estado[k >= 1 && k <= quantidade() ? k : 0]->logs;
}

// ---- Queue --------------------------------------------------------------------------------------

void AntenaTasks::receberMensagem(const QString &texto)
{
    QString codigo;
    if (!drivers::aceitaMensagem(QStringLiteral("0004|0028"), texto, &codigo))
        return;
    if (codigo == QLatin1String("0028"))
        m_json0028 = texto;
    m_fila->Adicionar(texto, codigo == QLatin1String("0004") ? Tarefa::CargaPessoa : Tarefa::CargaTotal,
                      QStringLiteral("NULL"), QStringLiteral("NULL"), 3, true, 1, auxClientSolic);
}

void AntenaTasks::adicionarDispositivo(int tarefa, int k, quint16 comando, const QByteArray &dados,
                                       const QString &linha)
{
    m_fila->Adicionar(kNull, tarefa, Cria_Comando_Antena_json(comando, dados), linha, 3, true, k, QStringLiteral("0"));
}

void AntenaTasks::Processar_Solicitacao(const THttpDadosPtr &t)
{
    if (!t)
        return;
    m_threadATN = t->fIdx;
    const int k = t->fPosicao;
    if (t->fParametro != kNull) {
        switch (t->fIdx) {
        case Tarefa::Evento:
            Valida_Evento_Antena_IP(QString::number(k), t->fParametro);
            break;
        case Tarefa::CargaPessoa:
            Validar_Executar_Atualizacao_PESSOA();
            break;
        case Tarefa::CargaTotal:
            Validar_Executar_Atualizacao_TOTAL();
            break;
        case Tarefa::Regras:
            if (enviarRegras)
                enviarRegras(t->fParametro);
            break;
        default:
            alerta(QStringLiteral("(8&3q2"),
                   QStringLiteral("Evento auxExecTarefa.pIdx = %1 desconhecido!").arg(t->fIdx));
        }
        return; // a message task is released when the handler returns
    }
    switch (t->fIdx) {
    case Tarefa::Resposta:
        Tratar_Eventos_Antena(*t);
        break;
    case Tarefa::Relogio:
    case Tarefa::ApagarTodas:
    case Tarefa::ApagarTag:
    case Tarefa::AdicionarTag:
    case Tarefa::LerLogs:
    case Tarefa::MarcarLidos:
    case Tarefa::Setup: {
        const auto q = JsonToArray(t->fUrl);
        if (!q || k < 1 || k > quantidade()) {
            alerta(QStringLiteral("(u7EWq"), QStringLiteral("Erro genérico Evento auxExecTarefa.pIdx = %1 -> %2 / %3")
                                                 .arg(t->fIdx)
                                                 .arg(t->fParametro, t->fUrl));
            break;
        }
        escrever(k, q->quadro, t->fRequest);
        break;
    }
    case Tarefa::Gravar:
        Atualizar_Eventos_Off_Line(k);
        break;
    default:
        alerta(QStringLiteral("(8&3q2"), QStringLiteral("Evento auxExecTarefa.pIdx = %1 desconhecido!").arg(t->fIdx));
    }
    // A device task frees the queue as soon as its frame is written: replies are matched later.
    m_fila->Liberar(t);
}

void AntenaTasks::escrever(int k, const QByteArray &quadro, const QString &linha)
{
    Estado &e = *m_estado[k];
    // A command to an antenna that is not connected is not written; its time-out follows.
    if (m_link.enviar(k, quadro))
        e.fila.append({comandoDe(quadro), linha});
    e.resposta->start();
}

void AntenaTasks::aoQuadro(int k, const QByteArray &quadro)
{
    if (CheckWeGoReceivedFrame(quadro) <= 0x300)
        return;
    m_fila->Adicionar(kNull, Tarefa::Resposta, ArrayToJson(QString::number(k), quadro), QStringLiteral("NULL"), 3, true,
                      k, auxClientSolic);
}

bool AntenaTasks::tirarPendente(int k, quint16 comando, Pendente *p)
{
    QList<Pendente> &f = m_estado[k]->fila;
    for (qsizetype i = 0; i < f.size(); ++i) {
        if (f.at(i).comando != comando)
            continue;
        // Commands ahead of it were not answered: the antenna answers in order.
        if (i > 0)
            emit registro(endereco(k) + QStringLiteral(" - %1 comando(s) sem resposta").arg(i));
        *p = f.at(i);
        f.remove(0, i + 1);
        return true;
    }
    return false;
}

void AntenaTasks::rearmar(int k)
{
    Estado &e = *m_estado[k];
    if (e.fila.isEmpty())
        e.resposta->stop();
    else
        e.resposta->start();
}

void AntenaTasks::Tratar_Eventos_Antena(const THttpDados &t)
{
    const auto q = JsonToArray(t.fUrl);
    if (!q || q->equipamento < 1 || q->equipamento > quantidade())
        return;
    const int k = q->equipamento;
    const auto r = lerResposta(q->quadro);
    if (!r)
        return;
    if (r->comando == Cmd::LogAoVivo) {
        if (r->status == 0)
            logAoVivo(k, *r);
        return;
    }
    // The tag record is never asked for; re-sending the last live event on it would record a
    // passage twice.
    if (r->comando == Cmd::RegistroTag)
        return;
    Pendente p;
    const bool casou = tirarPendente(k, r->comando, &p);
    rearmar(k);
    if (!casou) {
        emit registro(endereco(k) + QStringLiteral(" - Resposta sem comando pendente: %1")
                                        .arg(r->comando, 3, 16, QLatin1Char('0')));
        return;
    }
    const QString ip = endereco(k) + QStringLiteral(" - ");
    switch (r->comando) {
    case Cmd::AcertarRelogio:
        if (r->status == 0) {
            emit requisicao(ip + QStringLiteral("Atualização data/hora Ok!"));
            Carregar_logs_OffLine(k);
        }
        break;
    case Cmd::ApagarTodas:
        if (m_carga.ativa && m_carga.antena == k && m_carga.apagando) {
            if (r->status == 0) {
                emit requisicao(ip + QStringLiteral("Delete all users Ok!"));
                m_carga.apagando = false;
                m_carga.tentativas = 0;
                m_carga.pos = 0;
                passoCarga();
            } else {
                repetirCarga();
            }
        }
        break;
    case Cmd::ApagarTag:
        if (r->status == 0) {
            emit requisicao(ip + QStringLiteral("Delete dispositivo Ok!"));
            Atualizar_DISTRIBUICAO_DISP_EQUIP(p.linha, QStringLiteral("E"));
        } else if (r->status == 0xF0) {
            emit requisicao(ip + QStringLiteral("Dispositivo ID não localizado!"));
        }
        break;
    case Cmd::AdicionarTag:
        if (r->status == 0 || r->status == 1) {
            emit requisicao(ip + (r->status == 0 ? QStringLiteral("Dispositivo adicionado Ok!")
                                                 : QStringLiteral("Dispositivo Alterado Ok!")));
            if (p.linha.isEmpty()) {
                if (m_carga.ativa && m_carga.antena == k && !m_carga.apagando)
                    Proxima_Leitura_Total();
            } else {
                Atualizar_DISTRIBUICAO_DISP_EQUIP(p.linha, QStringLiteral("I"));
            }
        } else if (p.linha.isEmpty() && m_carga.ativa && m_carga.antena == k) {
            repetirCarga();
        }
        break;
    case Cmd::LerLogs:
        if (r->status == 0)
            paginaLogs(k, *r);
        else if (r->status == 0xF0)
            fimDownload(k);
        break;
    case Cmd::MarcarLidos:
        if (r->status == 0)
            emit requisicao(ip + QStringLiteral("Leituras Marcadas como lidas Ok!"));
        else if (r->status == 0xF0)
            emit requisicao(ip + QStringLiteral("Quantidade ded Logs Lidos inválidos!"));
        break;
    case Cmd::LerSetup:
        if (r->status == 0) {
            emit setupLido(k, antena::lerSetup(r->dados.left(8)));
            emit requisicao(QStringLiteral("Configurações básicas extraídas, Ok!"));
        }
        break;
    case Cmd::GravarSetup:
        if (r->status == 0)
            emit requisicao(QStringLiteral("Configurações básicas atualizadas, Ok!"));
        break;
    default:
        break;
    }
}

void AntenaTasks::tempoEsgotado(int k)
{
    m_estado[k]->fila.clear();
    if (m_carga.ativa && m_carga.antena == k) {
        repetirCarga();
        return;
    }
    alerta(QStringLiteral("swFdr5"), QStringLiteral("SEM RESPOSTA do comando Thread_ATN %1 !").arg(m_threadATN), true);
}

// ---- Live events ----------------------------------------------------------------------------------

void AntenaTasks::logAoVivo(int k, const Resposta &r)
{
    const auto reg = QuebraRealtimeLog(r.dados);
    const QString tipotag = reg ? TagAccessType(reg->acesso) : QString();
    if (tipotag.isEmpty()) {
        emit requisicao(endereco(k) + QStringLiteral(" - Conteúdo invalido de evento!"));
        return;
    }
    const QStringList ev = {tipotag, reg->data, reg->hora, QString::number(k), reg->usuarioTexto()};
    m_fila->Adicionar(Json_0049(QStringLiteral("0"), ev.at(0), ev.at(1), ev.at(2), ev.at(3), ev.at(4)), Tarefa::Evento,
                      QStringLiteral("NULL"), QStringLiteral("NULL"), 3, true, k, auxClientSolic);
    emit requisicao(ev.join(QLatin1Char(' ')));
}

AntenaDados::Credencial AntenaTasks::Pegar_Pessoa_Cod_Dispositivo(AntenaDados &dados, const QString &modo,
                                                                  const QString &usuario)
{
    AntenaDados::Credencial c;
    bool ok = true;
    const qint64 uid = usuario.toLongLong();
    // User id 0 is a tag the antenna does not know: never a granted access without a person.
    if (uid > 0)
        c = dados.credencial(uid, &ok);
    if (!ok)
        return {};
    if (!c.achada && modo == QLatin1String("ON")) {
        c.pessoa = QStringLiteral("N/C");
        c.codigo = usuario;
    }
    return c;
}

void AntenaTasks::Valida_Evento_Antena_IP(const QString &auxIPExec, const QString &auxJsonExecute)
{
    Q_UNUSED(auxIPExec);
    auto campo = [&](const char *nome) { return Pega_Execucao(cm_Programa, auxJsonExecute, QLatin1String(nome)); };
    const QString tipotag = campo("tipotag"), data = campo("dataevento"), hora = campo("horaevento"),
                  idIp = campo("id_ip"), usuario = campo("id_codigo_dsp");
    bool numero = false;
    const int k = idIp.toInt(&numero);
    if (!numero || k < 1 || k > quantidade()) {
        alerta(QStringLiteral("(u7EWq"), QStringLiteral("Erro genérico Evento auxExecTarefa.pIdx = %1 -> %2 / NULL")
                                             .arg(Tarefa::Evento)
                                             .arg(auxJsonExecute));
        return;
    }
    struct Achado {
        AntenaDados::Credencial c;
        QList<QStringList> alertas; // call-site code and text of each failed statement
    };
    m_banco->executar<Achado>(
        [usuario](const QSqlDatabase &db) {
            Achado a;
            AntenaDados dados(db, [&a](const QString &l, const QString &t) { a.alertas.append({l, t}); });
            a.c = Pegar_Pessoa_Cod_Dispositivo(dados, QStringLiteral("ON"), usuario);
            return a;
        },
        [this, id = antena(k).id, usuario, data, hora](const Achado &a) {
            for (const QStringList &l : a.alertas)
                alerta(l.at(0), l.at(1), kVermelhos.contains(l.at(0)));
            // A window closed while the lookup was out sends nothing more.
            if (m_fechado)
                return;
            const AntenaDados::Credencial &c = a.c;
            const QString critica = c.pessoa == QLatin1String("N/C") ? QStringLiteral("DC") : QStringLiteral("OK");
            const QString n = QStringLiteral("N");
            const QString m = Json_0022(QStringLiteral("S"), critica, c.pessoa, id, usuario, c.codigo, data, hora,
                                        QStringLiteral("1"), QStringLiteral("P"), QStringLiteral("1"), n, n, n);
            if (enviarRegras)
                enviarRegras(m);
        });
}

// ---- Off-line logs ----------------------------------------------------------------------------

void AntenaTasks::tmRecolheOffLineTimer()
{
    m_recolhe.setInterval(m_iv.recolheMs);
    for (int k = 1; k <= quantidade(); ++k)
        if (m_link.verde(k))
            Atualizacao_Data_Hora(k);
}

void AntenaTasks::Atualizacao_Data_Hora(int k)
{
    adicionarDispositivo(Tarefa::Relogio, k, Cmd::AcertarRelogio, dadosRelogio(agora()));
}

void AntenaTasks::Carregar_logs_OffLine(int k)
{
    if (k < 1 || k > quantidade())
        return;
    // Each antenna has its own list and count, so the downloads of several antennas that one
    // collection tick starts do not overwrite each other.
    Estado &e = *m_estado[k];
    e.logs.clear();
    e.contador = 0;
    emit logsMudaram(k);
    emit registro(endereco(k) + QStringLiteral(" - Downloading logs..."));
    adicionarDispositivo(Tarefa::LerLogs, k, Cmd::LerLogs, dadosLerLogs(0));
}

void AntenaTasks::paginaLogs(int k, const Resposta &r)
{
    Estado &e = *m_estado[k];
    const PaginaLogs p = addLogsToList(r.dados);
    for (const RegistroLog &reg : p.registros)
        e.logs.append({++e.contador, reg});
    emit logsMudaram(k);
    if (!p.cheia) {
        fimDownload(k);
        return;
    }
    ++e.contador;
    adicionarDispositivo(Tarefa::LerLogs, k, Cmd::LerLogs, dadosLerLogs(e.contador));
}

void AntenaTasks::fimDownload(int k)
{
    Estado &e = *m_estado[k];
    e.marcar = e.contador - 1;
    emit requisicao(endereco(k) + QStringLiteral(" - Download logs Ok!"));
    m_fila->Adicionar(kNull, Tarefa::Gravar, QStringLiteral("NULL"), QStringLiteral("NULL"), 3, true, k,
                      QStringLiteral("0"));
}

void AntenaTasks::Atualizar_Eventos_Off_Line(int k)
{
    if (k < 1 || k > quantidade())
        return;
    Estado &e = *m_estado[k];
    const AntenaDados::Antena &a = antena(k);
    emit registro(a.ip + QStringLiteral(" - Atualizar %1 logs...").arg(e.logs.size()));
    bool tudoGravado = true;
    for (const LinhaLog &l : std::as_const(e.logs)) {
        const RegistroLog &r = l.registro;
        if (r.tipo != 3)
            continue;
        const QDate data = QDate::fromString(r.data, kDataCorte);
        if (!data.isValid()) {
            // A date the antenna wrote wrong: logged, and the logs are not marked read.
            alerta(QStringLiteral("(u7EWq"), a.ip + QStringLiteral(" - Data inválida no log %1: %2").arg(l.numero).arg(r.data));
            tudoGravado = false;
            continue;
        }
        if (data <= corteLogs)
            continue;
        emit memo1(QStringList{rtagLogType(r.tipo), rtagAccessType(r.acesso), r.data, r.hora, r.usuarioTexto()}.join(
            QStringLiteral(" - ")));
        const QString usuario = r.usuarioTexto();
        bool ok = true;
        AntenaDados::Credencial c;
        if (r.usuario > 0)
            c = m_dados.credencial(r.usuario, &ok);
        if (!ok) {
            tudoGravado = false;
            continue;
        }
        if (r.lido)
            continue;
        const QString quando = r.data + QLatin1Char(' ') + r.hora;
        const TPass_Val v = c.achada
            ? m_dm->Validacao_Valida_Passagem(c.pessoa, usuario, a.id, QStringLiteral("P"), QStringLiteral("OK"),
                                              QStringLiteral("1"), a.sentido, QStringLiteral("OFF"), QString(), quando,
                                              c.codigo)
            : m_dm->Validacao_Valida_Passagem_Desconhecido(QString(), usuario, a.id, QStringLiteral("D"),
                                                           QStringLiteral("DC"), QStringLiteral("1"), a.sentido,
                                                           QStringLiteral("OFF"), QString(), quando, usuario);
        if (!v.auxBoolean)
            tudoGravado = false;
    }
    // Only logs that are safely recorded are marked read; an antenna with none read gets no mark.
    if (tudoGravado && e.marcar >= 0)
        Marcar_Eventos_Lidos(k, e.marcar);
}

void AntenaTasks::Marcar_Eventos_Lidos(int k, int quantidade)
{
    emit registro(endereco(k) + QStringLiteral(" - Marcando %1 logs lidos...").arg(quantidade));
    adicionarDispositivo(Tarefa::MarcarLidos, k, Cmd::MarcarLidos, dadosMarcarLidos(quantidade));
}

// ---- Loads ------------------------------------------------------------------------------------

void AntenaTasks::Apagar_Dispositivo_Especifico(const QString &linha, int k, qint64 usuario)
{
    adicionarDispositivo(Tarefa::ApagarTag, k, Cmd::ApagarTag, dadosApagar(usuario), linha);
}

void AntenaTasks::Adicionar_Dispositivo_TAG(const QString &linha, int k, qint64 usuario, const QString &codigo,
                                            const QString &nome)
{
    adicionarDispositivo(Tarefa::AdicionarTag, k, Cmd::AdicionarTag, registroTag(usuario, nome, codigo, 0), linha);
}

void AntenaTasks::Apagar_Todos_Dispositivos(int k)
{
    adicionarDispositivo(Tarefa::ApagarTodas, k, Cmd::ApagarTodas, {});
}

void AntenaTasks::Validar_Executar_Atualizacao_PESSOA()
{
    bool ok = false;
    const QList<AntenaDados::Linha> linhas = m_dados.linhasPessoa(&ok);
    if (!ok || linhas.isEmpty())
        return;
    const QString traco = QStringLiteral("//-----------------------------------------------------------------------");
    emit registro(traco);
    emit registro(QStringLiteral("// Atualização PESSOA iniciada"));
    emit registro(QStringLiteral("// Existe(m) %1 registro(s) para serem atualizados").arg(linhas.size()));
    emit registro(traco);
    m_tipoAtualizacao = QStringLiteral("PESSOA");
    for (const AntenaDados::Linha &l : linhas) {
        // By the row's equipment, so two antennas at one address each get their own rows.
        int k = 0;
        for (int i = 1; i <= quantidade() && k == 0; ++i)
            if (m_antenas.at(i).id == l.idEqp)
                k = i;
        if (k == 0) {
            alerta(QStringLiteral("(u7EWq"), QStringLiteral("Erro genérico Evento auxExecTarefa.pIdx = %1 -> %2 / %3")
                                                 .arg(Tarefa::ApagarTag)
                                                 .arg(l.idDde, l.ip));
            continue;
        }
        m_linhasDde.insert(l.idDde, l);
        // Every row is deleted first; an inclusion is then added again, never ahead of its delete.
        Apagar_Dispositivo_Especifico(l.idDde, k, l.idDsp);
        if (l.inclusao == QLatin1String("S"))
            Adicionar_Dispositivo_TAG(l.idDde, k, l.idDsp, l.codigo, l.pessoa + QLatin1Char('-') + l.nome);
    }
}

void AntenaTasks::Atualizar_DISTRIBUICAO_DISP_EQUIP(const QString &linha, const QString &tipo)
{
    if (linha.isEmpty() || linha == QLatin1String("0"))
        return;
    const auto it = m_linhasDde.constFind(linha);
    if (it == m_linhasDde.cend())
        return;
    const AntenaDados::Linha l = *it;
    const bool exclusao = tipo == QLatin1String("E");
    // The flags of the acknowledged row, as the load read them.
    if ((exclusao && l.exclusao == QLatin1String("S")) || (!exclusao && l.inclusao == QLatin1String("S")))
        m_dados.fecharLinha(linha, tipo);
    if (!exclusao || l.inclusao != QLatin1String("S"))
        m_linhasDde.remove(linha);
}

void AntenaTasks::Validar_Executar_Atualizacao_TOTAL()
{
    // One full load at a time; its end looks for the next request.
    if (m_carga.ativa)
        return;
    bool ok = false;
    const QList<AntenaDados::Pedido> pedidos = m_dados.pedidos(&ok);
    if (!ok)
        return;
    if (pedidos.isEmpty()) {
        m_json0028.clear();
        emit requisicao(QStringLiteral("Fim de Atualização Total"));
        return;
    }
    // The first request of an antenna of this window that is connected; the others wait for the
    // next "0028" (a request of an antenna that cannot be reached stays open).
    int k = 0;
    AntenaDados::Pedido pedido;
    for (const AntenaDados::Pedido &p : pedidos) {
        for (int i = 1; i <= quantidade() && k == 0; ++i)
            if (m_antenas.at(i).id == p.idEqp && m_link.verde(i))
                k = i;
        if (k) {
            pedido = p;
            break;
        }
    }
    if (k == 0)
        return;
    const QList<AntenaDados::Linha> linhas = m_dados.linhasCarga(pedido.idEqp, &ok);
    if (!ok)
        return;
    const QString traco = QStringLiteral("//--------------------------------------------------");
    emit registro(traco);
    emit registro(QStringLiteral("// Atualização TOTAL iniciada"));
    emit registro(traco);
    m_tipoAtualizacao = QStringLiteral("TOTAL");
    m_dm->Validacao_Atualiza_Exec_ATUALIZACAO_GERAL(pedido.idEqp);
    // With nobody entitled the antenna is still emptied, so the request closes on a true state.
    m_carga = {true, k, pedido.idEqp, linhas, 0, true, 0};
    Apagar_Todos_Dispositivos(k);
}

void AntenaTasks::passoCarga()
{
    if (m_carga.pos >= m_carga.linhas.size()) {
        fimCarga();
        return;
    }
    // Every tag is sent whatever its code's length: the antenna was just emptied.
    const AntenaDados::Linha &l = m_carga.linhas.at(m_carga.pos);
    Adicionar_Dispositivo_TAG(QString(), m_carga.antena, l.idDsp, l.codigo, l.pessoa + QLatin1Char('-') + l.nome);
}

void AntenaTasks::Proxima_Leitura_Total()
{
    m_carga.tentativas = 0;
    ++m_carga.pos;
    if (m_carga.pos < m_carga.linhas.size())
        emit requisicao(endereco(m_carga.antena) + QStringLiteral(" DISPOSITIVO = ")
                        + m_carga.linhas.at(m_carga.pos).codigo);
    passoCarga();
}

void AntenaTasks::fimCarga()
{
    const QString ip = endereco(m_carga.antena);
    emit requisicao(QStringLiteral("Integração ") + ip + QStringLiteral(" total finalizada!"));
    if (!m_dm->Validacao_Finalizar_Exec_ATUALIZACAO_GERAL(m_carga.idEqp, QStringLiteral("INATIVO"), QStringLiteral("F")))
        alerta(QStringLiteral("mnGFeW"), QStringLiteral("Erro finalização Atualização Total ") + ip, true);
    m_carga = {};
    m_fila->Adicionar(m_json0028.isEmpty() ? Json_0028(QStringLiteral("A"), QString()) : m_json0028, Tarefa::CargaTotal,
                      QStringLiteral("NULL"), QStringLiteral("NULL"), 3, true, 1, auxClientSolic);
}

void AntenaTasks::repetirCarga()
{
    if (++m_carga.tentativas > m_iv.tentativasCarga) {
        // An antenna that never answers: the request goes back to waiting, never left running.
        const QString ip = endereco(m_carga.antena);
        alerta(QStringLiteral("swFdr5"),
               QStringLiteral("SEM RESPOSTA do comando Thread_ATN %1 ! Carga total ").arg(m_threadATN) + ip
                   + QStringLiteral(" interrompida."),
               true);
        m_dm->Validacao_Finalizar_Exec_ATUALIZACAO_GERAL(m_carga.idEqp, QStringLiteral("ATIVO"), QStringLiteral("N"));
        m_carga = {};
        return;
    }
    if (m_carga.apagando)
        Apagar_Todos_Dispositivos(m_carga.antena);
    else
        passoCarga();
}

// ---- Safety clean-up ------------------------------------------------------------------------

void AntenaTasks::Limpeza_Seguranca()
{
    const int hora = agora().time().hour();
    if (hora == 3 || hora == 8)
        Gera_Thread_Limpa_Dispositivos();
}

void AntenaTasks::Gera_Thread_Limpa_Dispositivos()
{
    bool ok = false;
    const QList<qint64> usuarios = m_dados.limpeza(&ok);
    for (qint64 u : usuarios)
        for (int k = 1; k <= quantidade(); ++k) {
            emit requisicao(QStringLiteral("Limpeza segurança IP ") + endereco(k)
                            + QStringLiteral(" dispositivo ID_CODIGO_DSP = ") + QString::number(u));
            Apagar_Dispositivo_Especifico(QStringLiteral("0"), k, u);
        }
}

// ---- Set-up ----------------------------------------------------------------------------------

bool AntenaTasks::lerSetup(int k)
{
    if (!m_link.verde(k))
        return false;
    adicionarDispositivo(Tarefa::Setup, k, Cmd::LerSetup, {});
    return true;
}

bool AntenaTasks::gravarSetup(int k, const Setup &s)
{
    if (!m_link.verde(k))
        return false;
    adicionarDispositivo(Tarefa::Setup, k, Cmd::GravarSetup, antena::gravarSetup(s));
    return true;
}

} // namespace velmor::antena
