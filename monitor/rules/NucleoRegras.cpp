#include "NucleoRegras.h"

#include "BusClient.h"
#include "Distribuicao.h"
#include "Funcoes.h"
#include "GravaLog.h"
#include "Json.h"
#include "MotorRegras.h"
#include "ServidorRegras.h"
#include "Validacao.h"

#include <QTime>

namespace velmor::regras {

namespace {
QString carimbo()
{
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz"));
}
bool aceitaRegras(const QString &codigo)
{
    return codigo == u"0001" || codigo == u"0017" || codigo == u"0018" || codigo == u"0022";
}
bool aceitaBarramento(const QString &codigo)
{
    return codigo == u"0001" || codigo == u"0003" || codigo == u"0036";
}
} // namespace

NucleoRegras::NucleoRegras(const QSqlDatabase &db, QObject *parent, IntervalosRegras intervalos)
    : QObject(parent), m_db(db), m_int(intervalos)
{
    m_val = std::make_unique<TdmValidacoes>(m_db, TdmValidacoes::Avisos::Log);
    m_motor = std::make_unique<MotorRegras>(m_db, *m_val);
    m_motor->setListaLogs([this](const QString &t) { listaLogs(t); });

    m_servidor = new ServidorRegras(this);
    connect(m_servidor, &ServidorRegras::mensagem, this, &NucleoRegras::receberRegras);
    connect(m_servidor, &ServidorRegras::registro, this, &NucleoRegras::listaLogs);
    connect(m_servidor, &ServidorRegras::portaCliente, this, &NucleoRegras::portaCliente);

    m_bus = new BusClient(kProgramaRegras, this, m_int.conexaoMonitorMs);
    m_bus->setKeepAlive(5000, 2000);
    m_bus->setAddressProvider([this](QString &host, quint16 &port) {
        ParametrosRegras p;
        if (!m_motor->dados().lerParametros(p))
            return false;
        host = p.ipServidor;
        port = p.portaServidor;
        emit estadoMonitor(false, port);
        return !host.isEmpty() && port != 0;
    });
    connect(m_bus, &BusClient::connected, this, [this] {
        listaLogs(QStringLiteral("Client Controlador Conectado"));
        emit estadoMonitor(true, m_bus->port());
        enviarRetidos();
    });
    connect(m_bus, &BusClient::disconnected, this, [this] {
        listaLogs(QStringLiteral("Client Controlador Desconectado!"));
        emit estadoMonitor(false, m_bus->port());
    });
    connect(m_bus, &BusClient::connectFailed, this, [this](const QString &erro) {
        listaLogs(QStringLiteral("Não conectou, erro #") + erro);
    });
    connect(m_bus, &BusClient::messageReceived, this, &NucleoRegras::receberBarramento);

    m_distribuicao = new Distribuicao(m_db.connectionName(), this);
    connect(m_distribuicao, &Distribuicao::mensagem, this, [this](const QString &t) { enviar(t, 998); });
    connect(m_distribuicao, &Distribuicao::listaLogs, this, &NucleoRegras::listaLogs);
    // The periodic pass is re-armed after every pass, so the retirement of inactive
    // people's credentials never stops.
    connect(m_distribuicao, &Distribuicao::passeConcluido, this, [this](bool) {
        if (!m_distribuicao->emAndamento()) {
            m_tmDistribuirAtualizacao.setInterval(m_int.distribuicaoPeriodicaMs);
            m_tmDistribuirAtualizacao.start();
        }
    });

    m_tmExecuta.setSingleShot(true);
    m_tmExecuta.setInterval(0);
    connect(&m_tmExecuta, &QTimer::timeout, this, &NucleoRegras::processar);
    m_tmDistribuirAtualizacao.setSingleShot(true);
    connect(&m_tmDistribuirAtualizacao, &QTimer::timeout, this, &NucleoRegras::distribuicaoPeriodica);
}

NucleoRegras::~NucleoRegras()
{
    fechar();
    delete m_distribuicao; // waits for a pass in progress before the connection goes
    m_distribuicao = nullptr;
}

void NucleoRegras::setTemBravas(bool v)
{
    m_motor->setTemBravas([v] { return v; });
    m_distribuicao->setTemBravas(v ? 1 : 0);
}

void NucleoRegras::iniciar()
{
    m_auxContLog = 0;
    m_bus->start();
    m_tmDistribuirAtualizacao.setInterval(m_int.primeiraDistribuicaoMs);
    m_tmDistribuirAtualizacao.start();
    Abrir_Server_Regras();
}

void NucleoRegras::fechar()
{
    m_tmDistribuirAtualizacao.stop();
    m_tmExecuta.stop();
    if (m_bus)
        m_bus->stop();
    if (m_servidor && m_servidor->isListening())
        m_servidor->close();
}

bool NucleoRegras::Abrir_Server_Regras()
{
    if (m_servidor->isListening()) {
        m_servidor->close();
        listaLogs(carimbo() + QStringLiteral("::Parou de ouvir porta!"));
        emit estadoServidor(false, 0);
        return false;
    }
    ParametrosRegras p;
    QString sql;
    if (!m_motor->dados().lerParametros(p, &sql) && auxGAL)
        Grava_Log(kProgramaRegras, cm_S_Alerta_verm, QStringLiteral("jDE565"), cm_G_Modo_Arq_A_F, cm_S_GravaLog,
                  cm_S_Exibe_Mens, cm_N_2min_Mens, QStringLiteral("Erro Sql ") + sql, cm_N_envia_email,
                  AppLog::habMensagens());
    const QString porta = QString::number(p.portaRegras);
    if (!m_servidor->listen(p.portaRegras, m_enderecoEscuta)) {
        listaLogs(carimbo() + QStringLiteral("::Erro ao abrir conexão SocketServer Porta : ") + porta);
        emit estadoServidor(false, p.portaRegras);
        return false;
    }
    listaLogs(carimbo() + QStringLiteral("::Ouvindo porta ") + porta + QStringLiteral("..."));
    emit estadoServidor(true, m_servidor->porta());
    return true;
}

bool NucleoRegras::servidorAberto() const { return m_servidor->isListening(); }
quint16 NucleoRegras::portaRegras() const { return m_servidor->porta(); }
bool NucleoRegras::monitorConectado() const { return m_bus->isConnected(); }
void NucleoRegras::Execucao0003B()
{
    listaLogs(QStringLiteral("Execução 0003B"));
    m_distribuicao->solicitar(m_auxClientSolic);
}

bool NucleoRegras::distribuicaoEmAndamento() const { return m_distribuicao->emAndamento(); }

void NucleoRegras::listaLogs(const QString &texto)
{
    ++m_auxContLog;
    emit logLinha(TamCampo(QString::number(m_auxContLog), QStringLiteral("NUMBER"), 6) + QLatin1Char('-')
                  + QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" - ") + texto);
}

void NucleoRegras::receberRegras(const QByteArray &bytes)
{
    const QString texto = QString::fromUtf8(bytes);
    if (!aceitaRegras(Pega_Execucao(kProgramaRegras, texto, QStringLiteral("json"))))
        return;
    enfileirar(texto, m_auxClientSolic);
    listaLogs(texto);
}

void NucleoRegras::receberBarramento(const QString &texto)
{
    if (!aceitaBarramento(Pega_Execucao(kProgramaRegras, texto, QStringLiteral("json"))))
        return;
    enfileirar(texto, m_auxClientSolic);
    listaLogs(texto);
}

void NucleoRegras::enfileirar(const QString &mensagem, const QString &client)
{
    m_fila.enqueue(Tarefa{mensagem, 999, client});
    agendar();
}

void NucleoRegras::agendar()
{
    if (!m_tmExecuta.isActive() && !m_fila.isEmpty())
        m_tmExecuta.start();
}

void NucleoRegras::processar()
{
    if (m_fila.isEmpty())
        return;
    // One event per turn of the event loop, so the sockets are read between events. Each
    // event's writes commit on their own (the passage recorder runs its own transaction).
    const Tarefa t = m_fila.dequeue();
    try {
        despachar(t);
    } catch (...) {
        // A handler that fails ends that event only; the queue goes on.
    }
    for (const Saida &s : m_motor->tomarSaidas())
        enviar(s.texto, s.codigo);
    emit atividade();
    agendar();
}

void NucleoRegras::despachar(const Tarefa &t)
{
    const QString codigo = Pega_Execucao(kProgramaRegras, t.parametro, QStringLiteral("json"));
    if (codigo == u"0001") {
        m_motor->Validando_Evento_OnLine(t.parametro);
    } else if (codigo == u"0003") {
        const QString progsol = Pega_Execucao(kProgramaRegras, t.parametro, QStringLiteral("progsol"));
        const QString client = Pega_Execucao(kProgramaRegras, t.parametro, QStringLiteral("client"));
        m_auxClientSolic = client;
        enviar(Json_0099(client, progsol, QStringLiteral("3"), QStringLiteral("0003")), 997);
        m_tmDistribuirAtualizacao.stop();
        if (m_distribuicao->emAndamento())
            listaLogs(QStringLiteral("Distribuição em andamento: nova passagem ao final"));
        m_distribuicao->solicitar(client);
    } else if (codigo == u"0017") {
        m_auxClientSolic = Pega_Execucao(kProgramaRegras, t.parametro, QStringLiteral("client"));
        m_motor->Validar_Visitante(t.parametro);
    } else if (codigo == u"0018") {
        m_auxClientSolic = Pega_Execucao(kProgramaRegras, t.parametro, QStringLiteral("client"));
        m_motor->Avisar_Evento_SEM_Regras(t.parametro);
    } else if (codigo == u"0022") {
        m_auxClientSolic = Pega_Execucao(kProgramaRegras, t.parametro, QStringLiteral("client"));
        m_motor->Validando_Evento_OffLine_Automatico(t.parametro);
    } else if (codigo == u"0036") {
        m_motor->Exibir_Panico_Json36(t.parametro);
    }
}

void NucleoRegras::distribuicaoPeriodica()
{
    m_tmDistribuirAtualizacao.setInterval(m_int.distribuicaoPeriodicaMs);
    enfileirar(Json_0003(QStringLiteral("1"), QStringLiteral("progsol")), QStringLiteral("A"));
}

void NucleoRegras::enviar(const QString &texto, int codigo)
{
    bool enviado = false;
    if (m_difusao) {
        m_difusao(texto);
        enviado = true;
    } else if (m_bus->isConnected()) {
        enviado = m_bus->send(texto);
    }
    if (!enviado) {
        Retida r{texto, codigo, {}};
        r.idade.start();
        m_retidas.append(r);
        return;
    }
    emit textoEnviado(texto);
    if (codigo == 201) {
        listaLogs(QStringLiteral("Evento enviado para o Monitor"));
        emit decisaoEnviada();
    }
}

void NucleoRegras::enviarRetidos()
{
    QList<Retida> retidas;
    retidas.swap(m_retidas);
    for (const Retida &r : retidas) {
        if (r.idade.elapsed() > m_int.retencaoSaidaMs) {
            if (auxGAL)
                Grava_Log(kProgramaRegras, cm_S_Alerta_verm, QStringLiteral("RgRet1"), cm_G_Modo_Arq_A_F, cm_S_GravaLog,
                          cm_N_Exibe_Mens, cm_N_2min_Mens,
                          QStringLiteral("Mensagem descartada por atraso na conexão com o Monitor: ") + r.texto,
                          cm_N_envia_email, AppLog::habMensagens());
            continue;
        }
        enviar(r.texto, r.codigo);
    }
}

} // namespace velmor::regras
