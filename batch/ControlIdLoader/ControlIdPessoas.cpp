#include "ControlIdPessoas.h"

#include "ControlIdSession.h"
#include "Conversions.h"
#include "Db.h"
#include "Funcoes.h"
#include "GravaLog.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace velmor::controlid {

static const QDate kInicioPadrao(2000, 1, 1);
static const QDate kFimMaximo(2035, 12, 31);

ControlIdPessoas::ControlIdPessoas(const QSqlDatabase &db, const QString &programa, Status status)
    : m_db(db), m_programa(programa), m_status(std::move(status))
{
}

void ControlIdPessoas::log(const QString &local, const QString &texto, bool arquivo)
{
    Grava_Log(m_programa, cm_N_Alerta_verm, local, cm_G_Modo_Arq_A_F, arquivo ? cm_S_GravaLog : cm_N_GravaLog,
              cm_S_Exibe_Mens, cm_N_2min_Mens, texto, cm_N_envia_email, AppLog::habMensagens());
}

// ---- Pure parts ---------------------------------------------------------------------------

QString ControlIdPessoas::senhaTeclado(const QString &cdSenha)
{
    const QString digitos = SoNumero(cdSenha);
    bool ok = false;
    const qint32 n = digitos.toInt(&ok);
    return ok && n > 0 ? QString::number(n) : QString();
}

qint64 ControlIdPessoas::valorCartao(const QString &textoCartao)
{
    if (textoCartao.size() != 8)
        return 0;
    return wiegandToCard(textoCartao.left(3) + QLatin1Char(',') + textoCartao.right(5));
}

qint64 ControlIdPessoas::valorTag(const QString &codigo)
{
    QString wieg;
    if (codigo.size() == 6)
        wieg = Hex2Wieg(QStringLiteral("0") + codigo);
    else if (codigo.size() == 8)
        wieg = codigo;
    return valorCartao(wieg);
}

qint64 ControlIdPessoas::inicioValidade(const QDateTime &de)
{
    const QDate d = de.isValid() ? de.date() : kInicioPadrao;
    return DateTimeToUnixBr(QTime(0, 0), d);
}

qint64 ControlIdPessoas::fimValidade(const QDateTime &ate)
{
    QDate d = ate.isValid() ? ate.date() : kFimMaximo;
    if (d > kFimMaximo)
        d = kFimMaximo;
    return DateTimeToUnixBr(QTime(23, 59, 0), d);
}

// ---- Lookups ------------------------------------------------------------------------------

bool ControlIdPessoas::Verificar_EXISTE_Dispositivo(qint64 pessoa, int tipo, const QString &local)
{
    SqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM DISPOSITIVOS D JOIN DISPOSITIVO_TIPOS T ON T.ID_CODIGO_DPT = "
                               "D.ID_CODIGO_DPT_DSP WHERE D.ID_CODIGO_PES_DSP = ? AND D.ID_CODIGO_DPT_DSP = ? "
                               "AND D.CD_STATUS_DSP = 'ATIVO' AND T.CD_STATUS_DPT = 'ATIVO'"),
                {pessoa, tipo})) {
        q.logFailure(m_programa, local, cm_N_Alerta_verm);
        return false;
    }
    return q.next() && q.value(0).toLongLong() > 0;
}

bool ControlIdPessoas::Verificar_EXISTE_Digitais(qint64 pessoa)
{
    SqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM BIO_CONTROL_ID WHERE ID_CODIGO_BCI = ? AND CD_STATUS_BCI = 'ATIVO'"),
                {pessoa})) {
        q.logFailure(m_programa, QStringLiteral("DGUO(*"), cm_N_Alerta_verm);
        return false;
    }
    return q.next() && q.value(0).toLongLong() > 0;
}

QString ControlIdPessoas::arquivoFoto(const Terminal &t, qint64 pessoa)
{
    return t.pastaFotos + QString::number(pessoa) + QStringLiteral(".jpg");
}

QString ControlIdPessoas::arquivoBase64(const Terminal &t, qint64 pessoa)
{
    return t.pastaFotos + QStringLiteral("Base64/") + QString::number(pessoa) + QLatin1Char('_') + QString::number(t.id)
        + QStringLiteral(".b64");
}

int ControlIdPessoas::Carregar_Pessoa(qint64 pessoa, const Terminal &t)
{
    SqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT P.ID_CODIGO_PES, P.NM_PESSOA_PES, P.CD_SENHA_PES, P.ID_CODIGO_GRH_PES, "
                               "P.DT_VALIDADE_DE_PES, P.DT_VALIDADE_ATE_PES, P.DT_VALIDADE_MISC_PES, U.CD_UNIDADE1_UNI, "
                               "U.CD_UNIDADE2_UNI, U.CD_UNIDADE3_UNI FROM PESSOA P JOIN UNIDADES U ON U.ID_CODIGO_UNI = "
                               "P.ID_CODIGO_UNI_PES AND U.CD_STATUS_UNI = 'ATIVO' WHERE P.ID_CODIGO_PES = ?"),
                {pessoa}))
        return 0;
    const int linhas = q.countRows();
    if (linhas == 0 || !q.next())
        return 0;
    m_id = q.value(0).toLongLong();
    m_nome = q.text(1);
    m_senha = q.text(2);
    m_grupo = q.value(3).toLongLong();
    m_de = q.value(4).toDateTime();
    m_ate = q.value(5).toDateTime();
    m_unidade1 = q.text(7);
    m_unidade2 = q.text(8);
    m_faceAtiva = false;

    bool carregar = false;
    switch (t.tipo) {
    case 8:
    case 21:
        m_faceAtiva = Verificar_EXISTE_Dispositivo(pessoa, 2, QStringLiteral("Nhwer4"));
        carregar = (m_faceAtiva && QFile::exists(arquivoFoto(t, pessoa))) || Verificar_EXISTE_Dispositivo(pessoa, 3);
        break;
    case 9:
        carregar = Verificar_EXISTE_Digitais(pessoa) || Verificar_EXISTE_Dispositivo(pessoa, 3);
        break;
    case 10:
        carregar = Verificar_EXISTE_Dispositivo(pessoa, 6);
        break;
    case 11:
        carregar = Verificar_EXISTE_Dispositivo(pessoa, 3);
        break;
    default:
        log(QStringLiteral("lkcfr$"),
            QStringLiteral("Tipo de Equipamento ") + QString::number(t.tipo) + QStringLiteral(" Control-ID não Identificado!"),
            true);
        carregar = true;
        break;
    }
    return carregar ? linhas : 0;
}

QString ControlIdPessoas::Pegar_cartao(qint64 pessoa, const Terminal &t)
{
    if (t.virtualAutom == QLatin1String("S"))
        return TamCampo(QString::number(pessoa), QStringLiteral("NUMBER"), 8);
    SqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT D.CD_DISPOSITIVO_DSP FROM DISPOSITIVOS D JOIN DISPOSITIVO_TIPOS T ON "
                               "T.ID_CODIGO_DPT = D.ID_CODIGO_DPT_DSP WHERE D.ID_CODIGO_PES_DSP = ? AND D.CD_STATUS_DSP = "
                               "'ATIVO' AND T.CD_CTRL_CONTROLID_DPT = '2' ORDER BY D.ID_CODIGO_DSP"),
                {pessoa})) {
        q.logFailure(m_programa, QStringLiteral("mF3@1q"), cm_N_Alerta_verm);
        return QStringLiteral("00000000");
    }
    return q.next() ? q.text(0).trimmed() : QStringLiteral("00000000");
}

QStringList ControlIdPessoas::Pegar_TagPassivo(qint64 pessoa, bool *ok)
{
    SqlQuery q(m_db);
    if (ok)
        *ok = true;
    if (!q.exec(QStringLiteral("SELECT D.CD_DISPOSITIVO_DSP FROM DISPOSITIVOS D JOIN DISPOSITIVO_TIPOS T ON "
                               "T.ID_CODIGO_DPT = D.ID_CODIGO_DPT_DSP WHERE D.ID_CODIGO_PES_DSP = ? AND D.CD_STATUS_DSP = "
                               "'ATIVO' AND T.CD_CTRL_CONTROLID_DPT = '5' ORDER BY D.ID_CODIGO_DSP"),
                {pessoa})) {
        q.logFailure(m_programa, QStringLiteral("GFRY54"), cm_N_Alerta_verm);
        if (ok)
            *ok = false;
        return {};
    }
    QStringList out;
    while (q.next() && out.size() < 10)
        out.append(q.text(0).trimmed());
    return out;
}

QList<LinhaCad::Dedo> ControlIdPessoas::Pegar_Templates(qint64 pessoa)
{
    QList<LinhaCad::Dedo> dedos(10);
    if (!Verificar_EXISTE_Dispositivo(pessoa, 5, QStringLiteral("rhri84")))
        return {};
    SqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT NR_FINGER_BCI, IC_PANICO_BCI, CD_TEMPLATE_BCI FROM BIO_CONTROL_ID "
                               "WHERE ID_CODIGO_BCI = ? ORDER BY NR_FINGER_BCI"),
                {pessoa})) {
        q.logFailure(m_programa, QStringLiteral("rtki84"), cm_N_Alerta_verm);
        return {};
    }
    while (q.next()) {
        const int dedo = q.value(0).toInt();
        if (dedo < 1 || dedo > 10)
            continue;
        dedos[dedo - 1].panico = q.text(1);
        dedos[dedo - 1].modelo = QString::fromUtf8(q.value(2).toByteArray()).trimmed();
    }
    QList<LinhaCad::Dedo> out;
    for (const LinhaCad::Dedo &d : dedos)
        if (!d.panico.isEmpty())
            out.append(d);
    return out;
}

bool ControlIdPessoas::GerarFotoParaBase64(const Terminal &t, qint64 pessoa)
{
    QFile foto(arquivoFoto(t, pessoa));
    bool ok = foto.open(QIODevice::ReadOnly);
    if (ok) {
        const QByteArray b64 = foto.readAll().toBase64();
        QDir().mkpath(t.pastaFotos + QStringLiteral("Base64"));
        QSaveFile copia(arquivoBase64(t, pessoa));
        ok = copia.open(QIODevice::WriteOnly) && copia.write(b64) == b64.size() && copia.commit();
    }
    if (!ok) {
        // Nobody watches a loader: the failure is logged and the person goes without a face.
        Grava_Log(m_programa, cm_S_Alerta_verm, QStringLiteral("B64fot"), cm_G_Modo_Arq_A_F, cm_S_GravaLog, cm_S_Exibe_Mens,
                  cm_N_2min_Mens,
                  QStringLiteral("Não foi possível gerar a Base64 da pessoa ") + QString::number(pessoa) + QLatin1Char('!'),
                  cm_N_envia_email, AppLog::habMensagens());
        QDir().mkpath(t.pastaFotos + QStringLiteral("Base64"));
    }
    return ok;
}

LinhaCad ControlIdPessoas::Carregar_Grade_Pessoas(const Terminal &t)
{
    LinhaCad l;
    const qint64 p = m_id;
    bool temFoto = false;
    if (t.face() && m_faceAtiva) {
        QFile::remove(arquivoBase64(t, p));
        if (QFile::exists(arquivoFoto(t, p)))
            temFoto = GerarFotoParaBase64(t, p);
    }
    l.id = p;
    l.registro = m_unidade2 + QLatin1Char(' ') + m_unidade1;
    l.nome = m_nome;
    l.senha = senhaTeclado(m_senha);
    l.cartao = valorCartao(Pegar_cartao(p, t));
    if (t.digitais()) {
        l.dedos = Pegar_Templates(p);
        auxCountTempl += int(l.dedos.size());
    }
    l.inicio = inicioValidade(m_de);
    l.fim = fimValidade(m_ate);
    l.grupo = t.horarioLivre == QLatin1String("S") ? 1 : m_grupo;
    if (t.tipo == 10) {
        for (const QString &c : Pegar_TagPassivo(p)) {
            const qint64 v = valorTag(c);
            if (v != 0)
                l.tags.append(v);
        }
    }
    if (t.face() && temFoto) {
        QFile f(arquivoBase64(t, p));
        if (f.open(QIODevice::ReadOnly))
            l.face = f.readAll().trimmed();
    }
    return l;
}

LinhaCad ControlIdPessoas::linhaAdministrador(qint64 id, const QString &senha)
{
    LinhaCad l;
    l.id = id;
    l.registro = QString::number(id);
    l.nome = QStringLiteral("Administrador");
    l.senha = senha;
    l.inicio = 0;
    l.fim = 0;
    l.grupo = 1;
    l.administrador = true;
    return l;
}

} // namespace velmor::controlid
