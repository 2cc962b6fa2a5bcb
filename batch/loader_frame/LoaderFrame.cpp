#include "LoaderFrame.h"

#include "Db.h"
#include "GravaLog.h"
#include "Json.h"
#include "Paths.h"
#include "StationConfig.h"

#include <QDir>
#include <QRegularExpression>

namespace velmor::carga {

int MensagemCarga::topo() const
{
    bool ok = false;
    int n = seq_carga.trimmed().toInt(&ok);
    if (!ok)
        n = 1;
    return n * 20 - 20;
}

qint64 MensagemCarga::idEquipamento() const
{
    bool ok = false;
    const qint64 n = id_equipo.trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

QStringList MensagemCarga::ipsForaDaRede() const
{
    QStringList out;
    QString t = ip_notin;
    t.remove(QLatin1Char('"'));
    for (QString ip : t.split(QLatin1Char(','))) {
        ip.remove(QLatin1Char('|'));
        ip = ip.trimmed();
        if (!ip.isEmpty())
            out.append(ip);
    }
    return out;
}

MensagemCarga lerMensagemCarga(const QString &argumento, const QString &programa)
{
    MensagemCarga m;
    m.argumento = argumento;
    m.json = DeLinhaComando(argumento);
    m.caption = Pega_Execucao(programa, m.json, QStringLiteral("caption"));
    m.id_equipo = Pega_Execucao(programa, m.json, QStringLiteral("id_equipo"));
    m.tp_atualiza = Pega_Execucao(programa, m.json, QStringLiteral("tp_atualiza"));
    m.seq_carga = Pega_Execucao(programa, m.json, QStringLiteral("seq_carga"));
    m.ip_notin = Pega_Execucao(programa, m.json, QStringLiteral("ip_notin"));
    return m;
}

TravaCargaPessoa::TravaCargaPessoa(const QString &titulo)
{
    QString nome = titulo;
    nome.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]+")), QStringLiteral("_"));
    const QString pasta = installPath(QStringLiteral("Temp"));
    QDir().mkpath(pasta);
    m_arquivo = pasta + QLatin1Char('/') + nome + QStringLiteral(".lock");
}

bool TravaCargaPessoa::adquirir()
{
    m_lock = std::make_unique<QLockFile>(m_arquivo);
    m_lock->setStaleLockTime(0);   // only a dead owner makes the lock stale
    if (m_lock->tryLock(0))
        return true;
    if (m_lock->error() == QLockFile::LockFailedError && m_lock->removeStaleLockFile())
        return m_lock->tryLock(0);
    return false;
}

bool abrirConexaoCarga(QSqlDatabase &db, bool configNaPastaDeInstalacao, const QString &programa)
{
    const VelmorConfig cfg = readVelmorConfig(configNaPastaDeInstalacao ? ConfigLocation::InstallFolder
                                                                        : ConfigLocation::BesideProgram);
    configureOdbc(db, cfg.Instancia_DB, cfg.Usuario_DB);
    if (openConnection(db))
        return true;
    Grava_Log(programa, cm_S_Alerta_verm, QStringLiteral("DBcon1"), cm_G_Modo_Arq_A_F, cm_S_GravaLog, cm_S_Exibe_Mens,
              cm_N_2min_Mens, mensagemFalhaConexao(FalhaConexao::Connect, mainConnectionString(cfg)), cm_N_envia_email,
              AppLog::habMensagens());
    return false;
}

bool Atualizar_DISTRIBUICAO_DISP_EQUIP(const QSqlDatabase &db, const QString &programa, qint64 idDDE,
                                       const QString &icExclusao, const QString &icInclusao)
{
    if (icExclusao == QLatin1String("S")) {
        SqlQuery q(db);
        if (!q.exec(QStringLiteral("UPDATE DISTRIBUICAO_DISP_EQUIP SET IC_EXCLUSAO_DDE = 'N', TS_EXCLUSAO_DDE = NOW(), "
                                   "CD_STATUS_DDE = 'INATIVO' WHERE ID_CODIGO_DDE = ?"),
                    {idDDE})) {
            q.logFailure(programa, QStringLiteral("jGFtP<"), cm_S_Alerta_verm);
            return false;
        }
    }
    if (icInclusao == QLatin1String("S")) {
        SqlQuery q(db);
        if (!q.exec(QStringLiteral("UPDATE DISTRIBUICAO_DISP_EQUIP SET IC_INCLUSAO_DDE = 'N', TS_INCLUSAO_DDE = NOW(), "
                                   "CD_STATUS_DDE = 'INATIVO' WHERE ID_CODIGO_DDE = ?"),
                    {idDDE})) {
            q.logFailure(programa, QStringLiteral("jGFtP>"), cm_S_Alerta_verm);
            return false;
        }
    }
    return true;
}

bool Gravar_Foto_Recusada(const QSqlDatabase &db, const QString &programa, qint64 pessoa, const QVariant &valor)
{
    SqlQuery q(db);
    const QVariant v = valor.isNull() ? QVariant(QMetaType::fromType<QString>()) : valor;
    if (!q.exec(QStringLiteral("UPDATE DISPOSITIVOS SET IC_RECUSADO_DSP = ? WHERE ID_CODIGO_PES_DSP = ? "
                               "AND ID_CODIGO_DPT_DSP = 2 AND CD_STATUS_DSP = 'ATIVO'"),
                {v, pessoa})) {
        q.logFailure(programa, QStringLiteral("HJytR%"), cm_S_Alerta_verm);
        return false;
    }
    return true;
}

} // namespace velmor::carga
