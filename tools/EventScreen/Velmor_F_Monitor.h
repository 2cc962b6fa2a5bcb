#pragma once
#include "CartaoPopup.h"

#include <QStringList>

class QFrame;
class QLabel;
class QPushButton;

namespace velmor::popup {

// The eight arguments of the event pop-up, by position; a missing one reads as empty.
struct ArgumentosEvento {
    QString fechaSozinho;  // 1: "S" closes after the display time
    QString corAlerta;     // 2: "2" red alarm, "3" purple alarm, anything else none
    QString evento;        // 3
    QString foto;          // 4: photo file
    QString nome;          // 5
    QString unidade;       // 6
    QString local;         // 7
    QString tempo;         // 8: display time in seconds

    // args as the program receives them, the program's own name first.
    static ArgumentosEvento deLinhaDeComando(const QStringList &args);
    // The close timer's interval: the time read as a whole number of seconds, else 5 s.
    int intervaloFechamentoMs() const;
    // The flashing colour, invalid when the colour code starts no alarm.
    QColor corDoAlarme() const;
};

// The event card: photo, event text, name, unit and place; flashes for alarm events.
class Velmor_F_Monitor : public CartaoPopup {
    Q_OBJECT
public:
    explicit Velmor_F_Monitor(const ArgumentosEvento &args, const Intervalos &intervalos = {},
                              QWidget *parent = nullptr);

    QLabel *Image1 = nullptr;
    QLabel *pnEvento = nullptr;
    QFrame *quadro = nullptr;
    QLabel *lbNome = nullptr;
    QLabel *lbUnidade = nullptr;
    QLabel *lbLocal = nullptr;
    QPushButton *SpeedButton1 = nullptr;
    QLabel *lbTimeMon = nullptr;

    QString auxCorAlerta() const { return m_cor; }
    // Loads the photo unless the path is only ".JPG" or the file is missing or unreadable;
    // the default picture stays otherwise.
    void Exibe_Fotos(const QString &foto);
    bool fotoCarregada() const { return m_fotoCarregada; }

    // The picture shown when there is no photo.
    static QPixmap fotoPadrao();

private:
    QString m_cor;
    bool m_fotoCarregada = false;
};

} // namespace velmor::popup
