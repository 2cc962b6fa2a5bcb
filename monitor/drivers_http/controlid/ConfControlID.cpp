#include "ConfControlID.h"

#include "CTRL_ControlID.h"
#include "ControlIdCodec.h"
#include "ControlIdTasks.h"
#include "Db.h"
#include "GravaLog.h"
#include "JsonEntrada.h"
#include "Mensagem.h"
#include "OnLineState.h"
#include "SenhasParametros.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTime>
#include <QVBoxLayout>

namespace velmor::controlid {

namespace {
const QString kPrograma = QStringLiteral("Conf_F_ControlID");

enum Passo : int {
    Login = 0,
    Info = 23,
    DeviceId = 45,
    Monitor = 5,
    Uhf = 46,
    LerLogs = 24,
    ApagarLogs = 47,
    LerDisp = 56,
    ApagarDisp = 57,
    ModoOnLine = 58,
    AtivaIdLocal = 60,
    DesativaIdLocal = 61,
    PegaConfig = 62,
    IncluirDisp = 67,
    RegistraServidor = 68,
};

QByteArray dump(const Json &j)
{
    return QByteArray::fromStdString(j.dump());
}

bool digitos(const QString &s)
{
    if (s.isEmpty() || s.size() > 18)
        return false;
    for (QChar c : s)
        if (!c.isDigit())
            return false;
    return true;
}

// A number typed in the parameters as text: 0 when it is none.
QString inteiroOuZero(const QString &s)
{
    bool ok = false;
    const qint64 n = s.trimmed().toLongLong(&ok);
    return QString::number(ok ? n : 0);
}

// The sections asked for and the names of each; a section's last column says for which types.
struct Secao {
    const char *nome;
    QStringList valores;
};
const QList<Secao> &secoes()
{
    static const QList<Secao> s = {
        {"general",
         {"online", "beep_enabled", "bell_enabled", "bell_relay", "local_identification", "exception_mode", "language",
          "daylight_savings_time_start", "daylight_savings_time_end", "auto_reboot"}},
        {"mifare", {"byte_order"}},
        {"sec_box", {"out_mode"}},
        {"alarm", {"siren_enabled", "siren_relay"}},
        {"identifier", {"verbose_logging", "log_type", "multi_factor_authentication"}},
        {"bio_id", {"similarity_threshold_1ton"}},
        {"online_client", {"server_id", "extract_template", "max_request_attempts"}},
        {"bio_module", {"var_min"}},
        {"monitor", {"path", "hostname", "port", "request_timeout"}},
        {"push_server", {"push_request_timeout", "push_request_period", "push_remote_address"}},
        {"camera_overlay", {"vertical_crop", "zoom"}},
        {"face_id", {"max_identified_duration", "vehicle_mode", "mask_detection_enabled"}},
        {"pjsip",
         {"enabled", "server_ip", "server_port", "login", "password", "auto_answer_enabled", "auto_answer_delay",
          "auto_call_enabled", "auto_call_target", "mic_volume", "speaker_volume"}},
    };
    return s;
}

QStringList ordemSecoes(const QString &tipo)
{
    const QStringList tipo9 = {"general", "mifare", "sec_box", "alarm", "identifier", "bio_id", "online_client", "bio_module",
                               "monitor"};
    if (tipo == QLatin1String("8"))
        return {"general", "mifare",  "sec_box",     "alarm",          "identifier", "online_client",
                "monitor", "push_server", "camera_overlay", "face_id",    "pjsip"};
    if (tipo == QLatin1String("9"))
        return tipo9;
    if (tipo == QLatin1String("10") || tipo == QLatin1String("12"))
        return tipo9 + QStringList{"push_server"};
    return {};
}

// Masks, in place, every member that holds a secret.
void mascarar(Json &j)
{
    if (j.is_array()) {
        for (Json &e : j)
            mascarar(e);
        return;
    }
    if (!j.is_object())
        return;
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() == "session" && it.value().is_string())
            it.value() = mascararSessao(QString::fromStdString(it.value().get<std::string>())).toStdString();
        else if (it.key() == "password")
            it.value() = "****";
        else
            mascarar(it.value());
    }
}
} // namespace

// ---- The logic ------------------------------------------------------------------------------

ConfControlIdMaquina::ConfControlIdMaquina(const QSqlDatabase &db, ControlIdTasks *tarefas, QObject *parent)
    : ConfControlIdMaquina(db, tarefas, Prazos{}, parent)
{
}

ConfControlIdMaquina::ConfControlIdMaquina(const QSqlDatabase &db, ControlIdTasks *tarefas, const Prazos &prazos,
                                           QObject *parent)
    : QObject(parent), m_db(db), m_tarefas(tarefas), m_prazos(prazos)
{
    senhaWeb = [db] { return lerSenhaParametro(db, SenhaPar::WebEquip); };
    m_timerComando.setSingleShot(true);
    connect(&m_timerComando, &QTimer::timeout, this, &ConfControlIdMaquina::timerComandoTimer);
    connect(&m_http, &ControlIdSession::requestDone, this, &ConfControlIdMaquina::HttpCliRequestDone);
}

void ConfControlIdMaquina::gravar(const QString &local, const QString &texto)
{
    gravarLogPrograma(kPrograma, local, texto, false, false, true, false);
}

void ConfControlIdMaquina::erroSql(const QString &sql)
{
    ShowMessage(QStringLiteral("Erro Sql\r") + sql);
}

bool ConfControlIdMaquina::Pegar_Parametros()
{
    SqlQuery q(m_db);
    const QString sql = QStringLiteral("SELECT * FROM PARAMETROS");
    if (!q.exec(sql) || !q.next()) {
        gravar(QStringLiteral("JnCC4E"), QStringLiteral("Sql Erro ") + sql);
        return false;
    }
    m_servidor = q.text(QStringLiteral("CD_IP_SERVIDOR_PAR")).trimmed();
    m_portaOff = q.text(QStringLiteral("CD_PORTA_HTTP_OFF_CTRLID_PAR"));
    m_portaOn = q.text(QStringLiteral("CD_PORTA_HTTP_ON_CTRLID_PAR"));
    m_requestTout = q.text(QStringLiteral("NR_REQUEST_TOUT_CTRLID_PAR"));
    m_usuario = q.text(QStringLiteral("CD_USUARIO_WEB_EQUIP_PAR"));
    emit parametrosLidos();
    return true;
}

void ConfControlIdMaquina::Monta_Equipamentos()
{
    m_eqp = {Equipamento{}};
    SqlQuery q(m_db);
    const QString sql = QStringLiteral(
        "SELECT ID_CODIGO_EQP, DS_EQUIPAMENTO_EQP, CD_IP_EQP, CD_PORTA_EQP, CD_CONTROL_ID_EQP, ID_CODIGO_EQT_EQP "
        "FROM EQUIPAMENTOS, EQUIPAMENTO_TIPOS WHERE ID_CODIGO_EQT = ID_CODIGO_EQT_EQP AND IC_HABILITADO_EQP = 'True' "
        "AND CD_STATUS_EQP = 'ATIVO' AND CD_IP_EQP <> '' AND CD_PORTA_EQP <> 0 AND CD_STATUS_EQT = 'ATIVO' "
        "AND ID_CODIGO_CTL_EQT IN (3, 8)");
    if (!q.exec(sql)) {
        gravar(QStringLiteral("GteBBB"), QStringLiteral("Sql Erro ") + sql);
    } else {
        while (q.next())
            m_eqp.append(Equipamento{q.text(0), q.text(5), q.text(2).trimmed(), q.text(3), q.text(4), q.text(1)});
    }
    emit listaMontada();
}

// ---- Requests ---------------------------------------------------------------------------

bool ConfControlIdMaquina::httpPost(int passo, const QString &path, const QByteArray &corpo, int segundos, bool comSessao)
{
    if (!m_http.httpPost(passo, path, corpo, comSessao))
        return false;   // one request at a time: this one is dropped
    TimeOutComando(segundos);
    return true;
}

void ConfControlIdMaquina::TimeOutComando(int segundos)
{
    m_timerComando.stop();
    if (segundos > 0)
        m_timerComando.start(segundos * 1000);
}

void ConfControlIdMaquina::timerComandoTimer()
{
    m_timerComando.stop();
    m_http.abortar();
    emit status(QStringLiteral("TIMEOUT!"));
    emit cadeiaTerminou();
}

void ConfControlIdMaquina::Iniciar_Sessao(int k)
{
    m_http.definirEquipamento(m_eqp[k].ip, m_eqp[k].porta);
    Pegar_Parametros();
    emit status(QStringLiteral("Iniciando sessão..."));
    // The login waits as long as the loaders' client does: a terminal that never answers
    // must not hold the window's only request for ever.
    httpPost(Login, QStringLiteral("login.fcgi"), ControlIdCorpo::login(m_usuario, senhaWeb ? senhaWeb() : QString()),
             m_prazos.login, false);
}

void ConfControlIdMaquina::atualizarEquipamento(int k)
{
    if (m_http.ocupado())
        return;   // a chain is running: the press changes nothing of it
    emit limparStatus();
    m_proxRotina = QStringLiteral("INFOEQPTO");
    m_auxEqptoChecked = k;
    if (k <= 0 || k > auxRecCountEqpto()) {
        ShowMessage(QStringLiteral("Escolha um equipamento antes!"));
        return;
    }
    Iniciar_Sessao(k);
}

void ConfControlIdMaquina::Valida_Device_Checked(const QString &rotina, int k)
{
    if (m_http.ocupado())
        return;
    m_proxRotina = rotina;
    emit limparResposta();
    m_auxEqptoChecked = k;
    if (k <= 0 || k > auxRecCountEqpto()) {
        ShowMessage(QStringLiteral("Nenhum equipamento foi escolhido"));
        return;
    }
    Iniciar_Sessao(k);
}

QString ConfControlIdMaquina::paraStatus(const QByteArray &corpo)
{
    Json j = lerJsonExterno(corpo.constData(), corpo.constData() + corpo.size());
    if (j.is_discarded())
        return QString::fromUtf8(corpo);
    if (!j.is_object() && !j.is_array())
        return QString::fromUtf8(corpo);
    mascarar(j);
    return QString::fromStdString(j.dump());
}

void ConfControlIdMaquina::HttpCliRequestDone(const ControlIdResposta &r)
{
    if (r.erroTransporte) {
        m_timerComando.stop();
        emit status(QStringLiteral("Post falhou com o erro #%1").arg(r.codigoErro));
        ShowMessage(QStringLiteral("Erro de Comando!"));
        emit cadeiaTerminou();
        return;
    }
    emit status(QStringLiteral("Post Return Code : %1 %2").arg(r.status).arg(r.razao));
    if (r.status == 200) {
        if (r.corpo.isEmpty())
            return;   // the command time-out ends the chain
        emit status(QStringLiteral("Post was OK. Response was:"));
        emit status(paraStatus(r.corpo));
        if (!r.json())
            return;
        if (!passo(r))
            emit cadeiaTerminou();
        return;
    }
    emit paginaGeral();
    if (r.status == 500)
        emit fundoVermelho();
    m_timerComando.stop();
    emit status(QStringLiteral("Post falhou!!!"));
    if (r.json() && !r.corpo.isEmpty())
        emit status(paraStatus(r.corpo));
    emit cadeiaTerminou();
}

// The step table. True when the chain goes on (a request sent, or the time-out still to come).
bool ConfControlIdMaquina::passo(const ControlIdResposta &r)
{
    const QByteArray corpo = r.corpo.trimmed();
    const bool vazio = corpo == "{}";
    const Json j = objeto(corpo);
    switch (r.passo) {
    case Login: {
        m_timerComando.stop();
        m_http.cidSession = ControlIdSession::sessaoDaResposta(r);
        emit sessao(mascararSessao(m_http.cidSession));
        if (m_proxRotina == QLatin1String("INFOEQPTO")) {
            Solicitar_Info_Eqpto();
        } else {
            acaoOnLine();
        }
        return m_http.ocupado();
    }
    case Info: {
        m_timerComando.stop();
        m_serial = texto(j, "serial");
        emit serial(m_serial);
        emit status(QStringLiteral("OK"));
        // The terminal gives its own device id here; the devices entry named after the serial
        // is looked up only when it does not (a terminal names that entry as it likes).
        const QString id = texto(j, "device_id");
        if (!digitos(id)) {
            Solicitar_Device_ID();
            return m_http.ocupado();
        }
        m_deviceId = id;
        emit deviceId(m_deviceId);
        Atualizar_Server_Monitor();
        return m_http.ocupado();
    }
    case DeviceId: {
        m_timerComando.stop();
        // The device id goes into the database: only the id of the first entry, and only digits.
        m_deviceId.clear();
        if (j.is_object() && !j.empty() && j.begin().key() == "devices" && j["devices"].is_array()
            && !j["devices"].empty() && j["devices"][0].is_object()) {
            const QString id = texto(j["devices"][0], "id");
            if (digitos(id))
                m_deviceId = id;
        }
        emit deviceId(m_deviceId);
        if (m_deviceId.isEmpty()) {
            emit status(QStringLiteral("Dispositivo do serial ") + m_serial + QStringLiteral(" não encontrado no equipamento!"));
            return false;
        }
        emit status(QStringLiteral("OK"));
        Atualizar_Server_Monitor();
        return m_http.ocupado();
    }
    case Monitor:
        if (!vazio) {
            emit status(QStringLiteral("ERRO! ATUALIZAÇÃO MONITOR OFF LINE!"));
            return true;
        }
        m_timerComando.stop();
        emit status(QStringLiteral("MONITOR OFF LINE EQPTO OK"));
        Atualizando_Equipamento();
        return m_http.ocupado();
    case Uhf:
        if (!vazio) {
            emit status(QStringLiteral("ERRO! ATUALIZAÇÃO MONITOR OFF LINE time READ TAGs!"));
            return true;
        }
        Apagar_logs_Antigos();
        return m_http.ocupado();
    case LerLogs:
        m_timerComando.stop();
        logsLidos(r);
        return m_http.ocupado();
    case ApagarLogs:
        m_timerComando.stop();
        ShowMessage(QStringLiteral("Limpeza de ") + texto(j, "changes") + QStringLiteral(" eventos realizada com Sucesso!"));
        return false;
    case LerDisp:
        m_timerComando.stop();
        if (!vazio) {
            emit limparResposta();
            for (const QString &l : Quebra_Device(corpo))
                emit resposta(l);
        }
        return false;
    case ApagarDisp:
        m_timerComando.stop();
        if (!vazio) {
            emit status(QStringLiteral("DISPOSITIVOS APAGADOS EQPTO"));
            emit resposta(texto(j, "changes") + QStringLiteral(" DISPOSITIVOS APAGADOS EQPTO"));
        }
        return false;
    case IncluirDisp:
        if (vazio)
            return true;
        m_timerComando.stop();
        incluido(r);
        return m_http.ocupado();
    case RegistraServidor:
    case ModoOnLine:
    case AtivaIdLocal:
    case DesativaIdLocal: {
        m_timerComando.stop();
        if (!vazio)
            return false;
        QString texto;
        if (r.passo == RegistraServidor) {
            emit status(QStringLiteral("REGISTRADO SERVER ON LINE - EQPTO"));
            emit resposta(QStringLiteral("REGISTRADO SERVER ON LINE"));
            return false;
        }
        if (r.passo == ModoOnLine)
            texto = m_proxRotina == QLatin1String("ATIVAMODOOL") ? QStringLiteral("ON LINE ATIVADO")
                                                                   : QStringLiteral("ON LINE DESATIVADO");
        else
            texto = r.passo == AtivaIdLocal ? QStringLiteral("IDENTIFICAÇÃO LOCAL ATIVADA")
                                            : QStringLiteral("IDENTIFICAÇÃO LOCAL DESATIVADA");
        emit status(texto);
        emit resposta(texto);
        return false;
    }
    case PegaConfig:
        m_timerComando.stop();
        if (!vazio) {
            emit limparResposta();
            for (const QString &l : Quebra_Configuracao(corpo, m_eqp.value(m_auxEqptoChecked).tipo))
                emit resposta(l);
        }
        return false;
    default:
        return false;
    }
}

// ---- The set-up chain -------------------------------------------------------------------

void ConfControlIdMaquina::Solicitar_Info_Eqpto()
{
    if (m_http.cidSession.isEmpty())
        return;
    httpPost(Info, QStringLiteral("system_information.fcgi"), QByteArray(), m_prazos.comando, true);
}

void ConfControlIdMaquina::Solicitar_Device_ID()
{
    if (m_serial.isEmpty())
        return;
    Json j;
    j["object"] = "devices";
    j["where"]["devices"]["name"] = m_serial.toStdString();
    httpPost(DeviceId, QStringLiteral("load_objects.fcgi"), dump(j), m_prazos.comando, true);
}

void ConfControlIdMaquina::Atualizar_Server_Monitor()
{
    Json j;
    Json &m = j["monitor"];
    m["request_timeout"] = inteiroOuZero(m_requestTout).toStdString();
    m["hostname"] = m_servidor.toStdString();
    m["port"] = inteiroOuZero(m_portaOff).toStdString();
    m["path"] = "api/notification";
    httpPost(Monitor, QStringLiteral("set_configuration.fcgi"), dump(j), m_prazos.comando, true);
}

void ConfControlIdMaquina::Atualizando_Equipamento()
{
    const QString ip = m_http.cidIp;
    SqlQuery q(m_db);
    const QString sql = QStringLiteral(
        "SELECT CD_IP_EQP, ID_CODIGO_EQT_EQP, NR_INTER_ENTR_LEIT_MSM_TAG_EQP, NR_INTER_ENTR_LEIT_TAG_DIF_EQP "
        "FROM EQUIPAMENTOS WHERE CD_IP_EQP = ?");
    if (!q.exec(sql, {ip})) {
        erroSql(sql);
        return;
    }
    const int n = q.countRows();
    if (n > 1) {
        ShowMessage(QStringLiteral("Existem %1 equipamentos com o mesmo IP %2").arg(n).arg(ip));
        return;
    }
    QString tipo, mesma = QStringLiteral("0"), diferente = QStringLiteral("0");
    if (q.next()) {
        tipo = q.text(1);
        bool ok1 = false, ok2 = false;
        const qint64 a = q.text(2).trimmed().toLongLong(&ok1), b = q.text(3).trimmed().toLongLong(&ok2);
        if (ok1 && ok2) {
            mesma = QString::number(a * 1000);
            diferente = QString::number(b * 1000);
        } else {
            mesma = QStringLiteral("3000");
            diferente = QStringLiteral("100");
            gravar(QStringLiteral("Gty&8("), QStringLiteral("Tempos de mesma Leitura e Leitura Diferente Inválidos!"));
        }
    }
    SqlQuery u(m_db);
    const QString upd = QStringLiteral("UPDATE EQUIPAMENTOS SET CD_CONTROL_ID_EQP = ? WHERE CD_IP_EQP = ?");
    if (!u.exec(upd, {m_deviceId.toLongLong(), ip})) {
        erroSql(upd);
        return;
    }
    if (tipo == QLatin1String("10"))
        Set_Time_Read_Tag(mesma, diferente);
    else
        Apagar_logs_Antigos();
}

void ConfControlIdMaquina::Set_Time_Read_Tag(const QString &mesma, const QString &diferente)
{
    if (m_serial.isEmpty())
        return;
    Json j;
    j["uhf"]["read_interval"] = mesma.toStdString();
    j["uhf"]["read_interval_diff_tags"] = diferente.toStdString();
    httpPost(Uhf, QStringLiteral("set_configuration.fcgi"), dump(j), m_prazos.comando, true);
}

// The stored access logs are filed as the extraction files them before any is deleted, and
// only what was filed is deleted: a log the monitor has not taken stays on the terminal.
void ConfControlIdMaquina::Apagar_logs_Antigos()
{
    emit status(QStringLiteral("Apagando Logs Antigos!"));
    m_ultimoLido = m_ultimoArquivado = 0;
    m_logsCompletos = true;
    if (!m_tarefas) {
        emit status(QStringLiteral("Logs mantidos no equipamento: sem o driver para arquivá-los"));
        return;
    }
    lerLogs();
}

void ConfControlIdMaquina::lerLogs()
{
    httpPost(LerLogs, QStringLiteral("load_objects.fcgi"),
             corpoCarregarLogs(QStringLiteral("access_logs"), m_ultimoLido, m_prazos.paginaLogs), m_prazos.comando, true);
}

void ConfControlIdMaquina::logsLidos(const ControlIdResposta &r)
{
    const Json j = r.objeto();
    if (!j.is_object() || !j.contains("access_logs") || !j["access_logs"].is_array()) {
        emit status(QStringLiteral("Resposta de logs inválida: nada apagado"));
        return;
    }
    const Json &lista = j["access_logs"];
    if (!lista.empty() && m_tarefas) {
        const ControlIdTasks::Arquivamento a = m_tarefas->arquivarAcessos(lista);
        m_ultimoArquivado = qMax(m_ultimoArquivado, a.ultimoArquivado);
        m_logsCompletos = a.completo;
        const qint64 lido = a.ultimoLido;
        emit status(QStringLiteral("Logs lidos: %1").arg(lista.size()));
        if (a.completo && int(lista.size()) >= m_prazos.paginaLogs && lido > m_ultimoLido) {
            m_ultimoLido = lido;
            lerLogs();
            return;
        }
    }
    if (m_ultimoArquivado <= 0) {
        ShowMessage(QStringLiteral("Limpeza de 0 eventos realizada com Sucesso!"));
        return;
    }
    httpPost(ApagarLogs, QStringLiteral("destroy_objects.fcgi"),
             corpoApagarLogs(QStringLiteral("access_logs"), m_ultimoArquivado), m_prazos.apagarLogs, true);
}

// ---- The on-line page -------------------------------------------------------------------

void ConfControlIdMaquina::acaoOnLine()
{
    const QString &r = m_proxRotina;
    const int t = m_prazos.comando;
    const QString set = QStringLiteral("set_configuration.fcgi");
    auto geral = [](const char *nome, const char *valor) {
        Json j;
        j["general"][nome] = valor;
        return dump(j);
    };
    if (r == QLatin1String("LERDISPADIC")) {
        httpPost(LerDisp, QStringLiteral("load_objects.fcgi"), ControlIdCorpo::lerObjetos(QStringLiteral("devices")), t, true);
    } else if (r == QLatin1String("APAGADISPADIC")) {
        if (AskYesNo(QStringLiteral("Confirma a exclusão do Dispositivo?")))
            httpPost(ApagarDisp, QStringLiteral("destroy_objects.fcgi"), ControlIdCorpo::lerObjetos(QStringLiteral("devices")),
                     t, true);
    } else if (r == QLatin1String("INCLUIRDISP")) {
        Incluir_Dispositivo();
    } else if (r == QLatin1String("ATIVASRVONLINE")) {
        Ativar_Server_ON_LINE();
    } else if (r == QLatin1String("ATIVAMODOOL")) {
        httpPost(ModoOnLine, set, geral("online", "1"), t, true);
    } else if (r == QLatin1String("DESATIVAMODOOL")) {
        httpPost(ModoOnLine, set, geral("online", "0"), t, true);
    } else if (r == QLatin1String("ATIVAIDLOCAL")) {
        httpPost(AtivaIdLocal, set, geral("local_identification", "1"), t, true);
    } else if (r == QLatin1String("DESATIVAIDLOCAL")) {
        httpPost(DesativaIdLocal, set, geral("local_identification", "0"), t, true);
    } else if (r == QLatin1String("PEGACONFIG")) {
        const QByteArray corpo = corpoConfiguracao(m_eqp.value(m_auxEqptoChecked).tipo);
        if (!corpo.isEmpty())
            httpPost(PegaConfig, QStringLiteral("get_configuration.fcgi"), corpo, t, true);
    }
}

void ConfControlIdMaquina::Incluir_Dispositivo()
{
    if (!AskYesNo(QStringLiteral("Confirma a inclusão do Dispositivo?")))
        return;
    Json v;
    v["name"] = "Sorvend Server";
    v["ip"] = (m_servidor + QLatin1Char(':') + m_portaOn).toStdString();
    v["public_key"] = "";
    httpPost(IncluirDisp, QStringLiteral("create_objects.fcgi"),
             ControlIdCorpo::criarObjetos(QStringLiteral("devices"), Json::array({v})), m_prazos.comando, true);
}

void ConfControlIdMaquina::incluido(const ControlIdResposta &r)
{
    const Json j = r.objeto();
    QString id;
    if (j.is_object() && j.contains("ids") && j["ids"].is_array() && !j["ids"].empty())
        id = QString::fromStdString(j["ids"][0].is_string() ? j["ids"][0].get<std::string>() : j["ids"][0].dump());
    if (!digitos(id)) {
        emit status(QStringLiteral("Identificador do dispositivo criado inválido!"));
        return;
    }
    if (Atualiza_Ativacao_Server_OnLine(id, m_eqp.value(m_auxEqptoChecked).id)) {
        emit status(QStringLiteral("Ativação Server ON-Line Atualizada!"));
        emit resposta(QStringLiteral("Ativação Server ON-Line Atualizada!"));
    }
    Registrando_Server_OnLine(id);
    emit status(QStringLiteral("DISPOSITIVO SERVER ON LINE CRIADO"));
    emit resposta(QStringLiteral("DISPOSITIVO SERVER ON LINE CRIADO"));
}

bool ConfControlIdMaquina::Atualiza_Ativacao_Server_OnLine(const QString &id, const QString &idEquipamento)
{
    SqlQuery q(m_db);
    const QString sql = QStringLiteral("UPDATE EQUIPAMENTOS SET CD_ATIVA_SER_OL_CTRLID_EQP = ? WHERE ID_CODIGO_EQP = ?");
    if (!q.exec(sql, {id.toLongLong(), idEquipamento})) {
        erroSql(sql);
        return false;
    }
    return true;
}

void ConfControlIdMaquina::Ativar_Server_ON_LINE()
{
    SqlQuery q(m_db);
    const QString sql = QStringLiteral("SELECT CD_ATIVA_SER_OL_CTRLID_EQP FROM EQUIPAMENTOS WHERE ID_CODIGO_EQP = ?");
    if (!q.exec(sql, {m_eqp.value(m_auxEqptoChecked).id})) {
        erroSql(sql);
        return;
    }
    if (!q.next()) {
        ShowMessage(QStringLiteral("Não foi localizado o equipamento!"));
        return;
    }
    const QString id = q.text(0).trimmed();
    if (id.isEmpty()) {
        ShowMessage(QStringLiteral("Crie um Dispositivo antes de tentar ativa-lo!"));
        return;
    }
    Registrando_Server_OnLine(id);
}

void ConfControlIdMaquina::Registrando_Server_OnLine(const QString &id)
{
    Json j;
    j["online_client"]["server_id"] = id.toStdString();
    httpPost(RegistraServidor, QStringLiteral("set_configuration.fcgi"), dump(j), m_prazos.comando, true);
}

QByteArray ConfControlIdMaquina::corpoConfiguracao(const QString &tipo)
{
    const QStringList ordem = ordemSecoes(tipo);
    if (ordem.isEmpty())
        return QByteArray();
    Json j = Json::object();
    for (const QString &nome : ordem)
        for (const Secao &s : secoes())
            if (nome == QLatin1String(s.nome)) {
                Json lista = Json::array();
                for (const QString &v : s.valores)
                    lista.push_back(v.toStdString());
                j[s.nome] = lista;
            }
    return dump(j);
}

QStringList ConfControlIdMaquina::Quebra_Device(const QByteArray &corpo)
{
    QStringList out;
    const Json j = objeto(corpo);
    if (!j.is_object() || j.size() != 1 || j.begin().key() != "devices" || !j["devices"].is_array())
        return out;
    for (const Json &d : j["devices"]) {
        if (!d.is_object())
            continue;
        for (const char *k : {"id", "name", "ip", "public_key"})
            out << texto(d, k);
        out << QStringLiteral("------------------------");
    }
    return out;
}

QStringList ConfControlIdMaquina::Quebra_Configuracao(const QByteArray &corpo, const QString &tipo)
{
    QStringList out;
    Json j = objeto(corpo);
    if (!j.is_object() || j.size() < 8 || j.size() > 11 || j.begin().key() != "general")
        return out;
    mascarar(j);
    const bool t8 = tipo == QLatin1String("8"), t9ou12 = tipo == QLatin1String("9") || tipo == QLatin1String("12");
    struct Bloco {
        const char *cabecalho, *secao;
        bool mostra;
    };
    const Bloco blocos[] = {
        {"------------- GENERAL --------------", "general", true},
        {"------------- mifare ---------------", "mifare", true},
        {"------------- sec_box --------------", "sec_box", true},
        {"-------------- alarm ---------------", "alarm", true},
        {"------------ identifier ------------", "identifier", true},
        {"-------------- bio_id --------------", "bio_id", t9ou12},
        {"---------- online_client -----------", "online_client", true},
        {"------------ bio_module ------------", "bio_module", t9ou12},
        {"-------------- monitor -------------", "monitor", true},
        {"----------- push_server ------------", "push_server", tipo != QLatin1String("9")},
    };
    for (const Bloco &b : blocos) {
        if (!b.mostra)
            continue;
        out << QLatin1String(b.cabecalho);
        const Json sec = j.contains(b.secao) && j[b.secao].is_object() ? j[b.secao] : Json::object();
        for (const Secao &s : secoes()) {
            if (QLatin1String(s.nome) != QLatin1String(b.secao))
                continue;
            for (const QString &nome : s.valores) {
                if (nome == QLatin1String("bell_enabled") && !t8)
                    continue;
                out << nome + QStringLiteral(" = ") + texto(sec, nome.toUtf8().constData());
            }
        }
    }
    return out;
}

// ---- The window -------------------------------------------------------------------------

TConf_F_ControlID::TConf_F_ControlID(VelmorControlID *driver, const QSqlDatabase &db, ControlIdTasks *tarefas,
                                     QWidget *parent)
    : QWidget(parent, Qt::Window), m_driver(driver), m_maq(new ConfControlIdMaquina(db, tarefas, this))
{
    setObjectName(QStringLiteral("Conf_F_ControlID"));
    setWindowTitle(QStringLiteral("Configurador Control ID"));
    resize(705, 459);
    if (QScreen *tela = QGuiApplication::primaryScreen())
        move(tela->geometry().center() - rect().center());

    auto *raiz = new QHBoxLayout(this);
    m_pagina = new QTabWidget(this);
    m_pagina->setObjectName(QStringLiteral("PageControl1"));
    raiz->addWidget(m_pagina, 3);

    auto campo = [this](const QString &nome) {
        auto *e = new QLineEdit(this);
        e->setObjectName(nome);
        e->setReadOnly(true);
        return e;
    };
    auto botao = [this](const QString &nome, const QString &texto) {
        auto *b = new QPushButton(texto, this);
        b->setObjectName(nome);
        return b;
    };

    // Page "Geral".
    auto *geral = new QWidget(m_pagina);
    auto *g = new QGridLayout(geral);
    m_edtSessao = campo(QStringLiteral("edtSessao"));
    m_edtSerial = campo(QStringLiteral("edtSerial"));
    m_edtDeviceID = campo(QStringLiteral("edtDeviceID"));
    m_edtServidorOff = campo(QStringLiteral("edtCD_IP_SERVIDOR_PAR_OFF"));
    m_edtPortaOff = campo(QStringLiteral("edtCD_PORTA_HTTP_OFF_CTRLID_PAR"));
    m_edtRequest = campo(QStringLiteral("edtNR_REQUEST_TOUT_CTRLID_PAR"));
    int linha = 0;
    for (const auto &[rotulo, e] : {std::pair{QStringLiteral("Sessão:"), m_edtSessao}, {QStringLiteral("Serial:"), m_edtSerial},
                                    {QStringLiteral("Device ID :"), m_edtDeviceID},
                                    {QStringLiteral("Servidor :"), m_edtServidorOff},
                                    {QStringLiteral("Porta :"), m_edtPortaOff},
                                    {QStringLiteral("Request  :"), m_edtRequest}}) {
        g->addWidget(new QLabel(rotulo, geral), linha, 0);
        g->addWidget(e, linha++, 1);
    }
    QPushButton *btnAtualizar = botao(QStringLiteral("btnAtualizarEquipamento"), QStringLiteral("Atualizar Eqpto"));
    QPushButton *btnLimparLogs = botao(QStringLiteral("btnLimparLogs"), QStringLiteral("Limpar Logs"));
    g->addWidget(btnAtualizar, linha, 0);
    g->addWidget(btnLimparLogs, linha++, 1);
    m_mStatus = new QPlainTextEdit(geral);
    m_mStatus->setObjectName(QStringLiteral("mStatus"));
    m_mStatus->setReadOnly(true);
    g->addWidget(m_mStatus, linha, 0, 1, 2);
    m_pagina->addTab(geral, QStringLiteral("Geral"));

    // Page "On Line Config".
    auto *online = new QWidget(m_pagina);
    auto *o = new QGridLayout(online);
    m_edtServidorOn = campo(QStringLiteral("edtCD_IP_SERVIDOR_PAR_ON"));
    m_edtPortaOn = campo(QStringLiteral("edtCD_PORTA_HTTP_ON_CTRLID_PAR"));
    m_edSessaoOnLine = campo(QStringLiteral("ed_Sessao_OnLine"));
    o->addWidget(new QLabel(QStringLiteral("Servidor :"), online), 0, 0);
    o->addWidget(m_edtServidorOn, 0, 1);
    o->addWidget(new QLabel(QStringLiteral("Porta :"), online), 1, 0);
    o->addWidget(m_edtPortaOn, 1, 1);
    o->addWidget(new QLabel(QStringLiteral("Sessão"), online), 2, 0);
    o->addWidget(m_edSessaoOnLine, 2, 1);
    auto *firewall = new QLabel(QStringLiteral("Verificar FireWall......"), online);
    firewall->setStyleSheet(QStringLiteral("color:red;font-weight:bold;"));
    o->addWidget(firewall, 3, 0, 1, 2);
    struct BotaoOnLine {
        const char *nome, *texto, *rotina;
    };
    const BotaoOnLine botoes[] = {
        {"btnLerDispAdicionados", "Ler Dispositivos Adicionados", "LERDISPADIC"},
        {"btnApagarDispAdicionados", "Apagar Dispositivos Adicionados", "APAGADISPADIC"},
        {"btnAdicionarDispAdicionados", "Adicionar Dispositivo", "INCLUIRDISP"},
        {"btnAtivarServerOnLine", "Ativar Server On-Line", "ATIVASRVONLINE"},
        // The two names are crossed with their captions; what a button does follows its caption.
        {"btnDesativarModoOnLine", "Ativar Modo On Line", "ATIVAMODOOL"},
        {"btnAtivaModoOnLine", "Desativar Modo On Line", "DESATIVAMODOOL"},
        {"btnAtivaIdentLocal", "Ativar Identificação Local", "ATIVAIDLOCAL"},
        {"btnDesativaIdentLocal", "Desativar Identificação Local", "DESATIVAIDLOCAL"},
        {"btnBuscarConfiguracoes", "Buscar Configurações", "PEGACONFIG"},
    };
    linha = 4;
    for (const BotaoOnLine &b : botoes) {
        QPushButton *p = botao(QLatin1String(b.nome), QString::fromUtf8(b.texto));
        const QString rotina = QLatin1String(b.rotina);
        connect(p, &QPushButton::clicked, this, [this, rotina] { m_maq->Valida_Device_Checked(rotina, NumFormCheck()); });
        o->addWidget(p, linha / 2, linha % 2);
        ++linha;
    }
    QPushButton *btnLimpar = botao(QStringLiteral("Button1"), QStringLiteral("Limpar"));
    o->addWidget(btnLimpar, linha / 2 + 1, 0);
    o->addWidget(new QLabel(QStringLiteral("Resposta de Configurações"), online), linha / 2 + 2, 0, 1, 2);
    m_mmResposta = new QPlainTextEdit(online);
    m_mmResposta->setObjectName(QStringLiteral("mmRespostaSol"));
    m_mmResposta->setReadOnly(true);
    o->addWidget(m_mmResposta, linha / 2 + 3, 0, 1, 2);
    m_pagina->addTab(online, QStringLiteral("On Line Config"));

    // The equipment list.
    auto *lado = new QVBoxLayout;
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("sbxPanel"));
    scroll->setWidgetResizable(true);
    m_sbxPanel = new QWidget(scroll);
    m_lista = new QVBoxLayout(m_sbxPanel);
    m_lista->setSpacing(1);
    m_lista->addStretch();
    scroll->setWidget(m_sbxPanel);
    lado->addWidget(scroll);
    QPushButton *btnMonta = botao(QStringLiteral("Button2"), QStringLiteral("Monta Eqpto"));
    lado->addWidget(btnMonta);
    raiz->addLayout(lado, 1);

    connect(btnAtualizar, &QPushButton::clicked, this, [this] { m_maq->atualizarEquipamento(NumFormCheck()); });
    connect(btnLimparLogs, &QPushButton::clicked, m_mStatus, &QPlainTextEdit::clear);
    connect(btnLimpar, &QPushButton::clicked, m_mmResposta, &QPlainTextEdit::clear);
    connect(btnMonta, &QPushButton::clicked, m_maq, &ConfControlIdMaquina::Monta_Equipamentos);

    connect(m_maq, &ConfControlIdMaquina::status, this, &TConf_F_ControlID::showStatus);
    connect(m_maq, &ConfControlIdMaquina::limparStatus, m_mStatus, &QPlainTextEdit::clear);
    connect(m_maq, &ConfControlIdMaquina::resposta, m_mmResposta, &QPlainTextEdit::appendPlainText);
    connect(m_maq, &ConfControlIdMaquina::limparResposta, m_mmResposta, &QPlainTextEdit::clear);
    connect(m_maq, &ConfControlIdMaquina::sessao, this, [this](const QString &s) {
        m_edtSessao->setText(s);
        m_edSessaoOnLine->setText(s);
    });
    connect(m_maq, &ConfControlIdMaquina::serial, m_edtSerial, &QLineEdit::setText);
    connect(m_maq, &ConfControlIdMaquina::deviceId, m_edtDeviceID, &QLineEdit::setText);
    connect(m_maq, &ConfControlIdMaquina::paginaGeral, this, [this] { m_pagina->setCurrentIndex(0); });
    connect(m_maq, &ConfControlIdMaquina::fundoVermelho, this, [this] {
        m_vermelho = true;
        setStyleSheet(QStringLiteral("TConf_F_ControlID, #Conf_F_ControlID { background: red; }"));
    });
    connect(m_maq, &ConfControlIdMaquina::parametrosLidos, this, [this] {
        m_edtServidorOff->setText(m_maq->servidor());
        m_edtServidorOn->setText(m_maq->servidor());
        m_edtPortaOff->setText(m_maq->portaOff());
        m_edtPortaOn->setText(m_maq->portaOn());
        m_edtRequest->setText(m_maq->requestTout());
    });
    connect(m_maq, &ConfControlIdMaquina::listaMontada, this, &TConf_F_ControlID::montarLista);

    m_maq->Pegar_Parametros();
    m_maq->Monta_Equipamentos();

    // The panels take the colours of the monitor's on-line panel: 1 s after opening, then every 5 s.
    m_tmExecutaPing.setInterval(1000);
    connect(&m_tmExecutaPing, &QTimer::timeout, this, &TConf_F_ControlID::tmExecutaPingTimer);
    m_tmExecutaPing.start();
}

void TConf_F_ControlID::Liberar_Objetos()
{
    qDeleteAll(m_pn);
    qDeleteAll(m_chk);
    m_pn.clear();
    m_chk.clear();
}

void TConf_F_ControlID::montarLista()
{
    Liberar_Objetos();
    for (int k = 1; k <= m_maq->auxRecCountEqpto(); ++k) {
        const ConfControlIdMaquina::Equipamento &e = m_maq->equipamento(k);
        const QString dois = QStringLiteral("%1").arg(k, 2, 10, QLatin1Char('0'));
        auto *pn = new QLabel(QString::number(k), m_sbxPanel);
        pn->setObjectName(QStringLiteral("Term") + dois);
        pn->setFixedSize(30, 15);
        pn->setAlignment(Qt::AlignCenter);
        pn->setProperty("cor", QStringLiteral("green"));
        pn->setStyleSheet(QStringLiteral("background:green;font:5pt 'Tahoma';"));
        pn->setToolTip(e.ip + QLatin1Char(':') + e.porta);
        auto *chk = new QCheckBox(e.descricao, m_sbxPanel);
        chk->setObjectName(QStringLiteral("lbTerm") + dois);
        chk->setFixedHeight(15);
        chk->setToolTip(e.ip + QLatin1Char(':') + e.porta);
        chk->installEventFilter(this);
        auto *l = new QHBoxLayout;
        l->addWidget(pn);
        l->addWidget(chk, 1);
        m_lista->insertLayout(m_lista->count() - 1, l);
        m_pn << pn;
        m_chk << chk;
    }
}

bool TConf_F_ControlID::eventFilter(QObject *o, QEvent *e)
{
    // One choice at a time: a press on a box unticks them all before the click ticks it.
    if (e->type() == QEvent::MouseButtonPress && m_chk.contains(qobject_cast<QCheckBox *>(o)))
        for (QCheckBox *c : m_chk)
            c->setChecked(false);
    return QWidget::eventFilter(o, e);
}

int TConf_F_ControlID::NumFormCheck() const
{
    for (int i = 0; i < m_chk.size(); ++i)
        if (m_chk[i]->isChecked())
            return i + 1;
    return 0;
}

void TConf_F_ControlID::showStatus(const QString &texto)
{
    if (m_mStatus->blockCount() > 50)
        m_mStatus->clear();
    m_mStatus->appendPlainText(QTime::currentTime().toString(QStringLiteral("(hh:mm:ss:zzz) ")) + texto);
}

void TConf_F_ControlID::tmExecutaPingTimer()
{
    m_tmExecutaPing.setInterval(5000);
    const online::OnLineState &estado = online::OnLineState::instance();
    for (int i = 1; i <= estado.auxMainCountEqpto(); ++i) {
        const online::OnLineState::Entrada en = estado.entrada(i);
        for (int k = 1; k <= m_pn.size(); ++k) {
            if (m_maq->equipamento(k).ip != en.ip)
                continue;
            const QString cor = en.cor == online::kCorVerde      ? QStringLiteral("green")
                                : en.cor == online::kCorVermelha ? QStringLiteral("red")
                                                                 : QColor(en.cor & 0xFF, (en.cor >> 8) & 0xFF,
                                                                          (en.cor >> 16) & 0xFF)
                                                                       .name();
            QLabel *pn = m_pn[k - 1];
            pn->setProperty("cor", cor);
            pn->setStyleSheet(QStringLiteral("background:%1;font:5pt 'Tahoma';").arg(cor));
        }
    }
}

void TConf_F_ControlID::closeEvent(QCloseEvent *e)
{
    Liberar_Objetos();
    e->ignore();
    // The driver window frees this window on its own timer.
    if (m_driver)
        m_driver->liberarConfigurador();
    else
        deleteLater();
}

} // namespace velmor::controlid
