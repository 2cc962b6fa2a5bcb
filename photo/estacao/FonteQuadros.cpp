#include "FonteQuadros.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QVideoSink>

namespace velmor::foto {

QImage FonteQuadros::imagemAtual() const
{
    if (!m_ultimo.isValid())
        return {};
    return m_ultimo.toImage().convertToFormat(QImage::Format_RGB32);
}

void FonteQuadros::receberQuadro(const QVideoFrame &quadro)
{
    if (!quadro.isValid())
        return;
    m_ultimo = quadro;
    ++m_quadros;
    if (!m_ativa) {
        m_ativa = true;
        emit estado(QStringLiteral("Playing"));
    }
    emit novoQuadro();
}

void FonteQuadros::marcarParada(bool comErro, const QString &texto)
{
    const bool estava = m_ativa;
    m_ativa = false;
    if (comErro) {
        emit falha(texto);
        emit estado(QStringLiteral("Erro"));
    } else if (estava) {
        emit estado(QStringLiteral("Finalizando"));
    }
}

void FonteQuadros::reiniciarContagem()
{
    m_ativa = false;
    m_quadros = 0;
    m_ultimo = QVideoFrame();
}

FonteEndereco::FonteEndereco(QObject *parent)
    : FonteQuadros(parent), m_player(new QMediaPlayer(this)), m_sink(new QVideoSink(this))
{
    m_player->setVideoSink(m_sink);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &FonteEndereco::receberQuadro);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
        if (s == QMediaPlayer::LoadingMedia)
            emit estado(QStringLiteral("Preparing to receive video"));
        else if (s == QMediaPlayer::EndOfMedia)
            marcarParada(false);
        else if (s == QMediaPlayer::InvalidMedia)
            marcarParada(true, m_player->errorString());
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString &texto) { marcarParada(true, texto); });
}

void FonteEndereco::iniciar()
{
    reiniciarContagem();
    m_player->setSource(m_url);
    m_player->play();
}

void FonteEndereco::parar()
{
    m_player->stop();
    m_player->setSource(QUrl());
    marcarParada(false);
    reiniciarContagem();
}

FonteCamera::FonteCamera(QObject *parent)
    : FonteQuadros(parent), m_sessao(new QMediaCaptureSession(this)), m_sink(new QVideoSink(this))
{
    m_sessao->setVideoSink(m_sink);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &FonteCamera::receberQuadro);
}

FonteCamera::~FonteCamera() { parar(); }

QStringList FonteCamera::dispositivos()
{
    QStringList nomes;
    for (const QCameraDevice &d : QMediaDevices::videoInputs())
        nomes << d.description();
    return nomes;
}

bool FonteCamera::escolher(const QString &nome)
{
    for (const QCameraDevice &d : QMediaDevices::videoInputs())
        if (d.description() == nome) {
            parar();
            delete m_camera;
            m_camera = new QCamera(d, this);
            connect(m_camera, &QCamera::errorOccurred, this,
                    [this](QCamera::Error, const QString &texto) { marcarParada(true, texto); });
            m_sessao->setCamera(m_camera);
            return true;
        }
    return false;
}

static QString textoTamanho(QSize s) { return QStringLiteral("%1*%2").arg(s.width()).arg(s.height()); }

QStringList FonteCamera::tamanhos() const
{
    QStringList t;
    if (m_camera)
        for (const QCameraFormat &f : m_camera->cameraDevice().videoFormats())
            t << textoTamanho(f.resolution());
    return t;
}

bool FonteCamera::usarTamanho(const QString &texto)
{
    if (!m_camera)
        return false;
    for (const QCameraFormat &f : m_camera->cameraDevice().videoFormats())
        if (textoTamanho(f.resolution()) == texto) {
            m_camera->setCameraFormat(f);
            return true;
        }
    return false;
}

void FonteCamera::iniciar()
{
    reiniciarContagem();
    if (!m_camera) {
        marcarParada(true, QStringLiteral("Nenhuma câmera escolhida"));
        return;
    }
    emit estado(QStringLiteral("Preparing to receive video"));
    m_camera->start();
}

QString FonteCamera::dispositivo() const
{
    return m_camera ? QString::fromUtf8(m_camera->cameraDevice().id()) : QString();
}

void FonteCamera::parar()
{
    if (m_camera && m_camera->isActive())
        m_camera->stop();
    marcarParada(false);
    reiniciarContagem();
}

} // namespace velmor::foto
