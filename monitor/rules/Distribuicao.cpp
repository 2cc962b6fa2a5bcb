#include "Distribuicao.h"

#include "Db.h"
#include "GravaLog.h"
#include "Json.h"
#include "MotorRegras.h"

#include <QHash>
#include <QMetaObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVector>

namespace velmor::regras {

namespace {

struct Par {
    qlonglong dispositivo = 0;
    QString familia;        // ID_CODIGO_CTL_EQT
    QString statusDsp;      // CD_STATUS_DSP
    qlonglong equipamento = 0;
    bool emRota = false;
};

void logDist(const QString &local, const QString &mensagem, const QString &doisMinutos = QStringLiteral("N"))
{
    if (!auxGAL)
        return;
    Grava_Log(kProgramaRegras, cm_S_Alerta_verm, local, cm_G_Modo_Arq_A_F, cm_S_GravaLog, cm_S_Exibe_Mens, doisMinutos,
              mensagem, cm_N_envia_email, AppLog::habMensagens());
}

void logSqlDist(const SqlQuery &q, const char *local, const QString &doisMinutos = QStringLiteral("N"))
{
    logDist(QLatin1String(local), QStringLiteral("Erro Sql ") + q.sql(), doisMinutos);
}

// The inclusion flag of a new job, by controller family.
QString inclusao(const Par &p)
{
    const bool inativo = p.statusDsp == u"INATIVO";
    if (p.familia == u"1")
        return inativo ? QStringLiteral("X") : QStringLiteral("S");
    if ((p.familia == u"5" || p.familia == u"12") && inativo)
        return QStringLiteral("X");
    return p.emRota ? QStringLiteral("S") : QStringLiteral("X");
}

// One pass, on the worker's own connection. Returns false when it stopped on an error.
class Passe {
public:
    static constexpr int kCredenciaisPorPagina = 50;

    Passe(QSqlDatabase db, QString client, bool temBravas, Distribuicao *d)
        : m_db(std::move(db)), m_client(std::move(client)), m_temBravas(temBravas), m_d(d)
    {
    }

    bool executar()
    {
        if (m_temBravas) {
            if (!alvoBravas())
                return false;
        }
        // The waiting credentials are read a page at a time (by credential id), so no single
        // statement of the pass runs long while the decisions share the database.
        QVector<Par> pares;
        qlonglong depois = 0;
        if (!lerPendentes(pares, depois))
            return false;
        if (pares.isEmpty() && depois == 0)
            return Verificar_Atualizacoes_Pendentes();
        emit m_d->listaLogs(QStringLiteral("Execução 0003B"));
        qlonglong total = 0;

        // A batch of about 99 pairs is written in one transaction: each credential's jobs
        // and its mark go in together, so a credential is never marked without its jobs.
        // Progress ("0003B") follows every 99 pairs when more remain.
        int noLote = 0;
        bool progressoDevido = false;
        bool aberta = false;
        // `depois` is 0 once no credential waits past the last page read.
        while (depois != 0) {
            for (qsizetype i = 0; i < pares.size();) {
                if (progressoDevido) {
                    emit m_d->mensagem(Json_0003B(m_client));
                    emit m_d->listaLogs(QStringLiteral("Execução 0003B"));
                    progressoDevido = false;
                }
                if (!aberta)
                    aberta = Db::begin(m_db);
                qsizetype fim = i;
                while (fim < pares.size() && pares[fim].dispositivo == pares[i].dispositivo)
                    ++fim;
                if (!credencial(pares, i, fim)) {
                    Db::rollback(m_db);
                    return false;
                }
                noLote += int(fim - i);
                total += fim - i;
                i = fim;
                if (noLote >= Distribuicao::kParesPorLote) {
                    if (!confirmar())
                        return false;
                    aberta = false;
                    noLote -= Distribuicao::kParesPorLote;
                    // Pairs past the 99th in this credential: more remain for certain.
                    progressoDevido = true;
                    if (noLote > 0) {
                        emit m_d->mensagem(Json_0003B(m_client));
                        emit m_d->listaLogs(QStringLiteral("Execução 0003B"));
                        progressoDevido = false;
                    }
                }
            }
            pares.clear();
            if (!lerPendentes(pares, depois)) {
                if (aberta)
                    Db::rollback(m_db);
                return false;
            }
        }
        if (aberta && !confirmar())
            return false;
        // Credentials were waiting but no equipment takes them: as when nothing waits.
        if (total == 0)
            return Verificar_Atualizacoes_Pendentes();
        emit m_d->mensagem(Json_0003A(m_client));
        emit m_d->mensagem(Json_0004(m_client));
        return true;
    }

    bool confirmar()
    {
        if (Db::commit(m_db))
            return true;
        logDist(QStringLiteral("GWHT05"), QStringLiteral("Erro Sql COMMIT ") + m_db.lastError().text());
        Db::rollback(m_db);
        return false;
    }

private:
    // With a Bravas controller every job goes to the first active controller of type 6.
    bool alvoBravas()
    {
        SqlQuery q(m_db);
        if (!q.exec(QStringLiteral("SELECT ID_CODIGO_EQP FROM EQUIPAMENTOS WHERE CD_STATUS_EQP = 'ATIVO' "
                                   "AND ID_CODIGO_EQT_EQP = 6 ORDER BY ID_CODIGO_EQP LIMIT 1"))) {
            logSqlDist(q, "Qasedr", QStringLiteral("S"));
            m_alvoBravas = 0;
            return true;
        }
        if (q.next())
            m_alvoBravas = q.value(0).toLongLong();
        else
            logSqlDist(q, "Uje*(s");
        return true;
    }

    // The pairs of the next page of credentials waiting after credential id `depois`; on
    // return `depois` is the last credential of the page, 0 when none waits.
    bool lerPendentes(QVector<Par> &pares, qlonglong &depois)
    {
        SqlQuery ids(m_db);
        if (!ids.exec(QStringLiteral("SELECT ID_CODIGO_DSP FROM DISPOSITIVOS WHERE IC_ATUAL_DIST_DSP = 'N' "
                                     "AND ID_CODIGO_DSP > ? ORDER BY ID_CODIGO_DSP LIMIT %1").arg(kCredenciaisPorPagina),
                      {depois})) {
            logSqlDist(ids, "jSwe45");
            return false;
        }
        const QList<QSqlRecord> &linhas = ids.rows();
        if (linhas.isEmpty()) {
            depois = 0;
            return true;
        }
        const qlonglong primeiro = linhas.first().value(0).toLongLong();
        const qlonglong ultimo = linhas.last().value(0).toLongLong();
        depois = ultimo;
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        const QString sql = sqlParesPendentes(m_temBravas, primeiro, ultimo);
        const bool lido = Db::executar(m_db, [&](QSqlError &erro) {
            if (q.exec(sql))
                return true;
            erro = q.lastError();
            return false;
        });
        if (!lido) {
            logDist(QStringLiteral("jSwe45"), QStringLiteral("Erro Sql ") + sql);
            return false;
        }
        while (q.next()) {
            Par p;
            p.dispositivo = q.value(0).toLongLong();
            p.familia = q.value(1).toString();
            p.statusDsp = QString::fromUtf8(q.value(3).toByteArray());
            p.equipamento = q.value(4).toLongLong();
            p.emRota = q.value(5).toString() == u"ATIVO";
            pares.append(p);
        }
        return true;
    }

    // The jobs of one credential and its mark, inside the batch's transaction.
    bool credencial(const QVector<Par> &pares, qsizetype de, qsizetype ate)
    {
        const qlonglong dsp = pares[de].dispositivo;
        if (m_temBravas && m_alvoBravas == 0) {
            // No controller to hold the jobs: the credential stays waiting.
            return true;
        }
        auto falha = [&](const SqlQuery &q, const char *local) {
            logSqlDist(q, local);
            return false;
        };
        SqlQuery abertos(m_db);
        if (!abertos.exec(QStringLiteral("SELECT ID_CODIGO_DDE, ID_CODIGO_EQP_DDE FROM DISTRIBUICAO_DISP_EQUIP "
                                         "WHERE ID_CODIGO_DSP_DDE = ? AND CD_STATUS_DDE = 'ATIVO' "
                                         "AND (IC_EXCLUSAO_DDE = 'S' OR IC_INCLUSAO_DDE = 'S') ORDER BY ID_CODIGO_DDE"),
                          {dsp}))
            return falha(abertos, "IUPD15");
        QHash<qlonglong, qlonglong> abertoPorEquip;
        while (abertos.next()) {
            const qlonglong eqp = abertos.value(1).toLongLong();
            if (!abertoPorEquip.contains(eqp))
                abertoPorEquip.insert(eqp, abertos.value(0).toLongLong());
        }
        QVariantList valores;
        QStringList tuplas;
        for (qsizetype i = de; i < ate; ++i) {
            const Par &p = pares[i];
            const qlonglong alvo = m_temBravas ? m_alvoBravas : p.equipamento;
            if (abertoPorEquip.contains(alvo)) {
                const qlonglong dde = abertoPorEquip.value(alvo);
                if (dde == 0)
                    continue; // written a moment ago in this transaction
                emit m_d->listaLogs(QStringLiteral("Atualização -> ") + QString::number(dde));
                SqlQuery up(m_db);
                if (!up.exec(QStringLiteral("UPDATE DISTRIBUICAO_DISP_EQUIP SET CD_SEQ_CARGA_DDE = 0, "
                                            "TS_RECADASTRO_DDE = NOW() + INTERVAL 1 SECOND WHERE ID_CODIGO_DDE = ?"),
                             {dde})) {
                    logDist(QStringLiteral("JuQPo@"), QStringLiteral("Erro atualização ID ") + QString::number(dde)
                                                          + QStringLiteral("  DISTRIBUICAO_DISP_EQUIP!"));
                    return false;
                }
                continue;
            }
            abertoPorEquip.insert(alvo, 0);
            tuplas << QStringLiteral("(?, ?, 'S', ?, 'N', ?, 'ATIVO', 0, NOW(), 0, NOW())");
            valores << dsp << alvo << Db::text(inclusao(p))
                    << Db::text(p.emRota ? QStringLiteral("1") : QStringLiteral("0"));
        }
        if (!tuplas.isEmpty()) {
            SqlQuery ins(m_db);
            if (!ins.exec(QStringLiteral("INSERT INTO DISTRIBUICAO_DISP_EQUIP (ID_CODIGO_DSP_DDE, ID_CODIGO_EQP_DDE, "
                                         "IC_EXCLUSAO_DDE, IC_INCLUSAO_DDE, IC_SEGUNDA_ATUAL_ZK_DDE, IC_EM_ROTA_DDE, "
                                         "CD_STATUS_DDE, CD_SEQ_CARGA_DDE, TS_RECADASTRO_DDE, CD_USU_CAD_DDE, "
                                         "TS_CADASTRO_DDE) VALUES ")
                              + tuplas.join(QStringLiteral(", ")),
                          valores))
                return falha(ins, "KAKFE9");
        }
        SqlQuery marca(m_db);
        if (!marca.exec(QStringLiteral("UPDATE DISPOSITIVOS SET IC_ATUAL_DIST_DSP = 'S', TS_ATUAL_DIST_DSP = NOW() "
                                       "WHERE ID_CODIGO_DSP = ?"),
                        {dsp}))
            return falha(marca, "GWHT05");
        return true;
    }

    // Nothing waits: the active credentials of inactive people leave the equipment.
    bool Verificar_Atualizacoes_Pendentes()
    {
        SqlQuery q(m_db);
        if (!q.exec(QStringLiteral("SELECT DSP.ID_CODIGO_DSP FROM DISPOSITIVOS DSP JOIN PESSOA PES "
                                   "ON PES.ID_CODIGO_PES = DSP.ID_CODIGO_PES_DSP WHERE DSP.CD_STATUS_DSP = 'ATIVO' "
                                   "AND PES.CD_STATUS_PES = 'INATIVO'"))) {
            logSqlDist(q, "HJYT%$");
            return false;
        }
        const QList<QSqlRecord> linhas = q.rows();
        for (const QSqlRecord &r : linhas) {
            const qlonglong dsp = r.value(0).toLongLong();
            Db::begin(m_db);
            SqlQuery fecha(m_db);
            SqlQuery inativa(m_db);
            const bool ok =
                fecha.exec(QStringLiteral("UPDATE DISTRIBUICAO_DISP_EQUIP SET CD_STATUS_DDE = 'INATIVO', "
                                          "IC_EXCLUSAO_DDE = 'C', IC_INCLUSAO_DDE = 'C' WHERE ID_CODIGO_DSP_DDE = ? "
                                          "AND CD_STATUS_DDE = 'ATIVO'"),
                           {dsp})
                && inativa.exec(QStringLiteral("UPDATE DISPOSITIVOS SET CD_STATUS_DSP = 'INATIVO', "
                                               "IC_ATUAL_DIST_DSP = 'N' WHERE ID_CODIGO_DSP = ?"),
                                {dsp})
                && Db::commit(m_db);
            if (!ok) {
                const SqlQuery &qf = fecha.lastError().isEmpty() ? inativa : fecha;
                // The monitor's thread must not wait on a box: the operator sees it as an alert.
                logDist(QStringLiteral("HJYT%C"), QStringLiteral("Erro Sql\r") + qf.sql());
                Db::rollback(m_db);
                return false;
            }
        }
        SqlQuery conta(m_db);
        if (!conta.exec(sqlHaDistribuicaoAtiva())) {
            logSqlDist(conta, "KGYIO9");
            return false;
        }
        if (conta.next() && conta.value(0).toLongLong() > 0)
            emit m_d->mensagem(Json_0004(m_client));
        return true;
    }

    QSqlDatabase m_db;
    QString m_client;
    bool m_temBravas;
    Distribuicao *m_d;
    qlonglong m_alvoBravas = 0;
};

// Lives in the worker thread; owns the worker's connection.
class Trabalhador : public QObject {
public:
    explicit Trabalhador(QString origem) : m_origem(std::move(origem)) {}
    ~Trabalhador() override
    {
        if (!m_nome.isEmpty()) {
            {
                QSqlDatabase db = QSqlDatabase::database(m_nome, false);
                db.close();
            }
            QSqlDatabase::removeDatabase(m_nome);
        }
    }

    QSqlDatabase conexao()
    {
        if (m_nome.isEmpty()) {
            m_nome = QStringLiteral("velmor_distribuicao_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
            QSqlDatabase::cloneDatabase(m_origem, m_nome);
        }
        QSqlDatabase db = QSqlDatabase::database(m_nome, false);
        if (!db.isOpen()) {
            if (Db::abrirUmaVez(db))
                Db::prepareSession(db);
        }
        return db;
    }

private:
    QString m_origem;
    QString m_nome;
};

} // namespace

QString sqlParesPendentes(bool temBravas, qlonglong primeiro, qlonglong ultimo)
{
    return QStringLiteral(
        "SELECT DISTINCT DSP.ID_CODIGO_DSP, EQT.ID_CODIGO_CTL_EQT, EQT.ID_CODIGO_EQT, DSP.CD_STATUS_DSP, "
        "EQP.ID_CODIGO_EQP, "
        "CASE WHEN EXISTS (SELECT 1 FROM EQUIPAMENTO_ROTAS EQR WHERE EQR.ID_CODIGO_ROT_EQR = PES.ID_CODIGO_ROT_PES "
        "AND EQR.ID_CODIGO_EQP_EQR = EQP.ID_CODIGO_EQP AND EQR.CD_STATUS_EQR = 'ATIVO') THEN 'ATIVO' ELSE '' END "
        "AS EM_ROTA "
        "FROM DISPOSITIVOS DSP "
        "JOIN DISPOSITIVO_TIPOS DPT ON DPT.ID_CODIGO_DPT = DSP.ID_CODIGO_DPT_DSP AND DPT.CD_STATUS_DPT = 'ATIVO' "
        "JOIN EQUIPAMENTO_DISPOSITIVO_TIPOS EDT ON EDT.ID_CODIGO_DPT_EDT = DPT.ID_CODIGO_DPT "
        "JOIN EQUIPAMENTO_TIPOS EQT ON EQT.ID_CODIGO_EQT = EDT.ID_CODIGO_EQT_EDT AND EQT.CD_STATUS_EQT = 'ATIVO' %1"
        "JOIN EQUIPAMENTOS EQP ON EQP.ID_CODIGO_EQT_EQP = EQT.ID_CODIGO_EQT AND EQP.CD_STATUS_EQP = 'ATIVO' "
        "AND UPPER(EQP.IC_HABILITADO_EQP) = 'TRUE' "
        "JOIN PESSOA PES ON PES.ID_CODIGO_PES = DSP.ID_CODIGO_PES_DSP "
        "WHERE DSP.IC_ATUAL_DIST_DSP = 'N' AND DSP.ID_CODIGO_DSP BETWEEN %2 AND %3 "
        "ORDER BY DSP.ID_CODIGO_DSP, EQT.ID_CODIGO_CTL_EQT, EQT.ID_CODIGO_EQT, EQP.ID_CODIGO_EQP")
        .arg(temBravas ? QStringLiteral("AND EQT.IC_INTEGRADO_BRAVAS_EQT = 'S' ") : QString())
        .arg(primeiro)
        .arg(ultimo);
}

QString sqlHaDistribuicaoAtiva()
{
    // Whether one row exists, not how many: on millions of jobs a count reads them all.
    return QStringLiteral("SELECT EXISTS (SELECT 1 FROM DISTRIBUICAO_DISP_EQUIP WHERE CD_STATUS_DDE = 'ATIVO')");
}

Distribuicao::Distribuicao(const QString &connectionName, QObject *parent)
    : QObject(parent)
{
    m_thread.setObjectName(QStringLiteral("Distribuicao"));
    m_trabalhador = new Trabalhador(connectionName);
    m_trabalhador->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_trabalhador, &QObject::deleteLater);
    m_thread.start();
}

Distribuicao::~Distribuicao()
{
    m_thread.quit();
    m_thread.wait();
}

void Distribuicao::solicitar(const QString &client)
{
    if (m_emAndamento) {
        m_maisUm = true;
        m_clientPendente = client;
        return;
    }
    iniciar(client);
}

void Distribuicao::iniciar(const QString &client)
{
    m_emAndamento = true;
    auto *trab = static_cast<Trabalhador *>(m_trabalhador);
    const int temBravas = m_temBravas;
    QMetaObject::invokeMethod(
        m_trabalhador,
        [this, trab, client, temBravas] {
            QSqlDatabase db = trab->conexao();
            bool ok = false;
            if (!db.isOpen()) {
                logDist(QStringLiteral("jSwe45"), QStringLiteral("Erro Sql ") + db.lastError().text());
            } else {
                bool bravas = temBravas == 1;
                if (temBravas < 0) {
                    SqlQuery q(db);
                    bravas = q.exec(QStringLiteral(
                                 "SELECT EQP.ID_CODIGO_EQP FROM EQUIPAMENTOS EQP JOIN EQUIPAMENTO_TIPOS EQT "
                                 "ON EQT.ID_CODIGO_EQT = EQP.ID_CODIGO_EQT_EQP WHERE EQT.ID_CODIGO_CTL_EQT = 2 "
                                 "AND EQP.CD_STATUS_EQP = 'ATIVO' AND UPPER(EQP.IC_HABILITADO_EQP) = 'TRUE' LIMIT 1"))
                             && q.next();
                }
                Passe passe(db, client, bravas, this);
                ok = passe.executar();
            }
            QMetaObject::invokeMethod(this, [this, ok] { aoConcluir(ok); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void Distribuicao::aoConcluir(bool ok)
{
    m_emAndamento = false;
    emit passeConcluido(ok);
    if (m_maisUm) {
        m_maisUm = false;
        iniciar(m_clientPendente);
    }
}

} // namespace velmor::regras
