// The Bravas window's logic in process, against the real database and simulated controllers
// pushing to its event server: each event's record for the rules server (person, credential,
// equipment, relay, critique, time check), what is dropped, the turnstile's memory of the last
// credential type, the senders refused, and the access names fetched into the exchange file.
#include "BravasCenario.h"
#include "BravasTasks.h"
#include "CTRL_F_Bravas.h"
#include "Json.h"
#include "Mensagem.h"
#include "MonitorContext.h"
#include "MonitorFixture.h"
#include "RequestQueue.h"
#include "ServidorEventos.h"
#include "TestDb.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

using namespace velmor;
using namespace velmor::test;
using Evento = sim::BravasSim::Evento;

static QString campo(const QString &mensagem, const char *chave)
{
    return Pega_Execucao(QString(), mensagem, QString::fromLatin1(chave));
}

class TstBravasDriver : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    BravasCenario m_c;
    std::unique_ptr<RequestQueue> m_fila;
    std::unique_ptr<bravas::BravasTasks> m_t;
    QStringList m_regras, m_memo;
    QDateTime m_agora;

    // Pushes the events from the controller at 127.0.9.1 and returns the records they gave; a
    // sentinel event pushed after them marks the end.
    QStringList empurrar(const QList<Evento> &eventos, sim::BravasSim *de = nullptr)
    {
        m_regras.clear();
        sim::BravasSim *s = de ? de : m_c.portaria.get();
        for (const Evento &e : eventos) {
            auto envio = s->pushEvento(QHostAddress::LocalHost, m_c.portaEventos, sim::BravasSim::evento(e));
            if (!QTest::qWaitFor([&] { return envio->terminado; }, 5000))
                return {QStringLiteral("<sem resposta>")};
        }
        Evento sentinela;
        sentinela.acesso = QStringLiteral("FUNDOS");
        sentinela.nome = QStringLiteral("Porta violada");
        sentinela.tipo = QStringLiteral("Alarme");
        sentinela.dado = QStringLiteral("SENTINELA");
        sentinela.quando = m_agora;
        m_c.portaria->pushEvento(QHostAddress::LocalHost, m_c.portaEventos, sim::BravasSim::evento(sentinela));
        if (!QTest::qWaitFor([this] { return !m_regras.isEmpty() && campo(m_regras.last(), "id_disp") == u"SENTINELA"; },
                             10000))
            return {QStringLiteral("<sem sentinela>")};
        QStringList r = m_regras;
        r.removeLast();
        return r;
    }

    Evento evento(const QString &acesso, const QString &nome, const QString &uuid = QString(),
                  const QString &dado = QString())
    {
        Evento e;
        e.acesso = acesso;
        e.nome = nome;
        e.userUuid = uuid;
        e.dado = dado;
        e.quando = m_agora;
        return e;
    }

private slots:
    void initTestCase()
    {
        Mensagens::startRecording();
        m_db = std::make_unique<TestDatabase>(QStringLiteral("bravas_driver"));
        QVERIFY2(m_db->ok(), qPrintable(m_db->error()));
        QString erro;
        QVERIFY2(prepararBanco(*m_db, freePort(), freePort(), &erro), qPrintable(erro));
        QVERIFY2(m_c.criar(*m_db, &erro), qPrintable(erro));
        m_fila = std::make_unique<RequestQueue>(QStringLiteral("bravas"));
        m_t = std::make_unique<bravas::BravasTasks>(m_db->db(), m_fila.get());
        m_fila->setHandler([this](const THttpDadosPtr &x) { m_t->Processar_Solicitacao(x); });
        m_fila->Abrir_Thread_Principal();
        m_t->enviarRegras = [this](const QString &m) {
            m_regras << m;
            return true;
        };
        m_t->lerParametro = [this](const QString &coluna) {
            return valorSql(*m_db, QStringLiteral("SELECT %1 FROM PARAMETROS").arg(coluna));
        };
        m_t->senhaWeb = [] { return BravasCenario::kSenha; };
        // Events carry whole seconds.
        m_agora = QDateTime::currentDateTime();
        m_agora.setTime(QTime(m_agora.time().hour(), m_agora.time().minute(), m_agora.time().second()));
        m_t->agora = [this] { return m_agora; };
        connect(m_t.get(), &drivers::TarefasFaciais::requisicao, this, [this](const QString &s) { m_memo << s; });
        m_t->Monta_Equipamentos();
        // The controllers only: the turnstile and the face reader are other types.
        QCOMPARE(m_t->quantidade(), 2);
        QCOMPARE(m_t->quantidadeFull(), 4);
        QVERIFY(m_t->abrirServidor());
        // A reconnection of the bus never stops the server.
        QVERIFY(m_t->abrirServidor());
        QVERIFY(m_t->servidor()->ativo());
    }

    // A person's credential at a reader position: recorded on the equipment that owns the
    // position, at its relay, with the credential the tag's last six digits find.
    void acessoDePessoa()
    {
        const QStringList r = empurrar({evento(QStringLiteral("PORTARIA"), QStringLiteral("Credencial tag"),
                                               QStringLiteral("12"), QStringLiteral("0010597059")),
                                        evento(QStringLiteral("GARAGEM ÇÃO"), QStringLiteral("Credencial tag"),
                                               QStringLiteral("13"), QStringLiteral("0010597060"))});
        QCOMPARE(r.size(), 2);
        QCOMPARE(campo(r[0], "json"), QStringLiteral("0022"));
        QCOMPARE(campo(r[0], "evento"), QStringLiteral("OK"));
        QCOMPARE(campo(r[0], "id_pessoa"), QStringLiteral("12"));
        QCOMPARE(campo(r[0], "id_equip"), QStringLiteral("61"));
        QCOMPARE(campo(r[0], "rele"), QStringLiteral("1"));
        QCOMPARE(campo(r[0], "tp_pessoa"), QStringLiteral("P"));
        QCOMPARE(campo(r[0], "exibe_monitor"), QStringLiteral("S"));
        // Stored with six hex digits: found.
        QCOMPARE(campo(r[0], "id_dispositivo"), QStringLiteral("121"));
        QCOMPARE(campo(r[0], "data"), m_agora.toString(QStringLiteral("dd/MM/yyyy")));
        QCOMPARE(campo(r[0], "hora"), m_agora.toString(QStringLiteral("HH:mm:ss")));
        // The access name arrived in UTF-8 and found its position; a code stored with eight
        // hex digits is not found by the pushed tag.
        QCOMPARE(campo(r[1], "rele"), QStringLiteral("2"));
        QCOMPARE(campo(r[1], "id_equip"), QStringLiteral("61"));
        QCOMPARE(campo(r[1], "id_dispositivo"), QStringLiteral("N/C"));
    }

    void criticas_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("resultado");
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("uuid");
        QTest::addColumn<QString>("mensagem");   // "" for nothing sent
        QTest::addColumn<QString>("critica");
        QTest::addColumn<QString>("tpPessoa");
        QTest::newRow("fora de horario") << "Acesso" << "Falha" << QString::fromUtf8("Fora de horário") << "Credencial tag" << "12" << "0022"
                                         << "FH" << "P";
        QTest::newRow("desconhecida") << "Acesso" << "Falha" << "Credencial desconhecida" << "Credencial tag" << "12"
                                      << "0022" << "DD" << "P";
        QTest::newRow("antipassback") << "Acesso" << "Falha" << "Anti-passback ativo" << "Credencial controle" << "12"
                                      << "0022" << "PB" << "P";
        QTest::newRow("visitante") << "Acesso" << "Sucesso" << "" << "Credencial biometria" << "50001" << "0022" << "OK"
                                   << "V";
        QTest::newRow("limite morador") << "Acesso" << "Sucesso" << "" << "Credencial biometria" << "50000" << "0022"
                                        << "OK" << "P";
        QTest::newRow("resultado estranho") << "Acesso" << "Talvez" << "" << "Credencial tag" << "12" << "0022" << "OF"
                                            << "P";
        QTest::newRow("sem pessoa") << "Acesso" << "Sucesso" << "" << "Credencial tag" << "" << "0018" << "DD" << "X";
        QTest::newRow("alarme sem pessoa") << "Alarme" << "Porta violada" << "" << "Porta violada" << "" << "0018" << "DD"
                                           << "X";
        QTest::newRow("alarme porta aberta") << "Alarme" << "x" << "" << "Porta aberta" << "12" << "0022" << "PA" << "";
        QTest::newRow("acesso porta aberta") << "Acesso" << "Sucesso" << "" << "Porta aberta" << "12" << "" << ""
                                             << "";
        QTest::newRow("outro tipo") << "Status" << "Sucesso" << "" << "Credencial tag" << "12" << "" << "" << "";
        QTest::newRow("nome de evento estranho") << "Acesso" << "Sucesso" << "" << "Credencial xyz" << "12" << "" << ""
                                                 << "";
    }
    void criticas()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, resultado);
        QFETCH(QString, info);
        QFETCH(QString, nome);
        QFETCH(QString, uuid);
        QFETCH(QString, mensagem);
        QFETCH(QString, critica);
        QFETCH(QString, tpPessoa);
        Evento e = evento(QStringLiteral("PORTARIA"), nome, uuid, QStringLiteral("0010597059"));
        e.tipo = tipo;
        e.resultado = resultado;
        e.info = info;
        const QStringList r = empurrar({e});
        if (mensagem.isEmpty()) {
            QVERIFY2(r.isEmpty(), qPrintable(r.join(QLatin1Char('\n'))));
            return;
        }
        QCOMPARE(r.size(), 1);
        QCOMPARE(campo(r[0], "json"), mensagem);
        QCOMPARE(campo(r[0], mensagem == u"0022" ? "evento" : "critica"), critica);
        QCOMPARE(campo(r[0], "tp_pessoa"), tpPessoa);
        QCOMPARE(campo(r[0], mensagem == u"0022" ? "id_equip" : "id_equip"), QStringLiteral("61"));
        if (mensagem == u"0018")
            QCOMPARE(campo(r[0], "id_disp"), QStringLiteral("0010597059"));
    }

    // The monitor's clock against the event's: up to 30 s either way is shown.
    void horaDoEvento_data()
    {
        QTest::addColumn<int>("segundos");
        QTest::addColumn<QString>("exibe");
        QTest::newRow("30 s antes") << -30 << "S";
        QTest::newRow("31 s antes") << -31 << "N";
        QTest::newRow("31 s depois") << 31 << "N";
    }
    void horaDoEvento()
    {
        QFETCH(int, segundos);
        QFETCH(QString, exibe);
        Evento e = evento(QStringLiteral("PORTARIA"), QStringLiteral("Credencial tag"), QStringLiteral("12"));
        e.quando = m_agora.addSecs(segundos);
        const QStringList r = empurrar({e});
        QCOMPARE(r.size(), 1);
        QCOMPARE(campo(r[0], "exibe_monitor"), exibe);
    }

    // A turnstile's entry takes the credential type of the event before it, and its relay.
    void catraca()
    {
        const QStringList r = empurrar({evento(QStringLiteral("CATRACA 1"), QStringLiteral("Credencial tag"),
                                               QStringLiteral("12"), QStringLiteral("0010597059")),
                                        evento(QStringLiteral("CATRACA 1"), QStringLiteral("Catraca entrou"),
                                               QStringLiteral("12"), QStringLiteral("0010597059")),
                                        evento(QStringLiteral("CATRACA 1"), QStringLiteral("Catraca saiu"),
                                               QStringLiteral("12"), QStringLiteral("0010597059"))});
        QCOMPARE(r.size(), 3);
        QCOMPARE(campo(r[0], "id_equip"), QStringLiteral("63"));
        QCOMPARE(campo(r[0], "rele"), QStringLiteral("3"));
        QCOMPARE(campo(r[1], "evento"), QStringLiteral("AR"));
        QCOMPARE(campo(r[1], "rele"), QStringLiteral("1"));
        QCOMPARE(campo(r[1], "tp_pessoa"), QStringLiteral("P"));
        QCOMPARE(campo(r[1], "id_dispositivo"), QStringLiteral("121"));
        QCOMPARE(campo(r[2], "rele"), QStringLiteral("2"));
    }

    // An access no equipment carries goes out without an equipment; bad bodies are dropped.
    void semEquipamentoECorposRuins()
    {
        m_regras.clear();
        QStringList r = empurrar({evento(QStringLiteral("NENHUM"), QStringLiteral("Credencial tag"), QStringLiteral("12"))});
        QCOMPARE(r.size(), 1);
        QVERIFY(campo(r[0], "id_equip") != u"61");
        auto envio = m_c.portaria->pushEvento(QHostAddress::LocalHost, m_c.portaEventos, "[1,2]");
        QTRY_VERIFY(envio->terminado);
        envio = m_c.portaria->pushEvento(QHostAddress::LocalHost, m_c.portaEventos, "{\"access\":");
        QTRY_VERIFY(envio->terminado);
        QCOMPARE(envio->status, 200);
        QVERIFY(empurrar({}).isEmpty());
    }

    // Only a registered controller may push: the turnstile's address is not one, nor is an
    // address of no equipment.
    void remetentes()
    {
        for (const char *ip : {"127.0.9.3", "127.0.9.9"}) {
            sim::BravasSim estranho;
            QVERIFY(estranho.listen(QHostAddress(QLatin1String(ip))));
            auto envio = estranho.pushEvento(
                QHostAddress::LocalHost, m_c.portaEventos,
                sim::BravasSim::evento(evento(QStringLiteral("PORTARIA"), QStringLiteral("Credencial tag"),
                                              QStringLiteral("12"))));
            QTRY_VERIFY(envio->terminado);
            QCOMPARE(envio->status, 403);
        }
        QVERIFY(empurrar({}).isEmpty());
        // The other registered controller may.
        QCOMPARE(empurrar({evento(QStringLiteral("FUNDOS"), QStringLiteral("Credencial tag"), QStringLiteral("12"))},
                          m_c.fundos.get())
                     .size(),
                 1);
    }

    // The access names come from the ticked controller and are written in UTF-8, one a line.
    void listaDeAcessos()
    {
        Mensagens::startRecording();
        QFile::remove(bravas::BravasTasks::arquivoAcessos());
        QVERIFY(!m_t->Carregar_Acessos());   // nothing ticked
        m_c.fundos->acessos = {QStringLiteral("FUNDOS"), QStringLiteral("GARAGEM ÇÃO"), QStringLiteral("A \"B\"")};
        m_t->dist()->setMarcado(2, true);
        QSignalSpy feito(m_t.get(), &bravas::BravasTasks::acessosCarregados);
        QVERIFY(m_t->Carregar_Acessos());
        QVERIFY(feito.wait(5000));
        QCOMPARE(m_c.portaria->acoes.count(QStringLiteral("getAccessList")), 0);
        QCOMPARE(m_c.fundos->acoes.count(QStringLiteral("getAccessList")), 1);
        QFile f(bravas::BravasTasks::arquivoAcessos());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("FUNDOS\r\nGARAGEM \xC3\x87\xC3\x83O\r\nA \"B\"\r\n"));
        f.close();
        QCOMPARE(Mensagens::recorded(), QStringList{QStringLiteral("Fim da carga!")});
        // An answer without the list empties the file and tells nothing.
        Mensagens::startRecording();
        QVERIFY(!m_t->LoadAccessListFromJson("{\"config\":{}}"));
        QCOMPARE(QFileInfo(bravas::BravasTasks::arquivoAcessos()).size(), 0);
        QVERIFY(Mensagens::recorded().isEmpty());
        // A refusal is told in the memo and leaves the file alone.
        m_c.fundos->scriptAcao(QStringLiteral("getAccessList"), sim::SimAnswer::status_(500, "{}"));
        m_memo.clear();
        QVERIFY(m_t->Carregar_Acessos());
        QTRY_VERIFY(m_memo.contains(QStringLiteral("HTTP CLIENT ERROR 500 - Internal Server Error")));
        m_t->dist()->setMarcado(2, false);
    }

    // The window pings each controller on its own and paints its panel; the bookkeeping
    // learns which controllers answer.
    void janelaPing()
    {
        m_t->fechar();
        monitor::MonitorContext ctx;
        ctx.setConnectionName(m_db->connectionName());
        QVERIFY(ctx.Parametros());
        QTemporaryDir pasta;
        const QString ping = pasta.filePath(QStringLiteral("ping"));
        QFile f(ping);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\ncase \"$*\" in *127.0.9.1*) exit 0;; esac\nexit 1\n");
        f.close();
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        bravas::CTRL_F_Bravas w(9, nullptr, {30, 200, 3000});
        w.sonda.pingProgram = ping;
        QCOMPARE(w.tarefas()->quantidade(), 2);
        QTRY_COMPARE(w.painel(1)->property("cor").toString(), QStringLiteral("green"));
        QTRY_COMPARE(w.painel(2)->property("cor").toString(), QStringLiteral("red"));
        QVERIFY(w.tarefas()->dist()->terminal(1).verde);
        QVERIFY(!w.tarefas()->dist()->terminal(2).verde);
        QCOMPARE(w.windowTitle(), QStringLiteral("Velmor Controlador Bravas"));
    }
};

QTEST_MAIN(TstBravasDriver)
#include "tst_bravas_driver.moc"
