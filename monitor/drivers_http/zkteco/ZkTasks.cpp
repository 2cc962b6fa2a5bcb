#include "ZkTasks.h"

#include "ConexaoPropria.h"
#include "Conversions.h"
#include "GravaLog.h"
#include "Json.h"
#include "Paths.h"
#include "RequestQueue.h"
#include "ServidorEventos.h"
#include "Validacao.h"
#include "ZkCodec.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrlQuery>

namespace velmor::zkteco {

using drivers::PedidoEvento;
using drivers::RespostaEvento;
using drivers::ServidorEventos;
using drivers::TRec_SN;

namespace {
const QString S = QStringLiteral("S");
const QString N = QStringLiteral("N");
const QString UPDATE = QStringLiteral("UPDATE");
const QString DELETE = QStringLiteral("DELETE");

bool numerico(const QString &t)
{
    if (t.isEmpty())
        return false;
    for (QChar c : t)
        if (!c.isDigit())
            return false;
    return true;
}

QString coluna(const QSqlRecord &r, int n)
{
    return r.value(QStringLiteral("CD_TEMPLATE%1_TPL").arg(n, 2, 10, QLatin1Char('0'))).toString();
}

// The five palm records of a template row, Index 0 to 4.
QString registrosPalma(const QString &pin, const QSqlRecord &r)
{
    QString t;
    for (int i = 0; i < 5; ++i)
        t += registroPalma(pin, i, coluna(r, i + 1));
    return t;
}

// One record per stored finger, in column order: column n holds finger n - 1.
QString registrosDigital(const QString &pin, const QSqlRecord &r)
{
    QString t;
    for (int c = 1; c <= 10; ++c) {
        const QString tmp = coluna(r, c);
        if (!tmp.isEmpty())
            t += registroDigital(pin, c - 1, tmp);
    }
    return t;
}

// A command line as far as the memos show it: long full-load lines are cut.
QString mostrar(const QString &t)
{
    const QString m = mascararSenha(t);
    return m.size() > 2000 ? m.left(2000) + QStringLiteral("...") : m;
}
} // namespace

bool Filas::vazias() const
{
    for (const QStringList &f : fila)
        if (!f.isEmpty())
            return false;
    return true;
}

void Filas::limparCarga()
{
    for (int i = Init; i < N; ++i)
        fila[i].clear();
}

// The full load of one terminal, built a few people per step of the event loop.
struct ZkTasks::Construcao {
    int k = 0;
    int etapa = 0;   // 0 users, 1 authorisations, 2 palms, 3 fingerprints, 4 photos
    int i = 0;
    QString equip, ip, pastaFotos;
    QStringList init, horario;
    QString linhas[5];
};

ZkTasks::ZkTasks(const QSqlDatabase &db, RequestQueue *fila, const Intervalos &iv, QObject *parent)
    : QObject(parent), m_db(db), m_fila(fila), m_iv(iv), m_dados(db),
      m_dm(std::make_unique<TdmValidacoes>(db, TdmValidacoes::Avisos::Log)),
      m_dist(std::make_unique<drivers::DistribuicaoTerminais>(drivers::DistribuicaoTerminais::zkteco(), db, iv.dist)),
      m_banco(std::make_unique<ConexaoPropria>(db.connectionName()))
{
    m_estado.append(Estado{});
    m_dados.falha = [this](const QString &local, const QString &texto) { gravar(local, texto); };
    m_dist->construirComando = [this](int k, const QSqlRecord &l) { return comandoDaFase(k, l); };
    m_dist->construirCarga = [this](int k) { return construirCarga(k); };
    m_dist->recarregarParametros = [this] {
        parametro(QStringLiteral("CD_IP_SERVIDOR_PAR"));
        return true;
    };
    m_dist->atualizandoDataHora = [this] { Atualizando_Data_Hora(); };
    connect(m_dist.get(), &drivers::DistribuicaoTerminais::registro, this, &ZkTasks::registro);
    m_tmConstrucao.setInterval(0);
    connect(&m_tmConstrucao, &QTimer::timeout, this, &ZkTasks::passoCarga);
}

ZkTasks::~ZkTasks()
{
    fechar();
}

void ZkTasks::fechar()
{
    m_fechando = true;
    m_tmConstrucao.stop();
    for (ServidorEventos *s : std::as_const(m_servidores)) {
        s->fechar();
        delete s;
    }
    m_servidores.clear();
    for (Espera &e : m_esperas)
        delete e.prazo;
    m_esperas.clear();
}

void ZkTasks::gravar(const QString &local, const QString &texto, bool alerta)
{
    const QString t = mascararSenha(texto);
    emit registro(t);
    gravarLogPrograma(cm_Programa, local, t, alerta, true, false, false);
}

QString ZkTasks::parametro(const QString &coluna)
{
    return lerParametro ? lerParametro(coluna) : QString();
}

void ZkTasks::fila(const QString &texto, int idx)
{
    if (m_fila)
        m_fila->Adicionar(texto, idx, QStringLiteral("NULL"), QStringLiteral("NULL"), 3, true, 0,
                          QStringLiteral("XX"));
}

void ZkTasks::enviar0034()
{
    fila(Json_0034(QStringLiteral("A"), QStringLiteral("REFRESH DE CARGA")), 999);
}

Filas &ZkTasks::filas(int k)
{
    if (k <= 0 || k >= m_estado.size()) {
        m_estado[0] = Estado{};
        return m_estado[0].filas;
    }
    return m_estado[k].filas;
}

int ZkTasks::retidos() const
{
    int n = 0;
    for (const ServidorEventos *s : m_servidores)
        n += s->retidos();
    return n;
}

QList<quint16> ZkTasks::portas() const
{
    QList<quint16> l;
    for (auto it = m_servidores.cbegin(); it != m_servidores.cend(); ++it)
        if (it.value()->ativo())
            l << it.key();
    return l;
}

// ---- Terminals ----------------------------------------------------------------------------

void ZkTasks::Monta_Equipamentos()
{
    for (Estado &e : m_estado)
        delete e.online;
    m_estado.clear();
    m_estado.append(Estado{});
    m_dist->limpar();
    bool ok = false;
    const QList<QSqlRecord> linhas = m_dados.terminais(&ok);
    for (const QSqlRecord &r : linhas) {
        TRec_SN t;
        t.auxID = r.value(QStringLiteral("ID_CODIGO_EQP")).toString();
        t.auxSN = r.value(QStringLiteral("CD_SERIAL_NUMBER_EQP")).toString();
        t.auxIP = r.value(QStringLiteral("CD_IP_EQP")).toString();
        t.auxPorta = r.value(QStringLiteral("CD_PORTA_EQP")).toString();
        t.auxTpModoOper = r.value(QStringLiteral("TP_MODO_OPERACAO_EQP")).toString();
        t.auxRetiraAposAcesso = r.value(QStringLiteral("IC_RETIRAR_APOS_ACESSO_EQP")).toString();
        t.auxDescricao = r.value(QStringLiteral("DS_EQUIPAMENTO_EQP")).toString();
        t.auxZKAtualizar = N;
        const int k = m_dist->adicionar(t);
        Estado e;
        e.online = new QTimer(this);
        e.online->setInterval(m_iv.onLineMs);
        connect(e.online, &QTimer::timeout, this, [this, k] {
            // SessionTimeOnLine: a red notice through the queue, as every lamp change goes.
            fila(Json_0031(QStringLiteral("A"), QString::number(k), QStringLiteral("clRed")), 994);
        });
        e.online->start();
        m_estado.append(e);
    }
    emit terminaisMontados();
}

void ZkTasks::corTerminal(int k, const QString &cor)
{
    if (k <= 0 || k >= m_estado.size())
        return;
    Estado &e = m_estado[k];
    if (cor == QLatin1String("clGreen")) {
        e.countColor = 0;
        m_dist->setVerde(k, true);
        emit lampada(k, QStringLiteral("green"));
    } else if (cor == QLatin1String("clRed")) {
        ++e.countColor;
        if (e.countColor > 1) {
            m_dist->setVerde(k, false);
            // A terminal that stopped polling gives up the per-person lock, or no other
            // terminal would be served until it came back.
            if (m_dist->auxCargaAtual == k)
                m_dist->auxCargaAtual = 0;
            emit lampada(k, QStringLiteral("red"));
        }
    } else {
        emit registro(QStringLiteral("Cor desconhecida ") + cor);
    }
}

void ZkTasks::contarParametros(const QString &endereco, int n)
{
    const int k = m_dist->Pegar_ID_IP(endereco);
    if (k == 0)
        return;
    Estado &e = m_estado[k];
    for (int i = 0; i < n; ++i) {
        if (e.countRed < 5) {
            ++e.countRed;
            continue;
        }
        e.online->stop();
        fila(Json_0031(QStringLiteral("A"), QString::number(k), QStringLiteral("clGreen")), 994);
        e.online->start();
        e.countRed = 0;
    }
}

// ---- Port hand-over -------------------------------------------------------------------------

void ZkTasks::HandleCustomMessage(const QString &texto)
{
    emit registro(QStringLiteral("Mensagem personalizada recebida: ") + texto);
    if (!texto.contains(QLatin1String("\"json\"")))
        return;
    if (Pega_Execucao(cm_Programa, texto, QStringLiteral("json")) != QLatin1String("0033"))
        return;
    Abrindo_Servidor_ZK(Pega_Execucao(cm_Programa, texto, QStringLiteral("dados")));
}

bool ZkTasks::Abrindo_Servidor_ZK(const QString &auxPortaZK)
{
    bool ok = false;
    const uint n = auxPortaZK.trimmed().toUInt(&ok);
    const quint16 porta = quint16(n);
    if (ok && (n == 0 || n > 65535))
        ok = false;
    if (ok && m_servidores.contains(porta) && m_servidores.value(porta)->ativo())
        return true;   // a repeated hand-over of a port already served changes nothing
    if (ok) {
        auto *srv = m_servidores.value(porta);
        if (!srv) {
            srv = new ServidorEventos(9, m_db, this);
            // Every document under /iclock/, any method and content type.
            srv->adicionarRota({QStringLiteral("iclock"), QStringLiteral("/iclock/"), 8, QByteArray(), QByteArray()});
            srv->setVerificacaoPeloTratador(true);
            srv->setTratador([this, srv](const PedidoEvento &p) { return receber(p, srv); });
            connect(srv, &ServidorEventos::registro, this, &ZkTasks::registro);
            connect(srv, &ServidorEventos::retidoPerdido, this, [this, srv](quint64 id) {
                for (qsizetype i = 0; i < m_esperas.size(); ++i)
                    if (m_esperas[i].srv == srv && m_esperas[i].id == id) {
                        delete m_esperas[i].prazo;
                        m_esperas.removeAt(i);
                        return;
                    }
            });
            m_servidores.insert(porta, srv);
        }
        if (srv->abrir(QHostAddress::Any, porta)) {
            emit servidorMudou(porta, true);
            return true;
        }
    }
    emit servidorMudou(porta, false);
    emit registro(QStringLiteral("Não foi possível abrir o servidor ZK na Porta Nuvem ") + auxPortaZK);
    return false;
}

// ---- Task runner ----------------------------------------------------------------------------

void ZkTasks::Processar_Solicitacao(const THttpDadosPtr &t)
{
    if (!t || t->interna())
        return;
    try {
        const QString codigo = Pega_Execucao(cm_Programa, t->fParametro, QStringLiteral("json"));
        if (t->fIdx == 999) {
            if (codigo == QLatin1String("0002")) {
                decisao(t->fParametro);
            } else if (codigo == QLatin1String("0004")) {
                parametro(QStringLiteral("CD_IP_SERVIDOR_PAR"));
                m_dist->Habilitar_Carga_Pessoa();
            } else if (codigo == QLatin1String("0028")) {
                m_dist->Verificar_Atualizacao_Equipamentos();
            } else if (codigo == QLatin1String("0034")) {
                if (enviarBarramento)
                    enviarBarramento(t->fParametro);
            }
        } else if (t->fIdx == 994) {
            corTerminal(Pega_Execucao(cm_Programa, t->fParametro, QStringLiteral("eqpto")).toInt(),
                        Pega_Execucao(cm_Programa, t->fParametro, QStringLiteral("color")));
        } else if (t->fIdx == 998) {
            if (enviarRegras)
                enviarRegras(t->fParametro);
        }
    } catch (...) {
        // A failing task never stops the queue.
    }
}

// ---- Requests -------------------------------------------------------------------------------

namespace {
// The credential an authorisation request names: told by the verify type ("device" is the
// only kind the terminals send); by the kind of request only where the verify type is not
// known. The code is the card's number for a card, else "0".
void credencialDaAutorizacao(const QMap<QString, QString> &campos, const QString &authType, QString *tipo,
                             QString *codigo)
{
    QString porVerificacao;
    if (!tipoPorVerificacao(campos.value(QStringLiteral("verifytype")), campos.value(QStringLiteral("cardno")), tipo,
                            &porVerificacao))
        *tipo = tipoPorAutorizacao(authType);
    *codigo = *tipo == QLatin1String("3") ? campos.value(QStringLiteral("cardno")) : QStringLiteral("0");
}
} // namespace

RespostaEvento ZkTasks::receber(const PedidoEvento &p, ServidorEventos *srv)
{
    const QUrlQuery query(p.consulta);
    const bool cdata = p.caminho.compare(QLatin1String("/iclock/cdata"), Qt::CaseInsensitive) == 0 && p.metodo == "POST";
    const bool autorizacao
        = cdata && !tipoPorAutorizacao(query.queryItemValue(QStringLiteral("AuthType"), QUrl::FullyDecoded)).isEmpty();
    const bool eventos = cdata && !autorizacao
        && query.queryItemValue(QStringLiteral("table"), QUrl::FullyDecoded) == QLatin1String("rtlog");
    if (!autorizacao && !eventos) {
        if (!ServidorEventos::enderecoDaFamilia(m_db, 9, p.remetente))
            return RespostaEvento::recusar();
        return pedido(p, srv);
    }
    // An authorisation or events the terminal decided: the sender's check and the lookups on
    // the driver's own connection, in the order the requests came; the request is held
    // meanwhile.
    const QStringList registros = linhas(QString::fromUtf8(p.corpo));
    QString tipo, codigo, pin;
    QList<QMap<QString, QString>> campos;
    if (autorizacao) {
        const QMap<QString, QString> c = lerCampos(registros.value(0));
        credencialDaAutorizacao(c, query.queryItemValue(QStringLiteral("AuthType")), &tipo, &codigo);
        pin = c.value(QStringLiteral("pin"));
    } else {
        for (const QString &r : registros)
            campos << lerCampos(r);
    }
    const QString equip = m_dist->terminal(m_dist->Pegar_ID_Serial(
                                               query.queryItemValue(QStringLiteral("SN"), QUrl::FullyDecoded)))
                              .auxID;
    const drivers::DistribuicaoTerminais::Configuracao cfg = m_dist->configuracao();
    m_banco->executar<Consultas>(
        [remetente = p.remetente, autorizacao, pin, tipo, codigo, campos, equip, cfg](const QSqlDatabase &db) {
            Consultas c;
            c.valido = ServidorEventos::enderecoDaFamilia(db, 9, remetente);
            if (!c.valido)
                return c;
            if (autorizacao) {
                if (numerico(pin))
                    c.dispositivo = ConexaoPropria::validacoes().Validacao_Pegar_ID_Dispositivo(pin, tipo, codigo);
                return c;
            }
            ZkDados dados(db);
            dados.falha = [&c](const QString &local, const QString &texto) { c.falhas.append({local, texto}); };
            for (const QMap<QString, QString> &r : campos)
                c.eventos << consultarEvento(db, dados, cfg, equip, r);
            return c;
        },
        [this, p, srv = QPointer<ServidorEventos>(srv)](const Consultas &c) {
            if (m_fechando || !srv)
                return;
            if (!c.valido) {
                srv->recusar(p.id);
                return;
            }
            for (const auto &[local, texto] : c.falhas)
                gravar(local, texto);
            srv->concluir(p.id, pedido(p, srv, &c));
        });
    return RespostaEvento::reter();
}

ZkTasks::ConsultaEvento ZkTasks::consultarEvento(const QSqlDatabase &db, ZkDados &dados,
                                                 const drivers::DistribuicaoTerminais::Configuracao &cfg,
                                                 const QString &equip, const QMap<QString, QString> &campos)
{
    ConsultaEvento c;
    if (campos.isEmpty())
        return c;
    TdmValidacoes &dm = ConexaoPropria::validacoes();
    const QString evento = campos.value(QStringLiteral("event"));
    const QString pin = campos.value(QStringLiteral("pin"));
    if (evento == QLatin1String("222"))
        return c;
    c.tipo = dm.Validacao_Pegar_ID_Dispositivo_Tipo(campos.value(QStringLiteral("verifytype")), QStringLiteral("ZK"));
    const bool coacao = eventoDeCoacao(evento);
    // A panic is raised where the reader takes the credential as one (a duress code always).
    if (evento == QLatin1String("223") || (!coacao && pin != QLatin1String("0")))
        c.panicoNoLeitor = dados.Validar_Dispositivo_Equipamento_Panico(equip, c.tipo, QStringLiteral("1"));
    if (coacao || (evento == QLatin1String("223") && c.panicoNoLeitor)) {
        const QString codigo = c.tipo == QLatin1String("3") ? campos.value(QStringLiteral("cardno")) : QStringLiteral("0");
        c.dispositivoPanico = dm.Validacao_Pegar_ID_Dispositivo(pin, c.tipo, codigo);
    }
    if (evento == QLatin1String("223"))
        return c;
    QString tipo, codigo;
    if (tipoPorVerificacao(campos.value(QStringLiteral("verifytype")), campos.value(QStringLiteral("cardno")), &tipo,
                           &codigo))
        c.dispositivoPessoa = drivers::DistribuicaoTerminais::Pegar_ID_Dispositivo_Pessoa(db, cfg, pin, tipo, codigo);
    return c;
}

RespostaEvento ZkTasks::pedido(const PedidoEvento &p, ServidorEventos *srv, const Consultas *consultas)
{
    const QString doc = p.caminho;
    const QString metodo = QString::fromLatin1(p.metodo);
    const QString host = p.remetente;
    const QUrlQuery query(p.consulta);
    const QList<QPair<QString, QString>> params = query.queryItems(QUrl::FullyDecoded);
    const QString sn = query.queryItemValue(QStringLiteral("SN"), QUrl::FullyDecoded);
    auto param = [&query](const char *nome) { return query.queryItemValue(QLatin1String(nome), QUrl::FullyDecoded); };
    const bool cdata = doc.compare(QLatin1String("/iclock/cdata"), Qt::CaseInsensitive) == 0;
    const bool devicecmd = doc.compare(QLatin1String("/iclock/devicecmd"), Qt::CaseInsensitive) == 0;
    const bool getreq = doc.compare(QLatin1String("/iclock/getrequest"), Qt::CaseInsensitive) == 0;

    if (getreq)
        contarParametros(host, int(params.size()));
    const int kSerial = m_dist->Pegar_ID_Serial(sn);

    emit requisicao(host + QStringLiteral(" - ") + doc + QLatin1Char('-') + metodo);
    if (doc.startsWith(QLatin1String("/iclock/img"), Qt::CaseInsensitive))
        return foto(p);

    // A serial that is no enabled terminal of the window: nothing it sends is taken, whatever
    // address it comes from (behind one router terminals share an address).
    const QString equip = m_dist->terminal(kSerial).auxID;
    if (!numerico(equip)) {
        gravar(QStringLiteral("ZkSn01"), QStringLiteral("ID Equipamento invalido - Command = ") + metodo
                                             + QStringLiteral(" - Document = ") + doc + QStringLiteral(" - Host = ")
                                             + host);
        gravar(QStringLiteral("ZkSn02"), QStringLiteral("Serial não localizado ") + sn);
        return RespostaEvento::ok("OK");
    }

    const QString corpo = QString::fromUtf8(p.corpo);
    QString resposta;
    if (cdata && metodo == QLatin1String("POST")) {
        if (!tipoPorAutorizacao(param("AuthType")).isEmpty())
            return autorizacao(p, srv, kSerial, lerCampos(linhas(corpo).value(0)),
                               consultas ? consultas->dispositivo : QString());
        // Uploads: every record of the body, answered as the terminal expects, or it sends
        // them all again at its next turn.
        const QString tabela = param("table");
        const QString nomeTabela = param("tablename");
        const QStringList registros = linhas(corpo);
        resposta = QStringLiteral("OK");
        if (tabela == QLatin1String("rtlog")) {
            emit memo(QStringLiteral("Memo3"), QStringLiteral("Evento Detectado"));
            for (qsizetype i = 0; i < registros.size(); ++i)
                eventoTempoReal(host, kSerial, lerCampos(registros[i]),
                                consultas ? consultas->eventos.value(i) : ConsultaEvento{});
        } else if (!nomeTabela.isEmpty()) {
            if (nomeTabela == QLatin1String("biodata")) {
                emit memo(QStringLiteral("Memo3"), QStringLiteral("Recebendo Palma Detectado"));
                templatePalma(corpo);
            } else if (nomeTabela == QLatin1String("templatev10")) {
                emit memo(QStringLiteral("Memo3"), QStringLiteral("Recebendo Digital Detectado"));
                for (const QString &r : registros)
                    templateDigital(lerCampos(r));
            }
            resposta = nomeTabela + QLatin1Char('=') + QString::number(registros.size());
        }
    } else if (devicecmd && !p.corpo.isEmpty()) {
        if (!resultado(kSerial, corpo))
            return {RespostaEvento::Imediata, 400, QByteArray(), QByteArray()};
    }

    if (cdata) {
        if (metodo == QLatin1String("GET"))
            resposta = QStringLiteral("OK");
    } else if (doc.compare(QLatin1String("/iclock/registry"), Qt::CaseInsensitive) == 0) {
        resposta = QStringLiteral("RegistryCode={%1}").arg(equip) + CRLF;
    } else if (doc.compare(QLatin1String("/iclock/push"), Qt::CaseInsensitive) == 0) {
        resposta = respostaPush(int(QRandomGenerator::global()->bounded(1, 100000)));
        m_dist->terminal(kSerial).auxZKAtualizar = S;
    } else if (getreq) {
        resposta = getrequest(kSerial);
    } else if (doc.compare(QLatin1String("/iclock/rtdata"), Qt::CaseInsensitive) == 0) {
        resposta = respostaRtdata(agora(), fusoMinutos);
        emit memo(QStringLiteral("Memo2"), resposta);
    } else if (devicecmd || doc.compare(QLatin1String("/iclock/ping"), Qt::CaseInsensitive) == 0) {
        resposta = QStringLiteral("OK");
    } else {
        emit registro(QStringLiteral("Comando não tratado : ") + doc);
    }
    emit requisicao(host + QStringLiteral(" - ") + mostrar(resposta));
    emit memo(QStringLiteral("Memo3"), mostrar(resposta));
    return RespostaEvento::ok(resposta.toUtf8());
}

RespostaEvento ZkTasks::foto(const PedidoEvento &p)
{
    // The name after "/iclock/img" and its separator: a plain file name only.
    const QString nome = p.caminho.mid(12);
    if (nome.isEmpty() || nome.contains(QLatin1Char('/')) || nome.contains(QLatin1Char('\\'))
        || nome.contains(QLatin1String("..")) || p.caminho.at(11) != QLatin1Char('/')) {
        emit registro(QStringLiteral("Foto recusada: ") + p.caminho);
        return {RespostaEvento::Imediata, 400, QByteArray(), QByteArray()};
    }
    const QString equip = m_dm->Validacao_Pegar_ID_Equipamento(p.remetente);
    if (!numerico(equip))
        gravar(QStringLiteral("ZkSn01"), QStringLiteral("ID Equipamento invalido - Command = ")
                                             + QString::fromLatin1(p.metodo) + QStringLiteral(" - Document = ")
                                             + p.caminho + QStringLiteral(" - Host = ") + p.remetente);
    QFile f(dbFolder(parametro(QStringLiteral("DS_DIR_FOTOS_PES_PAR"))) + nome);
    if (!f.open(QIODevice::ReadOnly))
        return {RespostaEvento::Imediata, 404, QByteArray(), QByteArray()};
    // A terminal fetching the photos of a full load is still taking it.
    if (++m_resetTmCarga > 30) {
        m_dist->reiniciarTimeOut();
        m_resetTmCarga = 0;
    }
    return RespostaEvento::ok(f.readAll(), "image/jpeg");
}

// ---- On-line authorisation --------------------------------------------------------------------

RespostaEvento ZkTasks::autorizacao(const PedidoEvento &p, ServidorEventos *srv, int k,
                                    const QMap<QString, QString> &campos, const QString &disp)
{
    const QUrlQuery query(p.consulta);
    emit memo(QStringLiteral("Memo1"), agora().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                                           + QStringLiteral(" : INICIO"));
    Espera e;
    e.k = k;
    e.equip = m_dist->terminal(k).auxID;
    e.pin = campos.value(QStringLiteral("pin"));
    e.cardno = campos.value(QStringLiteral("cardno"));
    e.evento = campos.value(QStringLiteral("event"));
    e.verifytype = campos.value(QStringLiteral("verifytype"));
    const QString data = ConvertDateFormat(campos.value(QStringLiteral("time")));
    e.quando = QDateTime::fromString(data, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    // The person is a number on the terminal; anything else is no access to decide.
    if (!numerico(e.pin) || !e.quando.isValid()) {
        gravar(QStringLiteral("ZkAu01"), QStringLiteral("Autenticação ON Line recusada de ") + p.remetente
                                             + QStringLiteral(": pin ou hora inválidos"));
        return {RespostaEvento::Imediata, 400, QByteArray(), QByteArray()};
    }
    QString tipo, codigo;
    credencialDaAutorizacao(campos, query.queryItemValue(QStringLiteral("AuthType")), &tipo, &codigo);
    e.hora = e.quando.toString(QStringLiteral("HH:mm:ss"));
    const QString msg = Json_0001(QStringLiteral("0"), e.pin, e.equip, disp, codigo,
                                  e.quando.toString(QStringLiteral("dd/MM/yyyy")), e.hora, QStringLiteral("1"),
                                  QStringLiteral("OK"), QString(), QString());
    e.chave = ++m_proximaEspera;
    e.srv = srv;
    e.id = p.id;
    e.prazo = new QTimer(this);
    e.prazo->setSingleShot(true);
    const quint64 chave = e.chave;
    connect(e.prazo, &QTimer::timeout, this, [this, chave] { responderEspera(chave, QStringLiteral("TOUT")); });
    e.prazo->start(m_iv.esperaDecisaoMs);
    m_esperas.append(e);
    if (enviarRegras)
        enviarRegras(msg);
    emit memo(QStringLiteral("Eventos On Line"), msg);
    return RespostaEvento::reter();
}

void ZkTasks::decisao(const QString &mensagem)
{
    const CamposJson j(mensagem);
    const QString equip = j.valor(QStringLiteral("id_codigo_eqp"));
    const QString pessoa = j.valor(QStringLiteral("id_codigo_pes"));
    const QString hora = j.valor(QStringLiteral("evento_hora"));
    // The oldest authorisation of that terminal and person whose event it answers; a decision
    // for anything else, or for a request already answered, answers nothing.
    for (const Espera &e : std::as_const(m_esperas)) {
        if (e.equip != equip || e.pin.toLongLong() != pessoa.toLongLong() || pessoa.isEmpty())
            continue;
        if (hora != cm_Json_Erro && !hora.isEmpty() && hora != e.hora)
            continue;
        responderEspera(e.chave, j.valor(QStringLiteral("cd_critica")));
        return;
    }
}

void ZkTasks::responderEspera(quint64 chave, const QString &critica)
{
    for (qsizetype i = 0; i < m_esperas.size(); ++i) {
        if (m_esperas[i].chave != chave)
            continue;
        Espera e = m_esperas.takeAt(i);
        e.prazo->deleteLater();
        QString texto;
        const QDateTime agoraT = agora();
        if (qAbs(e.quando.msecsTo(agoraT)) > 15000) {
            texto = QStringLiteral("OK");
        } else {
            const QString r = (critica == QLatin1String("OK") || critica == QLatin1String("PI"))
                                  ? QStringLiteral("SUCCESS")
                                  : critica == QLatin1String("TOUT") ? QStringLiteral("TIMEOUT") : QStringLiteral("FAILED");
            emit memo(QStringLiteral("Memo1"), agoraT.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                                                   + QStringLiteral(" : AUTH=") + r);
            texto = respostaAutorizacao(r, e.quando, e.pin, e.cardno, e.evento, e.verifytype);
        }
        if (e.srv)
            e.srv->responder(e.id, 200, texto.toUtf8());
        emit requisicao(QStringLiteral("%1 - %2").arg(m_dist->terminal(e.k).auxIP, texto));
        return;
    }
}

// ---- Events, panics and templates ---------------------------------------------------------------

bool ZkTasks::eventoRepetido(int k, const QMap<QString, QString> &campos)
{
    QString chave = m_dist->terminal(k).auxSN;
    for (auto it = campos.cbegin(); it != campos.cend(); ++it)
        chave += QLatin1Char('\t') + it.key() + QLatin1Char('=') + it.value();
    if (m_vistos.contains(chave))
        return true;
    m_vistos.insert(chave);
    m_ordemVistos.append(chave);
    // Enough to cover what a terminal keeps to send again, not the whole day.
    while (m_ordemVistos.size() > 5000)
        m_vistos.remove(m_ordemVistos.takeFirst());
    return false;
}

void ZkTasks::eventoTempoReal(const QString &endereco, int k, const QMap<QString, QString> &campos,
                              const ConsultaEvento &consulta)
{
    if (k <= 0 || campos.isEmpty())
        return;
    // A record the terminal sends again (its answer was lost, or it restarted) is recorded once.
    if (eventoRepetido(k, campos))
        return;
    const QString equip = m_dist->terminal(k).auxID;
    const QString evento = campos.value(QStringLiteral("event"));
    if (evento == QLatin1String("223")) {
        if (consulta.panicoNoLeitor)
            panico(equip, campos, consulta);
        return;
    }
    if (evento == QLatin1String("222"))
        return;
    if (eventoDeCoacao(evento)) {
        // The terminal knows the credential was given under duress: a panic wherever it happens.
        panico(equip, campos, consulta);
        Gravar_Enviar_Evento(m_dist->terminal(k).auxIP, k, equip, campos, true, consulta.dispositivoPessoa);
        return;
    }
    const bool pan = campos.value(QStringLiteral("pin")) != QLatin1String("0") && consulta.panicoNoLeitor;
    Gravar_Enviar_Evento(endereco, k, equip, campos, pan, consulta.dispositivoPessoa);
}

void ZkTasks::Gravar_Enviar_Evento(const QString &endereco, int k, const QString &equip,
                                   const QMap<QString, QString> &c, bool panico, const QString &dispositivoPessoa)
{
    const QString cardno = c.value(QStringLiteral("cardno"));
    const QString verifytype = c.value(QStringLiteral("verifytype"));
    QString pessoa = c.value(QStringLiteral("pin"));
    QString tipo, codigo;
    if (!tipoPorVerificacao(verifytype, cardno, &tipo, &codigo)) {
        emit memo(QStringLiteral("Memo2"), QStringLiteral("Desconhecido auxverifytype : ") + verifytype);
        return;
    }
    QString dispositivo = dispositivoPessoa;
    QString serial = QStringLiteral("0");
    bool desconhecido = false;
    const QString evento = c.value(QStringLiteral("event"));
    const QString critica = criticaDoEvento(evento, panico, &desconhecido);
    // Once per code: a terminal may send the same kind of record all day.
    if (desconhecido && !m_eventosDesconhecidos.contains(evento)) {
        m_eventosDesconhecidos.insert(evento);
        gravar(QStringLiteral("ZkEv01"), QStringLiteral("Evento ") + evento + QStringLiteral(" desconhecido!"));
    }
    if (critica.isEmpty())
        return;
    if (dispositivo == QLatin1String("N/C")) {
        if (verifytype == QLatin1String("4"))
            serial = cardno;
        pessoa = QStringLiteral("N/C");
    }
    const QString hora = c.value(QStringLiteral("time"));
    const QDateTime quando = QDateTime::fromString(hora, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!quando.isValid()) {
        gravar(QStringLiteral("ZkEv02"), QStringLiteral("Evento com hora inválida de ") + endereco);
        return;
    }
    QString exibe = S;
    if (qAbs(quando.msecsTo(agora())) > 30000) {
        emit requisicao(endereco + QStringLiteral(" - Evento fora do horário!"));
        exibe = N;
    }
    const QString idEquip = k > 0 ? m_dist->terminal(k).auxID : equip;
    // Executa_Json0022: the record of an event the terminal decided, for the rules server.
    fila(Json_0022(exibe, critica, pessoa, idEquip, dispositivo, serial, quando.toString(QStringLiteral("dd/MM/yyyy")),
                   quando.toString(QStringLiteral("HH:mm:ss")), c.value(QStringLiteral("eventaddr")),
                   QStringLiteral("P"), QStringLiteral("1"), N, N, N),
         998);
}

void ZkTasks::panico(const QString &equip, const QMap<QString, QString> &c, const ConsultaEvento &consulta)
{
    const QString msg = Json_0036(QStringLiteral("A"), c.value(QStringLiteral("pin")), equip, consulta.tipo,
                                  QStringLiteral("1"), consulta.dispositivoPanico);
    emit memo(QStringLiteral("Memo2"), QStringLiteral("Enviando Pânico -->> ") + msg);
    if (enviarBarramento)
        enviarBarramento(msg);
}

void ZkTasks::templateDigital(const QMap<QString, QString> &campos)
{
    // Some terminals name the table before the first field.
    QString pin = campos.value(QStringLiteral("pin"));
    if (pin.isEmpty())
        pin = campos.value(QStringLiteral("templatev10 pin"));
    if (campos.value(QStringLiteral("valid")) != QLatin1String("1"))
        return;
    if (!numerico(pin)) {
        gravar(QStringLiteral("ZkTp10"), QStringLiteral("Digital recusada: pin inválido"));
        return;
    }
    const QString coluna = ZkDados::colunaDigital(campos.value(QStringLiteral("fingerid")));
    if (coluna.isEmpty()) {
        gravar(QStringLiteral("ZkTp11"), QStringLiteral("Digital recusada: dedo ") + campos.value(QStringLiteral("fingerid"))
                                             + QStringLiteral(" inválido"));
        return;
    }
    if (m_dados.contarDispositivos(pin, 12) != 1)
        gravar(QStringLiteral("ZkTp12"), QStringLiteral("Não existe Dispositivo Digitais, cadastradas para esta Pessoa"),
               false);
    m_dados.Grava_Template_Digital(pin, coluna, campos.value(QStringLiteral("template")));
}

void ZkTasks::templatePalma(const QString &corpo)
{
    const QList<QMap<QString, QString>> r = Quebra_Palma(corpo);
    if (r.isEmpty() || r.first().value(QStringLiteral("type")) != QLatin1String("8"))
        return;
    const QString pin = r.first().value(QStringLiteral("biodata pin"));
    if (!numerico(pin)) {
        gravar(QStringLiteral("ZkTp13"), QStringLiteral("Palma recusada: pin inválido"));
        return;
    }
    const bool temPalma = m_dados.contarDispositivos(pin, 11) > 0;
    if (!temPalma)
        gravar(QStringLiteral("ZkTp14"), QStringLiteral("Não existe Dispositivo Palma, cadastradas para esta Pessoa"),
               false);
    QStringList tmps;
    for (const auto &x : r)
        tmps << x.value(QStringLiteral("tmp"));
    m_dados.Grava_Template_Palma(pin, tmps, temPalma);
}

// ---- Command results --------------------------------------------------------------------------

bool ZkTasks::resultado(int k, const QString &corpo)
{
    // One result a line: a terminal that ran several commands answers them together.
    for (const QString &l : linhas(corpo))
        if (!umResultado(k, l))
            return false;
    return true;
}

bool ZkTasks::umResultado(int k, const QString &linha)
{
    const QMap<QString, QString> r = lerPares(linha);
    const QString id = r.value(QStringLiteral("ID"));
    const QString codigo = r.value(QStringLiteral("Return"));
    emit memo(QStringLiteral("Outros"), QStringLiteral("ID : ") + id);
    emit memo(QStringLiteral("Outros"), QStringLiteral("Result : ") + codigo);
    emit memo(QStringLiteral("Outros"), QStringLiteral("CMD : ") + r.value(QStringLiteral("CMD")));
    bool ok = false;
    const qint64 n = id.toLongLong(&ok);
    if (!ok)
        return false;
    TRec_SN &t = m_dist->terminal(k);
    Estado &e = m_estado[k];
    const int tipo = e.tipoComando;
    e.tipoComando = 0;
    const auto enviado = e.enviados.constFind(n);
    const bool conhecido = enviado != e.enviados.constEnd();
    const Estado::Enviado env = conhecido ? *enviado : Estado::Enviado{};
    e.enviados.remove(n);
    // A removal of what the terminal does not hold has nothing left to do.
    const bool sucesso = codigo == QLatin1String("0")
                         || (codigo == QLatin1String("-27") && env.comando.startsWith(QLatin1String("DATA DELETE ")));
    auto erroPosicao = [&] {
        gravar(QStringLiteral("ZkRs01"), QStringLiteral("Erro Posição Comando Atual %1 CmdExecucao Informado = c:%2 "
                                                        "Return = %3!")
                                             .arg(t.auxCmdExecucao)
                                             .arg(id, codigo));
    };
    if (conhecido && env.carga) {
        // Every command of a full load must come back done for the load to count as taken.
        if (e.cargaPendentes > 0)
            --e.cargaPendentes;
        if (!sucesso)
            e.cargaFalhou = true;
    }
    if (conhecido && env.fila >= 0) {
        if (!sucesso) {
            erroPosicao();
            return true;
        }
        enviar0034();
        if (tipo == 2) {
            emit registro(QStringLiteral("Carga Total Realizada."));
            m_dist->auxEqptoEmCarga = 0;
            m_dist->pararTimeOut();
        }
        return true;
    }
    if (n != t.auxCmdExecucao) {
        erroPosicao();
        return true;
    }
    if (!sucesso) {
        erroPosicao();
        if (tipo == 1)
            recusado(k, codigo);
        return true;
    }
    if (tipo != 1)
        return true;
    e.recusas = 0;
    // The row moves on by its phase alone; only the last phase closes or re-includes it.
    if (t.auxCD_SEQ_CARGA_DDE != QLatin1String("6"))
        Atualizar_Registro_Distribuicao_Fases(t.auxCD_SEQ_CARGA_DDE, k);
    else
        fecharOuReincluir(k);
    return true;
}

void ZkTasks::Atualizar_Registro_Distribuicao_Fases(const QString &auxFase, int k)
{
    bool ok = false;
    const int f = auxFase.toInt(&ok);
    if (!ok || f < 0 || f > 5) {
        emit registro(QStringLiteral("Atualização de fase ") + auxFase + QStringLiteral(" incorreta!"));
        return;
    }
    TRec_SN &t = m_dist->terminal(k);
    if (m_dados.gravarFase(t.auxID_CODIGO_DDE, QString::number(f + 1)))
        t.auxZKAtualizar = S;
}

void ZkTasks::fecharOuReincluir(int k)
{
    TRec_SN &t = m_dist->terminal(k);
    if (m_dados.Validar_Re_inclusao(t.auxID_CODIGO_DDE)) {
        if (m_dados.Revalidar_Registro_Distribuicao_Inclusao(t.auxID_CODIGO_DDE, t.auxIC_INCLUSAO_DDE == QLatin1String("X")))
            t.auxZKAtualizar = S;
        return;
    }
    // The terminal goes on with its next pending row at its next poll: one "0004" carries
    // out all of them, not one a pass.
    if (m_dist->Atualizar_Registro_Distribuicao(k))
        t.auxZKAtualizar = S;
}

void ZkTasks::recusado(int k, const QString &codigo)
{
    TRec_SN &t = m_dist->terminal(k);
    Estado &e = m_estado[k];
    ++e.recusas;
    if (e.recusas < m_iv.maxRecusas) {
        // Sent again after a wait that doubles each time.
        e.esperaAte = QDateTime::currentMSecsSinceEpoch() + (qint64(m_iv.recusaBaseMs) << (e.recusas - 1));
        return;
    }
    // The row stays open for the next update; the terminal is left alone until then.
    gravar(QStringLiteral("ZkRs03"), QStringLiteral("Comando recusado %1 vezes pelo equipamento %2 (Return = %3): "
                                                    "distribuição %4 fase %5 adiada")
                                         .arg(e.recusas)
                                         .arg(t.auxIP, codigo, t.auxID_CODIGO_DDE, t.auxCD_SEQ_CARGA_DDE));
    e.recusas = 0;
    e.esperaAte = 0;
    t.auxZKAtualizar = N;
    if (m_dist->auxCargaAtual == k)
        m_dist->auxCargaAtual = 0;
}

// ---- Commands ---------------------------------------------------------------------------------

QString ZkTasks::getrequest(int k)
{
    Estado &e = m_estado[k];
    Filas &f = e.filas;
    for (int i = 0; i < Filas::N; ++i) {
        if (f.fila[i].isEmpty())
            continue;
        QString linha = f.fila[i].takeFirst();
        m_dist->auxEqptoEmCarga = k;
        if (i == Filas::Init && m_dist->auxIniciou_Carga) {
            enviar0034();
            m_dist->auxIniciou_Carga = false;
        }
        if (i == Filas::Facial) {
            emit memo(QStringLiteral("Memo2"), mostrar(linha));
            m_resetTmCarga = 0;
            if (linha == QLatin1String("FIM")) {
                // The load counts as taken only when every command came back done.
                const bool completa = !e.cargaFalhou && e.cargaPendentes == 0;
                m_dm->Validacao_Finalizar_Exec_ATUALIZACAO_GERAL(m_dist->terminal(k).auxID,
                                                                 completa ? QStringLiteral("INATIVO") : QStringLiteral("ATIVO"),
                                                                 completa ? QStringLiteral("F") : N);
                if (!completa)
                    gravar(QStringLiteral("ZkCg01"), QStringLiteral("Carga Total incompleta no equipamento ")
                                                         + m_dist->terminal(k).auxIP + QStringLiteral("!"));
                enviar0034();
                m_dist->auxEqptoEmCarga = 0;
                m_dist->pararTimeOut();
                m_dist->proximoTerminal();
                e.cargaPendentes = 0;
                e.cargaFalhou = false;
                return QStringLiteral("OK");
            }
        }
        // Each command goes with an id of its own: the terminal may not take an id twice.
        qint64 fixo = 0;
        QString cmd;
        if (partirComando(linha, &fixo, &cmd)) {
            const qint64 id = novoId();
            linha = QStringLiteral("C:%1:").arg(id) + cmd;
            if (e.enviados.size() > 1000)   // a terminal that never answers
                e.enviados.clear();
            e.enviados.insert(id, {i, i != Filas::Atualizacoes, cmd});
            if (i != Filas::Atualizacoes)
                ++e.cargaPendentes;
        }
        if (i != Filas::Atualizacoes) {
            m_dist->reiniciarTimeOut();
            e.tipoComando = 2;
        }
        return linha;
    }
    TRec_SN &t = m_dist->terminal(k);
    if (t.auxZKAtualizar != S) {
        if (!t.verde)
            corTerminal(k, QStringLiteral("clGreen"));
        return QStringLiteral("OK");
    }
    if (QDateTime::currentMSecsSinceEpoch() < e.esperaAte)
        return QStringLiteral("OK");
    if (m_dist->auxCargaAtual == 0 || m_dist->auxCargaAtual == k) {
        m_dist->auxCargaAtual = drivers::DistribuicaoTerminais::kPickEmCurso;
        return m_dist->Verificar_Distribuicao(t.auxID, k);
    }
    return QString();
}

qint64 ZkTasks::novoId()
{
    // Ids follow the clock, four a second since 2025, whenever it is ahead of the last one
    // given: a restarted monitor never gives a terminal an id it had before.
    const qint64 relogio = (QDateTime::currentSecsSinceEpoch() - 1735689600) * 4;
    m_ultimoId = qMax(m_ultimoId + 1, relogio);
    return m_ultimoId;
}

QString ZkTasks::comandoDaFase(int k, const QSqlRecord &linha)
{
    TRec_SN &t = m_dist->terminal(k);
    t.auxCmdExecucao = int(novoId());
    const qint64 n = t.auxCmdExecucao;
    const QString op = t.auxIC_INCLUSAO_DDE == QLatin1String("X") ? DELETE : UPDATE;
    const QString pessoa = linha.value(QStringLiteral("ID_CODIGO_PES")).toString();
    const QString nome = linha.value(QStringLiteral("NM_PESSOA_PES")).toString();
    const QString fase = t.auxCD_SEQ_CARGA_DDE;
    QString cmd;
    QString titulo;
    if (fase == QLatin1String("0")) {
        titulo = QStringLiteral("Criar Usuario");
        cmd = apagarUsuario(n, pessoa);
    } else if (fase == QLatin1String("1")) {
        if (m_dados.statusPessoa(pessoa) == QLatin1String("ATIVO")) {
            titulo = QStringLiteral("Criar Usuario");
            cmd = Criar_Usuario(UPDATE, n, m_dist->Pegar_Cartao(pessoa), pessoa, m_dist->Pegar_Senha(pessoa), nome,
                                QStringLiteral("0"));
        } else if (op == UPDATE) {
            if (m_dados.gravarFase(t.auxID_CODIGO_DDE, QStringLiteral("6")))
                t.auxZKAtualizar = N;
        } else {
            m_dados.gravarFase(t.auxID_CODIGO_DDE, QStringLiteral("2"));
        }
    } else if (fase == QLatin1String("2")) {
        titulo = QStringLiteral("Face");
        const QString opFace = (op == UPDATE && m_dados.contarDispositivos(pessoa, 2) == 1) ? UPDATE : DELETE;
        cmd = Criar_Facial(opFace, n, pessoa);
    } else if (fase == QLatin1String("3")) {
        titulo = QStringLiteral("Excluir Autorização");
        cmd = Excluir_Authorizacao(DELETE, n, pessoa);
    } else if (fase == QLatin1String("4")) {
        titulo = QStringLiteral("Criar Autorização");
        cmd = Criar_Authorizacao(op, n, pessoa, linha.value(QStringLiteral("ID_CODIGO_GRH_PES")).toString(),
                                 QStringLiteral("1"));
    } else if (fase == QLatin1String("5")) {
        titulo = QStringLiteral("Palma");
        bool avancar = false;
        cmd = Criar_Palma(op, n, pessoa, &avancar);
        if (avancar)
            Atualizar_Registro_Distribuicao_Fases(fase, k);
    } else if (fase == QLatin1String("6")) {
        titulo = QStringLiteral("Digital");
        cmd = Criar_Digital(op, n, pessoa);
        // No fingerprint to send: the row is done, or, for a removal of a person who keeps
        // other credentials, taken again as an inclusion, as an acknowledged last phase is.
        if (cmd.isEmpty())
            fecharOuReincluir(k);
    }
    if (cmd.isEmpty())
        return QString();
    emit memo(QStringLiteral("Outros"), QString(titulo.size() + 14, QLatin1Char('-')));
    emit memo(QStringLiteral("Outros"), QStringLiteral("------ ") + titulo + QStringLiteral(" ------"));
    if (fase != QLatin1String("0") && fase != QLatin1String("1"))
        emit memo(QStringLiteral("Memo2"), mostrar(cmd));
    m_estado[k].tipoComando = 1;
    m_estado[k].enviados.insert(n, {-1, false, cmd.section(QLatin1Char(':'), 2)});
    return cmd;
}

QString ZkTasks::Criar_Palma(const QString &op, qint64 cmd, const QString &pin, bool *avancar)
{
    bool ok = false;
    const QSqlRecord r = m_dados.templateDe(pin, 11, op == UPDATE, &ok);
    if (!ok)
        return QString();
    if (r.isEmpty()) {
        *avancar = true;
        return QString();
    }
    QString t = QStringLiteral("C:%1:DATA %2 biodata ").arg(cmd).arg(op) + registrosPalma(pin, r);
    t.chop(1);   // the last record has no line end
    return t;
}

QString ZkTasks::Criar_Digital(const QString &op, qint64 cmd, const QString &pin)
{
    bool ok = false;
    const QSqlRecord r = m_dados.templateDe(pin, 12, op == UPDATE, &ok);
    if (r.isEmpty())
        return QString();
    const QString registros = registrosDigital(pin, r);
    if (registros.isEmpty())
        return QString();
    return QStringLiteral("C:%1:DATA %2 biodata ").arg(cmd).arg(op) + registros;
}

void ZkTasks::Atualizando_Data_Hora()
{
    for (int k = 1; k < m_estado.size(); ++k) {
        QStringList &f = m_estado[k].filas.fila[Filas::Atualizacoes];
        f.clear();
        const QString linha = linhaOpcoes(m_dist->terminal(k).auxTpModoOper, fusoMinutos);
        if (linha.isEmpty())
            emit registro(QStringLiteral("Modo de operação desconhecido no IP ") + m_dist->terminal(k).auxIP);
        else
            f << linha;
        f << QStringLiteral("C:%1:SET OPTIONS DateTime").arg(Cmd::Opcoes);
    }
}

void ZkTasks::Teste(const QString &linha)
{
    if (m_estado.size() < 3)
        return;
    m_estado[2].filas.fila[Filas::Usu] = QStringList{linha};
}

void ZkTasks::Panico()
{
    if (enviarBarramento)
        enviarBarramento(Json_0036(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("12"), QStringLiteral("11"),
                                   QStringLiteral("1"), QString())
                             .remove(QStringLiteral(",\"id_disp\":\"\"")));
}

// ---- Full load ---------------------------------------------------------------------------------

bool ZkTasks::construirCarga(int k)
{
    if (k <= 0 || k >= m_estado.size())
        return false;
    Estado &e = m_estado[k];
    e.filas.limparCarga();
    e.enviados.clear();
    e.cargaPendentes = 0;
    e.cargaFalhou = false;
    m_dist->auxIniciou_Carga = true;
    m_construcao = std::make_unique<Construcao>();
    Construcao &c = *m_construcao;
    c.k = k;
    c.equip = m_dist->terminal(k).auxID;
    c.ip = m_dist->terminal(k).auxIP;
    c.pastaFotos = dbFolder(parametro(QStringLiteral("DS_DIR_FOTOS_PES_PAR")));
    c.init = {QStringLiteral("C:%1:DATA DELETE biodata *").arg(Cmd::Palma),
              QStringLiteral("C:%1:SET OPTIONS IDCardStyle=1").arg(Cmd::IdCardStyle),
              QStringLiteral("C:%1:DATA DELETE timezone *").arg(Cmd::Horario),
              QStringLiteral("C:%1:DATA DELETE userauthorize *").arg(Cmd::Autorizacao),
              QStringLiteral("C:%1:DATA DELETE user *").arg(Cmd::ApagaUsuarios)};

    // Time zones: zone 1 at any time, then one per schedule group of the terminal.
    emit progresso(QStringLiteral("Criar Faixas de Horários : ") + c.ip, 0, 1);
    c.horario << linhaFaixaLivre();
    bool ok = false;
    const QList<QSqlRecord> faixas = m_dados.faixasHorario(c.equip, &ok);
    static const char *const dias[7] = {"IC_DOM_HOR", "IC_SEG_HOR", "IC_TER_HOR", "IC_QUA_HOR",
                                        "IC_QUI_HOR", "IC_SEX_HOR", "IC_SAB_HOR"};
    qint64 tabela[7][3] = {};
    int r = 0;
    for (qsizetype i = 0; i < faixas.size(); ++i) {
        const QSqlRecord &l = faixas[i];
        const QString grupo = l.value(QStringLiteral("ID_CODIGO_GRH")).toString();
        if (++r <= 3) {
            const qint64 v = drivers::DistribuicaoTerminais::Converter_Horario_ZK(
                l.value(QStringLiteral("HR_INICIO_HOR")).toDateTime().time(),
                l.value(QStringLiteral("HR_FIM_HOR")).toDateTime().time());
            for (int d = 0; d < 7; ++d)
                if (l.value(QLatin1String(dias[d])).toString() == QLatin1String("True"))
                    tabela[d][r - 1] = v;
        } else {
            gravar(QStringLiteral("ZkHr02"), QStringLiteral("Não é permitido mais que 3 faixas de Horário por Grupo de "
                                                            "Horário!"),
                   false);
        }
        const bool ultimo = i + 1 == faixas.size()
                            || faixas[i + 1].value(QStringLiteral("ID_CODIGO_GRH")).toString() != grupo;
        if (ultimo) {
            c.horario << linhaFaixaHorario(grupo, tabela);
            r = 0;
            for (auto &d : tabela)
                for (qint64 &x : d)
                    x = 0;
        }
    }

    const QString usuario = parametro(QStringLiteral("CD_USUARIO_LOCAL_EQUIP_PAR"));
    const QString senha = senhaLocal ? senhaLocal() : QString();
    c.linhas[0] = QStringLiteral("C:%1:DATA UPDATE user CardNo=").arg(Cmd::Usuario) + TAB + QStringLiteral("Pin=")
                  + usuario + TAB + QStringLiteral("Password=") + senha + TAB + QStringLiteral("Name=admin") + TAB
                  + QStringLiteral("Privilege=14") + LF;
    c.linhas[1] = QStringLiteral("C:%1:DATA UPDATE userauthorize ").arg(Cmd::Autorizacao);
    c.linhas[2] = QStringLiteral("C:%1:DATA UPDATE biodata ").arg(Cmd::Palma);
    c.linhas[3] = QStringLiteral("C:%1:DATA UPDATE biodata ").arg(Cmd::Digital);
    c.linhas[4] = QStringLiteral("C:%1:DATA UPDATE biophoto ").arg(Cmd::Facial);
    m_tmConstrucao.start();
    return true;
}

void ZkTasks::passoCarga()
{
    if (!m_construcao) {
        m_tmConstrucao.stop();
        return;
    }
    Construcao &c = *m_construcao;
    const QList<QSqlRecord> &pessoas = m_dist->qryCarga;
    static const char *const rotulos[5] = {"Carga de Usuários : ", "Carga de User Authorize : ", "Carga de Palma : ",
                                           "Carga de Digital : ", "Carga de Faces : "};
    QElapsedTimer passo;
    passo.start();
    for (; c.i < pessoas.size() && passo.elapsed() < m_iv.passoCargaMs; ++c.i) {
        const QSqlRecord &p = pessoas[c.i];
        const QString pin = p.value(QStringLiteral("ID_CODIGO_PES")).toString();
        switch (c.etapa) {
        case 0:
            c.linhas[0] += QStringLiteral("CardNo=") + m_dist->Pegar_Cartao(pin) + TAB + QStringLiteral("Pin=") + pin
                           + TAB + QStringLiteral("Password=") + m_dist->Pegar_Senha(pin) + TAB + QStringLiteral("Name=")
                           + p.value(QStringLiteral("NM_PESSOA_PES")).toString() + TAB + QStringLiteral("Privilege=0")
                           + LF;
            break;
        case 1:
            c.linhas[1] += QStringLiteral("Pin=") + pin + TAB + QStringLiteral("AuthorizeTimezoneId=")
                           + p.value(QStringLiteral("ID_CODIGO_GRH_PES")).toString() + TAB
                           + QStringLiteral("AuthorizeDoorId=1") + LF;
            break;
        case 2: {
            bool ok = false;
            const QSqlRecord r = m_dados.templateDe(pin, 11, true, &ok);
            if (!r.isEmpty())
                c.linhas[2] += registrosPalma(pin, r);
            break;
        }
        case 3: {
            bool ok = false;
            const QSqlRecord r = m_dados.templateDe(pin, 12, true, &ok, true);
            if (!r.isEmpty())
                c.linhas[3] += registrosDigital(pin, r);
            break;
        }
        case 4:
            // The same file /iclock/img serves.
            if (m_dados.contarDispositivos(pin, 2) > 0 && QFileInfo::exists(c.pastaFotos + pin + QStringLiteral(".jpg")))
                c.linhas[4] += biophotoUpdate(pin);
            break;
        }
    }
    emit progresso(QLatin1String(rotulos[c.etapa]) + c.ip, c.i, int(pessoas.size()));
    if (c.i < pessoas.size())
        return;
    if (c.etapa < 4) {
        ++c.etapa;
        c.i = 0;
        return;
    }
    m_tmConstrucao.stop();
    if (c.k < m_estado.size()) {
        Filas &f = m_estado[c.k].filas;
        // A data command without records is refused by the terminal: a builder that found
        // nothing to load sends nothing.
        auto comRegistros = [](const QString &l) {
            return l.endsWith(LF) ? QStringList{l} : QStringList{};
        };
        f.fila[Filas::Init] = c.init;
        f.fila[Filas::Horario] = c.horario;
        f.fila[Filas::Usu] = QStringList{c.linhas[0]};
        f.fila[Filas::Auth] = comRegistros(c.linhas[1]);
        f.fila[Filas::Palma] = comRegistros(c.linhas[2]);
        f.fila[Filas::Digital] = comRegistros(c.linhas[3]);
        f.fila[Filas::Facial] = comRegistros(c.linhas[4]) << QStringLiteral("FIM");
        emit memo(QStringLiteral("Memo2"), mostrar(c.linhas[1]));
    }
    m_construcao.reset();
}

} // namespace velmor::zkteco
