#pragma once
#include <QObject>
#include <QString>

#include <functional>

class QFrame;
class QLabel;
class QWidget;

namespace velmor {

class BusClient;
class LampadaBus;

// The photo stations a screen starts and asks for photos: the webcam station and the RTSP
// station, found by their captions, started from the installation folder with the start
// message "0019" as their one argument.
namespace EstacaoFoto {
inline const QString kWebcam = QStringLiteral("WebCam Fotografia Plus");
inline const QString kRtsp = QStringLiteral("RTSP Camera Conection");
// The program of a station's caption.
QString programa(const QString &caption);
// "0019" from the parameters and the program's connection.
QString mensagemInicio();
bool rodando(const QString &caption);
// Starts the station with "0019" (nothing when it runs already); false, with the message,
// when its program is missing.
bool iniciar(const QString &caption);
// ImageConverter: source file, destination folder with its separator, record id; false,
// with the message, when it is missing.
bool converterImagem(const QString &arquivo, const QString &pastaDestino, const QString &id);
} // namespace EstacaoFoto

// The screen's connection to the photo station on 127.0.0.1:CD_PORTA_FOTOS_PAR, dialled on
// demand and then re-dialled every 5 s while down, with the "Conexão Foto" lamp (yellow and
// red in turn while dialling, green when up) and its label.
class CanalFotos : public QObject {
    Q_OBJECT
public:
    explicit CanalFotos(QWidget *janela, const QString &programa, int intervaloMs = 5000);

    void conectar();
    bool conectado() const;
    // A photo asked of the station of `caption`: the other kind of station is asked to close
    // (and `fecharMs` allowed for it), the station is started when it does not run (and the
    // channel dialled `iniciarMs` later), the channel dialled when it is down; `pedir` runs
    // only when the station runs and the channel is up.
    void usarEstacao(const QString &caption, int fecharMs, int iniciarMs, const std::function<void()> &pedir);
    // "0020" for a record; false when it could not be sent.
    bool pedirFoto(const QString &id, const QString &tpFoto);

    QFrame *lampada() const;
    QLabel *rotulo() const { return m_rotulo; }

signals:
    // A "0021": the record whose photo was stored (only ids made of digits get here, and
    // "VISITA" for the photo of a visit not yet written).
    void fotoPronta(const QString &id, const QString &tpFoto);

private:
    BusClient *m_bus;
    LampadaBus *m_lampada;
    QLabel *m_rotulo;
};

} // namespace velmor
