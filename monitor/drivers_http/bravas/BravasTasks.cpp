#include "BravasTasks.h"

#include "Db.h"
#include "EventosFaciais.h"
#include "GravaLog.h"
#include "Json.h"
#include "Mensagem.h"
#include "Paths.h"
#include "RequestQueue.h"
#include "ServidorEventos.h"
#include "Validacao.h"

#include <QDir>
#include <QFile>

namespace velmor::bravas {

using drivers::TarefasFaciais;

static constexpr int kTipoBravas = 6;

TarefasFaciais::Marca BravasTasks::marca()
{
    Marca m{drivers::DistribuicaoTerminais::bravas(), QStringLiteral("CD_PORTA_HTTP_BRAVAS_PAR"), QStringLiteral("Bravas"),
            QStringLiteral("Server BR On Line : "), QByteArray()};
    m.filtro = QStringLiteral("0002|0004|0028|0030");
    m.tipoEquipamento = kTipoBravas;
    return m;
}

BravasTasks::BravasTasks(const QSqlDatabase &db, RequestQueue *fila, QObject *parent)
    : TarefasFaciais(marca(), db, fila, BravasClient::kTimeoutDriver, parent)
{
    m_cliente.setPrograma(m_marca.dist.programa);
    m_cliente.setTimeoutCliente(BravasClient::kTimeoutDriver);
    connect(&m_cliente, &BravasClient::requestDone, this, &BravasTasks::respostaAcessos);
    // The controllers post plain JSON in UTF-8, from their own address only.
    m_servidor->setVerificadorBanco([](const QSqlDatabase &db, const drivers::PedidoEvento &p, bool daFamilia) {
        return daFamilia && controladorRegistrado(db, p.remetente);
    });
    m_servidor->setTratador([this](const drivers::PedidoEvento &p) {
        const QString texto = QString::fromUtf8(p.corpo);
        emit requisicao(QStringLiteral("<<<---------------------------------->>>"));
        emit requisicao(texto);
        if (!p.corpo.isEmpty() && m_fila)
            m_fila->Adicionar(cm_Tarefa_Interna, 999, p.remetente, texto, 3, true, 0, QStringLiteral("XX"));
        return drivers::RespostaEvento::ok();
    });
}

bool BravasTasks::controladorRegistrado(const QSqlDatabase &db, const QString &endereco)
{
    SqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT ID_CODIGO_EQP FROM EQUIPAMENTOS WHERE CD_IP_EQP = ? AND ID_CODIGO_EQT_EQP = ? "
                               "AND IC_HABILITADO_EQP = 'True' AND CD_STATUS_EQP = 'ATIVO'"),
                {endereco, kTipoBravas}))
        return false;
    return q.countRows() > 0;
}

void BravasTasks::Monta_Equipamentos()
{
    m_acessoFull = QStringList{QString()};
    m_ipFull = QStringList{QString()};
    m_tipoDisp = QStringList{QString()};
    SqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT DS_POSICAO1_EQP, CD_IP_EQP FROM EQUIPAMENTOS JOIN EQUIPAMENTO_TIPOS ON "
                               "ID_CODIGO_EQT = ID_CODIGO_EQT_EQP WHERE IC_HABILITADO_EQP = 'True' AND "
                               "CD_STATUS_EQP = 'ATIVO' AND CD_STATUS_EQT = 'ATIVO' AND CD_IP_EQP <> '' "
                               "ORDER BY ID_CODIGO_EQP"))) {
        gravar(QStringLiteral("JhyTR2"), QStringLiteral("Sql Erro ") + q.sql(), cm_N_GravaLog, cm_S_Exibe_Mens,
               cm_N_2min_Mens, cm_N_Alerta_verm);
        m_dist->limpar();
        emit terminaisMontados();
        return;
    }
    while (q.next()) {
        m_acessoFull << q.text(0);
        m_ipFull << q.text(1).trimmed();
        m_tipoDisp << QString();
    }
    TarefasFaciais::Monta_Equipamentos();
}

void BravasTasks::Atualizar_Tipo_Dispositivo(const QString &auxAcesso_BRV, const QString &auxTipoDispositivo)
{
    for (int k = 1; k < m_acessoFull.size(); ++k)
        if (m_acessoFull[k] == auxAcesso_BRV)
            m_tipoDisp[k] = auxTipoDispositivo;
}

int BravasTasks::Pegar_ID_Equipamento(const QString &auxIPExec) const
{
    for (int k = 1; k < m_ipFull.size(); ++k)
        if (m_ipFull[k] == auxIPExec)
            return k;
    return 0;
}

BravasTasks::TIP_Real BravasTasks::Pegar_IP_Real(const QSqlDatabase &db, const QString &auxIPExec,
                                                 const QString &auxdetail, const QString &auxname)
{
    TIP_Real r;
    SqlQuery q(db);
    const bool ok = q.exec(QStringLiteral("SELECT CD_IP_EQP, DS_POSICAO1_EQP, DS_POSICAO2_EQP, DS_POSICAO3_EQP, "
                                          "DS_POSICAO4_EQP, IC_CATRACA_EQT FROM EQUIPAMENTOS JOIN EQUIPAMENTO_TIPOS ON "
                                          "ID_CODIGO_EQT = ID_CODIGO_EQT_EQP WHERE IC_HABILITADO_EQP = 'True' AND "
                                          "CD_STATUS_EQP = 'ATIVO' AND CD_STATUS_EQT = 'ATIVO' AND (DS_POSICAO1_EQP = ? "
                                          "OR DS_POSICAO2_EQP = ? OR DS_POSICAO3_EQP = ? OR DS_POSICAO4_EQP = ?) "
                                          "ORDER BY ID_CODIGO_EQP"),
                           {auxIPExec, auxIPExec, auxIPExec, auxIPExec});
    if (!ok) {
        r.avisos.append({QStringLiteral("Qw34)("), QStringLiteral("Sql Erro ") + q.sql()});
        return r;
    }
    const QList<QSqlRecord> &linhas = q.rows();
    for (const QSqlRecord &l : linhas)
        if (l.value(QStringLiteral("IC_CATRACA_EQT")).toString() == QLatin1String("S"))
            r.auxCatraca = QStringLiteral("S");
    if (linhas.isEmpty()) {
        r.avisos.append({QStringLiteral("Op{}3W"), QStringLiteral("Não existe equipamentos cadastrados com o ACESSO BRAVAS ")
                                                       + auxIPExec + QStringLiteral("!")});
        return r;
    }
    const QSqlRecord &atual = linhas.first();
    if (r.auxCatraca == QLatin1String("S")) {
        r.auxIP = atual.value(0).toString().trimmed();
        if (auxname == QLatin1String("Catraca entrou"))
            r.auxRele = QStringLiteral("1");
        else if (auxname == QLatin1String("Catraca saiu"))
            r.auxRele = QStringLiteral("2");
        else if (auxdetail == QLatin1String("Lado externo") || auxdetail == QLatin1String("Lado interno"))
            r.auxRele = QStringLiteral("3");
        return r;
    }
    if (linhas.size() > 1) {
        r.avisos.append({QStringLiteral("Op<>3W"), QStringLiteral("Existem ") + QString::number(linhas.size())
                                                       + QStringLiteral(" cadastrados com o acesso ") + auxIPExec
                                                       + QStringLiteral("!")});
        return r;
    }
    r.auxIP = atual.value(0).toString().trimmed();
    for (int p = 1; p <= 4; ++p)
        if (atual.value(p).toString() == auxIPExec) {
            r.auxRele = QString::number(p);
            break;
        }
    return r;
}

void BravasTasks::Valida_Evento_Bravas(const QString &auxIPExecc, const QString &auxJsonExecute)
{
    const EventoBravas e = lerEvento(auxJsonExecute);
    emit requisicao(QStringLiteral("<<< ") + auxIPExecc + QStringLiteral(" --CommandGet-- >>>"));
    if (!e.objeto) {
        emit jsonEvento(e.linhas);
        gravar(QStringLiteral("gry*(1"), QStringLiteral("Erro Bravas json Evento recebido -->> ") + auxJsonExecute.left(2000),
               cm_N_GravaLog, cm_S_Exibe_Mens, cm_N_2min_Mens, cm_N_Alerta_verm);
        return;
    }
    if (!e.valido) {
        emit requisicao(QStringLiteral("<<<------###### REJEITADO ######--------->>>"));
        return;
    }
    emit jsonEvento(e.linhas);
    consultar<TIP_Real>([e](drivers::ConsultasEvento &c) { return Pegar_IP_Real(c.db(), e.acesso, e.detail, e.nome); },
                        [this, e](const TIP_Real &r) { seguirEvento(e, r); });
}

void BravasTasks::seguirEvento(const EventoBravas &e, const TIP_Real &r)
{
    for (const auto &[local, texto] : r.avisos)
        gravar(local, texto, cm_N_GravaLog, cm_S_Exibe_Mens, cm_N_2min_Mens, cm_S_Alerta_verm);
    QString tipo = e.tipo;
    if (r.auxCatraca == QLatin1String("S")) {
        if (tipo != QLatin1String("CE") && tipo != QLatin1String("CS"))
            Atualizar_Tipo_Dispositivo(e.acesso, tipo);
        else
            tipo = m_tipoDisp.value(Pegar_ID_Equipamento(r.auxIP));
    }
    const Envio envio = decidirEnvio(e.type, e.result, tipo);
    if (envio.enviar)
        Gravar_Enviar_Evento(r, e, envio.tipo, envio.result);
}

void BravasTasks::Gravar_Enviar_Evento(const TIP_Real &r, const EventoBravas &e, const QString &tipo,
                                       const QString &result)
{
    QString tipoPes;
    bool comDispositivo = false;
    if (tipo != QLatin1String("0")) {
        tipoPes = tipoPessoa(e.userUuid);
        if (tipoPes.isEmpty())
            gravar(QStringLiteral("fgrta@"), QStringLiteral("Problema na conversão do ID Pessoa ") + e.userUuid,
                   cm_N_GravaLog, cm_S_Exibe_Mens, cm_N_2min_Mens, cm_N_Alerta_verm);
        comDispositivo = tipoPes == QLatin1String("P") && e.type == QLatin1String("Acesso")
                         && (result == QLatin1String("Sucesso") || result == QLatin1String("Falha"));
    }
    Critica c = criticar(e.type, result, e.info, e.nome, r.auxRele);
    if (c.desconhecido)
        gravar(QStringLiteral("Hese0@"),
               QStringLiteral("Evento type = <") + e.type + QStringLiteral("> com result = \" <") + result
                   + QStringLiteral("> e info = < ") + e.info + QStringLiteral("> desconhecido!"),
               cm_N_GravaLog, cm_S_Exibe_Mens, cm_N_2min_Mens, cm_N_Alerta_verm);
    const QString auxtime = e.date + QLatin1Char(' ') + e.time;
    const QDateTime quando = QDateTime::fromString(auxtime, drivers::kFormatoDataHora);
    if (!quando.isValid()) {
        emit registro(QStringLiteral("Evento de ") + r.auxIP + QStringLiteral(" com data inválida descartado: ")
                      + auxtime.left(40));
        return;
    }
    const QString exibe = drivers::exibeNoMonitor(quando, agora());
    if (exibe == QLatin1String("N"))
        emit requisicao(r.auxIP + QStringLiteral(" - Evento fora do horário!"));
    // The credential (when the event names a person's access), the equipment of the address
    // and, for an event without a person, its type.
    struct Achados {
        QString dispositivo, equipamento, tipoEquipamento;
    };
    const bool semPessoa = e.userUuid.isEmpty();
    consultar<Achados>(
        [comDispositivo, e, tipo, ip = r.auxIP, semPessoa](drivers::ConsultasEvento &k) {
            Achados a;
            if (comDispositivo)
                a.dispositivo = k.Pegar_ID_Dispositivo_Pessoa(e.userUuid, tipo, e.data);
            a.equipamento = k.dm().Validacao_Pegar_ID_Equipamento(ip);
            if (semPessoa)
                a.tipoEquipamento = k.dm().Validacao_Pegar_ID_CODIGO_EQT(a.equipamento);
            return a;
        },
        [this, e, c, tipoPes, exibe, auxtime, quando](const Achados &a) {
            enviarEvento(e, c, tipoPes, exibe, auxtime, quando, a.equipamento, a.tipoEquipamento,
                         a.dispositivo.isEmpty() ? QStringLiteral("N/C") : a.dispositivo);
        });
}

void BravasTasks::enviarEvento(const EventoBravas &e, const Critica &c, const QString &tipoPes, const QString &exibe,
                               const QString &auxtime, const QDateTime &quando, const QString &idEquip,
                               const QString &tipoEquip, const QString &dispositivo)
{
    if (!e.userUuid.isEmpty()) {
        paraRegras(Json_0022(exibe, c.critica, e.userUuid, idEquip, dispositivo, QStringLiteral("0"), auxtime.left(10),
                             auxtime.mid(11, 8), c.rele, tipoPes, QStringLiteral("1"), QStringLiteral("N"),
                             QStringLiteral("N"), QStringLiteral("N")));
        return;
    }
    paraRegras(Json_0018(QStringLiteral("A"), QString(), QStringLiteral("X"), e.data, idEquip, tipoEquip, c.rele,
                         QStringLiteral("DD"), QStringLiteral("OFF"), quando.toString(drivers::kFormatoDataHora)));
}

QString BravasTasks::arquivoAcessos()
{
    return installPath(QStringLiteral("Temp/BravasAcessos.cfg"));
}

bool BravasTasks::Carregar_Acessos()
{
    if (m_cliente.ocupado())
        return false;
    for (int k = 1; k <= quantidade(); ++k) {
        const drivers::TRec_SN &t = m_dist->terminal(k);
        if (!t.marcado)
            continue;
        m_cliente.configurar(t.auxIP, t.auxPorta, usuarioWeb(), senhaWeb ? senhaWeb() : QString(), m_db.connectionName(),
                             t.auxID.toLongLong());
        emit requisicao(QStringLiteral("Carregar Acessos: ") + t.auxDescricao + QStringLiteral(" (") + t.auxIP
                        + QLatin1Char(':') + t.auxPorta + QLatin1Char(')'));
        return m_cliente.enviar(1, "POST", BravasPath::Access, BravasCorpo::listaAcessos());
    }
    emit requisicao(QStringLiteral("Nenhum controlador Bravas marcado para carregar os acessos!"));
    return false;
}

void BravasTasks::respostaAcessos(const RespostaHttp &r)
{
    const QString linha = QStringLiteral("---------------------------------");
    if (r.erroTransporte) {
        emit requisicao(QStringLiteral("HTTP CLIENT ERROR #") + QString::number(r.codigoErro) + QStringLiteral(" ")
                        + r.textoErro);
        return;
    }
    if (r.status == 200) {
        emit requisicao(linha);
        emit requisicao(QStringLiteral("SUCESSO!!!!!!!"));
        emit requisicao(linha);
        emit requisicao(QString::fromUtf8(r.corpo));
        LoadAccessListFromJson(r.corpo);
    } else {
        emit requisicao(linha);
        emit requisicao(QStringLiteral("HTTP CLIENT ERROR ") + QString::number(r.status) + QStringLiteral(" - ") + r.razao);
        emit requisicao(linha);
    }
    emit requisicao(QStringLiteral("========================================================"));
}

bool BravasTasks::LoadAccessListFromJson(const QByteArray &resposta)
{
    QDir().mkpath(installPath(QStringLiteral("Temp")));
    QFile f(arquivoAcessos());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        emit registro(QStringLiteral("Não foi possível gravar ") + arquivoAcessos());
        return false;
    }
    bool ok = false;
    const QStringList nomes = acessosBravas(resposta, &ok);
    // UTF-8, as the database holds the reader positions the names are compared with.
    for (const QString &n : nomes)
        f.write(n.toUtf8() + "\r\n");
    f.close();
    if (!ok)
        return false;
    emit acessosCarregados(nomes);
    ShowMessage(QStringLiteral("Fim da carga!"));
    return true;
}

} // namespace velmor::bravas
