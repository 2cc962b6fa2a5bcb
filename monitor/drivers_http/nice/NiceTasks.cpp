#include "NiceTasks.h"

#include "EventosFaciais.h"
#include "GravaLog.h"
#include "Json.h"
#include "LapiClient.h"
#include "Validacao.h"

namespace velmor::nicefacial {

using drivers::TarefasFaciais;

TarefasFaciais::Marca NiceTasks::marca()
{
    TarefasFaciais::Marca m{drivers::DistribuicaoTerminais::niceFacial(), QStringLiteral("CD_PORTA_HTTP_FACE_NICE_PAR"),
                            QStringLiteral("Nice"), QStringLiteral("Server Nice On Line "), QByteArray(),
                            LapiPath::PersonVerification};
    return m;
}

NiceTasks::NiceTasks(const QSqlDatabase &db, RequestQueue *fila, int prazoComandoMs, QObject *parent)
    : TarefasFaciais(marca(), db, fila, prazoComandoMs, parent)
{
}

void NiceTasks::alerta(const QString &local, const QString &texto)
{
    gravar(local, texto, cm_N_GravaLog, cm_S_Exibe_Mens, cm_N_2min_Mens, cm_N_Alerta_verm);
}

QString NiceTasks::jsonDoPedido(const drivers::PedidoEvento &p)
{
    return QString::fromUtf8(p.corpo);
}

drivers::RespostaEvento NiceTasks::respostaPedido(const drivers::PedidoEvento &p)
{
    // Answered at once: a terminal left waiting would send the notification again.
    return drivers::RespostaEvento::ok(respostaNotificacao(p.caminho), "application/json");
}

void NiceTasks::tratarEvento(const QString &remetente, const QString &json)
{
    const Verificacao v = lerVerificacao(json.toUtf8());
    if (!v.valida) {
        emit registro(QStringLiteral("Notificação incompleta ou inválida de ") + remetente + QStringLiteral(" descartada"));
        return;
    }
    emit requisicao(QStringLiteral("FROM >> ") + remetente);
    emit requisicao(QStringLiteral("Device IP: ") + remetente);
    emit requisicao(QString());
    if (v.notificationType == QLatin1String("0")) {
        emit requisicao(QStringLiteral(":: REAL-TIME ::"));
        emit requisicao(QString());
    } else if (v.notificationType == QLatin1String("1")) {
        emit requisicao(QStringLiteral(":: CACHED ::"));
        emit requisicao(QString());
    }
    const QString quando = v.temTempo ? drivers::horaUnix(v.timestamp, fusoHorarioMinutos()) : QString();
    if (v.temTempo)
        emit requisicao(QStringLiteral("Date/Time: ") + quando);
    emit rosto(v.rosto);

    QString status, pessoa;
    if (v.temMatch) {
        emit requisicao(v.temStatus ? QStringLiteral("MatchStatus: ") + v.matchStatus
                                    : QStringLiteral("MatchStatus: Inexistente!"));
        emit requisicao(QString());
        if (v.personId != QLatin1String("0")) {
            pessoa = v.personId;
            emit requisicao(QStringLiteral("Person ID: ") + pessoa);
            emit requisicao(QStringLiteral("Person Code: ") + v.personCode);
            emit requisicao(QStringLiteral("Person Name: ") + v.personName);
            emit requisicao(QStringLiteral("Card Num: ") + v.cardId);
            status = v.matchStatus;
        } else {
            emit requisicao(QStringLiteral(":: NOT ENROLLED ::"));
            status = QStringLiteral("99");
        }
    }
    Gravar_Enviar_Evento(remetente, quando, status, QStringLiteral("1"), pessoa, v.cardId, QStringLiteral("1"),
                         v.notificationType, v.faceInfoNum);
}

void NiceTasks::Gravar_Enviar_Evento(const QString &auxRemoteIP, const QString &auxtime, const QString &auxStatusCode,
                                     const QString &auxReaderID, const QString &auxPersonID, const QString &auxcardno,
                                     const QString &auxRele, const QString &auxNotificationType, int auxTipoRecon)
{
    if (auxStatusCode == QLatin1String("99"))
        return;
    const int k = m_dist->Pegar_ID_IP(auxRemoteIP);
    const QString idEquip = k > 0 ? m_dist->terminal(k).auxID : QString();
    const bool confirmada = auxStatusCode == QLatin1String("1") || auxStatusCode == QLatin1String("3");
    const QString tipoRecon = QString::number(auxTipoRecon);
    // The equipment type always; the credential of a verification the terminal confirmed.
    consultar<QStringList>(
        [idEquip, confirmada, auxPersonID, tipoRecon, auxcardno](drivers::ConsultasEvento &c) {
            QStringList r{c.dm().Validacao_Pegar_ID_CODIGO_EQT(idEquip)};
            if (confirmada)
                r << c.Pegar_ID_Dispositivo_Pessoa(auxPersonID, tipoRecon, auxcardno);
            return r;
        },
        [=, this](const QStringList &r) {
            seguirEvento(auxRemoteIP, auxtime, auxStatusCode, auxReaderID, auxPersonID, auxcardno, auxRele,
                         auxNotificationType, k, idEquip, r.value(0), r.value(1));
        });
}

void NiceTasks::seguirEvento(const QString &auxRemoteIP, const QString &auxtime, const QString &auxStatusCode,
                             const QString &auxReaderID, const QString &auxPersonID, const QString &auxcardno,
                             const QString &auxRele, const QString &auxNotificationType, int k, const QString &idEquip,
                             const QString &tipoEquip, const QString &dispositivo)
{
    if (auxStatusCode == QLatin1String("5")) {
        // The terminal opened its door itself.
        paraRegras(Json_0018(QStringLiteral("A"), QStringLiteral("0"), QStringLiteral("X"), QStringLiteral("0"), idEquip,
                             tipoEquip, auxReaderID, QStringLiteral("LM"), QStringLiteral("OFF"), auxtime),
                   k);
        return;
    }
    bool numero = false;
    const qlonglong id = auxPersonID.toLongLong(&numero);
    QString tipoPessoa;
    if (!numero)
        alerta(QStringLiteral("Jfgrty"), QStringLiteral("Problema na conversão do ID Pessoa ") + auxPersonID);
    else
        tipoPessoa = id >= 50001 ? QStringLiteral("V") : QStringLiteral("P");
    if (auxStatusCode != QLatin1String("1") && auxStatusCode != QLatin1String("3")) {
        alerta(QStringLiteral("J23ter"), QStringLiteral("Desconhecido auxStatusCode : ") + auxStatusCode + QStringLiteral("!"));
        return;
    }
    if (dispositivo == QLatin1String("N/C")) {
        paraRegras(Json_0018(QStringLiteral("A"), auxPersonID, QStringLiteral("P"),
                             auxcardno.isEmpty() ? QStringLiteral("0") : auxcardno, idEquip, tipoEquip, auxRele,
                             QStringLiteral("DS"), QStringLiteral("OFF"), auxtime),
                   k);
        return;
    }
    QString exibe = QStringLiteral("S");
    if (auxNotificationType == QLatin1String("1")) {
        // Kept by the terminal while the monitor was away: recorded, not shown as live.
        emit requisicao(auxRemoteIP + QStringLiteral(" - Evento fora do horário!"));
        exibe = QStringLiteral("N");
    }
    const QString critica = auxStatusCode == QLatin1String("1") ? QStringLiteral("OK") : QStringLiteral("FH");
    paraRegras(Json_0022(exibe, critica, auxPersonID, idEquip, dispositivo, QStringLiteral("0"), auxtime.left(10),
                         auxtime.mid(11, 8), auxRele, tipoPessoa, QStringLiteral("1"), QStringLiteral("N"),
                         QStringLiteral("N"), QStringLiteral("N")));
}

void NiceTasks::Configura_Servidor_Nice(const QString &auxIP, const QString &auxPorta, const QString &auxOperacao)
{
    if (auxOperacao != QLatin1String("RELE"))
        return;
    // No body: the terminal opens its door on the request itself.
    enviarComandoWeb("PUT", QUrl(QStringLiteral("http://") + auxIP + QLatin1Char(':') + auxPorta + LapiPath::RemoteOpened),
                     "application/json");
}

void NiceTasks::respostaComando(const QString &terminal, const RespostaHttp &r)
{
    const QString host = terminal.section(QLatin1Char(':'), 0, 0);
    if (r.erroTransporte || r.status != 200) {
        if (const int k = m_dist->Pegar_ID_IP(host))
            emit painelVermelho(k);
        return;
    }
    if (r.corpo.isEmpty())
        return;
    const LapiEnvelope e = lerEnvelope(r.corpo);
    if (!e.presente)
        return;
    emit requisicao(QStringLiteral("IP Location : ") + host);
    emit requisicao(QStringLiteral("ResponseURL    : ") + e.responseUrl);
    emit requisicao(QStringLiteral("ResponseString : ") + e.responseString);
    emit requisicao(QStringLiteral("StatusString   : ") + e.statusString);
    emit requisicao(QString(40, QLatin1Char('-')));
    if (e.responseUrl != LapiPath::RemoteOpened || !e.sucesso())
        return;
    const QString equip = m_dm->Validacao_Pegar_ID_Equipamento(host);
    paraRegras(Json_0018(QStringLiteral("A"), QStringLiteral("0"), QStringLiteral("X"), QStringLiteral("0"), equip,
                         m_dm->Validacao_Pegar_ID_CODIGO_EQT(equip), QStringLiteral("1"), QStringLiteral("LM"),
                         QStringLiteral("OFF"), agora().toString(drivers::kFormatoDataHora)));
}

} // namespace velmor::nicefacial
