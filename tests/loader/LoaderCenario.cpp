#include "LoaderCenario.h"

#include "Db.h"
#include "InstallSettings.h"
#include "Json.h"
#include "NewDatabase.h"
#include "Paths.h"
#include "SenhasParametros.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace velmor::test {

LoaderCenario::LoaderCenario(const QString &nome) : m_db(nome)
{
    if (!m_db.ok()) {
        m_erro = m_db.error();
        return;
    }
    if (!schema::createNewDatabase(m_db.db(), QStringLiteral("senha-inicial"), &m_erro))
        return;
    // The program and its configuration in the installation folder, as the scheduler finds them.
    QDir().mkpath(velmorHome());
    QFile::remove(programa());
    if (!QFile::copy(QStringLiteral(VELMOR_BIN_DIR "/ControlIdLoader"), programa())) {
        m_erro = QStringLiteral("ControlIdLoader não copiado");
        return;
    }
    QFile cfg(velmorHome() + QStringLiteral("/VelmorConfig.ini"));
    if (!cfg.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_erro = cfg.errorString();
        return;
    }
    cfg.write(QStringLiteral("[VelmorConfig]\nEstacao=1\nBanco=MYSQL\nUsuario_DB=\nInstancia_DB=\"%1\"\nProvider_DB=MSDASQL.1\n"
                             "HabMensagens=N\n")
                  .arg(m_db.dataSource())
                  .toUtf8());
    cfg.close();
    QDir().mkpath(pastaFotos());
    if (!gravarSenhaParametro(m_db.db(), SenhaPar::WebEquip, QStringLiteral("web\"senha"))
        || !gravarSenhaParametro(m_db.db(), SenhaPar::LocalEquip, QStringLiteral("730268"))) {
        m_erro = QStringLiteral("senhas dos equipamentos");
        return;
    }
    // The folder as a station stores it; the programs find it under their installation folder.
    m_ok = sql(QStringLiteral("UPDATE PARAMETROS SET CD_USUARIO_WEB_EQUIP_PAR = 'webadm', "
                              "DS_DIR_FOTOS_PES_PAR = 'C:\\\\SORVEND_VELMOR\\\\Imagens\\\\Fotos_P\\\\'"));
}

QString LoaderCenario::pastaFotos() const
{
    return velmorHome() + QStringLiteral("/Imagens/Fotos_P/");
}

QString LoaderCenario::programa() const
{
    return velmorHome() + QStringLiteral("/ControlIdLoader");
}

bool LoaderCenario::sql(const QString &statement)
{
    QSqlQuery q(m_db.db());
    q.exec(QStringLiteral("SET SESSION sql_mode='NO_ENGINE_SUBSTITUTION'"));
    if (!q.exec(statement)) {
        m_erro = statement + QStringLiteral("\n") + q.lastError().text();
        qWarning().noquote() << m_erro;
        return false;
    }
    return true;
}

QString LoaderCenario::valor(const QString &select)
{
    QSqlQuery q(m_db.db());
    if (!q.exec(select) || !q.next())
        return QStringLiteral("<nada>");
    const QVariant v = q.value(0);
    return v.isNull() ? QStringLiteral("<null>") : v.toString();
}

bool LoaderCenario::limpar()
{
    for (const char *t : {"PESSOA", "UNIDADES", "DISPOSITIVOS", "EQUIPAMENTOS", "EQUIPAMENTO_ROTAS", "ROTAS",
                          "DISTRIBUICAO_DISP_EQUIP", "ATUALIZACAO_GERAL", "BIO_CONTROL_ID", "GRUPO_HORARIO_EQUIPAMENTOS",
                          "GRUPO_HORARIO_EQUIPAMENTO_HORARIOS", "HORARIOS"})
        if (!sql(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t))))
            return false;
    QDir(pastaFotos()).removeRecursively();
    QDir().mkpath(pastaFotos());
    return sql(QStringLiteral("DELETE FROM GRUPO_HORARIOS WHERE ID_CODIGO_GRH > 1"))
        && sql(QStringLiteral("INSERT INTO ROTAS (ID_CODIGO_ROT, DS_ROTA_ROT, CD_STATUS_ROT, TP_ROTA_ROT) VALUES "
                              "(1, 'GERAL', 'ATIVO', 'P')"))
        && sql(QStringLiteral("INSERT INTO UNIDADES (ID_CODIGO_UNI, CD_UNIDADE1_UNI, CD_UNIDADE2_UNI, CD_STATUS_UNI, "
                              "QT_VAGAS_UNI) VALUES (1, '101', 'A', 'ATIVO', 1), (2, '102', 'B', 'INATIVO', 1)"));
}

bool LoaderCenario::equipamento(int id, int tipo, const QString &ip, quint16 porta, const QString &horarioLivre,
                                const QString &virtualAutom)
{
    return sql(QStringLiteral("INSERT INTO EQUIPAMENTOS (ID_CODIGO_EQP, ID_CODIGO_EQT_EQP, DS_EQUIPAMENTO_EQP, "
                              "IC_HABILITADO_EQP, CD_IP_EQP, CD_PORTA_EQP, CD_NIVEL_ACES_EQP, CD_STATUS_EQP, "
                              "IC_HORARIO_LIVRE_EQP, IC_VIRTUAL_AUTOM_EQP) VALUES (%1, %2, 'TERMINAL %1', 'True', '%3', "
                              "%4, '1', 'ATIVO', '%5', '%6')")
                   .arg(id)
                   .arg(tipo)
                   .arg(ip)
                   .arg(porta)
                   .arg(horarioLivre, virtualAutom));
}

bool LoaderCenario::rotaAte(int equipamento)
{
    return sql(QStringLiteral("INSERT INTO EQUIPAMENTO_ROTAS (ID_CODIGO_EQP_EQR, ID_CODIGO_ROT_EQR, CD_STATUS_EQR) "
                              "VALUES (%1, 1, 'ATIVO')")
                   .arg(equipamento));
}

bool LoaderCenario::pessoa(int id, const QString &nome, const QString &senha, int grupo, int unidade,
                           const QString &status, const QString &de, const QString &ate)
{
    return sql(QStringLiteral("INSERT INTO PESSOA (ID_CODIGO_PES, ID_CODIGO_UNI_PES, ID_CODIGO_ROT_PES, ID_CODIGO_GRH_PES, "
                              "NM_PESSOA_PES, CD_STATUS_PES, CD_SENHA_PES, DT_VALIDADE_DE_PES, DT_VALIDADE_ATE_PES, "
                              "IC_NIVEL_ACES1_PES, IC_NIVEL_ACES2_PES, IC_NIVEL_ACES3_PES) VALUES (%1, %2, 1, %3, '%4', "
                              "'%5', %6, %7, %8, 'A', 'A', 'A')")
                   .arg(id)
                   .arg(unidade)
                   .arg(grupo)
                   .arg(QString(nome).replace(QLatin1Char('\''), QStringLiteral("''")), status, senha.isNull() ? QStringLiteral("NULL") : QStringLiteral("'%1'").arg(senha), de,
                        ate));
}

bool LoaderCenario::credencial(int id, int pessoa, int tipo, const QString &codigo, const QString &status)
{
    return sql(QStringLiteral("INSERT INTO DISPOSITIVOS (ID_CODIGO_DSP, ID_CODIGO_PES_DSP, ID_CODIGO_DPT_DSP, "
                              "ID_CODIGO_VEI_DSP, CD_DISPOSITIVO_DSP, CD_STATUS_DSP, IC_ATUAL_DIST_DSP) VALUES "
                              "(%1, %2, %3, 0, '%4', '%5', 'S')")
                   .arg(id)
                   .arg(pessoa)
                   .arg(tipo)
                   .arg(codigo, status));
}

bool LoaderCenario::distribuicao(int id, int credencial, int equipamento, const QString &exclusao,
                                 const QString &inclusao)
{
    return sql(QStringLiteral("INSERT INTO DISTRIBUICAO_DISP_EQUIP (ID_CODIGO_DDE, ID_CODIGO_DSP_DDE, ID_CODIGO_EQP_DDE, "
                              "IC_EXCLUSAO_DDE, IC_INCLUSAO_DDE, IC_EM_ROTA_DDE, IC_SEGUNDA_ATUAL_ZK_DDE, CD_STATUS_DDE, "
                              "CD_SEQ_CARGA_DDE) VALUES (%1, %2, %3, '%4', '%5', 'S', 'N', 'ATIVO', 0)")
                   .arg(id)
                   .arg(credencial)
                   .arg(equipamento)
                   .arg(exclusao, inclusao));
}

bool LoaderCenario::recarga(int equipamento)
{
    return sql(QStringLiteral("INSERT INTO ATUALIZACAO_GERAL (ID_CODIGO_EQP_ATG, CD_STATUS_ATG, TP_ATUALIZACAO_ATG, "
                              "NR_ATUALIZACAO_TIME_ATG) VALUES (%1, 'ATIVO', 'S', 0)")
                   .arg(equipamento));
}

bool LoaderCenario::foto(int pessoa, int bytes)
{
    QFile f(pastaFotos() + QString::number(pessoa) + QStringLiteral(".jpg"));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray jpeg("\xFF\xD8\xFF\xE0", 4);
    while (jpeg.size() < bytes - 2)
        jpeg += char('a' + (jpeg.size() + pessoa) % 26);
    jpeg += QByteArray("\xFF\xD9", 2);
    return f.write(jpeg) == jpeg.size();
}

LoaderCenario::Execucao LoaderCenario::executar(const QString &tpAtualiza, const QString &idEquipo,
                                                const QString &ipNotin, int timeoutMs)
{
    Execucao e;
    const QString caption = tpAtualiza == QLatin1String("PESSOA") ? QStringLiteral("Carga_Pessoa_CTI")
                                                                 : QStringLiteral("Carga_Pessoa_Eqpto") + idEquipo;
    const QString texto = ParaLinhaComando(Json_0023(QStringLiteral("A"), tpAtualiza, caption, idEquipo,
                                                     QStringLiteral("1"), ipNotin));
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QSignalSpy fim(&p, &QProcess::finished);
    QElapsedTimer t;
    t.start();
    p.start(programa(), {texto});
    if (!p.waitForStarted(5000))
        return e;
    // The simulators answer from this thread's event loop while the program runs.
    // A real event loop (not a polling wait): the simulators answer as soon as a request arrives.
    if (fim.count() == 0) {
        QEventLoop loop;
        QTimer limite;
        limite.setSingleShot(true);
        QObject::connect(&limite, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
        limite.start(timeoutMs);
        loop.exec();
    }
    e.terminou = fim.count() > 0;
    if (!e.terminou) {
        p.kill();
        p.waitForFinished(3000);
    }
    e.codigo = p.exitCode();
    e.ms = t.elapsed();
    e.saida = QString::fromUtf8(p.readAll());
    return e;
}

bool LoaderCenario::instalar(const QString &nome)
{
    QFile::remove(programa(nome));
    return QFile::copy(QStringLiteral(VELMOR_BIN_DIR "/") + nome, programa(nome));
}

QString LoaderCenario::programa(const QString &nome) const
{
    return velmorHome() + QLatin1Char('/') + nome;
}

QString LoaderCenario::mensagem(const QString &tpAtualiza, const QString &idEquipo, const QString &ipNotin)
{
    const QString caption = tpAtualiza == QLatin1String("PESSOA") ? QStringLiteral("Carga_Pessoa")
                                                                 : QStringLiteral("Carga_Pessoa_Eqpto") + idEquipo;
    return ParaLinhaComando(Json_0023(QStringLiteral("A"), tpAtualiza, caption, idEquipo, QStringLiteral("1"), ipNotin));
}

std::unique_ptr<QProcess> LoaderCenario::iniciar(const QString &nome, const QString &tpAtualiza, const QString &idEquipo,
                                                 const QString &ipNotin)
{
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(programa(nome), {mensagem(tpAtualiza, idEquipo, ipNotin)});
    p->waitForStarted(5000);
    return p;
}

bool LoaderCenario::esperar(const QList<QProcess *> &processos, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    auto todos = [&] {
        for (QProcess *p : processos)
            if (p->state() != QProcess::NotRunning)
                return false;
        return true;
    };
    while (!todos() && t.elapsed() < timeoutMs) {
        QEventLoop loop;
        QTimer limite;
        limite.setSingleShot(true);
        QObject::connect(&limite, &QTimer::timeout, &loop, &QEventLoop::quit);
        for (QProcess *p : processos)
            QObject::connect(p, &QProcess::finished, &loop, &QEventLoop::quit);
        limite.start(int(qMax<qint64>(1, timeoutMs - t.elapsed())));
        if (!todos())
            loop.exec();
    }
    return todos();
}

LoaderCenario::Execucao LoaderCenario::executarPrograma(const QString &nome, const QString &tpAtualiza,
                                                        const QString &idEquipo, const QString &ipNotin, int timeoutMs)
{
    return executarComArgumentos(nome, {mensagem(tpAtualiza, idEquipo, ipNotin)}, timeoutMs);
}

LoaderCenario::Execucao LoaderCenario::executarComArgumentos(const QString &nome, const QStringList &argumentos,
                                                             int timeoutMs)
{
    Execucao e;
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa(nome), argumentos);
    if (!p.waitForStarted(5000))
        return e;
    e.terminou = esperar({&p}, timeoutMs);
    if (!e.terminou) {
        p.kill();
        p.waitForFinished(3000);
    }
    e.codigo = p.exitCode();
    e.ms = t.elapsed();
    e.saida = QString::fromUtf8(p.readAll());
    return e;
}

bool LoaderCenario::grupoHorario(int id, const QString &nome)
{
    return sql(QStringLiteral("INSERT INTO GRUPO_HORARIOS (ID_CODIGO_GRH, DS_GRUPO_HORARIO_GRH, CD_STATUS_GRH, "
                              "IC_VISITANTE_GRH) VALUES (%1, '%2', 'ATIVO', 'N')")
                   .arg(id)
                   .arg(nome));
}

bool LoaderCenario::horario(int id, const QString &nome, const QString &inicio, const QString &fim, const QString &dias)
{
    QStringList f;
    for (int i = 0; i < 7; ++i)
        f << (dias.mid(i, 1) == QLatin1String("S") ? QStringLiteral("'True'") : QStringLiteral("'False'"));
    return sql(QStringLiteral("INSERT INTO HORARIOS (ID_CODIGO_HOR, DS_HORARIO_HOR, HR_INICIO_HOR, HR_FIM_HOR, IC_SEG_HOR, "
                              "IC_TER_HOR, IC_QUA_HOR, IC_QUI_HOR, IC_SEX_HOR, IC_SAB_HOR, IC_DOM_HOR, CD_STATUS_HOR) "
                              "VALUES (%1, '%2', '1899-12-30 %3', '1899-12-30 %4', %5, 'ATIVO')")
                   .arg(id)
                   .arg(nome, inicio, fim, f.join(QLatin1Char(','))));
}

bool LoaderCenario::horariosNoEquipamento(int grupo, int equipamento, const QList<int> &horarios)
{
    const int ghe = grupo * 1000 + equipamento;
    if (!sql(QStringLiteral("INSERT INTO GRUPO_HORARIO_EQUIPAMENTOS (ID_CODIGO_GHE, ID_CODIGO_GRH_GHE, ID_CODIGO_EQP_GHE, "
                            "CD_STATUS_GHE) VALUES (%1, %2, %3, 'ATIVO')")
                 .arg(ghe)
                 .arg(grupo)
                 .arg(equipamento)))
        return false;
    for (int h : horarios)
        if (!sql(QStringLiteral("INSERT INTO GRUPO_HORARIO_EQUIPAMENTO_HORARIOS (ID_CODIGO_GHE_GEH, ID_CODIGO_HOR_GEH, "
                                "CD_STATUS_GEH) VALUES (%1, %2, 'ATIVO')")
                     .arg(ghe)
                     .arg(h)))
            return false;
    return true;
}

bool LoaderCenario::digitalHikvision(int pessoa, int dedo, const QString &modelo, bool panico)
{
    return sql(QStringLiteral("INSERT INTO BIO_HIKVISION (ID_CODIGO_BHK, NR_FINGER_BHK, IC_PANICO_BHK, CD_TEMPLATE_BHK, "
                              "CD_STATUS_BHK, IC_ATUAL_DIST_BHK) VALUES (%1, %2, '%3', '%4', 'ATIVO', 'N')")
                   .arg(pessoa)
                   .arg(dedo)
                   .arg(panico ? QStringLiteral("S") : QStringLiteral("N"), modelo));
}

QString LoaderCenario::dde(int id, const char *coluna)
{
    return valor(QStringLiteral("SELECT %1 FROM DISTRIBUICAO_DISP_EQUIP WHERE ID_CODIGO_DDE = %2").arg(QLatin1String(coluna)).arg(id));
}

QString LoaderCenario::atg(int equipamento)
{
    return valor(QStringLiteral("SELECT CONCAT(CD_STATUS_ATG, '/', TP_ATUALIZACAO_ATG) FROM ATUALIZACAO_GERAL "
                                "WHERE ID_CODIGO_EQP_ATG = %1 ORDER BY ID_CODIGO_ATG DESC")
                     .arg(equipamento));
}

QString LoaderCenario::recusado(int credencial)
{
    return valor(QStringLiteral("SELECT IC_RECUSADO_DSP FROM DISPOSITIVOS WHERE ID_CODIGO_DSP = %1").arg(credencial));
}

QByteArray LoaderCenario::arquivoFoto(int pessoa) const
{
    QFile f(pastaFotos() + QString::number(pessoa) + QStringLiteral(".jpg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool LoaderCenario::terminalComUmaPessoa(int eq, int tipo, const QString &ip, quint16 porta)
{
    const int id = 100 + eq;
    return equipamento(eq, tipo, ip, porta, QStringLiteral("S")) && recarga(eq) && rotaAte(eq)
        && pessoa(id, QStringLiteral("P%1").arg(id)) && credencial(id * 10, id, 9, QString::number(id));
}

QList<int> LoaderCenario::cargasTotaisSimultaneas(const QString &programa, const QList<int> &equipamentos, int timeoutMs)
{
    std::vector<std::unique_ptr<QProcess>> procs;
    QList<QProcess *> lista;
    for (int eq : equipamentos) {
        procs.push_back(iniciar(programa, QStringLiteral("TOTAL"), QString::number(eq)));
        lista << procs.back().get();
    }
    esperar(lista, timeoutMs);
    QList<int> codigos;
    for (const auto &p : procs)
        codigos << (p->state() == QProcess::NotRunning ? p->exitCode() : -1);
    return codigos;
}

} // namespace velmor::test
