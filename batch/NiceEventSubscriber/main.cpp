// NiceEventSubscriber: subscribes every enabled Nice face terminal to send its person events
// to the monitor, one terminal after another, and ends after the last. Started from outside
// the system, without arguments; connects through VelmorConfig.ini beside the program and the
// installation's data source, as every program does.
#include "SubscricaoNice.h"

#include "GravaLog.h"
#include "LoaderFrame.h"
#include "Mensagem.h"
#include "StationConfig.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTime>
#include <QVBoxLayout>

using namespace velmor;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // Nobody is in front of it: nothing may wait on a message box.
    Mensagens::setMode(MessageMode::Unattended);
    const VelmorConfig cfg = readVelmorConfig(ConfigLocation::BesideProgram);
    AppLog::setHabMensagens(cfg.HabMensagens);
    AppLog::start(QDate::currentDate(), cfg.HabMensagens);
    const QString programa = QStringLiteral("Nice_Subscription");
    const QString conexao = QStringLiteral("subscricao");
    {
        QSqlDatabase db = odbcConnection(conexao);
        if (!carga::abrirConexaoCarga(db, false, programa))
            return kExitStartupFailure;
        nice::SubscricaoNice sub(db, nice::SubscricaoNice::Tempos());

        QWidget janela;
        janela.setWindowTitle(QStringLiteral("Atualização Subscript FR1010"));
        auto *grade = new QTableWidget(&janela);
        grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grade->setSelectionBehavior(QAbstractItemView::SelectRows);
        grade->setColumnCount(4);
        grade->setHorizontalHeaderLabels({QStringLiteral("ID_CODIGO_EQP"), QStringLiteral("DS_EQUIPAMENTO_EQP"),
                                          QStringLiteral("CD_IP_EQP"), QStringLiteral("CD_PORTA_EQP")});
        grade->horizontalHeader()->setStretchLastSection(true);
        auto *memo = new QPlainTextEdit(&janela);
        memo->setReadOnly(true);
        auto *lampada = new QLabel(QStringLiteral("Thread Atividade"), &janela);
        auto *v = new QVBoxLayout(&janela);
        v->addWidget(grade);
        v->addWidget(memo, 1);
        v->addWidget(lampada);
        QObject::connect(&sub, &nice::SubscricaoNice::linha, memo, [memo](const QString &t) {
            memo->appendPlainText(QStringLiteral("[") + QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz"))
                                  + QStringLiteral("] \n") + t);
        });
        QObject::connect(&sub, &nice::SubscricaoNice::terminalAtual, grade, [grade](int linha) { grade->selectRow(linha); });
        QObject::connect(&sub.fila(), &RequestQueue::lampada, lampada, [lampada](bool verde) {
            lampada->setStyleSheet(verde ? QStringLiteral("color: green") : QStringLiteral("color: red"));
        });
        QObject::connect(&sub, &nice::SubscricaoNice::fim, &app, &QApplication::quit, Qt::QueuedConnection);

        sub.iniciar();
        grade->setRowCount(int(sub.terminais().size()));
        for (int i = 0; i < sub.terminais().size(); ++i) {
            const auto &t = sub.terminais().at(i);
            const QStringList cols{QString::number(t.id), t.descricao, t.ip, t.porta};
            for (int c = 0; c < cols.size(); ++c)
                grade->setItem(i, c, new QTableWidgetItem(cols.at(c)));
        }
        janela.resize(640, 480);
        janela.show();
        app.exec();
    }
    QSqlDatabase::removeDatabase(conexao);
    return 0;
}
