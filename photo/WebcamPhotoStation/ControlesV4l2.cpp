#include "ControlesV4l2.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace velmor::foto {

namespace {
// Opened for one exchange and closed again: the capture keeps its own descriptor.
class Dispositivo {
public:
    explicit Dispositivo(const QString &caminho) : m_fd(::open(caminho.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK)) {}
    ~Dispositivo()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool aberto() const { return m_fd >= 0; }
    bool consultar(uint32_t id, v4l2_queryctrl &q) const
    {
        q = {};
        q.id = id;
        return id != 0 && ::ioctl(m_fd, VIDIOC_QUERYCTRL, &q) == 0 && !(q.flags & V4L2_CTRL_FLAG_DISABLED);
    }
    bool ler(uint32_t id, int &valor) const
    {
        v4l2_control c{id, 0};
        if (::ioctl(m_fd, VIDIOC_G_CTRL, &c) != 0)
            return false;
        valor = c.value;
        return true;
    }
    bool escrever(uint32_t id, int valor) const
    {
        v4l2_control c{id, valor};
        return ::ioctl(m_fd, VIDIOC_S_CTRL, &c) == 0;
    }

private:
    int m_fd;
};
} // namespace

QList<PropriedadeVideo> ControlesV4l2::propriedades()
{
    auto p = [](const char *nome, uint32_t id, uint32_t idAuto = 0) {
        PropriedadeVideo v;
        v.nome = QString::fromLatin1(nome);
        v.id = id;
        v.idAuto = idAuto;
        return v;
    };
    return {p("Brightness", V4L2_CID_BRIGHTNESS),
            p("Contrast", V4L2_CID_CONTRAST),
            p("Hue", V4L2_CID_HUE, V4L2_CID_HUE_AUTO),
            p("Saturation", V4L2_CID_SATURATION),
            p("Sharpness", V4L2_CID_SHARPNESS),
            p("Gamma", V4L2_CID_GAMMA),
            p("ColorEnable", 0),
            p("WhiteBalance", V4L2_CID_WHITE_BALANCE_TEMPERATURE, V4L2_CID_AUTO_WHITE_BALANCE),
            p("BacklightCompensation", V4L2_CID_BACKLIGHT_COMPENSATION),
            p("Gain", V4L2_CID_GAIN, V4L2_CID_AUTOGAIN)};
}

QList<PropriedadeVideo> ControlesV4l2::consultar(const QString &dispositivo)
{
    QList<PropriedadeVideo> r;
    const Dispositivo d(dispositivo);
    if (!d.aberto())
        return r;
    for (PropriedadeVideo v : propriedades()) {
        v4l2_queryctrl q;
        if (!d.consultar(v.id, q) || !d.ler(v.id, v.valor))
            continue;
        v.minimo = q.minimum;
        v.maximo = q.maximum;
        v.passo = qMax(1, q.step);
        int automatico = 0;
        v4l2_queryctrl qa;
        v.temAuto = d.consultar(v.idAuto, qa) && d.ler(v.idAuto, automatico);
        v.automatico = v.temAuto && automatico != 0;
        r << v;
    }
    return r;
}

bool ControlesV4l2::definir(const QString &dispositivo, uint32_t id, int valor)
{
    const Dispositivo d(dispositivo);
    return d.aberto() && id != 0 && d.escrever(id, valor);
}

} // namespace velmor::foto
