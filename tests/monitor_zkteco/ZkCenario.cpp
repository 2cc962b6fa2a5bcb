#include "ZkCenario.h"

#include "SenhasParametros.h"
#include "TestDb.h"

#include <QFile>
#include <QStringList>

namespace velmor::test {

namespace {
bool rodar(const TestDatabase &db, const QStringList &sqls, QString *erro)
{
    for (const QString &s : sqls)
        if (!db.exec(s, erro)) {
            if (erro)
                *erro = s.left(300) + QStringLiteral(" -> ") + *erro;
            return false;
        }
    return true;
}
} // namespace

bool ZkCenario::criar(const TestDatabase &db, quint16 portaBus, quint16 portaRegras, const QList<Terminal> &terminais,
                      const QString &pastaFotos, QString *erro)
{
    QStringList cols, vals;
    cols << QStringLiteral("DS_POSICAO1_EQP") << QStringLiteral("TP_ACESSO1_ES_EQP") << QStringLiteral("IC_CONTROLA1_ES_EQP")
         << QStringLiteral("IC_CONTROLA1_ES_VIS_EQP") << QStringLiteral("IC_ACESSO_LIVRE1_EQP")
         << QStringLiteral("IC_CONTROLE_VAGA1_EQP") << QStringLiteral("IC_SAIDA_BAIXA1_EQP")
         << QStringLiteral("IC_ACIONA_RELE1_EQP");
    vals << QStringLiteral("'PORTA'") << QStringLiteral("'E'") << QStringLiteral("'N'") << QStringLiteral("'N'")
         << QStringLiteral("'N'") << QStringLiteral("'N'") << QStringLiteral("'N'") << QStringLiteral("'S'");
    QStringList sqls = {
        QStringLiteral("SET SESSION sql_mode = ''"),
        QStringLiteral("UPDATE PARAMETROS SET CD_PORTA_SERVIDOR_PAR = %1, CD_PORTA_REGRAS_PAR = %2, "
                       "CD_IP_SERVIDOR_PAR = '127.0.0.1', IC_IP_FIXO_PAR = 'S', IC_CTRL_VISITANTE_PAR = 'N', "
                       "DS_DIR_FOTOS_PES_PAR = '%3', CD_USUARIO_LOCAL_EQUIP_PAR = '999'")
            .arg(portaBus)
            .arg(portaRegras)
            .arg(pastaFotos),
    };
    sqls += sqlMoradiaComum();
    sqls += QStringList{
        QStringLiteral("INSERT INTO GRUPO_HORARIO_EQUIPAMENTO_HORARIOS (ID_CODIGO_GEH, ID_CODIGO_GHE_GEH, "
                       "ID_CODIGO_HOR_GEH, CD_STATUS_GEH) VALUES (901, 901, 901, 'ATIVO')"),
        QStringLiteral("DELETE FROM EQUIPAMENTO_DISPOSITIVO_TIPOS WHERE ID_CODIGO_EQT_EDT = 23"),
        QStringLiteral("INSERT INTO EQUIPAMENTO_DISPOSITIVO_TIPOS (ID_CODIGO_EQT_EDT, ID_CODIGO_DPT_EDT) VALUES "
                       "(23, 2), (23, 3), (23, 4), (23, 12)"),
        QStringLiteral("UPDATE EQUIPAMENTO_TIPOS SET CD_STATUS_EQT = 'ATIVO' WHERE ID_CODIGO_EQT = 23"),
        QStringLiteral("UPDATE DISPOSITIVO_TIPOS SET CD_STATUS_DPT = 'ATIVO', CD_CTRL_ZKTECO_NUM_DPT = CASE ID_CODIGO_DPT "
                       "WHEN 3 THEN '4' WHEN 12 THEN '1' WHEN 2 THEN '15' WHEN 4 THEN '3' ELSE NULL END, "
                       "IC_ACEITA_PANICO_DPT = IF(ID_CODIGO_DPT = 3, 'S', 'N')"),
        QStringLiteral("INSERT INTO PESSOA (ID_CODIGO_PES, ID_CODIGO_UNI_PES, ID_CODIGO_ROT_PES, ID_CODIGO_GRH_PES, "
                       "NM_PESSOA_PES, CD_STATUS_PES, IC_NIVEL_ACES1_PES, IC_NIVEL_ACES2_PES, IC_NIVEL_ACES3_PES, "
                       "DT_VALIDADE_DE_PES, DT_VALIDADE_ATE_PES) VALUES "
                       "(10, 901, 901, 901, 'ANA', 'ATIVO', 'A', 'A', 'A', NOW() - INTERVAL 1 DAY, NOW() + INTERVAL 9 DAY), "
                       "(11, 901, 901, 901, 'BETO', 'INATIVO', 'A', 'A', 'A', NOW() - INTERVAL 1 DAY, NOW() + INTERVAL 9 DAY), "
                       "(12, 901, 901, 901, 'CAIO', 'ATIVO', 'A', 'A', 'A', NOW() - INTERVAL 1 DAY, NOW() + INTERVAL 9 DAY)"),
        // Taken by the distribution already: the rows a test needs it writes itself.
        QStringLiteral("INSERT INTO DISPOSITIVOS (ID_CODIGO_DSP, ID_CODIGO_PES_DSP, ID_CODIGO_DPT_DSP, ID_CODIGO_VEI_DSP, "
                       "CD_DISPOSITIVO_DSP, CD_STATUS_DSP, IC_ATUAL_DIST_DSP) VALUES "
                       "(20, 10, 3, 0, '40817', 'ATIVO', 'S'), (21, 10, 4, 0, '1234', 'ATIVO', 'S'), "
                       "(22, 10, 2, 0, '0', 'ATIVO', 'S'), (23, 10, 12, 0, '0', 'ATIVO', 'S'), "
                       "(24, 11, 3, 0, '50000', 'ATIVO', 'S'), (25, 12, 3, 0, '60000', 'ATIVO', 'S')"),
        QStringLiteral("INSERT INTO TEMPLATES (ID_CODIGO_PES_TPL, ID_CODIGO_DPT_TPL, CD_SEQUENCIA_TPL, CD_STATUS_TPL, "
                       "CD_TEMPLATE01_TPL, CD_TEMPLATE03_TPL, CD_USU_CAD_TPL, TS_CADASTRO_TPL, CD_USU_ULT_ATU_TPL, "
                       "TS_ULT_ATU_TPL) VALUES (10, 12, 1, 'ATIVO', 'FP1', 'FP3', 0, NOW(), 0, NOW())"),
    };
    for (const Terminal &t : terminais) {
        sqls << QStringLiteral("INSERT INTO EQUIPAMENTOS (ID_CODIGO_EQP, ID_CODIGO_EQT_EQP, DS_EQUIPAMENTO_EQP, "
                               "IC_HABILITADO_EQP, CD_NIVEL_ACES_EQP, CD_STATUS_EQP, IC_HORARIO_LIVRE_EQP, CD_IP_EQP, "
                               "CD_PORTA_EQP, CD_PORTA_SERVER_EQP, CD_SERIAL_NUMBER_EQP, TP_MODO_OPERACAO_EQP, "
                               "IC_RETIRAR_APOS_ACESSO_EQP, IC_PANICO1_EQP, %1) VALUES (%2, 23, 'ZK %3', 'True', '1', "
                               "'ATIVO', 'N', '%4', 80, %5, '%3', '1', 'N', '%6', %7)")
                    .arg(cols.join(QLatin1Char(',')))
                    .arg(t.id)
                    .arg(t.serial, t.ip)
                    .arg(t.porta)
                    .arg(t.id == terminais.first().id ? QStringLiteral("S") : QStringLiteral("N"))
                    .arg(vals.join(QLatin1Char(',')))
             << QStringLiteral("INSERT INTO EQUIPAMENTO_ROTAS (ID_CODIGO_EQP_EQR, ID_CODIGO_ROT_EQR, CD_STATUS_EQR) "
                               "VALUES (%1, 901, 'ATIVO')")
                    .arg(t.id)
             << QStringLiteral("INSERT INTO GRUPO_HORARIO_EQUIPAMENTOS (ID_CODIGO_GHE, ID_CODIGO_GRH_GHE, ID_CODIGO_EQP_GHE, "
                               "CD_STATUS_GHE) VALUES (%1, 901, %1, 'ATIVO')")
                    .arg(t.id);
    }
    // The first terminal's schedule link carries the times; the others share it.
    sqls << QStringLiteral("UPDATE GRUPO_HORARIO_EQUIPAMENTO_HORARIOS SET ID_CODIGO_GHE_GEH = %1").arg(terminais.first().id);
    for (qsizetype i = 1; i < terminais.size(); ++i)
        sqls << QStringLiteral("INSERT INTO GRUPO_HORARIO_EQUIPAMENTO_HORARIOS (ID_CODIGO_GHE_GEH, ID_CODIGO_HOR_GEH, "
                               "CD_STATUS_GEH) VALUES (%1, 901, 'ATIVO')")
                    .arg(terminais[i].id);
    sqls << QStringLiteral("SET SESSION sql_mode = DEFAULT");
    if (!rodar(db, sqls, erro))
        return false;
    if (!gravarSenhaParametro(db.db(), SenhaPar::LocalEquip, QStringLiteral("4321"))) {
        if (erro)
            *erro = QStringLiteral("local password");
        return false;
    }
    QFile foto(pastaFotos + QStringLiteral("10.jpg"));
    if (!foto.open(QIODevice::WriteOnly) || foto.write("\xFF\xD8\xFF\xE0JFIF-ANA\xFF\xD9") <= 0) {
        if (erro)
            *erro = QStringLiteral("photo file");
        return false;
    }
    return true;
}

bool ZkCenario::criarPessoas(const TestDatabase &db, int quantas, QString *erro)
{
    QStringList sqls{QStringLiteral("SET SESSION sql_mode = ''")};
    for (int ini = 0; ini < quantas; ini += 500) {
        QStringList pes, dsp, tpl;
        for (int i = ini; i < qMin(quantas, ini + 500); ++i) {
            const int id = 1000 + i;
            pes << QStringLiteral("(%1, 901, 901, 901, 'MORADOR %1', 'ATIVO', 'A', 'A', 'A', NOW() - INTERVAL 1 DAY, "
                                  "NOW() + INTERVAL 9 DAY)")
                       .arg(id);
            dsp << QStringLiteral("(%1, 3, 0, '%2', 'ATIVO', 'S'), (%1, 12, 0, '0', 'ATIVO', 'S')").arg(id).arg(700000 + i);
            tpl << QStringLiteral("(%1, 12, 1, 'ATIVO', '%2', '%2', 0, NOW(), 0, NOW())")
                       .arg(id)
                       .arg(QString(600, QLatin1Char('T')));
        }
        sqls << QStringLiteral("INSERT INTO PESSOA (ID_CODIGO_PES, ID_CODIGO_UNI_PES, ID_CODIGO_ROT_PES, "
                               "ID_CODIGO_GRH_PES, NM_PESSOA_PES, CD_STATUS_PES, IC_NIVEL_ACES1_PES, IC_NIVEL_ACES2_PES, "
                               "IC_NIVEL_ACES3_PES, DT_VALIDADE_DE_PES, DT_VALIDADE_ATE_PES) VALUES ")
                    + pes.join(QStringLiteral(", "))
             << QStringLiteral("INSERT INTO DISPOSITIVOS (ID_CODIGO_PES_DSP, ID_CODIGO_DPT_DSP, ID_CODIGO_VEI_DSP, "
                               "CD_DISPOSITIVO_DSP, CD_STATUS_DSP, IC_ATUAL_DIST_DSP) VALUES ")
                    + dsp.join(QStringLiteral(", "))
             << QStringLiteral("INSERT INTO TEMPLATES (ID_CODIGO_PES_TPL, ID_CODIGO_DPT_TPL, CD_SEQUENCIA_TPL, "
                               "CD_STATUS_TPL, CD_TEMPLATE01_TPL, CD_TEMPLATE02_TPL, CD_USU_CAD_TPL, TS_CADASTRO_TPL, "
                               "CD_USU_ULT_ATU_TPL, TS_ULT_ATU_TPL) VALUES ")
                    + tpl.join(QStringLiteral(", "));
    }
    sqls << QStringLiteral("SET SESSION sql_mode = DEFAULT");
    return rodar(db, sqls, erro);
}

} // namespace velmor::test
