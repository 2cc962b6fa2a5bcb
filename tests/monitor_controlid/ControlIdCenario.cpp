#include "ControlIdCenario.h"

#include "Json.h"
#include "SenhasParametros.h"
#include "TestDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QTcpServer>

namespace velmor::test {

QString campo(const QString &mensagem, const char *chave)
{
    return Pega_Execucao(QString(), mensagem, QString::fromLatin1(chave));
}

quint16 portaLivre(const QHostAddress &endereco)
{
    QTcpServer s;
    s.listen(endereco, 0);
    return s.serverPort();
}

QList<QPair<QString, QString>> formIdentificacao(qint64 device, const QString &userId, qint64 card, qint64 time,
                                                 qint64 identifier)
{
    return {{"identifier_id", QString::number(identifier)},
            {"event", "7"},
            {"device_id", QString::number(device)},
            {"card_value", QString::number(card)},
            {"time", QString::number(time)},
            {"uuid", "0f1e"},
            {"duress", "0"},
            {"password", ""},
            {"user_has_image", "0"},
            {"user_id", userId},
            {"user_name", userId == QLatin1String("15") ? QStringLiteral("Ana Moradora") : QString()}};
}

ControlIdCenario::Terminal &ControlIdCenario::terminal(int id)
{
    for (Terminal &t : terminais)
        if (t.id == id)
            return t;
    return terminais.first();
}

bool ControlIdCenario::criar(const TestDatabase &db, quint16 portaBus, quint16 portaRegras, QString *erro,
                             int faciaisExtras)
{
    portaOff = portaLivre();
    portaOn = portaLivre();
    pastaFotos = QDir::tempPath() + QStringLiteral("/velmor_cid_%1/").arg(QCoreApplication::applicationPid());
    QList<std::tuple<int, int, qint64, QString>> lista = {{kFace, 8, 4201, QStringLiteral("127.0.0.11")},
                                                          {kCatraca, 12, 4202, QStringLiteral("127.0.0.12")},
                                                          {kBox, 11, 4203, QStringLiteral("127.0.0.13")}};
    for (int i = 0; i < faciaisExtras; ++i)
        lista.append({1001 + i, 8, 5001 + i, QStringLiteral("127.0.1.%1").arg(i + 1)});
    for (const auto &[id, tipo, device, ip] : lista) {
        Terminal t{id, tipo, device, ip, std::make_shared<sim::ControlIdSim>()};
        t.sim->setDeviceId(device);
        if (!t.sim->listen(QHostAddress(ip), 0)) {
            *erro = QStringLiteral("simulador em %1: %2").arg(ip, t.sim->http().errorString());
            return false;
        }
        terminais.append(std::move(t));
    }

    QStringList cols, vals;
    for (int n = 1; n <= 4; ++n) {
        const QString k = QString::number(n);
        cols << QStringLiteral("DS_POSICAO%1_EQP").arg(k) << QStringLiteral("TP_ACESSO%1_ES_EQP").arg(k)
             << QStringLiteral("IC_CONTROLA%1_ES_EQP").arg(k) << QStringLiteral("IC_CONTROLA%1_ES_VIS_EQP").arg(k)
             << QStringLiteral("IC_ACESSO_LIVRE%1_EQP").arg(k) << QStringLiteral("IC_PANICO%1_EQP").arg(k)
             << QStringLiteral("IC_CONTROLE_VAGA%1_EQP").arg(k) << QStringLiteral("IC_SAIDA_BAIXA%1_EQP").arg(k)
             << QStringLiteral("IC_ACIONA_RELE%1_EQP").arg(k);
        const QString sentido = n == 1 ? QStringLiteral("'E'") : n == 2 ? QStringLiteral("'S'") : QStringLiteral("'A'");
        vals << QStringLiteral("'LEITOR %1'").arg(k) << sentido << QStringLiteral("'N'") << QStringLiteral("'N'")
             << QStringLiteral("'N'") << QStringLiteral("'N'") << QStringLiteral("'N'") << QStringLiteral("'N'")
             << QStringLiteral("'S'");
    }
    QStringList sqls = {
        QStringLiteral("SET SESSION sql_mode = ''"),
        QStringLiteral("UPDATE PARAMETROS SET CD_PORTA_SERVIDOR_PAR = %1, CD_PORTA_REGRAS_PAR = %2, "
                       "CD_IP_SERVIDOR_PAR = '127.0.0.1', IC_IP_FIXO_PAR = 'S', IC_CTRL_VISITANTE_PAR = 'N', "
                       "CD_PORTA_HTTP_OFF_CTRLID_PAR = '%3', CD_PORTA_HTTP_ON_CTRLID_PAR = '%4', "
                       "CD_USUARIO_WEB_EQUIP_PAR = 'admin', CD_USUARIO_LOCAL_EQUIP_PAR = '1', "
                       "DS_DIR_TEMPORARIO_REM_PAR = '%5', IC_ATRASO_EVENTO_OFF_PAR = 'N'")
            .arg(portaBus)
            .arg(portaRegras)
            .arg(portaOff)
            .arg(portaOn)
            .arg(pastaFotos),
        QStringLiteral("UPDATE EQUIPAMENTO_TIPOS SET CD_TIPO_CODIFICACAO_EQT = 'H' WHERE ID_CODIGO_EQT IN (8, 9, 10, 11, 12)"),
        QStringLiteral("UPDATE EQUIPAMENTO_TIPOS SET IC_CATRACA_EQT = 'S' WHERE ID_CODIGO_EQT = 12"),
    };
    sqls += sqlMoradiaComum();
    sqls += QStringList{
        QStringLiteral("DELETE FROM EQUIPAMENTO_DISPOSITIVO_TIPOS WHERE ID_CODIGO_EQT_EDT IN (8, 11, 12)"),
        QStringLiteral("INSERT INTO EQUIPAMENTO_DISPOSITIVO_TIPOS (ID_CODIGO_EQT_EDT, ID_CODIGO_DPT_EDT) VALUES "
                       "(8, 2), (8, 3), (11, 3), (12, 3)"),
        QStringLiteral("INSERT INTO PESSOA (ID_CODIGO_PES, ID_CODIGO_UNI_PES, ID_CODIGO_ROT_PES, ID_CODIGO_GRH_PES, "
                       "NM_PESSOA_PES, CD_STATUS_PES, IC_NIVEL_ACES1_PES, IC_NIVEL_ACES2_PES, IC_NIVEL_ACES3_PES) VALUES "
                       "(15, 901, 901, 901, 'Ana \"Moradora\"', 'ATIVO', 'E', 'E', 'E'), "
                       "(16, 901, 901, 901, 'MARIA INATIVA', 'INATIVO', 'A', 'A', 'A')"),
        QStringLiteral("INSERT INTO DISPOSITIVOS (ID_CODIGO_DSP, ID_CODIGO_PES_DSP, ID_CODIGO_DPT_DSP, ID_CODIGO_VEI_DSP, "
                       "CD_DISPOSITIVO_DSP, CD_STATUS_DSP, IC_ATUAL_DIST_DSP) VALUES "
                       "(33, 15, 3, 0, 'C9EA60', 'ATIVO', 'S'), (34, 16, 3, 0, 'C9EA61', 'ATIVO', 'S'), "
                       "(35, 15, 2, 0, '0', 'ATIVO', 'S')"),
    };
    int n = 0;
    for (const Terminal &t : terminais) {
        ++n;
        sqls << QStringLiteral("INSERT INTO EQUIPAMENTOS (ID_CODIGO_EQP, ID_CODIGO_EQT_EQP, DS_EQUIPAMENTO_EQP, "
                               "IC_HABILITADO_EQP, CD_NIVEL_ACES_EQP, CD_STATUS_EQP, IC_HORARIO_LIVRE_EQP, CD_IP_EQP, "
                               "CD_PORTA_EQP, CD_CONTROL_ID_EQP, IC_CATRACA_INVERT_EQP, IC_RELE_SECUNDARIO1_EQP, %1) VALUES "
                               "(%2, %3, 'CONTROL ID %2', 'True', '1', 'ATIVO', 'N', '%4', %5, %6, 'N', 'N', %7)")
                    .arg(cols.join(QLatin1Char(',')))
                    .arg(t.id)
                    .arg(t.tipo)
                    .arg(t.ip)
                    .arg(t.sim->http().port())
                    .arg(t.device)
                    .arg(vals.join(QLatin1Char(',')))
             << QStringLiteral("INSERT INTO GRUPO_HORARIO_EQUIPAMENTOS (ID_CODIGO_GHE, ID_CODIGO_GRH_GHE, "
                               "ID_CODIGO_EQP_GHE, CD_STATUS_GHE) VALUES (%1, 901, %2, 'ATIVO')")
                    .arg(900 + n)
                    .arg(t.id)
             << QStringLiteral("INSERT INTO GRUPO_HORARIO_EQUIPAMENTO_HORARIOS (ID_CODIGO_GEH, ID_CODIGO_GHE_GEH, "
                               "ID_CODIGO_HOR_GEH, CD_STATUS_GEH) VALUES (%1, %1, 901, 'ATIVO')")
                    .arg(900 + n)
             << QStringLiteral("INSERT INTO EQUIPAMENTO_ROTAS (ID_CODIGO_EQR, ID_CODIGO_EQP_EQR, ID_CODIGO_ROT_EQR, "
                               "CD_STATUS_EQR) VALUES (%1, %2, 901, 'ATIVO')")
                    .arg(900 + n)
                    .arg(t.id);
    }
    // The turnstile controls entry and exit: its readers follow where the person is.
    sqls << QStringLiteral("UPDATE EQUIPAMENTOS SET IC_CONTROLA1_ES_EQP = 'S', IC_CONTROLA2_ES_EQP = 'S', "
                           "IC_CONTROLA3_ES_EQP = 'S' WHERE ID_CODIGO_EQT_EQP = 12");
    sqls << QStringLiteral("SET SESSION sql_mode = DEFAULT");
    for (const QString &s : sqls)
        if (!db.exec(s, erro)) {
            if (erro)
                *erro = s + QStringLiteral(" -> ") + *erro;
            return false;
        }
    if (!gravarSenhaParametro(db.db(), SenhaPar::WebEquip, QStringLiteral("admin"))) {
        *erro = QStringLiteral("web password");
        return false;
    }
    return true;
}

} // namespace velmor::test
