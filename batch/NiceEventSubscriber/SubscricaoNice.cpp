#include "SubscricaoNice.h"

#include "Db.h"
#include "GravaLog.h"

#include <QDateTime>
#include <nlohmann/json.hpp>

namespace velmor::nice {

static const QString kPrograma = QStringLiteral("Nice_Subscription");
static const QString kProximo = QStringLiteral("PROXIMO_RECORD");

SubscricaoNice::SubscricaoNice(const QSqlDatabase &db, Tempos tempos, QObject *parent)
    : QObject(parent), m_db(db), m_t(tempos), m_fila(kPrograma, this)
{
    tmStartSubscription.setSingleShot(true);
    tmStartSubscription.setInterval(m_t.inicioMs);
    tmTimeOut.setSingleShot(true);
    tmTimeOut.setInterval(m_t.semRespostaMs);
    // No credentials: the terminals take these requests without authentication.
    m_cli.nucleo().setTimeoutCliente(m_t.trocaMs);
    connect(&m_cli, &LapiClient::requestDone, this, &SubscricaoNice::resposta);
    m_fila.setHandler([this](const THttpDadosPtr &t) { Processar_Solicitacao(t); });
    connect(&m_fila, &RequestQueue::tarefaExpirada, this, [this](const THttpDadosPtr &t) {
        if (t && t == m_tarefa)
            falhou();
    });
    connect(&tmStartSubscription, &QTimer::timeout, this, [this] {
        if (!m_terminais.isEmpty())
            enfileirar(BasicInfo);
    });
    connect(&tmTimeOut, &QTimer::timeout, this, [this] {
        const QString ip = m_pos < m_terminais.size() ? m_terminais.at(m_pos).ip : QString();
        log(QStringLiteral("MzAqw#"),
            QStringLiteral("SEM RESPOSTA ip ") + ip + QStringLiteral(" comando IndexCase = %1!").arg(m_auxIndexCase), true,
            true);
    });
}

SubscricaoNice::~SubscricaoNice()
{
    m_cli.abortar();
    m_fila.Fechar();
}

void SubscricaoNice::log(const QString &local, const QString &texto, bool arquivo, bool alerta)
{
    emit linha(texto);
    Grava_Log(kPrograma, alerta ? cm_S_Alerta_verm : cm_N_Alerta_verm, local, cm_G_Modo_Arq_A_F,
              arquivo ? cm_S_GravaLog : cm_N_GravaLog, cm_S_Exibe_Mens, cm_N_2min_Mens, texto, cm_N_envia_email,
              AppLog::habMensagens());
}

void SubscricaoNice::iniciar()
{
    SqlQuery p(m_db);
    if (!p.exec(QStringLiteral("SELECT * FROM PARAMETROS")) || !p.next()) {
        p.logFailure(kPrograma, QStringLiteral("er56()"));
    } else {
        m_ipServidor = p.text(QStringLiteral("CD_IP_SERVIDOR_PAR")).trimmed();
        m_portaServidor = p.text(QStringLiteral("CD_PORTA_HTTP_FACE_NICE_PAR")).trimmed().toInt();
    }
    SqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT E.ID_CODIGO_EQP, E.DS_EQUIPAMENTO_EQP, E.CD_IP_EQP, E.CD_PORTA_EQP, "
                               "E.ID_CODIGO_EQT_EQP, E.IC_HORARIO_LIVRE_EQP FROM EQUIPAMENTOS E "
                               "JOIN EQUIPAMENTO_TIPOS T ON T.ID_CODIGO_EQT = E.ID_CODIGO_EQT_EQP "
                               "WHERE E.CD_STATUS_EQP = 'ATIVO' AND E.IC_HABILITADO_EQP = 'True' "
                               "AND T.ID_CODIGO_CTL_EQT = 10 ORDER BY E.ID_CODIGO_EQP"))) {
        q.logFailure(kPrograma, QStringLiteral("rt65t4"));
    }
    while (q.next())
        m_terminais.append({q.value(0).toLongLong(), q.text(1), q.text(2).trimmed(), q.text(3).trimmed()});
    if (m_terminais.isEmpty()) {
        emit fim();
        return;
    }
    m_fila.Abrir_Thread_Principal();
    tmStartSubscription.start();
}

void SubscricaoNice::enfileirar(int passo, const QString &parametro)
{
    const quint32 prazo = quint32(qMax(1, (m_t.trocaMs + 999) / 1000 + 1));
    m_fila.Adicionar(parametro, passo, QStringLiteral("NULL"), QStringLiteral("NULL"), prazo, false, qint32(m_pos),
                     QStringLiteral("0"));
}

void SubscricaoNice::Processar_Solicitacao(const THttpDadosPtr &t)
{
    if (t->interna()) {
        m_auxIndexCase = t->fIdx;
        DoMyRestRequest(t);   // released when its exchange ends
        return;
    }
    if (t->fParametro == kProximo && t->fIdx == ProximoRecord) {
        if (++m_pos >= m_terminais.size()) {
            tmTimeOut.stop();
            log(QStringLiteral("FimPro"), QStringLiteral("FIM DE PROCESSAMENTO"), false, false);
            QTimer::singleShot(m_t.fimMs, this, &SubscricaoNice::fim);
        } else {
            enfileirar(BasicInfo);
        }
    }
    // A message task is released by the queue when this returns.
}

void SubscricaoNice::DoMyRestRequest(const THttpDadosPtr &t)
{
    const Terminal &eq = m_terminais.at(m_pos);
    emit terminalAtual(int(m_pos));
    QString path;
    QByteArray metodo, corpo;
    switch (t->fIdx) {
    case BasicInfo:
        metodo = "GET";
        path = LapiPath::DeviceInfo;
        break;
    case Apaga1000:
    case Apaga1001:
        metodo = "DELETE";
        path = LapiPath::Subscription + (t->fIdx == Apaga1000 ? QStringLiteral("/1000") : QStringLiteral("/1001"));
        break;
    case Assina:
        metodo = "POST";
        path = LapiPath::Subscription;
        corpo = LapiCorpo::assinatura(m_ipServidor, m_portaServidor);
        break;
    }
    if (eq.ip.isEmpty() || eq.porta.isEmpty() || path.isEmpty()) {
        enfileirar(ProximoRecord, kProximo);
        m_fila.Liberar(t);
        return;
    }
    tmTimeOut.start();
    m_tarefa = t;
    m_cli.configurar(eq.ip, eq.porta, QString(), QString());
    emit linha(QString::fromLatin1(metodo) + QLatin1Char(' ') + m_cli.url(path));
    if (!m_cli.enviar(t->fIdx, metodo, path, corpo))
        falhou();
}

void SubscricaoNice::falhou()
{
    m_cli.abortar();
    log(QStringLiteral("ErrExe"), QStringLiteral("ERROR EXECUÇÃO : %1").arg(m_auxIndexCase), false, false);
    const THttpDadosPtr t = std::exchange(m_tarefa, nullptr);
    enfileirar(ProximoRecord, kProximo);   // the terminal's remaining steps are skipped
    if (t)
        m_fila.Liberar(t);
}

void SubscricaoNice::resposta(const RespostaHttp &r)
{
    if (!m_tarefa)
        return;
    const auto j = nlohmann::json::parse(r.corpo.constData(), r.corpo.constData() + r.corpo.size(), nullptr, false);
    if (r.erroTransporte || j.is_discarded()) {
        falhou();
        return;
    }
    emit linha(QString::fromStdString(j.dump(4)));
    // The status of the answer is not examined: a JSON answer moves the chain on.
    int proximo = ProximoRecord;
    switch (r.passo) {
    case BasicInfo: {
        log(QStringLiteral("SetUp0"),
            QStringLiteral("SET_UP ") + QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                + QStringLiteral("---->>> NICE_BASICINFO"),
            false, false);
        QString modelo;
        if (j.is_object() && j.contains("Response") && j["Response"].is_object() && j["Response"].contains("Data")
            && j["Response"]["Data"].is_object() && j["Response"]["Data"].contains("DeviceModel")
            && j["Response"]["Data"]["DeviceModel"].is_string())
            modelo = QString::fromStdString(j["Response"]["Data"]["DeviceModel"].get<std::string>());
        if (kModelos.contains(modelo)) {
            tmTimeOut.start();
            proximo = Apaga1000;
        }
        break;
    }
    case Apaga1000:
        tmTimeOut.start();
        proximo = Apaga1001;
        break;
    case Apaga1001:
        tmTimeOut.start();
        proximo = Assina;
        break;
    case Assina:
        tmTimeOut.start();
        break;
    }
    const THttpDadosPtr t = std::exchange(m_tarefa, nullptr);
    enfileirar(proximo, proximo == ProximoRecord ? kProximo : cm_Tarefa_Interna);
    m_fila.Liberar(t);
}

} // namespace velmor::nice
