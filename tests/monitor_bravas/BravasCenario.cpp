#include "BravasCenario.h"

#include "MonitorFixture.h"
#include "SenhasParametros.h"
#include "TestDb.h"

namespace velmor::test {

namespace {
QString equipamento(int id, int tipo, const QString &ip, quint16 porta, const QString &nome, const QString &pos1,
                    const QString &pos2)
{
    return QStringLiteral("INSERT INTO EQUIPAMENTOS (ID_CODIGO_EQP, ID_CODIGO_EQT_EQP, DS_EQUIPAMENTO_EQP, "
                          "IC_HABILITADO_EQP, CD_NIVEL_ACES_EQP, CD_STATUS_EQP, IC_HORARIO_LIVRE_EQP, CD_IP_EQP, "
                          "CD_PORTA_EQP, DS_POSICAO1_EQP, DS_POSICAO2_EQP) VALUES (%1, %2, '%3', 'True', '1', 'ATIVO', "
                          "'N', '%4', %5, '%6', '%7')")
        .arg(id)
        .arg(tipo)
        .arg(nome, ip)
        .arg(porta)
        .arg(pos1, pos2);
}

bool executar(const TestDatabase &db, const QStringList &sqls, QString *erro)
{
    for (const QString &s : sqls)
        if (!db.exec(s, erro)) {
            *erro = s.left(300) + QStringLiteral(" -> ") + *erro;
            return false;
        }
    return true;
}
} // namespace

bool BravasCenario::criar(const TestDatabase &db, QString *erro)
{
    portaria = std::make_unique<sim::BravasSim>();
    fundos = std::make_unique<sim::BravasSim>();
    for (auto [s, ip] : {std::pair{portaria.get(), "127.0.9.1"}, std::pair{fundos.get(), "127.0.9.2"}}) {
        s->setCredenciais(kUsuario, kSenha);
        if (!s->listen(QHostAddress(QLatin1String(ip)))) {
            *erro = QStringLiteral("simulador em %1: %2").arg(QLatin1String(ip), s->http().errorString());
            return false;
        }
    }
    portaEventos = freePort();
    QStringList sqls{QStringLiteral("SET SESSION sql_mode = ''"),
                     QStringLiteral("UPDATE PARAMETROS SET CD_PORTA_HTTP_BRAVAS_PAR = %1, CD_USUARIO_WEB_EQUIP_PAR = '%2'")
                         .arg(portaEventos)
                         .arg(kUsuario),
                     QStringLiteral("UPDATE EQUIPAMENTO_TIPOS SET IC_CATRACA_EQT = 'S' WHERE ID_CODIGO_EQT = 7")};
    sqls += sqlMoradiaComum();
    sqls += QStringList{
        equipamento(kPortaria, 6, QStringLiteral("127.0.9.1"), portaria->port(), QStringLiteral("BRAVAS PORTARIA"),
                    QStringLiteral("PORTARIA"), QStringLiteral("GARAGEM ÇÃO")),
        equipamento(kFundos, 6, QStringLiteral("127.0.9.2"), fundos->port(), QStringLiteral("BRAVAS FUNDOS"),
                    QStringLiteral("FUNDOS"), QString()),
        equipamento(kCatraca, 7, QStringLiteral("127.0.9.3"), 80, QStringLiteral("CATRACA"), QStringLiteral("CATRACA 1"),
                    QString()),
        equipamento(kFace, 8, QStringLiteral("127.0.9.4"), 80, QStringLiteral("ID FACE"), QStringLiteral("LEITOR 1"),
                    QString()),
        QStringLiteral("INSERT INTO EQUIPAMENTO_ROTAS (ID_CODIGO_EQR, ID_CODIGO_EQP_EQR, ID_CODIGO_ROT_EQR, CD_STATUS_EQR) "
                       "VALUES (901, 61, 901, 'ATIVO'), (902, 62, 901, 'ATIVO'), (904, 64, 901, 'ATIVO')"),
        QStringLiteral("INSERT INTO PESSOA (ID_CODIGO_PES, ID_CODIGO_UNI_PES, ID_CODIGO_ROT_PES, ID_CODIGO_GRH_PES, "
                       "NM_PESSOA_PES, CD_STATUS_PES, DT_VALIDADE_DE_PES, DT_VALIDADE_ATE_PES) VALUES "
                       "(12, 901, 901, 901, 'ANA \"Çá\"', 'ATIVO', '2020-01-01', '2037-12-31'), "
                       "(13, 901, 901, 901, 'BRUNO', 'ATIVO', '2020-01-01', '2037-12-31'), "
                       "(14, 901, 901, 901, 'CARLA', 'ATIVO', '2020-01-01', '2037-12-31')"),
        QStringLiteral("INSERT INTO VEICULOS (ID_CODIGO_VEI, CD_PLACA_VEI, ID_CODIGO_FBV_VEI, ID_CODIGO_MDV_VEI, "
                       "ID_CODIGO_COR_VEI, CD_STATUS_VEI) VALUES (901, 'ABC1D23', 901, 901, 901, 'ATIVO')"),
        QStringLiteral("INSERT INTO FABRICANTES_VEIC (ID_CODIGO_FBV, DS_FABRICANTE_FBV, CD_STATUS_FBV) VALUES "
                       "(901, 'VW', 'ATIVO')"),
        QStringLiteral("INSERT INTO MODELOS_VEIC (ID_CODIGO_MDV, ID_CODIGO_FBV_MDV, DS_MODELO_MDV, CD_STATUS_MDV) VALUES "
                       "(901, 901, 'GOL', 'ATIVO')"),
        QStringLiteral("INSERT INTO CORES (ID_CODIGO_COR, DS_COR_COR, CD_STATUS_COR) VALUES (901, 'PRATA', 'ATIVO')"),
        QStringLiteral("INSERT INTO DISPOSITIVO_TIPOS (ID_CODIGO_DPT, DS_TIPO_CODIGO_DPT, CD_STATUS_DPT) SELECT 13, "
                       "'CONTROLE REMOTO', 'ATIVO' FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM DISPOSITIVO_TIPOS WHERE "
                       "ID_CODIGO_DPT = 13)"),
        QStringLiteral("INSERT INTO DISPOSITIVOS (ID_CODIGO_DSP, ID_CODIGO_PES_DSP, ID_CODIGO_DPT_DSP, ID_CODIGO_VEI_DSP, "
                       "CD_DISPOSITIVO_DSP, CD_STATUS_DSP, IC_ATUAL_DIST_DSP) VALUES "
                       "(121, 12, 6, 0, 'A1B2C3', 'ATIVO', 'S'), (122, 12, 2, 0, '0', 'ATIVO', 'S'), "
                       "(123, 12, 9, 0, '123', 'ATIVO', 'S'), (124, 12, 13, 901, 'AB12', 'ATIVO', 'S'), "
                       "(131, 13, 6, 0, '00A1B2C4', 'ATIVO', 'S'), (132, 13, 3, 0, '20108642', 'ATIVO', 'S')"),
        QStringLiteral("INSERT INTO HORARIOS (ID_CODIGO_HOR, DS_HORARIO_HOR, HR_INICIO_HOR, HR_FIM_HOR, IC_SEG_HOR, "
                       "IC_TER_HOR, IC_QUA_HOR, IC_QUI_HOR, IC_SEX_HOR, IC_SAB_HOR, IC_DOM_HOR, CD_STATUS_HOR) VALUES "
                       "(902, 'COMERCIAL', '1899-12-30 08:00:00', '1899-12-30 18:00:00', 'True', 'False', 'False', "
                       "'False', 'True', 'False', 'False', 'ATIVO')"),
        QStringLiteral("INSERT INTO HORARIO_ACESSO_BRAVAS (ID_CODIGO_HAB, ID_CODIGO_HOR_HAB, CD_ACESSO_BRAVAS_HAB, "
                       "CD_STATUS_HAB) VALUES (1, 902, 'PORTARIA', 'ATIVO'), (2, 901, 'PORTARIA', 'ATIVO'), "
                       "(3, 902, 'GARAGEM ÇÃO', 'ATIVO')"),
        QStringLiteral("INSERT INTO GRUPO_HORARIO_ACESSO_BRAVAS (ID_CODIGO_GHA, ID_CODIGO_GRH_GHA, ID_CODIGO_HOR_GHA, "
                       "CD_STATUS_GHA) VALUES (1, 901, 902, 'ATIVO')"),
        QStringLiteral("UPDATE GRUPO_HORARIOS SET IC_VISITANTE_GRH = 'N' WHERE ID_CODIGO_GRH = 901"),
        QStringLiteral("SET SESSION sql_mode = DEFAULT")};
    if (!executar(db, sqls, erro))
        return false;
    if (!gravarSenhaParametro(db.db(), SenhaPar::WebEquip, kSenha)) {
        *erro = QStringLiteral("web password");
        return false;
    }
    return true;
}

bool BravasCenario::criarPessoas(const TestDatabase &db, int n, bool linhas, QString *erro)
{
    QStringList pessoas, dispositivos, distribuicao;
    for (int i = 0; i < n; ++i) {
        const int id = 1001 + i;
        pessoas << QStringLiteral("(%1, 901, 901, 901, 'PESSOA %1', 'ATIVO', '2020-01-01', '2037-12-31')").arg(id);
        dispositivos << QStringLiteral("(%1, %2, 6, 0, '%3', 'ATIVO', 'S')").arg(100000 + id).arg(id).arg(
            QString::number(0x100000 + id, 16).toUpper());
        distribuicao << QStringLiteral("(%1, 61, 'N', 'S', 'ATIVO')").arg(100000 + id);
    }
    QStringList sqls{QStringLiteral("SET SESSION sql_mode = ''"),
                     QStringLiteral("INSERT INTO PESSOA (ID_CODIGO_PES, ID_CODIGO_UNI_PES, ID_CODIGO_ROT_PES, "
                                    "ID_CODIGO_GRH_PES, NM_PESSOA_PES, CD_STATUS_PES, DT_VALIDADE_DE_PES, "
                                    "DT_VALIDADE_ATE_PES) VALUES ")
                         + pessoas.join(QLatin1Char(',')),
                     QStringLiteral("INSERT INTO DISPOSITIVOS (ID_CODIGO_DSP, ID_CODIGO_PES_DSP, ID_CODIGO_DPT_DSP, "
                                    "ID_CODIGO_VEI_DSP, CD_DISPOSITIVO_DSP, CD_STATUS_DSP, IC_ATUAL_DIST_DSP) VALUES ")
                         + dispositivos.join(QLatin1Char(','))};
    if (linhas)
        sqls << QStringLiteral("INSERT INTO DISTRIBUICAO_DISP_EQUIP (ID_CODIGO_DSP_DDE, ID_CODIGO_EQP_DDE, IC_EXCLUSAO_DDE, "
                               "IC_INCLUSAO_DDE, CD_STATUS_DDE) VALUES ")
                    + distribuicao.join(QLatin1Char(','));
    sqls << QStringLiteral("SET SESSION sql_mode = DEFAULT");
    return executar(db, sqls, erro);
}

bool BravasCenario::linhaDistribuicao(const TestDatabase &db, int dispositivo, int equipamento, const QString &exclusao,
                                      const QString &inclusao, QString *erro)
{
    return executar(db,
                    {QStringLiteral("SET SESSION sql_mode = ''"),
                     QStringLiteral("INSERT INTO DISTRIBUICAO_DISP_EQUIP (ID_CODIGO_DSP_DDE, ID_CODIGO_EQP_DDE, "
                                    "IC_EXCLUSAO_DDE, IC_INCLUSAO_DDE, CD_STATUS_DDE) VALUES (%1, %2, '%3', '%4', 'ATIVO')")
                         .arg(dispositivo)
                         .arg(equipamento)
                         .arg(exclusao, inclusao),
                     QStringLiteral("SET SESSION sql_mode = DEFAULT")},
                    erro);
}

} // namespace velmor::test
