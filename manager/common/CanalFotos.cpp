#include "CanalFotos.h"

#include "BusClient.h"
#include "Json.h"
#include "Mensagem.h"
#include "Paths.h"
#include "JanelaPorTitulo.h"
#include "LigacaoMonitor.h"
#include "VelmorMain.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>

namespace velmor {

namespace {
// A program that outlives the screen, with an argument list and none of our open outputs.
bool iniciarSolto(const QString &programa, const QStringList &argumentos)
{
    QProcess p;
    p.setProgram(programa);
    p.setArguments(argumentos);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    return p.startDetached();
}
} // namespace

namespace EstacaoFoto {

QString programa(const QString &caption)
{
    return installPath(caption == kRtsp ? QStringLiteral("RtspPhotoStation") : QStringLiteral("WebcamPhotoStation"));
}

QString mensagemInicio()
{
    auto p = [](const char *c) { return parametro(QString::fromLatin1(c)); };
    const QString conexao = VelmorForm() ? VelmorForm()->conexaoTexto() : QString();
    return Json_0019(VelmorMain::auxEstacao, conexao, velmorHome() + QLatin1Char('/'), p("CD_IP_SERVIDOR_PAR"),
                     p("CD_PORTA_FOTOS_PAR"), p("DS_DIR_FOTOS_PES_PAR"), p("DS_DIR_FOTOS_VIS_PAR"), p("DS_DIR_FOTOS_VEI_PAR"),
                     p("DS_DIR_FOTOS_ENC_PAR"), p("IC_COMPACTA_IMG_PAR"), p("DS_DIR_TEMPORARIO_PAR"), QStringLiteral("0"));
}

bool rodando(const QString &caption) { return processoDaJanela(caption) > 0; }

bool iniciar(const QString &caption)
{
    if (rodando(caption))
        return true;
    const QString exe = programa(caption);
    if (!QFileInfo::exists(exe)) {
        ShowMessage(QStringLiteral("Não foi localizado o arquivo ") + velmorHome() + QLatin1Char('/')
                    + QFileInfo(exe).fileName() + QStringLiteral("!"));
        return false;
    }
    // Json_0019 already writes the command-line form ("#" for every quote).
    return iniciarSolto(exe, {mensagemInicio()});
}

bool converterImagem(const QString &arquivo, const QString &pastaDestino, const QString &id)
{
    const QString exe = installPath(QStringLiteral("ImageConverter"));
    if (!QFileInfo::exists(exe)) {
        ShowMessage(QStringLiteral("Conversor de Imagens não localizado em ") + velmorHome()
                    + QStringLiteral("/ImageConverter"));
        return false;
    }
    return iniciarSolto(exe, {arquivo, pastaDestino, id});
}

} // namespace EstacaoFoto

CanalFotos::CanalFotos(QWidget *janela, const QString &programa, int intervaloMs) : QObject(janela)
{
    m_rotulo = new QLabel(QStringLiteral("Conexão Foto"), janela);
    m_bus = new BusClient(programa, this, intervaloMs);
    m_lampada = new LampadaBus(janela, m_bus, QStringLiteral("shpConexaoFoto"), LampadaBus::Cor::Inicial);
    m_bus->setKeepAlive(5000, 2000);
    m_bus->setAddressProvider([this](QString &host, quint16 &port) {
        if (MainWindowServices *f = VelmorForm())
            f->Parametros();
        // The station listens on this computer only.
        host = QStringLiteral("127.0.0.1");
        port = quint16(parametro(QStringLiteral("CD_PORTA_FOTOS_PAR")).toUInt());
        m_rotulo->setText(QStringLiteral("Conexão Foto : %1").arg(port));
        return port != 0;
    });
    connect(m_bus, &BusClient::messageReceived, this, [this](const QString &texto) {
        const CamposJson c(texto);
        if (c.valor(QStringLiteral("json")) != QLatin1String("0021"))
            return;
        const QString id = c.valor(QStringLiteral("id_pessoa"));
        const QString tipo = c.valor(QStringLiteral("tp_foto"));
        // The id becomes a file name: digits only, or the photo of a visit not yet written.
        static const QRegularExpression digitos(QStringLiteral("^[0-9]+$"));
        const bool visitaNova = id == QLatin1String("VISITA") && tipo == QLatin1String("VISITA");
        if (!visitaNova && !digitos.match(id).hasMatch())
            return;
        emit fotoPronta(id, tipo);
    });
}

QFrame *CanalFotos::lampada() const { return m_lampada->frame(); }

void CanalFotos::conectar() { m_bus->start(true); }

void CanalFotos::usarEstacao(const QString &caption, int fecharMs, int iniciarMs, const std::function<void()> &pedir)
{
    // One kind of station at a time: the other is asked to close first.
    const QString outra = caption == EstacaoFoto::kWebcam ? EstacaoFoto::kRtsp : EstacaoFoto::kWebcam;
    const bool fechou = fecharJanela(outra);
    QTimer::singleShot(fechou ? fecharMs : 0, this, [this, caption, iniciarMs, pedir] {
        if (!EstacaoFoto::rodando(caption)) {
            if (MainWindowServices *f = VelmorForm())
                f->Parametros();
            if (EstacaoFoto::iniciar(caption))
                QTimer::singleShot(iniciarMs, this, [this] {
                    if (!conectado())
                        conectar();
                });
            return;
        }
        if (!conectado()) {
            conectar();
            return;
        }
        pedir();
    });
}
bool CanalFotos::conectado() const { return m_bus->isConnected(); }

bool CanalFotos::pedirFoto(const QString &id, const QString &tpFoto)
{
    QWidget *w = qobject_cast<QWidget *>(parent());
    QWidget *principal = w ? w->window() : nullptr;
    const QPoint pos = principal ? principal->pos() : QPoint();
    return m_bus->send(Json_0020(VelmorMain::auxEstacao, id, tpFoto,
                                 QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                                 QString::number(pos.x() + 25), QString::number(pos.y() + 100), QStringLiteral("0")));
}

} // namespace velmor
