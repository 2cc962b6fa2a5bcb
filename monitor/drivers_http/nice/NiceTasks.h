#pragma once
#include "NiceCodec.h"
#include "TarefasFaciais.h"

namespace velmor::nicefacial {

// What the Nice face window does: each person verification a terminal posts becomes the
// record of what the terminal decided ("0022"), of a person whose credential the system
// lacks, or of a door opened by the terminal ("0018"); the virtual push-button opens the
// terminal's door through its HTTP interface, and an opening it confirms is recorded. No
// widgets.
class NiceTasks : public drivers::TarefasFaciais {
    Q_OBJECT
public:
    static Marca marca();

    NiceTasks(const QSqlDatabase &db, RequestQueue *fila, int prazoComandoMs = 3000, QObject *parent = nullptr);

    // The remote opening of the terminal at that address and port.
    void Configura_Servidor_Nice(const QString &auxIP, const QString &auxPorta, const QString &auxOperacao);
    void Gravar_Enviar_Evento(const QString &auxRemoteIP, const QString &auxtime, const QString &auxStatusCode,
                              const QString &auxReaderID, const QString &auxPersonID, const QString &auxcardno,
                              const QString &auxRele, const QString &auxNotificationType, int auxTipoRecon);
signals:
    // The face of each verification as JPEG bytes (empty when none), for the window to show;
    // it is kept nowhere else.
    void rosto(const QByteArray &jpeg);

protected:
    QString jsonDoPedido(const drivers::PedidoEvento &p) override;
    drivers::RespostaEvento respostaPedido(const drivers::PedidoEvento &p) override;
    void tratarEvento(const QString &remetente, const QString &json) override;
    void abrirPorta(const QString &ip, const QString &porta) override
    {
        Configura_Servidor_Nice(ip, porta, QStringLiteral("RELE"));
    }
    void respostaComando(const QString &terminal, const RespostaHttp &r) override;

private:
    void alerta(const QString &local, const QString &texto);
    // Gravar_Enviar_Evento once the database has answered: the terminal's equipment type and
    // the person's credential.
    void seguirEvento(const QString &auxRemoteIP, const QString &auxtime, const QString &auxStatusCode,
                      const QString &auxReaderID, const QString &auxPersonID, const QString &auxcardno,
                      const QString &auxRele, const QString &auxNotificationType, int k, const QString &idEquip,
                      const QString &tipoEquip, const QString &dispositivo);
};

} // namespace velmor::nicefacial
