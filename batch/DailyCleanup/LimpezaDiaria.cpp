#include "LimpezaDiaria.h"

#include "Db.h"
#include "GravaLog.h"
#include "SenhasParametros.h"

namespace velmor::limpeza {

static const QString kPrograma = QStringLiteral("btnDailyCleanup");

LimpezaDiaria::LimpezaDiaria(const QSqlDatabase &db, const QString &tipo, Tempos tempos, QObject *parent)
    : QObject(parent), m_db(db), m_tipo(tipo), m_t(tempos), m_fila(kPrograma, this)
{
    for (QTimer *t : {&tmExecutaBaixa, &timerComando, &tmTimeOut, &tmTimeOutGeral})
        t->setSingleShot(true);
    tmExecutaBaixa.setInterval(m_t.inicioMs);
    timerComando.setInterval(m_t.comandoMs);
    tmTimeOut.setInterval(m_t.timeoutMs);
    tmTimeOutGeral.setInterval(m_t.geralMs);
    connect(&tmExecutaBaixa, &QTimer::timeout, this, &LimpezaDiaria::tmExecutaBaixaTimer);
    connect(&timerComando, &QTimer::timeout, this, &LimpezaDiaria::timerComandoTimer);
    connect(&tmTimeOut, &QTimer::timeout, this, &LimpezaDiaria::tmTimeOutTimer);
    connect(&tmTimeOutGeral, &QTimer::timeout, this, [this] {
        emit linha(QStringLiteral("Tempo limite de inatividade"));
        EncerraPrograma();
    });

    m_hik.nucleo().setTimeoutCliente(m_t.clienteMs);
    m_itb.setTimeoutCliente(m_t.clienteMs);
    m_itb.setCodificacao(IntelbrasCgiClient::Codificacao::Utf8);
    m_itb.setTipoJson(QByteArrayLiteral("application/json; charset=utf-8"));
    m_cid.setTimeoutCliente(m_t.clienteMs);
    m_nice.nucleo().setTimeoutCliente(m_t.clienteMs);
    auto feito = [this](const RespostaHttp &r) { HttpCliRequestDone(r, r.ok()); };
    connect(&m_hik, &IsapiClient::requestDone, this, feito);
    connect(&m_itb, &IntelbrasCgiClient::requestDone, this, feito);
    connect(&m_nice, &LapiClient::requestDone, this, feito);
    connect(&m_cid, &ControlIdSession::requestDone, this,
            [this](const ControlIdResposta &r) { HttpCliRequestDone(r, r.ok()); });
    m_fila.setHandler([this](const THttpDadosPtr &t) {
        if (t->fIdx == kTarefa)
            Baixar_Pessoa_Equipamentos(t);
    });
}

LimpezaDiaria::~LimpezaDiaria()
{
    abortarTodos();
    m_fila.Fechar();
}

QString LimpezaDiaria::tipoDaLinhaDeComando(const QStringList &argumentos)
{
    return argumentos.size() > 1 ? argumentos.at(1) : QStringLiteral("TOTAL");
}

void LimpezaDiaria::log(const QString &local, const QString &texto, bool alerta)
{
    emit linha(texto);
    Grava_Log(kPrograma, alerta ? cm_S_Alerta_verm : cm_N_Alerta_verm, local, cm_G_Modo_Arq_A_F, cm_N_GravaLog,
              cm_S_Exibe_Mens, cm_N_2min_Mens, texto, cm_N_envia_email, AppLog::habMensagens());
}

void LimpezaDiaria::iniciar()
{
    tmTimeOutGeral.start();
    SqlQuery p(m_db);
    if (!p.exec(QStringLiteral("SELECT CD_USUARIO_WEB_EQUIP_PAR FROM PARAMETROS")) || !p.next())
        p.logFailure(kPrograma, QStringLiteral("ParErr"), cm_S_Alerta_verm);
    else
        m_usuario = p.text(0);
    m_senha = lerSenhaParametro(m_db, SenhaPar::WebEquip);

    SqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT E.ID_CODIGO_EQP, E.CD_SERIAL_NUMBER_EQP, E.CD_IP_EQP, E.CD_PORTA_EQP, "
                               "E.DS_EQUIPAMENTO_EQP, E.ID_CODIGO_EQT_EQP, T.ID_CODIGO_CTL_EQT FROM EQUIPAMENTOS E "
                               "JOIN EQUIPAMENTO_TIPOS T ON T.ID_CODIGO_EQT = E.ID_CODIGO_EQT_EQP AND T.CD_STATUS_EQT = 'ATIVO' "
                               "AND T.IC_FACIAL_EQT = 'S' AND T.IC_LIMPA_EQUIPAMENTO_EQT = 'S' "
                               "WHERE E.CD_STATUS_EQP = 'ATIVO' AND E.IC_HABILITADO_EQP = 'True' "
                               "AND COALESCE(E.CD_IP_EQP, '') <> '' ORDER BY E.ID_CODIGO_EQP"))) {
        q.logFailure(kPrograma, QStringLiteral("htytgs"));
    }
    while (q.next())
        m_terminais.append({q.value(0).toLongLong(), q.text(1), q.text(2).trimmed(), q.text(3).trimmed(), q.text(4),
                            q.value(5).toInt(), q.value(6).toInt()});
    m_fila.Abrir_Thread_Principal();
    tmExecutaBaixa.start();
}

// ---- Phases 1 and 2 -------------------------------------------------------------------------

bool LimpezaDiaria::gravarPendentes()
{
    // One statement for every pair. A pair already recorded after the person's (or visitor's)
    // last change is not recorded again; one inactivated again after that is.
    SqlQuery q(m_db);
    if (!q.exec(QStringLiteral(
            "INSERT INTO LIMPEZA_PESSOA_EQUIPAMENTOS (ID_CODIGO_PES_LPE, ID_CODIGO_EQP_LPE, CD_STATUS_LPE, "
            "QT_EXCL_EFETUADAS_LPE, CD_USU_CAD_LPE, CD_USU_ULT_ATU_LPE, TS_CADASTRO_LPE, TS_ULT_ATU_LPE) "
            "SELECT C.ID, E.ID_CODIGO_EQP, 'ATIVO', 0, 0, 0, NOW(), NOW() FROM ("
            "SELECT P.ID_CODIGO_PES AS ID, P.TS_ULT_ATU_PES AS ALTERADO FROM PESSOA P "
            "WHERE P.CD_STATUS_PES <> 'ATIVO' OR P.DT_VALIDADE_ATE_PES < NOW() "
            "UNION ALL SELECT V.ID_CODIGO_VIS, V.TS_ULT_ATU_VIS FROM VISITANTE V "
            "WHERE V.CD_STATUS_VIS <> 'ATIVO' OR V.TS_EXPIRA_VIS < NOW()) C "
            "JOIN EQUIPAMENTOS E ON E.CD_STATUS_EQP = 'ATIVO' AND E.IC_HABILITADO_EQP = 'True' "
            "JOIN EQUIPAMENTO_TIPOS T ON T.ID_CODIGO_EQT = E.ID_CODIGO_EQT_EQP AND T.CD_STATUS_EQT = 'ATIVO' "
            "AND T.IC_LIMPA_EQUIPAMENTO_EQT = 'S' "
            "WHERE NOT EXISTS (SELECT 1 FROM LIMPEZA_PESSOA_EQUIPAMENTOS L WHERE L.ID_CODIGO_PES_LPE = C.ID "
            "AND L.ID_CODIGO_EQP_LPE = E.ID_CODIGO_EQP "
            "AND L.TS_CADASTRO_LPE >= COALESCE(C.ALTERADO, '1000-01-01'))"))) {
        q.logFailure(kPrograma, QStringLiteral("Lade%$"), cm_S_Alerta_verm);
        return false;
    }
    return true;
}

bool LimpezaDiaria::encerrarVisitantesExpirados()
{
    SqlQuery q(m_db);
    if (!q.exec(QStringLiteral("UPDATE VISITANTE SET TS_SAIDA_VIS = NOW(), TS_LIMPEZA_AUTOM_VIS = NOW(), "
                               "CD_STATUS_VIS = 'INATIVO' WHERE CD_STATUS_VIS = 'ATIVO' AND TS_EXPIRA_VIS <= NOW()"))) {
        q.logFailure(kPrograma, QStringLiteral("kjUy7%"), cm_S_Alerta_verm);
        return false;
    }
    return true;
}

bool LimpezaDiaria::lerPendentes()
{
    const QString desde = m_tipo == QLatin1String("TOTAL") ? QStringLiteral("NOW() - INTERVAL 7 DAY")
                                                           : QStringLiteral("CURDATE()");
    // A person or visitor active and valid again keeps the access: the row waits.
    SqlQuery q(m_db);
    if (!q.exec(QStringLiteral(
                    "SELECT L.ID_CODIGO_LPE, L.ID_CODIGO_PES_LPE, L.ID_CODIGO_EQP_LPE, E.CD_IP_EQP, E.CD_PORTA_EQP, "
                    "E.DS_EQUIPAMENTO_EQP, T.ID_CODIGO_CTL_EQT FROM LIMPEZA_PESSOA_EQUIPAMENTOS L "
                    "JOIN EQUIPAMENTOS E ON E.ID_CODIGO_EQP = L.ID_CODIGO_EQP_LPE AND E.CD_STATUS_EQP = 'ATIVO' "
                    "AND E.IC_HABILITADO_EQP = 'True' "
                    "JOIN EQUIPAMENTO_TIPOS T ON T.ID_CODIGO_EQT = E.ID_CODIGO_EQT_EQP AND T.CD_STATUS_EQT = 'ATIVO' "
                    "WHERE L.CD_STATUS_LPE = 'ATIVO' AND L.TS_CADASTRO_LPE >= ")
                + desde
                + QStringLiteral(
                    " AND NOT EXISTS (SELECT 1 FROM PESSOA P WHERE P.ID_CODIGO_PES = L.ID_CODIGO_PES_LPE "
                    "AND P.CD_STATUS_PES = 'ATIVO' AND (P.DT_VALIDADE_ATE_PES IS NULL OR P.DT_VALIDADE_ATE_PES >= NOW())) "
                    "AND NOT EXISTS (SELECT 1 FROM VISITANTE V WHERE V.ID_CODIGO_VIS = L.ID_CODIGO_PES_LPE "
                    "AND V.CD_STATUS_VIS = 'ATIVO' AND (V.TS_EXPIRA_VIS IS NULL OR V.TS_EXPIRA_VIS > NOW())) "
                    // Rows of one terminal together, so that a time-out skips them at once.
                    "ORDER BY E.CD_IP_EQP, E.ID_CODIGO_EQP, L.ID_CODIGO_LPE"))) {
        q.logFailure(kPrograma, QStringLiteral("XsWge%"), cm_S_Alerta_verm);
        return false;
    }
    m_linhas.clear();
    while (q.next())
        m_linhas.append({q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toLongLong(), q.text(3).trimmed(),
                         q.text(4).trimmed(), q.text(5), q.value(6).toInt()});
    m_pos = 0;
    return true;
}

void LimpezaDiaria::tmExecutaBaixaTimer()
{
    gravarPendentes();
    encerrarVisitantesExpirados();
    // Phase 3 gets the whole inactivity limit, however long the first two took.
    tmTimeOutGeral.start();
    lerPendentes();
    if (m_linhas.isEmpty()) {
        emit linha(QStringLiteral("Não existe Pessoas para efetuar Limpeza - ") + m_tipo);
        QTimer::singleShot(m_t.semLinhasMs, this, &LimpezaDiaria::EncerraPrograma);
        return;
    }
    emit progresso(1, int(m_linhas.size()));
    m_fila.Adicionar(cm_Tarefa_Interna, kTarefa, QStringLiteral("NULL"), QStringLiteral("NULL"), 0, false, 0,
                     QStringLiteral("0"));
}

// ---- Phase 3 --------------------------------------------------------------------------------

void LimpezaDiaria::Baixar_Pessoa_Equipamentos(const THttpDadosPtr &t)
{
    m_tarefa = t;
    if (m_pos >= m_linhas.size()) {
        EncerraPrograma();
        return;
    }
    timerComando.start();
}

void LimpezaDiaria::timerComandoTimer()
{
    tmTimeOutGeral.start();
    const Linha &l = atual();
    switch (l.familia) {
    case 3:
        m_cid.definirEquipamento(l.ip, l.porta);
        m_cid.setCredenciais(m_usuario, m_senha);
        m_cid.cidSession.clear();
        Executar_Solicitacao_Vis(CidSessao, "POST", QStringLiteral("login.fcgi"), ControlIdCorpo::login(m_usuario, m_senha));
        return;
    case 4:
        m_hik.configurar(l.ip, m_usuario, m_senha, l.porta);
        Executar_Solicitacao_Vis(HikSessao, "GET", IsapiPath::DeviceInfo);
        return;
    case 7:
        m_itb.configurar(l.ip, l.porta, m_usuario, m_senha);
        Executar_Solicitacao_Vis(ItbSerial, "GET", IntelbrasPath::SerialNo);
        return;
    case 10:
        m_nice.configurar(l.ip, l.porta, m_usuario, m_senha);
        Executar_Solicitacao_Vis(NiceInfo, "GET", LapiPath::DeviceInfo);
        return;
    }
    // No deletion request for this family: the row stays pending and the run goes on.
    log(QStringLiteral("PsgT6s"), QStringLiteral("Tipo Equipamento %1 desconhecido!").arg(l.familia), false);
    Proxima_Atualizacao_Limpeza_Pessoa_Equipamentos(false);
}

int LimpezaDiaria::painelDoIp(const QString &ip) const
{
    for (int i = 0; i < m_terminais.size(); ++i)
        if (m_terminais.at(i).ip == ip)
            return i;
    return int(m_terminais.size()) - 1;
}

void LimpezaDiaria::Executar_Solicitacao_Vis(int passo, const QByteArray &metodo, const QString &path,
                                             const QByteArray &corpo)
{
    tmTimeOut.start();
    tmTimeOutGeral.start();
    VisIndex = passo;
    const Linha &l = atual();
    auxRecCountAtua = painelDoIp(l.ip);
    emit linha(QStringLiteral("Executa comando IP ") + l.ip + QStringLiteral(" equipamento = ") + l.descricao);
    bool enviado = false;
    switch (l.familia) {
    case 3:
        enviado = m_cid.enviar(passo, metodo, path, corpo, passo == CidApagar);
        break;
    case 4:
        enviado = m_hik.enviar(passo, metodo, path, corpo);
        break;
    case 7:
        enviado = m_itb.enviar(passo, metodo, path, corpo);
        break;
    case 10:
        enviado = m_nice.enviar(passo, metodo, path, corpo);
        break;
    }
    if (!enviado) {
        emit linha(QStringLiteral("Erro ao enviar a requisição: ") + l.ip);
        tmTimeOut.stop();
        Proxima_Atualizacao_Limpeza_Pessoa_Equipamentos(false);
    }
}

void LimpezaDiaria::HttpCliRequestDone(const RespostaHttp &r, bool ok)
{
    if (m_encerrado || r.passo != VisIndex || m_pos >= m_linhas.size())
        return;
    tmTimeOut.stop();
    tmTimeOutGeral.start();
    emit linha(QStringLiteral("Post Return Code : %1 %2").arg(r.status).arg(r.razao));
    if (!ok) {
        if (r.erroTransporte)
            emit linha(QStringLiteral("Erro ao enviar a requisição: ") + r.textoErro);
        Proxima_Atualizacao_Limpeza_Pessoa_Equipamentos(false);
        return;
    }
    emit linha(QStringLiteral("Post was OK. Response was:"));
    const Linha &l = atual();
    const QString p = QString::number(l.pessoa);
    auto sessao = [&](const QString &marca) {
        emit limparMemo();
        emit painel(auxRecCountAtua, 1);
        emit linha(marca);
        emit linha(QStringLiteral("Excluir Usuário : ") + p);
    };
    switch (r.passo) {
    case HikSessao:
        sessao(QStringLiteral("HIKVISION ---->>> HIK_GETSESSION"));
        Executar_Solicitacao_Vis(HikApagar, "PUT", IsapiPath::UserDelete, IsapiCorpo::apagarUsuario(p));
        return;
    case ItbSerial:
        sessao(QStringLiteral("INTELBRAS ---->>> ITB_GETSERIAL"));
        Executar_Solicitacao_Vis(ItbApagar, "GET", IntelbrasPath::removeUser(p));
        return;
    case CidSessao: {
        sessao(QStringLiteral("CONTROL ID ---->>> CID_GETSESSION"));
        const QString s = ControlIdSession::sessaoDaResposta(ControlIdResposta(r));
        if (s.isEmpty()) {
            emit linha(QStringLiteral("Sessão: ---->>>> Não identificada!"));
            Proxima_Atualizacao_Limpeza_Pessoa_Equipamentos(false);
            return;
        }
        m_cid.cidSession = s;
        emit linha(QStringLiteral("Sessão: -> ?session=") + s);
        Executar_Solicitacao_Vis(CidApagar, "PUT", QStringLiteral("destroy_objects.fcgi"),
                                 ControlIdCorpo::apagarUsuario(l.pessoa));
        return;
    }
    case NiceInfo:
        sessao(QStringLiteral("NICE ---->>> NICE_GETINFO"));
        Executar_Solicitacao_Vis(NiceApagar, "DELETE", LapiPath::person(l.pessoa));
        return;
    case ItbApagar:
        emit linha(QStringLiteral("INTELBRAS ---->>> ITB_DELUSER"));
        break;
    case CidApagar:
        emit linha(QStringLiteral("CONTROL ID ---->>> CID_DELUSER"));
        break;
    }
    Proxima_Atualizacao_Limpeza_Pessoa_Equipamentos(true);
}

void LimpezaDiaria::abortarTodos()
{
    m_hik.abortar();
    m_itb.abortar();
    m_cid.abortar();
    m_nice.abortar();
}

void LimpezaDiaria::tmTimeOutTimer()
{
    if (m_pos >= m_linhas.size())
        return;
    abortarTodos();   // the late answer belongs to nobody
    emit painel(auxRecCountAtua, 2);
    const QString ip = atual().ip;
    emit linha(QStringLiteral("Sem resposta do IP ") + ip);
    // This terminal's other rows of the run are skipped; they stay pending.
    while (m_pos + 1 < m_linhas.size() && m_linhas.at(m_pos + 1).ip == ip) {
        ++m_pos;
        emit progresso(int(m_pos) + 1, int(m_linhas.size()));
    }
    Proxima_Atualizacao_Limpeza_Pessoa_Equipamentos(false);
}

void LimpezaDiaria::Proxima_Atualizacao_Limpeza_Pessoa_Equipamentos(bool contar)
{
    tmTimeOutGeral.start();
    if (contar) {
        SqlQuery q(m_db);
        if (!q.exec(QStringLiteral("UPDATE LIMPEZA_PESSOA_EQUIPAMENTOS SET QT_EXCL_EFETUADAS_LPE = QT_EXCL_EFETUADAS_LPE + 1, "
                                   "TS_EXCL_EFETIVA_LPE = COALESCE(TS_EXCL_EFETIVA_LPE, NOW()), TS_ULT_ATU_LPE = NOW() "
                                   "WHERE ID_CODIGO_LPE = ?"),
                    {atual().lpe})) {
            q.logFailure(kPrograma, QStringLiteral("Gftr65"));
            log(QStringLiteral("Gftr65"),
                QStringLiteral("Atualização da tabela Limpeza_Pessoa_Equipamentos não foi com sucesso!"), true);
        }
    }
    ++m_pos;
    if (m_pos >= m_linhas.size()) {
        EncerraPrograma();
        return;
    }
    emit progresso(int(m_pos) + 1, int(m_linhas.size()));
    // The next row runs as a new task; this one is released for it.
    const THttpDadosPtr t = std::exchange(m_tarefa, nullptr);
    m_fila.Adicionar(cm_Tarefa_Interna, kTarefa, QStringLiteral("NULL"), QStringLiteral("NULL"), 0, false, int(m_pos),
                     QStringLiteral("0"));
    if (t)
        m_fila.Liberar(t);
}

void LimpezaDiaria::EncerraPrograma()
{
    if (m_encerrado)
        return;
    m_encerrado = true;
    for (QTimer *t : {&tmExecutaBaixa, &timerComando, &tmTimeOut, &tmTimeOutGeral})
        t->stop();
    abortarTodos();
    m_fila.Fechar();
    emit fim();
}

} // namespace velmor::limpeza
