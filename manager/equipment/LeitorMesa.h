#pragma once
#include <QObject>
#include <QString>

#include <memory>

class QTimer;

namespace velmor {

// What the desk reader of cards and remote controls hands over: the kind of the last credential
// presented (0 while nothing was read) and its serial; the other fields are the device's own.
struct TAcionador {
    qint32 Tipo = 0;
    qint32 Serial3d = 0;
    qint32 Serial7d = 0;
    qint32 Contador = 0;
    qint32 Bateria = 0;
    qint32 Botao = 0;
};

// The desk reader as the program reaches it. The machine's default has no reader: every read
// answers kind 0. A device library (or a test's simulated device) takes its place.
class LeitorAcionador {
public:
    virtual ~LeitorAcionador() = default;
    // LerAcionador: fills the record with the last credential presented.
    virtual void LerAcionador(TAcionador &acionador, int reservado) = 0;
};

class SemLeitorAcionador : public LeitorAcionador {
public:
    void LerAcionador(TAcionador &acionador, int) override { acionador = TAcionador(); }
};

LeitorAcionador &leitorAcionador();
void setLeitorAcionador(std::unique_ptr<LeitorAcionador> leitor);

// The system's code of a read: the serial's last 7 hexadecimal digits split 3 + 4, each part
// in decimal, the second 5 wide; kind 1 keeps a first part of 3 or 4 digits (pads shorter ones
// to 3), kind 3 fits it to exactly 3. Empty for other kinds. `desconectado` is set for the
// serial FFFFFFF, which the reader gives when unplugged or faulty.
QString codigoAcionador(qint32 tipo, qint32 serial7d, bool *desconectado = nullptr);

// One read at the desk: every 500 ms the reader is asked; the read ends with the first
// credential, with an unplugged reader, or after the tick on which the count passes 20.
class LeituraMesa : public QObject {
    Q_OBJECT
public:
    explicit LeituraMesa(QObject *parent = nullptr, int intervaloMs = 500);
    void iniciar();
    bool lendo() const;

signals:
    // A credential read: its code and the reader's kind.
    void lido(const QString &codigo, int tipo);
    // The read ended (with or without a credential); the button may be enabled again.
    void terminou();

private:
    void tick();
    void parar();
    QTimer *m_timer;
    int m_ticks = 0;
};

} // namespace velmor
