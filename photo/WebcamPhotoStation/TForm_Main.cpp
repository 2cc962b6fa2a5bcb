#include "TForm_Main.h"

#include "ControlesV4l2.h"
#include "IniText.h"
#include "Mensagem.h"
#include "Paths.h"
#include "RegrasWebcam.h"
#include "StationConfig.h"

#include <QApplication>
#include <QCheckBox>
#include <QSlider>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

#include <cmath>

namespace velmor::foto {

namespace {
const QString kIni = QStringLiteral("ConfigWebcamHik.ini");
const QString kSecao = QStringLiteral("ConfigWebcamHik");
const QString kFotografiaJpg = QStringLiteral("FOTOGRAFIA.jpg");
const QString kFotografiaBmp = QStringLiteral("FOTOGRAFIA.bmp");
const QString kFacial = QStringLiteral("Facial.jpg");

QString iniWebcam() { return QDir(programDir()).filePath(kIni); }

// The surveillance stamp: the moment and a small clock face at the bottom-left.
QImage carimboVigilancia(const QImage &quadro, const QDateTime &agora)
{
    QImage c = carimbarDataHora(quadro, agora);
    QPainter p(&c);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2));
    const QPointF centro(c.width() - 24, c.height() - 24);
    p.drawEllipse(centro, 18, 18);
    const QTime t = agora.time();
    auto ponteiro = [&](double fracao, double tamanho) {
        const double a = fracao * 2 * M_PI - M_PI / 2;
        p.drawLine(centro, centro + QPointF(std::cos(a) * tamanho, std::sin(a) * tamanho));
    };
    ponteiro((t.hour() % 12 + t.minute() / 60.0) / 12.0, 9);
    ponteiro(t.minute() / 60.0, 15);
    return c;
}
} // namespace

TForm_Main::TForm_Main(const QString &argumento, const Tempos &tempos, QWidget *parent)
    : QWidget(parent), m_inicio(InicioEstacao::ler(argumento, false)), m_tempos(tempos),
      m_servidor(new ServidorFotos(QStringLiteral("WebcamPhotoStation"), tempos.pedido, false, this))
{
    setObjectName(QStringLiteral("Form_Main"));
    montar();
    m_iniciarVideo.setSingleShot(true);
    m_iniciarVideo.setInterval(m_tempos.iniciarVideo);
    connect(&m_iniciarVideo, &QTimer::timeout, this, &TForm_Main::iniciarVideo);
    m_resolucao.setSingleShot(true);
    m_resolucao.setInterval(m_tempos.resolucao);
    connect(&m_resolucao, &QTimer::timeout, this, &TForm_Main::verificarResolucao);

    connect(m_servidor, &ServidorFotos::registro, this, [this](const QString &t) {
        registrar(QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")) + QStringLiteral("::") + t);
    });
    connect(m_servidor, &ServidorFotos::linhaLog, this, &TForm_Main::registrar);
    connect(m_servidor, &ServidorFotos::pedido, this, &TForm_Main::aoPedido);
    connect(m_servidor, &ServidorFotos::tempoEsgotado, this, [this] { estacionar(this); });
}

TForm_Main::~TForm_Main() { encerrar(); }

void TForm_Main::montar()
{
    setWindowTitle(kCaption);
    auto *raiz = new QVBoxLayout(this);
    auto *topo = new QHBoxLayout;
    m_cameras = new QComboBox(this);
    m_cameras->setObjectName(QStringLiteral("cbCameras"));
    m_nomeCamera = new QLineEdit(this);
    m_nomeCamera->setObjectName(QStringLiteral("edtCamera"));
    m_btnIniciar = new QPushButton(QStringLiteral("Iniciar"), this);
    m_btnPausar = new QPushButton(QStringLiteral("Pausar"), this);
    m_btnParar = new QPushButton(QStringLiteral("Parar"), this);
    m_tamanhos = new QComboBox(this);
    m_modos = new QComboBox(this);
    m_modos->addItems(nomesModos());
    for (QWidget *w : std::initializer_list<QWidget *>{m_cameras, m_btnIniciar, m_btnPausar, m_btnParar, m_tamanhos, m_modos})
        topo->addWidget(w);
    raiz->addLayout(topo);

    auto *meio = new QHBoxLayout;
    m_previa = new QLabel(this);
    m_previa->setObjectName(QStringLiteral("Preview"));
    m_previa->setFixedSize(640, 480);
    m_previa->setAlignment(Qt::AlignCenter);
    m_previa->setStyleSheet(QStringLiteral("background: black"));
    m_recorte = new QLabel(this);
    m_recorte->setObjectName(QStringLiteral("Crop"));
    m_recorte->setFixedSize(kRetrato);
    m_recorte->hide();
    meio->addWidget(m_previa);
    meio->addWidget(m_recorte);
    raiz->addLayout(meio);

    auto *baixo = new QHBoxLayout;
    m_btnFoto = new QPushButton(QStringLiteral("Foto"), this);
    m_btnTirar = new QPushButton(QStringLiteral("Tirar Foto"), this);
    m_btnAoVivo = new QPushButton(QStringLiteral("Exibir Camera ao Vivo"), this);
    m_btnFixar = new QPushButton(QStringLiteral("Fixar"), this);
    m_btnConfig = new QPushButton(QStringLiteral("Configurações"), this);
    m_btnLogs = new QPushButton(QStringLiteral("Logs Eventos"), this);
    m_fps = new QLabel(this);
    m_diferenca = new QLabel(this);
    m_tamanho = new QLabel(this);
    m_contador = new QLabel(QStringLiteral("Fotos : 0"), this);
    for (QWidget *w : std::initializer_list<QWidget *>{m_btnFoto, m_btnTirar, m_btnAoVivo, m_btnFixar, m_btnConfig, m_btnLogs,
                                                       m_fps, m_diferenca, m_tamanho, m_contador})
        baixo->addWidget(w);
    raiz->addLayout(baixo);

    auto *config = new QWidget(this);
    config->setObjectName(QStringLiteral("pnConfig"));
    auto *g = new QGridLayout(config);
    m_pastaPes = new QLabel(config);
    m_pastaVis = new QLabel(config);
    m_dirApp = new QLabel(config);
    m_pastaEnc = new QLabel(config);
    g->addWidget(new QLabel(QStringLiteral("Câmera :"), config), 0, 0);
    g->addWidget(m_nomeCamera, 0, 1);
    g->addWidget(m_pastaPes, 1, 0, 1, 2);
    g->addWidget(m_pastaVis, 2, 0, 1, 2);
    g->addWidget(m_dirApp, 3, 0, 1, 2);
    g->addWidget(m_pastaEnc, 4, 0, 1, 2);
    // The camera's video properties, set through its device's controls.
    const QList<PropriedadeVideo> props = ControlesV4l2::propriedades();
    for (int i = 0; i < props.size(); ++i) {
        LinhaPropriedade l{new QLabel(props.at(i).nome, config), new QSlider(Qt::Horizontal, config),
                           new QCheckBox(QStringLiteral("Auto"), config)};
        g->addWidget(l.rotulo, 5 + i, 0);
        g->addWidget(l.barra, 5 + i, 1);
        g->addWidget(l.automatico, 5 + i, 2);
        for (QWidget *w : std::initializer_list<QWidget *>{l.rotulo, l.barra, l.automatico})
            w->hide();
        const PropriedadeVideo p = props.at(i);
        connect(l.barra, &QSlider::valueChanged, this, [this, p](int v) {
            if (auto *camera = qobject_cast<FonteCamera *>(m_fonte))
                ControlesV4l2::definir(camera->dispositivo(), p.id, v);
        });
        connect(l.automatico, &QCheckBox::toggled, this, [this, p](bool ligado) {
            if (auto *camera = qobject_cast<FonteCamera *>(m_fonte))
                ControlesV4l2::definir(camera->dispositivo(), p.idAuto, ligado ? 1 : 0);
        });
        m_propriedades << l;
    }
    config->hide();
    raiz->addWidget(config);
    m_memo = new QPlainTextEdit(this);
    m_memo->setReadOnly(true);
    m_memo->hide();
    raiz->addWidget(m_memo);

    m_btnPausar->setEnabled(false);
    m_btnParar->setEnabled(false);
    connect(m_btnIniciar, &QPushButton::clicked, this, &TForm_Main::iniciarVideo);
    connect(m_btnParar, &QPushButton::clicked, this, &TForm_Main::pararVideo);
    connect(m_btnPausar, &QPushButton::clicked, this, [this] {
        m_pausado = true;
        m_btnIniciar->setEnabled(true);
    });
    connect(m_btnFoto, &QPushButton::clicked, this, &TForm_Main::foto);
    connect(m_btnTirar, &QPushButton::clicked, m_recorte, &QWidget::show);
    connect(m_btnAoVivo, &QPushButton::clicked, m_recorte, &QWidget::hide);
    connect(m_btnLogs, &QPushButton::clicked, this, [this] { m_memo->setVisible(!m_memo->isVisible()); });
    connect(m_btnFixar, &QPushButton::clicked, this, [this] {
        const bool fixar = m_btnFixar->text() == QLatin1String("Fixar");
        setWindowFlag(Qt::WindowStaysOnTopHint, fixar);
        m_btnFixar->setText(fixar ? QStringLiteral("Soltar") : QStringLiteral("Fixar"));
        show();
    });
    connect(m_btnConfig, &QPushButton::clicked, this, [this, config] {
        m_alta = !m_alta;
        config->setVisible(m_alta);
        dimensionar(m_videoSize, m_alta);
    });
    connect(m_cameras, &QComboBox::activated, this, &TForm_Main::escolherCamera);
    connect(m_tamanhos, &QComboBox::activated, this, [this](int i) {
        auto *camera = qobject_cast<FonteCamera *>(m_fonte);
        const QString texto = m_tamanhos->itemText(i);
        if (camera && camera->usarTamanho(texto)) {
            IniText::write(iniWebcam(), kSecao, QStringLiteral("Video_Size"), texto);
            m_videoSize = tamanhoVideo(texto);
            dimensionar(m_videoSize, !m_alta);
            m_alta = !m_alta;
        }
    });
}

void TForm_Main::iniciar()
{
    m_servidor->descartarPedido();
    m_pastaPes->setText(m_inicio.foto_pes);
    m_pastaVis->setText(m_inicio.foto_vis);
    m_dirApp->setText(m_inicio.dir_app);
    m_pastaEnc->setText(m_inicio.foto_enc);
    for (const QString &l : m_inicio.linhasLog(true))
        registrar(l);
    if (!m_inicio.dirtemp.isEmpty())
        QDir().mkpath(m_inicio.dirtemp);
    const QString porta = m_inicio.porta_server;
    if (!m_servidor->abrir(quint16(porta.toUInt())))
        ShowMessage(QStringLiteral("Verifique se não existe outro Aplicativo Fotos Web Aberto ou a porta %1 esta sendo usada por outro programa!")
                        .arg(porta));
    centralizarNoMonitor(this, m_inicio.mon_principal);
    m_videoSize = tamanhoVideo(IniText::read(iniWebcam(), kSecao, QStringLiteral("Video_Size")));
    dimensionar(m_videoSize, false);
    const QString drv = readVelmorConfig().DrvWebCam;
    m_nomeCamera->setText(drv.isEmpty() ? QStringLiteral("USB2.0 Camera") : drv);
    atualizarCameras();
    m_iniciarVideo.start();
}

void TForm_Main::dimensionar(QSize video, bool alta)
{
    const MedidasJanela m = medidasJanela(video);
    m_previa->setFixedSize(video.width(), m.video - 12);
    resize(m.largura, alta ? m.alturaAlta : m.altura);
}

void TForm_Main::atualizarCameras()
{
    QStringList lista = camerasVisiveis(FonteCamera::dispositivos());
    // A stream address in the camera name is offered as a camera of its own.
    if (ehEndereco(m_nomeCamera->text()) && !lista.contains(m_nomeCamera->text()))
        lista << m_nomeCamera->text();
    m_cameras->clear();
    if (lista.isEmpty()) {
        m_cameras->addItem(QStringLiteral("Cameras não encontrada!"));
        m_btnIniciar->setEnabled(false);
        return;
    }
    m_cameras->addItems(lista);
    m_cameras->setCurrentIndex(cameraInicial(lista, m_nomeCamera->text()));
    m_btnIniciar->setEnabled(true);
}

void TForm_Main::escolherCamera(int indice)
{
    const QString nome = m_cameras->itemText(indice);
    m_nomeCamera->setText(nome);
    writeVelmorConfigKey(velmorConfigPath(), QStringLiteral("DrvWebCam"), nome);
}

void TForm_Main::iniciarVideo()
{
    if (m_pausado && m_fonte && m_fonte->ativa()) {
        m_pausado = false;
        m_btnIniciar->setEnabled(false);
        return;
    }
    if (!m_btnIniciar->isEnabled())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_previa->clear();
    delete m_fonte;
    m_fonte = nullptr;
    const QString nome = m_cameras->currentText();
    if (ehEndereco(nome)) {
        auto *f = new FonteEndereco(this);
        f->setEndereco(QUrl(nome));
        m_fonte = f;
    } else {
        auto *f = new FonteCamera(this);
        f->escolher(nome);
        m_fonte = f;
    }
    m_pausado = false;
    m_quadrosJanela = 0;
    m_pulados = 0;
    bool primeiro = true;
    connect(m_fonte, &FonteQuadros::falha, this, [this](const QString &t) {
        QApplication::restoreOverrideCursor();
        ShowMessage(QStringLiteral("Não foi possível iniciar o vídeo (Erro %1)").arg(t));
    });
    connect(m_fonte, &FonteQuadros::novoQuadro, this, [this, primeiro]() mutable {
        if (primeiro) {
            primeiro = false;
            QApplication::restoreOverrideCursor();
            const QSize s = m_fonte->tamanhoAtual();
            m_tamanho->setText(QStringLiteral("Tamanho do Video %1 x %2").arg(s.width()).arg(s.height()));
            m_btnPausar->setEnabled(true);
            m_btnParar->setEnabled(true);
            m_btnIniciar->setEnabled(false);
            m_cameras->setEnabled(false);
            m_tamanhos->clear();
            if (auto *camera = qobject_cast<FonteCamera *>(m_fonte))
                m_tamanhos->addItems(camera->tamanhos());
            else
                m_tamanhos->addItem(QStringLiteral("%1*%2").arg(s.width()).arg(s.height()));
            mostrarPropriedades();
            estacionar(this);
            m_relogioFps.start();
            m_resolucao.start();
        }
        aoQuadro();
    });
    m_fonte->iniciar();
}

void TForm_Main::mostrarPropriedades()
{
    auto *camera = qobject_cast<FonteCamera *>(m_fonte);
    const QList<PropriedadeVideo> oferecidas = camera ? ControlesV4l2::consultar(camera->dispositivo()) : QList<PropriedadeVideo>();
    const QList<PropriedadeVideo> todas = ControlesV4l2::propriedades();
    for (int i = 0; i < todas.size(); ++i) {
        const LinhaPropriedade &l = m_propriedades.at(i);
        auto it = std::find_if(oferecidas.begin(), oferecidas.end(),
                               [&](const PropriedadeVideo &p) { return p.id == todas.at(i).id; });
        const bool tem = it != oferecidas.end();
        for (QWidget *w : std::initializer_list<QWidget *>{l.rotulo, l.barra})
            w->setVisible(tem);
        l.automatico->setVisible(tem && it->temAuto);
        if (!tem)
            continue;
        const QSignalBlocker b1(l.barra), b2(l.automatico);
        l.barra->setRange(it->minimo, it->maximo);
        l.barra->setSingleStep(it->passo);
        l.barra->setValue(it->valor);
        l.automatico->setChecked(it->automatico);
    }
}

void TForm_Main::pararVideo()
{
    if (m_fonte)
        m_fonte->parar();
    m_resolucao.stop();
    m_btnPausar->setEnabled(false);
    m_btnParar->setEnabled(false);
    m_cameras->setEnabled(true);
    atualizarCameras();
}

void TForm_Main::verificarResolucao()
{
    m_modos->setCurrentIndex(int(ModoExibicao::Normal));
    QStringList tamanhos;
    for (int i = 0; i < m_tamanhos->count(); ++i)
        tamanhos << m_tamanhos->itemText(i);
    const int i = tamanhoSuportado(tamanhos, m_videoSize);
    if (i < 0) {
        ShowMessage(QStringLiteral("Resolução %1*%2 não encontrada na Câmera, adquira uma Webcam mais atualizada!")
                        .arg(m_videoSize.width())
                        .arg(m_videoSize.height()));
        return;
    }
    m_tamanhos->setCurrentIndex(i);
    auto *camera = qobject_cast<FonteCamera *>(m_fonte);
    if (camera && m_fonte->tamanhoAtual() != m_videoSize && camera->usarTamanho(tamanhos.at(i)))
        registrar(QStringLiteral("Video size %1 x %2").arg(m_videoSize.width()).arg(m_videoSize.height()));
}

void TForm_Main::aoQuadro()
{
    // Frames that come while one is being drawn are skipped, not queued.
    if (m_ocupado) {
        ++m_pulados;
        return;
    }
    m_ocupado = true;
    QTimer::singleShot(0, this, [this] {
        m_ocupado = false;
        if (!m_fonte || m_pausado)
            return;
        if (++m_quadrosJanela % 30 == 0) {
            const double s = qMax<qint64>(1, m_relogioFps.restart()) / 1000.0;
            m_fps->setText(QStringLiteral("fps: %1 [%2] (%3 [0] skipped)")
                               .arg(30 / s, 0, 'f', 1)
                               .arg(m_fonte->taxa(), 0, 'f', 1)
                               .arg(m_pulados));
        }
        const QImage q = m_fonte->imagemAtual();
        const auto modo = ModoExibicao(qMax(0, m_modos->currentIndex()));
        double razao = 0;
        const QImage exibida = aplicarModo(q, m_anterior, modo, &razao);
        m_anterior = q;
        if (modo >= ModoExibicao::MapaDiferenca)
            m_diferenca->setText(QStringLiteral("Diff-Ratio: %1%").arg(razao * 100, 0, 'f', 4));
        if (modo == ModoExibicao::Vigilancia && razao > kLimiarVigilancia) {
            QDir().mkpath(pastaVigilancia());
            gravarJpeg(carimboVigilancia(exibida, QDateTime::currentDateTime()), pastaVigilancia() + kFotografiaJpg);
        }
        m_previa->setPixmap(QPixmap::fromImage(exibida.scaled(m_previa->size(), Qt::KeepAspectRatio)));
        emit quadroExibido();
    });
}

QString TForm_Main::pastaVigilancia() { return installPath(QStringLiteral("Temp/Vigilancia")) + QLatin1Char('/'); }

void TForm_Main::aoPedido(const PedidoFoto &p)
{
    registrar(p.texto);
    centralizarNoMonitor(this, p.mon_principal);
    raise();
    activateWindow();
}

void TForm_Main::foto()
{
    const PedidoFoto p = m_servidor->pendente();
    if (p.vazio()) {
        ShowMessage(QStringLiteral("Não existe solicitação de foto pendente!"));
    } else {
        m_servidor->pararTempo();
        registrar(QStringLiteral("client : %1 id_pessoa : %2 tp_foto : %3 data_hora : %4")
                      .arg(p.client, p.id_pessoa, p.tp_foto, p.data_hora));
        guardar(p);
    }
    estacionar(this);
}

void TForm_Main::guardar(const PedidoFoto &p)
{
    const QImage quadro = m_fonte ? m_fonte->imagemAtual() : QImage();
    if (quadro.isNull()) {
        registrar(QStringLiteral("Sem imagem da câmera"));
        return;
    }
    const QImage carimbado = carimbarDataHora(quadro, QDateTime::currentDateTime());
    const QString dir = m_inicio.dirtemp;
    gravarJpeg(carimbado, dir + kFotografiaJpg);
    carimbado.save(dir + kFotografiaBmp, "BMP");
    const QImage facial = recorteFacial(carimbado);
    if (!gravarJpeg(facial, dir + kFacial)) {
        registrar(QStringLiteral("Erro ao gravar ") + dir + kFacial);
        return;
    }
    m_recorte->setPixmap(QPixmap::fromImage(facial));

    DestinoFoto destino;
    if (!m_servidor->entregar(m_inicio, p, TipoEstacao::Webcam, dir + kFacial, &destino)) {
        if (!destino.arquivo.isEmpty() && p.tp_foto == QLatin1String("PESSOA")) {
            const QString aviso = QStringLiteral("Não foi possível copiar o arquivo:\n%1 %2!\nVerifique se o diretório destino não é somente leitura!")
                                      .arg(dir + kFacial, destino.arquivo);
            if (!m_bandeja)
                m_bandeja = new QSystemTrayIcon(windowIcon(), this);
            if (QSystemTrayIcon::isSystemTrayAvailable()) {
                m_bandeja->show();
                m_bandeja->showMessage(QStringLiteral("Notificação"), aviso, QSystemTrayIcon::Warning, 10000);
            }
        }
        return;
    }
    ++m_fotos;
    m_contador->setText(QStringLiteral("Fotos : %1").arg(m_fotos));
}

void TForm_Main::registrar(const QString &texto)
{
    m_memo->setPlainText(m_log.adicionar(texto).join(QLatin1Char('\n')));
}

void TForm_Main::encerrar()
{
    if (m_encerrado)
        return;
    m_encerrado = true;
    if (m_fonte)
        m_fonte->parar();
    m_servidor->fechar();
}

void TForm_Main::closeEvent(QCloseEvent *e)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    encerrar();
    QApplication::restoreOverrideCursor();
    e->accept();
}

} // namespace velmor::foto
