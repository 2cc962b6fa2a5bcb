#include "RegrasTeste.h"

#include "Db.h"
#include "NewDatabase.h"
#include "Json.h"
#include "TestDb.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <cstdio>

namespace velmor::test {

quint16 portaLivre()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

BarramentoTeste::BarramentoTeste()
{
    relogio.start();
    m_server.listen(QHostAddress::LocalHost, 0);
    m_porta = m_server.serverPort();
    QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *s = m_server.nextPendingConnection()) {
            m_sockets.append(s);
            QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { ler(s); });
            QObject::connect(s, &QTcpSocket::disconnected, this, [this, s] {
                m_sockets.removeAll(s);
                m_buffers.remove(s);
                s->deleteLater();
            });
        }
    });
}

BarramentoTeste::~BarramentoTeste()
{
    const QList<QTcpSocket *> s = m_sockets;
    m_sockets.clear();
    for (QTcpSocket *c : s) {
        QObject::disconnect(c, nullptr, this, nullptr);
        delete c;
    }
}

bool BarramentoTeste::esperarCliente(int timeoutMs)
{
    return QTest::qWaitFor([this] { return !m_sockets.isEmpty(); }, timeoutMs);
}

void BarramentoTeste::derrubarClientes()
{
    const QList<QTcpSocket *> s = m_sockets;
    m_sockets.clear();
    for (QTcpSocket *c : s) {
        QObject::disconnect(c, nullptr, this, nullptr);
        m_buffers.remove(c);
        c->abort();
        c->deleteLater();
    }
}

void BarramentoTeste::fechar()
{
    m_server.close();
    derrubarClientes();
}

bool BarramentoTeste::reabrir()
{
    return m_server.listen(QHostAddress::LocalHost, m_porta);
}

void BarramentoTeste::enviar(const QString &mensagem)
{
    for (QTcpSocket *s : m_sockets)
        s->write(mensagem.toUtf8() + "\r\n");
}

void BarramentoTeste::ler(QTcpSocket *s)
{
    QByteArray &b = m_buffers[s];
    b += s->readAll();
    qsizetype fim;
    while ((fim = b.indexOf("\r\n")) >= 0) {
        Linha l{QString::fromUtf8(b.left(fim)), relogio.nsecsElapsed()};
        b.remove(0, fim + 2);
        if (aoReceber)
            aoReceber(l);
        m_linhas.append(l);
    }
}

QString BarramentoTeste::proxima(const QString &codigo, int timeoutMs)
{
    QDeadlineTimer prazo(timeoutMs);
    while (true) {
        for (qsizetype i = 0; i < m_linhas.size(); ++i) {
            if (Pega_Execucao(QString(), m_linhas[i].texto, QStringLiteral("json")) == codigo)
                return m_linhas.takeAt(i).texto;
        }
        if (prazo.hasExpired())
            return QString();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QTest::qWait(1);
    }
}

bool DriverTeste::conectar(quint16 porta, int timeoutMs)
{
    m_socket.connectToHost(QHostAddress::LocalHost, porta);
    // As the drivers' own link: each event leaves at once, not held for the last one's ACK.
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return QTest::qWaitFor([this] { return m_socket.state() == QAbstractSocket::ConnectedState; }, timeoutMs);
}

void DriverTeste::enviar(const QString &mensagem)
{
    m_socket.write(mensagem.toUtf8() + "\r\n");
    m_socket.flush();
}

void DriverTeste::enviarBruto(const QByteArray &bytes)
{
    m_socket.write(bytes);
    m_socket.flush();
}

bool executarLeniente(const TestDatabase &db, const QStringList &sqls, QString *erro)
{
    QSqlQuery q(db.db());
    q.exec(QStringLiteral("SET SESSION sql_mode='NO_ENGINE_SUBSTITUTION'"));
    bool ok = true;
    for (const QString &sql : sqls) {
        if (!q.exec(sql)) {
            if (erro)
                *erro = sql + QStringLiteral("\n") + q.lastError().text();
            ok = false;
            break;
        }
    }
    Db::prepareSession(db.db());
    return ok;
}

bool executarLeniente(const TestDatabase &db, const QStringList &sqls)
{
    QString erro;
    if (executarLeniente(db, sqls, &erro))
        return true;
    std::fprintf(stderr, "%s\n", qPrintable(erro));
    return false;
}

bool bancoNovo(const TestDatabase &db)
{
    QString erro;
    if (!db.ok())
        erro = db.error();
    else if (schema::createNewDatabase(db.db(), QStringLiteral("Senha#Bench1"), &erro))
        return true;
    std::fprintf(stderr, "%s\n", qPrintable(erro));
    return false;
}

namespace {

struct Leitor {
    const char *pos = "", *tp = "", *ctl = "N", *ctlVis = "N", *livre = "N", *panico = "N", *vaga = "N",
               *baixa = "N";
};

QString equipamento(int id, int tipo, const char *ds, const char *nivel, const char *horarioLivre,
                    const char *status, std::initializer_list<Leitor> leitores, const char *retirar = "N")
{
    QStringList cols = {"ID_CODIGO_EQP", "ID_CODIGO_EQT_EQP", "DS_EQUIPAMENTO_EQP", "IC_HABILITADO_EQP",
                        "CD_NIVEL_ACES_EQP", "CD_STATUS_EQP", "IC_HORARIO_LIVRE_EQP", "IC_RELE_SECUNDARIO1_EQP",
                        "IC_CATRACA_INVERT_EQP", "IC_RETIRAR_APOS_ACESSO_EQP", "CD_IP_EQP"};
    QStringList vals = {QString::number(id), QString::number(tipo), QStringLiteral("'%1'").arg(QLatin1String(ds)),
                        QStringLiteral("'True'"), QStringLiteral("'%1'").arg(QLatin1String(nivel)),
                        QStringLiteral("'%1'").arg(QLatin1String(status)),
                        QStringLiteral("'%1'").arg(QLatin1String(horarioLivre)), QStringLiteral("'N'"),
                        QStringLiteral("'N'"), QStringLiteral("'%1'").arg(QLatin1String(retirar)),
                        QStringLiteral("'127.0.0.%1'").arg(id - 890)};
    int n = 0;
    for (const Leitor &l : leitores) {
        ++n;
        const QString k = QString::number(n);
        cols << QStringLiteral("DS_POSICAO%1_EQP").arg(k) << QStringLiteral("TP_ACESSO%1_ES_EQP").arg(k)
             << QStringLiteral("IC_CONTROLA%1_ES_EQP").arg(k) << QStringLiteral("IC_CONTROLA%1_ES_VIS_EQP").arg(k)
             << QStringLiteral("IC_ACESSO_LIVRE%1_EQP").arg(k) << QStringLiteral("IC_PANICO%1_EQP").arg(k)
             << QStringLiteral("IC_CONTROLE_VAGA%1_EQP").arg(k) << QStringLiteral("IC_SAIDA_BAIXA%1_EQP").arg(k)
             << QStringLiteral("IC_GRAVA%1_DD_EQP").arg(k);
        for (const char *v : {l.pos, l.tp, l.ctl, l.ctlVis, l.livre, l.panico, l.vaga, l.baixa, "S"})
            vals << QStringLiteral("'%1'").arg(QLatin1String(v));
    }
    return QStringLiteral("INSERT INTO EQUIPAMENTOS (%1) VALUES (%2)").arg(cols.join(','), vals.join(','));
}

QString pessoa(int id, const char *nome, int uni, int rota, int grupo, const char *status)
{
    return QStringLiteral("INSERT INTO PESSOA (ID_CODIGO_PES, ID_CODIGO_UNI_PES, ID_CODIGO_ROT_PES, ID_CODIGO_GRH_PES, "
                          "NM_PESSOA_PES, CD_STATUS_PES, IC_NIVEL_ACES1_PES, IC_NIVEL_ACES2_PES, IC_NIVEL_ACES3_PES) "
                          "VALUES (%1, %2, %3, %4, '%5', '%6', 'A', 'A', 'A')")
        .arg(id).arg(uni).arg(rota).arg(grupo).arg(QLatin1String(nome), QLatin1String(status));
}

QString dispositivo(int id, int pes, int tipo, const char *status, int veiculo = 0)
{
    return QStringLiteral("INSERT INTO DISPOSITIVOS (ID_CODIGO_DSP, ID_CODIGO_PES_DSP, ID_CODIGO_DPT_DSP, "
                          "ID_CODIGO_VEI_DSP, CD_DISPOSITIVO_DSP, CD_STATUS_DSP, IC_ATUAL_DIST_DSP) "
                          "VALUES (%1, %2, %3, %4, '%5', '%6', 'S')")
        .arg(id).arg(pes).arg(tipo).arg(veiculo)
        .arg(QStringLiteral("%1").arg(id, 6, 10, QLatin1Char('0')), QLatin1String(status));
}

QString visitante(int id, const char *nome, const char *status, int tipo, const char *expira, const char *doc)
{
    return QStringLiteral(
               "INSERT INTO VISITANTE (ID_CODIGO_VIS, ID_CODIGO_UNI_VIS, ID_CODIGO_ROT_VIS, ID_CODIGO_GRH_VIS, "
               "ID_CODIGO_VTP_VIS, ID_CODIGO_FBV_VIS, ID_CODIGO_MDV_VIS, ID_CODIGO_COR_VIS, ID_CODIGO_FOTO_VIS, "
               "CD_STATUS_VIS, NM_VISITANTE_VIS, CD_DOCUMENTO_VIS, TS_CHEGADA_VIS, TS_EXPIRA_VIS, "
               "IC_NIVEL_ACES1_VIS, IC_NIVEL_ACES2_VIS, IC_NIVEL_ACES3_VIS, CD_PLACA_VEIC_VIS) VALUES "
               "(%1, 901, 901, 902, %2, 901, 901, 901, 77, '%3', '%4', '%5', NOW(), %6, 'A', 'A', 'A', 'XYZ9876')")
        .arg(id).arg(tipo)
        .arg(QLatin1String(status), QLatin1String(nome), QLatin1String(doc), QLatin1String(expira));
}

} // namespace

bool criarCenario(const TestDatabase &db, quint16 portaBarramento, quint16 portaRegras, QString *erro)
{
    QStringList s;
    s << QStringLiteral("UPDATE PARAMETROS SET CD_IP_SERVIDOR_PAR = '127.0.0.1', CD_PORTA_SERVIDOR_PAR = %1, "
                        "CD_PORTA_REGRAS_PAR = %2, IC_IP_FIXO_PAR = 'S'")
             .arg(portaBarramento).arg(portaRegras);
    s << QStringLiteral("INSERT INTO UNIDADES (ID_CODIGO_UNI, CD_UNIDADE1_UNI, CD_UNIDADE2_UNI, CD_UNIDADE3_UNI, "
                        "CD_STATUS_UNI, QT_VAGAS_UNI, QT_VAGAS_OCUPADA_UNI) VALUES (901, '101', 'A', '', 'ATIVO', 1, 0), "
                        "(902, '102', 'A', '', 'INATIVO', 1, 0), (903, '103', 'B', '', 'ATIVO', 0, 0)");
    s << QStringLiteral("INSERT INTO ROTAS (ID_CODIGO_ROT, DS_ROTA_ROT, CD_STATUS_ROT) VALUES (901, 'ROTA GERAL', 'ATIVO'), "
                        "(902, 'ROTA VAZIA', 'ATIVO')");
    s << QStringLiteral("INSERT INTO GRUPO_HORARIOS (ID_CODIGO_GRH, DS_GRUPO_HORARIO_GRH, CD_STATUS_GRH) VALUES "
                        "(901, 'COMERCIAL', 'ATIVO'), (902, 'TODOS', 'ATIVO'), (903, 'OUTRO', 'ATIVO')");
    s << QStringLiteral(
        "INSERT INTO HORARIOS (ID_CODIGO_HOR, DS_HORARIO_HOR, HR_INICIO_HOR, HR_FIM_HOR, IC_SEG_HOR, IC_TER_HOR, "
        "IC_QUA_HOR, IC_QUI_HOR, IC_SEX_HOR, IC_SAB_HOR, IC_DOM_HOR, CD_STATUS_HOR) VALUES "
        "(901, 'COMERCIAL', '1899-12-30 08:00:00', '1899-12-30 18:00:00', 'True', 'True', 'True', 'True', 'True', "
        "'False', 'False', 'ATIVO'), "
        "(902, 'NOITE', '1899-12-30 22:00:00', '1899-12-30 06:00:00', 'True', 'True', 'True', 'True', 'True', 'True', "
        "'True', 'ATIVO'), "
        "(903, 'DIA TODO', '1899-12-30 00:00:00', '1899-12-30 23:59:59', 'True', 'True', 'True', 'True', 'True', "
        "'True', 'True', 'ATIVO')");
    s << QStringLiteral("INSERT INTO GRUPO_HORARIO_EQUIPAMENTOS (ID_CODIGO_GHE, ID_CODIGO_GRH_GHE, ID_CODIGO_EQP_GHE, "
                        "CD_STATUS_GHE) VALUES (901, 901, 905, 'ATIVO'), (902, 903, 905, 'ATIVO')");
    s << QStringLiteral("INSERT INTO GRUPO_HORARIO_EQUIPAMENTO_HORARIOS (ID_CODIGO_GEH, ID_CODIGO_GHE_GEH, "
                        "ID_CODIGO_HOR_GEH, CD_STATUS_GEH) VALUES (901, 901, 901, 'ATIVO'), (902, 901, 902, 'ATIVO'), "
                        "(903, 902, 903, 'ATIVO')");
    s << QStringLiteral("INSERT INTO EQUIPAMENTO_TIPOS (ID_CODIGO_EQT, ID_CODIGO_CTL_EQT, DS_TIPO_EQUIPAMENTO_EQT, "
                        "CD_STATUS_EQT, IC_CATRACA_EQT, IC_INTEGRADO_BRAVAS_EQT) VALUES "
                        "(901, 1, 'PORTA GUARITA', 'ATIVO', 'N', 'N'), (902, 1, 'CATRACA GUARITA', 'ATIVO', 'S', 'N'), "
                        "(903, 3, 'PORTA CONTROL ID', 'ATIVO', 'N', 'N')");
    s << equipamento(901, 901, "PORTA SOCIAL", "1", "S", "ATIVO",
                     {{"ENTRADA SOCIAL", "E", "S", "S"},
                      {"SAIDA SOCIAL", "S", "S", "S", "N", "N", "N", "S"},
                      {"BOTAO PANICO", "E", "N", "N", "N", "S"},
                      {"LEITOR A", "A"}});
    s << equipamento(902, 901, "GARAGEM", "2", "S", "ATIVO",
                     {{"ENTRADA GARAGEM", "E", "S", "S", "N", "N", "S"},
                      {"SAIDA GARAGEM", "S", "S", "S", "N", "N", "S"},
                      {"VAGA A", "A", "N", "N", "N", "N", "S"}});
    s << equipamento(903, 902, "CATRACA", "1", "S", "ATIVO",
                     {{"ENTRADA CATRACA", "E", "S", "S"}, {"SAIDA CATRACA", "S", "S", "S"}});
    s << equipamento(905, 901, "PORTA SERVICO", "1", "N", "ATIVO", {{"ENTRADA SERVICO", "E"}});
    s << equipamento(906, 901, "PORTA DESATIVADA", "1", "S", "INATIVO", {{"ENTRADA DESATIVADA", "E"}});
    s << equipamento(907, 901, "PORTAO FORA", "1", "S", "ATIVO", {{"ENTRADA FORA", "E"}});
    s << equipamento(908, 901, "PORTA VISITA", "1", "S", "ATIVO",
                     {{"ENTRADA VISITA", "E", "N", "N", "N", "N", "N", "X"}, {"SAIDA VISITA", "S"}}, "S");
    s << equipamento(909, 901, "GARAGEM SAIDA", "2", "S", "ATIVO", {{"SAIDA GARAGEM 2", "S", "S", "S", "N", "N", "S"}});
    s << QStringLiteral("INSERT INTO EQUIPAMENTO_ROTAS (ID_CODIGO_EQR, ID_CODIGO_EQP_EQR, ID_CODIGO_ROT_EQR, CD_STATUS_EQR) "
                        "VALUES (901, 901, 901, 'ATIVO'), (902, 902, 901, 'ATIVO'), (903, 903, 901, 'ATIVO'), "
                        "(905, 905, 901, 'ATIVO'), (906, 906, 901, 'ATIVO'), (908, 908, 901, 'ATIVO'), "
                        "(909, 909, 901, 'ATIVO')");
    s << QStringLiteral("INSERT INTO DISPOSITIVO_TIPOS (ID_CODIGO_DPT, DS_TIPO_CODIGO_DPT, CD_STATUS_DPT, "
                        "IC_ACEITA_PANICO_DPT) VALUES (901, 'TAG', 'ATIVO', 'N'), (902, 'CONTROLE', 'ATIVO', 'S'), "
                        "(903, 'ANTIGO', 'INATIVO', 'N')");
    s << QStringLiteral("INSERT INTO FABRICANTES_VEIC (ID_CODIGO_FBV, DS_FABRICANTE_FBV, CD_STATUS_FBV) VALUES "
                        "(901, 'FIAT', 'ATIVO')");
    s << QStringLiteral("INSERT INTO MODELOS_VEIC (ID_CODIGO_MDV, ID_CODIGO_FBV_MDV, DS_MODELO_MDV, CD_STATUS_MDV) "
                        "VALUES (901, 901, 'UNO', 'ATIVO')");
    s << QStringLiteral("INSERT INTO CORES (ID_CODIGO_COR, DS_COR_COR, CD_STATUS_COR) VALUES (901, 'PRATA', 'ATIVO')");
    s << QStringLiteral("INSERT INTO VEICULOS (ID_CODIGO_VEI, ID_CODIGO_UNI_VEI, ID_CODIGO_FBV_VEI, ID_CODIGO_COR_VEI, "
                        "ID_CODIGO_MDV_VEI, CD_PLACA_VEI, DS_VAGA_VEI, CD_STATUS_VEI) VALUES "
                        "(901, 901, 901, 901, 901, 'ABC1234', 'G12', 'ATIVO')");
    s << pessoa(10, "JOAO", 901, 901, 902, "ATIVO");
    s << pessoa(11, "MARIA", 901, 901, 902, "INATIVO");
    s << pessoa(12, "PEDRO", 902, 901, 902, "INATIVO");
    s << pessoa(13, "CARLOS", 901, 901, 901, "ATIVO");
    s << pessoa(14, "ANA", 901, 902, 902, "ATIVO");
    s << pessoa(15, "LUIZ", 902, 901, 902, "ATIVO");
    s << pessoa(16, "BETO", 901, 901, 902, "ATIVO");
    s << pessoa(17, "RAUL", 903, 901, 902, "ATIVO");
    s << dispositivo(20, 10, 901, "ATIVO") << dispositivo(21, 10, 902, "ATIVO") << dispositivo(22, 11, 901, "ATIVO")
      << dispositivo(23, 12, 901, "ATIVO") << dispositivo(24, 13, 901, "ATIVO") << dispositivo(25, 14, 901, "ATIVO")
      << dispositivo(26, 15, 901, "ATIVO") << dispositivo(27, 10, 901, "INATIVO")
      << dispositivo(28, 10, 901, "ATIVO", 901) << dispositivo(29, 16, 901, "ATIVO")
      << dispositivo(30, 10, 903, "ATIVO") << dispositivo(31, 17, 901, "ATIVO") << dispositivo(32, 17, 901, "ATIVO");
    s << QStringLiteral("INSERT INTO VISITANTE_TIPOS (ID_CODIGO_VTP, DS_TIPOS_VISITA_VTP, IC_BAIXA_VIS_SAIDA_VTP, "
                        "CD_STATUS_VTP) VALUES (901, 'PRESTADOR', 'S', 'ATIVO'), (902, 'VISITA', 'N', 'ATIVO')");
    s << visitante(50001, "VISITA UM", "ATIVO", 902, "NOW() + INTERVAL 1 DAY", "12345678");
    s << visitante(50002, "VISITA EXPIRADA", "ATIVO", 902, "NOW() - INTERVAL 1 HOUR", "22222222");
    s << visitante(50003, "VISITA INATIVA", "INATIVO", 902, "NOW() + INTERVAL 1 DAY", "33333333");
    s << visitante(50004, "PRESTADOR", "ATIVO", 901, "NOW() + INTERVAL 1 DAY", "44444444");
    s << reiniciarCenario();
    return executarLeniente(db, s, erro);
}

QStringList reiniciarCenario()
{
    return {
        QStringLiteral("UPDATE PESSOA SET IC_NIVEL_ACES1_PES = 'A', IC_NIVEL_ACES2_PES = 'A', IC_NIVEL_ACES3_PES = 'A'"),
        QStringLiteral("UPDATE VISITANTE SET IC_NIVEL_ACES1_VIS = 'A', IC_NIVEL_ACES2_VIS = 'A', IC_NIVEL_ACES3_VIS = 'A', "
                       "TS_SAIDA_VIS = NULL, CD_STATUS_VIS = IF(ID_CODIGO_VIS = 50003, 'INATIVO', 'ATIVO')"),
        QStringLiteral("UPDATE UNIDADES SET QT_VAGAS_OCUPADA_UNI = 0, QT_VAGAS_UNI = IF(ID_CODIGO_UNI = 903, 0, 1)"),
        QStringLiteral("UPDATE DISPOSITIVOS SET ID_CODIGO_EQP_DSP = NULL, TS_CTRL_VAGA_DSP = NULL, "
                       "IC_ULT_SENTIDO_VAGA_DSP = NULL, IC_ULT_SENTIDO_DSP = NULL WHERE ID_CODIGO_DSP < 100"),
        QStringLiteral("UPDATE PARAMETROS SET NR_REPIQUE_VAGAS_PAR = 0, IC_VAGAS_MAO_UNICA_PAR = 'N', "
                       "NR_VAGA_PADRAO_PAR = 1, IC_CTRL_VISITANTE_PAR = 'N'"),
    };
}

} // namespace velmor::test
