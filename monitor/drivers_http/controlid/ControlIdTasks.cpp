#include "ControlIdTasks.h"

#include "ConexaoPropria.h"
#include "Conversions.h"
#include "Db.h"
#include "Funcoes.h"
#include "GravaLog.h"
#include "Json.h"
#include "Paths.h"
#include "RequestQueue.h"
#include "ServidorEventos.h"
#include "Validacao.h"

#include <QDir>
#include <QFile>

namespace velmor::controlid {

using drivers::PedidoEvento;
using drivers::RespostaEvento;
using drivers::ServidorEventos;

namespace {
const QString kNull = QStringLiteral("null");
const QString kLinha55 = QString(55, QLatin1Char('-'));

bool pessoaVazia(const QString &p)
{
    return p.isEmpty() || p == QLatin1String("0");
}

// The reader of an access type: entry 1, exit 2, both 3; empty for any other.
QString leitorDoAcesso(const QString &a)
{
    if (a == QLatin1String("E"))
        return QStringLiteral("1");
    if (a == QLatin1String("S"))
        return QStringLiteral("2");
    if (a == QLatin1String("A"))
        return QStringLiteral("3");
    return QString();
}

// The reader that follows where a level flag says someone is: inside ("E") goes out by 2,
// outside ("S") comes in by 1, either ("A") 3; empty for any other.
QString leitorDaSituacao(const QString &flag)
{
    if (flag == QLatin1String("E"))
        return QStringLiteral("2");
    if (flag == QLatin1String("S"))
        return QStringLiteral("1");
    if (flag == QLatin1String("A"))
        return QStringLiteral("3");
    return QString();
}

void gravarLog(const QString &local, const QString &texto, bool arquivo, bool alerta, bool popup, bool doisMin)
{
    gravarLogPrograma(cm_Programa, local, texto, alerta, arquivo, popup, doisMin);
}

// The reader of a pushed access log and its credential kind; a turnstile sends a person by
// its access type, as a linked terminal does (rele empty: that type is undefined).
struct LeitorDoLog {
    QString relay, tipoCred, rele;
    bool catraca = false;
};

LeitorDoLog leitorDoLog(int evn, const QString &ident, const QString &ev, const QString &portal, const QString &user,
                        const QString &tipoEquipamento, TEquipo_rec &R)
{
    LeitorDoLog l;
    if (evn == 11 || ident == QLatin1String("1919252480")) {
        l.relay = QStringLiteral("1");
        l.tipoCred = tipoEquipamento;
    } else {
        const Rec_tp_Leitor leitor = Validacao_Pegar_Info_Leitor(ident, ev);
        l.relay = leitor.auxnr_rele;
        l.tipoCred = leitor.auxid_tp_dispo;
    }
    if (R.auxID_CODIGO_EQT == QLatin1String("21"))
        l.relay = portal;
    l.rele = l.relay;
    l.catraca = R.auxID_CATRACA_S_N == QLatin1String("S");
    if (l.catraca && !pessoaVazia(user)) {
        l.rele = QStringLiteral("3");
        R.auxTP_ACESSO_ES_EQP = QStringLiteral("A");
    }
    if (!R.auxID_CONTROL_LINK_EQP.isEmpty() || l.catraca)
        l.rele = leitorDoAcesso(R.auxTP_ACESSO_ES_EQP);
    return l;
}

// "dd/mm/yyyy hh:nn:ss" of a Unix time given as text or number.
QString dataHora(const Json &obj, const char *chave, bool *ok = nullptr)
{
    const std::optional<qint64> t = inteiro(obj, chave);
    if (ok)
        *ok = t.has_value();
    return t ? unixToDateTimeBrStr(*t) : QString();
}
} // namespace

QString Valida_Rele(const QString &rele)
{
    // The position selects column names: only the four positions the table has.
    if (rele.size() == 1 && rele[0] >= QLatin1Char('1') && rele[0] <= QLatin1Char('4'))
        return rele;
    return QStringLiteral("1");
}

ControlIdTasks::ControlIdTasks(const QSqlDatabase &db, RequestQueue *fila, QObject *parent)
    : ControlIdTasks(db, fila, Intervalos{}, parent)
{
}

ControlIdTasks::ControlIdTasks(const QSqlDatabase &db, RequestQueue *fila, const Intervalos &iv, QObject *parent)
    : QObject(parent), m_db(db), m_dm(std::make_unique<TdmValidacoes>(db, TdmValidacoes::Avisos::Log)), m_fila(fila),
      m_iv(iv), m_link(iv.link), m_banco(std::make_unique<ConexaoPropria>(db.connectionName()))
{
    m_srvOff = std::make_unique<ServidorEventos>(3, db);
    m_srvOff->adicionarRota({QStringLiteral("notification"), QStringLiteral("/api/notification/"), 18,
                             "application/json"});
    m_srvOn = std::make_unique<ServidorEventos>(3, db);
    m_srvOn->adicionarRota({QStringLiteral("alive"), QStringLiteral("/device_is_alive.fcgi"), 25, "application/json"});
    m_srvOn->adicionarRota({QStringLiteral("card"), QStringLiteral("/new_card.fcgi"), 25,
                            "application/x-www-form-urlencoded"});
    m_srvOn->adicionarRota({QStringLiteral("user"), QStringLiteral("/new_user_identified.fcgi"), 25,
                            "application/x-www-form-urlencoded"});
    // Also asked of an on-line server: the exit button's log (the door already opened; its
    // access log comes through the notifications) and the check of the server's session.
    m_srvOn->adicionarRota({QStringLiteral("rex"), QStringLiteral("/new_rex_log.fcgi"), 0, QByteArray()});
    m_srvOn->adicionarRota({QStringLiteral("sessao"), QStringLiteral("/session_is_valid.fcgi"), 0, QByteArray()});
    for (ServidorEventos *s : {m_srvOff.get(), m_srvOn.get()}) {
        s->setVerificacaoPeloTratador(true);
        connect(s, &ServidorEventos::registro, this, &ControlIdTasks::status);
    }
    m_srvOff->setTratador([this](const PedidoEvento &p) { return receberOff(p); });
    m_srvOn->setTratador([this](const PedidoEvento &p) { return receberOn(p); });
    connect(m_srvOn.get(), &ServidorEventos::retidoPerdido, this, [this](quint64 id) {
        m_esperas.removeIf([id](const Espera &e) { return e.id == id; });
    });
    connect(m_srvOff.get(), &ServidorEventos::estadoMudou, this,
            [this](bool a) { emit servidorMudou(false, a, m_srvOff->porta()); });
    connect(m_srvOn.get(), &ServidorEventos::estadoMudou, this,
            [this](bool a) { emit servidorMudou(true, a, m_srvOn->porta()); });

    m_link.corpoLogin = [this] {
        parametro(QStringLiteral("CD_USUARIO_WEB_EQUIP_PAR"));   // re-reads the row
        return ControlIdCorpo::login(parametro(QStringLiteral("CD_USUARIO_WEB_EQUIP_PAR")),
                                     senhaWeb ? senhaWeb() : QString());
    };
    m_link.tratarResposta = [this](int k, const ControlIdResposta &r) {
        switch (r.passo) {
        case 1:
        case 47:
        case 48:
            // The terminal answers an action with status 200 and no body; "{}" is taken too.
            if (!r.corpo.trimmed().isEmpty() && r.corpo.trimmed() != "{}")
                return false;
            emit status(r.passo == 1 ? QStringLiteral("OK... RELÉ ID FACE/FLEX/UHF")
                                     : r.passo == 47 ? QStringLiteral("OK... RELÉ ID BLOCK")
                                                     : QStringLiteral("OK... RELÉ ID BOX"));
            return true;
        case 50:
        case 10:
        case 21:
        case 70:
        case 4:
            return respostaExtracao(k, r);
        default:
            return true;
        }
    };
    connect(&m_link, &ControlIdLink::status, this, &ControlIdTasks::status);
    connect(&m_link, &ControlIdLink::corMudou, this, &ControlIdTasks::corTerminal);

    m_tmServerOff.setSingleShot(true);
    m_tmServerOff.setInterval(m_iv.servidorOffMs);
    connect(&m_tmServerOff, &QTimer::timeout, this, [this] { abrirServidor(false); });
    m_tmServerOn.setSingleShot(true);
    m_tmServerOn.setInterval(m_iv.servidorOnMs);
    connect(&m_tmServerOn, &QTimer::timeout, this, [this] { abrirServidor(true); });
    m_tmValidaSessao.setInterval(m_iv.validaSessaoMs);
    connect(&m_tmValidaSessao, &QTimer::timeout, &m_link, &ControlIdLink::validarSessoes);
    connect(&m_tmImportaLogOff, &QTimer::timeout, this, [this] {
        m_tmImportaLogOff.stop();
        m_iEventosOff = 0;
        m_tmImportaLogOff.setInterval(m_iv.importaLogMs);
        m_tmImportaLogOff.start();
        Carrega_Eventos_Off_Line();
    });
    m_tmAtualizacao.setInterval(m_iv.atualizacaoPrimeiraMs);
    connect(&m_tmAtualizacao, &QTimer::timeout, this, [this] {
        m_tmAtualizacao.setInterval(m_iv.atualizacaoMs);
        emit status(QStringLiteral("Verificar pendências de Atualização."));
    });
    m_tmProx.setSingleShot(true);
    m_tmProx.setInterval(m_iv.proxRotinaMs);
    connect(&m_tmProx, &QTimer::timeout, this, &ControlIdTasks::executarRotina);
}

ControlIdTasks::~ControlIdTasks()
{
    fechar();
}

void ControlIdTasks::gravar(const QString &local, const QString &texto, bool arquivo, bool alerta, bool popup,
                            bool doisMin)
{
    gravarLog(local, texto, arquivo, alerta, popup, doisMin);
}

QString ControlIdTasks::parametro(const QString &coluna)
{
    return lerParametro ? lerParametro(coluna) : QString();
}

void ControlIdTasks::iniciar()
{
    m_tmImportaLogOff.setInterval(parametro(QStringLiteral("IC_ATRASO_EVENTO_OFF_PAR")) == QLatin1String("S")
                                      ? m_iv.importaLogAtrasoMs
                                      : m_iv.importaLogMs);
    m_tmServerOff.start();
    m_tmServerOn.start();
    m_tmValidaSessao.start();
    m_tmImportaLogOff.start();
    m_tmAtualizacao.start();
    adicionar(QStringLiteral("MONTA"), 211);
}

void ControlIdTasks::fechar()
{
    if (m_fechando)
        return;
    m_fechando = true;
    for (QTimer *t : {&m_tmServerOff, &m_tmServerOn, &m_tmValidaSessao, &m_tmImportaLogOff, &m_tmAtualizacao, &m_tmProx})
        t->stop();
    m_srvOff->fechar();
    m_srvOn->fechar();
    m_link.definir({});
    m_esperas.clear();
}

// ==== Servers ===============================================================================

void ControlIdTasks::abrirServidor(bool online)
{
    const QString coluna = online ? QStringLiteral("CD_PORTA_HTTP_ON_CTRLID_PAR") : QStringLiteral("CD_PORTA_HTTP_OFF_CTRLID_PAR");
    const QString porta = parametro(coluna).trimmed();
    if (porta.isEmpty())
        return;
    QHostAddress endereco = QHostAddress::AnyIPv4;
    if (online)
        endereco = QHostAddress(parametro(QStringLiteral("CD_IP_SERVIDOR_PAR")).trimmed());
    const quint16 numero = quint16(porta.toUInt());
    emit status((online ? QStringLiteral("Server Http On Line : ") : QStringLiteral("Server Http Off Line : ")) + porta);
    ServidorEventos *s = online ? m_srvOn.get() : m_srvOff.get();
    if (!endereco.isNull() && s->abrir(endereco, numero)) {
        emit status(online ? QStringLiteral("Monitor ON Line iniciado!") : QStringLiteral("Monitor OFF Line iniciado!"));
        return;
    }
    gravar(online ? QStringLiteral("eQweR2") : QStringLiteral("e@3SD2"),
           QStringLiteral("Erro ao iniciar Monitor porta ") + porta + QStringLiteral("!"), true, true, true, true);
    emit status((online ? QStringLiteral("Servidor Control ID ON LINE sem conexão com Servidor Local Porta ")
                        : QStringLiteral("Servidor Control ID OFF LINE sem conexão com Servidor Local Porta "))
                + porta);
    (online ? m_tmServerOn : m_tmServerOff).start();
}

bool ControlIdTasks::remetenteValido(const QSqlDatabase &db, const PedidoEvento &p)
{
    if (!ServidorEventos::enderecoDaFamilia(db, 3, p.remetente))
        return false;
    // The terminal the body names must be the one that sent it.
    const QString device = deviceIdDoCorpo(p.corpo, p.contentType != "application/json");
    if (device.isEmpty())
        return true;
    SqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT CD_IP_EQP FROM EQUIPAMENTOS WHERE CD_CONTROL_ID_EQP = ? "
                               "AND IC_HABILITADO_EQP = 'True' AND CD_STATUS_EQP = 'ATIVO'"),
                {device.toUtf8()}))
        return false;
    for (const QSqlRecord &r : q.rows())
        if (r.value(0).toString().trimmed() == p.remetente)
            return true;
    return false;
}

// Every request waits for its sender's check on the driver's own connection; requests of
// both servers are taken in the order they came.
RespostaEvento ControlIdTasks::receberOff(const PedidoEvento &p)
{
    struct Checado {
        bool valido = false;
        TEquipo_rec foto;   // the equipment of a photo, looked up with the check
    };
    const bool comFoto = Pegar_Tipo_Evento(p.corpo) == QLatin1String("user_id");
    m_banco->executar<Checado>(
        [p, comFoto](const QSqlDatabase &db) {
            Checado c;
            c.valido = remetenteValido(db, p);
            if (c.valido && comFoto)
                c.foto = infoEquipamento(db, texto(objeto(p.corpo), "device_id"), QStringLiteral("1"));
            return c;
        },
        [this, p](const Checado &c) {
            if (m_fechando)
                return;
            if (!c.valido) {
                m_srvOff->recusar(p.id);
                return;
            }
            m_srvOff->concluir(p.id, pedidoOff(p, c.foto));
        });
    return RespostaEvento::reter();
}

RespostaEvento ControlIdTasks::receberOn(const PedidoEvento &p)
{
    struct Checado {
        bool valido = false;
        Json J;
        ConsultaOnLine consulta;
    };
    const bool identificacao = p.rota != QLatin1String("alive") && p.rota != QLatin1String("rex")
        && p.rota != QLatin1String("sessao") && p.corpo != "{}";
    const QString adm = identificacao ? parametro(QStringLiteral("CD_USUARIO_LOCAL_EQUIP_PAR")) : QString();
    m_banco->executar<Checado>(
        [p, identificacao, adm](const QSqlDatabase &db) {
            Checado c;
            c.valido = remetenteValido(db, p);
            if (c.valido && identificacao) {
                c.J = formulario(p.corpo);
                c.consulta = consultarOnLine(db, c.J, adm);
            }
            return c;
        },
        [this, p](const Checado &c) {
            if (m_fechando)
                return;
            if (!c.valido) {
                m_srvOn->recusar(p.id);
                return;
            }
            m_srvOn->concluir(p.id, pedidoOn(p, c.J, c.consulta));
        });
    return RespostaEvento::reter();
}

RespostaEvento ControlIdTasks::pedidoOff(const PedidoEvento &p, const TEquipo_rec &equipamentoFoto)
{
    const QString corpo = QString::fromUtf8(p.corpo);
    const QString tipo = Pegar_Tipo_Evento(p.corpo);
    emit execucaoOff(QStringLiteral("Path..:  ") + p.caminho);
    emit execucaoOff(QStringLiteral("---------") + p.remetente + QStringLiteral(" EVENTO OFF LINE -------------------"));
    emit execucaoOff(QStringLiteral("Data..:  ") + corpo.left(2000));
    emit execucaoOff(kLinha55);
    emit execucaoOff(QStringLiteral("Tipo..:  ") + tipo);
    emit execucaoOff(kLinha55);
    if (tipo == QLatin1String("door")) {
        emit execucaoOff(QStringLiteral("----------------------- DOOR -----------------------"));
    } else if (tipo == QLatin1String("object_changes")) {
        const Json j = objeto(p.corpo);
        const TTime_Type t = GetFirstTimeValue(j);
        // Taken once per terminal, change and log: another terminal's event in the same second
        // is another event.
        const QString device = deviceIdDoCorpo(p.corpo, false);
        QString chave;
        if (!t.auxTime.isEmpty()) {
            const Json &e = j["object_changes"][0];
            chave = t.auxTime + QLatin1Char('|') + t.auxType + QLatin1Char('|') + texto(e, "object") + QLatin1Char('|')
                + (e.contains("values") ? texto(e["values"], "id") + QLatin1Char('|') + texto(e["values"], "event")
                                        : QString());
        }
        QStringList &vistos = m_pulaEvt[device];
        if (chave.isEmpty() || !vistos.contains(chave)) {
            if (!chave.isEmpty()) {
                vistos.append(chave);
                if (vistos.size() > kNotificacoesLembradas)
                    vistos.removeFirst();
            }
            if (t.auxType != QLatin1String("deleted"))
                adicionar(corpo, 210);
        } else {
            emit execucaoOff(QStringLiteral("------------------- PulaEvtOffAutom -------------------"));
        }
    } else if (tipo == QLatin1String("event")) {
        adicionar(corpo, 213);
    } else if (tipo == QLatin1String("user_id")) {
        if (!foto(objeto(p.corpo), equipamentoFoto))
            return RespostaEvento::nenhuma();
    }
    return RespostaEvento::ok();
}

bool ControlIdTasks::foto(const Json &j, const TEquipo_rec &R)
{
    const QString pasta = dbFolder(parametro(QStringLiteral("DS_DIR_TEMPORARIO_REM_PAR")));
    const QString aviso = QStringLiteral("Não foi possível gerar a foto pela facial ") + R.auxCD_IP_EQP
        + QStringLiteral(" no diretório ") + parametro(QStringLiteral("DS_DIR_TEMPORARIO_REM_PAR"))
        + QStringLiteral("\\!");
    if (!j.is_object() || !j.contains("user_image") || !j["user_image"].is_string()) {
        gravar(QStringLiteral("fgrt83"),
               QStringLiteral("Não foi possível gerar a foto pela facial equipamento ") + R.auxCD_IP_EQP + QStringLiteral("!"),
               false, false, true, false);
        return false;
    }
    QDir().mkpath(pasta);
    const QByteArray b64 = QByteArray::fromStdString(j["user_image"].get<std::string>());
    QFile::remove(pasta + QStringLiteral("ImageTemp.b64"));
    QFile f64(pasta + QStringLiteral("ImageTemp.b64"));
    if (!f64.open(QIODevice::WriteOnly) || f64.write(b64) != b64.size())
        gravar(QStringLiteral("mnHgr$"), aviso, false, false, true, false);
    f64.close();
    const QByteArray jpg = QByteArray::fromBase64(b64);
    QFile fj(pasta + QStringLiteral("ImageTemp.jpg"));
    if (jpg.isEmpty() || !fj.open(QIODevice::WriteOnly) || fj.write(jpg) != jpg.size())
        gravar(QStringLiteral("jkUy5!"), aviso, false, false, true, false);
    fj.close();
    adicionar(Json_0040(QStringLiteral("A"), R.auxCD_IP_EQP), 49);
    return true;
}

RespostaEvento ControlIdTasks::pedidoOn(const PedidoEvento &p, const Json &J, const ConsultaOnLine &consulta)
{
    if (p.rota == QLatin1String("alive") || p.rota == QLatin1String("rex"))
        return RespostaEvento::ok();
    if (p.rota == QLatin1String("sessao"))
        return RespostaEvento::ok("{\"session_is_valid\":true}", "application/json");
    if (p.corpo == "{}")
        return RespostaEvento::nenhuma();
    emit execucaoOn(QStringLiteral("\\------------ EVENTO ON LINE -------------"));
    emit execucaoOn(QString::fromStdString(J.dump()));
    Espera e;
    e.id = p.id;
    const int k = Quebra_Evento_On_line(J, consulta, &e);
    // Incomplete, or its terminal left while it was looked up: decided all the same, nobody waits.
    if (k < 0 || !m_srvOn->retido(p.id))
        return RespostaEvento::nenhuma();
    e.k = k;
    // One identification waits per terminal: a newer one takes the place of the older.
    m_esperas.removeIf([&](const Espera &x) {
        if (x.k != k)
            return false;
        m_srvOn->soltar(x.id);
        return true;
    });
    m_esperas.append(e);
    return RespostaEvento::reter();
}

// ==== Task runner ===========================================================================

void ControlIdTasks::adicionar(const QString &parametro, int idx, quint32 seg)
{
    if (m_fila)
        m_fila->Adicionar(parametro, idx, QStringLiteral("NULL"), QStringLiteral("NULL"), seg, false, 1,
                          QStringLiteral("A"));
}

void ControlIdTasks::pedir(int k, int passo, const QString &endpoint, const QByteArray &corpo, quint32 seg,
                           bool comSessao)
{
    if (m_fila)
        m_fila->Adicionar(cm_Tarefa_Interna, passo, endpoint, QString::fromUtf8(corpo), seg, comSessao, k,
                          QStringLiteral("A"));
}

void ControlIdTasks::Processar_Solicitacao(const THttpDadosPtr &t)
{
    if (!t)
        return;
    try {
        if (t->interna()) {
            m_link.enfileirar(t->fPosicao, {t->fIdx, t->fUrl, t->fRequest.toUtf8(), int(t->fTimeoutSeg), t->fAddSession});
            m_fila->Liberar(t);
            return;
        }
        switch (t->fIdx) {
        case 210:
        case 213:
            consultarEventoOff(t->fParametro, t->fIdx);
            break;
        case 211:
            Monta_Equipamentos();
            break;
        case 212:
            m_link.Fecha_Sessoes([this] { adicionar(QStringLiteral("MONTA"), 211); });
            break;
        case 49:
            if (enviarBarramento)
                enviarBarramento(t->fParametro);
            break;
        case 998:
            if (enviarRegras)
                enviarRegras(t->fParametro);
            break;
        case 999: {
            const QString codigo = Pega_Execucao(cm_Programa, t->fParametro, QStringLiteral("json"));
            if (codigo == QLatin1String("0024")) {
                Bater_Rele_Equipamento(t->fParametro);
            } else if (codigo == QLatin1String("0043")) {
                if (Pega_Execucao(cm_Programa, t->fParametro, QStringLiteral("id_codigo_ctl_eqt")) == QLatin1String("3"))
                    adicionar(Json_0024(QStringLiteral("A"),
                                        Pega_Execucao(cm_Programa, t->fParametro, QStringLiteral("id_codigo_eqp")),
                                        Pega_Execucao(cm_Programa, t->fParametro, QStringLiteral("rele")),
                                        Pega_Execucao(cm_Programa, t->fParametro, QStringLiteral("id_codigo_eqt")),
                                        QStringLiteral("3"), QStringLiteral("N")),
                              999);
            } else if (codigo == QLatin1String("0002")) {
                decisao(t->fParametro);
            }
            break;
        }
        default:
            break;
        }
    } catch (...) {
        gravar(QStringLiteral("NhGTt4"), QStringLiteral("Erro Genérico Processar_Solicitacao!"), false, false, true, true);
    }
}

void ControlIdTasks::Monta_Equipamentos()
{
    emit passos(QStringLiteral("passo 211"));
    SqlQuery q(m_db);
    const QString sql = QStringLiteral(
        "SELECT ID_CODIGO_EQP, DS_EQUIPAMENTO_EQP, CD_IP_EQP, CD_PORTA_EQP FROM EQUIPAMENTOS, EQUIPAMENTO_TIPOS "
        "WHERE ID_CODIGO_EQT = ID_CODIGO_EQT_EQP AND IC_HABILITADO_EQP = 'True' AND CD_STATUS_EQP = 'ATIVO' "
        "AND CD_STATUS_EQT = 'ATIVO' AND ID_CODIGO_CTL_EQT = 3 AND CD_IP_EQP <> '' AND CD_PORTA_EQP <> 0");
    QList<ControlIdLink::Terminal> lista;
    if (!q.exec(sql)) {
        gravar(QStringLiteral("GteBBB"), QStringLiteral("Sql Erro ") + sql, false, false, true, false);
    } else {
        for (const QSqlRecord &r : q.rows()) {
            ControlIdLink::Terminal t{r.value(0).toString(), r.value(2).toString().trimmed(), r.value(3).toString(),
                                      r.value(1).toString()};
            // A mistyped address leaves out that terminal only.
            if (IsWrongIP(t.ip)) {
                gravar(QStringLiteral("Nsdxsd"), t.descricao + QStringLiteral(" IP Inválido ") + t.ip + QStringLiteral("!"),
                       false, false, true, false);
                emit status(t.descricao + QStringLiteral(" IP Inválido ") + t.ip + QStringLiteral("!"));
                continue;
            }
            lista.append(t);
        }
    }
    m_esperas.clear();
    m_iEventosOff = 0;
    m_link.definir(lista);
    m_ue.clear();
    emit listaMontada();
    for (int k = 1; k <= m_link.quantidade(); ++k)
        m_link.Inicia_Sessao(k);
}

// ==== Lookups ===============================================================================

int ControlIdTasks::Pegar_auxRecCountEqpto(const QString &idEquipamento) const
{
    for (int k = 1; k <= m_link.quantidade(); ++k)
        if (m_link.terminal(k).id == idEquipamento)
            return k;
    return 0;
}

TEquipo_rec ControlIdTasks::Pegar_Info_Equipamento(const QString &deviceId, const QString &rele)
{
    TEquipo_rec R = infoEquipamento(m_db, deviceId, rele);
    R.auxIDX_EQP = Pegar_auxRecCountEqpto(R.auxID_CODIGO_EQP);
    return R;
}

TEquipo_rec ControlIdTasks::infoEquipamento(const QSqlDatabase &db, const QString &deviceId, const QString &rele)
{
    TEquipo_rec R;
    const QString p = Valida_Rele(rele);
    const QString sql = QStringLiteral(
        "SELECT ID_CODIGO_EQP, CD_IP_EQP, ID_CODIGO_EQT_EQP, TP_ACESSO%1_ES_EQP, IC_SAIDA_BAIXA%1_EQP, "
        "CD_NIVEL_ACES_EQP, CD_TIPO_CODIFICACAO_EQT, CD_CONTROL_ID_LINK_EQP, IC_CATRACA_INVERT_EQP, IC_CATRACA_EQT, "
        "IC_QRCODE_EQT, IC_CONTROLA%1_ES_EQP, IC_CONTROLA%1_ES_VIS_EQP FROM EQUIPAMENTOS, EQUIPAMENTO_TIPOS "
        "WHERE ID_CODIGO_EQT = ID_CODIGO_EQT_EQP AND CD_CONTROL_ID_EQP = ? AND CD_STATUS_EQP = 'ATIVO' "
        "AND IC_HABILITADO_EQP = 'True'")
                              .arg(p);
    SqlQuery q(db);
    if (!q.exec(sql, {deviceId.toUtf8()})) {
        gravarLog(QStringLiteral("s7Gtqw"), QStringLiteral("Erro Sql ") + sql, true, true, true, false);
        return R;
    }
    if (q.countRows() != 1) {
        gravarLog(QStringLiteral("verycd"), QStringLiteral("Codigo control_ID ") + deviceId + QStringLiteral(" não configurado!"),
               true, true, true, false);
        return R;
    }
    const QSqlRecord &r = q.rows().first();
    auto t = [&](int i) { return r.value(i).isNull() ? QString() : r.value(i).toString().trimmed(); };
    R.auxID_CODIGO_EQP = t(0);
    R.auxCD_IP_EQP = t(1);
    R.auxID_CODIGO_EQT = t(2);
    R.auxTP_ACESSO_ES_EQP = t(3);
    R.auxIC_SAIDA_BAIXA_EQP = t(4);
    R.auxCD_NIVEL_ACES_EQP = t(5);
    R.auxCD_TIPO_CODIFICACAO_EQT = t(6);
    R.auxCD_CONTROL_ID_LINK_EQP = t(7) == QLatin1String("0") ? QString() : t(7);
    R.auxIC_CATRACA_INVERT_EQP = t(8);
    R.auxID_CATRACA_S_N = t(9);
    R.auxIC_QRCODE_EQT = t(10);
    R.auxIC_CONTROLA_ES_EQP = t(11);
    R.auxIC_CONTROLA_ES_VIS_EQP = t(12);
    if (!R.auxCD_CONTROL_ID_LINK_EQP.isEmpty()) {
        SqlQuery l(db);
        const QString sqlLink = QStringLiteral("SELECT ID_CODIGO_EQP FROM EQUIPAMENTOS WHERE CD_CONTROL_ID_EQP = ? "
                                               "AND CD_STATUS_EQP = 'ATIVO' AND IC_HABILITADO_EQP = 'True'");
        if (!l.exec(sqlLink, {R.auxCD_CONTROL_ID_LINK_EQP.toUtf8()}))
            gravarLog(QStringLiteral("s7GrTQ"), QStringLiteral("Erro Sql ") + sqlLink, true, true, true, false);
        else if (l.countRows() == 1)
            R.auxID_CONTROL_LINK_EQP = l.rows().first().value(0).toString();
    }
    return R;
}

QString ControlIdTasks::Pegar_Tipo_Equipamento(const QString &deviceId)
{
    return tipoEquipamento(m_db, deviceId);
}

QString ControlIdTasks::tipoEquipamento(const QSqlDatabase &db, const QString &deviceId)
{
    const QString sql = QStringLiteral("SELECT ID_CODIGO_EQT_EQP FROM EQUIPAMENTOS WHERE CD_CONTROL_ID_EQP = ? "
                                       "AND IC_HABILITADO_EQP = 'True' AND CD_STATUS_EQP = 'ATIVO'");
    SqlQuery q(db);
    if (!q.exec(sql, {deviceId.toUtf8()})) {
        gravarLog(QStringLiteral("dfdf45"), QStringLiteral("Erro Sql ") + sql, true, true, true, false);
        return QString();
    }
    return q.countRows() == 1 ? q.rows().first().value(0).toString() : QString();
}

// ==== Messages to the rules server ============================================================

void ControlIdTasks::enviar0022(const TUltimo_Evento &u)
{
    if (enviarRegras)
        enviarRegras(Json_0022(QStringLiteral("S"), u.auxUE_TipoEvt, u.auxUE_idpessoa, u.auxUE_id_equip,
                               u.auxUE_id_Dispositivo, u.auxUE_Serial, u.auxUE_DataEvento, u.auxUE_HoraEvento,
                               u.auxUE_Rele, u.auxUE_tp_Pessoa, u.auxUE_idEvento, u.auxUE_cat_1Leitor,
                               u.auxUE_atua_pessoa_es, u.auxUE_atua_visita_es));
}

void ControlIdTasks::enviar0018(const QString &pessoa, const QString &tp, const QString &disp, const QString &equip,
                                const QString &equipTp, const QString &rele, const QString &critica,
                                const QString &datahora)
{
    if (enviarRegras)
        enviarRegras(Json_0018(QStringLiteral("A"), pessoa, tp, disp, equip, equipTp, rele, critica, QStringLiteral("OFF"),
                               datahora));
}

// ==== Pushed events =========================================================================

// The lookups of a pushed event run on the driver's own connection, in turn with the other
// requests; the event is taken in their answer.
void ControlIdTasks::consultarEventoOff(const QString &corpo, int codigo)
{
    const Json j = objeto(corpo.toUtf8());
    if (!j.is_object()) {
        Valida_Json_Monitor(corpo, codigo, {});
        return;
    }
    if (codigo == 213) {
        // The turn is looked up at the positions it may need: its direction's, and the one the
        // last event of an unknown terminal left.
        const QString device = texto(j, "device_id");
        const QStringList posicoes{QStringLiteral("1"), QStringLiteral("2"), Valida_Rele(m_ue.value(0).auxUE_Rele)};
        m_banco->executar<ConsultasOff>(
            [device, posicoes](const QSqlDatabase &db) {
                ConsultasOff c;
                for (const QString &p : posicoes)
                    if (!c.catraca.contains(p))
                        c.catraca.insert(p, infoEquipamento(db, device, p));
                return c;
            },
            [this, corpo, codigo](const ConsultasOff &c) {
                if (!m_fechando)
                    Valida_Json_Monitor(corpo, codigo, c);
            });
        return;
    }
    // What the window alone knows: the local master user, and the logs of identifications it
    // decided on line (nothing is looked up for those).
    const QString adm = parametro(QStringLiteral("CD_USUARIO_LOCAL_EQUIP_PAR"));
    QList<bool> decididas;
    if (j.contains("object_changes") && j["object_changes"].is_array())
        for (const Json &e : j["object_changes"]) {
            const Json v = e.is_object() && e.contains("values") ? e["values"] : Json::object();
            const QString ev = texto(v, "event");
            decididas << ((ev == QLatin1String("6") || ev == QLatin1String("7")) && texto(e, "type") == QLatin1String("inserted")
                          && jaDecididaOnLine(texto(v, "device_id"), v, false));
        }
    // The lookups keep copies of their own of what this thread goes on holding.
    m_banco->executar<ConsultasOff>(
        [j, adm = ConexaoPropria::copiaPropria(adm), decididas = QList<bool>(decididas.cbegin(), decididas.cend())](
            const QSqlDatabase &db) {
            ConsultasOff c;
            if (!j.contains("object_changes") || !j["object_changes"].is_array())
                return c;
            int i = 0;
            for (const Json &e : j["object_changes"]) {
                const Json v = e.is_object() && e.contains("values") ? e["values"] : Json::object();
                const QString obj = texto(e, "object");
                ConsultaAcesso a;
                if (obj == QLatin1String("access_logs"))
                    a = consultarAcesso(db, v, texto(e, "type"), adm, decididas.value(i));
                else if (obj == QLatin1String("alarm_logs"))
                    a.R = infoEquipamento(db, texto(j, "device_id"), QStringLiteral("1"));
                c.mudancas << a;
                ++i;
            }
            return c;
        },
        [this, corpo, codigo](const ConsultasOff &c) {
            if (!m_fechando)
                Valida_Json_Monitor(corpo, codigo, c);
        });
}

TEquipo_rec ControlIdTasks::comIndice(TEquipo_rec R) const
{
    R.auxIDX_EQP = Pegar_auxRecCountEqpto(R.auxID_CODIGO_EQP);
    return R;
}

// The lookups an access log will need, following the same steps the log takes.
ControlIdTasks::ConsultaAcesso ControlIdTasks::consultarAcesso(const QSqlDatabase &db, const Json &v,
                                                               const QString &tipo, const QString &adm,
                                                               bool decidida)
{
    ConsultaAcesso c;
    bool okTempo = false;
    dataHora(v, "time", &okTempo);
    if (!okTempo || !v.contains("user_id") || !v.contains("event") || !v.contains("device_id"))
        return c;
    QString user = texto(v, "user_id");
    if (user == adm)
        return c;
    QString card = texto(v, "card_value");
    card.remove(QLatin1Char('"'));
    if (card.isEmpty())
        card = QStringLiteral("0");
    const QString ident = texto(v, "identifier_id"), ev = texto(v, "event"), portal = texto(v, "portal_id"),
                  device = texto(v, "device_id");
    bool numero = false;
    const int evn = ev.toInt(&numero);
    if (!numero || evn < 1 || evn > 15 || decidida)
        return c;
    c.feita = true;
    TEquipo_rec R = infoEquipamento(db, device, QString());
    c.R = R;
    if (evn == 3)
        return c;
    if (evn == 11 || ident == QLatin1String("1919252480"))
        c.tipoEquipamento = tipoEquipamento(db, device);
    const LeitorDoLog l = leitorDoLog(evn, ident, ev, portal, user, c.tipoEquipamento, R);
    const QString &rele = l.rele, &tipoCred = l.tipoCred;
    if (!R.auxID_CONTROL_LINK_EQP.isEmpty() || l.catraca) {
        if (rele.isEmpty())
            return c;
        if (!R.auxID_CONTROL_LINK_EQP.isEmpty()) {
            R = infoEquipamento(db, R.auxCD_CONTROL_ID_LINK_EQP, rele);
            c.RLink = R;
        }
    }
    if (pessoaVazia(user))
        user = kNull;
    if ((evn == 11 && R.auxID_CODIGO_EQT == QLatin1String("12")) || evn == 6 || evn == 10 || evn == 11 || evn == 12
        || evn == 13 || (evn == 7 && tipo != QLatin1String("inserted")))
        return c;
    const QString serial = card != QLatin1String("0") ? Convert_Cartao_W_H(R.auxCD_TIPO_CODIFICACAO_EQT, card) : card;
    TdmValidacoes &dm = ConexaoPropria::validacoes();
    bool okVid = false;
    const qint64 vid = user.toLongLong(&okVid);
    if (okVid && vid > 50000)
        return c;
    if (user != kNull) {
        c.idDispositivo = dm.Validacao_Pegar_ID_Dispositivo(user, tipoCred, serial);
        return c;
    }
    if (R.auxCD_TIPO_CODIFICACAO_EQT != QLatin1String("W"))
        return c;
    c.visitanteCartao = dm.Validacao_Dispositivo_Visitante_Cartao(serial);
    if (c.visitanteCartao)
        c.visita = dm.Validacao_Visitante_Off_Line(serial, rele, R.auxID_CATRACA_S_N, R.auxCD_NIVEL_ACES_EQP,
                                                   R.auxIC_CONTROLA_ES_VIS_EQP);
    return c;
}

void ControlIdTasks::Valida_Json_Monitor(const QString &corpo, int codigo, const ConsultasOff &consultas)
{
    emit passos(QStringLiteral("passo %1").arg(codigo));
    const Json j = objeto(corpo.toUtf8());
    if (!j.is_object()) {
        gravar(QStringLiteral("ERTTt4"), QStringLiteral("Erro Genérico Valida_Json_Monitor!"), false, false, true, false);
        return;
    }
    if (codigo == 213) {
        eventoCatraca(j, consultas.catraca);
        return;
    }
    if (!j.contains("object_changes") || !j["object_changes"].is_array()) {
        gravar(QStringLiteral("ERTTt4"), QStringLiteral("Erro Genérico Valida_Json_Monitor!"), false, false, true, false);
        return;
    }
    TEquipo_rec R;
    int i = 0;
    for (const Json &e : j["object_changes"]) {
        const ConsultaAcesso consulta = consultas.mudancas.value(i++);
        const QString tipo = texto(e, "type");
        if (tipo != QLatin1String("inserted") && tipo != QLatin1String("updated")) {
            emit status(QStringLiteral("Tipo de evento ") + tipo + QStringLiteral(" não tratado!"));
            return;
        }
        const QString obj = texto(e, "object");
        emit execucaoOff(QStringLiteral("\\------------ EVENTO OFF LINE -------------"));
        emit status(obj);
        const Json v = e.is_object() && e.contains("values") ? e["values"] : Json::object();
        bool seguir = false;
        if (obj == QLatin1String("access_logs")) {
            seguir = acessoLog(v, tipo, corpo, consulta, R);
        } else if (obj == QLatin1String("alarm_logs")) {
            seguir = alarmeLog(v, consulta, R);
        } else if (obj == QLatin1String("cards")) {
            emit status(QStringLiteral("Cards type ") + tipo);
        } else if (obj == QLatin1String("templates")) {
            emit status(QStringLiteral("templates type ") + tipo);
        } else {
            gravar(QStringLiteral("AR15RF"), QStringLiteral("Evento ") + obj + QStringLiteral(" sem tratamento! ") + corpo,
                   false, false, true, false);
        }
        if (!seguir)
            return;
    }
    enviar0022(m_ue.value(R.auxIDX_EQP));
}

bool ControlIdTasks::acessoLog(const Json &v, const QString &tipo, const QString &corpo, const ConsultaAcesso &c,
                               TEquipo_rec &R)
{
    bool okTempo = false;
    const QString tempo = dataHora(v, "time", &okTempo);
    if (!okTempo || !v.contains("user_id") || !v.contains("event") || !v.contains("device_id"))
        return false;
    const QString data = tempo.left(10), hora = tempo.mid(11, 8);
    QString user = texto(v, "user_id");
    if (user == parametro(QStringLiteral("CD_USUARIO_LOCAL_EQUIP_PAR"))) {
        gravar(QStringLiteral("HJuytr"), QStringLiteral("Acionamento Usuario ADM, gerar LOG!"), true, false, true, true);
        return false;
    }
    QString card = texto(v, "card_value");
    card.remove(QLatin1Char('"'));
    if (card.isEmpty())
        card = QStringLiteral("0");
    const QString id = texto(v, "id"), ident = texto(v, "identifier_id"), ev = texto(v, "event"),
                  portal = texto(v, "portal_id"), device = texto(v, "device_id");
    bool numero = false;
    const int evn = ev.toInt(&numero);
    emit status(QStringLiteral("Evento -> ") + auxTabEvento(numero ? evn : 0));
    if (!numero || evn < 1 || evn > 15) {
        gravar(QStringLiteral("Fr43&%"), QStringLiteral("Evento ") + ev + QStringLiteral(" desconhecido Json ") + corpo, true,
               true, true, true);
        return false;
    }
    // A log whose lookups were left out as decided on line is taken as decided.
    if ((evn == 6 || evn == 7) && tipo == QLatin1String("inserted") && (jaDecididaOnLine(device, v, true) || !c.feita)) {
        emit status(QStringLiteral("Registro de identificação on-line já decidida: ") + id);
        return false;
    }
    R = comIndice(c.R);
    const QString codif = R.auxCD_TIPO_CODIFICACAO_EQT;
    if (evn == 3) {
        if (R.auxID_CODIGO_EQT != QLatin1String("8") && R.auxID_CODIGO_EQT != QLatin1String("10")) {
            const Rec_tp_Leitor leitor = Validacao_Pegar_Info_Leitor(ident, ev);
            enviar0018(user, QStringLiteral("P"), Convert_Cartao_W_H(codif, card), R.auxID_CODIGO_EQP, R.auxID_CODIGO_EQT,
                       leitor.auxnr_rele, QStringLiteral("DD"), tempo);
        }
        return false;
    }
    const LeitorDoLog l = leitorDoLog(evn, ident, ev, portal, user, c.tipoEquipamento, R);
    const QString &relay = l.relay, &rele = l.rele;
    const bool catraca = l.catraca;
    QString origem;
    if (!R.auxID_CONTROL_LINK_EQP.isEmpty() || catraca) {
        if (rele.isEmpty()) {
            gravar(QStringLiteral("Hju*(4"), QStringLiteral("Tipo de Acesso Indefinido!"), false, false, true, false);
            return false;
        }
        if (!R.auxID_CONTROL_LINK_EQP.isEmpty()) {
            origem = R.auxID_CODIGO_EQP;
            R = comIndice(c.RLink);
        }
    }
    TUltimo_Evento &u = m_ue[R.auxIDX_EQP];
    u.auxUE_TipoEvt = ev;
    if (pessoaVazia(user))
        user = kNull;
    if (evn == 11 && R.auxID_CODIGO_EQT == QLatin1String("12")) {
        emit status(QStringLiteral("//************ Evento 11 Botoeira desprezado por enquanto"));
        return false;
    }
    if (evn == 6) {
        enviar0018(user, QStringLiteral("P"), Convert_Cartao_W_H(R.auxCD_TIPO_CODIFICACAO_EQT, card), R.auxID_CODIGO_EQP,
                   R.auxID_CODIGO_EQT, rele, QStringLiteral("FH"), tempo);
        return false;
    }
    bool giro = false;
    if (evn == 7) {
        if (tipo == QLatin1String("inserted")) {
            u.auxUE_TipoEvt = QStringLiteral("OK");
        } else {
            u.auxUE_TipoEvt = QStringLiteral("GR");
            u.auxUE_DataEvento = data;
            u.auxUE_HoraEvento = hora;
            giro = true;
        }
    } else if (evn == 10) {
        emit status(QStringLiteral("//************ Evento 10 desprezado por enquanto"));
        return false;
    } else if (evn == 11 || evn == 12) {
        const QString agoraTexto = agora().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        enviar0018(QStringLiteral("0"), QStringLiteral("X"), QStringLiteral("0"), R.auxID_CODIGO_EQP, R.auxID_CODIGO_EQT,
                   evn == 11 ? relay : portal, evn == 11 ? QStringLiteral("LM") : QStringLiteral("BV"), agoraTexto);
        return false;
    } else if (evn == 13) {
        u.auxUE_DataEvento = data;
        u.auxUE_HoraEvento = hora;
        u.auxUE_TipoEvt = QStringLiteral("TO");
        if (u.auxUE_tp_Pessoa == QLatin1String("V"))
            return false;
        giro = true;
    }
    if (giro) {
        if (u.auxUE_tp_Pessoa == QLatin1String("V"))
            u.auxUE_id_Dispositivo = u.auxUE_Serial;
        enviar0022(u);
        return false;
    }
    u.auxUE_ic_on_line = QStringLiteral("N");
    u.auxUE_cat_1Leitor = QStringLiteral("S");
    u.auxUE_id_equip_origem = origem;
    u.auxUE_atua_pessoa_es = R.auxIC_CONTROLA_ES_EQP;
    u.auxUE_atua_visita_es = R.auxIC_CONTROLA_ES_VIS_EQP;
    u.auxUE_idpessoa = user;
    u.auxUE_id_equip = R.auxID_CODIGO_EQP;
    u.auxUE_DataEvento = data;
    u.auxUE_HoraEvento = hora;
    u.auxUE_Rele = rele;
    u.auxUE_id_equip_tp = R.auxCD_TIPO_CODIFICACAO_EQT;
    u.auxUE_idEvento = id;
    u.auxUE_Serial_Origem = card;
    u.auxUE_Serial = card;
    u.auxUE_cd_nivel = R.auxCD_NIVEL_ACES_EQP;
    u.auxUE_invertido = R.auxIC_CATRACA_INVERT_EQP;
    if (card != QLatin1String("0"))
        u.auxUE_Serial = Convert_Cartao_W_H(R.auxCD_TIPO_CODIFICACAO_EQT, card);
    bool okVid = false;
    const qint64 vid = user.toLongLong(&okVid);
    if (okVid && vid > 50000) {
        u.auxUE_tp_Pessoa = QStringLiteral("V");
    } else if (user != kNull) {
        u.auxUE_tp_Pessoa = QStringLiteral("P");
    } else if (R.auxCD_TIPO_CODIFICACAO_EQT != QLatin1String("W")) {
        u.auxUE_tp_Pessoa = QStringLiteral("X");
        gravar(QStringLiteral("PoAe3@"), QStringLiteral("Tipo de Pessoa desconhecido evento = ") + corpo, true, true, true,
               true);
    } else {
        const QString dh = u.auxUE_DataEvento + QLatin1Char(' ') + u.auxUE_HoraEvento;
        if (!c.visitanteCartao) {
            emit status(QStringLiteral("Dispositivo Não Cadastrado :") + Disp_Hex2Dec(u.auxUE_Serial));
            enviar0018(u.auxUE_idpessoa, QStringLiteral("X"), u.auxUE_Serial, u.auxUE_id_equip, u.auxUE_id_equip_tp,
                       u.auxUE_Rele, QStringLiteral("DD"), dh);
            return false;
        }
        u.auxUE_tp_Pessoa = QStringLiteral("V");
        const TVisita_rec &visita = c.visita;
        user = visita.auxID_CODIGO_VIS.isEmpty() ? QStringLiteral("0") : visita.auxID_CODIGO_VIS;
        u.auxUE_idpessoa = user;
        if (!user.isEmpty() && !R.auxID_CODIGO_EQP.isEmpty()) {
            if (enviarRegras)
                enviarRegras(Json_0017(QStringLiteral("A"), u.auxUE_Serial, u.auxUE_idpessoa, u.auxUE_id_equip,
                                       visita.auxPortal_VIS, u.auxUE_ic_on_line, u.auxUE_DataEvento, u.auxUE_HoraEvento));
        } else {
            enviar0018(u.auxUE_idpessoa, u.auxUE_tp_Pessoa, u.auxUE_Serial, u.auxUE_id_equip, u.auxUE_id_equip_tp,
                       u.auxUE_Rele, QStringLiteral("SV"), dh);
        }
        return false;
    }
    u.auxUE_id_Dispositivo = QStringLiteral("0");
    if (u.auxUE_tp_Pessoa == QLatin1String("P")) {
        u.auxUE_id_Dispositivo = c.idDispositivo;
        if (u.auxUE_id_Dispositivo.isEmpty())
            u.auxUE_id_Dispositivo = QStringLiteral("0");
        if (u.auxUE_id_Dispositivo == QLatin1String("0") && card != QLatin1String("0"))
            u.auxUE_TipoEvt = QStringLiteral("DC");
    }
    return true;
}

bool ControlIdTasks::jaDecididaOnLine(const QString &device, const Json &v, bool consumir)
{
    const auto it = m_onLine.find(device);
    if (it == m_onLine.end())
        return false;
    const std::optional<qint64> tempo = inteiro(v, "time");
    const qint64 cartao = inteiro(v, "card_value").value_or(0);
    const QString usuario = texto(v, "user_id");
    if (!tempo)
        return false;
    // The terminal writes the log when it carries out the answer: at the identification's
    // time or a little after, never before.
    constexpr qint64 kFolgaSegundos = 60;
    for (qsizetype i = 0; i < it->size(); ++i) {
        const DecididaOnLine &d = it->at(i);
        const bool mesmo = (pessoaVazia(d.usuario) ? pessoaVazia(usuario) : d.usuario == usuario) && d.cartao == cartao;
        if (mesmo && *tempo >= d.tempo && *tempo <= d.tempo + kFolgaSegundos) {
            if (consumir)
                it->removeAt(i);
            return true;
        }
    }
    return false;
}

bool ControlIdTasks::alarmeLog(const Json &v, const ConsultaAcesso &c, TEquipo_rec &R)
{
    bool okTempo = false;
    dataHora(v, "time", &okTempo);
    if (!okTempo)
        return false;
    R = comIndice(c.R);
    const QString causa = texto(v, "cause");
    TUltimo_Evento &u = m_ue[R.auxIDX_EQP];
    u.auxUE_TipoEvt = QStringLiteral("PI");
    if (causa == QLatin1String("8"))
        return true;
    emit status(QStringLiteral("Evento ") + causa + QStringLiteral(" Alarm_logs Ignorado!"));
    return false;
}

void ControlIdTasks::eventoCatraca(const Json &j, const QHash<QString, TEquipo_rec> &posicoes)
{
    const auto naPosicao = [&](const QString &rele) {
        return comIndice(posicoes.value(Valida_Rele(rele), posicoes.value(QStringLiteral("1"))));
    };
    const Json ev = j.contains("event") && j["event"].is_object() ? j["event"] : Json::object();
    const QString tipo = texto(ev, "type");
    TEquipo_rec R = naPosicao(m_ue.value(0).auxUE_Rele);
    if (tipo != QLatin1String("7") && tipo != QLatin1String("8") && tipo != QLatin1String("9"))
        return;
    const QString nome = texto(ev, "name");
    QString giro = nome == QLatin1String("TURN RIGHT") ? QStringLiteral("1")
        : nome == QLatin1String("TURN LEFT")            ? QStringLiteral("2")
                                                        : QString();
    if (m_ue.value(R.auxIDX_EQP).auxUE_invertido == QLatin1String("S") && !giro.isEmpty())
        giro = giro == QLatin1String("1") ? QStringLiteral("2") : QStringLiteral("1");
    R = naPosicao(giro);
    const QString direcao = R.auxTP_ACESSO_ES_EQP;
    const QString tempo = dataHora(ev, "time");
    TUltimo_Evento &u = m_ue[R.auxIDX_EQP];
    if (u.auxUE_tp_Pessoa == QLatin1String("V")) {
        if (tipo == QLatin1String("9")) {
            u.auxUE_DataEvento = tempo.left(10);
            u.auxUE_HoraEvento = tempo.mid(11, 8);
            u.auxUE_TipoEvt = QStringLiteral("TO");
        } else {
            u.auxUE_TipoEvt = QStringLiteral("GR");
            u.auxUE_id_Dispositivo = u.auxUE_Serial;
            u.auxUE_Rele = giro;
            // The visitor's place is written before the turn goes to the rules server.
            m_banco->executar<bool>(
                [pessoa = u.auxUE_idpessoa, nivel = u.auxUE_cd_nivel, direcao,
                 baixa = u.auxUE_Baixa_Vis == QLatin1String("S")](const QSqlDatabase &) {
                    TdmValidacoes &dm = ConexaoPropria::validacoes();
                    dm.Validacao_Atualiza_Visitante(pessoa, nivel, direcao);
                    if (baixa)
                        dm.Validacao_Atualiza_Baixa_Visitante(pessoa);
                    return true;
                },
                [this, u](const bool &) {
                    if (!m_fechando)
                        enviar0022(u);
                });
            return;
        }
        enviar0022(u);
    } else if (u.auxUE_tp_Pessoa == QLatin1String("P")) {
        if (!giro.isEmpty())
            u.auxUE_Rele = giro;
        u.auxUE_TipoEvt = tipo == QLatin1String("9") ? QStringLiteral("TO") : QStringLiteral("GR");
        if (u.auxUE_ic_on_line == QLatin1String("N") && u.auxUE_id_equip_origem.isEmpty())
            return;
        enviar0022(u);
    }
}

// ==== On-line identifications =================================================================

QString ControlIdTasks::Proximo_Acesso_Pessoa(const QSqlDatabase &db, const QString &pessoa, const QString &nivel,
                                            const QString &controlaES)
{
    const QString n = Valida_Rele(nivel);
    const QString sql = QStringLiteral("SELECT IC_NIVEL_ACES%1_PES FROM PESSOA WHERE ID_CODIGO_PES = ?").arg(n);
    SqlQuery q(db);
    if (!q.exec(sql, {pessoa.toUtf8()})) {
        gravarLog(QStringLiteral("NOlIYt"), QStringLiteral("Sql Erro ") + sql, false, false, true, false);
        return QStringLiteral("PD");
    }
    if (q.countRows() != 1)
        return QStringLiteral("PD");
    if (controlaES == QLatin1String("N"))
        return QStringLiteral("3");
    const QString leitor = leitorDaSituacao(q.rows().first().value(0).toString().trimmed());
    return leitor.isEmpty() ? QStringLiteral("PD") : leitor;
}

TVisita_rec ControlIdTasks::Proximo_Acesso_Visitante_On_line(const QSqlDatabase &db, const QString &serial,
                                                             const QString &nivel, const QString &controlaES,
                                                             const QString &portal)
{
    TVisita_rec V;
    V.auxPortal_VIS = portal;
    V.auxCritica_Vis = QStringLiteral("OK");
    const QString sqlCartao = QStringLiteral(
        "SELECT ID_CODIGO_VCT FROM VISITANTE_CARTOES WHERE CD_CARTAO_VCT = ? AND CD_STATUS_VCT = 'ATIVO'");
    SqlQuery c(db);
    if (!c.exec(sqlCartao, {serial.toUtf8()})) {
        gravarLog(QStringLiteral("VisIYt"), QStringLiteral("Sql Erro ") + sqlCartao, false, false, true, false);
        return V;
    }
    if (c.countRows() == 0) {
        V.auxCritica_Vis = QStringLiteral("DD");
        return V;
    }
    const QString sql = QStringLiteral("SELECT ID_CODIGO_VIS, IC_NIVEL_ACES%1_VIS FROM VISITANTE WHERE "
                                       "CD_STATUS_VIS = 'ATIVO' AND CD_DISP_ACESSO_VIS = ?")
                            .arg(Valida_Rele(nivel));
    SqlQuery q(db);
    if (!q.exec(sql, {serial.toUtf8()})) {
        gravarLog(QStringLiteral("ViKiuQ"), QStringLiteral("Sql Erro ") + sql, false, false, true, false);
        return V;
    }
    if (q.countRows() == 0) {
        V.auxCritica_Vis = QStringLiteral("SV");
        V.auxID_CODIGO_VIS = QStringLiteral("0");
        return V;
    }
    if (q.countRows() == 1) {
        V.auxID_CODIGO_VIS = q.rows().first().value(0).toString();
        const QString flag = q.rows().first().value(1).toString().trimmed();
        if (controlaES == QLatin1String("N")) {
            if (const QString leitor = leitorDaSituacao(flag); !leitor.isEmpty())
                V.auxPortal_VIS = leitor;
        } else if (portal == QLatin1String("1") && flag == QLatin1String("E")) {
            V.auxCritica_Vis = QStringLiteral("PB");
        }
    }
    return V;
}

// The lookups of an identification, on the driver's own connection: everything the decision
// request needs from the database, nothing of the window's state.
ControlIdTasks::ConsultaOnLine ControlIdTasks::consultarOnLine(const QSqlDatabase &db, const Json &J,
                                                               const QString &usuarioAdm)
{
    ConsultaOnLine c;
    TdmValidacoes &dm = ConexaoPropria::validacoes();
    const QString ident = texto(J, "identifier_id"), ev = texto(J, "event"), device = texto(J, "device_id");
    c.leitor = Validacao_Pegar_Info_Leitor(ident, ev);
    c.portal = c.leitor.auxnr_rele;
    c.R = infoEquipamento(db, device, c.portal);
    c.equipTerminal = c.R.auxID_CODIGO_EQP;
    const std::optional<qint64> card = inteiro(J, "card_value");
    c.completo = J.contains("identifier_id") && J.contains("event") && J.contains("device_id") && card
        && inteiro(J, "time");
    if (!c.completo)
        return c;
    if (c.leitor.auxid_tp_dispo != QLatin1String("6"))
        c.user = texto(J, "user_id");
    else
        c.user = dm.Validacao_Pegar_Pessoa_Dispositivo(cartaoPorCodificacao(c.R.auxCD_TIPO_CODIFICACAO_EQT, *card))
                     .auxID_PESSOA_PES;
    c.adm = c.user == usuarioAdm;
    if (c.adm)
        return c;
    c.tp = pessoaVazia(c.user) ? QStringLiteral("X") : QStringLiteral("P");
    c.cat = c.R.auxID_CATRACA_S_N == QLatin1String("S") ? QStringLiteral("S") : QStringLiteral("N");
    c.cartaoLido = *card != 0;
    if (*card != 0) {
        if (const QString s = cartaoPorCodificacao(c.R.auxCD_TIPO_CODIFICACAO_EQT, *card); !s.isEmpty())
            c.serial = s;
    }
    c.codificacaoTerminal = c.R.auxCD_TIPO_CODIFICACAO_EQT;
    if (!c.R.auxCD_CONTROL_ID_LINK_EQP.isEmpty()) {
        if (const QString leitor = leitorDoAcesso(c.R.auxTP_ACESSO_ES_EQP); !leitor.isEmpty())
            c.portal = leitor;
        c.origemLink = c.R.auxID_CODIGO_EQP;
        c.R = infoEquipamento(db, c.R.auxCD_CONTROL_ID_LINK_EQP, c.portal);
    } else if (c.R.auxID_CATRACA_S_N == QLatin1String("S") && !pessoaVazia(c.user)) {
        c.portal = Proximo_Acesso_Pessoa(db, c.user, c.R.auxCD_NIVEL_ACES_EQP, c.R.auxIC_CONTROLA_ES_EQP);
        if (c.portal == QLatin1String("PD")) {
            c.pre = QStringLiteral("PD");
            c.portal = QStringLiteral("0");
        }
    } else if (!pessoaVazia(c.user)) {
        c.portal = c.leitor.auxnr_rele;
    } else {
        const TVisita_rec V = Proximo_Acesso_Visitante_On_line(db, c.serial, c.R.auxCD_NIVEL_ACES_EQP,
                                                               c.R.auxIC_CONTROLA_ES_VIS_EQP, c.portal);
        c.portal = V.auxPortal_VIS;
        c.pre = V.auxCritica_Vis;
        c.user = V.auxID_CODIGO_VIS;
        if (c.pre == QLatin1String("OK"))
            c.tp = QStringLiteral("V");
    }
    if (c.R.auxID_CODIGO_EQP != QLatin1String("0")) {
        c.idDispositivo = c.pre != QLatin1String("OK")
            ? QStringLiteral("0")
            : dm.Validacao_Pegar_ID_Dispositivo(c.user, c.leitor.auxid_tp_dispo, c.serial);
        if (c.idDispositivo.isEmpty())
            c.idDispositivo = QStringLiteral("0");
        // Asked here so that its decision needs no statement on the window's thread.
        c.tipoCtl = dm.Validacao_Pegar_Tipo_CTL(c.R.auxID_CODIGO_EQP);
    }
    return c;
}

int ControlIdTasks::Quebra_Evento_On_line(const Json &J, const ConsultaOnLine &c, Espera *espera)
{
    TEquipo_rec R = c.R;
    R.auxIDX_EQP = Pegar_auxRecCountEqpto(R.auxID_CODIGO_EQP);
    const int k = Pegar_auxRecCountEqpto(c.equipTerminal);
    QString date, hour;
    if (c.completo) {
        const QString device = texto(J, "device_id");
        const qint64 tempoUnix = inteiro(J, "time").value_or(0);
        const QString tempo = unixToDateTimeBrStr(tempoUnix);
        date = tempo.left(10);
        hour = tempo.mid(11, 8);
        QList<DecididaOnLine> &feitas = m_onLine[device];
        feitas.append({texto(J, "user_id"), inteiro(J, "card_value").value_or(0), tempoUnix});
        if (feitas.size() > kOnLineLembradas)
            feitas.removeFirst();
    }
    if (c.adm)
        gravar(QStringLiteral("HJONLr"), QStringLiteral("Acionamento Usuario ADM, gerar LOG!"), true, false, true, true);
    if (c.completo && !c.adm) {
        if (c.cartaoLido && c.codificacaoTerminal == QLatin1String("H"))
            emit execucaoOn(QStringLiteral("--->>> Card_Value Hexa = ") + c.serial);
        else if (c.cartaoLido && c.codificacaoTerminal == QLatin1String("W"))
            emit execucaoOn(QStringLiteral("--->>> Card_Value Wiegand = ") + c.serial);
        m_ue[k].auxUE_id_equip_origem.clear();
        if (R.auxID_CODIGO_EQP != QLatin1String("0")) {
            TUltimo_Evento &u = m_ue[R.auxIDX_EQP];
            if (!c.origemLink.isEmpty())
                u.auxUE_id_equip_origem = c.origemLink;
            u.auxUE_TipoEvt = c.pre;
            u.auxUE_idpessoa = c.user;
            u.auxUE_id_equip = R.auxID_CODIGO_EQP;
            u.auxUE_Serial = c.serial;
            u.auxUE_DataEvento = date;
            u.auxUE_HoraEvento = hour;
            u.auxUE_Rele = c.portal;
            u.auxUE_id_equip_tp = R.auxID_CODIGO_EQT;
            u.auxUE_cd_tp_codif = R.auxCD_TIPO_CODIFICACAO_EQT;
            u.auxUE_id_Dispositivo = c.idDispositivo;
            u.auxUE_cd_nivel = R.auxCD_NIVEL_ACES_EQP;
            u.auxUE_invertido = R.auxIC_CATRACA_INVERT_EQP;
            u.auxUE_idEvento = QStringLiteral("0");
            u.auxUE_tp_Pessoa = c.tp;
            u.auxUE_Serial_Origem = c.serial;
            u.auxUE_ic_on_line = QStringLiteral("S");
            u.auxUE_cat_1Leitor = c.cat;
            u.auxUE_atua_pessoa_es = R.auxIC_CONTROLA_ES_EQP;
            u.auxUE_atua_visita_es = R.auxIC_CONTROLA_ES_VIS_EQP;
            u.auxUE_Baixa_Vis = R.auxIC_SAIDA_BAIXA_EQP;
        }
    }
    const TUltimo_Evento u = m_ue.value(R.auxIDX_EQP);
    if (enviarRegras)
        enviarRegras(Json_0001(QStringLiteral("0"), c.user, R.auxID_CODIGO_EQP, u.auxUE_id_Dispositivo, u.auxUE_Serial,
                               date, hour, c.portal, c.pre, u.auxUE_Rele, u.auxUE_id_equip_origem));
    if (!c.completo)
        return -1;
    if (espera) {
        espera->equip = R.auxID_CODIGO_EQP;
        espera->pessoa = c.user;
        espera->serial = u.auxUE_Serial;
        espera->tipoCtl = c.tipoCtl;
    }
    return k;
}

void ControlIdTasks::decisao(const QString &mensagem)
{
    auto campo = [&](const char *c) { return Pega_Execucao(cm_Programa, mensagem, QString::fromLatin1(c)); };
    const QString eqp = campo("id_codigo_eqp");
    if (campo("valida_on_off") != QLatin1String("ON"))
        return;
    const QString evento = campo("cd_critica") == QLatin1String("OK") ? QStringLiteral("7") : QStringLiteral("6");
    QString tipo = campo("id_codigo_eqt_eqp");
    if (!campo("id_eqp_troca").isEmpty() && campo("id_eqp_troca") != cm_Json_Erro)
        tipo = QStringLiteral("8");
    const QString pessoa = campo("id_codigo_pes"), serial = campo("evento_serial"), nome = campo("nm_pessoa_pes");
    // A decision answers only the identification it was asked for: the same equipment and the
    // same person or credential. A late one finds nothing and is dropped.
    qsizetype i = 0;
    for (; i < m_esperas.size(); ++i) {
        const Espera &e = m_esperas[i];
        if (e.equip == eqp && ((!pessoaVazia(e.pessoa) && e.pessoa == pessoa) || (e.serial != QLatin1String("0")
                                                                                    && e.serial == serial)))
            break;
        if (e.equip == eqp && pessoaVazia(e.pessoa) && e.serial == QLatin1String("0") && pessoaVazia(pessoa))
            break;
    }
    // Only decisions at this family's equipment concern the window: the family of a waiting
    // identification's equipment was read with its lookups.
    if (i < m_esperas.size() && m_esperas[i].tipoCtl != QLatin1String("3"))
        return;
    const bool nossa = Pegar_auxRecCountEqpto(eqp) != 0
        || std::any_of(m_esperas.cbegin(), m_esperas.cend(), [&](const Espera &e) { return e.equip == eqp; });
    if (i == m_esperas.size()) {
        if (!nossa)
            return;
        emit execucaoOn(QStringLiteral("Decisão sem identificação em espera descartada: equipamento ") + eqp
                        + QStringLiteral(" pessoa ") + pessoa);
        return;
    }
    const Espera e = m_esperas[i];
    QByteArray corpo;
    bool okRele = false;
    const int rele = campo("evento_rele").toInt(&okRele);
    if (tipo == QLatin1String("8") || tipo == QLatin1String("21") || tipo == QLatin1String("9")
        || tipo == QLatin1String("10")) {
        corpo = respostaSingle(evento, pessoa, nome, campo("ic_rele_secundario_eqp"));
    } else if (tipo == QLatin1String("11") && okRele) {
        corpo = respostaIdBox(evento, pessoa, nome, rele);
    } else if (tipo == QLatin1String("12") && okRele) {
        corpo = respostaIdBlock(evento, pessoa, nome, campo("ic_cat_invert"), rele);
    } else {
        return;
    }
    m_esperas.removeAt(i);
    if (m_srvOn->responder(e.id, 200, corpo, "application/json"))
        emit decisaoRespondida(eqp, corpo);
    else
        emit execucaoOn(QStringLiteral("Terminal encerrou a conexão antes da decisão: equipamento ") + eqp);
}

// ==== Relays ================================================================================

void ControlIdTasks::Bater_Rele_Equipamento(const QString &json0024)
{
    auto campo = [&](const char *c) { return Pega_Execucao(cm_Programa, json0024, QString::fromLatin1(c)); };
    const int k = Pegar_auxRecCountEqpto(campo("id_equipo"));
    if (k == 0)
        return;
    QString rele = campo("rele");
    const QString tipo = campo("cd_tp_equipo");
    if (tipo == QLatin1String("12") && campo("ic_catr_inv") == QLatin1String("S")) {
        if (rele == QLatin1String("1"))
            rele = QStringLiteral("2");
        else if (rele == QLatin1String("2"))
            rele = QStringLiteral("1");
    }
    bool ok = false;
    const int b = rele.toInt(&ok);
    if (!ok && (tipo == QLatin1String("11") || tipo == QLatin1String("12"))) {
        gravar(QStringLiteral("NhGTt4"), QStringLiteral("Erro Genérico Processar_Solicitacao!"), false, false, true, true);
        return;
    }
    Bater_Rele(k, tipo, b);
}

void ControlIdTasks::Bater_Rele(int k, const QString &tipo, int rele)
{
    const QString ep = QStringLiteral("execute_actions.fcgi");
    if (tipo == QLatin1String("8") || tipo == QLatin1String("9") || tipo == QLatin1String("10")
        || tipo == QLatin1String("21")) {
        pedir(k, 1, ep, comandoSingle(), 3, true);
    } else if (tipo == QLatin1String("11")) {
        pedir(k, 48, ep, comandoIdBox(rele), 3, true);
    } else if (tipo == QLatin1String("12")) {
        if (const std::optional<QByteArray> c = comandoIdBlock(rele))
            pedir(k, 47, ep, *c, 3, true);
    }
}

// ==== Stored logs ===========================================================================

void ControlIdTasks::iniciarExtracao(int atrasoMs)
{
    m_tmImportaLogOff.stop();
    m_tmImportaLogOff.setInterval(atrasoMs);
    m_tmImportaLogOff.start();
}

void ControlIdTasks::Carrega_Eventos_Off_Line()
{
    int k = m_iEventosOff;
    do {
        ++k;
    } while (k <= m_link.quantidade() && !(m_link.verde(k) && !m_link.sessao(k).isEmpty()));
    if (k > m_link.quantidade()) {
        m_iEventosOff = 0;
        emit status(QStringLiteral("Processamento Extração de Logs Finalizado"));
        emit extracaoTerminou();
        return;
    }
    m_iEventosOff = k;
    m_ultimoLido = 0;
    m_ultimoArquivado = 0;
    m_bloqueado = false;
    m_ultimoAlarme = 0;
    m_totLogAtualiz = 0;
    emit limparLogs();
    emit status(QStringLiteral("Processamento ") + m_link.terminal(k).ip
                + (k == 1 ? QStringLiteral(" Extração de Logs Iniciado......")
                          : QStringLiteral(" Extração de Logs em Andamento......")));
    proximaRotina(k, QStringLiteral("VALSESS"));
}

void ControlIdTasks::proximaRotina(int k, const QString &rotina)
{
    if (k != m_iEventosOff || k == 0)
        return;
    m_proxRotina = rotina;
    m_tmProx.start();
}

void ControlIdTasks::executarRotina()
{
    const int k = m_iEventosOff;
    if (!m_link.valido(k))
        return;
    const QString &r = m_proxRotina;
    const QString ep = QStringLiteral("load_objects.fcgi");
    if (r == QLatin1String("VALSESS")) {
        emit status(QStringLiteral("PASSO 1 - VALIDAR SESSAO"));
        emit status(QStringLiteral("Validando sessão... ") + m_link.terminal(k).ip);
        pedir(k, 50, QStringLiteral("session_is_valid.fcgi"), QByteArray(), 3, true);
    } else if (r == QLatin1String("LSTEVTS")) {
        emit status(QStringLiteral("PASSO 2 - INICIAR RECOLHIMENTO EVENTOS"));
        pedir(k, 10, ep, corpoCarregarLogs(QStringLiteral("access_logs"), m_ultimoLido, m_iv.paginaLogs), 3, true);
    } else if (r == QLatin1String("ALARMELOG")) {
        emit status(QStringLiteral("PASSO 3 - INICIAR RECOLHIMENTO EVENTOS DE ALARME"));
        emit limparAlarmes();
        pedir(k, 10, ep, corpoCarregarLogs(QStringLiteral("alarm_logs"), 0, 1000), 3, true);
    } else if (r == QLatin1String("DELLOGEVT")) {
        emit status(QStringLiteral("PASSO 5 - APAGAR EVENTOS DE ACESSO"));
        emit status(QStringLiteral("Aguarde Eventos Delete Logs...") + m_link.terminal(k).ip);
        pedir(k, 21, QStringLiteral("destroy_objects.fcgi"), corpoApagarLogs(QStringLiteral("access_logs"), m_ultimoArquivado),
              3, true);
    } else if (r == QLatin1String("DELLOGALM")) {
        emit status(QStringLiteral("PASSO 6 - APAGAR EVENTOS DE ALARME - (PÂNICO)"));
        emit status(QStringLiteral("Aguarde Alarm Delete Logs...") + m_link.terminal(k).ip);
        pedir(k, 70, QStringLiteral("destroy_objects.fcgi"), corpoApagarLogs(QStringLiteral("alarm_logs"), m_ultimoAlarme),
              3, true);
    } else if (r == QLatin1String("ATUADT")) {
        emit status(QStringLiteral("PASSO 7 - Atualizar Data Hora"));
        pedir(k, 4, QStringLiteral("set_system_time.fcgi"), corpoRelogio(agora()), 3, true);
    } else if (r == QLatin1String("PROXEQP")) {
        emit status(QStringLiteral("PASSO 8 - Atualizar proximo equipamento"));
        Carrega_Eventos_Off_Line();
    }
}

bool ControlIdTasks::respostaExtracao(int k, const ControlIdResposta &r)
{
    const QByteArray corpo = r.corpo.trimmed();
    const Json j = objeto(corpo);
    const bool vazio = corpo == "{}";
    switch (r.passo) {
    case 50: {
        if (vazio)
            return true;
        if (texto(j, "session_is_valid").toUpper() == QLatin1String("TRUE")) {
            emit status(QStringLiteral("Sessão IP ") + m_link.terminal(k).ip + QStringLiteral(" Válida!"));
            emit status(QStringLiteral("Processamento Eventos Off Line Iniciado ......"));
            proximaRotina(k, QStringLiteral("LSTEVTS"));
        } else {
            m_link.sessaoInvalida(k);
        }
        return true;
    }
    case 10: {
        if (vazio || !j.is_object() || j.empty())
            return true;
        const QString nome = QString::fromStdString(j.begin().key());
        if (j.size() == 1 && nome == QLatin1String("access_logs") && j["access_logs"].is_array())
            addLogsToList(k, j["access_logs"]);
        else if (j.size() == 1 && nome == QLatin1String("alarm_logs") && j["alarm_logs"].is_array())
            addLogsToListAlarm(j["alarm_logs"]);
        emit status(nome + QStringLiteral(" carregados!"));
        return true;
    }
    case 21:
    case 70: {
        if (vazio)
            return false;
        if (j.is_object() && j.size() == 1 && j.contains("changes")) {
            emit status(QStringLiteral("Eqpto ") + m_link.terminal(k).descricao + QStringLiteral(" - ") + m_link.terminal(k).ip
                        + (r.passo == 21 ? QStringLiteral(" Logs Eventos apagados: ") : QStringLiteral(" Logs Alarm apagados: "))
                        + texto(j, "changes"));
            if (r.passo == 70)
                emit status(QStringLiteral("//-------------------------------------------------------------------"));
            proximaRotina(k, r.passo == 21 ? QStringLiteral("DELLOGALM") : QStringLiteral("ATUADT"));
        }
        return true;
    }
    case 4:
        if (!vazio)
            return false;
        emit status(QStringLiteral("Data e Hora Atualizados Eqpto : ") + m_link.terminal(k).ip);
        proximaRotina(k, QStringLiteral("PROXEQP"));
        return true;
    default:
        return true;
    }
}

void ControlIdTasks::addLogsToList(int k, const Json &lista)
{
    emit limparLogs();
    const int total = int(lista.size());
    emit totalLogs(total);
    emit status(QStringLiteral("Quantidade de Logs OFF %1").arg(total));
    const QList<LinhaLog> linhas = linhasDeLogs(lista);
    m_totLogAtualiz += int(linhas.size());
    emit status(QStringLiteral("Quantidade de Logs Atualizados %1").arg(m_totLogAtualiz));
    Carregar_LOGs(k, linhas);
    // A full page: there may be more after it.
    if (total >= m_iv.paginaLogs && !m_bloqueado)
        proximaRotina(k, QStringLiteral("LSTEVTS"));
    else
        proximaRotina(k, QStringLiteral("ALARMELOG"));
}

ControlIdTasks::Arquivamento ControlIdTasks::arquivarAcessos(const Json &lista)
{
    // One filing on its own: the counters of an extraction walk in progress stay as they are.
    const qint64 lido = m_ultimoLido, arquivado = m_ultimoArquivado;
    const bool bloqueado = m_bloqueado;
    m_ultimoLido = m_ultimoArquivado = 0;
    m_bloqueado = false;
    Carregar_LOGs(0, linhasDeLogs(lista.is_array() ? lista : Json::array()));
    const Arquivamento a{m_ultimoLido, m_ultimoArquivado, !m_bloqueado};
    m_ultimoLido = lido;
    m_ultimoArquivado = arquivado;
    m_bloqueado = bloqueado;
    return a;
}

QList<ControlIdTasks::LinhaLog> ControlIdTasks::linhasDeLogs(const Json &lista)
{
    QList<LinhaLog> linhas;
    for (const Json &v : lista) {
        LinhaLog l;
        const std::optional<qint64> id = inteiro(v, "id");
        const std::optional<qint64> tempo = inteiro(v, "time");
        const std::optional<qint64> evento = inteiro(v, "event");
        const std::optional<qint64> card = inteiro(v, "card_value");
        if (!id || !tempo || !evento || !card || !v.contains("device_id") || !v.contains("identifier_id")
            || !v.contains("user_id") || !v.contains("portal_id")) {
            gravar(QStringLiteral("syU5qw"),
                   QStringLiteral("Erro procedure addLogsToList Posicao POSICAO 1 contador = %1! --> ").arg(linhas.size())
                       + QString::fromStdString(v.dump()),
                   true, true, true, true);
            // Logged and passed over: one unreadable log does not keep the later ones on
            // the terminal.
            if (id)
                m_ultimoLido = qMax(m_ultimoLido, *id);
            if (id) {
                l.id = *id;
                linhas.append(l);
            }
            continue;
        }
        l.id = *id;
        m_ultimoLido = qMax(m_ultimoLido, *id);
        const QString device = texto(v, "device_id"), ident = texto(v, "identifier_id"), user = texto(v, "user_id");
        const QString eventoTexto = eventIdToString(int(*evento));
        QString leitor = texto(v, "portal_id");
        if (leitor == QLatin1String("0"))
            leitor = Validacao_Pegar_Info_Leitor(ident, eventoTexto).auxnr_rele;
        const TEquipo_rec R = Pegar_Info_Equipamento(device, leitor);
        QStringList c{QString::number(*id), unixToDateTimeBrStr(*tempo), eventoTexto, device, ident, user, leitor,
                      texto(v, "identification_rule_id")};
        if (R.auxID_CODIGO_EQP == QLatin1String("0")) {
            c << QStringLiteral("ERRO") << QStringLiteral("ERRO") << QStringLiteral("ERRO") << QStringLiteral("ERRO")
              << QStringLiteral("ERRO");
            gravar(QStringLiteral("soDGtr"),
                   QStringLiteral("Este codigo ") + device
                       + QStringLiteral(" identifica o Equipamento Control_ID no cadastro de equipamentos, \r"
                                        "favor atualizar este equipamento clicando no botão configurações!"),
                   true, false, true, false);
            emit linhaLog(c);
            l.colunas = c;
            l.bloqueia = true;
            linhas.append(l);
            break;
        }
        QString cartao = cartaoPorCodificacao(R.auxCD_TIPO_CODIFICACAO_EQT, *card);
        if (cartao == QLatin1String("00000000") || (*card == 0 && !cartao.isEmpty()))
            cartao = QStringLiteral("0");
        bool conhecido = true;
        const QString tipoCred = Pegar_Tipo_Dispositivo(R.auxID_CODIGO_EQT, cartao, &conhecido);
        if (!conhecido)
            gravar(QStringLiteral("AQwe31"), QStringLiteral("Dispositivo ") + R.auxID_CODIGO_EQT + QStringLiteral(" Desconhecido!"),
                   false, false, true, false);
        QString dsp = m_dm->Validacao_Pegar_ID_Dispositivo(user, tipoCred, cartao);
        if (dsp.isEmpty())
            dsp = QStringLiteral("0");
        c << cartao << QStringLiteral("N") << R.auxID_CODIGO_EQP << dsp << R.auxTP_ACESSO_ES_EQP;
        l.colunas = c;
        emit linhaLog(c);
        linhas.append(l);
        if (cartao.isEmpty() && R.auxCD_TIPO_CODIFICACAO_EQT != QLatin1String("H")
            && R.auxCD_TIPO_CODIFICACAO_EQT != QLatin1String("W"))
            emit status(QStringLiteral("Codificação desconhecida do equipamento ") + R.auxID_CODIGO_EQP);
    }
    return linhas;
}

void ControlIdTasks::Carregar_LOGs(int k, const QList<LinhaLog> &linhas)
{
    for (const LinhaLog &l : linhas) {
        if (m_bloqueado)
            return;
        if (l.bloqueia) {
            m_bloqueado = true;
            return;
        }
        const QStringList &c = l.colunas;
        if (c.size() < 13) {   // unreadable, already logged
            m_ultimoArquivado = qMax(m_ultimoArquivado, l.id);
            continue;
        }
        const QString leitor = c[6];
        bool inteiroOk = false;
        leitor.toInt(&inteiroOk);
        QString critica;
        const QString &ev = c[2];
        if (ev == QLatin1String("Acesso autorizado"))
            critica = QStringLiteral("OK");
        else if (ev == QLatin1String("Acesso negado"))
            critica = QStringLiteral("FH");   // as the pushed refusal is filed
        else if (ev == QLatin1String("Não identificado"))
            critica = QStringLiteral("FH");
        else if (ev == QLatin1String("Desistência de entrada"))
            critica = QStringLiteral("TO");
        // Not filed by design (other events, a reader or card that cannot be told): read, and
        // removed from the terminal with the rest.
        const bool semLeitor = !inteiroOk || leitor.contains(QLatin1Char(',')) || leitor.toInt() == 0;
        if (critica.isEmpty() || semLeitor || c[8].isEmpty() || c[12] == QLatin1String("ERRO")) {
            if (semLeitor && !critica.isEmpty())
                gravar(QStringLiteral("sty3na"),
                       QStringLiteral("Erro Ponto 2 carregar Logs Posição %1 !").arg(k), true, true, false, false);
            m_ultimoArquivado = qMax(m_ultimoArquivado, l.id);
            continue;
        }
        bool okUser = false;
        const qint64 vid = c[5].toLongLong(&okUser);
        const QString tipoPessoa = okUser && vid > 50000 ? QStringLiteral("V") : QStringLiteral("P");
        const TPass_Val r = m_dm->Validacao_Valida_Passagem(c[5], c[11], c[10], tipoPessoa, critica, leitor, c[12],
                                                            QStringLiteral("OFF"), c[0], c[1], c[8]);
        if (!r.auxBoolean) {
            gravar(QStringLiteral("GetGDw"),
                   QStringLiteral("Erro Validacao_Valida_Passagem ") + r.auxErroCode + QStringLiteral(" Grava Passagem!"),
                   true, true, true, false);
            // Without the database nothing can be filed: this log and the later ones stay on
            // the terminal for the next walk. A log the database refuses is logged and passed
            // over, so it does not hold every later log back for good.
            SqlQuery ping(m_db);
            if (!ping.exec(QStringLiteral("SELECT 1"))) {
                m_bloqueado = true;
                return;
            }
        }
        m_ultimoArquivado = qMax(m_ultimoArquivado, l.id);
    }
}

void ControlIdTasks::addLogsToListAlarm(const Json &lista)
{
    emit limparAlarmes();
    emit totalAlarmes(int(lista.size()));
    for (const Json &v : lista) {
        const std::optional<qint64> id = inteiro(v, "id");
        const std::optional<qint64> tempo = inteiro(v, "time");
        const std::optional<qint64> causa = inteiro(v, "cause");
        if (!id || !tempo || !causa) {
            gravar(QStringLiteral("soD1qw"),
                   QStringLiteral("Erro procedure addLogsToListAlarm! --> ") + QString::fromStdString(v.dump()), true, true,
                   true, true);
            continue;
        }
        m_ultimoAlarme = qMax(m_ultimoAlarme, *id);
        emit linhaAlarme({QString::number(*id), unixToDateTimeBrStr(*tempo), QStringLiteral("Alarme"),
                          causeIdToString(int(*causa)), texto(v, "user_id")});
    }
    proximaRotina(m_iEventosOff, QStringLiteral("DELLOGEVT"));
}

} // namespace velmor::controlid
