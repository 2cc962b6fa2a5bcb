#pragma once
#include "BravasClient.h"
#include "BravasCodec.h"
#include "TarefasFaciais.h"

#include <QStringList>

namespace velmor::bravas {

// What the Bravas window does: each event a controller pushes is resolved to the equipment
// whose reader position carries the event's access name and goes to the rules server ("0022"
// when the controller names a person, "0018" otherwise); a controller's list of access names
// is fetched into BravasAcessos.cfg for the management program. The controllers decide access
// themselves: nothing here opens a door. No widgets.
class BravasTasks : public drivers::TarefasFaciais {
    Q_OBJECT
public:
    static Marca marca();

    // The equipment that owns an access, and the relay the event takes there.
    struct TIP_Real {
        QString auxIP;
        QString auxRele;
        QString auxCatraca = QStringLiteral("N");
        // What the lookup has to log (site code, text), logged by the window.
        QList<QPair<QString, QString>> avisos;
    };

    BravasTasks(const QSqlDatabase &db, RequestQueue *fila, QObject *parent = nullptr);

    // The Bravas controllers of the window, and every enabled IP equipment with its first
    // reader position (the turnstiles' memory of the last credential type).
    void Monta_Equipamentos() override;
    int quantidadeFull() const { return int(m_acessoFull.size()) - 1; }

    void Valida_Evento_Bravas(const QString &auxIPExecc, const QString &auxJsonExecute);
    // On any connection, for the thread that owns it.
    static TIP_Real Pegar_IP_Real(const QSqlDatabase &db, const QString &auxIPExec, const QString &auxdetail,
                                  const QString &auxname);

    // Asks the first ticked controller for its access names; false (nothing sent) when no
    // controller is ticked or a request is in flight.
    bool Carregar_Acessos();
    // Writes the access names of an answer to the exchange file; true when it held the list.
    bool LoadAccessListFromJson(const QByteArray &resposta);
    static QString arquivoAcessos();
    BravasClient *cliente() { return &m_cliente; }

signals:
    void jsonEvento(const QStringList &linhas);   // the JSON memo
    void acessosCarregados(const QStringList &nomes);

protected:
    void tratarEvento(const QString &remetente, const QString &json) override
    {
        Valida_Evento_Bravas(remetente, json);
    }
    void abrirPorta(const QString &, const QString &) override {}

private:
    void Atualizar_Tipo_Dispositivo(const QString &auxAcesso_BRV, const QString &auxTipoDispositivo);
    int Pegar_ID_Equipamento(const QString &auxIPExec) const;
    void seguirEvento(const EventoBravas &e, const TIP_Real &r);
    void Gravar_Enviar_Evento(const TIP_Real &r, const EventoBravas &e, const QString &tipo, const QString &result);
    void enviarEvento(const EventoBravas &e, const Critica &c, const QString &tipoPes, const QString &exibe,
                      const QString &auxtime, const QDateTime &quando, const QString &idEquip, const QString &tipoEquip,
                      const QString &dispositivo);
    void respostaAcessos(const RespostaHttp &r);
    static bool controladorRegistrado(const QSqlDatabase &db, const QString &endereco);

    // Index 0 stands for no equipment.
    QStringList m_acessoFull{QString()};   // auxAcessoBRV
    QStringList m_ipFull{QString()};       // auxIPFull
    QStringList m_tipoDisp{QString()};     // auxTipoDisp
    BravasClient m_cliente;
};

} // namespace velmor::bravas
