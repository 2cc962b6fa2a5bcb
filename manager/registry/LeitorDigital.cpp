#include "LeitorDigital.h"

#include "Db.h"
#include "Validacao.h"

#include <QDateTime>

namespace velmor {

bool garantirCredencialDigital(const QSqlDatabase &db, int pessoa, int tipo, int usuario, QString *erro);

namespace {
std::unique_ptr<LeitorDigital> &leitorAtual()
{
    static std::unique_ptr<LeitorDigital> l = std::make_unique<SemLeitorDigital>();
    return l;
}
} // namespace

LeitorDigital &leitorDigital() { return *leitorAtual(); }
void setLeitorDigital(std::unique_ptr<LeitorDigital> leitor) { leitorAtual() = std::move(leitor); }

QImage imagemDigital(const QByteArray &buffer, int largura, int altura)
{
    if (largura <= 0 || altura <= 0 || buffer.size() < qsizetype(largura) * altura)
        return {};
    QImage img(reinterpret_cast<const uchar *>(buffer.constData()), largura, altura, largura, QImage::Format_Grayscale8);
    return img.copy();
}

EnrolamentoDigital::Resultado EnrolamentoDigital::passo(int n)
{
    LeitorDigital &l = leitorDigital();
    Resultado r;
    const int inicio = l.iniciar();
    if (inicio != 0) {
        r.vermelho = true;
        r.status = inicio == -2 ? QStringLiteral("ID Bio não localizado!\rVerifique se esta conectado ou tente novamente!")
                                : l.mensagemErro(inicio);
        return r;
    }
    if (n == 10) {
        const int c = l.mesclar(m_modelos[1], m_modelos[2], m_modelos[3], &m_modelos[0]);
        r.ok = c == 0;
        r.vermelho = !r.ok;
        r.status = r.ok ? QStringLiteral("Por favor, aguarde...") : l.mensagemErro(c);
        l.terminar();
        return r;
    }
    QByteArray imagem;
    int largura = 0, altura = 0;
    const int c = l.capturar(&m_modelos[n], &imagem, &largura, &altura, &r.qualidade);
    if (c != 0) {
        r.vermelho = true;
        r.status = c == -6 ? QStringLiteral("Tempo de captura excedido. Tente novamente!") : l.mensagemErro(c);
        l.terminar();
        return r;
    }
    r.imagem = imagemDigital(imagem, largura, altura);
    if (n > 1) {
        int pontos = 0;
        const int m = l.comparar(m_modelos[1], m_modelos[n], &pontos);
        if (m == -11 || (m == 0 && pontos <= 10000)) {
            r.status = QStringLiteral("Digitais não compatíveis. Tente novamente!");
            l.terminar();
            return r;
        }
        if (m != 0) {
            r.vermelho = true;
            r.status = l.mensagemErro(m);
            l.terminar();
            return r;
        }
    }
    r.ok = true;
    r.status = QStringLiteral("Captura %1 concluída!").arg(n);
    l.terminar();
    return r;
}

bool EnrolamentoDigital::gravar(const QSqlDatabase &db, int pessoa, int dedo, bool panico, int usuario, QString *erro)
{
    if (!passo(10).ok) {
        erro->clear();
        return false;
    }
    return armazenar(db, pessoa, dedo, panico, usuario, erro);
}

bool EnrolamentoDigital::armazenar(const QSqlDatabase &db, int pessoa, int dedo, bool panico, int usuario, QString *erro)
{
    const QDateTime agora = QDateTime::currentDateTime();
    const QString sql = QStringLiteral(
        "INSERT INTO BIO_CONTROL_ID (ID_CODIGO_BCI, NR_FINGER_BCI, IC_PANICO_BCI, CD_TEMPLATE_BCI, CD_STATUS_BCI, "
        "IC_ATUAL_DIST_BCI, CD_USU_CAD_BCI, TS_CADASTRO_BCI, CD_USU_ULT_ATU_BCI, TS_ULT_ATU_BCI) "
        "VALUES (?, ?, ?, ?, \"ATIVO\", \"N\", ?, ?, ?, ?)");
    SqlQuery q(db);
    if (!q.exec(sql, {pessoa, dedo, panico ? QStringLiteral("S") : QStringLiteral("N"), m_modelos[0], usuario, agora,
                      usuario, agora})) {
        *erro = sql;
        return false;
    }
    return garantirCredencialDigital(db, pessoa, 5, usuario, erro);
}

bool gravarDigitalHikvision(const QSqlDatabase &db, int pessoa, int dedo, bool panico, const QString &modelo, int usuario,
                            QString *erro)
{
    const QDateTime agora = QDateTime::currentDateTime();
    const QString apagar = QStringLiteral("DELETE FROM BIO_HIKVISION WHERE ID_CODIGO_BHK = ? AND NR_FINGER_BHK = ?");
    const QString inserir = QStringLiteral(
        "INSERT INTO BIO_HIKVISION (ID_CODIGO_BHK, NR_FINGER_BHK, IC_PANICO_BHK, CD_TEMPLATE_BHK, CD_STATUS_BHK, "
        "IC_ATUAL_DIST_BHK, CD_USU_CAD_BHK, TS_CADASTRO_BHK, CD_USU_ULT_ATU_BHK, TS_ULT_ATU_BHK) "
        "VALUES (?, ?, ?, ?, \"ATIVO\", \"N\", ?, ?, ?, ?)");
    // The old template goes only together with the new one's arrival.
    Db::begin(db);
    SqlQuery d(db);
    SqlQuery i(db);
    if (!d.exec(apagar, {pessoa, dedo}))
        *erro = apagar;
    else if (!i.exec(inserir, {pessoa, dedo, panico ? QStringLiteral("S") : QStringLiteral("N"), modelo.toUtf8(), usuario,
                               agora, usuario, agora}))
        *erro = inserir;
    else if (garantirCredencialDigital(db, pessoa, 14, usuario, erro) && Db::commit(db))
        return true;
    Db::rollback(db);
    return false;
}

bool garantirCredencialDigital(const QSqlDatabase &db, int pessoa, int tipo, int usuario, QString *erro)
{
    const QString sqlDsp = QStringLiteral(
        "SELECT COUNT(*) FROM DISPOSITIVOS WHERE ID_CODIGO_PES_DSP = ? AND ID_CODIGO_DPT_DSP = ? AND ID_CODIGO_VEI_DSP = 0");
    SqlQuery d(db);
    if (!d.exec(sqlDsp, {pessoa, tipo}) || !d.next()) {
        *erro = sqlDsp;
        return false;
    }
    if (d.value(0).toInt() > 0)
        return true;
    TdmValidacoes v(db);
    const QString u = QString::number(usuario);
    if (v.Validacao_Cadastrar_DISPOSITIVOS(QString::number(pessoa), QString::number(tipo), QStringLiteral("0"),
                                           QStringLiteral("0"), QStringLiteral("ATIVO"), QStringLiteral("N"), QString(), u,
                                           QStringLiteral("NOW()"), u, QStringLiteral("NOW()")))
        return true;
    *erro = QStringLiteral("INSERT INTO DISPOSITIVOS");
    return false;
}

} // namespace velmor
