#include "FaciaisCenario.h"

#include "Json.h"
#include "MonitorFixture.h"
#include "SenhasParametros.h"
#include "TestDb.h"

#include <QDateTime>

namespace velmor::test {

QString campoMsg(const QString &mensagem, const char *chave)
{
    return Pega_Execucao(QString(), mensagem, QString::fromLatin1(chave));
}

namespace {
QString equipamento(int id, int tipo, const QString &ip, quint16 porta, const QString &descricao)
{
    return QStringLiteral("INSERT INTO EQUIPAMENTOS (ID_CODIGO_EQP, ID_CODIGO_EQT_EQP, DS_EQUIPAMENTO_EQP, "
                          "IC_HABILITADO_EQP, CD_NIVEL_ACES_EQP, CD_STATUS_EQP, IC_HORARIO_LIVRE_EQP, CD_IP_EQP, "
                          "CD_PORTA_EQP, IC_CATRACA_INVERT_EQP, IC_RELE_SECUNDARIO1_EQP, DS_POSICAO1_EQP, "
                          "TP_ACESSO1_ES_EQP, IC_CONTROLA1_ES_EQP, IC_CONTROLA1_ES_VIS_EQP, IC_ACESSO_LIVRE1_EQP, "
                          "IC_PANICO1_EQP, IC_CONTROLE_VAGA1_EQP, IC_SAIDA_BAIXA1_EQP, IC_ACIONA_RELE1_EQP, "
                          "DS_POSICAO2_EQP, TP_ACESSO2_ES_EQP, IC_CONTROLA2_ES_EQP, IC_CONTROLA2_ES_VIS_EQP, "
                          "IC_ACESSO_LIVRE2_EQP, IC_PANICO2_EQP, IC_CONTROLE_VAGA2_EQP, IC_SAIDA_BAIXA2_EQP, "
                          "IC_ACIONA_RELE2_EQP) VALUES (%1, %2, '%3', 'True', '1', 'ATIVO', 'N', '%4', %5, 'N', 'N', "
                          "'LEITOR 1', 'E', 'N', 'N', 'N', 'S', 'N', 'N', 'S', 'LEITOR 2', 'S', 'N', 'N', 'N', 'S', "
                          "'N', 'N', 'S')")
        .arg(id)
        .arg(tipo)
        .arg(descricao, ip)
        .arg(porta);
}

QStringList ligacoes(int id, int n)
{
    return {QStringLiteral("INSERT INTO GRUPO_HORARIO_EQUIPAMENTOS (ID_CODIGO_GHE, ID_CODIGO_GRH_GHE, ID_CODIGO_EQP_GHE, "
                           "CD_STATUS_GHE) VALUES (%1, 901, %2, 'ATIVO')")
                .arg(n)
                .arg(id),
            QStringLiteral("INSERT INTO GRUPO_HORARIO_EQUIPAMENTO_HORARIOS (ID_CODIGO_GEH, ID_CODIGO_GHE_GEH, "
                           "ID_CODIGO_HOR_GEH, CD_STATUS_GEH) VALUES (%1, %1, 901, 'ATIVO')")
                .arg(n),
            QStringLiteral("INSERT INTO EQUIPAMENTO_ROTAS (ID_CODIGO_EQR, ID_CODIGO_EQP_EQR, ID_CODIGO_ROT_EQR, "
                           "CD_STATUS_EQR) VALUES (%1, %2, 901, 'ATIVO')")
                .arg(n)
                .arg(id)};
}

void usuariosHik(sim::HikvisionSim &h)
{
    for (const auto &[no, nome] : QList<QPair<QString, QString>>{{"12", "Ana Moradora"}, {"13", "Bruno"},
                                                                 {"14", "José Vencido"}, {"15", "Carla"}}) {
        h.addUser(no, nome);
        sim::HikvisionSim::Usuario &u = h.users[no];
        u.validEnable = true;
        u.beginTime = QStringLiteral("2020-01-01T00:00:00");
        u.endTime = no == QLatin1String("14") ? QStringLiteral("2021-01-01T00:00:00") : QStringLiteral("2037-12-31T23:59:59");
    }
    // Carla's template names a week plan with no time at all.
    h.users[QStringLiteral("15")].planTemplateNo = QStringLiteral("2");
    h.weekPlans.insert(2, sim::HikvisionSim::Json::array());
    h.planTemplates.insert(2, sim::HikvisionSim::Json{{"enable", true}, {"templateName", "NOITE"}, {"weekPlanNo", 2}});
}
} // namespace

bool FaciaisCenario::criar(const TestDatabase &db, QString *erro)
{
    hik = std::make_unique<sim::HikvisionSim>();
    hik2 = std::make_unique<sim::HikvisionSim>();
    itb = std::make_unique<sim::IntelbrasSnapshotSim>();
    nice = std::make_unique<sim::NiceFaceSim>();
    nice->setDigest(true, QStringLiteral("admin"), QStringLiteral("admin"));
    for (auto [http, ip] : {std::pair{&hik->http(), "127.0.0.41"}, std::pair{&hik2->http(), "127.0.0.42"},
                            std::pair{&itb->http(), "127.0.0.71"}, std::pair{&nice->http(), "127.0.0.102"}})
        if (!http->listen(QHostAddress(QLatin1String(ip)), 0)) {
            *erro = QStringLiteral("simulador em %1: %2").arg(QLatin1String(ip), http->errorString());
            return false;
        }
    usuariosHik(*hik);
    usuariosHik(*hik2);
    for (const QString &no : {QStringLiteral("12"), QStringLiteral("13"), QStringLiteral("14"), QStringLiteral("15")}) {
        sim::IntelbrasSnapshotSim::Usuario u;
        u.name = no == QLatin1String("14") ? QStringLiteral("José Vencido") : QStringLiteral("Morador ") + no;
        if (no == QLatin1String("12"))
            u.cardNo = kCartaoAna;
        if (no == QLatin1String("14"))
            u.validTo = QDateTime(QDate(2021, 1, 1), QTime(0, 0));
        u.foraDoHorario = no == QLatin1String("15");
        itb->users.insert(no, u);
    }
    portaHik = freePort();
    portaItb = freePort();
    portaOff = freePort();
    portaNice = freePort();

    QStringList sqls = {
        QStringLiteral("SET SESSION sql_mode = ''"),
        QStringLiteral("UPDATE PARAMETROS SET CD_PORTA_HTTP_HIKVISION_PAR = '%1', CD_PORTA_HTTP_INTELBRAS_PAR = '%2', "
                       "CD_USUARIO_WEB_EQUIP_PAR = 'admin', CD_PORTA_HTTP_FACE_NICE_PAR = '%3'")
            .arg(portaHik)
            .arg(portaItb)
            .arg(portaNice),
    };
    sqls += sqlMoradiaComum();
    sqls += QStringList{
        QStringLiteral("INSERT INTO PESSOA (ID_CODIGO_PES, ID_CODIGO_UNI_PES, ID_CODIGO_ROT_PES, ID_CODIGO_GRH_PES, "
                       "NM_PESSOA_PES, CD_STATUS_PES, IC_NIVEL_ACES1_PES, IC_NIVEL_ACES2_PES, IC_NIVEL_ACES3_PES) VALUES "
                       "(12, 901, 901, 901, 'ANA MORADORA', 'ATIVO', 'A', 'A', 'A'), "
                       "(13, 901, 901, 901, 'BRUNO', 'ATIVO', 'A', 'A', 'A'), "
                       "(14, 901, 901, 901, 'JOSÉ VENCIDO', 'ATIVO', 'A', 'A', 'A'), "
                       "(15, 901, 901, 901, 'CARLA', 'ATIVO', 'A', 'A', 'A')"),
        QStringLiteral("INSERT INTO DISPOSITIVOS (ID_CODIGO_DSP, ID_CODIGO_PES_DSP, ID_CODIGO_DPT_DSP, ID_CODIGO_VEI_DSP, "
                       "CD_DISPOSITIVO_DSP, CD_STATUS_DSP, IC_ATUAL_DIST_DSP) VALUES "
                       "(121, 12, 2, 0, '0', 'ATIVO', 'S'), (122, 12, 9, 0, '%1', 'ATIVO', 'S'), "
                       "(141, 14, 2, 0, '0', 'ATIVO', 'S'), (151, 15, 2, 0, '0', 'ATIVO', 'S')")
            .arg(kCartaoAna),
        equipamento(kHik, 14, QStringLiteral("127.0.0.41"), hik->http().port(), QStringLiteral("FACIAL HIK 1")),
        equipamento(kHik2, 14, QStringLiteral("127.0.0.42"), hik2->http().port(), QStringLiteral("FACIAL HIK 2")),
        equipamento(kHikOff, 15, QStringLiteral("127.0.0.43"), portaOff, QStringLiteral("FACIAL HIK DESLIGADA")),
        equipamento(kItb, 18, QStringLiteral("127.0.0.71"), itb->http().port(), QStringLiteral("FACIAL INTELBRAS")),
        equipamento(kNice, 25, QStringLiteral("127.0.0.102"), nice->http().port(), QStringLiteral("FACIAL NICE")),
        equipamento(kCtrlId, 8, QStringLiteral("127.0.0.13"), 80, QStringLiteral("CONTROL ID")),
    };
    int n = 900;
    for (int id : {kHik, kHik2, kHikOff, kItb, kNice, kCtrlId})
        sqls << ligacoes(id, ++n);
    // The Control iD row stands for another make's button only: no window drives it.
    sqls << QStringLiteral("UPDATE EQUIPAMENTOS SET IC_HABILITADO_EQP = 'False' WHERE ID_CODIGO_EQP = %1").arg(kCtrlId);
    sqls << QStringLiteral("SET SESSION sql_mode = DEFAULT");
    for (const QString &s : sqls)
        if (!db.exec(s, erro)) {
            *erro = s + QStringLiteral(" -> ") + *erro;
            return false;
        }
    if (!gravarSenhaParametro(db.db(), SenhaPar::WebEquip, QStringLiteral("admin"))) {
        *erro = QStringLiteral("web password");
        return false;
    }
    return true;
}

void FaciaisCenario::apontarEventos()
{
    for (sim::HikvisionSim *h : {hik.get(), hik2.get()}) {
        h->eventIp = QStringLiteral("127.0.0.1");
        h->eventPort = QString::number(portaHik);
        h->eventUrl = QStringLiteral("/http://127.0.0.1:%1/hikvision/events").arg(portaHik);
    }
    for (auto &h : extras) {
        h->eventIp = QStringLiteral("127.0.0.1");
        h->eventPort = QString::number(portaHik);
        h->eventUrl = QStringLiteral("/http://127.0.0.1:%1/hikvision/events").arg(portaHik);
    }
    itb->eventIp = QStringLiteral("127.0.0.1");
    itb->eventPort = portaItb;
}

bool FaciaisCenario::criarExtras(const TestDatabase &db, int quantos, QString *erro)
{
    for (int i = 0; i < quantos; ++i) {
        auto h = std::make_unique<sim::HikvisionSim>();
        const QString ip = QStringLiteral("127.0.2.%1").arg(i + 1);
        if (!h->listen(QHostAddress(ip), 0)) {
            *erro = QStringLiteral("simulador em %1: %2").arg(ip, h->http().errorString());
            return false;
        }
        usuariosHik(*h);
        const int id = 2001 + i;
        QStringList sqls{QStringLiteral("SET SESSION sql_mode = ''"),
                         equipamento(id, 14, ip, h->http().port(), QStringLiteral("FACIAL EXTRA %1").arg(i + 1))};
        sqls << ligacoes(id, 2000 + i) << QStringLiteral("SET SESSION sql_mode = DEFAULT");
        for (const QString &s : sqls)
            if (!db.exec(s, erro))
                return false;
        extras.push_back(std::move(h));
    }
    return true;
}

} // namespace velmor::test
