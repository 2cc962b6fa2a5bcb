#pragma once
#include <QSize>
#include <QString>
#include <QStringList>

namespace velmor::foto {

// The cameras offered: the devices without any virtual camera of a streaming program
// (upper-cased name holding "OBS VIRTUAL").
QStringList camerasVisiveis(const QStringList &dispositivos);
// The camera selected at first: the one named like the setting, else the first; -1 when none.
int cameraInicial(const QStringList &cameras, const QString &nome);
// Video_Size: its first seven characters "640*480" or "640*360"; anything else is 640 × 480.
QSize tamanhoVideo(const QString &videoSize);
// The first of the camera's size texts that holds "<w>*<h>" of the wanted size; -1 when none.
int tamanhoSuportado(const QStringList &tamanhos, QSize alvo);
// A camera name that is a stream address rather than a device.
bool ehEndereco(const QString &nome);

// The window's heights for a video size (640 × 360 takes 120 less of each); the tall layout
// (settings shown) adds 140 to the window.
struct MedidasJanela {
    int largura = 672;
    int altura = 574;
    int video = 492;
    int baixo = 537;
    int lados = 480;
    int alturaAlta = 714;
};
MedidasJanela medidasJanela(QSize video);

} // namespace velmor::foto
