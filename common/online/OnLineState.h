#pragma once
#include <QList>
#include <QObject>
#include <QString>

namespace velmor::online {

// Colour values of the on-line results, as the windows store them.
constexpr int kCorVerde = 32768;    // answered
constexpr int kCorVermelha = 255;   // no answer
constexpr int kCorNenhuma = 0;      // before the first result

// The on-line arrays of the main window (auxMainCountEqpto, auxOnLine_CD_IP_EQP,
// auxOnLine_CD_COLOR_EQP, auxOnLine_ID_CODIGO_EQP, auxOnLine_DS_EQUIPAMENTO_EQP): entry 0
// is the bus server, entries 1..n the watched equipment. Written by the on-line panel,
// read by the full-load scheduler and the driver windows, all on the window thread.
class OnLineState : public QObject {
    Q_OBJECT
public:
    struct Entrada {
        QString ip;          // address text (entry 0: "<ip>:<port>")
        int cor = kCorNenhuma;
        QString id;          // equipment id (entry 0: the bus port)
        QString descricao;   // empty for entry 0
    };

    static OnLineState &instance();

    void reset(const QList<Entrada> &entradas, bool temServidor);
    int auxMainCountEqpto() const { return int(m_entradas.size()) - 1; }
    bool temServidor() const { return m_temServidor; }
    const QList<Entrada> &entradas() const { return m_entradas; }
    Entrada entrada(int i) const { return m_entradas.value(i); }
    // Colour of the first equipment (entries 1..n) with that address; -1 when none.
    int corDoEndereco(const QString &ip) const;
    // Stores a result in the first entry with that address; its index, or -1.
    int registrar(const QString &ip, int cor);

signals:
    void mudou(int indice);
    void recriado();

private:
    QList<Entrada> m_entradas{ Entrada{} };
    bool m_temServidor = false;
};

} // namespace velmor::online
