#include "SincCenario.h"

#include "Db.h"
#include "Json.h"
#include "MonitorFixture.h"
#include "SenhasParametros.h"
#include "TestDb.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QtTest>

namespace velmor::test {

QString campo(const QString &mensagem, const char *chave)
{
    return Pega_Execucao(QString(), mensagem, QString::fromLatin1(chave));
}

namespace {
QString equipamento(int id, int tipo, const QString &ip, quint16 porta, const QString &descricao)
{
    return QStringLiteral("INSERT INTO EQUIPAMENTOS (ID_CODIGO_EQP, ID_CODIGO_EQT_EQP, DS_EQUIPAMENTO_EQP, "
                          "IC_HABILITADO_EQP, CD_STATUS_EQP, CD_IP_EQP, CD_PORTA_EQP, CD_SERIAL_NUMBER_EQP, "
                          "IC_RETIRAR_APOS_ACESSO_EQP, IC_SAIDA_BAIXA1_EQP) VALUES "
                          "(%1, %2, '%3', 'True', 'ATIVO', '%4', '%5', 'SN%1', 'N', 'N')")
        .arg(id)
        .arg(tipo)
        .arg(descricao, ip)
        .arg(porta);
}

QString rota(int id)
{
    return QStringLiteral("INSERT INTO EQUIPAMENTO_ROTAS (ID_CODIGO_EQP_EQR, ID_CODIGO_ROT_EQR, CD_STATUS_EQR) "
                          "VALUES (%1, 3901, 'ATIVO')")
        .arg(id);
}

bool rodar(const TestDatabase &db, const QStringList &sqls, QString *erro)
{
    for (const QString &s : sqls)
        if (!db.exec(s, erro)) {
            *erro = s + QStringLiteral(" -> ") + *erro;
            return false;
        }
    return true;
}

QByteArray jpeg()
{
    QImage img(64, 80, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "JPG", 80);
    return bytes;
}
} // namespace

void SincCenario::colocar(qint64 id)
{
    const QString no = QString::number(id);
    for (sim::ControlIdSim *c : {cid.get(), cidFora.get()})
        c->addObject(QStringLiteral("users"), sim::ControlIdSim::Json{{"id", id}, {"registration", no.toStdString()},
                                                                       {"name", "X"}, {"password", ""}, {"salt", ""},
                                                                       {"begin_time", 0}, {"end_time", 0}});
    hik->addUser(no, QStringLiteral("X"));
    itb->users.insert(no, sim::IntelbrasSnapshotSim::Usuario{});
    nice->addPerson(id, QStringLiteral("X"));
}

QList<int> SincCenario::comVisita(qint64 id) const
{
    const QString no = QString::number(id);
    QList<int> out;
    if (!cid->user(id).is_null())
        out << kCid;
    if (hik->users.contains(no))
        out << kHik;
    if (itb->users.contains(no))
        out << kItb;
    if (nice->people.contains(id))
        out << kNice;
    if (!cidFora->user(id).is_null())
        out << kCidFora;
    return out;
}

bool SincCenario::prepararBanco(const TestDatabase &db, QString *erro)
{
    return test::prepararBanco(db, freePort(), freePort(), erro);
}

bool SincCenario::criar(const TestDatabase &db, const QString &pasta, QString *erro)
{
    pastaFotos = pasta;
    cid = std::make_unique<sim::ControlIdSim>();
    cidFora = std::make_unique<sim::ControlIdSim>();
    hik = std::make_unique<sim::HikvisionSim>();
    itb = std::make_unique<sim::IntelbrasSnapshotSim>();
    nice = std::make_unique<sim::NiceFaceSim>();
    const bool ouvindo = cid->listen(QHostAddress(QStringLiteral("127.0.39.1")), 0)
        && hik->listen(QHostAddress(QStringLiteral("127.0.39.2")), 0)
        && itb->listen(QHostAddress(QStringLiteral("127.0.39.3")), 0)
        && nice->listen(QHostAddress(QStringLiteral("127.0.39.4")), 0)
        && cidFora->listen(QHostAddress(QStringLiteral("127.0.39.5")), 0);
    if (!ouvindo) {
        *erro = QStringLiteral("simuladores em 127.0.39.x");
        return false;
    }
    for (sim::ControlIdSim *c : {cid.get(), cidFora.get()})
        c->setCredentials(QStringLiteral("admin"), kSenha);
    hik->setCredentials(QStringLiteral("admin"), kSenha);
    itb->setCredentials(QStringLiteral("admin"), kSenha);
    nice->setDigest(true, QStringLiteral("admin"), kSenha);

    foto = jpeg();
    QDir().mkpath(pasta);
    QFile f(pasta + QStringLiteral("/50101.jpg"));
    if (!f.open(QIODevice::WriteOnly) || f.write(foto) != foto.size()) {
        *erro = QStringLiteral("foto");
        return false;
    }
    f.close();

    const QDateTime agora = QDateTime::currentDateTime();
    chegada = QDateTime(agora.date(), QTime(agora.time().hour(), agora.time().minute())).addSecs(-3600);
    expira = chegada.addDays(1);
    const QString fmt = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    QStringList sqls = {
        QStringLiteral("SET SESSION sql_mode = ''"),
        // What an earlier test of the same database left.
        QStringLiteral("DELETE FROM BAIXA_VISITANTE_EQUIP"),
        QStringLiteral("DELETE FROM VISITANTE WHERE ID_CODIGO_VIS BETWEEN 50100 AND 50199"),
        QStringLiteral("DELETE FROM EQUIPAMENTO_ROTAS WHERE ID_CODIGO_ROT_EQR = 3901"),
        QStringLiteral("DELETE FROM EQUIPAMENTOS WHERE ID_CODIGO_EQP BETWEEN 3900 AND 3999"),
        QStringLiteral("DELETE FROM ROTAS WHERE ID_CODIGO_ROT = 3901"),
        QStringLiteral("DELETE FROM EQUIPAMENTO_TIPOS WHERE ID_CODIGO_EQT = 3999"),
        QStringLiteral("DELETE FROM GRUPO_HORARIOS WHERE ID_CODIGO_GRH = 3901"),
        QStringLiteral("DELETE FROM HORARIOS WHERE ID_CODIGO_HOR = 3901"),
        QStringLiteral("DELETE FROM GRUPO_HORARIO_ACESSO_BRAVAS WHERE ID_CODIGO_GRH_GHA = 3901"),
        QStringLiteral("DELETE FROM HORARIO_ACESSO_BRAVAS WHERE ID_CODIGO_HOR_HAB = 3901"),
        QStringLiteral("UPDATE PARAMETROS SET CD_USUARIO_WEB_EQUIP_PAR = 'admin', DS_DIR_FOTOS_VIS_PAR = '%1/', "
                       "IC_CTRL_VISITANTE_PAR = 'S'").arg(pasta),
        QStringLiteral("UPDATE EQUIPAMENTO_TIPOS SET IC_FACIAL_EQT = 'S', CD_STATUS_EQT = 'ATIVO' "
                       "WHERE ID_CODIGO_EQT IN (8, 14, 18, 25)"),
        QStringLiteral("INSERT INTO ROTAS (ID_CODIGO_ROT, DS_ROTA_ROT, CD_STATUS_ROT) VALUES (3901, 'ROTA VISITA', 'ATIVO')"),
        equipamento(kCid, 8, QStringLiteral("127.0.39.1"), cid->http().port(), QStringLiteral("FACIAL CONTROL ID")),
        equipamento(kHik, 14, QStringLiteral("127.0.39.2"), hik->http().port(), QStringLiteral("FACIAL HIKVISION")),
        equipamento(kItb, 18, QStringLiteral("127.0.39.3"), itb->http().port(), QStringLiteral("FACIAL INTELBRAS")),
        equipamento(kNice, 25, QStringLiteral("127.0.39.4"), nice->port(), QStringLiteral("FACIAL NICE")),
        equipamento(kCidFora, 8, QStringLiteral("127.0.39.5"), cidFora->http().port(), QStringLiteral("FACIAL FORA DA ROTA")),
        rota(kCid), rota(kHik), rota(kItb), rota(kNice),
        QStringLiteral("INSERT INTO VISITANTE (ID_CODIGO_VIS, NM_VISITANTE_VIS, CD_STATUS_VIS, ID_CODIGO_ROT_VIS, "
                       "TS_CHEGADA_VIS, TS_EXPIRA_VIS, TS_SAIDA_VIS, ID_CODIGO_FOTO_VIS) VALUES "
                       "(50101, ?, 'ATIVO', 3901, '%1', '%2', NULL, 0), "
                       "(50102, 'VISITA ENCERRADA', 'INATIVO', 3901, '%1', '%2', '%3', 0), "
                       "(50103, 'VISITA VENCIDA', 'ATIVO', 3901, '%1', '%4', NULL, 0), "
                       "(50104, 'VISITA DE VOLTA', 'ATIVO', 3901, '%1', '%2', NULL, 50101)")
            .arg(chegada.toString(fmt), expira.toString(fmt), agora.addSecs(-60).toString(fmt),
                 agora.addSecs(-600).toString(fmt)),
        QStringLiteral("SET SESSION sql_mode = DEFAULT"),
    };
    for (const QString &s : sqls) {
        if (s.contains(u'?')) {
            SqlQuery q(db.db());
            if (!q.exec(s, {kNome})) {
                *erro = s + QStringLiteral(" -> ") + q.lastError();
                return false;
            }
        } else if (!rodar(db, {s}, erro)) {
            return false;
        }
    }
    if (!gravarSenhaParametro(db.db(), SenhaPar::WebEquip, kSenha)) {
        *erro = QStringLiteral("senha web");
        return false;
    }
    return true;
}

bool SincCenario::criarBravas(const TestDatabase &db, QString *erro)
{
    br1 = std::make_unique<sim::BravasSim>();
    br2 = std::make_unique<sim::BravasSim>();
    if (!br1->listen(QHostAddress(QStringLiteral("127.0.39.21")), 0) || !br2->listen(QHostAddress(QStringLiteral("127.0.39.22")), 0)) {
        *erro = QStringLiteral("controladores Bravas em 127.0.39.21/22");
        return false;
    }
    br1->setCredenciais(QStringLiteral("admin"), kSenha);
    br2->setCredenciais(QStringLiteral("admin"), kSenha);
    return rodar(db, {
        QStringLiteral("SET SESSION sql_mode = ''"),
        equipamento(kBr1, 6, QStringLiteral("127.0.39.21"), br1->port(), QStringLiteral("BRAVAS PORTARIA")),
        equipamento(kBr2, 6, QStringLiteral("127.0.39.22"), br2->port(), QStringLiteral("BRAVAS GARAGEM")),
        rota(kBr1), rota(kBr2),
        QStringLiteral("INSERT INTO GRUPO_HORARIOS (ID_CODIGO_GRH, DS_GRUPO_HORARIO_GRH, CD_STATUS_GRH, IC_VISITANTE_GRH) "
                       "VALUES (3901, 'VISITAS', 'ATIVO', 'S')"),
        QStringLiteral("INSERT INTO HORARIOS (ID_CODIGO_HOR, DS_HORARIO_HOR, CD_STATUS_HOR) VALUES (3901, 'VISITA MANHA', 'ATIVO')"),
        QStringLiteral("INSERT INTO GRUPO_HORARIO_ACESSO_BRAVAS (ID_CODIGO_GRH_GHA, ID_CODIGO_HOR_GHA, CD_STATUS_GHA) "
                       "VALUES (3901, 3901, 'ATIVO')"),
        QStringLiteral("INSERT INTO HORARIO_ACESSO_BRAVAS (ID_CODIGO_HOR_HAB, CD_ACESSO_BRAVAS_HAB, CD_STATUS_HAB) "
                       "VALUES (3901, 'PORTA SOCIAL', 'ATIVO')"),
        QStringLiteral("UPDATE VISITANTE SET ID_CODIGO_GRH_VIS = 3901 WHERE ID_CODIGO_VIS BETWEEN 50100 AND 50199"),
        QStringLiteral("SET SESSION sql_mode = DEFAULT"),
    }, erro);
}

bool SincCenario::criarExtras(const TestDatabase &db, int quantos, int atrasoMs, QString *erro)
{
    QStringList sqls;
    for (int i = 0; i < quantos; ++i) {
        auto c = std::make_unique<sim::ControlIdSim>();
        const QString ip = QStringLiteral("127.0.39.%1").arg(10 + i);
        if (!c->listen(QHostAddress(ip), 0)) {
            *erro = ip;
            return false;
        }
        c->setCredentials(QStringLiteral("admin"), kSenha);
        c->http().setDelay(atrasoMs);
        sqls << equipamento(3910 + i, 8, ip, c->http().port(), QStringLiteral("CONTROL ID %1").arg(i + 1))
             << rota(3910 + i);
        extras.push_back(std::move(c));
    }
    sqls.prepend(QStringLiteral("SET SESSION sql_mode = ''"));
    sqls << QStringLiteral("SET SESSION sql_mode = DEFAULT");
    return rodar(db, sqls, erro);
}

SincTeste::SincTeste(const TestDatabase &db, const QString &local, bool bravas, visitantes::TemposVisitante t)
{
    sinc = std::make_unique<visitantes::SincronizadorVisitante>(db.db(), local, bravas, t);
    QObject::connect(sinc.get(), &visitantes::SincronizadorVisitante::aviso, sinc.get(),
                     [this](const QString &m) { avisos << m; });
    QObject::connect(sinc.get(), &visitantes::SincronizadorVisitante::atualizacaoEncerrada, sinc.get(),
                     [this] { ++encerradas; });
    if (qEnvironmentVariableIsSet("VELMOR_SINC_TRACE"))
        QObject::connect(sinc.get(), &visitantes::SincronizadorVisitante::trace, sinc.get(),
                         [](const QString &l) { qDebug("%s", qPrintable(l)); });
    sinc->iniciar();
}

visitantes::TemposVisitante SincTeste::tempos()
{
    visitantes::TemposVisitante t;
    t.comandoMs = 5;
    t.proximoMs = 5;
    t.semRespostaMs = 600;
    t.geralMs = 4000;
    t.clienteMs = 3000;
    t.clienteBravasMs = 3000;
    t.primeiraVarreduraMs = 24 * 3600 * 1000;
    t.statusBravasMs = 20;
    t.pausaHikvisionMs = 5;
    t.pausaNiceMs = 5;
    t.pausaBravasMs = 5;
    return t;
}

bool SincTeste::ordem(const QString &visita, const QString &tipo, const QString &bve, int timeoutMs)
{
    const int antes = encerradas;
    sinc->setReceive_Parametro(Json_0037(QStringLiteral("7"), visita, tipo, bve));
    QElapsedTimer t;
    t.start();
    while (encerradas == antes && t.elapsed() < timeoutMs)
        QTest::qWait(10);
    return encerradas > antes;
}

QString SincTeste::ultimo0038() const
{
    for (auto it = avisos.crbegin(); it != avisos.crend(); ++it)
        if (campo(*it, "json") == QLatin1String("0038"))
            return *it;
    return QString();
}

QStringList SincTeste::erros0038() const
{
    QStringList out;
    const QString m = ultimo0038();
    const auto j = nlohmann::json::parse(m.toStdString(), nullptr, false);
    if (j.is_object() && j.contains("erros") && j["erros"].is_array())
        for (const auto &e : j["erros"])
            out << QString::fromStdString(e.get<std::string>());
    return out;
}

} // namespace velmor::test
