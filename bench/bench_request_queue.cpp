// Time from queueing a task to its start, and tasks per second through one request queue.
//   bench_request_queue [latency samples] [throughput tasks]
#include "RequestQueue.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace velmor;
using Clock = std::chrono::steady_clock;

namespace {

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int samples = argc > 1 ? std::max(10, atoi(argv[1])) : 2000;
    const int tasks = argc > 2 ? std::max(10, atoi(argv[2])) : 100000;

    RequestQueue queue("bench");
    std::vector<double> latencyUs;
    latencyUs.reserve(size_t(samples));
    int done = 0;
    int target = 0;
    QEventLoop loop;
    queue.setHandler([&](const THttpDadosPtr &t) {
        if (t->fIdx == 1)
            latencyUs.push_back(double(nowNs() - t->fUrl.toLongLong()) / 1000.0);
        if (++done == target)
            loop.quit();
    });
    queue.Abrir_Thread_Principal();

    // 1. Latency: tasks queued one at a time from another thread while the queue is idle,
    //    as events arrive from sockets and servers.
    target = samples;
    std::thread producer([&] {
        for (int i = 0; i < samples; ++i) {
            queue.Adicionar("{\"json\":\"0004\",\"client\":\"1\"}", 1, QString::number(nowNs()), "NULL", 3, true, 1, "");
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    loop.exec();
    producer.join();

    // 2. Throughput: a burst queued at once, run one after another through the same queue.
    done = 0;
    target = tasks;
    const auto start = Clock::now();
    std::thread burst([&] {
        for (int i = 0; i < tasks; ++i)
            queue.Adicionar("{\"json\":\"0004\",\"client\":\"1\"}", 2, "NULL", "NULL", 3, true, 1, "");
    });
    loop.exec();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    burst.join();
    queue.Fechar();

    // 3. Watchdog: time from a dispatcher that stops answering to its replacement, with the
    //    2000 ms tick of the windows.
    RequestQueue watched("bench");
    watched.Abrir_Thread_Principal();
    QTimer::singleShot(700, &watched, [&] { watched.simularFalhaDespachante(); });
    Clock::time_point failedAt;
    QTimer::singleShot(700, &watched, [&] { failedAt = Clock::now(); });
    double restartSeconds = 0;
    QObject::connect(&watched, &RequestQueue::reiniciada, &watched, [&] {
        restartSeconds = std::chrono::duration<double>(Clock::now() - failedAt).count();
        loop.quit();
    });
    loop.exec();
    watched.Fechar();

    std::printf("request queue: queue-to-start latency over %d tasks: median %.1f us, p99 %.1f us, max %.1f us\n",
                samples, percentile(latencyUs, 0.5), percentile(latencyUs, 0.99), percentile(latencyUs, 1.0));
    std::printf("request queue: %d tasks through one queue in %.3f s: %.0f tasks/s\n", tasks, seconds,
                double(tasks) / seconds);
    std::printf("request queue: a dead dispatcher replaced %.2f s after it stopped (watchdog tick %d ms)\n",
                restartSeconds, watched.watchdogMs());
    return 0;
}
