#include "Seeds.h"

#include "Db.h"
#include "Paths.h"
#include "SenhaOperador.h"

#include <QSet>
#include <QStringList>
#include <QVariant>

namespace velmor::schema {

namespace {

// One column of an insert: a bound value, or an SQL expression written into the statement.
struct Campo {
    QString coluna;
    QVariant valor;
    bool expressao = false;
};

Campo v(const QString &coluna, const QVariant &valor)
{
    return {coluna, valor, false};
}

Campo s(const QString &coluna, const char *texto)
{
    return {coluna, QVariant(QString::fromUtf8(texto)), false};
}

Campo agora(const QString &coluna)
{
    return {coluna, QStringLiteral("NOW()"), true};
}

bool falhou(QString *error, const QString &sql, const SqlQuery &q)
{
    if (error)
        *error = QStringLiteral("Sql Erro\n") + sql + QLatin1Char('\n') + q.lastError();
    return false;
}

bool inserir(const QSqlDatabase &db, const QString &tabela, const QList<Campo> &campos, QString *error)
{
    QStringList colunas;
    QStringList marcas;
    QVariantList valores;
    for (const Campo &c : campos) {
        colunas << c.coluna;
        if (c.expressao) {
            marcas << c.valor.toString();
        } else {
            marcas << QStringLiteral("?");
            valores << c.valor;
        }
    }
    const QString sql = QStringLiteral("INSERT INTO ") + tabela + QStringLiteral(" (") + colunas.join(QStringLiteral(", "))
        + QStringLiteral(") VALUES (") + marcas.join(QStringLiteral(", ")) + QLatin1Char(')');
    SqlQuery q(db);
    if (q.exec(sql, valores))
        return true;
    return falhou(error, sql, q);
}

// Rows of a seed that must exist once: inserted only when the lookup finds none.
bool existe(const QSqlDatabase &db, const QString &sql, const QVariantList &valores, bool *achou, QString *error)
{
    SqlQuery q(db);
    if (!q.exec(sql, valores))
        return falhou(error, sql, q);
    *achou = q.countRows() > 0;
    return true;
}

// A folder of the installation, as the folder columns keep it (ending in "/"). The columns
// hold 60 characters: an installation folder too long for them is stored in the portable
// form that every program maps onto its own installation folder.
QString pasta(const QString &relativa)
{
    QString caminho = installPath(relativa);
    if (!caminho.endsWith(QLatin1Char('/')))
        caminho += QLatin1Char('/');
    if (caminho.size() <= 60)
        return caminho;
    QString portatil = QStringLiteral("C:\\SORVEND_VELMOR\\") + relativa;
    portatil.replace(QLatin1Char('/'), QLatin1Char('\\'));
    if (!portatil.endsWith(QLatin1Char('\\')))
        portatil += QLatin1Char('\\');
    return portatil;
}

// --- catalogues ------------------------------------------------------------------------

struct Controlador {
    int id;
    const char *nome;
};

const Controlador kControladores[] = {
    {1, "GUARITA"}, {2, "CONTROLSDORAS NICE"}, {3, "CONTROL ID"}, {4, "HIKVISION"},
    {5, "LPR ALPHADIG"}, {6, "SEM PARAR"}, {7, "INTELBRAS"}, {8, "GENERICO"},
    // Families the drivers serve that the first catalogues lacked.
    {9, "ZKTECO"}, {10, "NICE FACIAL"}, {12, "NICE ANTENA"},
};

struct TipoEquipamento {
    int id;
    int controlador;
    const char *nome;
    const char *modelo;    // CD_IDENTIFICADOR_MODELO_EQT
    const char *bravas;    // IC_INTEGRADO_BRAVAS_EQT
};

const TipoEquipamento kTiposEquipamento[] = {
    {1, 1, "MODULO GUARITA", "0", "S"},
    {2, 1, "RTX NICE", "1", "S"},
    {3, 1, "CTW NICE", "3", "S"},
    {4, 1, "RMF TAG NICE", "6", "S"},
    {5, 8, "INTERFACE SERIAL NICE", "0", "N"},
    {6, 2, "ETHERNET II PORTA", "0", "N"},
    {7, 2, "ETHERNET II CATRACA", "0", "N"},
    {8, 3, "ID FACE", "0", "S"},
    {9, 3, "ID FLEX", "0", "S"},
    {10, 3, "ID UHF", "0", "S"},
    {11, 3, "ID BOX", "0", "S"},
    {12, 3, "ID BLOCK", "0", "S"},
    {13, 3, "ID PRINT", "0", "N"},
    {14, 4, "HICK 671", "0", "S"},
    {15, 4, "HICK 341", "0", "S"},
    {16, 5, "LPR ALPHADIG", "0", "S"},
    {17, 6, "SEM PARAR", "0", "S"},
    {18, 7, "SS3540 INTELBRAS", "0", "S"},
    {19, 7, "SS35XX INTELBRAS", "0", "S"},
    {20, 7, "SS35XX INTELBRAS", "0", "N"},
    {21, 8, "QR CODE", "0", "N"},
    {22, 8, "ZK TECO 5L FACIAL", "0", ""},
    // Types of the families 9, 10 and 12, whose numbers the drivers compare.
    {23, 9, "ZKTECO", "0", "N"},
    {25, 10, "NICE FACIAL", "0", "N"},
    {27, 12, "NICE ANTENA TAG", "0", "N"},
};

// The types from which the daily cleanup removes expired people (as the upgrade sets them).
const QSet<int> kTiposLimpeza = {6, 8, 9, 10, 11, 12, 14, 15, 16, 18, 19, 20};

struct TipoDispositivo {
    int id;
    const char *nome;
    const char *guarita;     // CD_CTRL_GUARITA_DPT
    const char *controlid;   // CD_CTRL_CONTROLID_DPT: the Control iD loader takes cards by 2, tags by 5
    const char *zkteco;      // CD_CTRL_ZKTECO_NUM_DPT: the terminal's verify type of the credential
    const char *intelbras;   // CD_CTRL_INTELBRAS_DPT: the terminal's identification method
};

// Make codes only where the loaders and drivers fix them; a type without one has no code for
// that make (NULL, or the empty text the Intelbras column always held).
const TipoDispositivo kTiposDispositivo[] = {
    {1, "CONTROLE NICE", "1", nullptr, nullptr, ""},
    {2, "FACIAL", "0", nullptr, "15", "15"},
    {3, "CARTAO WIEGAND", "3", "2", "4", ""},
    {4, "SENHA", "0", nullptr, "3", ""},
    {5, "BIOMETRIA CTRL ID", "0", nullptr, nullptr, ""},
    {6, "TAG PASSIVO", "6", "5", nullptr, ""},
    {7, "TAG SEM PARAR", "0", nullptr, nullptr, ""},
    {8, "ID VIRTUAL", "0", nullptr, nullptr, ""},
    {9, "CARTAO ABATRAC", "0", nullptr, nullptr, "1"},
    {10, "LEITOR PLACA OCR", "0", nullptr, nullptr, ""},
    {11, "PALMA", "0", nullptr, "25", ""},
    {12, "BIOMETRIA ZKTECO", "0", nullptr, "1", ""},
    // Types the loaders use that the first catalogues lacked: remote controls loaded into
    // the Bravas controllers with the tags, and fingerprints of the Hikvision and Nice terminals.
    {13, "CONTROLE REMOTO", "0", nullptr, nullptr, ""},
    {14, "BIOMETRIA HIKVISION", "0", nullptr, nullptr, ""},
};

// Vehicle makes and colours, in order of their Guarita code (0, 1, 2 ...).
const char *const kFabricantes[] = {
    "AUDI", "BMW", "CHEVROLET", "CHRYSLER", "CITROEN", "FERRARI", "FIAT", "FORD",
    "GM", "HONDA", "HYUNDAI", "IMPORTADO", "JAGUAR", "JEEP", "KIA", "LAMBORGHINI",
    "LAND ROVER", "MAZDA", "MERCEDES", "MITSUBISHI", "MOTO", "NISSAN", "VEICULO", "PEUGEOT",
    "PORSCHE", "RENAULT", "SUBARU", "SUZUKI", "TOYOTA", "VOLKSWAGEN", "VOLVO", "SEM VEICULO",
};

const char *const kCores[] = {
    "AMARELO", "AZUL", "BEGE", "BRANCO", "CINZA", "DOURADO", "FANTASIA", "GRENA",
    "LARANJA", "MARROM", "PRATA", "PRETO", "ROSA", "ROXO", "VERDE", "VERMELHO",
};

// The Guarita module configuration row 0, one value per column in table order.
const char *const kGuaritaConfig[][2] = {
    {"DS_ROTULO_UNIDADE_GCF", "001-Apto"},
    {"IC_BIP_DUP_PASS_GCF", "01-ON"},
    {"DS_BAUDRATE_CAN_GCF", "01-> 125 Kbps"},
    {"IC_BUZZER_GUAR_GCF", "01-OFF"},
    {"DS_FILT_EVENTOS_EXT_GCF", "00-Nivel 1"},
    {"IC_PANICO_B4_GCF", "00-OFF"},
    {"IC_PANICO_B3_GCF", "01-ON"},
    {"IC_PANICO_B2_GCF", "00-OFF"},
    {"IC_PANICO_B1_GCF", "00-OFF"},
    {"IC_DESP_PORT_SILEN_GCF", "00-OFF"},
    {"IC_PANICO_SILEN_GCF", "00-OFF"},
    {"IC_MOD_VOZ_BATERIA_GCF", "00-OFF"},
    {"IC_MOD_VOZ_ALARMES_GCF", "00-OFF"},
    {"IC_MOD_VOZ_PLACA_GCF", "00-OFF"},
    {"IC_MOD_VOZ_COR_GCF", "00-OFF"},
    {"IC_MOD_VOZ_MARCA_GCF", "00-OFF"},
    {"IC_MOD_VOZ_ROT2_GCF", "00-OFF"},
    {"IC_MOD_VOZ_ROT1_GCF", "00-OFF"},
    {"IC_MOD_VOZ_ROT1_2_GCF", "00-OFF"},
    {"DS_REENTRADA_GCF", "00-OFF"},
    {"IC_SOBREPOR_ACIO_GCF", "01-ON"},
    {"IC_MOD_VOZ_PORTEIRO_GCF", "00-OFF"},
    {"DS_ROTULO_BLOCO_GCF", "0010-Bloco"},
    {"DS_NUM_LOGS_GCF", "00"},
    {"DS_TEMPO_LOGS_GCF", "00-OFF"},
    {"DS_TEMPO_TECLAS_GCF", "00-OFF"},
    {"CD_CONTADOR_GCF", "16"},
    {"DS_TEMPO_DESP_PORT_GCF", "00"},
    {"DS_HORA_INICIO_GCF", "23"},
    {"DS_HORA_FIM_GCF", "08"},
    {"DS_TEMPO_RELE_PORTEIRO_GCF", "15"},
    {"DS_TEMPO_RELE_PANICO_GCF", "15"},
    {"DS_VEL_PORTA_SERIAL_GCF", "01-> 19.200  Bps"},
    {"DS_TC1_TIPO_DISP_GCF", "01-Controle"},
    {"DS_TC1_NUM_DISP_GCF", "01"},
    {"DS_TC1_NUM_SAIDA_GCF", "01"},
    {"DS_TC2_TIPO_DISP_GCF", "01-Controle"},
    {"DS_TC2_NUM_DISP_GCF", "01"},
    {"DS_TC2_NUM_SAIDA_GCF", "02"},
    {"DS_TC3_TIPO_DISP_GCF", "01-Controle"},
    {"DS_TC3_NUM_DISP_GCF", "01"},
    {"DS_TC3_NUM_SAIDA_GCF", "01"},
    {"DS_TC4_TIPO_DISP_GCF", "01-Controle"},
    {"DS_TC4_NUM_DISP_GCF", "01"},
    {"DS_TC4_NUM_SAIDA_GCF", "02"},
    {"DS_TC5_TIPO_DISP_GCF", "01-Controle"},
    {"DS_TC5_NUM_DISP_GCF", "01"},
    {"DS_TC5_NUM_SAIDA_GCF", "01"},
    {"DS_TC6_TIPO_DISP_GCF", "01-Controle"},
    {"DS_TC6_NUM_DISP_GCF", "01"},
    {"DS_TC6_NUM_SAIDA_GCF", "02"},
    {"DS_LINHA1_GCF", "TESTE DE IMPORTACA"},
    {"DS_LINHA2_GCF", "CONTATO 0800-0"},
};

// Sample cameras of the RTSP photo station; the addresses carry no user and password
// (the operator adds them on the camera list, where they are kept out of sight).
const char *const kCameras[][2] = {
    {"INTELBRAS", "rtsp://192.168.1.108:554/cam/realmonitor?channel=1&subtype=1"},
    {"CONTROL ID", "rtsp://192.168.1.109/main_stream"},
    {"HIKVISION", "rtsp://192.168.1.64:554/Streaming/Channels/1"},
};

bool seedControladores(const QSqlDatabase &db, QString *error)
{
    for (const Controlador &c : kControladores) {
        if (!inserir(db, QStringLiteral("CONTROLADORES"),
                     {v("ID_CODIGO_CTL", c.id), s("DS_CONTROLADOR_CTL", c.nome), s("CD_STATUS_CTL", "ATIVO"),
                      v("CD_USU_ULT_ATU_CTL", 1), agora("TS_ULT_ATU_CTL")},
                     error))
            return false;
    }
    return true;
}

bool seedTiposEquipamento(const QSqlDatabase &db, QString *error)
{
    for (const TipoEquipamento &t : kTiposEquipamento) {
        if (!inserir(db, QStringLiteral("EQUIPAMENTO_TIPOS"),
                     {v("ID_CODIGO_EQT", t.id), v("ID_CODIGO_CTL_EQT", t.controlador),
                      s("DS_TIPO_EQUIPAMENTO_EQT", t.nome), v("CD_PAINEL_EQUIPAMENTO_EQT", t.id),
                      s("DS_FOTO_EQUIPAMENTO_EQT", ""), s("IC_INTEGRADO_BRAVAS_EQT", t.bravas),
                      s("CD_IDENTIFICADOR_MODELO_EQT", t.modelo), s("CD_STATUS_EQT", "ATIVO"),
                      v("CD_USU_ULT_ATU_EQT", 0), agora("TS_ULT_ATU_EQT"),
                      // The values an upgraded installation holds in these rows.
                      s("IC_LIMPA_EQUIPAMENTO_EQT", kTiposLimpeza.contains(t.id) ? "S" : "N"),
                      s("TP_COMUNICAO_EQT", "IP")},
                     error))
            return false;
    }
    return true;
}

bool seedTiposDispositivo(const QSqlDatabase &db, QString *error)
{
    for (const TipoDispositivo &t : kTiposDispositivo) {
        QList<Campo> campos = {v("ID_CODIGO_DPT", t.id), s("DS_TIPO_CODIGO_DPT", t.nome), s("CD_STATUS_DPT", "ATIVO"),
                               s("CD_CTRL_GUARITA_DPT", t.guarita), v("CD_USU_CAD_DPT", 1), agora("TS_CADASTRO_DPT"),
                               v("QT_DISPOSITIVO_DPT", 1), s("CD_CTRL_INTELBRAS_DPT", t.intelbras),
                               s("DS_PADRAO_CODIGO_DPT", ""), v("CD_USU_ULT_ATU_DPT", 1), agora("TS_ULT_ATU_DPT"),
                               s("IC_ACEITA_PANICO_DPT", "N"), v("QT_CARACTERES_MIN_DPT", 0),
                               v("QT_CARACTERES_MAX_DPT", 0)};
        if (t.controlid)
            campos.append(s("CD_CTRL_CONTROLID_DPT", t.controlid));
        if (t.zkteco)
            campos.append(s("CD_CTRL_ZKTECO_NUM_DPT", t.zkteco));
        if (!inserir(db, QStringLiteral("DISPOSITIVO_TIPOS"), campos, error))
            return false;
    }
    return true;
}

bool seedVeiculos(const QSqlDatabase &db, QString *error)
{
    int codigo = 0;
    for (const char *nome : kFabricantes) {
        if (!inserir(db, QStringLiteral("FABRICANTES_VEIC"),
                     {s("DS_FABRICANTE_FBV", nome), v("CD_GUARITA_FBV", codigo++), s("CD_STATUS_FBV", "ATIVO"),
                      v("CD_USU_CAD_FBV", 1), agora("TS_CADASTRO_FBV"), v("CD_USU_ULT_ATU_FBV", 1),
                      agora("TS_ULT_ATU_FBV")},
                     error))
            return false;
    }
    codigo = 0;
    for (const char *nome : kCores) {
        if (!inserir(db, QStringLiteral("CORES"),
                     {s("DS_COR_COR", nome), v("CD_GUARITA_COR", codigo++), s("CD_STATUS_COR", "ATIVO"),
                      v("CD_USU_CAD_COR", 1), agora("TS_CADASTRO_COR"), v("CD_USU_ULT_ATU_COR", 1),
                      agora("TS_ULT_ATU_COR")},
                     error))
            return false;
    }
    return true;
}

bool seedCriticas(const QSqlDatabase &db, QString *error)
{
    for (const CriticaSeed &c : criticasSeed()) {
        bool achou = false;
        if (!existe(db, QStringLiteral("SELECT ID_CODIGO_CRT FROM CRITICAS WHERE SG_CRITICA_CRT = ?"),
                    {c.codigo}, &achou, error))
            return false;
        if (achou)
            continue;
        if (!inserir(db, QStringLiteral("CRITICAS"),
                     {v("SG_CRITICA_CRT", c.codigo), v("DS_CRITICA_CRT", c.texto), v("IC_LIB_ACESSO_CRT", c.libera),
                      v("CD_USU_CAD_CRT", 1), agora("TS_CADASTRO_CRT"), v("CD_COR_AVISO_CRT", c.cor),
                      v("TP_PASSAGEM_CRT", c.tipo)},
                     error))
            return false;
    }
    return true;
}

bool seedGuarita(const QSqlDatabase &db, QString *error)
{
    QList<Campo> config{v("ID_CODIGO_GCF", 0)};
    for (const auto &par : kGuaritaConfig)
        config << s(QString::fromLatin1(par[0]), par[1]);
    config << v("CD_USU_ULT_ATU_CFG", 0) << agora("TS_ULT_ATU_CFG");
    if (!inserir(db, QStringLiteral("GUARITA_CONFIG"), config, error))
        return false;

    // Receivers RF, TA, CT and TP, eight of each, labels 27 to 182 in steps of 5.
    int id = 27;
    for (const char *receptor : {"RF", "TA", "CT", "TP"}) {
        for (int n = 1; n <= 8; ++n, id += 5) {
            const QString r = QString::fromLatin1(receptor);
            if (!inserir(db, QStringLiteral("GUARITA_LABELS"),
                         {v("ID_LABEL_GLB", id), v("DS_DISPOSITIVO_GLB", QStringLiteral("Receptor %1 %2").arg(r).arg(n)),
                          v("DS_DISP_ATUAL_GLB", QStringLiteral("REC %1 %2").arg(r).arg(n)),
                          s("DS_DISP_SAIDA1_GLB", "SAIDA 1 "), s("DS_DISP_SAIDA2_GLB", "SAIDA 2 "),
                          s("DS_DISP_SAIDA3_GLB", "SAIDA 3 "), s("DS_DISP_SAIDA4_GLB", "SAIDA 4 "),
                          v("CD_USU_CAD_GLB", 1), s("TS_CADASTRO_GLB", "2012-07-03 12:40:45")},
                         error))
                return false;
        }
    }
    return true;
}

bool seedCameras(const QSqlDatabase &db, QString *error)
{
    for (const auto &c : kCameras) {
        if (!inserir(db, QStringLiteral("RTSPPHOTOSTATION"),
                     {s("DS_LOCAL_RTS", c[0]), s("DS_RTSP_CONNECT_RTS", c[1]), v("CD_USUARIO_RTS", 1),
                      agora("TS_CADASTRO_RTS"), s("CD_STATUS_RTS", "ATIVO"), v("CD_USU_ULT_ATU_RTS", 1),
                      agora("TS_ULT_ATU_RTS")},
                     error))
            return false;
    }
    return true;
}

bool seedContador(const QSqlDatabase &db, QString *error)
{
    bool achou = false;
    if (!existe(db, QStringLiteral("SELECT * FROM CONTADOR WHERE CD_CONTADOR_CTD = 'ATUCTT'"), {}, &achou, error))
        return false;
    if (achou)
        return true;
    return inserir(db, QStringLiteral("CONTADOR"),
                   {s("CD_CONTADOR_CTD", "ATUCTT"), v("NR_CONTADOR_CTD", 0), s("DS_CONTADOR_CTD", "CONTADOR DE CONTATOS")},
                   error);
}

// Rows the programs take for granted: the free schedule group 1 (the database numbers the
// operators' groups from 2), the document types, and the visitor type and route that the
// parameters row names as a new visitor's defaults.
bool seedReferencias(const QSqlDatabase &db, QString *error)
{
    if (!inserir(db, QStringLiteral("GRUPO_HORARIOS"),
                 {v("ID_CODIGO_GRH", 1), s("DS_GRUPO_HORARIO_GRH", "Livre"), s("CD_STATUS_GRH", "ATIVO"),
                  s("IC_VISITANTE_GRH", "S"), v("CD_USU_CAD_GRH", 1), agora("TS_CADASTRO_GRH"),
                  v("CD_USU_ULT_ATU_GRH", 1), agora("TS_ULT_ATU_GRH")},
                 error))
        return false;
    for (const char *tipo : {"RG", "CPF", "OUTRO"}) {
        if (!inserir(db, QStringLiteral("DOCUMENTO_TIPOS"),
                     {s("TP_DOCUMENTO_DTP", tipo), v("CD_USU_CAD_DTP", 1), agora("TS_CADASTRO_DTP")}, error))
            return false;
    }
    if (!inserir(db, QStringLiteral("VISITANTE_TIPOS"),
                 {v("ID_CODIGO_VTP", 1), s("DS_TIPOS_VISITA_VTP", "VISITANTE"), v("CD_USU_CAD_VTP", 1),
                  agora("TS_CADASTRO_VTP"), s("IC_BAIXA_VIS_SAIDA_VTP", "S"), s("CD_STATUS_VTP", "ATIVO"),
                  v("CD_USU_ULT_ATU_VTP", 1), agora("TS_ULT_ATU_VTP")},
                 error))
        return false;
    if (!inserir(db, QStringLiteral("ROTAS"),
                 {v("ID_CODIGO_ROT", 1), s("DS_ROTA_ROT", "GERAL"), s("CD_STATUS_ROT", "ATIVO"), s("TP_ROTA_ROT", "A"),
                  v("CD_USU_CAD_ROT", 1), agora("TS_CADASTRO_ROT"), v("CD_USU_ULT_ATU_ROT", 1), agora("TS_ULT_ATU_ROT")},
                 error))
        return false;
    return inserir(db, QStringLiteral("CONDOMINIO"),
                   {v("ID_CODIGO_CND", 1), s("NM_CONDOMINIO_CND", "CONDOMINIO"), v("CD_USU_ULT_ATU_CND", 1),
                    agora("TS_ULT_ATU_CND")},
                   error);
}

QString verdade(bool b)
{
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

bool seedProgramas(const QSqlDatabase &db, QString *error)
{
    for (const ProgramaSeed &p : programasSeed()) {
        bool achou = false;
        if (!existe(db, QStringLiteral("SELECT ID_CODIGO_PRO FROM PROGRAMA WHERE CD_BOTAO_MENU_PRO = ?"), {p.botao},
                    &achou, error))
            return false;
        if (achou)
            continue;
        auto d = [&](int i) { return verdade(p.direitos.at(i) == QLatin1Char('S')); };
        if (!inserir(db, QStringLiteral("PROGRAMA"),
                     {v("CD_MENU_PRO", p.menu), v("CD_BOTAO_MENU_PRO", p.botao), v("NR_ORDEM_MENU_PRO", p.ordem),
                      v("DS_PROGRAMA_PRO", p.descricao), v("IC_PERMISSAO_PRO", d(0)), v("IC_INCLUIR_PRO", d(1)),
                      v("IC_ALTERAR_PRO", d(2)), v("IC_EXCLUIR_PRO", d(3)), v("IC_CONSULTAR_PRO", d(4)),
                      v("IC_LISTAR_PRO", d(5)), v("CD_USU_ULT_ATU_PRO", 1), agora("TS_ULT_ATU_PRO")},
                     error))
            return false;
    }
    return true;
}

} // namespace

const QList<CriticaSeed> &criticasSeed()
{
    // Text, grant flag, colour (1 granted, 2 refused, 3 panic, 4 buttons and notices) and
    // where the event is recorded ("P" an event of a known person or visitor, "D" without
    // a known owner).
    static const QList<CriticaSeed> criticas = {
        {QStringLiteral("OK"), QStringLiteral("ACESSO LIBERADO"), QStringLiteral("S"), QStringLiteral("1"), QStringLiteral("P")},
        {QStringLiteral("GR"), QStringLiteral("GIRO DE CATRACA"), QStringLiteral("S"), QStringLiteral("1"), QStringLiteral("P")},
        {QStringLiteral("AR"), QStringLiteral("PASSAGEM NA CATRACA"), QStringLiteral("S"), QStringLiteral("1"), QStringLiteral("P")},
        {QStringLiteral("TC"), QStringLiteral("ACESSO POR TECLADO"), QStringLiteral("S"), QStringLiteral("1"), QStringLiteral("P")},
        {QStringLiteral("PI"), QStringLiteral("PANICO"), QStringLiteral("S"), QStringLiteral("3"), QStringLiteral("P")},
        {QStringLiteral("CL"), QStringLiteral("TENTATIVA DE CLONAGEM"), QStringLiteral("N"), QStringLiteral("2"), QStringLiteral("P")},
        {QStringLiteral("FR"), QStringLiteral("FORA DA ROTA"), QStringLiteral("N"), QStringLiteral("2"), QStringLiteral("P")},
        {QStringLiteral("PN"), QStringLiteral("PESSOA NAO ATIVA"), QStringLiteral("N"), QStringLiteral("2"), QStringLiteral("P")},
        {QStringLiteral("FH"), QStringLiteral("FORA DE HORARIO"), QStringLiteral("N"), QStringLiteral("2"), QStringLiteral("P")},
        {QStringLiteral("LV"), QStringLiteral("SEM VAGA LIVRE NA UNIDADE"), QStringLiteral("N"), QStringLiteral("2"), QStringLiteral("P")},
        {QStringLiteral("PV"), QStringLiteral("VEICULO JA ESTACIONADO"), QStringLiteral("N"), QStringLiteral("2"), QStringLiteral("P")},
        {QStringLiteral("PB"), QStringLiteral("ANTI-PASSBACK"), QStringLiteral("N"), QStringLiteral("2"), QStringLiteral("P")},
        {QStringLiteral("VE"), QStringLiteral("VISITA EXPIRADA"), QStringLiteral("N"), QStringLiteral("2"), QStringLiteral("P")},
        {QStringLiteral("TO"), QStringLiteral("DESISTENCIA DE PASSAGEM"), QStringLiteral("N"), QStringLiteral("2"), QStringLiteral("P")},
        {QStringLiteral("DD"), QStringLiteral("DISPOSITIVO DESCONHECIDO"), QStringLiteral("N"), QStringLiteral("2"), QStringLiteral("D")},
        {QStringLiteral("DS"), QStringLiteral("DISPOSITIVO SEM PESSOA"), QStringLiteral("N"), QStringLiteral("2"), QStringLiteral("D")},
        {QStringLiteral("PC"), QStringLiteral("PESSOA INATIVA"), QStringLiteral("N"), QStringLiteral("2"), QStringLiteral("D")},
        {QStringLiteral("DC"), QStringLiteral("DISPOSITIVO NAO CADASTRADO"), QStringLiteral("N"), QStringLiteral("2"), QStringLiteral("D")},
        {QStringLiteral("PD"), QStringLiteral("PESSOA NAO CADASTRADA"), QStringLiteral("N"), QStringLiteral("2"), QStringLiteral("D")},
        {QStringLiteral("SV"), QStringLiteral("CARTAO SEM VISITA ATIVA"), QStringLiteral("N"), QStringLiteral("2"), QStringLiteral("D")},
        {QStringLiteral("OF"), QStringLiteral("EVENTO NAO RECONHECIDO"), QStringLiteral("N"), QStringLiteral("2"), QStringLiteral("D")},
        {QStringLiteral("ED"), QStringLiteral("EQUIPAMENTO DESCONHECIDO"), QStringLiteral("N"), QStringLiteral("2"), QStringLiteral("D")},
        {QStringLiteral("AV"), QStringLiteral("PORTA VIOLADA"), QStringLiteral("N"), QStringLiteral("2"), QStringLiteral("D")},
        {QStringLiteral("LM"), QStringLiteral("LIBERACAO MANUAL"), QStringLiteral("S"), QStringLiteral("4"), QStringLiteral("D")},
        {QStringLiteral("PA"), QStringLiteral("PORTA ABERTA"), QStringLiteral("N"), QStringLiteral("4"), QStringLiteral("D")},
        // The rules engine's own refusals: a message with bad fields, the database away, a
        // grant whose passage could not be written.
        {QStringLiteral("EI"), QStringLiteral("EVENTO INVALIDO"), QStringLiteral("N"), QStringLiteral("2"), QStringLiteral("D")},
        {QStringLiteral("BD"), QStringLiteral("BANCO DE DADOS INDISPONIVEL"), QStringLiteral("N"), QStringLiteral("2"), QStringLiteral("D")},
        {QStringLiteral("EG"), QStringLiteral("ERRO AO GRAVAR PASSAGEM"), QStringLiteral("N"), QStringLiteral("2"), QStringLiteral("D")},
    };
    return criticas;
}

const QList<ProgramaSeed> &programasSeed()
{
    // Section captions as the rights screen filters them; orders fill the places the newer
    // programs leave free in each section.
    static const QString autoriza = QStringLiteral("Autorizações");
    static const QString infra = QStringLiteral("Infra Estrutura");
    static const QString cadastro = QStringLiteral("Cadastros");
    static const QString utilitario = QStringLiteral("Utilitários");
    static const QString configuracao = QStringLiteral("Configurações");
    static const QList<ProgramaSeed> programas = {
        {QStringLiteral("btnGrupoPriv"), autoriza, 1, QStringLiteral("CADASTRO GRUPO DE USUARIOS"), QStringLiteral("SSSSSS")},
        {QStringLiteral("btnGruPrivProg"), autoriza, 2, QStringLiteral("PRIVILEGIOS DE PROGRAMAS"), QStringLiteral("SSSSSS")},
        {QStringLiteral("btnUsuarios"), autoriza, 3, QStringLiteral("CADASTRO DE USUARIOS"), QStringLiteral("SSSSSS")},
        {QStringLiteral("btnRotas"), infra, 1, QStringLiteral("CADASTRO DE ROTAS"), QStringLiteral("SSSSSS")},
        {QStringLiteral("btnUnidades"), infra, 2, QStringLiteral("CADASTRO DE UNIDADES"), QStringLiteral("SSSSSS")},
        {QStringLiteral("btnHorarios"), infra, 3, QStringLiteral("CADASTRO DE HORARIOS"), QStringLiteral("SSSSSS")},
        {QStringLiteral("btnGrupoHorarios"), infra, 4, QStringLiteral("CADASTRO GRUPO DE HORARIOS"), QStringLiteral("SSSSSS")},
        {QStringLiteral("btnGrupoHorarioEqpto"), infra, 11, QStringLiteral("GRUPO DE HORARIO X EQUIPAMENTO"), QStringLiteral("SSSSSS")},
        {QStringLiteral("btnPessoa"), cadastro, 1, QStringLiteral("CADASTRO DE PESSOAS"), QStringLiteral("SSSSSS")},
        {QStringLiteral("btnDispositivos"), cadastro, 3, QStringLiteral("CADASTRO DE DISPOSITIVOS"), QStringLiteral("SSSSSS")},
        {QStringLiteral("btnVeiculos"), cadastro, 4, QStringLiteral("CADASTRO DE VEICULOS"), QStringLiteral("SSSSSS")},
        {QStringLiteral("btnDistribuicao"), cadastro, 5, QStringLiteral("CONSULTA DE DISTRIBUICAO"), QStringLiteral("SNNNSS")},
        {QStringLiteral("btnEncomenda"), cadastro, 6, QStringLiteral("CADASTRO DE ENCOMENDAS"), QStringLiteral("SSSSSS")},
        {QStringLiteral("btnEquipamento"), utilitario, 1, QStringLiteral("CADASTRO DE EQUIPAMENTOS"), QStringLiteral("SSSSSS")},
        {QStringLiteral("btnMonitor"), utilitario, 2, QStringLiteral("MONITOR DE EVENTOS"), QStringLiteral("SNNNSN")},
        {QStringLiteral("btnCargas"), utilitario, 3, QStringLiteral("CARGAS DE EQUIPAMENTOS"), QStringLiteral("SNNNNN")},
        {QStringLiteral("btnServerVisitante"), utilitario, 12, QStringLiteral("SERVIDOR DE VISITANTES"), QStringLiteral("SNNNNN")},
        {QStringLiteral("btnEqptoOnLine"), utilitario, 13, QStringLiteral("EQUIPAMENTOS ON LINE"), QStringLiteral("SNNNSN")},
        {QStringLiteral("btnAtuaSistema"), configuracao, 1, QStringLiteral("ATUALIZAR BANCO DE DADOS"), QStringLiteral("SNNNNN")},
        {QStringLiteral("btnConfiguracao"), configuracao, 2, QStringLiteral("CONFIGURACAO DA ESTACAO"), QStringLiteral("SNSNSN")},
        {QStringLiteral("btnDB_SQL"), configuracao, 3, QStringLiteral("CONSOLE SQL"), QStringLiteral("SNNNNN")},
        {QStringLiteral("btnParametros"), configuracao, 4, QStringLiteral("CADASTRO DE PARAMETROS"), QStringLiteral("SNSNSN")},
        {QStringLiteral("btnTipoEqpto"), configuracao, 5, QStringLiteral("CADASTRO TIPO DE EQUIPAMENTO"), QStringLiteral("SSSSSS")},
        {QStringLiteral("btnGuarita"), configuracao, 6, QStringLiteral("CONFIGURACAO GUARITA"), QStringLiteral("SNSNSN")},
    };
    return programas;
}

bool seedParametros(const QSqlDatabase &db, QString *error)
{
    const QList<Campo> campos = {
        v("ID_CODIGO_PAR", 1),
        v("ID_CODIGO_VTP_PAR", 1),
        s("DS_PARAMETRO_PAR", "PARAMETROS DO SISTEMA"),
        v("CD_USU_ULT_ATU_PAR", 1),
        agora("TS_ULT_ATU_PAR"),
        s("DS_UNIDADE1_PAR", "Apto"),
        s("DS_UNIDADE2_PAR", "Bloco"),
        s("DS_UNIDADE3_PAR", "xxxx"),
        s("CD_IP_SERVIDOR_PAR", "127.0.0.1"),
        v("CD_PORTA_SERVIDOR_PAR", 5000),
        v("CD_PORTA_FOTOS_PAR", 5002),
        v("CD_PORTA_HTTP_OFF_CTRLID_PAR", 5300),
        v("CD_PORTA_HTTP_ON_CTRLID_PAR", 5301),
        v("CD_PORTA_HTTP_HIKVISION_PAR", 5500),
        s("CD_IP_WA_PAR", "127.0.0.1"),
        v("CD_PORTA_WA_PAR", 5003),
        v("NR_REQUEST_TOUT_CTRLID_PAR", 5000),
        s("IC_IP_FIXO_PAR", "N"),
        v("CD_PORTA_REGRAS_PAR", 5001),
        s("IC_GUARITA_REMOTO_PAR", "N"),
        s("IC_BLOCO_NUM_PAR", "N"),
        s("IC_LEITOR_USB_VIS_PAR", "N"),
        s("IC_LER_PLACA_VIS_PAR", "N"),
        s("CD_USU_CTRLID_PAR", ""),
        s("CD_PASS_CTRLID_PAR", ""),
        v("CD_USU_ADM_CTRLID_PAR", 0),
        v("CD_PASS_ADM_CTRLID_PAR", 0),
        v("NR_DIAVALIDADE_PAR", 0),
        v("NR_HRSVALIDADE_PAR", 12),
        v("NR_MINVALIDADE_PAR", 0),
        s("IC_FIM_EXPEDIENTE_PAR", "N"),
        s("HR_FIM_EXPEDIENTE_PAR", "1899-12-30 18:00:00"),
        s("HR_FIM_EXPED_SABADO_PAR", "1899-12-30 12:00:00"),
        s("HR_FIM_EXPED_DOMINGO_PAR", "1899-12-30 12:00:00"),
        s("TP_DOCUMENTO_DTP_PAR", "RG"),
        v("ID_CODIGO_ROTA_VIS_PAR", 1),
        v("NR_CARGA_SIMULTANEA_PAR", 2),
        v("DS_DIR_FOTOS_PES_PAR", pasta(QStringLiteral("Imagens/Fotos_P/"))),
        v("DS_DIR_FOTOS_VIS_PAR", pasta(QStringLiteral("Imagens/Fotos_V/"))),
        v("DS_DIR_FOTOS_ENC_PAR", pasta(QStringLiteral("Imagens/Fotos_E/"))),
        v("DS_DIR_FOTOS_VEI_PAR", pasta(QStringLiteral("Imagens/Fotos_C/"))),
        v("DS_DIR_FOTOS_VAA_PAR", pasta(QStringLiteral("Imagens/Fotos_A/"))),
        v("DS_DIR_TEMPORARIO_PAR", pasta(QStringLiteral("Temp/"))),
        v("DS_DIR_TEMPORARIO_REM_PAR", pasta(QStringLiteral("Imagens/Temp/"))),
        v("NR_VAGA_PADRAO_PAR", 1),
        v("ID_CODIGO_GRH_VIS_PAR", 1),
        s("IC_ATRASO_EVENTO_OFF_PAR", "N"),
        s("DS_HOST_EMAIL_PAR", ""),
        v("DS_PORT_EMAIL_PAR", 587),
        s("DS_REME_EMAIL_PAR", ""),
        s("DS_USER_EMAIL_PAR", ""),
        // No SMTP password yet; the parameters screen stores it encrypted.
        Campo{QStringLiteral("DS_PASS_EMAIL_PAR"), QStringLiteral("''"), true},
    };
    return inserir(db, QStringLiteral("PARAMETROS"), campos, error);
}

bool seedCatalogues(const QSqlDatabase &db, QString *error)
{
    return seedControladores(db, error) && seedTiposEquipamento(db, error) && seedTiposDispositivo(db, error)
        && seedVeiculos(db, error) && seedCriticas(db, error) && seedGuarita(db, error) && seedCameras(db, error)
        && seedContador(db, error) && seedReferencias(db, error) && seedProgramas(db, error);
}

bool seedFirstOperator(const QSqlDatabase &db, const QString &login, const QString &password, QString *error)
{
    if (login.trimmed().isEmpty() || login.size() > 20 || password.isEmpty()) {
        if (error)
            *error = QStringLiteral("Operador inicial sem login ou senha válidos");
        return false;
    }
    if (!inserir(db, QStringLiteral("GRUPO_USUARIO"),
                 {v("ID_CODIGO_GRU", 1), s("DS_GRUPO_GRU", "ADMINISTRADORES"), v("CD_USU_ULT_ATU_GRU", 1),
                  agora("TS_ULT_ATU_GRU")},
                 error))
        return false;

    // Every right on every program; the SQL console stays closed until an administrator
    // grants it on the rights screen.
    SqlQuery programas(db);
    const QString lista = QStringLiteral("SELECT ID_CODIGO_PRO, CD_BOTAO_MENU_PRO FROM PROGRAMA ORDER BY ID_CODIGO_PRO");
    if (!programas.exec(lista))
        return falhou(error, lista, programas);
    for (const QSqlRecord &r : programas.rows()) {
        const QString d = verdade(r.value(1).toString() != BotaoConsoleSql);
        if (!inserir(db, QStringLiteral("GRUPO_USUARIO_PROG"),
                     {v("ID_CODIGO_PRO_GUP", r.value(0).toInt()), v("ID_CODIGO_GRU_GUP", 1), v("IC_PERMISSAO_GUP", d),
                      v("IC_INCLUIR_GUP", d), v("IC_ALTERAR_GUP", d), v("IC_EXCLUIR_GUP", d),
                      v("IC_CONSULTAR_GUP", d), v("IC_LISTAR_GUP", d), v("CD_USU_ULT_ATU_GUP", 1),
                      agora("TS_ULT_ATU_GRU")},
                     error))
            return false;
    }

    const QString todos = verdade(true);
    return inserir(db, QStringLiteral("USUARIO"),
                   {v("ID_CODIGO_GRU_USU", 1), v("CD_USUARIO_USU", login.trimmed()), s("CD_STATUS_USU", "ATIVO"),
                    s("NM_USUARIO_USU", "ADMINISTRADOR"), v("CD_SENHA_USU", hashSenhaOperador(password).toLatin1()),
                    s("IC_PRIM_ACESSO_USU", "S"), v("IC_AUTORIZACAO_USU", todos), v("IC_INFRA_ESTR_USU", todos),
                    v("IC_CADASTRO_USU", todos), v("IC_RELATORIO_USU", todos), v("IC_UTILITARIO_USU", todos),
                    v("IC_CONFIGURACAO_USU", todos), v("CD_USU_CAD_USU", 0), agora("TS_CADASTRO_USU"),
                    v("CD_USU_ULT_ATU_USU", 0), agora("TS_ULT_ATU_USU")},
                   error);
}

} // namespace velmor::schema
