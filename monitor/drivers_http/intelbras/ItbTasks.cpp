#include "ItbTasks.h"

#include "EventosFaciais.h"
#include "GravaLog.h"
#include "Json.h"
#include "ServidorEventos.h"
#include "TerminalHttp.h"
#include "Validacao.h"

namespace velmor::intelbras {

using drivers::TarefasFaciais;

TarefasFaciais::Marca ItbTasks::marca()
{
    return {drivers::DistribuicaoTerminais::intelbras(), QStringLiteral("CD_PORTA_HTTP_INTELBRAS_PAR"),
            QStringLiteral("Intelbras"), QStringLiteral("Server ITB On Line : "), QByteArrayLiteral("--myboundary")};
}

ItbTasks::ItbTasks(const QSqlDatabase &db, RequestQueue *fila, int prazoComandoMs, QObject *parent)
    : TarefasFaciais(marca(), db, fila, prazoComandoMs, parent)
{
}

void ItbTasks::alerta(const QString &local, const QString &texto, bool vermelho)
{
    gravar(local, texto, cm_N_GravaLog, cm_S_Exibe_Mens, cm_N_2min_Mens, vermelho ? cm_S_Alerta_verm : cm_N_Alerta_verm);
}

void ItbTasks::pedidoRecebido(const drivers::PedidoEvento &p)
{
    emit requisicao(QStringLiteral("Metodo: ") + QString::fromLatin1(p.metodo));
    emit requisicao(QStringLiteral("Documento: ") + p.caminho);
    emit requisicao(QStringLiteral("Remote IP: ") + p.remetente);
}

void ItbTasks::tratarEvento(const QString &remetente, const QString &json)
{
    emit requisicao(json);
    emit requisicao(QStringLiteral("<<<---------------------------->>>"));
    const PushItb p = lerEventos(json);
    if (!p.objeto) {
        emit registro(QStringLiteral("Evento sem \"Events\" de ") + remetente + QStringLiteral(" descartado"));
        return;
    }
    // A push without its "Time": each element is taken at its own time, or now.
    QStringList horas;
    for (const EventoItb &e : p.eventos) {
        QString time = p.time;
        if (time.isEmpty()) {
            QDateTime d = horaDoElemento(e.hora, fusoHorarioMinutos());
            if (!d.isValid())
                d = agora();
            time = d.toString(QStringLiteral("dd-MM-yyyy HH:mm:ss"));
        }
        horas << time;
    }
    const int k = m_dist->Pegar_ID_IP(remetente);
    // The terminal's code and the sender live on in this window's tables: the lookups get
    // copies of their own.
    const QString idEquip = ConexaoPropria::copiaPropria(k > 0 ? m_dist->terminal(k).auxID : QString());
    consultar<QList<Achados>>(
        [remetente = ConexaoPropria::copiaPropria(remetente), p, horas, idEquip, k](drivers::ConsultasEvento &c) {
            QList<Achados> a;
            for (qsizetype i = 0; i < p.eventos.size(); ++i)
                a << consultarElemento(c, remetente, p.eventos[i], horas[i], idEquip, k > 0);
            return a;
        },
        [this, remetente, p, horas](const QList<Achados> &a) { seguirPush(remetente, p, horas, a); });
}

ItbTasks::Achados ItbTasks::consultarElemento(drivers::ConsultasEvento &c, const QString &remetente,
                                              const EventoItb &e, const QString &time, const QString &idEquip,
                                              bool temTerminal)
{
    // Exactly the lookups acesso() and coacao() read, in the cases they read them.
    Achados a;
    const Metodo m = metodo(e.method);
    if (e.code == QLatin1String("Duress")) {
        const QString tipo = tipoCredencial(m);
        if (transformaData(time).isValid() && temTerminal && !tipoPessoa(e.userId).isEmpty() && !tipo.isEmpty())
            a.dispositivo = c.Pegar_ID_Dispositivo_Pessoa(e.userId, tipo,
                                                          tipo == QLatin1String("2") ? QStringLiteral("0") : e.cardNo);
        return a;
    }
    if (e.code != QLatin1String("AccessControl") || e.errorCode == QLatin1String("null") || e.errorCode.isEmpty()
        || resultado(e.errorCode) != Resultado::Segue || !e.completo || m == Metodo::Desconhecido)
        return a;
    if (m == Metodo::PortaPorEndereco) {
        a.equipamento = c.dm().Validacao_Pegar_ID_Equipamento(remetente);
        a.tipoEquipamento = c.dm().Validacao_Pegar_ID_CODIGO_EQT(a.equipamento);
        return a;
    }
    if (!transformaData(time).isValid())
        return a;
    a.equipamento = c.dm().Validacao_Pegar_ID_Equipamento(remetente);
    bool numero = false;
    a.equipamento.toLongLong(&numero);
    if (!numero)
        return a;
    if (m == Metodo::PortaPorTabela) {
        a.tipoEquipamento = c.dm().Validacao_Pegar_ID_CODIGO_EQT(idEquip);
        return a;
    }
    const QString tipo = tipoCredencial(m);
    // The card code is looked up as the terminal reports it: the loader gives each card the
    // stored code unchanged.
    a.dispositivo = c.Pegar_ID_Dispositivo_Pessoa(e.userId, tipo, tipo == QLatin1String("2") ? QStringLiteral("0") : e.cardNo);
    if (a.dispositivo.isEmpty())
        a.dispositivo = QStringLiteral("0");
    if (a.dispositivo == QLatin1String("N/C"))
        a.tipoEquipamento = c.dm().Validacao_Pegar_ID_CODIGO_EQT(idEquip);
    return a;
}

void ItbTasks::seguirPush(const QString &remetente, const PushItb &p, const QStringList &horas, const QList<Achados> &a)
{
    if (p.time.isEmpty() && !m_semHora.contains(remetente)) {
        m_semHora.insert(remetente);
        emit registro(QStringLiteral("Evento sem \"Time\" de ") + remetente
                      + QStringLiteral(": usada a hora de cada evento ou a atual"));
    }
    // Every element on its own: an access followed by a break-in in one push loses nothing.
    for (qsizetype i = 0; i < p.eventos.size(); ++i) {
        const EventoItb &e = p.eventos[i];
        const QString &time = horas[i];
        if (e.code == QLatin1String("AccessControl")) {
            acesso(remetente, e, time, a[i]);
        } else if (e.code == QLatin1String("Duress")) {
            coacao(remetente, e, time, a[i]);
        } else if (e.code == QLatin1String("BreakIn") || e.code == QLatin1String("DoorStatus")
                   || e.code == QLatin1String("DoorNotClosed")) {
            emit requisicao(QStringLiteral("<<<-------------") + e.code + QStringLiteral("--------------->>>"));
        } else {
            alerta(QStringLiteral("Juy%2Q"), QStringLiteral("Code Event desconhecido ") + e.code + QStringLiteral("!"),
                   true);
        }
    }
}

void ItbTasks::acesso(const QString &remetente, const EventoItb &e, const QString &time, const Achados &a)
{
    if (e.errorCode == QLatin1String("null") || e.errorCode.isEmpty()) {
        emit requisicao(QStringLiteral("Code: ") + e.code);
        return;
    }
    const QList<QPair<QString, QString>> linhas{{QStringLiteral("Code: "), e.code},
                                                {QStringLiteral("UserID: "), e.userId},
                                                {QStringLiteral("CardName: "), e.cardName},
                                                {QStringLiteral("Time: "), time},
                                                {QStringLiteral("ErrorCode: "), e.errorCode},
                                                {QStringLiteral("Method: "), e.method},
                                                {QStringLiteral("Status: "), e.status},
                                                {QStringLiteral("CardNo: "), e.cardNo},
                                                {QStringLiteral("Door: "), e.door},
                                                {QStringLiteral("ReaderID: "), e.readerId}};
    for (const auto &[rotulo, valor] : linhas)
        emit requisicao(rotulo + valor);
    emit requisicao(QStringLiteral("<<<--CommandGet---  ErrorCode =") + e.errorCode + QStringLiteral("----------->>>"));
    switch (resultado(e.errorCode)) {
    case Resultado::Segue:
        break;
    case Resultado::Silencioso:
        return;
    case Resultado::Nulo:
        emit requisicao(QStringLiteral("Code: ") + e.code);
        return;
    case Resultado::Desconhecido:
        alerta(QStringLiteral("Ghtr$3"), QStringLiteral("Evento desconhecido ErrorCodeValue = ") + e.errorCode
                                             + QStringLiteral("!"),
               true);
        return;
    }
    if (!e.completo) {
        emit registro(QStringLiteral("Evento incompleto de ") + remetente + QStringLiteral(" descartado"));
        return;
    }
    const Metodo m = metodo(e.method);
    if (m == Metodo::Desconhecido) {
        alerta(QStringLiteral("OiuD54"), QStringLiteral("Metodo não reconhecido = ") + e.method + QStringLiteral("!"), true);
        return;
    }
    const QString agoraTexto = agora().toString(drivers::kFormatoDataHora);
    if (m == Metodo::PortaPorEndereco) {
        paraRegras(Json_0018(QStringLiteral("A"), QStringLiteral("0"), QStringLiteral("X"), QStringLiteral("0"),
                             a.equipamento, a.tipoEquipamento, QStringLiteral("1"), QStringLiteral("LM"),
                             QStringLiteral("OFF"), agoraTexto));
        return;
    }
    const QDateTime quando = transformaData(time);
    if (!quando.isValid()) {
        emit registro(QStringLiteral("Evento de ") + remetente + QStringLiteral(" com data inválida descartado: ")
                      + time.left(40));
        return;
    }
    bool numero = false;
    a.equipamento.toLongLong(&numero);
    if (!numero)
        return;
    emit atividade(remetente);
    emit atividade(e.userId);
    emit atividade(quando.toString(drivers::kFormatoDataHora));
    if (m == Metodo::PortaPorTabela) {
        const int k = m_dist->Pegar_ID_IP(remetente);
        const QString idEquip = k > 0 ? m_dist->terminal(k).auxID : QString();
        paraRegras(Json_0018(QStringLiteral("A"), QStringLiteral("0"), QStringLiteral("X"), QStringLiteral("0"), idEquip,
                             a.tipoEquipamento, e.readerId, QStringLiteral("LM"),
                             QStringLiteral("OFF"), agoraTexto));
        return;
    }
    Gravar_Enviar_Evento(remetente, e, quando, a);
}

void ItbTasks::coacao(const QString &remetente, const EventoItb &e, const QString &time, const Achados &a)
{
    // Opened under threat: the panic path, as the Hikvision duress takes it.
    emit requisicao(QStringLiteral("<<<-------------Duress--------------->>>"));
    const QDateTime quando = transformaData(time);
    const int k = m_dist->Pegar_ID_IP(remetente);
    if (!quando.isValid() || k <= 0) {
        emit registro(QStringLiteral("Coação de ") + remetente + QStringLiteral(" sem terminal ou data: ") + time.left(40));
        return;
    }
    const QString pessoa = tipoPessoa(e.userId).isEmpty() ? QStringLiteral("N/C") : e.userId;
    QString dispositivo = QStringLiteral("0");
    const Metodo m = metodo(e.method);
    if (pessoa != QLatin1String("N/C") && !tipoCredencial(m).isEmpty()) {
        const QString &d = a.dispositivo;
        if (!d.isEmpty() && d != QLatin1String("N/C"))
            dispositivo = d;
    }
    const QString idEquip = m_dist->terminal(k).auxID;
    const QString auxtime = quando.toString(drivers::kFormatoDataHora);
    paraRegras(Json_0022(drivers::exibeNoMonitor(quando, agora()), QStringLiteral("PI"), pessoa, idEquip, dispositivo,
                         QStringLiteral("0"), auxtime.left(10), auxtime.mid(11, 8), e.door,
                         pessoa == QLatin1String("N/C") ? QStringLiteral("V") : tipoPessoa(pessoa),
                         QStringLiteral("1"), QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("N")));
}

void ItbTasks::Gravar_Enviar_Evento(const QString &auxRemoteIP, const EventoItb &e, const QDateTime &quando,
                                    const Achados &a)
{
    const QString tipoPes = tipoPessoa(e.userId);
    if (tipoPes.isEmpty())
        alerta(QStringLiteral("Jfgrty"), QStringLiteral("Problema na conversão do ID Pessoa ") + e.userId, false);
    const QString &dispositivo = a.dispositivo;
    const int k = m_dist->Pegar_ID_IP(auxRemoteIP);
    const QString idEquip = k > 0 ? m_dist->terminal(k).auxID : QString();
    const QString auxtime = quando.toString(drivers::kFormatoDataHora);
    if (dispositivo == QLatin1String("N/C")) {
        paraRegras(Json_0018(QStringLiteral("A"), e.userId, QStringLiteral("P"),
                             e.cardNo.isEmpty() ? QStringLiteral("0") : e.cardNo, idEquip, a.tipoEquipamento,
                             QStringLiteral("1"), QStringLiteral("DS"),
                             QStringLiteral("OFF"), auxtime),
                   k);
        return;
    }
    const QString exibe = drivers::exibeNoMonitor(quando, agora());
    if (exibe == QLatin1String("N"))
        emit requisicao(auxRemoteIP + QStringLiteral(" - Evento fora do horário!"));
    paraRegras(Json_0022(exibe, critica(e.errorCode), e.userId, idEquip, dispositivo, QStringLiteral("0"),
                         auxtime.left(10), auxtime.mid(11, 8), e.door, tipoPes, QStringLiteral("1"), QStringLiteral("N"),
                         QStringLiteral("N"), QStringLiteral("N")));
}

void ItbTasks::Configura_Servidor_Intel(const QString &auxIP, const QString &auxPorta, const QString &auxTpComando)
{
    if (auxTpComando != QLatin1String("RELE"))
        return;
    enviarComandoWeb("GET", QUrl(QStringLiteral("http://") + auxIP + QLatin1Char(':') + auxPorta + kCaminhoPorta));
}

} // namespace velmor::intelbras
