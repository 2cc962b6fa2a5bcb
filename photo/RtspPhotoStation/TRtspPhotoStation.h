#pragma once
#include "FonteQuadros.h"
#include "ProcessoEstacao.h"
#include "ProtocoloFotos.h"
#include "ServidorFotos.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QTimer>
#include <QWidget>

class QComboBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace velmor::foto {

struct TemposRtsp {
    int pedido = 40000;   // a request not served in time is dropped
    int aoVivo = 20000;   // after a photo, back to the live picture
};

// The RTSP photo station's window: the cameras of the database, the live picture of the
// chosen one, and the photo button that stores a still for the pending request.
class TRtspPhotoStation : public QWidget {
    Q_OBJECT
public:
    using Tempos = TemposRtsp;
    static inline const QString kCaption = QStringLiteral("RTSP Camera Conection");
    static constexpr int kMaxCameras = 30;

    explicit TRtspPhotoStation(const QString &argumento, const Tempos &tempos = Tempos(), QWidget *parent = nullptr);
    ~TRtspPhotoStation() override;

    // The start: database, settings, socket and camera list. False when the program must end
    // (no database, with its message; no camera).
    bool iniciar();

    // "Ativar Camera": plays the camera chosen in the list.
    void conectarCamera();
    // "Tirar Foto".
    void tirarFoto();
    // Back to waiting: the request is dropped and the window parked.
    void standBy(bool esconderResultado = true);

    const InicioEstacao &inicio() const { return m_inicio; }
    ServidorFotos *servidor() const { return m_servidor; }
    FonteEndereco *fonte() const { return m_fonte; }
    QComboBox *listaCameras() const { return m_cameras; }
    QPushButton *btnTirarFoto() const { return m_btnFoto; }
    QPushButton *btnAtivar() const { return m_btnAtivar; }
    QPushButton *btnServidor() const { return m_btnServidor; }
    QLabel *rotuloEspera() const { return m_espera; }
    QLabel *rotuloStatus() const { return m_status; }
    QFrame *painelResultado() const { return m_painelResultado; }
    QLabel *resultado() const { return m_resultado; }
    int fotos() const { return m_fotos; }
    QStringList log() const;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void montar();
    void registrar(const QString &texto);
    void registrarSocket(const QString &texto);
    void status(const QString &texto);
    void aoPedido(const PedidoFoto &p);
    bool guardar(const PedidoFoto &p);
    void encerrar();

    InicioEstacao m_inicio;
    Tempos m_tempos;
    QSqlDatabase m_db;
    ServidorFotos *m_servidor;
    FonteEndereco *m_fonte;
    LogEstacao m_log;
    QTimer m_aoVivo;
    QElapsedTimer m_ultimaPrevia;
    int m_fotos = 0;
    bool m_encerrado = false;
    QList<QString> m_enderecos;

    QTabWidget *m_paginas;
    QComboBox *m_cameras;
    QPushButton *m_btnAtivar, *m_btnFoto, *m_btnAoVivo, *m_btnServidor;
    QLabel *m_video, *m_espera, *m_status, *m_contador, *m_estadoServidor, *m_rotuloServidor, *m_clientes;
    QLabel *m_pastaPes, *m_pastaVis, *m_dirApp, *m_compactada;
    QFrame *m_painelResultado;
    QLabel *m_resultado;
    QPlainTextEdit *m_memo;
};

} // namespace velmor::foto
