#include "AlphaTasks.h"

#include "ConexaoPropria.h"
#include "Db.h"
#include "EventosFaciais.h"
#include "GravaLog.h"
#include "Json.h"
#include "TerminalHttp.h"
#include "Validacao.h"

namespace velmor::alphadigi {

AlphaTasks::AlphaTasks(const QSqlDatabase &db, QObject *parent)
    : QObject(parent), m_db(db), m_dm(std::make_unique<TdmValidacoes>(db, TdmValidacoes::Avisos::Log)),
      m_banco(std::make_unique<ConexaoPropria>(db.connectionName()))
{
    m_servidor = new ServidorEventos(kFamilia, db, this);
    // Every method and every path is a camera's push.
    m_servidor->adicionarRota({QStringLiteral("alphadigi"), QStringLiteral("/"), 1, QByteArray(), QByteArray()});
    m_servidor->setLimiteCorpo(1024 * 1024);
    m_servidor->setTratador([this](const PedidoEvento &p) { return pedido(p); });
    connect(m_servidor, &ServidorEventos::registro, this, &AlphaTasks::registro);
    // A command whose connection closed is not acknowledged: it is offered again.
    connect(m_servidor, &ServidorEventos::conexaoEncerrada, this, [this](quint64 c) { m_pendentes.remove(c); });
}

AlphaTasks::~AlphaTasks()
{
    m_servidor->fechar();
    // Lookups still out end on their thread; their plates are not sent.
    m_banco.reset();
}

void AlphaTasks::erroSql(const QString &local, const QString &texto)
{
    emit registro(texto);
    if (!auxGAL)
        return;
    Grava_Log(cm_Programa, cm_N_Alerta_verm, local, cm_G_Modo_Arq_A_F, cm_S_GravaLog, cm_N_Exibe_Mens, cm_N_2min_Mens,
              texto, cm_N_envia_email, AppLog::habMensagens());
}

bool AlphaTasks::Abrindo_Servidor_AlphadigLPR(const QString &porta)
{
    bool ok = false;
    const uint n = porta.trimmed().toUInt(&ok);
    if (ok && n > 0 && n <= 65535 && m_servidor->abrir(QHostAddress::Any, quint16(n))) {
        emit servidorMudou(true, QStringLiteral("Server LPR On Line : ") + porta.trimmed());
        return true;
    }
    emit servidorMudou(false, QStringLiteral("Server LPR On Line : ") + porta.trimmed());
    emit registro(QStringLiteral("Não foi possível abrir o servidor Alphadig LPR na Porta Nuvem ") + porta);
    return false;
}

void AlphaTasks::Monta_Equipamentos()
{
    m_cameras.clear();
    m_pendentes.clear();
    SqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT ID_CODIGO_EQP, DS_EQUIPAMENTO_EQP, CD_SERIAL_NUMBER_EQP, CD_IP_EQP FROM EQUIPAMENTOS "
                               "JOIN EQUIPAMENTO_TIPOS ON ID_CODIGO_EQT = ID_CODIGO_EQT_EQP "
                               "WHERE IC_HABILITADO_EQP = 'True' AND CD_STATUS_EQP = 'ATIVO' AND CD_IP_EQP <> '' "
                               "AND CD_STATUS_EQT = 'ATIVO' AND ID_CODIGO_CTL_EQT = ? ORDER BY ID_CODIGO_EQP"),
                {kFamilia})) {
        erroSql(QStringLiteral("yt765B"), QStringLiteral("Sql Erro ") + q.sql());
        emit camerasMontadas();
        return;
    }
    while (q.next()) {
        Camera c;
        c.auxID = q.text(QStringLiteral("ID_CODIGO_EQP"));
        c.auxSN = q.text(QStringLiteral("CD_SERIAL_NUMBER_EQP"));
        c.auxIP = q.text(QStringLiteral("CD_IP_EQP")).trimmed();
        c.descricao = q.text(QStringLiteral("DS_EQUIPAMENTO_EQP"));
        m_cameras.append(c);
    }
    emit camerasMontadas();
}

int AlphaTasks::Pegar_auxIndSN(const QString &serial) const
{
    if (serial.isEmpty())
        return 0;
    for (int k = 1; k <= quantidade(); ++k)
        if (m_cameras[k - 1].auxSN == serial)
            return k;
    return 0;
}

RespostaEvento AlphaTasks::pedido(const PedidoEvento &p)
{
    const QString json = corpoTexto(p.corpo);
    emit requisicao(QStringLiteral("Metodo: ") + QString::fromLatin1(p.metodo));
    emit requisicao(QStringLiteral("Documento: /alphadigi/push"));
    emit requisicao(QStringLiteral("Remote IP: ") + p.remetente);
    const QString chave = GetTopLevelKey(json);
    emit requisicao(QString(102, QLatin1Char('-')));
    emit requisicao(QStringLiteral("Type de Evento -->> ") + chave);
    const auto ok = [] { return RespostaEvento::ok("OK", "application/json"); };

    // The request after a command on its connection is the camera's acknowledgement, unless
    // the camera went on with a heartbeat or an event of its own.
    if (m_pendentes.contains(p.conexao) && chave != QLatin1String("heartbeat") && chave != QLatin1String("AlarmInfoPlate")) {
        confirmacao(p, json);
        return RespostaEvento::nenhuma();
    }
    m_pendentes.remove(p.conexao);
    if (chave == QLatin1String("heartbeat"))
        return heartbeat(p, json);
    if (chave == QLatin1String("AlarmInfoPlate"))
        placa(p, json);
    return ok();
}

RespostaEvento AlphaTasks::heartbeat(const PedidoEvento &p, const QString &json)
{
    const auto ok = [] { return RespostaEvento::ok("OK", "application/json"); };
    const QString serial = ExtractSerialNo(json);
    if (serial.isEmpty())
        emit requisicao(QStringLiteral("serialno não localizado -->> ") + json);
    const int k = Pegar_auxIndSN(serial);
    if (k == 0)
        return ok();
    emit requisicao(json);
    Camera &c = m_cameras[k - 1];
    Pendente pend{k, false, QString()};
    if (!c.SL_Atualiza_Total.isEmpty()) {
        if (c.SL_Atualiza_Total.first() == cm_Fim) {
            // Every command of the load was acknowledged: the camera holds the list.
            m_dm->Validacao_Finalizar_Exec_ATUALIZACAO_GERAL(c.auxID, QStringLiteral("INATIVO"), QStringLiteral("F"));
            c.SL_Atualiza_Total.clear();
            emit requisicao(QStringLiteral("Encerrando carga Total de placas."));
            return ok();
        }
        pend.total = true;
        pend.comando = c.SL_Atualiza_Total.first();
    } else if (!c.SL_Placa.isEmpty()) {
        pend.comando = c.SL_Placa.first();
    } else if (!c.SL_Atualiza_Distr.isEmpty()) {
        if (Atualizar_Registro_Distribuicao(k))
            emit requisicao(QStringLiteral("Encerrando atualização de Pessoa."));
        return ok();
    } else {
        if (Carrega_Atualizacao_Total(k))
            emit requisicao(QStringLiteral("Carga Total em curso...."));
        else if (Carrega_PESSOA_Distribuicao(k))
            emit requisicao(QStringLiteral("Carga de Pessoa em curso...."));
        return ok();
    }
    emit requisicao(pend.comando);
    m_pendentes.insert(p.conexao, pend);
    return RespostaEvento::ok(pend.comando.toUtf8(), "application/json");
}

void AlphaTasks::confirmacao(const PedidoEvento &p, const QString &json)
{
    const Pendente pend = m_pendentes.take(p.conexao);
    emit requisicao(QStringLiteral("Dados disponíveis: ") + QString::number(p.corpo.size()) + QStringLiteral(" bytes"));
    emit requisicao(QStringLiteral("Resposta adicional recebida: ") + json);
    const Reponse r = FindReponseValue(json);
    if (r == Reponse::NaoJson) {
        emit requisicao(QStringLiteral("Erro na recepção da transmissão, resíduo da transmissão = ") + json);
    } else if (r == Reponse::OK && pend.camera >= 1 && pend.camera <= quantidade()) {
        // Only the command this acknowledgement answers leaves its list.
        Camera &c = m_cameras[pend.camera - 1];
        QStringList &lista = pend.total ? c.SL_Atualiza_Total : c.SL_Placa;
        if (!lista.isEmpty() && lista.first() == pend.comando)
            lista.removeFirst();
    }
    emit requisicao(QStringLiteral("Fim de transmissão do leitor."));
}

bool AlphaTasks::Carrega_Atualizacao_Total(int k)
{
    Camera &c = m_cameras[k - 1];
    SqlQuery aberto(m_db);
    if (!aberto.exec(QStringLiteral("SELECT ID_CODIGO_ATG FROM ATUALIZACAO_GERAL, EQUIPAMENTOS "
                                    "WHERE ID_CODIGO_EQP_ATG = ? AND CD_STATUS_ATG = 'ATIVO' AND ID_CODIGO_EQP = ID_CODIGO_EQP_ATG "
                                    "AND CD_STATUS_EQP = 'ATIVO' AND IC_HABILITADO_EQP = 'True'"),
                     {c.auxID.toLongLong()})) {
        erroSql(QStringLiteral("tdJyG1"), QStringLiteral("Erro Sql ") + aberto.sql());
        return false;
    }
    if (aberto.countRows() == 0)
        return false;
    SqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT DISTINCT ID_CODIGO_PES, ID_CODIGO_DSP, CD_DISPOSITIVO_DSP, DT_VALIDADE_DE_PES, "
                               "DT_VALIDADE_ATE_PES FROM EQUIPAMENTO_ROTAS "
                               "JOIN ROTAS ON ID_CODIGO_ROT = ID_CODIGO_ROT_EQR "
                               "JOIN PESSOA ON ID_CODIGO_ROT_PES = ID_CODIGO_ROT "
                               "JOIN DISPOSITIVOS ON ID_CODIGO_PES_DSP = ID_CODIGO_PES "
                               "WHERE ID_CODIGO_EQP_EQR = ? AND CD_STATUS_EQR = 'ATIVO' AND CD_STATUS_PES = 'ATIVO' "
                               "AND DT_VALIDADE_DE_PES <= NOW() AND DT_VALIDADE_ATE_PES >= NOW() "
                               "AND CD_STATUS_DSP = 'ATIVO' AND ID_CODIGO_DPT_DSP = 10 "
                               "ORDER BY ID_CODIGO_PES, ID_CODIGO_DSP"),
                {c.auxID.toLongLong()})) {
        erroSql(QStringLiteral("tdJyG1"), QStringLiteral("Erro Sql ") + q.sql());
        return false;
    }
    QList<ItemPlaca> itens;
    while (q.next())
        itens.append({q.text(QStringLiteral("CD_DISPOSITIVO_DSP")), q.value(QStringLiteral("DT_VALIDADE_DE_PES")).toDate(),
                      q.value(QStringLiteral("DT_VALIDADE_ATE_PES")).toDate()});
    // With nobody entitled the load still runs: the camera is emptied before the request closes.
    c.SL_Atualiza_Total = cargaTotal(itens);
    return true;
}

bool AlphaTasks::Carrega_PESSOA_Distribuicao(int k)
{
    Camera &c = m_cameras[k - 1];
    SqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT ID_CODIGO_DDE, IC_INCLUSAO_DDE, CD_DISPOSITIVO_DSP, DT_VALIDADE_DE_PES, "
                               "DT_VALIDADE_ATE_PES FROM DISTRIBUICAO_DISP_EQUIP "
                               "JOIN DISPOSITIVOS ON ID_CODIGO_DSP = ID_CODIGO_DSP_DDE "
                               "JOIN DISPOSITIVO_TIPOS ON ID_CODIGO_DPT = ID_CODIGO_DPT_DSP "
                               "JOIN EQUIPAMENTOS ON ID_CODIGO_EQP = ID_CODIGO_EQP_DDE "
                               "JOIN EQUIPAMENTO_TIPOS ON ID_CODIGO_EQT = ID_CODIGO_EQT_EQP "
                               "JOIN PESSOA ON ID_CODIGO_PES = ID_CODIGO_PES_DSP "
                               "WHERE ID_CODIGO_EQP_DDE = ? AND CD_STATUS_DDE = 'ATIVO' AND CD_STATUS_EQP = 'ATIVO' "
                               "AND IC_HABILITADO_EQP = 'True' AND ID_CODIGO_CTL_EQT = ? "
                               "ORDER BY ID_CODIGO_DDE LIMIT 1"),
                {c.auxID.toLongLong(), kFamilia})) {
        erroSql(QStringLiteral("NGgTQQ"), QStringLiteral("Erro Sql ") + q.sql());
        return false;
    }
    if (!q.next())
        return false;
    const QString placa = q.text(QStringLiteral("CD_DISPOSITIVO_DSP"));
    const bool exclusao = q.text(QStringLiteral("IC_INCLUSAO_DDE")) == QLatin1String("X");
    c.SL_Placa << comandoApagar(placa);
    if (!exclusao)
        c.SL_Placa << comandoAdicionar({{placa, q.value(QStringLiteral("DT_VALIDADE_DE_PES")).toDate(),
                                         q.value(QStringLiteral("DT_VALIDADE_ATE_PES")).toDate()}});
    c.SL_Atualiza_Distr.append({q.text(QStringLiteral("ID_CODIGO_DDE")), exclusao});
    return true;
}

bool AlphaTasks::Atualizar_Registro_Distribuicao(int k)
{
    Camera &c = m_cameras[k - 1];
    while (!c.SL_Atualiza_Distr.isEmpty()) {
        const Camera::Fecho f = c.SL_Atualiza_Distr.first();
        SqlQuery q(m_db);
        const QString sql = f.exclusao
            ? QStringLiteral("UPDATE DISTRIBUICAO_DISP_EQUIP SET CD_STATUS_DDE = 'INATIVO', IC_EXCLUSAO_DDE = 'N', "
                             "TS_EXCLUSAO_DDE = NOW() WHERE ID_CODIGO_DDE = ?")
            : QStringLiteral("UPDATE DISTRIBUICAO_DISP_EQUIP SET IC_EXCLUSAO_DDE = 'N', TS_EXCLUSAO_DDE = NOW(), "
                             "CD_STATUS_DDE = 'INATIVO', IC_INCLUSAO_DDE = 'N', TS_INCLUSAO_DDE = NOW() "
                             "WHERE ID_CODIGO_DDE = ?");
        if (!q.exec(sql, {f.idDDE.toLongLong()})) {
            // Kept first: tried again at the next heartbeat.
            erroSql(QStringLiteral("Faafer"), QStringLiteral("Erro Sql  - ") + q.sql());
            return false;
        }
        c.SL_Atualiza_Distr.removeFirst();
    }
    return true;
}

void AlphaTasks::placa(const PedidoEvento &p, const QString &json)
{
    emit requisicao(json.left(100));
    emit eventoNovo();
    // Each event stands on its own: nothing of an earlier vehicle is taken for a missing key.
    const EventoPlaca e = ExtractPairs(json);
    for (const QString &l : e.linhas)
        emit evento(l);
    if (e.license.trimmed().isEmpty()) {
        emit registro(QStringLiteral("Evento de placa sem placa de ") + p.remetente + QStringLiteral(" descartado"));
        return;
    }
    const QString quando = e.temSec ? drivers::horaUnix(e.sec, fusoHorarioMinutos())
                                    : agora().toString(drivers::kFormatoDataHora);
    Enviar_Validacao_ON_LINE(e, p.remetente, quando);
}

void AlphaTasks::Enviar_Validacao_ON_LINE(const EventoPlaca &e, const QString &remetente, const QString &quando)
{
    struct Achado {
        QString dispositivo, pessoa, equip, sqlFalho;
    };
    const QString placa = e.license;
    const QString ip = e.ipaddr.isEmpty() ? remetente : e.ipaddr;
    m_banco->executar<Achado>(
        [placa, ip](const QSqlDatabase &db) {
            Achado a;
            SqlQuery q(db);
            // The plate's own credential (type 10), and only when exactly one is active.
            if (!q.exec(QStringLiteral("SELECT ID_CODIGO_DSP, ID_CODIGO_PES_DSP FROM DISPOSITIVOS "
                                       "WHERE CD_DISPOSITIVO_DSP = ? AND CD_STATUS_DSP = 'ATIVO' AND ID_CODIGO_DPT_DSP = 10"),
                        {placa})) {
                a.sqlFalho = q.sql();
            } else if (q.countRows() == 1 && q.next()) {
                a.dispositivo = q.text(QStringLiteral("ID_CODIGO_DSP"));
                a.pessoa = q.text(QStringLiteral("ID_CODIGO_PES_DSP"));
            }
            a.equip = ConexaoPropria::validacoes().Validacao_Pegar_ID_Equipamento(ip);
            return a;
        },
        [this, quando](const Achado &a) {
            if (!a.sqlFalho.isEmpty())
                erroSql(QStringLiteral("Hdfe(8"), QStringLiteral("Erro Sql ") + a.sqlFalho);
            const QString m = Json_0001(QStringLiteral("0"), a.pessoa, a.equip, a.dispositivo, QStringLiteral("10"),
                                        quando.left(10), quando.mid(11, 8), QStringLiteral("1"), QStringLiteral("OK"),
                                        QString(), QString());
            if (enviarRegras)
                enviarRegras(m);
        });
}

} // namespace velmor::alphadigi
