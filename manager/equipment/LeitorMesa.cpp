#include "LeitorMesa.h"

#include "Funcoes.h"
#include "Mensagem.h"

#include <QTimer>

namespace velmor {

namespace {
std::unique_ptr<LeitorAcionador> &instancia()
{
    static std::unique_ptr<LeitorAcionador> l = std::make_unique<SemLeitorAcionador>();
    return l;
}
} // namespace

LeitorAcionador &leitorAcionador() { return *instancia(); }

void setLeitorAcionador(std::unique_ptr<LeitorAcionador> leitor)
{
    instancia() = leitor ? std::move(leitor) : std::make_unique<SemLeitorAcionador>();
}

QString codigoAcionador(qint32 tipo, qint32 serial7d, bool *desconectado)
{
    const QString serial = TamCampo(QString::number(quint32(serial7d), 16).toUpper(), QStringLiteral("NUMBER"), 7);
    const bool fora = serial.compare(QLatin1String("FFFFFFF"), Qt::CaseInsensitive) == 0;
    if (desconectado)
        *desconectado = fora;
    if (fora)
        return QString();
    const QString parte1 = QString::number(serial.left(3).toInt(nullptr, 16));
    const QString parte2 = TamCampo(QString::number(serial.mid(3, 4).toInt(nullptr, 16)), QStringLiteral("NUMBER"), 5);
    if (tipo == 1)
        return (parte1.size() == 3 || parte1.size() == 4 ? parte1 : TamCampo(parte1, QStringLiteral("NUMBER"), 3)) + parte2;
    if (tipo == 3)
        return TamCampo(parte1, QStringLiteral("NUMBER"), 3) + parte2;
    return QString();
}

LeituraMesa::LeituraMesa(QObject *parent, int intervaloMs) : QObject(parent), m_timer(new QTimer(this))
{
    m_timer->setInterval(intervaloMs);
    connect(m_timer, &QTimer::timeout, this, &LeituraMesa::tick);
}

void LeituraMesa::iniciar()
{
    m_ticks = 0;
    m_timer->start();
}

bool LeituraMesa::lendo() const { return m_timer->isActive(); }

void LeituraMesa::parar()
{
    m_timer->stop();
    emit terminou();
}

void LeituraMesa::tick()
{
    TAcionador a;
    leitorAcionador().LerAcionador(a, 0);
    const bool ultimo = ++m_ticks > 20;
    if (a.Tipo != 0) {
        bool fora = false;
        const QString codigo = codigoAcionador(a.Tipo, a.Serial7d, &fora);
        if (fora) {
            parar();
            ShowMessage(QStringLiteral("Leitor USB desconectado ou Dispositivo com Problema!"));
            return;
        }
        parar();
        if (!codigo.isEmpty())
            emit lido(codigo, a.Tipo);
        return;
    }
    if (ultimo)
        parar();
}

} // namespace velmor
