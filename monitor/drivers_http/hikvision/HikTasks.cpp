#include "HikTasks.h"

#include "EventosFaciais.h"
#include "GravaLog.h"
#include "IsapiClient.h"
#include "Json.h"
#include "Validacao.h"

namespace velmor::hikvision {

using drivers::TarefasFaciais;

TarefasFaciais::Marca HikTasks::marca()
{
    return {drivers::DistribuicaoTerminais::hikvision(), QStringLiteral("CD_PORTA_HTTP_HIKVISION_PAR"),
            QStringLiteral("HK"), QStringLiteral("Server HK On Line : "), QByteArrayLiteral("--MIME_boundary")};
}

HikTasks::HikTasks(const QSqlDatabase &db, RequestQueue *fila, int prazoComandoMs, QObject *parent)
    : TarefasFaciais(marca(), db, fila, prazoComandoMs, parent)
{
    connect(this, &TarefasFaciais::terminaisMontados, this, [this] {
        m_panico = QStringList(quantidade() + 1, QString());
    });
}

int HikTasks::slotPanico(const QString &ip) const
{
    const int k = m_dist->Pegar_ID_IP(ip);
    return k > 0 ? k : quantidade();
}

namespace {
// The person an event is recorded for, by how it is taken.
QString pessoaDoEvento(Tratamento t, const EventoHik &e)
{
    if (t == Tratamento::Panico)
        return QStringLiteral("N/C");
    if (t == Tratamento::AcessoSemPessoa)
        return QStringLiteral("0");
    return e.pessoa;
}
} // namespace

void HikTasks::Valida_Evento_Hikvision(const QString &auxIPExec, const QString &auxJsonExecute)
{
    const EventoHik e = lerEvento(auxJsonExecute);
    const int k = m_dist->Pegar_ID_IP(auxIPExec);
    const QString idEquip = k > 0 ? m_dist->terminal(k).auxID : QString();
    consultar<Achados>([auxIPExec, e, idEquip](ConsultasEvento &c) { return consultarEvento(c, auxIPExec, e, idEquip); },
                       [this, auxIPExec, e](const Achados &a) { seguirEvento(auxIPExec, e, a); });
}

HikTasks::Achados HikTasks::consultarEvento(ConsultasEvento &c, const QString &remetente, const EventoHik &e,
                                            const QString &idEquip)
{
    // Exactly the lookups the event's handling reads, in the cases it reads them.
    Achados a;
    const Tratamento t = tratamento(e.major, e.minor);
    if (t == Tratamento::PortaExterna) {
        a.equipamento = c.dm().Validacao_Pegar_ID_Equipamento(remetente);
        a.tipoEquipamento = c.dm().Validacao_Pegar_ID_CODIGO_EQT(a.equipamento);
        return a;
    }
    if (t != Tratamento::Panico && t != Tratamento::Acesso && t != Tratamento::AcessoSemPessoa)
        return a;
    const QString pessoa = pessoaDoEvento(t, e);
    if (!lerDataHora(e.dateTime).isValid() || tipoPessoa(pessoa) != QLatin1String("P"))
        return a;
    QString tipo, codigo;
    if (credencial(e.minor, e.cartao, &tipo, &codigo))
        a.dispositivo = c.Pegar_ID_Dispositivo_Pessoa(pessoa, tipo, codigo);
    if (a.dispositivo.isEmpty())
        a.dispositivo = QStringLiteral("N/C");
    if (a.dispositivo == QLatin1String("N/C"))
        a.tipoEquipamento = c.dm().Validacao_Pegar_ID_CODIGO_EQT(idEquip);
    return a;
}

void HikTasks::seguirEvento(const QString &auxIPExec, const EventoHik &e, const Achados &a)
{
    if (m_panico.size() < quantidade() + 1)
        m_panico.resize(quantidade() + 1);
    const int i = slotPanico(e.ip);
    emit requisicao(QStringLiteral("<<< ") + auxIPExec + QStringLiteral(" --CommandGet---majorEventType = ") + e.major
                    + QStringLiteral("/ subEventTyp = ") + e.minor);
    const QString desconhecido = QStringLiteral("Evento desconhecido majorEventType = ") + e.major
                                 + QStringLiteral(" subEventType =") + e.minor + QStringLiteral("!");
    const Tratamento t = tratamento(e.major, e.minor);
    switch (t) {
    case Tratamento::Ignorado:
        return;
    case Tratamento::Desconhecido:
        if (e.major == QLatin1String("3"))
            gravar(QStringLiteral("uegrt!"), desconhecido, cm_S_GravaLog, cm_S_Exibe_Mens, cm_N_2min_Mens,
                   cm_S_Alerta_verm);
        else
            gravar(QStringLiteral("kIUR$3"), desconhecido, cm_S_GravaLog, cm_N_Exibe_Mens, cm_S_2min_Mens,
                   cm_S_Alerta_verm);
        return;
    case Tratamento::Alarme:
        // An alarm the window does not record: dropped at once, without holding the queue.
        emit registro(QStringLiteral("Alarme ignorado de ") + auxIPExec + QStringLiteral(": subEventType = ") + e.minor);
        return;
    case Tratamento::PortaExterna: {
        paraRegras(Json_0018(QStringLiteral("A"), QStringLiteral("0"), QStringLiteral("X"), QStringLiteral("0"),
                             a.equipamento, a.tipoEquipamento, e.porta, QStringLiteral("LM"), QStringLiteral("OFF"),
                             agora().toString(drivers::kFormatoDataHora)));
        return;
    }
    case Tratamento::Panico:
    case Tratamento::Acesso:
    case Tratamento::AcessoSemPessoa:
        break;
    }
    const QDateTime quando = lerDataHora(e.dateTime);
    if (!quando.isValid()) {
        emit registro(QStringLiteral("Evento de ") + auxIPExec + QStringLiteral(" com data inválida descartado: ")
                      + e.dateTime.left(40));
        return;
    }
    const QString pessoa = pessoaDoEvento(t, e);
    bool panico = false;
    if (t == Tratamento::Panico) {
        m_panico[i] = e.dateTime;
        panico = true;
    } else if (t == Tratamento::Acesso) {
        panico = !m_panico[i].isEmpty() && m_panico[i] == e.dateTime;
        m_panico[i].clear();
    }
    emit requisicao(QStringLiteral("Data do evento : ") + quando.toString(drivers::kFormatoDataHora));
    Gravar_Enviar_Evento(auxIPExec, quando, pessoa, e.cartao, e.leitor, e.minor, panico, a);
}

void HikTasks::Gravar_Enviar_Evento(const QString &auxRemoteIP, const QDateTime &quando, QString pessoa,
                                    const QString &cartao, const QString &leitor, const QString &minor, bool panico,
                                    const Achados &a)
{
    QString dispositivo = QStringLiteral("N/C");
    const QString tipoPes = tipoPessoa(pessoa);
    if (tipoPes.isEmpty())
        gravar(QStringLiteral("Jfgrty"), QStringLiteral("Problema na conversão do ID Pessoa ") + pessoa, cm_N_GravaLog,
               cm_S_Exibe_Mens, cm_N_2min_Mens, cm_N_Alerta_verm);
    const int k = m_dist->Pegar_ID_IP(auxRemoteIP);
    const QString idEquip = k > 0 ? m_dist->terminal(k).auxID : QString();
    const QString auxtime = quando.toString(drivers::kFormatoDataHora);
    if (tipoPes == QLatin1String("P")) {
        dispositivo = a.dispositivo;
        if (dispositivo == QLatin1String("N/C")) {
            paraRegras(Json_0018(QStringLiteral("A"), pessoa, QStringLiteral("P"),
                                 cartao.isEmpty() ? QStringLiteral("0") : cartao, idEquip, a.tipoEquipamento,
                                 QStringLiteral("1"), QStringLiteral("DS"),
                                 QStringLiteral("OFF"), auxtime),
                       k);
            return;
        }
    }
    const QString c = critica(minor, panico);
    if (c.isEmpty())
        return;
    if (!panico && minor == QLatin1String("39"))
        pessoa = QStringLiteral("N/C");
    const QString exibe = drivers::exibeNoMonitor(quando, agora());
    if (exibe == QLatin1String("N"))
        emit requisicao(auxRemoteIP + QStringLiteral(" - Evento fora do horário!"));
    paraRegras(Json_0022(exibe, c, pessoa, idEquip, dispositivo, QStringLiteral("0"), auxtime.left(10),
                         auxtime.mid(11, 8), leitor, tipoPes, QStringLiteral("1"), QStringLiteral("N"),
                         QStringLiteral("N"), QStringLiteral("N")));
}

void HikTasks::Configura_Servidor_Hik(const QString &auxIP_Porta, const QString &auxTpComando)
{
    if (auxTpComando == QLatin1String("WEB")) {
        if (abrirUrl)
            abrirUrl(QUrl(QStringLiteral("http://") + auxIP_Porta));
        return;
    }
    drivers::ComandosTerminal::Comando c;
    c.metodo = "PUT";
    // The bodies are XML, and go out as such whatever ran before.
    c.contentType = "application/xml";
    QString caminho;
    if (auxTpComando == QLatin1String("HORA")) {
        caminho = IsapiPath::Time;
        c.corpo = IsapiCorpo::tempo(agora(), fusoMinutos);
    } else if (auxTpComando == QLatin1String("HOST")) {
        caminho = IsapiPath::HttpHosts;
        c.corpo = IsapiCorpo::hosts(parametro(QStringLiteral("CD_IP_SERVIDOR_PAR")).trimmed(),
                                    parametro(QStringLiteral("CD_PORTA_HTTP_HIKVISION_PAR")).trimmed());
    } else if (auxTpComando == QLatin1String("RELE")) {
        caminho = IsapiPath::DoorOpen;
        c.corpo = IsapiCorpo::abrirPorta();
    } else {
        return;
    }
    c.url = QUrl(QStringLiteral("http://") + auxIP_Porta + caminho);
    c.usuario = usuarioWeb();
    c.senha = senhaWeb ? senhaWeb() : QString();
    enviarComando(c);
}

void HikTasks::comandoMarcados(const QString &auxTpComando)
{
    for (int k = 1; k <= quantidade(); ++k) {
        const drivers::TRec_SN &t = m_dist->terminal(k);
        if (t.marcado && t.verde)
            Configura_Servidor_Hik(t.auxIP + QLatin1Char(':') + t.auxPorta, auxTpComando);
    }
}

} // namespace velmor::hikvision
