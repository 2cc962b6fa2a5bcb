#include "CargaBravas.h"

#include "Db.h"
#include "GravaLog.h"
#include "Json.h"
#include "SenhasParametros.h"
#include "Validacao.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QSqlError>

namespace velmor::bravas {

static const QString kLinha = QStringLiteral("//--------------------------------------------------");
static constexpr int kTipoBravas = 6;

static QAtomicInt s_conexoes;

CargaBravas::CargaBravas(const QString &conexaoBase, const QString &mensagem, const Intervalos &iv, QObject *parent)
    : QObject(parent), m_iv(iv), m_mensagem(mensagem)
{
    m_cliente.setPrograma(QLatin1String(kPrograma));
    m_cliente.setTimeoutCliente(m_iv.timeoutClienteMs);
    connect(&m_cliente, &BravasClient::requestDone, this, &CargaBravas::HttpCliRequestDone);

    auto umDisparo = [this](QTimer &t, int ms, void (CargaBravas::*f)()) {
        t.setSingleShot(true);
        t.setInterval(ms);
        connect(&t, &QTimer::timeout, this, f);
    };
    umDisparo(m_tmAtualizar, m_iv.inicioMs, &CargaBravas::tmAtualizarTimer);
    m_tmExecutarSolicitacao.setSingleShot(true);
    connect(&m_tmExecutarSolicitacao, &QTimer::timeout, this, [this] {
        Executar_Solicitacao_BR(BravasPath::DeviceInfo, QByteArray(), "GET", BravasClient::Tipo::Json,
                                BravasPasso::GetSession);
    });
    umDisparo(m_tmAtivaEnvioPessoa, m_iv.faseMs, &CargaBravas::Validar_Executar_Atualizacao_Pessoa);
    umDisparo(m_tmAtivaEnvioTotal, m_iv.faseMs, &CargaBravas::iniciarTotal);
    umDisparo(m_timerComando, m_iv.comandoMs, &CargaBravas::timerComandoTimer);
    m_tmStatus.setSingleShot(true);
    m_tmStatus.setInterval(m_iv.statusMs);
    connect(&m_tmStatus, &QTimer::timeout, this, [this] {
        TimeOutComando(m_iv.comandoMs);
        Executar_Solicitacao_BR(BravasPath::Biometric, BravasCorpo::statusBiometria(), "POST", BravasClient::Tipo::Json,
                                m_brIndex);
    });
    m_tmFechar.setSingleShot(true);
    m_tmFechar.setInterval(m_iv.fecharLongoMs);
    connect(&m_tmFechar, &QTimer::timeout, this, [this] {
        if (m_encerra)
            emit encerrar();
    });
    umDisparo(m_tmEspera, m_iv.esperaPessoaMs, &CargaBravas::adicionarPessoaAtual);
    umDisparo(m_tmVigia, m_iv.vigiaMs, &CargaBravas::tmVigiaTimer);

    // The loader's own connection, a copy of the monitor's.
    m_conexao = QStringLiteral("Carga_BRAVAS_%1").arg(s_conexoes.fetchAndAddRelaxed(1) + 1);
    const QSqlDatabase base = QSqlDatabase::database(conexaoBase, false);
    if (base.isValid()) {
        m_db = QSqlDatabase::cloneDatabase(base, m_conexao);
        if (Db::abrirUmaVez(m_db))
            Db::prepareSession(m_db);
    }
    m_dm = std::make_unique<TdmValidacoes>(m_db, TdmValidacoes::Avisos::Log);
    m_dados = std::make_unique<CargaBravasDados>(m_db);
    m_dados->log = [this](const QString &local, const QString &texto, bool alerta, bool arquivo) {
        logar(local, texto, alerta, arquivo);
    };
}

CargaBravas::~CargaBravas()
{
    m_cliente.abortar();
    m_dados.reset();
    m_dm.reset();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_conexao);
}

void CargaBravas::logar(const QString &local, const QString &texto, bool alerta, bool arquivo, bool doisMin)
{
    gravarLogPrograma(QLatin1String(kPrograma), local, texto, alerta, arquivo, true, doisMin);
}

// A database failure ends this load only: it is logged and the window closes.
void CargaBravas::falhaBanco(const QString &local, const QString &sql, const QString &estado)
{
    logar(local, QStringLiteral("Erro Sql ") + sql, false, false);
    if (!estado.isEmpty())
        showStatus(estado);
    fecharEm(m_iv.fecharCurtoMs);
}

QString CargaBravas::atual(const char *coluna) const
{
    if (m_linha < 0 || m_linha >= m_linhas.size())
        return QString();
    return m_linhas[m_linha].value(QLatin1String(coluna)).toString();
}

void CargaBravas::iniciar()
{
    if (!m_db.isOpen()) {
        logar(QStringLiteral("CnxBrv"),
              QStringLiteral("Não foi possível se conectar ao Banco de Dados connect String = ") + m_conexao
                  + QStringLiteral("!"),
              true, true);
        fecharEm(m_iv.fecharCurtoMs);
        return;
    }
    m_tmVigia.start();
    m_tmAtualizar.start();
}

void CargaBravas::progresso_()
{
    m_tmVigia.start();
}

void CargaBravas::tmAtualizarTimer()
{
    const CamposJson m(m_mensagem);
    m_caption = m.valor(QStringLiteral("caption"));
    m_idEquip = m.valor(QStringLiteral("id_equipo"));
    m_tpAtualiza = m.valor(QStringLiteral("tp_atualiza"));
    QString seq = m.valor(QStringLiteral("seq_carga"));
    if (m_tpAtualiza == QLatin1String("PESSOA"))
        seq = QStringLiteral("1");
    bool ok = false;
    m_seq = seq.toInt(&ok);
    if (!ok)
        m_seq = 1;
    if (m_tpAtualiza == QLatin1String("PESSOA")) {
        m_fase = QStringLiteral("SETUP_BR");
        Validar_Executar_Equipamentos_SetUP();
    } else if (m_tpAtualiza == QLatin1String("TOTAL")) {
        m_fase = QStringLiteral("HORARIO");
        Validar_Executar_Atualizacao_Horarios();
    } else {
        logar(QStringLiteral("TpCrBr"), QStringLiteral("Tipo de carga Bravas desconhecido: ") + m_tpAtualiza, false, false);
        fecharEm(m_iv.fecharCurtoMs);
    }
}

bool CargaBravas::Request_Equip_Inf(const QString &id)
{
    SqlQuery q(m_db);
    const QString sql = QStringLiteral("SELECT ID_CODIGO_EQP, CD_IP_EQP, CD_PORTA_EQP, DS_EQUIPAMENTO_EQP, "
                                       "ID_CODIGO_EQT_EQP, IC_HORARIO_LIVRE_EQP FROM EQUIPAMENTOS WHERE ID_CODIGO_EQP = ?");
    if (!q.exec(sql, {id})) {
        logar(QStringLiteral("KiUY%)"), QStringLiteral("Erro Sql\r") + sql, false, false);
    } else if (q.next()) {
        m_idEquip = q.text(0);
        m_ip = q.text(1).trimmed();
        m_porta = q.text(2).trimmed();
        m_nomePos = q.text(3);
        m_tipoEqpto = q.text(4);
        m_horarioLivre = q.text(5);
    }
    SqlQuery p(m_db);
    const QString sqlPar = QStringLiteral("SELECT CD_USUARIO_WEB_EQUIP_PAR, DS_DIR_FOTOS_PES_PAR FROM PARAMETROS");
    if (!p.exec(sqlPar) || !p.next()) {
        logar(QStringLiteral("PlM2#1"), QStringLiteral("Erro Sql\r") + sqlPar, false, false);
        return false;
    }
    m_usuario = p.text(0);
    m_pastaFotos = p.text(1);
    bool ok = false;
    m_senha = lerSenhaParametro(m_db, SenhaPar::WebEquip, &ok);
    if (!ok) {
        logar(QStringLiteral("PlM2#1"), QStringLiteral("Erro Sql\rSenha web dos equipamentos"), false, false);
        return false;
    }
    m_cliente.configurar(m_ip, m_porta, m_usuario, m_senha, m_conexao, m_idEquip.toLongLong());
    return true;
}

void CargaBravas::Executar_Solicitacao_BR(const QString &url, const QByteArray &corpo, const QByteArray &metodo,
                                          BravasClient::Tipo tipo, int passo)
{
    m_brIndex = passo;
    m_cmdAnt = corpo;
    progresso_();
    if (m_cliente.ocupado())
        m_cliente.abortar();
    if (!m_cliente.enviar(passo, metodo, url, corpo, tipo))
        showStatus(QStringLiteral("Erro ao enviar a requisição: ") + url);
}

void CargaBravas::deviceInfoEm(int ms)
{
    m_tmExecutarSolicitacao.start(ms);
}

// ---- Clock phase ---------------------------------------------------------------------

void CargaBravas::Validar_Executar_Equipamentos_SetUP()
{
    SqlQuery q(m_db);
    const QString sql = QStringLiteral("SELECT ID_CODIGO_EQP, DS_EQUIPAMENTO_EQP, CD_IP_EQP, CD_PORTA_EQP, "
                                       "ID_CODIGO_EQT_EQP, IC_HORARIO_LIVRE_EQP FROM EQUIPAMENTOS WHERE CD_STATUS_EQP = "
                                       "'ATIVO' AND IC_HABILITADO_EQP = 'True' AND ID_CODIGO_EQT_EQP = ? "
                                       "ORDER BY ID_CODIGO_EQP");
    if (!q.exec(sql, {kTipoBravas})) {
        falhaBanco(QStringLiteral("aU)(*A"), sql, QStringLiteral("Erro na atualização de Equipamentos!"));
        return;
    }
    m_equipamentos = q.rows();
    m_equipamento = 0;
    if (m_equipamentos.isEmpty()) {
        showStatus(QStringLiteral("Não existe SetUp de Equipamentos para serem Atualizados!"));
        fecharEm(m_iv.fecharCurtoMs);
        return;
    }
    showStatus(kLinha);
    showStatus(QStringLiteral("// Atualização do SetUp de equipamentos iniciada"));
    showStatus(QStringLiteral("// Existem ") + QString::number(m_equipamentos.size())
               + QStringLiteral(" registros para serem atualizados"));
    showStatus(kLinha);
    if (!Request_Equip_Inf(m_equipamentos.first().value(0).toString())) {
        showStatus(QStringLiteral("Erro na atualização de Equipamentos!"));
        fecharEm(m_iv.fecharCurtoMs);
        return;
    }
    deviceInfoEm(m_iv.solicitacaoMs);
}

void CargaBravas::Ativar_Proxima_Atualizacao_SetUP()
{
    ++m_equipamento;
    if (m_equipamento >= m_equipamentos.size()) {
        m_tmAtivaEnvioPessoa.start();
        return;
    }
    if (!Request_Equip_Inf(m_equipamentos[m_equipamento].value(0).toString())) {
        showStatus(QStringLiteral("Erro na atualização de Equipamentos!"));
        fecharEm(m_iv.fecharCurtoMs);
        return;
    }
    showStatus(QStringLiteral("Atualizando SetUp Eqpto ") + m_nomePos + QStringLiteral(" IP ") + m_ip);
    showStatus(QStringLiteral("Porta ") + m_porta);
    deviceInfoEm(m_iv.solicitacaoMs);
}

// ---- Person phase --------------------------------------------------------------------

void CargaBravas::Validar_Executar_Atualizacao_Pessoa()
{
    m_fase = QStringLiteral("PESSOA");
    m_primVez = false;
    SqlQuery q(m_db);
    const QString sql = QStringLiteral(
        "SELECT ID_CODIGO_DDE, ID_CODIGO_EQP_DDE, IC_EXCLUSAO_DDE, TS_EXCLUSAO_DDE, IC_INCLUSAO_DDE, TS_INCLUSAO_DDE, "
        "CD_STATUS_DDE, ID_CODIGO_PES, NM_PESSOA_PES, DT_VALIDADE_DE_PES, DT_VALIDADE_ATE_PES, CD_DISPOSITIVO_DSP, "
        "ID_CODIGO_EQP, IC_VIRTUAL_AUTOM_EQP, DS_EQUIPAMENTO_EQP, ID_CODIGO_EQT_EQP, IC_HORARIO_LIVRE_EQP, "
        "ID_CODIGO_GRH_PES FROM DISTRIBUICAO_DISP_EQUIP JOIN EQUIPAMENTOS ON ID_CODIGO_EQP = ID_CODIGO_EQP_DDE "
        "JOIN DISPOSITIVOS ON ID_CODIGO_DSP = ID_CODIGO_DSP_DDE JOIN DISPOSITIVO_TIPOS ON ID_CODIGO_DPT = "
        "ID_CODIGO_DPT_DSP JOIN PESSOA ON ID_CODIGO_PES = ID_CODIGO_PES_DSP WHERE CD_STATUS_DDE = 'ATIVO' AND "
        "IC_HABILITADO_EQP = 'True' AND ID_CODIGO_EQT_EQP = ? ORDER BY ID_CODIGO_PES, ID_CODIGO_DDE");
    if (!q.exec(sql, {kTipoBravas})) {
        falhaBanco(QStringLiteral("hdtr54"), sql, QString());
        return;
    }
    m_linhas = q.rows();
    m_linha = 0;
    if (m_linhas.isEmpty()) {
        showStatus(QStringLiteral("Não existe pessoas para Atualizar!"));
        fecharEm(m_iv.fecharCurtoMs);
        return;
    }
    showStatus(kLinha);
    showStatus(QStringLiteral("// Atualização PESSOA iniciada"));
    showStatus(QStringLiteral("// Existem ") + QString::number(m_linhas.size())
               + QStringLiteral(" registros para serem atualizados"));
    showStatus(kLinha);
    emit progressoMudou(0, int(m_linhas.size()));
    if (!Request_Equip_Inf(atual("ID_CODIGO_EQP_DDE"))) {
        showStatus(QStringLiteral("Erro na atualização de Pessoa do Equipamento ") + atual("ID_CODIGO_EQP_DDE")
                   + QStringLiteral("!"));
        fecharEm(m_iv.fecharCurtoMs);
        return;
    }
    deviceInfoEm(m_iv.solicitacaoMs);
}

bool CargaBravas::Ativar_Proxima_Atualizacao_Pessoa()
{
    ++m_linha;
    emit progressoMudou(m_linha, int(m_linhas.size()));
    if (m_linha >= m_linhas.size()) {
        TimeOutComando(0);
        fecharEm(m_iv.fecharCurtoMs);
        return false;
    }
    if (!Request_Equip_Inf(atual("ID_CODIGO_EQP_DDE"))) {
        fecharEm(m_iv.fecharCurtoMs);
        return false;
    }
    showStatus(QStringLiteral("Atualizando Eqpto ") + m_nomePos + QStringLiteral(" IP ") + m_ip);
    showStatus(QStringLiteral("Porta ") + m_porta);
    deviceInfoEm(m_iv.solicitacaoMs);
    return true;
}

// ---- Schedule phase ------------------------------------------------------------------

void CargaBravas::iniciarHorarios()
{
    m_fase = QStringLiteral("HORARIO");
    Validar_Executar_Atualizacao_Horarios();
}

void CargaBravas::Validar_Executar_Atualizacao_Horarios()
{
    SqlQuery e(m_db);
    const QString sqlEqp = QStringLiteral("SELECT IC_HORARIO_LIVRE_EQP FROM EQUIPAMENTOS WHERE ID_CODIGO_EQP = ? AND "
                                          "CD_STATUS_EQP = 'ATIVO' AND IC_HABILITADO_EQP = 'True'");
    if (!e.exec(sqlEqp, {m_idEquip})) {
        falhaBanco(QStringLiteral("LsVT%$"), sqlEqp, QString());
        return;
    }
    if (!e.next()) {
        logar(QStringLiteral("KlA#@!"), QStringLiteral("Não foi localizado o equipamento ID = ") + m_idEquip, false,
              false);
        fecharEm(m_iv.fecharCurtoMs);
        return;
    }
    m_horarioLivre = e.text(0);
    SqlQuery h(m_db);
    const QString sql = QStringLiteral("SELECT ID_CODIGO_HOR, DS_HORARIO_HOR FROM HORARIOS ORDER BY ID_CODIGO_HOR");
    if (!h.exec(sql)) {
        falhaBanco(QStringLiteral("JuHGFD"), sql, QString());
        return;
    }
    m_horarios = h.rows();
    m_horario = 0;
    if (m_horarios.isEmpty() && m_horarioLivre == QLatin1String("N")) {
        showStatus(QStringLiteral("Não existe Horários para Atualizar!"));
        fecharEm(m_iv.fecharCurtoMs);
        logar(QStringLiteral("KhFDE#"), QStringLiteral("Não existe Horários para Atualizar!"), true, false);
        return;
    }
    showStatus(kLinha);
    showStatus(QStringLiteral("// Atualização HORARIOS iniciada"));
    showStatus(QStringLiteral("// Existem ") + QString::number(m_horarios.size())
               + QStringLiteral(" registros para serem atualizados"));
    showStatus(kLinha);
    const QString id = m_idEquip;
    if (!Request_Equip_Inf(id)) {
        showStatus(QStringLiteral("Erro na atualização de HORARIOS do Equipamento ") + id + QStringLiteral("!"));
        fecharEm(m_iv.fecharCurtoMs);
        return;
    }
    m_tipoAtualizacao = BravasPasso::DelHorario;
    if (m_horarios.isEmpty())
        iniciarJanelas();
    else
        deviceInfoEm(m_iv.solicitacaoMs);
}

void CargaBravas::Ativar_Proxima_Atualizacao_DEL_HORARIOS()
{
    ++m_horario;
    if (m_horario < m_horarios.size()) {
        deviceInfoEm(m_iv.solicitacaoMs);
        return;
    }
    iniciarJanelas();
}

void CargaBravas::iniciarJanelas()
{
    QString sql;
    if (!m_dados->lerJanelas(&m_janelas, &sql)) {
        logar(QStringLiteral("joUteS"), QStringLiteral("Erro Sql\r") + sql, false, false);
        m_tmAtivaEnvioTotal.start();
        return;
    }
    m_janela = 0;
    if (m_janelas.isEmpty()) {
        m_tmAtivaEnvioTotal.start();
        return;
    }
    m_tipoAtualizacao = BravasPasso::AddHorario;
    deviceInfoEm(m_iv.solicitacaoMs);
}

void CargaBravas::Ativar_Proxima_Atualizacao_ADD_HORARIOS()
{
    if (m_janela >= m_janelas.size()) {
        m_tmAtivaEnvioTotal.start();
        return;
    }
    showStatus(QStringLiteral("Atualizando HORARIOS Eqpto ") + m_nomePos + QStringLiteral(" IP ") + m_ip);
    showStatus(QStringLiteral("Porta ") + m_porta);
    deviceInfoEm(m_iv.solicitacaoMs);
}

// ---- Full phase ----------------------------------------------------------------------

void CargaBravas::iniciarTotal()
{
    m_fase = QStringLiteral("TOTAL");
    m_primVez = true;
    if (!m_dm->Validacao_Atualiza_Exec_ATUALIZACAO_GERAL(m_idEquip)) {
        // No single open request for this controller: nothing to do, and nothing to hold up.
        logar(QStringLiteral("AtgBrv"),
              QStringLiteral("Pedido de carga total do equipamento ") + m_idEquip + QStringLiteral(" não localizado!"),
              false, false);
        fecharEm(m_iv.fecharTotalMs);
        return;
    }
    m_pedidoMarcado = true;
    Validar_Executar_Atualizacao_TOTAL();
}

bool CargaBravas::Validar_Executar_Atualizacao_TOTAL()
{
    SqlQuery q(m_db);
    const QString sql = QStringLiteral(
        "SELECT ID_CODIGO_PES, NM_PESSOA_PES, ID_CODIGO_GRH_PES, DT_VALIDADE_DE_PES, DT_VALIDADE_ATE_PES, DS_ROTA_ROT, "
        "ID_CODIGO_EQT_EQP, IC_VIRTUAL_AUTOM_EQP, ID_CODIGO_EQP, DS_EQUIPAMENTO_EQP, IC_HORARIO_LIVRE_EQP FROM PESSOA "
        "JOIN ROTAS ON ID_CODIGO_ROT = ID_CODIGO_ROT_PES JOIN EQUIPAMENTO_ROTAS ON ID_CODIGO_ROT_EQR = ID_CODIGO_ROT "
        "AND CD_STATUS_EQR = 'ATIVO' JOIN EQUIPAMENTOS ON ID_CODIGO_EQP = ID_CODIGO_EQP_EQR AND IC_HABILITADO_EQP = "
        "'True' JOIN EQUIPAMENTO_TIPOS ON ID_CODIGO_EQT = ID_CODIGO_EQT_EQP WHERE ID_CODIGO_EQP = ? AND "
        "CD_STATUS_PES = 'ATIVO' AND DT_VALIDADE_DE_PES <= NOW() AND DT_VALIDADE_ATE_PES >= NOW() "
        "ORDER BY ID_CODIGO_PES");
    if (!q.exec(sql, {m_idEquip})) {
        falhaBanco(QStringLiteral("Jdtr%$"), sql, QString());
        fecharPedido(QStringLiteral("ATIVO"), QStringLiteral("N"));
        return false;
    }
    m_linhas = q.rows();
    m_linha = 0;
    m_progresso = 0;
    showStatus(kLinha);
    showStatus(QStringLiteral("// Atualização TOTAL iniciada"));
    showStatus(kLinha);
    if (m_linhas.isEmpty())
        showStatus(QStringLiteral("Nada para Atualizar"));
    emit progressoMudou(0, int(m_linhas.size()));
    if (!Request_Equip_Inf(m_idEquip)) {
        showStatus(QStringLiteral("Erro na atualização Total do Equipamento ") + m_idEquip + QStringLiteral("!"));
        showStatus(QStringLiteral("Nada para Atualizar"));
        fecharPedido(QStringLiteral("ATIVO"), QStringLiteral("N"));
        fecharEm(m_iv.fecharTotalMs);
        return false;
    }
    // With nobody entitled the controller is still emptied, so that it holds what it should.
    deviceInfoEm(m_iv.solicitacaoMs);
    return true;
}

bool CargaBravas::Ativar_Proxima_Atualizacao_Total()
{
    ++m_linha;
    if (m_linha >= m_linhas.size())
        TimeOutComando(0);
    ++m_progresso;
    emit progressoMudou(m_progresso, int(m_linhas.size()));
    return m_linha < m_linhas.size();
}

// ---- Requests and answers ------------------------------------------------------------

void CargaBravas::adicionarPessoaAtual()
{
    const QByteArray corpo = m_dados->Adicionar_Pessoa(atual("ID_CODIGO_PES"), atual("NM_PESSOA_PES"), m_pastaFotos);
    TimeOutComando(m_iv.comandoMs);
    Executar_Solicitacao_BR(BravasPath::User, corpo, "POST", BravasClient::Tipo::Json, BravasPasso::AddFace);
}

void CargaBravas::sincronizar(int passo)
{
    TimeOutComando(m_iv.comandoMs);
    emit ocupado(true);
    Executar_Solicitacao_BR(BravasPath::Biometric, BravasCorpo::sincronizar(), "POST", BravasClient::Tipo::Json, passo);
}

void CargaBravas::fecharPedido(const QString &status, const QString &tipo)
{
    if (!m_pedidoMarcado)
        return;
    m_dm->Validacao_Finalizar_Exec_ATUALIZACAO_GERAL(m_idEquip, status, tipo);
    m_pedidoMarcado = false;
}

void CargaBravas::HttpCliRequestDone(const RespostaHttp &r)
{
    TimeOutComando(0);
    progresso_();
    if (r.erroTransporte) {
        showStatus(QStringLiteral("Post falhou com o erro #") + QString::number(r.codigoErro));
        showStatus(QStringLiteral("Erro ao enviar a requisição: ") + r.textoErro);
        fecharEm(m_iv.fecharLongoMs);
        if (m_fase == QLatin1String("TOTAL") || m_fase == QLatin1String("HORARIO"))
            fecharPedido(QStringLiteral("ATIVO"), QStringLiteral("N"));
        if (m_fase == QLatin1String("PESSOA") && m_linha < m_linhas.size())
            Ativar_Proxima_Atualizacao_Pessoa();
        return;
    }
    showStatus(QStringLiteral("Post Return Code : ") + QString::number(r.status) + QLatin1Char(' ') + r.razao);
    if (r.status != 200) {
        logar(QStringLiteral("gDFEr4"),
              QStringLiteral("Command -> Erro = ") + QString::number(r.status) + QStringLiteral(" - ")
                  + QString::fromUtf8(m_cmdAnt.left(2000)),
              true, true);
        if (r.status == 500)
            emit erroServidor();
        if (r.status == 400) {
            if (r.passo == BravasPasso::AddFace)
                Gravar_Foto_Recusada(atual("ID_CODIGO_PES"));
            if (m_fase == QLatin1String("TOTAL")) {
                if (Ativar_Proxima_Atualizacao_Total()) {
                    deviceInfoEm(m_iv.solicitacaoMs);
                    return;
                }
            } else if (m_fase == QLatin1String("HORARIO")) {
                fecharPedido(QStringLiteral("ATIVO"), QStringLiteral("N"));
                fecharEm(m_iv.fecharCurtoMs);
                return;
            }
        }
        showStatus(QStringLiteral("Post falhou!!!"));
        if (r.json() && !r.corpo.isEmpty())
            showStatus(QStringLiteral("Erro BRIndex : ") + QString::number(r.passo) + QLatin1Char(' ')
                       + QString::fromUtf8(r.corpo));
        showStatus(QStringLiteral("Erro ao enviar a requisição: ") + QString::number(r.status) + QLatin1Char(' ') + r.razao);
        // The step ends by its command time-out.
        TimeOutComando(m_iv.comandoMs);
        return;
    }
    if (r.corpo.trimmed().isEmpty()) {
        TimeOutComando(m_iv.comandoMs);
        return;
    }
    respostaOk(r);
}

void CargaBravas::respostaOk(const RespostaHttp &r)
{
    showStatus(QStringLiteral("Post was OK. Response was:"));
    showStatus(QString::fromUtf8(r.corpo));
    int passo = r.passo;
    if (m_fase == QLatin1String("TOTAL")) {
        if (m_primVez)
            m_primVez = false;
        else if (passo == BravasPasso::GetSession || passo == BravasPasso::DelAllUser)
            passo = BravasPasso::AddTotalUser;
    }
    if (m_fase == QLatin1String("SETUP_BR")) {
        if (passo == BravasPasso::GetSession) {
            emit limparMemo();
            showStatus(QStringLiteral("SETUP_BR---->>> BR_GETSESSION"));
            TimeOutComando(m_iv.comandoMs);
            Executar_Solicitacao_BR(BravasPath::Clock, BravasCorpo::relogio(QDateTime::currentDateTime()), "POST",
                                    BravasClient::Tipo::Xml, BravasPasso::DataHora);
        } else if (passo == BravasPasso::DataHora) {
            showStatus(QStringLiteral("SETUP_BR ---->>> BR_DATAHORA"));
            Ativar_Proxima_Atualizacao_SetUP();
        }
    } else if (m_fase == QLatin1String("PESSOA")) {
        if (passo == BravasPasso::GetSession) {
            emit limparMemo();
            showStatus(QStringLiteral("PESSOA ---->>> BR_GETSESSION"));
            TimeOutComando(m_iv.comandoMs);
            Executar_Solicitacao_BR(BravasPath::User, BravasCorpo::apagarUsuario(atual("ID_CODIGO_PES")), "POST",
                                    BravasClient::Tipo::Json, BravasPasso::DelUser);
        } else if (passo == BravasPasso::DelUser) {
            showStatus(QStringLiteral("PESSOA ---->>> BR_DELUSER"));
            showStatus(QStringLiteral("Atualizando -->> ") + atual("NM_PESSOA_PES"));
            Atualizar_DISTRIBUICAO_DISP_EQUIP(QStringLiteral("E"));
            m_tmEspera.start();
        } else if (passo == BravasPasso::AddFace) {
            showStatus(QStringLiteral("PESSOA ---->>> BR_ADDFACE"));
            Atualizar_DISTRIBUICAO_DISP_EQUIP(QStringLiteral("I"));
            // A person load leaves the reload requests to the full loads.
            if (!Ativar_Proxima_Atualizacao_Pessoa())
                sincronizar(BravasPasso::SyncPessoa);
        } else if (passo == BravasPasso::SyncPessoa) {
            showStatus(QStringLiteral(
                "PESSOA ---->>> BR_SYNC EXECUTADO COM SUCESSO AGORA EXECUTAR PROXIMA BR_SYNC_PESSOA"));
            if (statusBiometria(r.corpo) == QLatin1String("Idle"))
                Encerrar_Atualizacao();
            else
                m_tmStatus.start();
        }
    } else if (m_fase == QLatin1String("TOTAL")) {
        if (passo == BravasPasso::GetSession) {
            showStatus(QStringLiteral("TOTAL ---->>> BR_GETSESSION"));
            TimeOutComando(m_iv.comandoMs);
            Executar_Solicitacao_BR(BravasPath::User, BravasCorpo::apagarTodos(), "POST", BravasClient::Tipo::Json,
                                    BravasPasso::DelAllUser);
        } else if (passo == BravasPasso::AddTotalUser) {
            showStatus(QStringLiteral("TOTAL ---->>> BR_DELALLUSER"));
            if (m_linha >= m_linhas.size()) {
                // Nobody is entitled: the controller is empty, as it should be.
                fecharPedido(QStringLiteral("INATIVO"), QStringLiteral("F"));
                sincronizar(BravasPasso::SyncTotal);
                return;
            }
            showStatus(QStringLiteral("Atualizando -->> ") + atual("NM_PESSOA_PES"));
            m_dm->Validacao_Limpar_DISTRIBUICAO_DISP_EQUIP(QLatin1String(kPrograma), m_idEquip);
            m_tmEspera.start();
        } else if (passo == BravasPasso::AddFace) {
            showStatus(QStringLiteral("TOTAL ---->>> BR_ADDFACE EXECUTADO COM SUCESSO AGORA EXECUTAR PROXIMA "
                                      "EXECUÇÃO OU BR_SYNC"));
            if (Ativar_Proxima_Atualizacao_Total()) {
                deviceInfoEm(m_iv.solicitacaoMs);
            } else {
                fecharPedido(QStringLiteral("INATIVO"), QStringLiteral("F"));
                sincronizar(BravasPasso::SyncTotal);
            }
        } else if (passo == BravasPasso::SyncTotal) {
            showStatus(QStringLiteral(
                "TOTAL ---->>> BR_SYNC EXECUTADO COM SUCESSO AGORA EXECUTAR PROXIMA BR_SYNC_TOTAL"));
            if (statusBiometria(r.corpo) == QLatin1String("Idle"))
                Encerrar_Atualizacao();
            else
                m_tmStatus.start();
        }
    } else if (m_fase == QLatin1String("HORARIO")) {
        if (passo == BravasPasso::GetSession) {
            emit limparMemo();
            showStatus(QStringLiteral("HORARIO---->>> BR_GETSESSION"));
            QByteArray corpo;
            if (m_tipoAtualizacao == BravasPasso::DelHorario) {
                const QSqlRecord &h = m_horarios[m_horario];
                corpo = BravasCorpo::apagarGrupo(h.value(QStringLiteral("DS_HORARIO_HOR")).toString(),
                                                 h.value(QStringLiteral("ID_CODIGO_HOR")).toString());
            } else {
                corpo = CargaBravasDados::Criar_Plano_Horario(m_janelas, &m_janela);
            }
            emit status(QString::fromUtf8(corpo), false);
            TimeOutComando(m_iv.comandoMs);
            Executar_Solicitacao_BR(BravasPath::Group, corpo, "POST", BravasClient::Tipo::Json, m_tipoAtualizacao);
        } else if (passo == BravasPasso::DelHorario) {
            showStatus(QStringLiteral("HORARIO---->>> BR_DELHORARIO"));
            Ativar_Proxima_Atualizacao_DEL_HORARIOS();
        } else if (passo == BravasPasso::AddHorario) {
            showStatus(QStringLiteral("HORARIO---->>> BR_ADDHORARIO"));
            Ativar_Proxima_Atualizacao_ADD_HORARIOS();
        }
    }
}

void CargaBravas::Atualizar_DISTRIBUICAO_DISP_EQUIP(const QString &tipo)
{
    const bool exclusao = tipo == QLatin1String("E");
    if (atual(exclusao ? "IC_EXCLUSAO_DDE" : "IC_INCLUSAO_DDE") != QLatin1String("S"))
        return;
    SqlQuery q(m_db);
    const QString sql = exclusao ? QStringLiteral("UPDATE DISTRIBUICAO_DISP_EQUIP SET IC_EXCLUSAO_DDE = 'N', "
                                                  "TS_EXCLUSAO_DDE = NOW(), CD_STATUS_DDE = 'INATIVO' WHERE ID_CODIGO_DDE = ?")
                                 : QStringLiteral("UPDATE DISTRIBUICAO_DISP_EQUIP SET IC_INCLUSAO_DDE = 'N', "
                                                  "TS_INCLUSAO_DDE = NOW(), CD_STATUS_DDE = 'INATIVO' WHERE ID_CODIGO_DDE = ?");
    if (!q.exec(sql, {atual("ID_CODIGO_DDE")}))
        logar(exclusao ? QStringLiteral("BsdE#@") : QStringLiteral("<>LKU&"), QStringLiteral("Erro Sql ") + sql, true, true);
}

void CargaBravas::Gravar_Foto_Recusada(const QString &pessoa)
{
    SqlQuery q(m_db);
    const QString sql = QStringLiteral("UPDATE DISPOSITIVOS SET IC_RECUSADO_DSP = 'S' WHERE ID_CODIGO_PES_DSP = ? AND "
                                       "ID_CODIGO_DPT_DSP = 2 AND CD_STATUS_DSP = 'ATIVO'");
    if (!q.exec(sql, {pessoa}))
        logar(QStringLiteral("Gf*9&$"), QStringLiteral("Erro Sql ") + sql, true, true);
}

// ---- Time-outs and end -----------------------------------------------------------------

void CargaBravas::TimeOutComando(int ms)
{
    if (ms <= 0)
        m_timerComando.stop();
    else
        m_timerComando.start(ms);
}

void CargaBravas::timerComandoTimer()
{
    // The request in flight is dropped: its late answer belongs to nobody.
    m_cliente.abortar();
    m_tmEspera.stop();
    m_tmStatus.stop();
    showStatus(QStringLiteral("TIMEOUT!"));
    logar(QStringLiteral("JHGR#@"),
          QStringLiteral("Time Out de Atualização ") + m_fase + QStringLiteral(" equipamento ") + m_nomePos
              + QStringLiteral("!"),
          false, false, true);
    if (m_fase == QLatin1String("TOTAL") || m_fase == QLatin1String("HORARIO")) {
        emit ocupado(false);
        fecharPedido(QStringLiteral("ATIVO"), QStringLiteral("N"));
        fecharEm(m_iv.fecharTotalMs);
        return;
    }
    if (m_fase == QLatin1String("PESSOA") && m_linha < m_linhas.size()) {
        fecharEm(m_iv.fecharLongoMs);
        Ativar_Proxima_Atualizacao_Pessoa();
        return;
    }
    fecharEm(m_fase == QLatin1String("PESSOA") ? m_iv.fecharTotalMs : m_iv.fecharLongoMs);
}

void CargaBravas::Encerrar_Atualizacao()
{
    TimeOutComando(0);
    emit ocupado(false);
    fecharPedido(QStringLiteral("INATIVO"), QStringLiteral("F"));
    fecharEm(m_iv.fecharCurtoMs);
    showStatus(QStringLiteral("TOTAL ---->>> FINALIZANDO"));
}

void CargaBravas::fecharEm(int ms)
{
    // Armed again with the same delay it keeps running; another delay starts it anew.
    if (m_tmFechar.isActive() && m_tmFechar.interval() == ms)
        return;
    m_tmFechar.start(ms);
}

void CargaBravas::tmVigiaTimer()
{
    if (!m_encerra)
        return;
    logar(QStringLiteral("VigBrv"),
          QStringLiteral("Carga Bravas ") + m_fase + QStringLiteral(" sem progresso, encerrada (equipamento ")
              + m_nomePos + QStringLiteral(")"),
          true, true);
    m_cliente.abortar();
    fecharPedido(QStringLiteral("ATIVO"), QStringLiteral("N"));
    emit encerrar();
}

} // namespace velmor::bravas
