#include "CargaTotal.h"

#include "BusClient.h"
#include "Db.h"
#include "FuncoesRede.h"
#include "Json.h"
#include "OnLineState.h"
#include "Paths.h"
#include "Validacao.h"
#include "../main/MonitorContext.h"
#include "../main/MonitorLog.h"
#include "../windows/WindowRegistry.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QCoreApplication>
#include <QProcess>
#include <QSqlDatabase>
#include <QtConcurrent>

namespace velmor::monitor {

namespace {
const QString kPrograma = QStringLiteral("Carga_Total");

struct Marca {
    int tag;
    int familia;
    const char *caption;
    const char *seq;
};
// The makes of the per-person loads, in their order.
const Marca kMarcas[] = {
    { Tag::ControlID, 3, "Carga_Pessoa_CTI", "1" },
    { Tag::Hikvision, 4, "Carga_Pessoa_HIK", "2" },
    { Tag::Intelbras, 7, "Carga_Pessoa_INTELBRAS", "3" },
    { Tag::FacialNice, 10, "Carga_Pessoa_Nice", "2" },
};

QString padId(const QString &id)
{
    return id.trimmed().rightJustified(2, QLatin1Char('0'));
}
} // namespace

CargaTotal::CargaTotal(const Settings &settings, QObject *parent)
    : QObject(parent), m_s(settings)
{
    if (!m_s.onLine)
        m_s.onLine = &online::OnLineState::instance();
    if (!m_s.launcher)
        m_s.launcher = [](const QString &program, const QStringList &args) {
            return QProcess::startDetached(program, args);
        };
    if (!m_s.ping)
        m_s.ping = [](const QString &ip, QObject *context, std::function<void(bool)> done) {
            auto *watcher = new QFutureWatcher<bool>(context);
            QObject::connect(watcher, &QFutureWatcher<bool>::finished, context, [watcher, done] {
                done(watcher->result());
                watcher->deleteLater();
            });
            watcher->setFuture(QtConcurrent::run([ip] { return PingHost(ip); }));
        };
    m_dm = std::make_unique<TdmValidacoes>(QSqlDatabase::database(m_s.connectionName, false),
                                           TdmValidacoes::Avisos::Log);

    m_tmPendente.setSingleShot(true);
    m_tmPendente.setInterval(m_s.pendenteInicialMs);
    connect(&m_tmPendente, &QTimer::timeout, this, [this] {
        m_tmPendente.setInterval(m_s.pendenteMs);
        if (Verificar_Carga_Total_Pendente())
            adicionarTarefa(kTarefaTotal);
        m_tmPendente.start();
    });
    m_tmPendente.start();

    m_tmCor.setInterval(m_s.corInicialMs);
    connect(&m_tmCor, &QTimer::timeout, this, [this] {
        m_tmCor.setInterval(m_s.corMs);
        copiarCores();
    });
    m_tmCor.start();

    m_tmCarga.setInterval(m_s.passoCargaMs);
    connect(&m_tmCarga, &QTimer::timeout, this, &CargaTotal::passoCarga);
}

CargaTotal::~CargaTotal() = default;

QString CargaTotal::programaDaFamilia(int familia)
{
    switch (familia) {
    case 3:
        return QStringLiteral("ControlIdLoader");
    case 4:
        return QStringLiteral("HikvisionLoader");
    case 7:
        return QStringLiteral("IntelbrasLoader");
    case 10:
        return QStringLiteral("NiceFaceLoader");
    default:
        return QString();
    }
}

void CargaTotal::conectarBarramento(int intervalMs)
{
    if (m_bus)
        return;
    m_bus = new BusClient(kPrograma, this, intervalMs);
    m_bus->setKeepAlive(5000, 2000);
    m_bus->setAddressProvider([](QString &host, quint16 &port) {
        MonitorContext *ctx = MonitorContext::instance();
        if (!ctx || !ctx->Parametros())
            return false;
        host = ctx->parametro(QStringLiteral("CD_IP_SERVIDOR_PAR")).trimmed();
        bool ok = false;
        port = quint16(ctx->parametro(QStringLiteral("CD_PORTA_SERVIDOR_PAR")).trimmed().toUInt(&ok));
        return ok && port != 0 && !host.isEmpty();
    });
    connect(m_bus, &BusClient::connected, this, [this] { emit logCarga(QStringLiteral("Client Controlador Conectado")); });
    connect(m_bus, &BusClient::disconnected, this,
            [this] { emit logCarga(QStringLiteral("Client Controlador Desconectado!")); });
    connect(m_bus, &BusClient::messageReceived, this, &CargaTotal::mensagemBarramento);
    m_bus->start(true);
}

bool CargaTotal::Monta_Equipamentos()
{
    m_linhas.clear();
    const QSqlDatabase db = QSqlDatabase::database(m_s.connectionName, false);
    // Bravas mode: a Bravas controller (family 2) among the enabled equipment, as the main
    // window decides it.
    SqlQuery b(db);
    const QString sqlBravas = QStringLiteral(
        "SELECT ID_CODIGO_EQP FROM EQUIPAMENTOS INNER JOIN EQUIPAMENTO_TIPOS ON ID_CODIGO_EQT = ID_CODIGO_EQT_EQP "
        "WHERE IC_HABILITADO_EQP = \"True\" AND CD_STATUS_EQP = \"ATIVO\" AND CD_STATUS_EQT = \"ATIVO\" "
        "AND ID_CODIGO_CTL_EQT = 2");
    bool ok = b.exec(sqlBravas);
    if (!ok) {
        logMonitor(kPrograma, QStringLiteral("fapo(8"), QStringLiteral("Sql Erro ") + sqlBravas, true);
        emit linhasMudaram();
        return false;
    }
    m_modoBravas = b.countRows() > 0;
    SqlQuery q(db);
    const QString sql = QStringLiteral(
        "SELECT ID_CODIGO_EQP, DS_EQUIPAMENTO_EQP, ID_CODIGO_EQT, CD_IP_EQP, ID_CODIGO_CTL_EQT "
        "FROM EQUIPAMENTOS INNER JOIN EQUIPAMENTO_TIPOS ON ID_CODIGO_EQT = ID_CODIGO_EQT_EQP "
        "WHERE IC_HABILITADO_EQP = \"True\" AND CD_STATUS_EQP = \"ATIVO\" AND CD_STATUS_EQT = \"ATIVO\" AND ")
        + (m_modoBravas ? QStringLiteral("ID_CODIGO_CTL_EQT IN (2, 9)")
                        : QStringLiteral("ID_CODIGO_CTL_EQT IN (3, 4, 7, 9, 10)"));
    if (!q.exec(sql)) {
        logMonitor(kPrograma, QStringLiteral("NhGBBB"), QStringLiteral("Sql Erro ") + sql, true);
        emit linhasMudaram();
        return false;
    }
    while (q.next()) {
        Linha l;
        l.id = q.text(QStringLiteral("ID_CODIGO_EQP"));
        l.descricao = q.text(QStringLiteral("DS_EQUIPAMENTO_EQP"));
        l.ip = q.text(QStringLiteral("CD_IP_EQP")).trimmed();
        l.familia = q.text(QStringLiteral("ID_CODIGO_CTL_EQT")).toInt();
        m_linhas.append(l);
    }
    emit linhasMudaram();
    // Each row is pinged once, a little apart.
    for (int i = 0; i < m_linhas.size(); ++i)
        QTimer::singleShot(i * m_s.pingEspacoMs, this, [this, i] { adicionarTarefa(kTarefaPing, i); });
    return true;
}

void CargaTotal::marcar(int row, bool on)
{
    if (row < 0 || row >= m_linhas.size())
        return;
    m_linhas[row].marcada = on;
    emit linhaMudou(row);
}

void CargaTotal::marcarTodos(bool on)
{
    for (int i = 0; i < m_linhas.size(); ++i)
        marcar(i, on);
}

void CargaTotal::pintar(int row, int cor)
{
    if (row < 0 || row >= m_linhas.size() || m_linhas[row].cor == cor)
        return;
    m_linhas[row].cor = cor;
    emit linhaMudou(row);
}

void CargaTotal::copiarCores()
{
    const auto &entradas = m_s.onLine->entradas();
    for (int e = 1; e < entradas.size(); ++e) {
        if (entradas[e].cor == online::kCorNenhuma)
            continue;
        for (int i = 0; i < m_linhas.size(); ++i)
            if (m_linhas[i].ip == entradas[e].ip)
                pintar(i, entradas[e].cor);
    }
}

void CargaTotal::mensagemBarramento(const QString &mensagem)
{
    const QString code = Pega_Execucao(kPrograma, mensagem, QStringLiteral("json"));
    if (code == QLatin1String("0004")) {
        emit logCarga(mensagem);
        adicionarTarefa(kTarefaPessoa);
    } else if (code == QLatin1String("0028")) {
        emit logCarga(mensagem);
        adicionarTarefa(kTarefaTotal);
    }
}

void CargaTotal::adicionarTarefa(int idx, int row)
{
    m_tarefas.enqueue(Tarefa{ idx, row });
    if (!m_busy)
        QTimer::singleShot(0, this, &CargaTotal::proximaTarefa);
}

void CargaTotal::proximaTarefa()
{
    if (m_busy || m_tarefas.isEmpty())
        return;
    const Tarefa t = m_tarefas.dequeue();
    m_busy = true;
    emit trace(QStringLiteral("Tarefa %1").arg(t.idx));
    switch (t.idx) {
    case kTarefaPessoa:
        Atualizar_Pessoa();
        return;
    case kTarefaTotal:
        Atualizar_TOTAL();
        return;
    case kTarefaPing: {
        const int row = t.row;
        if (row < 0 || row >= m_linhas.size()) {
            liberar();
            return;
        }
        const QString ip = m_linhas[row].ip;
        QPointer<CargaTotal> self(this);
        m_s.ping(ip, this, [self, row, ip](bool ok) {
            if (!self)
                return;
            if (row < self->m_linhas.size() && self->m_linhas[row].ip == ip)
                self->pintar(row, ok ? online::kCorVerde : online::kCorVermelha);
            self->liberar();
        });
        return;
    }
    default:
        liberar();
    }
}

void CargaTotal::liberar()
{
    m_busy = false;
    if (!m_tarefas.isEmpty())
        QTimer::singleShot(0, this, &CargaTotal::proximaTarefa);
}

QString CargaTotal::Montar_IPS_Fora_Rede() const
{
    QStringList fora;
    for (const Linha &l : m_linhas)
        if (l.cor != online::kCorVerde)
            fora << QLatin1Char('|') + l.ip + QLatin1Char('|');
    return fora.isEmpty() ? QStringLiteral("||") : fora.join(QLatin1Char(','));
}

QString CargaTotal::programaPath(const QString &name) const
{
    return programPath(name);
}

bool CargaTotal::iniciar(const QString &programa, const QStringList &argumentos)
{
    // The loader watches this process and ends with it (it inherits the environment).
    qputenv("VELMOR_MONITOR_PID", QByteArray::number(QCoreApplication::applicationPid()));
    const bool ok = m_s.launcher(programaPath(programa), argumentos);
    emit loaderIniciado(programa, argumentos);
    emit logCarga(programa + QStringLiteral(" ") + argumentos.join(QLatin1Char(' ')));
    if (!ok)
        logMonitor(kPrograma, QStringLiteral("LdrIni"), QStringLiteral("Erro ao iniciar ") + programa);
    return ok;
}

void CargaTotal::Atualizar_Pessoa()
{
    if (m_s.minimizarTelas)
        m_s.minimizarTelas();
    pessoaPasso(0, Montar_IPS_Fora_Rede());
}

void CargaTotal::pessoaPasso(int indice, const QString &ipNotIn)
{
    const int nMarcas = int(std::size(kMarcas));
    while (indice < nMarcas && !(m_s.janelaAberta && m_s.janelaAberta(kMarcas[indice].tag)))
        ++indice;
    if (indice < nMarcas) {
        const Marca &m = kMarcas[indice];
        const QString texto = Json_0023(QStringLiteral("A"), QStringLiteral("PESSOA"), QString::fromLatin1(m.caption),
                                        QString(), QString::fromLatin1(m.seq), ipNotIn);
        const QString arg = ParaLinhaComando(texto);
        QStringList args{ arg };
        // The Intelbras loader takes its start as two parts and joins them; nothing is cut.
        if (m.familia == 7)
            args = QStringList{ arg.left(100), arg.mid(100) };
        iniciar(programaDaFamilia(m.familia), args);
        QPointer<CargaTotal> self(this);
        QTimer::singleShot(m_s.espacoPessoaMs, this, [self, indice, ipNotIn] {
            if (self)
                self->pessoaPasso(indice + 1, ipNotIn);
        });
        return;
    }
    // Bravas: one loader window inside the monitor.
    if (m_s.janelaAberta && m_s.janelaAberta(Tag::Bravas)) {
        if (m_bravasLoader) {
            QTimer::singleShot(m_s.bravasReesperaMs, this, [this] { adicionarTarefa(kTarefaPessoa); });
        } else if (m_s.abrirCargaBravas) {
            const QString caption = QStringLiteral("Carga_Pessoa_BRAVAS");
            m_bravasLoader = m_s.abrirCargaBravas(
                caption, Json_0023(QStringLiteral("A"), QStringLiteral("PESSOA"), caption, QString(),
                                   QStringLiteral("4"), ipNotIn));
        }
    }
    liberar();
}

void CargaTotal::Atualizar_TOTAL()
{
    // While a run goes on, a new request only ticks rows for it.
    if (!m_runActive)
        marcarTodos(false);
    const QSqlDatabase db = QSqlDatabase::database(m_s.connectionName, false);
    SqlQuery q(db);
    const QString sql = QStringLiteral(
        "SELECT ID_CODIGO_EQP_ATG FROM ATUALIZACAO_GERAL WHERE CD_STATUS_ATG = \"ATIVO\" AND TP_ATUALIZACAO_ATG = \"S\"");
    QStringList pedidos;
    if (!q.exec(sql)) {
        logMonitor(kPrograma, QStringLiteral("AtgErr"), QStringLiteral("Erro Sql") + QLatin1Char('\r') + sql, true);
    } else {
        while (q.next())
            pedidos << q.text(0).trimmed();
    }
    for (int i = 0; i < m_linhas.size(); ++i) {
        if (!pedidos.contains(m_linhas[i].id))
            continue;
        marcar(i, true);
        m_dm->Validacao_Atualizar_Equipamento(kPrograma, m_linhas[i].id, QStringLiteral("I"));
    }
    if (!m_runActive) {
        m_runActive = true;
        m_liberado = true;
        m_seqCarga = 0;
        if (MonitorContext *ctx = MonitorContext::instance())
            ctx->Parametros();
        if (m_s.minimizarTelas)
            m_s.minimizarTelas();
        emit cargaEmCursoMudou(true);
        m_tmCarga.start();
    }
    liberar();
}

void CargaTotal::passoCarga()
{
    if (m_liberado) {
        for (int i = 0; i < m_linhas.size(); ++i) {
            if (m_linhas[i].marcada && m_linhas[i].cor == online::kCorVerde) {
                marcar(i, false);
                m_liberado = false;
                const QString seq = QString::number(++m_seqCarga);
                QPointer<CargaTotal> self(this);
                QTimer::singleShot(m_s.espacoTotalMs, this, [self, i, seq] {
                    if (self)
                        self->Carregar_Equipamentos(i, seq);
                });
                break;
            }
        }
    }
    // Rows that do not answer are not loaded.
    bool resta = false;
    for (int i = 0; i < m_linhas.size(); ++i) {
        if (m_linhas[i].marcada && m_linhas[i].cor != online::kCorVerde)
            marcar(i, false);
        resta = resta || m_linhas[i].marcada;
    }
    if (!resta && m_liberado) {
        m_tmCarga.stop();
        m_runActive = false;
        emit cargaEmCursoMudou(false);
    }
}

void CargaTotal::Carregar_Equipamentos(int row, const QString &seq)
{
    if (row < 0 || row >= m_linhas.size()) {
        m_liberado = true;
        return;
    }
    const Linha &l = m_linhas[row];
    const QString id = padId(l.id);
    const QString caption = QStringLiteral("Carga_Pessoa_Eqpto") + id;
    const QString texto = Json_0023(QStringLiteral("A"), QStringLiteral("TOTAL"), caption, id, seq, QString());
    switch (l.familia) {
    case 2:
        if (m_s.janelaComTitulo && m_s.janelaComTitulo(caption)) {
            m_liberado = true;
        } else if (m_s.abrirCargaBravas) {
            // The next equipment waits until this loader window has closed.
            QObject *w = m_s.abrirCargaBravas(caption, texto);
            if (w)
                connect(w, &QObject::destroyed, this, [this] { m_liberado = true; });
            else
                m_liberado = true;
        } else {
            m_liberado = true;
        }
        break;
    case 3:
    case 4:
    case 7:
    case 10:
        iniciar(programaDaFamilia(l.familia), { ParaLinhaComando(texto) });
        m_liberado = true;
        break;
    case 6:
        logMonitor(kPrograma, QStringLiteral("SemPar"), QStringLiteral("SEM PARAR"));
        m_liberado = true;
        break;
    default:
        m_liberado = true;
    }
}

bool CargaTotal::Verificar_Carga_Total_Pendente()
{
    const QSqlDatabase db = QSqlDatabase::database(m_s.connectionName, false);
    SqlQuery q(db);
    const QString sql = QStringLiteral(
        "SELECT ID_CODIGO_ATG FROM ATUALIZACAO_GERAL INNER JOIN EQUIPAMENTOS ON ID_CODIGO_EQP = ID_CODIGO_EQP_ATG "
        "WHERE CD_STATUS_ATG = \"ATIVO\" AND CD_STATUS_EQP = \"ATIVO\" AND IC_HABILITADO_EQP = \"True\"");
    if (!q.exec(sql)) {
        logMonitor(kPrograma, QStringLiteral("Po2%RW"), QStringLiteral("Sql Erro ") + sql, true);
        return false;
    }
    return q.countRows() > 0;
}

} // namespace velmor::monitor
