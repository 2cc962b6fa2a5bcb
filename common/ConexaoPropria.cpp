#include "ConexaoPropria.h"

#include "Db.h"
#include "Validacao.h"

#include <QSqlError>

#include <atomic>

namespace velmor {

// Lives on the connection's thread and owns the connection.
class ConexaoPropria::Contexto : public QObject {
public:
    Contexto(QString base, QString nome) : m_base(std::move(base)), m_nome(std::move(nome)) {}
    ~Contexto() override
    {
        // The module's prepared statements go before their connection.
        m_dm.reset();
        if (m_aberta) {
            m_db.close();
            m_db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_nome);
        }
    }

    const QSqlDatabase &db()
    {
        if (!m_aberta) {
            // Cloned by name, which is safe from any thread; opened here, where it is used.
            m_db = QSqlDatabase::cloneDatabase(m_base, m_nome);
            m_aberta = true;
            Db::abrir(m_db);
        }
        return m_db;
    }

    TdmValidacoes &validacoes()
    {
        if (!m_dm)
            m_dm = std::make_unique<TdmValidacoes>(db(), TdmValidacoes::Avisos::Log);
        return *m_dm;
    }

private:
    QString m_base, m_nome;
    QSqlDatabase m_db;
    bool m_aberta = false;
    std::unique_ptr<TdmValidacoes> m_dm;
};

thread_local ConexaoPropria::Contexto *ConexaoPropria::s_atual = nullptr;

TdmValidacoes &ConexaoPropria::validacoes()
{
    Q_ASSERT_X(s_atual, "ConexaoPropria::validacoes", "only from inside work");
    return s_atual->validacoes();
}

ConexaoPropria::ConexaoPropria(const QString &conexaoBase, QObject *parent)
    : QObject(parent), m_thread(new QThread)
{
    static std::atomic<int> serie{0};
    m_nome = conexaoBase + QStringLiteral("_propria") + QString::number(++serie);
    m_contexto = new Contexto(conexaoBase, m_nome);
    m_contexto->moveToThread(m_thread);
    // The context (and with it the connection) goes on its own thread, after the work queued.
    connect(m_thread, &QThread::finished, m_contexto, &QObject::deleteLater, Qt::DirectConnection);
    m_thread->setObjectName(QStringLiteral("banco:") + m_nome);
    m_thread->start();
}

ConexaoPropria::~ConexaoPropria()
{
    // quit() is queued behind the work already handed over, so that work runs first.
    QMetaObject::invokeMethod(m_contexto, [t = m_thread] { t->quit(); }, Qt::QueuedConnection);
    m_thread->wait();
    delete m_thread;
}

void ConexaoPropria::postar(std::function<std::function<void()>(const QSqlDatabase &)> trabalho)
{
    Contexto *c = m_contexto;
    QMetaObject::invokeMethod(
        c,
        [this, c, trabalho = std::move(trabalho)]() mutable {
            s_atual = c;
            std::function<void()> resposta = trabalho(c->db());
            s_atual = nullptr;
            // Queued to this object's thread; dropped if this object is gone by then (its
            // destructor waits for this thread, so `this` is valid while the call is posted).
            if (resposta)
                QMetaObject::invokeMethod(this, std::move(resposta), Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

} // namespace velmor
