// The live monitor under load: decisions written on the real bus of the real monitor program
// at increasing rates, each for a resident with a photo in a unit of 20 members with photos.
// Prints, per rate, the time from the message written on the bus to card 1 repainted with it
// (median and 99th percentile of the events painted), the events taken, and whether the
// window kept up (no backlog: every event taken within a second of the last one sent).
#include "LigacaoMonitor.h"
#include "Portaria.h"
#include "TVelmorMonitorar.h"

#include "FilaLampada.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace velmor;
using namespace velmor::test;

namespace {
class Pintura : public QObject {
public:
    QElapsedTimer *relogio = nullptr;
    QHash<QString, qint64> enviados;
    QList<double> latenciasMs;
    QSet<QString> vistos;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint) {
            const QString t = static_cast<QLabel *>(o)->text();
            if (enviados.contains(t) && !vistos.contains(t)) {
                vistos.insert(t);
                latenciasMs << (relogio->nsecsElapsed() - enviados.value(t)) / 1e6;
            }
        }
        return false;
    }
};

QString decisao(const QString &nome)
{
    QJsonObject o{{"cd_critica", "OK"},           {"ds_critica", "ACESSO LIBERADO"}, {"cd_critica_cor", "1"},
                  {"nm_pessoa_pes", nome},        {"id_codigo_pes", "10"},           {"id_codigo_uni", "901"},
                  {"cd_unidade1_pes", "101"},     {"cd_unidade2_pes", "A"},          {"cd_unidade3_pes", ""},
                  {"evento_cd_tp_pessoa", "P"},   {"evento_tp_pessoa", "MORADOR"},   {"ds_posicao_eqp", "PORTAO 1"},
                  {"tp_acesso_es_eqp_str", "ENTRADA"}, {"evento_hora", "10:00:00"}, {"evento_serial", "1A2B3C4"},
                  {"id_codigo_eqp", "911"},       {"evento_rele", "1"},              {"id_codigo_foto_vis", "0"},
                  {"cd_placa_vei", "ABC1D23"},    {"ds_fabricante_fbv", "FIAT"},     {"ds_modelo_mdv", "UNO"},
                  {"ds_cor_cor", "PRATA"}};
    return QStringLiteral("{\"json\":\"0002\",\"client\":\"A\",")
           + QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact).mid(1));
}

double percentil(QList<double> v, double p)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.at(qMin(int(v.size()) - 1, int(p * (v.size() - 1) + 0.5)));
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Mensagens::startRecording();
    TVelmorMonitorar::lancador() = [](const QString &, const QStringList &) { return true; };
    TVelmorMonitorar::som() = [](const QString &) {};
    Portaria p;
    QString erro;
    if (!p.iniciar(QStringLiteral("bench_gatehouse"), QStringLiteral("127.0.0.25"), &erro)) {
        std::fprintf(stderr, "set-up: %s\n", qPrintable(erro));
        return 1;
    }
    QTemporaryDir fotos;
    QImage img(300, 400, QImage::Format_RGB32);
    p.sql(QStringLiteral("SET SESSION sql_mode = ''"));
    for (int i = 0; i < 20; ++i) {
        img.fill(QColor::fromHsv(i * 17, 200, 200));
        const int id = i == 0 ? 10 : 100 + i;
        img.save(fotos.filePath(QStringLiteral("%1.jpg").arg(id)), "JPG", 90);
        if (id != 10)
            p.sql(QStringLiteral("INSERT INTO PESSOA (ID_CODIGO_PES, ID_CODIGO_UNI_PES, NM_PESSOA_PES, CD_STATUS_PES) VALUES "
                                 "(%1, 901, 'MEMBRO %1', 'ATIVO')")
                      .arg(id));
    }
    p.sql(QStringLiteral("SET SESSION sql_mode = DEFAULT"));
    p.sql(QStringLiteral("UPDATE PARAMETROS SET NR_TEMPO_EXIBE_MON_PAR = 5, DS_DIR_FOTOS_PES_PAR = '%1/'").arg(fotos.path()));
    p.form->Parametros();
    auto *m = p.abrir<TVelmorMonitorar>(16);
    QElapsedTimer espera;
    espera.start();
    while (!m->monitor()->verde() && espera.elapsed() < 15000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    OuvinteBus bus;
    if (!m || !bus.conectar(p.barramento)) {
        std::fprintf(stderr, "no monitor window or bus\n");
        return 1;
    }
    QElapsedTimer relogio;
    relogio.start();
    std::printf("rate/s  events  taken  painted  median_ms  p99_ms  max_queue  kept_up\n");
    int maiorSemAtraso = 0;
    for (int taxa : {2, 5, 10, 20, 40, 80}) {
        Pintura pint;
        pint.relogio = &relogio;
        m->nomeCartao(1)->installEventFilter(&pint);
        const int n = qMax(20, taxa * 5);
        const int inicio = m->contador();
        int enviados = 0, maxFila = 0;
        QTimer envio;
        envio.setTimerType(Qt::PreciseTimer);
        envio.setInterval(1000 / taxa);
        QObject::connect(&envio, &QTimer::timeout, [&] {
            const QString nome = QStringLiteral("BENCH %1 %2").arg(taxa).arg(enviados);
            pint.enviados.insert(nome, relogio.nsecsElapsed());
            bus.enviar(decisao(nome));
            if (++enviados == n)
                envio.stop();
        });
        envio.start();
        QElapsedTimer fim;
        bool terminou = false;
        while (true) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            maxFila = qMax(maxFila, int(m->fila()->fila().pendentes()));
            if (enviados == n && !terminou) {
                terminou = true;
                fim.start();
            }
            if (terminou && (m->contador() - inicio >= n || fim.elapsed() > 5000))
                break;
        }
        const bool emDia = m->contador() - inicio >= n && fim.elapsed() <= 1000;
        // Let the last paint through.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 200)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        m->nomeCartao(1)->removeEventFilter(&pint);
        std::printf("%6d  %6d  %5d  %7d  %9.1f  %6.1f  %9d  %s\n", taxa, n, m->contador() - inicio,
                    int(pint.latenciasMs.size()), percentil(pint.latenciasMs, 0.5), percentil(pint.latenciasMs, 0.99),
                    maxFila, emDia ? "yes" : "no");
        std::fflush(stdout);
        if (emDia)
            maiorSemAtraso = taxa;
    }
    std::printf("highest rate held without backlog: %d events/s\n", maiorSemAtraso);
    m->grab().save(QStringLiteral("monitor_grab.png"));
    p.fechar(16);
    return 0;
}
