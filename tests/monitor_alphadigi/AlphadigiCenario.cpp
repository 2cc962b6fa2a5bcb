#include "AlphadigiCenario.h"

#include "MonitorFixture.h"
#include "TestDb.h"

namespace velmor::test {

namespace {
bool rodar(const TestDatabase &db, const QStringList &sqls, QString *erro)
{
    for (const QString &s : sqls)
        if (!db.exec(s, erro)) {
            *erro = s.left(300) + QStringLiteral(" -> ") + *erro;
            return false;
        }
    return true;
}

QString pessoa(int id, int rota, const QString &nome, const QString &ate, const QString &de = QStringLiteral("2024-01-05"))
{
    return QStringLiteral("(%1, 901, %2, 901, '%3', 'ATIVO', 'A', 'A', 'A', '%4 00:00:00', '%5 23:59:59')")
        .arg(id)
        .arg(rota)
        .arg(nome, de, ate);
}

const QString kPessoa = QStringLiteral("INSERT INTO PESSOA (ID_CODIGO_PES, ID_CODIGO_UNI_PES, ID_CODIGO_ROT_PES, "
                                       "ID_CODIGO_GRH_PES, NM_PESSOA_PES, CD_STATUS_PES, IC_NIVEL_ACES1_PES, "
                                       "IC_NIVEL_ACES2_PES, IC_NIVEL_ACES3_PES, DT_VALIDADE_DE_PES, DT_VALIDADE_ATE_PES) VALUES ");
const QString kPlaca = QStringLiteral("INSERT INTO DISPOSITIVOS (ID_CODIGO_DSP, ID_CODIGO_PES_DSP, ID_CODIGO_DPT_DSP, "
                                      "ID_CODIGO_VEI_DSP, CD_DISPOSITIVO_DSP, CD_STATUS_DSP, IC_ATUAL_DIST_DSP) VALUES ");
} // namespace

bool AlphadigiCenario::criar(const TestDatabase &db, QString *erro)
{
    porta = freePort();
    cam1 = std::make_unique<sim::AlphadigiCameraSim>(QStringLiteral("ALPHA51"), QHostAddress(QStringLiteral("127.0.0.51")));
    cam2 = std::make_unique<sim::AlphadigiCameraSim>(QStringLiteral("ALPHA52"), QHostAddress(QStringLiteral("127.0.0.52")));
    if (!inserirEquipamento(db, kCam1, 16, QStringLiteral("127.0.0.51"), QStringLiteral("LPR ENTRADA"))
        || !inserirEquipamento(db, kCam2, 16, QStringLiteral("127.0.0.52"), QStringLiteral("LPR SAIDA"))) {
        *erro = QStringLiteral("cameras");
        return false;
    }
    QStringList sqls{QStringLiteral("SET SESSION sql_mode = ''"),
                     QStringLiteral("UPDATE PARAMETROS SET CD_PORTA_HTTP_ALPHADIG_LPR_PAR = %1").arg(porta),
                     QStringLiteral("UPDATE EQUIPAMENTOS SET CD_SERIAL_NUMBER_EQP = 'ALPHA51' WHERE ID_CODIGO_EQP = %1").arg(kCam1),
                     QStringLiteral("UPDATE EQUIPAMENTOS SET CD_SERIAL_NUMBER_EQP = 'ALPHA52' WHERE ID_CODIGO_EQP = %1").arg(kCam2)};
    sqls += sqlMoradiaComum();
    sqls << QStringLiteral("INSERT INTO ROTAS (ID_CODIGO_ROT, DS_ROTA_ROT, CD_STATUS_ROT) VALUES (902, 'ROTA FUNDOS', 'ATIVO')");
    sqls << kPessoa
                + QStringList{pessoa(31, 901, QStringLiteral("CARRO UM"), QStringLiteral("2037-12-31")),
                              pessoa(32, 901, QStringLiteral("CARRO DOIS"), QStringLiteral("2037-12-31")),
                              pessoa(33, 901, QStringLiteral("CARRO VENCIDO"), QStringLiteral("2021-01-01"),
                                     QStringLiteral("2020-01-01")),
                              pessoa(34, 901, QStringLiteral("CARRO INATIVO"), QStringLiteral("2037-12-31")),
                              pessoa(35, 902, QStringLiteral("CARRO FUNDOS"), QStringLiteral("2037-12-31")),
                              pessoa(36, 901, QStringLiteral("CARRO NOVO"), QStringLiteral("2024-12-31"))}
                      .join(QStringLiteral(", "));
    sqls << kPlaca
                + QStringLiteral("(311, 31, 10, 0, 'ABC1D23', 'ATIVO', 'S'), (321, 32, 10, 0, 'XYZ9W87', 'ATIVO', 'S'), "
                                 "(331, 33, 10, 0, 'OLD1A11', 'ATIVO', 'S'), (341, 34, 10, 0, 'INA1B22', 'INATIVO', 'S'), "
                                 "(351, 35, 10, 0, 'OUT2C33', 'ATIVO', 'S'), (361, 36, 10, 0, 'NEW3D44', 'ATIVO', 'S')");
    // Camera 701 serves route 901 every day, for the rules engine too.
    sqls << QStringLiteral("INSERT INTO EQUIPAMENTO_ROTAS (ID_CODIGO_EQR, ID_CODIGO_EQP_EQR, ID_CODIGO_ROT_EQR, "
                           "CD_STATUS_EQR) VALUES (701, %1, 901, 'ATIVO')")
                .arg(kCam1)
         << QStringLiteral("INSERT INTO GRUPO_HORARIO_EQUIPAMENTOS (ID_CODIGO_GHE, ID_CODIGO_GRH_GHE, ID_CODIGO_EQP_GHE, "
                           "CD_STATUS_GHE) VALUES (701, 901, %1, 'ATIVO')")
                .arg(kCam1)
         << QStringLiteral("INSERT INTO GRUPO_HORARIO_EQUIPAMENTO_HORARIOS (ID_CODIGO_GEH, ID_CODIGO_GHE_GEH, "
                           "ID_CODIGO_HOR_GEH, CD_STATUS_GEH) VALUES (701, 701, 901, 'ATIVO')");
    sqls << QStringLiteral("SET SESSION sql_mode = DEFAULT");
    return rodar(db, sqls, erro);
}

bool AlphadigiCenario::criarFrota(const TestDatabase &db, int n, QString *erro)
{
    QStringList sqls{QStringLiteral("SET SESSION sql_mode = ''")};
    for (int inicio = 0; inicio < n; inicio += 1000) {
        QStringList pessoas, placas;
        for (int i = inicio; i < qMin(n, inicio + 1000); ++i) {
            const int id = 10001 + i;
            pessoas << pessoa(id, 901, QStringLiteral("FROTA %1").arg(i), QStringLiteral("2037-12-31"));
            placas << QStringLiteral("(%1, %1, 10, 0, 'F%2', 'ATIVO', 'S')").arg(id).arg(i, 6, 10, QLatin1Char('0'));
        }
        sqls << kPessoa + pessoas.join(QStringLiteral(", ")) << kPlaca + placas.join(QStringLiteral(", "));
    }
    sqls << QStringLiteral("SET SESSION sql_mode = DEFAULT");
    return rodar(db, sqls, erro);
}

QSet<QString> AlphadigiCenario::devidas1(int frota)
{
    QSet<QString> r{QStringLiteral("ABC1D23"), QStringLiteral("XYZ9W87")};
    for (int i = 0; i < frota; ++i)
        r.insert(QStringLiteral("F%1").arg(i, 6, 10, QLatin1Char('0')));
    return r;
}

bool AlphadigiCenario::distribuir(const TestDatabase &db, int dde, int credencial, int equipamento,
                                  const QString &inclusao, QString *erro)
{
    return db.exec(QStringLiteral("INSERT INTO DISTRIBUICAO_DISP_EQUIP (ID_CODIGO_DDE, ID_CODIGO_DSP_DDE, "
                                  "ID_CODIGO_EQP_DDE, IC_EXCLUSAO_DDE, IC_INCLUSAO_DDE, IC_EM_ROTA_DDE, "
                                  "IC_SEGUNDA_ATUAL_ZK_DDE, CD_STATUS_DDE, CD_SEQ_CARGA_DDE, TS_RECADASTRO_DDE, "
                                  "CD_USU_CAD_DDE, TS_CADASTRO_DDE) VALUES (%1, %2, %3, 'N', '%4', 'S', 'N', 'ATIVO', 0, "
                                  "NOW(), 1, NOW())")
                       .arg(dde)
                       .arg(credencial)
                       .arg(equipamento)
                       .arg(inclusao),
                   erro);
}

} // namespace velmor::test
