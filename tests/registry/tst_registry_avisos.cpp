// Parcel notices: the e-mail through the loopback SMTP server (TLS under a test authority,
// AUTH) and the WhatsApp message through the stand-in gateway, with their log rows.
#include "AvisosEncomenda.h"
#include "InstallSettings.h"
#include "TCadEncomenda.h"
#include "TelaTeste.h"
#include "WhatsAppSim.h"

#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTcpServer>

using namespace velmor;
using namespace velmor::test;

namespace {
const char *kHostSmtp = "127.0.0.42";
const char *kHostWpp = "127.0.0.43";

// A MIME message as the SMTP server stored it: top headers, and each part's headers and
// decoded body.
struct Parte {
    QMap<QString, QString> cabecalhos;   // names in lower case
    QByteArray corpo;
};
struct Mensagem {
    QMap<QString, QString> cabecalhos;
    QList<Parte> partes;
};
QMap<QString, QString> lerCabecalhos(const QByteArray &bloco)
{
    QMap<QString, QString> r;
    QString ultimo;
    for (const QByteArray &l : bloco.split('\n')) {
        const QByteArray t = l.endsWith('\r') ? l.chopped(1) : l;
        if (t.startsWith(' ') || t.startsWith('\t')) {
            r[ultimo] += QString::fromUtf8(t.trimmed()).prepend(' ');
            continue;
        }
        const int dp = t.indexOf(':');
        if (dp > 0) {
            ultimo = QString::fromUtf8(t.left(dp)).toLower();
            r[ultimo] = QString::fromUtf8(t.mid(dp + 1).trimmed());
        }
    }
    return r;
}
Mensagem lerMensagem(const QByteArray &eml)
{
    Mensagem m;
    const int fim = eml.indexOf("\r\n\r\n");
    m.cabecalhos = lerCabecalhos(eml.left(fim));
    const QRegularExpressionMatch b = QRegularExpression("boundary=\"?([^\";]+)\"?").match(m.cabecalhos.value("content-type"));
    const QByteArray fronteira = "--" + b.captured(1).toLatin1();
    const QList<QByteArray> pedacos = eml.mid(fim + 4).split('\n');
    QByteArray atual;
    bool dentro = false;
    auto fechar = [&] {
        if (!dentro)
            return;
        const int f = atual.indexOf("\r\n\r\n");
        Parte p;
        p.cabecalhos = lerCabecalhos(atual.left(f));
        p.corpo = QByteArray::fromBase64(atual.mid(f + 4));
        m.partes << p;
    };
    for (const QByteArray &l : pedacos) {
        if (l.startsWith(fronteira)) {
            fechar();
            atual.clear();
            dentro = !l.startsWith(fronteira + "--");
            continue;
        }
        atual += l + '\n';
    }
    return m;
}

// The SMTP server of one case, run as its own process.
class ServidorSmtp {
public:
    bool iniciar(const QString &pasta, const QString &certificados, const QStringList &extras, quint16 porta = 0)
    {
        m_pasta = pasta;
        m_p.setProgram(QStringLiteral("/usr/bin/python3"));
        m_p.setArguments(QStringList{QStringLiteral(VELMOR_SOURCE_DIR "/tests/sim/smtp_sim.py"), "--host", kHostSmtp, "--port",
                                     QString::number(porta), "--user", "portaria", "--password", "s3nh@ forte", "--store",
                                     pasta + "/caixa", "--certdir", certificados}
                         + extras);
        m_p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_p.start();
        if (!m_p.waitForStarted(5000))
            return false;
        QByteArray saida;
        QElapsedTimer t;
        t.start();
        while (!saida.contains('\n') && t.elapsed() < 20000 && m_p.state() == QProcess::Running) {
            m_p.waitForReadyRead(200);
            saida += m_p.readAllStandardOutput();
        }
        m_porta = saida.trimmed().split(' ').value(1).toUShort();
        return m_porta != 0;
    }
    ~ServidorSmtp()
    {
        m_p.kill();
        m_p.waitForFinished(5000);
    }
    quint16 porta() const { return m_porta; }
    QStringList guardadas() const { return QDir(m_pasta + "/caixa").entryList({"*.eml"}, QDir::Files, QDir::Name); }
    QByteArray eml(int n) const
    {
        QFile f(m_pasta + QStringLiteral("/caixa/%1.eml").arg(n));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QJsonObject envelope(int n) const
    {
        QFile f(m_pasta + QStringLiteral("/caixa/%1.json").arg(n));
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
    }

private:
    QProcess m_p;
    QString m_pasta;
    quint16 m_porta = 0;
};
} // namespace

class TstRegistryAvisos : public QObject {
    Q_OBJECT
    std::unique_ptr<ShellStation> st;
    QTemporaryDir pastas;
    sim::WhatsAppSim gateway;

    bool sql(const QString &s) { return executarSql(*st, s); }
    QString valor(const QString &s) { return st->value(s); }
    QString pastaEnc() const { return pastas.filePath("enc") + '/'; }
    // The test authority and the server's certificate, made once for the address.
    QString certificados() const { return pastas.filePath("smtp"); }

    TCadEncomenda *abrir(int limiteSmtp = 10000)
    {
        st->form()->Parametros();
        TCadEncomenda::Tempos t;
        t.pausaEmail = 20;
        t.limiteSmtp = limiteSmtp;
        t.limiteWhatsApp = 1500;
        auto *e = new TCadEncomenda(t);
        e->setPassoProgressoMs(1);
        return e;
    }
    void encomendas(const QString &valores)
    {
        QVERIFY(sql("DELETE FROM ENCOMENDAS"));
        QVERIFY(sql("DELETE FROM ENCOMENDA_AVISOS"));
        QVERIFY(sql("INSERT INTO ENCOMENDAS (ID_CODIGO_ENC, ID_CODIGO_PES_ENC, ID_CODIGO_ECT_ENC, CD_ENCOMENDA_ENC, "
                    "CD_RETIRADA_ENC, DS_DESTINADO_PARA_ENC, DS_RETIRADO_POR_ENC, CD_STATUS_ENC) VALUES " + valores));
    }
    static bool esperar(TCadEncomenda *e, int ms = 20000)
    {
        QElapsedTimer t;
        t.start();
        while (e->enviando() && t.elapsed() < ms)
            QTest::qWait(20);
        return !e->enviando();
    }
    QString logs(const QString &enc)
    {
        return valor("SELECT COALESCE(GROUP_CONCAT(CONCAT(ID_CODIGO_PES_ECA, '/', CD_SITUACAO_ECA, '/', CD_STATUS_ECA, '/', "
                     "COALESCE(DS_OBS_ECA, ''), '/', CD_USU_CADASTRO_ECA) ORDER BY ID_CODIGO_ECA SEPARATOR '|'), '') "
                     "FROM ENCOMENDA_AVISOS WHERE ID_CODIGO_ENC_ECA = " + enc);
    }
    QString smtpNaPorta(quint16 porta)
    {
        return QStringLiteral("UPDATE PARAMETROS SET DS_HOST_EMAIL_PAR = '%1', DS_PORT_EMAIL_PAR = '%2'").arg(kHostSmtp).arg(porta);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(iniciarEstacaoTelas(st, QStringLiteral("registry_avisos")).isEmpty(), "station");
        QDir().mkpath(pastaEnc());
        QVERIFY(setInstallSetting(kCertificadosEmail, certificados() + "/ca.pem"));
        const QString chaveEmail = installSetting(Instalacao::ChaveEmail);
        const QString chavePessoal = installSetting(Instalacao::ChaveDadosPessoais);
        QVERIFY(sql(QStringLiteral("UPDATE PARAMETROS SET DS_DIR_FOTOS_ENC_PAR = '%1', DS_USER_EMAIL_PAR = 'portaria', "
                                   "DS_PASS_EMAIL_PAR = AES_ENCRYPT('s3nh@ forte', '%2'), DS_REME_EMAIL_PAR = "
                                   "'portaria@cond.test', CD_IP_WA_PAR = '%3'")
                        .arg(pastaEnc(), chaveEmail, kHostWpp)));
        QVERIFY(sql("UPDATE CONDOMINIO SET NM_CONDOMINIO_CND = 'Residencial Jardim'"));
        QVERIFY(sql("INSERT INTO PESSOA (ID_CODIGO_PES, NM_PESSOA_PES, CD_STATUS_PES, CD_TIPO_PES) VALUES "
                    "(1, 'ANA', 'ATIVO', 'C'), (2, 'BRUNO', 'ATIVO', 'C'), (3, 'CIDA', 'ATIVO', 'C')"));
        QVERIFY(sql(QStringLiteral("INSERT INTO PESSOA_CRYP (ID_CODIGO_PSC, DS_EMAIL_PSC, NR_TELEFONE_CEL_PSC) VALUES "
                                   "(1, AES_ENCRYPT('ana@x.test', '%1'), AES_ENCRYPT('(11) 98765-4321', '%1')), "
                                   "(3, AES_ENCRYPT('cida@x.test', '%1'), AES_ENCRYPT('+55 21 3333-0000', '%1'))")
                        .arg(chavePessoal)));
        QVERIFY(sql("INSERT INTO ENCOMENDA_TIPOS (ID_CODIGO_ECT, DS_TIPO_ENCOMENDA_ECT, CD_STATUS_ECT) VALUES (1, 'CAIXA', 'ATIVO')"));
        for (const char *f : {"10E.jpg", "11E.jpg", "11R.jpg"}) {
            QImage img(40, 30, QImage::Format_RGB32);
            img.fill(QColor::fromHsv(qHash(QByteArray(f)) % 360, 200, 200));
            QVERIFY(img.save(pastaEnc() + f, "JPG"));
        }
        QVERIFY(gateway.listen(QHostAddress(kHostWpp)));
        QVERIFY(sql(QStringLiteral("UPDATE PARAMETROS SET CD_PORTA_WA_PAR = '%1'").arg(gateway.port())));
    }
    void init() { Mensagens::clear(); }

    // ---- E-mail ----

    // The stored message: the condominium as sender, the subject, every line of the body and
    // the parcel's photos; the parcel becomes "E-MAIL" with one log row. STARTTLS on an
    // ordinary port, TLS from the start on 465.
    void email_data()
    {
        QTest::addColumn<QString>("modo");
        QTest::addColumn<QString>("encomenda");
        QTest::addColumn<QStringList>("situacao");
        QTest::addColumn<QString>("destino");
        QTest::addColumn<QStringList>("anexos");
        QTest::newRow("starttls, pendente")
            << "starttls" << "10" << QStringList{"Encomenda aguardando retirada"} << "O MESMO" << QStringList{"10E.jpg"};
        QTest::newRow("tls 465, entregue, sem destinatário")
            << "tls" << "11" << QStringList{"Encomenda Entregue para: ", "PORTEIRO"} << "ANA"
            << QStringList{"11E.jpg", "11R.jpg"};
        QTest::newRow("cancelada, sem fotos") << "starttls" << "12" << QStringList{"Encomenda cancelada"} << "O MESMO"
                                              << QStringList{};
        QTest::newRow("já avisada por WhatsApp") << "starttls" << "13" << QStringList{"Encomenda aguardando retirada"}
                                                 << "O MESMO" << QStringList{};
    }
    void email()
    {
        QFETCH(QString, modo);
        QFETCH(QString, encomenda);
        QFETCH(QStringList, situacao);
        QFETCH(QString, destino);
        QFETCH(QStringList, anexos);
        encomendas("(10, 1, 1, 'BR10', 'COD10', 'O MESMO', NULL, 'PENDENTE'), (11, 1, 1, 'BR11', 'COD11', '', 'PORTEIRO', "
                   "'ENTREGUE'), (12, 1, 1, 'BR12', 'COD12', 'O MESMO', NULL, 'CANCELADO'), "
                   "(13, 1, 1, 'BR13', 'COD13', 'O MESMO', NULL, 'WPP')");
        QTemporaryDir caixa;
        ServidorSmtp smtp;
        const bool implicito = modo == "tls";
        if (!smtp.iniciar(caixa.path(), certificados(), {"--mode", modo}, implicito ? 465 : 0)) {
            if (implicito)
                QSKIP("port 465 on the loopback address is taken");
            QFAIL("smtp server");
        }
        QVERIFY(sql(smtpNaPorta(smtp.porta())));
        auto *e = abrir();
        e->setLinhaAtual(linhaCom(e, "ID_CODIGO_ENC", encomenda));
        e->btnEmailCorrente()->click();
        QVERIFY(esperar(e));
        QCOMPARE(Mensagens::recorded(), QStringList{"Envio Finalizado"});
        QCOMPARE(smtp.guardadas(), QStringList{"1.eml"});
        const QJsonObject env = smtp.envelope(1);
        QCOMPARE(env.value("mail_from").toString(), QStringLiteral("portaria@cond.test"));
        QCOMPARE(env.value("rcpt_tos").toVariant().toStringList(), QStringList{"ana@x.test"});
        QCOMPARE(env.value("login").toString(), QStringLiteral("portaria"));
        const Mensagem m = lerMensagem(smtp.eml(1));
        QCOMPARE(m.cabecalhos.value("from"), QStringLiteral("\"Residencial Jardim\" <portaria@cond.test>"));
        QCOMPARE(m.cabecalhos.value("subject"), QStringLiteral("Aviso de encomenda"));
        QCOMPARE(m.cabecalhos.value("reply-to"), QStringLiteral("<portaria@cond.test>"));
        QVERIFY(!m.partes.isEmpty());
        QVERIFY(m.partes.first().cabecalhos.value("content-type").startsWith("text/plain"));
        const QStringList esperado = QStringList{"Sr(a) Condomino", "ANA", ""} + situacao
                                     + QStringList{"", "", "Esta encomenda esta destinada para : " + destino,
                                                   "Codigo de Rastreio : BR" + encomenda, "Codigo de Retirada : COD" + encomenda,
                                                   "", "", "Att", "Residencial Jardim", "", "",
                                                   "Atencao: Mensagem automatica favor nao responder.", ""};
        QCOMPARE(QString::fromUtf8(m.partes.first().corpo).split("\r\n"), esperado);
        QStringList recebidos;
        for (int i = 1; i < m.partes.size(); ++i) {
            const QString nome = QRegularExpression("filename=\"([^\"]+)\"")
                                     .match(m.partes.at(i).cabecalhos.value("content-disposition"))
                                     .captured(1);
            recebidos << nome;
            QFile f(pastaEnc() + nome);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(m.partes.at(i).corpo, f.readAll());
        }
        QCOMPARE(recebidos, anexos);
        QCOMPARE(valor("SELECT CD_STATUS_ENC FROM ENCOMENDAS WHERE ID_CODIGO_ENC = " + encomenda), QStringLiteral("E-MAIL"));
        QCOMPARE(logs(encomenda), QStringLiteral("1/AVISADO/SUCESSO//5"));
        delete e;
    }

    // Each failure ends as the run says, with no log row and the parcel's status unchanged.
    void emailFalhas_data()
    {
        QTest::addColumn<QStringList>("servidor");
        QTest::addColumn<QString>("encomenda");
        QTest::addColumn<bool>("resposta");
        QTest::addColumn<QStringList>("mensagens");   // "*" ends a text compared by its start
        QTest::newRow("sem e-mail") << QStringList{} << "20" << true
                                    << QStringList{"BRUNO não possui email para envio!", "Envio Finalizado"};
        QTest::newRow("login recusado") << QStringList{"--password", "outra"} << "10" << true
                                        << QStringList{"Erro na conexão e/ou autenticação: *"};
        QTest::newRow("destinatário recusado, não continua")
            << QStringList{"--refuse-rcpt", "ana@x.test"} << "10" << false
            << QStringList{"Erro ao enviar a mensagem para ANA *"};
        QTest::newRow("conexão cortada, continua")
            << QStringList{"--drop"} << "10" << true << QStringList{"Erro ao enviar a mensagem para ANA *", "Envio Finalizado"};
        QTest::newRow("servidor travado") << QStringList{"--hang"} << "10" << false
                                          << QStringList{"Erro ao enviar a mensagem para ANA *"};
    }
    void emailFalhas()
    {
        QFETCH(QStringList, servidor);
        QFETCH(QString, encomenda);
        QFETCH(bool, resposta);
        QFETCH(QStringList, mensagens);
        encomendas("(10, 1, 1, 'BR10', 'COD10', 'O MESMO', NULL, 'PENDENTE'), (20, 2, 1, 'BR20', 'COD20', 'O MESMO', NULL, "
                   "'PENDENTE')");
        QTemporaryDir caixa;
        ServidorSmtp smtp;
        QStringList args = servidor;
        if (args.value(0) == "--password") {
            // The server expects another password than the one stored.
            args.clear();
        }
        QVERIFY(smtp.iniciar(caixa.path(), certificados(), args));
        if (servidor.value(0) == "--password")
            QVERIFY(sql(QStringLiteral("UPDATE PARAMETROS SET DS_PASS_EMAIL_PAR = AES_ENCRYPT('errada', '%1')")
                            .arg(installSetting(Instalacao::ChaveEmail))));
        QVERIFY(sql(smtpNaPorta(smtp.porta())));
        auto *e = abrir(1500);
        e->setLinhaAtual(linhaCom(e, "ID_CODIGO_ENC", encomenda));
        Mensagens::setAnswers({resposta});
        e->btnEmailCorrente()->click();
        QVERIFY(esperar(e));
        const QStringList vistas = Mensagens::recorded();
        QCOMPARE(vistas.size(), mensagens.size());
        for (int i = 0; i < mensagens.size(); ++i) {
            if (mensagens.at(i).endsWith('*'))
                QVERIFY2(vistas.at(i).startsWith(mensagens.at(i).chopped(1)) && vistas.at(i).size() > mensagens.at(i).size(),
                         qPrintable(vistas.at(i)));
            else
                QCOMPARE(vistas.at(i), mensagens.at(i));
        }
        QVERIFY(smtp.guardadas().isEmpty());
        QCOMPARE(logs(encomenda), QString());
        QCOMPARE(valor("SELECT CD_STATUS_ENC FROM ENCOMENDAS WHERE ID_CODIGO_ENC = " + encomenda), QStringLiteral("PENDENTE"));
        delete e;
        QVERIFY(sql(QStringLiteral("UPDATE PARAMETROS SET DS_PASS_EMAIL_PAR = AES_ENCRYPT('s3nh@ forte', '%1')")
                        .arg(installSetting(Instalacao::ChaveEmail))));
    }

    // Mode "T": from the current row to the last, a recipient without e-mail skipped.
    void emailPendentes()
    {
        encomendas("(10, 1, 1, 'BR10', 'COD10', 'O MESMO', NULL, 'PENDENTE'), (20, 2, 1, 'BR20', 'COD20', 'O MESMO', NULL, "
                   "'PENDENTE'), (30, 3, 1, 'BR30', 'COD30', 'O MESMO', NULL, 'PENDENTE')");
        QTemporaryDir caixa;
        ServidorSmtp smtp;
        QVERIFY(smtp.iniciar(caixa.path(), certificados(), {}));
        QVERIFY(sql(smtpNaPorta(smtp.porta())));
        auto *e = abrir();
        e->setLinhaAtual(linhaCom(e, "ID_CODIGO_ENC", "20"));
        e->btnEmailPendentes()->click();
        QVERIFY(esperar(e));
        QCOMPARE(Mensagens::recorded(), (QStringList{"BRUNO não possui email para envio!", "Envio Finalizado"}));
        QCOMPARE(smtp.guardadas(), QStringList{"1.eml"});
        QCOMPARE(smtp.envelope(1).value("rcpt_tos").toVariant().toStringList(), QStringList{"cida@x.test"});
        QCOMPARE(logs("10") + logs("20") + logs("30"), QStringLiteral("3/AVISADO/SUCESSO//5"));
        QCOMPARE(e->linhaAtual(), 0);
        delete e;
    }

    // ---- WhatsApp ----

    void whatsapp_data()
    {
        QTest::addColumn<int>("modo");
        QTest::addColumn<QString>("encomenda");
        QTest::addColumn<QString>("resultado");
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("status");
        QTest::newRow("com foto") << int(sim::WhatsAppSim::Modo::Entregar) << "10" << "Mensagem enviada com sucesso!"
                                  << "1/WPP/SUCESSO//5" << "WPP";
        QTest::newRow("sem foto") << int(sim::WhatsAppSim::Modo::Entregar) << "12"
                                  << "Mensagem enviada com sucesso!\\ Imagem não enviada."
                                  << "1/WPP/SUCESSO/Imagem não enviada/5" << "WPP";
        QTest::newRow("recusada") << int(sim::WhatsAppSim::Modo::Recusar) << "10" << "Mensagem NÃO foi enviada!"
                                  << "1/NÃO AVISADO/ERRO//5" << "PENDENTE";
        QTest::newRow("sem telefone") << int(sim::WhatsAppSim::Modo::Entregar) << "20" << "Telefone não localizado!" << ""
                                      << "PENDENTE";
    }
    void whatsapp()
    {
        QFETCH(int, modo);
        QFETCH(QString, encomenda);
        QFETCH(QString, resultado);
        QFETCH(QString, log);
        QFETCH(QString, status);
        encomendas("(10, 1, 1, 'BR10', 'COD10', 'O MESMO', NULL, 'PENDENTE'), (12, 1, 1, 'BR12', 'COD12', 'O MESMO', NULL, "
                   "'PENDENTE'), (20, 2, 1, 'BR20', 'COD20', 'O MESMO', NULL, 'PENDENTE')");
        gateway.modo = sim::WhatsAppSim::Modo(modo);
        gateway.entregues.clear();
        auto *e = abrir();
        e->setLinhaAtual(linhaCom(e, "ID_CODIGO_ENC", encomenda));
        e->btnWppCorrente()->click();
        QVERIFY(esperar(e));
        QCOMPARE(Mensagens::recorded(), QStringList{resultado});
        QCOMPARE(logs(encomenda), log);
        QCOMPARE(valor("SELECT CD_STATUS_ENC FROM ENCOMENDAS WHERE ID_CODIGO_ENC = " + encomenda), status);
        QCOMPARE(e->valor(e->linhaAtual(), "CD_STATUS_ENC"), status);
        // The log shown is the one the notice left.
        QCOMPARE(e->avisos()->rowCount(), log.isEmpty() ? 0 : 1);
        if (!log.isEmpty())
            QCOMPARE(e->avisos()->item(0, 0)->text(), log.section('/', 1, 1));
        if (status == "WPP") {
            // The gateway holds it under the phone's digits, with the goods photo when there is one.
            const auto &m = gateway.entregues.value("11987654321");
            QCOMPARE(m.size(), 1);
            QCOMPARE(m.first().texto, QStringLiteral("Olá existe uma encomenda aguardando sua retirada."));
            const QString foto = encomenda == "10" ? pastaEnc() + "10E.jpg" : QString();
            QCOMPARE(m.first().caminhoImagem, foto);
            QCOMPARE(m.first().imagemLida, !foto.isEmpty());
            QCOMPARE(m.first().corpo, QByteArray("{\"nome_contato\": \"11987654321\", \"mensagem\": \"Olá existe uma encomenda "
                                                 "aguardando sua retirada.\", \"caminho_imagem\": \"")
                                          + foto.toUtf8() + "\"}");
        }
        delete e;
    }

    // The pending run: every "PENDENTE" parcel, then the summary; a gateway that cannot be
    // reached stops the run at once, with its message once and no summary.
    void whatsappPendentes_data()
    {
        QTest::addColumn<bool>("semServidor");
        QTest::addColumn<int>("modo");
        QTest::addColumn<QString>("mensagem");   // the one message, compared by its start
        const int entregar = int(sim::WhatsAppSim::Modo::Entregar);
        QTest::newRow("resumo") << false << entregar
                                << "Foram atualizados 2 registros com sucesso e 1 registros com erros!";
        QTest::newRow("sem servidor") << true << entregar << "Erro de Conexão com servidor de Envio de Mensagens!";
        QTest::newRow("erro HTTP") << false << int(sim::WhatsAppSim::Modo::ErroHttp) << "Error transferring";
        QTest::newRow("travado") << false << int(sim::WhatsAppSim::Modo::Travar) << "Operation canceled";
    }
    void whatsappPendentes()
    {
        QFETCH(bool, semServidor);
        QFETCH(int, modo);
        QFETCH(QString, mensagem);
        encomendas("(10, 1, 1, 'BR10', 'COD10', 'O MESMO', NULL, 'PENDENTE'), (20, 2, 1, 'BR20', 'COD20', 'O MESMO', NULL, "
                   "'PENDENTE'), (30, 3, 1, 'BR30', 'COD30', 'O MESMO', NULL, 'PENDENTE'), "
                   "(40, 3, 1, 'BR40', 'COD40', 'O MESMO', NULL, 'E-MAIL')");
        gateway.modo = sim::WhatsAppSim::Modo(modo);
        gateway.entregues.clear();
        quint16 porta = gateway.port();
        if (semServidor) {
            QTcpServer livre;
            QVERIFY(livre.listen(QHostAddress(kHostWpp)));
            porta = livre.serverPort();
        }
        QVERIFY(sql(QStringLiteral("UPDATE PARAMETROS SET CD_PORTA_WA_PAR = '%1'").arg(porta)));
        auto *e = abrir();
        e->btnWppPendentes()->click();
        QVERIFY(esperar(e));
        const QStringList vistas = Mensagens::recorded();
        QCOMPARE(vistas.size(), 1);
        QVERIFY2(vistas.first().startsWith(mensagem), qPrintable(vistas.first()));
        if (modo == int(sim::WhatsAppSim::Modo::Entregar) && !semServidor) {
            QCOMPARE(gateway.entregues.keys(), (QStringList{"11987654321", "552133330000"}));
            QCOMPARE(valor("SELECT GROUP_CONCAT(CD_STATUS_ENC ORDER BY ID_CODIGO_ENC) FROM ENCOMENDAS"),
                     QStringLiteral("WPP,PENDENTE,WPP,E-MAIL"));
            // In the list's order, one after the other.
            QCOMPARE(valor("SELECT GROUP_CONCAT(ID_CODIGO_ENC_ECA ORDER BY ID_CODIGO_ECA) FROM ENCOMENDA_AVISOS"),
                     QStringLiteral("10,30"));
            QCOMPARE(e->valor(0, "CD_STATUS_ENC") + e->valor(2, "CD_STATUS_ENC"), QStringLiteral("WPPWPP"));
        } else {
            QCOMPARE(logs("10"), QStringLiteral("1/NÃO AVISADO/ERRO//5"));
            QCOMPARE(logs("20") + logs("30"), QString());
        }
        delete e;
        QVERIFY(sql(QStringLiteral("UPDATE PARAMETROS SET CD_PORTA_WA_PAR = '%1'").arg(gateway.port())));
    }
};

QTEST_MAIN(TstRegistryAvisos)
#include "tst_registry_avisos.moc"
