// A burst of event pop-ups, as the live monitor starts them: N EventScreen programs started
// at once, the time from each start to its window's first painting, and the memory of each.
//   bench_eventscreen [instances (20)] [rounds (3)]
// Runs on the display it is given, or offscreen when there is none.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct Instancia {
    std::unique_ptr<QProcess> processo;
    qint64 inicioNs = 0;
    double exibidoMs = -1;
    QByteArray saida;
};

// kB figures of /proc/<pid>: resident set, proportional set, and private (unique) set.
struct Memoria {
    double rss = 0, pss = 0, uss = 0;
};

Memoria memoria(qint64 pid)
{
    Memoria m;
    QFile f(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return m;
    const QList<QByteArray> linhas = f.readAll().split('\n');
    for (const QByteArray &l : linhas) {
        const QList<QByteArray> p = l.simplified().split(' ');
        if (p.size() < 2)
            continue;
        const double kb = p[1].toDouble();
        if (p[0] == "Rss:")
            m.rss = kb;
        else if (p[0] == "Pss:")
            m.pss = kb;
        else if (p[0] == "Private_Clean:" || p[0] == "Private_Dirty:")
            m.uss += kb;
    }
    return m;
}

double mediana(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Resultado {
    std::vector<double> exibido;
    std::vector<Memoria> memorias;
    int faltaram = 0;
};

Resultado rodada(const QString &programa, const QStringList &args, const QProcessEnvironment &env, int n)
{
    std::vector<Instancia> inst(static_cast<size_t>(n));
    QElapsedTimer relogio;
    relogio.start();
    int exibidos = 0;
    QEventLoop loop;
    for (auto &i : inst) {
        i.processo = std::make_unique<QProcess>();
        i.processo->setProcessEnvironment(env);
        QProcess *p = i.processo.get();
        Instancia *ip = &i;
        QObject::connect(p, &QProcess::readyReadStandardError, [&, p, ip] {
            ip->saida += p->readAllStandardError();
            if (ip->exibidoMs < 0 && ip->saida.contains("exibido")) {
                ip->exibidoMs = double(relogio.nsecsElapsed() - ip->inicioNs) / 1e6;
                if (++exibidos == n)
                    loop.quit();
            }
        });
    }
    // Started one right after the other, as a burst of events makes the monitor do.
    for (auto &i : inst) {
        i.inicioNs = relogio.nsecsElapsed();
        i.processo->start(programa, args);
    }
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    if (exibidos < n)
        loop.exec();

    Resultado r;
    for (auto &i : inst) {
        if (i.exibidoMs < 0) {
            ++r.faltaram;
            continue;
        }
        r.exibido.push_back(i.exibidoMs);
        r.memorias.push_back(memoria(i.processo->processId()));
    }
    for (auto &i : inst) {
        i.processo->kill();
        i.processo->waitForFinished(5000);
    }
    return r;
}

void imprimir(const char *titulo, const Resultado &r)
{
    std::vector<double> rss, pss, uss;
    double pssTotal = 0;
    for (const Memoria &m : r.memorias) {
        rss.push_back(m.rss / 1024);
        pss.push_back(m.pss / 1024);
        uss.push_back(m.uss / 1024);
        pssTotal += m.pss / 1024;
    }
    const auto [mn, mx] = std::minmax_element(r.exibido.begin(), r.exibido.end());
    std::printf("%-22s shown %3zu  first showing ms: min %6.1f  median %6.1f  max %6.1f   "
                "memory MB per instance: RSS %5.1f  PSS %5.1f  private %5.1f   PSS total %6.1f%s\n",
                titulo, r.exibido.size(), r.exibido.empty() ? 0 : *mn, mediana(r.exibido),
                r.exibido.empty() ? 0 : *mx, mediana(rss), mediana(pss), mediana(uss), pssTotal,
                r.faltaram ? "   (some never showed)" : "");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    const int rodadas = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    const QString programa = QCoreApplication::applicationDirPath() + QStringLiteral("/EventScreen");
    if (!QFile::exists(programa)) {
        std::fprintf(stderr, "EventScreen not found beside the benchmark\n");
        return 1;
    }

    QTemporaryDir dir;
    QImage foto(640, 480, QImage::Format_RGB32);
    foto.fill(QColor(90, 120, 160));
    const QString caminhoFoto = dir.filePath(QStringLiteral("50001.jpg"));
    foto.save(caminhoFoto, "JPG", 85);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (env.value("QT_QPA_PLATFORM").isEmpty() && env.value("DISPLAY").isEmpty()
        && env.value("WAYLAND_DISPLAY").isEmpty())
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("velmor.popup.debug=true"));
    std::printf("EventScreen burst: %d instances, %d rounds, platform %s\n", n, rodadas,
                qPrintable(env.value("QT_QPA_PLATFORM", QStringLiteral("(display) ") + env.value("DISPLAY"))));

    // A red alarm with photo, that stays open until the benchmark ends it.
    const QStringList args{ "N", "2", "PÂNICO", caminhoFoto, "Maria Conceição", "101 A", "Portaria Principal", "10" };
    imprimir("1 alone (warm-up)", rodada(programa, args, env, 1));
    imprimir("1 alone", rodada(programa, args, env, 1));
    for (int i = 0; i < rodadas; ++i)
        imprimir(qPrintable(QStringLiteral("%1 at once, round %2").arg(n).arg(i + 1)), rodada(programa, args, env, n));
    return 0;
}
