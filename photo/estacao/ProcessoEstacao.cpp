#include "ProcessoEstacao.h"

#include "Mensagem.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace velmor::foto {

namespace {
int g_par[2] = {-1, -1};

void aoSinal(int)
{
    const char c = 1;
    // Only an async-signal-safe write here; the event loop does the rest.
    [[maybe_unused]] const ssize_t n = ::write(g_par[0], &c, 1);
}
} // namespace

void encerrarComSinais()
{
    if (g_par[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_par) != 0)
        return;
    auto *aviso = new QSocketNotifier(g_par[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(aviso, &QSocketNotifier::activated, QCoreApplication::instance(), [] {
        char c;
        [[maybe_unused]] const ssize_t n = ::read(g_par[1], &c, 1);
        QCoreApplication::quit();
    });
    struct sigaction sa = {};
    sa.sa_handler = aoSinal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

bool centralizarNoMonitor(QWidget *janela, const QString &indice)
{
    bool ok = false;
    const int i = indice.trimmed().toInt(&ok);
    const QList<QScreen *> telas = QGuiApplication::screens();
    if (!ok || i < 0 || i >= telas.size()) {
        ShowMessage(QStringLiteral("MonitorIndex inválido."));
        return false;
    }
    const QRect area = telas.at(i)->geometry();
    QRect r = janela->frameGeometry();
    r.moveCenter(area.center());
    janela->move(r.topLeft());
    return true;
}

void estacionar(QWidget *janela, int monitor)
{
    const QList<QScreen *> telas = QGuiApplication::screens();
    if (telas.isEmpty())
        return;
    monitor = qBound(0, monitor, int(telas.size()) - 1);
    int largura = 0;
    for (int i = 0; i <= monitor; ++i)
        largura += telas.at(i)->geometry().width();
    janela->move(largura - 400, telas.at(monitor)->geometry().height() - 100);
}

const QStringList &LogEstacao::adicionar(const QString &linha)
{
    if (m_linhas.size() > 50)
        m_linhas.clear();
    m_linhas << QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) + QStringLiteral(" - ") + linha;
    return m_linhas;
}

} // namespace velmor::foto
