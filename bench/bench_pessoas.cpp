// The person screen over 10,000 people (or as many as given): the time of an unfiltered consult
// to its first rows shown and to its last row read (units, routes and schedule groups shown),
// and of a move to another row (photo, people of the unit, personal data), with a grab of the
// screen showing a photo.
//
// Runs on the private test server, reached through the test data source:
//   VELMOR_STATE=<build>/testdb VELMOR_DSN=VelmorTest scripts/db.sh start
//   ODBCSYSINI=<build>/testdb/odbc ODBCINI=<build>/testdb/odbc/odbc.ini VELMOR_TEST_DSN=VelmorTest
//   QT_QPA_PLATFORM=offscreen <build>/bin/bench_pessoas [people] [grab.png]   (with those variables set)
#include "InstallSettings.h"
#include "LoaderCenario.h"
#include "Mensagem.h"
#include "Paths.h"
#include "ShellFixture.h"
#include "TCadPessoas.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace velmor;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int pessoas = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    const QString grab = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QTemporaryDir home, programa;
    if (qEnvironmentVariableIsEmpty("VELMOR_HOME"))
        qputenv("VELMOR_HOME", home.path().toUtf8());
    Mensagens::startRecording();

    test::LoaderCenario c(QStringLiteral("pesbench"));
    if (!c.ok() || !c.limpar()) {
        std::fprintf(stderr, "cenário: %s\n", qPrintable(c.erro()));
        return 1;
    }
    // 2,500 units of four people, every person with personal data.
    c.sql(QStringLiteral("INSERT INTO PARENTESCO (ID_CODIGO_PRT, DS_PARENTESCO_PRT, CD_STATUS_PRT) VALUES (1, 'TITULAR', 'ATIVO')"));
    // The personal-data key of this installation, bound once into a session variable.
    {
        QSqlQuery chave(c.banco().db());
        chave.prepare(QStringLiteral("SET @chave_pessoal = ?"));
        chave.addBindValue(installSetting(Instalacao::ChaveDadosPessoais));
        if (!chave.exec())
            return 1;
    }
    for (int base = 0; base < pessoas; base += 1000) {
        QStringList u, p, d;
        for (int i = base; i < qMin(pessoas, base + 1000); ++i) {
            const int id = 1000 + i;
            if (i % 4 == 0)
                u << QStringLiteral("(%1, '%2', 'T%3', 'ATIVO', 1, 'G%1')").arg(100 + i / 4).arg(i / 4 % 400 + 1).arg(i / 1600);
            p << QStringLiteral("(%1, %2, 1, 1, 1, 'PESSOA %1', 'ATIVO', 'C', 'A', 'A', 'A')").arg(id).arg(100 + i / 4);
            d << QStringLiteral("(%1, AES_ENCRYPT('p%1@x.br', @chave_pessoal))").arg(id);
        }
        if ((!u.isEmpty() && !c.sql(QStringLiteral("INSERT INTO UNIDADES (ID_CODIGO_UNI, CD_UNIDADE1_UNI, CD_UNIDADE2_UNI, "
                                                    "CD_STATUS_UNI, QT_VAGAS_UNI, DS_POSICAO_VAGAS_UNI) VALUES ")
                                     + u.join(QLatin1Char(','))))
            || !c.sql(QStringLiteral("INSERT INTO PESSOA (ID_CODIGO_PES, ID_CODIGO_UNI_PES, ID_CODIGO_ROT_PES, ID_CODIGO_GRH_PES, "
                                     "ID_CODIGO_PRT_PES, NM_PESSOA_PES, CD_STATUS_PES, CD_TIPO_PES, IC_NIVEL_ACES1_PES, "
                                     "IC_NIVEL_ACES2_PES, IC_NIVEL_ACES3_PES) VALUES ")
                      + p.join(QLatin1Char(',')))
            || !c.sql(QStringLiteral("INSERT INTO PESSOA_CRYP (ID_CODIGO_PSC, DS_EMAIL_PSC) VALUES ") + d.join(QLatin1Char(','))))
            return 1;
    }
    // A photo for every 100th person.
    QImage img(300, 400, QImage::Format_RGB32);
    img.fill(QColor(40, 90, 160));
    {
        QPainter pt(&img);
        pt.setBrush(QColor(230, 190, 150));
        pt.drawEllipse(QRect(90, 80, 120, 150));
        pt.drawRect(QRect(60, 250, 180, 150));
    }
    for (int i = 0; i < pessoas; i += 100)
        img.save(c.pastaFotos() + QString::number(1000 + i) + QStringLiteral(".jpg"), "JPG");

    setProgramDirOverride(programa.path());
    if (!test::ShellStation::writeConfigIn(programa.path(), c.banco().dataSource()))
        return 1;
    TVelmorForm form(test::ShellStation::temposCurtos());
    if (!form.iniciar())
        return 1;
    form.show();
    VelmorMain::auxUsuario = 1;
    VelmorMain::auxGrupoUsu = 1;
    TCadPessoas::temposPadrao().pessoasUnidade = 0;
    form.abrirJanela(3);
    auto *tela = qobject_cast<TCadPessoas *>(form.janela(3));
    if (!tela)
        return 1;
    tela->btnLGPD()->click();

    QList<double> primeiras, consultas, movimentos;
    int linhasPrimeiras = 0;
    for (int r = 0; r < 5; ++r) {
        tela->btnConsultar()->click();
        QElapsedTimer t;
        t.start();
        tela->btnExecutar()->click();
        // The first rows are shown when Executar returns; the rest arrive with the event loop.
        primeiras << t.nsecsElapsed() / 1e6;
        linhasPrimeiras = tela->linhas();
        while (tela->lendo())
            QCoreApplication::processEvents();
        consultas << t.nsecsElapsed() / 1e6;
    }
    std::printf("pessoas: %d, linhas da consulta: %d\n", pessoas, tela->linhas());
    for (int i = 0; i < 200; ++i) {
        const int alvo = (i * 50) % tela->linhas();
        QElapsedTimer t;
        t.start();
        tela->setLinhaAtual(alvo);
        QCoreApplication::processEvents();   // the people of the unit (timer at 0 ms)
        movimentos << t.nsecsElapsed() / 1e6;
    }
    auto mediana = [](QList<double> v) {
        std::sort(v.begin(), v.end());
        return v.at(v.size() / 2);
    };
    auto maximo = [](const QList<double> &v) { return *std::max_element(v.begin(), v.end()); };
    std::printf("consulta sem filtro, primeiras %d linhas mostradas: mediana %.1f ms, máximo %.1f ms (5 vezes)\n",
                linhasPrimeiras, mediana(primeiras), maximo(primeiras));
    std::printf("consulta sem filtro, inteira: mediana %.1f ms, máximo %.1f ms (5 vezes)\n", mediana(consultas),
                maximo(consultas));
    std::printf("mudança de linha (foto, pessoas da unidade, dados pessoais): mediana %.2f ms, máximo %.2f ms (200 vezes)\n",
                mediana(movimentos), maximo(movimentos));
    std::printf("e-mail mostrado: %s, pessoas da unidade: %d\n", qPrintable(tela->campoCryp("DS_EMAIL_PSC")->text()),
                tela->pessoasDaUnidade());
    if (!grab.isEmpty()) {
        tela->setLinhaAtual(0);
        QCoreApplication::processEvents();
        form.resize(1280, 860);
        tela->window()->grab().save(grab);
        std::printf("imagem: %s\n", qPrintable(grab));
    }
    return 0;
}
