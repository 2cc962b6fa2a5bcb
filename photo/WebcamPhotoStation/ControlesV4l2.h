#pragma once
#include <QList>
#include <QString>

#include <cstdint>

namespace velmor::foto {

// One of the ten video properties the webcam window offers (brightness, contrast, ...), as a
// V4L2 control of the camera: its range, step and current value, and the control that sets
// it automatically when the camera has one.
struct PropriedadeVideo {
    QString nome;
    uint32_t id = 0;
    uint32_t idAuto = 0;   // 0: no automatic setting
    int minimo = 0;
    int maximo = 0;
    int passo = 1;
    int valor = 0;
    bool temAuto = false;
    bool automatico = false;
};

// The camera's controls through its device file (/dev/videoN). A device without a control, or
// that cannot be opened, simply offers no row for it.
namespace ControlesV4l2 {
// The ten properties in the window's order, with their V4L2 controls (0 where V4L2 has none).
QList<PropriedadeVideo> propriedades();
// Those the device offers, with their current values.
QList<PropriedadeVideo> consultar(const QString &dispositivo);
bool definir(const QString &dispositivo, uint32_t id, int valor);
} // namespace ControlesV4l2

} // namespace velmor::foto
