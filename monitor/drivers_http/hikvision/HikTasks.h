#pragma once
#include "HikCodec.h"
#include "TarefasFaciais.h"

#include <QStringList>
#include <QUrl>

namespace velmor::hikvision {

// What the Hikvision window does: the pushed events turned into records for the rules
// server (an access the terminal decided, a refusal with its critique, a person the system
// does not know, a face the terminal does not know, a panic and the access pushed with the
// same time, a door opened from outside), the door opened on a virtual push-button, and the
// terminal commands of the buttons (clock, event host, web page). No widgets.
class HikTasks : public drivers::TarefasFaciais {
    using ConsultasEvento = drivers::ConsultasEvento;

    Q_OBJECT
public:
    static Marca marca();

    HikTasks(const QSqlDatabase &db, RequestQueue *fila, int prazoComandoMs = 3000, QObject *parent = nullptr);

    // Opens a URL in the default browser (the window sets it; tests record it).
    std::function<void(const QUrl &)> abrirUrl;
    // The installation's time zone in minutes (setting FusoHorario).
    int fusoMinutos = -180;

    // One terminal command: "HORA", "HOST", "RELE" or "WEB" to the terminal at ip:port.
    void Configura_Servidor_Hik(const QString &auxIP_Porta, const QString &auxTpComando);
    // A command button: every ticked terminal whose panel is green, in table order.
    void comandoMarcados(const QString &auxTpComando);

    // The last panic alarm of slot k not yet matched by an access event.
    QString auxPanico(int k) const { return m_panico.value(k); }

    // One event task (public for the tests of the mapping).
    void Valida_Evento_Hikvision(const QString &auxIPExec, const QString &auxJsonExecute);

protected:
    void tratarEvento(const QString &remetente, const QString &json) override
    {
        Valida_Evento_Hikvision(remetente, json);
    }
    void abrirPorta(const QString &ip, const QString &porta) override
    {
        Configura_Servidor_Hik(ip + QLatin1Char(':') + porta, QStringLiteral("RELE"));
    }

private:
    // What the database says about one event (fields not asked stay empty).
    struct Achados {
        QString equipamento;       // by the sender's address (a door opened from outside)
        QString tipoEquipamento;   // of that equipment, or of the sender's terminal
        QString dispositivo;       // the person's credential ("N/C": none)
    };
    static Achados consultarEvento(ConsultasEvento &c, const QString &remetente, const EventoHik &e,
                                   const QString &idEquip);
    void seguirEvento(const QString &auxIPExec, const EventoHik &e, const Achados &a);
    void Gravar_Enviar_Evento(const QString &auxRemoteIP, const QDateTime &quando, QString pessoa,
                              const QString &cartao, const QString &leitor, const QString &minor, bool panico,
                              const Achados &a);
    int slotPanico(const QString &ip) const;

    QStringList m_panico;
};

} // namespace velmor::hikvision
