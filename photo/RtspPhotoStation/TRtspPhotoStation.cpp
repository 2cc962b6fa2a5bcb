#include "TRtspPhotoStation.h"

#include "Db.h"
#include "Mensagem.h"
#include "RegrasImagem.h"
#include "StationConfig.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaFormat>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace velmor::foto {

namespace {
const QString kFotoBmp = QStringLiteral("FotoPadrao.BMP");
const QString kFotoJpg = QStringLiteral("FotoPadrao.JPG");
const QString kConvertida = QStringLiteral("Convertida.JPG");
} // namespace

TRtspPhotoStation::TRtspPhotoStation(const QString &argumento, const Tempos &tempos, QWidget *parent)
    : QWidget(parent), m_inicio(InicioEstacao::ler(argumento, true)), m_tempos(tempos),
      m_servidor(new ServidorFotos(QStringLiteral("RtspPhotoStation"), tempos.pedido, true, this)),
      m_fonte(new FonteEndereco(this))
{
    setObjectName(QStringLiteral("TRtspPhotoStation"));
    montar();
    m_aoVivo.setSingleShot(true);
    m_aoVivo.setInterval(m_tempos.aoVivo);
    connect(&m_aoVivo, &QTimer::timeout, this, [this] { standBy(true); });

    connect(m_servidor, &ServidorFotos::registro, this, &TRtspPhotoStation::registrarSocket);
    connect(m_servidor, &ServidorFotos::linhaLog, this, &TRtspPhotoStation::registrar);
    connect(m_servidor, &ServidorFotos::estado, this, [this](const QString &texto, bool ligado) {
        m_estadoServidor->setText(texto);
        registrarSocket(texto);
        m_rotuloServidor->setText(ligado ? QStringLiteral("Socket Server Ligado") : QStringLiteral("Socket Server Desligado"));
        m_btnServidor->setText(ligado ? QStringLiteral("Servidor Desconectar") : QStringLiteral("Servidor Conectar"));
        if (!ligado)
            m_clientes->setText(QStringLiteral("00"));
    });
    connect(m_servidor, &ServidorFotos::clientesMudaram, this,
            [this](int n) { m_clientes->setText(QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'))); });
    connect(m_servidor, &ServidorFotos::pedido, this, &TRtspPhotoStation::aoPedido);
    connect(m_servidor, &ServidorFotos::tempoEsgotado, this, [this] { standBy(true); });

    connect(m_fonte, &FonteQuadros::estado, this, &TRtspPhotoStation::status);
    connect(m_fonte, &FonteQuadros::falha, this, [this](const QString &t) { registrar(QStringLiteral("Erro câmera: ") + t); });
    connect(m_fonte, &FonteQuadros::novoQuadro, this, [this] {
        // The live view needs no more than about 15 pictures a second.
        if (m_ultimaPrevia.isValid() && m_ultimaPrevia.elapsed() < 66)
            return;
        m_ultimaPrevia.start();
        const QImage q = m_fonte->imagemAtual();
        m_video->setPixmap(QPixmap::fromImage(q.scaled(m_video->size(), Qt::KeepAspectRatio)));
    });
}

TRtspPhotoStation::~TRtspPhotoStation() { encerrar(); }

void TRtspPhotoStation::montar()
{
    setWindowTitle(kCaption);
    auto *raiz = new QVBoxLayout(this);
    m_paginas = new QTabWidget(this);
    raiz->addWidget(m_paginas);

    // Page "Cameras": list, live view with the result panel over it, buttons.
    auto *cameras = new QWidget(m_paginas);
    auto *lc = new QVBoxLayout(cameras);
    auto *topo = new QHBoxLayout;
    m_cameras = new QComboBox(cameras);
    m_cameras->setObjectName(QStringLiteral("cbCameras"));
    m_btnAtivar = new QPushButton(QStringLiteral("Ativar Camera"), cameras);
    m_espera = new QLabel(QStringLiteral("Stand By"), cameras);
    m_espera->setObjectName(QStringLiteral("pnStandBy"));
    topo->addWidget(m_cameras, 1);
    topo->addWidget(m_btnAtivar);
    topo->addWidget(m_espera);
    lc->addLayout(topo);
    m_video = new QLabel(cameras);
    m_video->setObjectName(QStringLiteral("VideoView"));
    m_video->setMinimumSize(432, 458);
    m_video->setAlignment(Qt::AlignCenter);
    m_video->setStyleSheet(QStringLiteral("background: black"));
    lc->addWidget(m_video, 1);
    m_painelResultado = new QFrame(m_video);
    m_painelResultado->setObjectName(QStringLiteral("pnResultado"));
    m_painelResultado->setGeometry(35, 8, 362, 442);
    m_painelResultado->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_painelResultado->setLineWidth(3);
    m_resultado = new QLabel(m_painelResultado);
    m_resultado->setGeometry(6, 6, kCaixaRtsp.width(), kCaixaRtsp.height());
    m_resultado->setScaledContents(true);
    m_painelResultado->hide();
    auto *baixo = new QHBoxLayout;
    m_btnFoto = new QPushButton(QStringLiteral("Tirar Foto"), cameras);
    m_btnAoVivo = new QPushButton(QStringLiteral("Ao Vivo"), cameras);
    m_status = new QLabel(cameras);
    m_contador = new QLabel(QStringLiteral("Fotos : 0"), cameras);
    baixo->addWidget(m_btnFoto);
    baixo->addWidget(m_btnAoVivo);
    baixo->addWidget(m_status, 1);
    baixo->addWidget(m_contador);
    lc->addLayout(baixo);
    m_paginas->addTab(cameras, QStringLiteral("Cameras"));

    // Settings page: folders, socket and log.
    auto *config = new QWidget(m_paginas);
    auto *g = new QGridLayout(config);
    m_pastaPes = new QLabel(config);
    m_pastaVis = new QLabel(config);
    m_dirApp = new QLabel(config);
    m_compactada = new QLabel(config);
    m_btnServidor = new QPushButton(QStringLiteral("Servidor Conectar"), config);
    m_rotuloServidor = new QLabel(QStringLiteral("Socket Server Desligado"), config);
    m_estadoServidor = new QLabel(config);
    m_clientes = new QLabel(QStringLiteral("00"), config);
    m_memo = new QPlainTextEdit(config);
    m_memo->setReadOnly(true);
    int l = 0;
    g->addWidget(new QLabel(QStringLiteral("Fotos Pessoas :"), config), l, 0);
    g->addWidget(m_pastaPes, l++, 1);
    g->addWidget(new QLabel(QStringLiteral("Fotos Visitantes :"), config), l, 0);
    g->addWidget(m_pastaVis, l++, 1);
    g->addWidget(new QLabel(QStringLiteral("Aplicativo :"), config), l, 0);
    g->addWidget(m_dirApp, l++, 1);
    g->addWidget(m_compactada, l++, 0, 1, 2);
    g->addWidget(m_btnServidor, l, 0);
    g->addWidget(m_rotuloServidor, l++, 1);
    g->addWidget(m_estadoServidor, l, 0);
    g->addWidget(m_clientes, l++, 1);
    g->addWidget(m_memo, l, 0, 1, 2);
    m_paginas->addTab(config, QStringLiteral("Configurações"));
    m_paginas->setCurrentIndex(0);

    connect(m_btnAtivar, &QPushButton::clicked, this, [this] {
        conectarCamera();
        m_painelResultado->hide();
        standBy(true);
    });
    connect(m_btnFoto, &QPushButton::clicked, this, &TRtspPhotoStation::tirarFoto);
    connect(m_btnAoVivo, &QPushButton::clicked, m_painelResultado, &QWidget::hide);
    connect(m_btnServidor, &QPushButton::clicked, this, [this] {
        if (m_servidor->aberto())
            m_servidor->fechar();
        else
            m_servidor->abrir(quint16(m_inicio.porta_server.toUInt()));
    });
}

bool TRtspPhotoStation::iniciar()
{
    centralizarNoMonitor(this, m_inicio.mon_principal);
    // H.264 cameras need the media framework's decoder (GStreamer's libav plugin).
    if (!QMediaFormat().supportedVideoCodecs(QMediaFormat::Decode).contains(QMediaFormat::VideoCodec::H264))
        ShowMessage(QStringLiteral("FFmpeg não encontrado dll necessária para video H.264 and RTSP)"));

    const FonteDados fonte = lerConexao(m_inicio.connectionstr);
    m_db = odbcConnection(QStringLiteral("RtspPhotoStation"));
    configureOdbc(m_db, fonte.dataSource, fonte.usuario);
    if (!openConnection(m_db)) {
        ShowMessage(mensagemFalhaConexao(FalhaConexao::Conect, m_inicio.connectionstr));
        return false;
    }

    m_pastaPes->setText(m_inicio.foto_pes);
    m_pastaVis->setText(m_inicio.foto_vis);
    m_dirApp->setText(m_inicio.dir_app);
    m_compactada->setText(QStringLiteral("Compactada : ") + m_inicio.compactada);
    for (const QString &l : m_inicio.linhasLog(false))
        registrar(l);
    if (!m_inicio.dirtemp.isEmpty())
        QDir().mkpath(m_inicio.dirtemp);
    m_servidor->abrir(quint16(m_inicio.porta_server.toUInt()));

    // The cameras in use; the camera list screen deletes a camera by its status.
    SqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT DS_LOCAL_RTS, DS_RTSP_CONNECT_RTS FROM RTSPPHOTOSTATION "
                               "WHERE CD_STATUS_RTS = 'ATIVO' ORDER BY CD_CAMERA_RTS LIMIT %1")
                    .arg(kMaxCameras))) {
        q.logFailure(QStringLiteral("RtspPhotoStation"), QStringLiteral("Cameras"));
        return false;
    }
    while (q.next()) {
        m_cameras->addItem(q.text(0));
        m_enderecos << q.text(1);
    }
    if (m_enderecos.isEmpty())
        return false;
    m_cameras->setCurrentIndex(0);
    if (m_enderecos.size() == 1) {
        conectarCamera();
        estacionar(this);
    }
    return true;
}

void TRtspPhotoStation::conectarCamera()
{
    status(QStringLiteral("Parando Serviço..."));
    m_fonte->parar();
    const QString endereco = m_enderecos.value(m_cameras->currentIndex()).trimmed();
    if (endereco.isEmpty())
        return;
    status(QStringLiteral("Conectando..."));
    registrar(QStringLiteral("Conectando ") + enderecoSemSenha(endereco));
    m_fonte->setEndereco(QUrl(endereco));
    m_fonte->iniciar();
}

void TRtspPhotoStation::aoPedido(const PedidoFoto &p)
{
    m_espera->setText(p.tp_foto);
    registrar(p.texto);
    m_aoVivo.stop();
    centralizarNoMonitor(this, p.mon_principal);
    m_painelResultado->hide();
    m_paginas->setCurrentIndex(0);
    raise();
    activateWindow();
}

void TRtspPhotoStation::tirarFoto()
{
    if (!m_fonte->ativa()) {
        ShowMessage(QStringLiteral("Camera não esta ativa!"));
    } else if (m_servidor->pendente().vazio()) {
        ShowMessage(QStringLiteral("Clique no botão para solicitar a foto desejada!"));
    } else {
        const PedidoFoto p = m_servidor->pendente();
        // The still stays in view until the live timer or "Ao Vivo".
        if (guardar(p)) {
            standBy(false);
            return;
        }
    }
    standBy(true);
}

bool TRtspPhotoStation::guardar(const PedidoFoto &p)
{
    m_aoVivo.stop();
    m_painelResultado->hide();
    const QImage still = m_fonte->imagemAtual();
    const QString bmp = m_inicio.dirtemp + kFotoBmp;
    const QString jpg = m_inicio.dirtemp + kFotoJpg;
    const QString convertida = m_inicio.dirtemp + kConvertida;
    for (const QString &f : {bmp, jpg, convertida, m_inicio.foto_vis + QStringLiteral("VISITA.jpg")})
        QFile::remove(f);
    status(QStringLiteral("Resolução encontrada RTSP %1 x %2").arg(still.width()).arg(still.height()));
    if (still.isNull() || !still.save(bmp, "BMP")) {
        registrar(QStringLiteral("Erro ao gravar ") + bmp);
        return false;
    }
    m_resultado->setPixmap(QPixmap::fromImage(still));
    m_painelResultado->show();
    if (!gravarJpeg(still, jpg, kQualidadeBmpParaJpeg))
        registrar(QStringLiteral("Erro ao gravar ") + jpg);
    QString trabalho = jpg;
    if (m_inicio.compactada == QLatin1String("S")) {
        trabalho = convertida;
        const QImage lida = lerJpeg(jpg);
        if (lida.isNull() || !gravarJpeg(ajustarRetrato(lida, kCaixaRtsp), convertida))
            ShowMessage(QStringLiteral("Erro ao carregar imagem"));
        else
            m_resultado->setPixmap(QPixmap(convertida));
    }
    if (!m_servidor->entregar(m_inicio, p, TipoEstacao::Rtsp, trabalho))
        return false;
    ++m_fotos;
    m_contador->setText(QStringLiteral("Fotos : %1").arg(m_fotos));
    m_aoVivo.start();
    return true;
}

void TRtspPhotoStation::standBy(bool esconderResultado)
{
    m_servidor->descartarPedido();
    if (esconderResultado)
        m_painelResultado->hide();
    estacionar(this, m_inicio.mon_principal.toInt());
    m_espera->setText(QStringLiteral("Stand By"));
}

void TRtspPhotoStation::registrar(const QString &texto)
{
    m_memo->setPlainText(m_log.adicionar(texto).join(QLatin1Char('\n')));
}

void TRtspPhotoStation::registrarSocket(const QString &texto)
{
    registrar(QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")) + QStringLiteral("::") + texto);
}

void TRtspPhotoStation::status(const QString &texto)
{
    m_status->setText(texto);
}

QStringList TRtspPhotoStation::log() const { return m_log.linhas(); }

void TRtspPhotoStation::encerrar()
{
    if (m_encerrado)
        return;
    m_encerrado = true;
    status(QStringLiteral("Parando Serviço..."));
    m_fonte->parar();
    m_servidor->fechar();
}

void TRtspPhotoStation::closeEvent(QCloseEvent *e)
{
    encerrar();
    e->accept();
}

} // namespace velmor::foto
