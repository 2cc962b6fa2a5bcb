// DailyCleanup [kind]: removes from the face terminals the people and visitors whose access has
// ended, and closes the visitors whose time has run out. Nothing in the system starts it: the
// installation runs it once a day (see README, "Daily cleanup"). Kind "TOTAL" (the default)
// works through the removals recorded in the last 7 days, any other text those of today. Ends
// on its own.
#include "LimpezaDiaria.h"

#include "GravaLog.h"
#include "LoaderFrame.h"
#include "Mensagem.h"
#include "StationConfig.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>

using namespace velmor;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // Nobody is in front of it: nothing may wait on a message box.
    Mensagens::setMode(MessageMode::Unattended);
    const QString tipo = limpeza::LimpezaDiaria::tipoDaLinhaDeComando(QApplication::arguments());
    const VelmorConfig cfg = readVelmorConfig(ConfigLocation::BesideProgram);
    AppLog::setHabMensagens(cfg.HabMensagens);
    AppLog::start(QDate::currentDate(), cfg.HabMensagens);
    const QString conexao = QStringLiteral("limpeza");
    {
        QSqlDatabase db = odbcConnection(conexao);
        if (!carga::abrirConexaoCarga(db, false, QStringLiteral("btnDailyCleanup")))
            return kExitStartupFailure;
        limpeza::LimpezaDiaria run(db, tipo, limpeza::LimpezaDiaria::Tempos());

        QWidget janela;
        janela.setWindowTitle(QStringLiteral("Velmor DailyCleanup - ") + tipo);
        janela.resize(585, 400);
        auto *memo = new QPlainTextEdit(&janela);
        memo->setReadOnly(true);
        auto *barra = new QProgressBar(&janela);
        auto *lampada = new QLabel(QStringLiteral("Thread Atividade"), &janela);
        auto *btnEncerrar = new QPushButton(QStringLiteral("Encerrar"), &janela);
        auto *btnLimpar = new QPushButton(QStringLiteral("Limpar"), &janela);
        auto *paineis = new QGridLayout;
        auto *botoes = new QHBoxLayout;
        botoes->addWidget(lampada);
        botoes->addStretch();
        botoes->addWidget(btnLimpar);
        botoes->addWidget(btnEncerrar);
        auto *v = new QVBoxLayout(&janela);
        v->addLayout(paineis);
        v->addWidget(memo, 1);
        v->addWidget(barra);
        v->addLayout(botoes);

        QList<QLabel *> cores;
        QObject::connect(&run, &limpeza::LimpezaDiaria::linha, memo, [memo](const QString &t) {
            if (memo->blockCount() > 200)
                memo->clear();
            memo->appendPlainText(t);
        });
        QObject::connect(&run, &limpeza::LimpezaDiaria::limparMemo, memo, &QPlainTextEdit::clear);
        QObject::connect(btnLimpar, &QPushButton::clicked, memo, &QPlainTextEdit::clear);
        QObject::connect(btnEncerrar, &QPushButton::clicked, &run, &limpeza::LimpezaDiaria::EncerraPrograma);
        QObject::connect(&run, &limpeza::LimpezaDiaria::progresso, barra, [barra](int valor, int maximo) {
            barra->setMaximum(maximo);
            barra->setValue(valor);
        });
        QObject::connect(&run, &limpeza::LimpezaDiaria::painel, &janela, [&cores](int i, int cor) {
            static const char *estilos[] = {"background: blue; color: white", "background: green; color: white",
                                            "background: red; color: white"};
            if (i >= 0 && i < cores.size())
                cores.at(i)->setStyleSheet(QString::fromLatin1(estilos[qBound(0, cor, 2)]));
        });
        QObject::connect(&run.fila(), &RequestQueue::lampada, lampada, [lampada](bool verde) {
            lampada->setStyleSheet(verde ? QStringLiteral("color: green") : QStringLiteral("color: red"));
        });
        QObject::connect(&run, &limpeza::LimpezaDiaria::fim, &app, &QApplication::quit, Qt::QueuedConnection);

        run.iniciar();
        for (int i = 0; i < run.terminais().size(); ++i) {
            const QString n = QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
            auto *cor = new QLabel(QString::number(i + 1), &janela);
            cor->setObjectName(QStringLiteral("Term") + n);
            cor->setFixedSize(30, 15);
            cor->setAlignment(Qt::AlignCenter);
            cor->setStyleSheet(QStringLiteral("background: blue; color: white"));
            auto *caixa = new QCheckBox(run.terminais().at(i).descricao, &janela);
            caixa->setObjectName(QStringLiteral("lbTerm") + n);
            caixa->setEnabled(false);
            caixa->setFixedHeight(16);
            paineis->addWidget(cor, i, 0);
            paineis->addWidget(caixa, i, 1);
            cores.append(cor);
        }
        janela.show();
        app.exec();
    }
    QSqlDatabase::removeDatabase(conexao);
    return 0;
}
