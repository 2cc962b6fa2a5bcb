#pragma once
#include <QImage>
#include <QObject>
#include <QSize>
#include <QStringList>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoFrameFormat>

class QCamera;
class QMediaCaptureSession;
class QMediaPlayer;
class QVideoSink;

namespace velmor::foto {

// Where a station's pictures come from: a stream address (an RTSP camera, or any address
// the media framework plays) or a camera of this computer. Frames are kept as they come and
// turned into pictures only when asked, so a fast stream costs nothing while nobody looks.
class FonteQuadros : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~FonteQuadros() override = default;

    virtual void iniciar() = 0;
    virtual void parar() = 0;
    // Frames are arriving.
    bool ativa() const { return m_ativa; }
    // The latest frame as a picture (empty before the first).
    QImage imagemAtual() const;
    QSize tamanhoAtual() const { return m_ultimo.size(); }
    // The stream's own frame rate, as its frames tell it (0 when unknown).
    double taxa() const { return m_ultimo.isValid() ? m_ultimo.surfaceFormat().frameRate() : 0.0; }
    // Frames received since start.
    quint64 quadros() const { return m_quadros; }

signals:
    // A new frame is waiting in imagemAtual().
    void novoQuadro();
    // "Preparing to receive video", "Playing", "Finalizando" (the stream ended) or "Erro".
    void estado(const QString &texto);
    // A failure, as the framework tells it.
    void falha(const QString &texto);

protected:
    void receberQuadro(const QVideoFrame &quadro);
    void marcarParada(bool comErro, const QString &texto = QString());
    void reiniciarContagem();

private:
    QVideoFrame m_ultimo;
    bool m_ativa = false;
    quint64 m_quadros = 0;
};

// A stream address played by the media framework.
class FonteEndereco : public FonteQuadros {
    Q_OBJECT
public:
    explicit FonteEndereco(QObject *parent = nullptr);
    void setEndereco(const QUrl &url) { m_url = url; }
    QUrl endereco() const { return m_url; }
    void iniciar() override;
    void parar() override;

private:
    QMediaPlayer *m_player;
    QVideoSink *m_sink;
    QUrl m_url;
};

// A camera of this computer, by its description.
class FonteCamera : public FonteQuadros {
    Q_OBJECT
public:
    explicit FonteCamera(QObject *parent = nullptr);
    ~FonteCamera() override;
    static QStringList dispositivos();
    // Selects a camera by description; false when there is none of that name.
    bool escolher(const QString &nome);
    // The sizes the chosen camera offers, as "<w>*<h>" texts, in its order.
    QStringList tamanhos() const;
    // Switches the camera to the size; false when it offers none such.
    bool usarTamanho(const QString &texto);
    void iniciar() override;
    void parar() override;
    // The chosen camera's device (its /dev/videoN file on Linux), for its controls.
    QString dispositivo() const;

private:
    QMediaCaptureSession *m_sessao;
    QVideoSink *m_sink;
    QCamera *m_camera = nullptr;
};

} // namespace velmor::foto
