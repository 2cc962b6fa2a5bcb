#pragma once
#include "FonteQuadros.h"
#include "ProcessoEstacao.h"
#include "ProtocoloFotos.h"
#include "RegrasImagem.h"
#include "ServidorFotos.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QSystemTrayIcon;

namespace velmor::foto {

struct TemposWebcam {
    int iniciarVideo = 2500;   // after start, the video starts once
    int resolucao = 5000;      // after the video starts, the wanted size is chosen once
    int pedido = 40000;        // a request not served in time is dropped
};

// The webcam photo station's window: the live picture in the chosen display mode, the
// portrait crop of the current frame stored for the pending request when "Foto" is pressed.
// The camera is a device of this computer or, when the camera name is a stream address,
// that stream.
class TForm_Main : public QWidget {
    Q_OBJECT
public:
    using Tempos = TemposWebcam;
    static inline const QString kCaption = QStringLiteral("WebCam Fotografia Plus");

    explicit TForm_Main(const QString &argumento, const Tempos &tempos = Tempos(), QWidget *parent = nullptr);
    ~TForm_Main() override;

    // Reads the settings, opens the socket and schedules the video's start.
    void iniciar();

    void atualizarCameras();
    void iniciarVideo();
    void pararVideo();
    void verificarResolucao();
    // "Foto".
    void foto();

    const InicioEstacao &inicio() const { return m_inicio; }
    ServidorFotos *servidor() const { return m_servidor; }
    FonteQuadros *fonte() const { return m_fonte; }
    QComboBox *listaCameras() const { return m_cameras; }
    QComboBox *modos() const { return m_modos; }
    QPushButton *btnFoto() const { return m_btnFoto; }
    QPushButton *btnIniciar() const { return m_btnIniciar; }
    QLabel *previa() const { return m_previa; }
    QLabel *recorte() const { return m_recorte; }
    QLabel *rotuloFps() const { return m_fps; }
    QLabel *rotuloDiferenca() const { return m_diferenca; }
    QLabel *rotuloVideo() const { return m_tamanho; }
    int fotos() const { return m_fotos; }
    QStringList log() const { return m_log.linhas(); }
    // Where the surveillance mode keeps its snapshot.
    static QString pastaVigilancia();

signals:
    // A frame has been shown (after the display mode).
    void quadroExibido();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void montar();
    void registrar(const QString &texto);
    void aoPedido(const PedidoFoto &p);
    void aoQuadro();
    void guardar(const PedidoFoto &p);
    void escolherCamera(int indice);
    void dimensionar(QSize video, bool alta);
    void encerrar();
    void mostrarPropriedades();

    InicioEstacao m_inicio;
    Tempos m_tempos;
    ServidorFotos *m_servidor;
    FonteQuadros *m_fonte = nullptr;
    LogEstacao m_log;
    QTimer m_iniciarVideo;
    QTimer m_resolucao;
    QSize m_videoSize;
    QImage m_anterior;
    bool m_ocupado = false;
    bool m_pausado = false;
    bool m_alta = false;
    bool m_encerrado = false;
    int m_fotos = 0;
    quint64 m_quadrosJanela = 0;
    quint64 m_pulados = 0;
    QElapsedTimer m_relogioFps;

    QComboBox *m_cameras, *m_tamanhos, *m_modos;
    QLineEdit *m_nomeCamera;
    QPushButton *m_btnIniciar, *m_btnParar, *m_btnPausar, *m_btnFoto, *m_btnTirar, *m_btnAoVivo, *m_btnFixar,
        *m_btnConfig, *m_btnLogs;
    QLabel *m_previa, *m_recorte, *m_fps, *m_diferenca, *m_tamanho, *m_contador;
    QLabel *m_pastaPes, *m_pastaVis, *m_dirApp, *m_pastaEnc;
    QPlainTextEdit *m_memo;
    // The ten property rows: label, track bar, automatic box; hidden until the camera offers them.
    struct LinhaPropriedade {
        QLabel *rotulo;
        QSlider *barra;
        QCheckBox *automatico;
    };
    QList<LinhaPropriedade> m_propriedades;
    QSystemTrayIcon *m_bandeja = nullptr;
};

} // namespace velmor::foto
