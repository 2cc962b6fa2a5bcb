#pragma once
#include "ItbCodec.h"
#include "TarefasFaciais.h"

#include <QSet>

namespace velmor::intelbras {

// What the Intelbras window does: each event of a push turned into a record for the rules
// server (an access the terminal decided, with its critique; a person whose credential the
// system lacks; a door opened from outside), break-in and door-state events shown, and the
// door opened on a virtual push-button through the terminal's CGI. No widgets.
class ItbTasks : public drivers::TarefasFaciais {
    Q_OBJECT
public:
    static Marca marca();
    inline static const QString kCaminhoPorta = QStringLiteral("/cgi-bin/accessControl.cgi?action=openDoor&channel=1");

    ItbTasks(const QSqlDatabase &db, RequestQueue *fila, int prazoComandoMs = 3000, QObject *parent = nullptr);

    // The door command: channel 1 of the terminal at that address and port.
    void Configura_Servidor_Intel(const QString &auxIP, const QString &auxPorta, const QString &auxTpComando);
    // No clock is set on these terminals.
    void Atualizando_Data_Hora() {}

signals:
    void atividade(const QString &texto);   // mmAtividade

protected:
    void tratarEvento(const QString &remetente, const QString &json) override;
    void abrirPorta(const QString &ip, const QString &porta) override
    {
        Configura_Servidor_Intel(ip, porta, QStringLiteral("RELE"));
    }
    void pedidoRecebido(const drivers::PedidoEvento &p) override;

private:
    // What the database says about one element of a push (fields not asked stay empty).
    struct Achados {
        QString equipamento;       // by the sender's address
        QString tipoEquipamento;   // of that equipment, or of the sender's terminal
        QString dispositivo;       // the person's credential
    };
    static Achados consultarElemento(drivers::ConsultasEvento &c, const QString &remetente, const EventoItb &e,
                                     const QString &time, const QString &idEquip, bool temTerminal);
    void seguirPush(const QString &remetente, const PushItb &p, const QStringList &horas, const QList<Achados> &a);
    void acesso(const QString &remetente, const EventoItb &e, const QString &time, const Achados &a);
    void coacao(const QString &remetente, const EventoItb &e, const QString &time, const Achados &a);
    void Gravar_Enviar_Evento(const QString &auxRemoteIP, const EventoItb &e, const QDateTime &quando,
                              const Achados &a);
    void alerta(const QString &local, const QString &texto, bool vermelho);

    QSet<QString> m_semHora;   // terminals whose pushes came without "Time" (told once)
};

} // namespace velmor::intelbras
