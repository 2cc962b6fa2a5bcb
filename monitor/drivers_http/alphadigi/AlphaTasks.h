#pragma once
#include "AlphaCodec.h"
#include "ServidorEventos.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSqlDatabase>

#include <functional>
#include <memory>

namespace velmor {
class ConexaoPropria;
class TdmValidacoes;
}

namespace velmor::alphadigi {

// The plate-camera window's logic, without widgets. The cameras post to its server: a
// heartbeat is answered with the next white-list command for that camera ("OK" when there is
// none), and the camera acknowledges the command with its next request on the same connection;
// a plate event is sent to the rules server to be decided and recorded. The white lists follow
// the open full-reload requests (the whole list) and the pending distribution rows (one plate
// at a time); a command leaves its list only on its acknowledgement, and a distribution row
// closes only once its commands were acknowledged. Runs on the window's thread; a plate's
// lookups run on a connection of their own, so the window never waits on them, and the plates
// go to the rules server in the order they came.
using drivers::PedidoEvento;
using drivers::RespostaEvento;
using drivers::ServidorEventos;

class AlphaTasks : public QObject {
    Q_OBJECT
public:
    static constexpr int kFamilia = 5;

    struct Camera {
        QString auxSN, auxID, auxIP, descricao;
        QStringList SL_Atualiza_Total;   // the full load, ending with cm_Fim
        QStringList SL_Placa;            // the commands of one distribution row
        struct Fecho {
            QString idDDE;
            bool exclusao = false;
        };
        QList<Fecho> SL_Atualiza_Distr;  // rows to close once SL_Placa is done
    };

    AlphaTasks(const QSqlDatabase &db, QObject *parent = nullptr);
    ~AlphaTasks() override;

    std::function<bool(const QString &)> enviarRegras;
    std::function<QDateTime()> agora = [] { return QDateTime::currentDateTime(); };

    ServidorEventos *servidor() const { return m_servidor; }
    // The connection of the plates' lookups (tests wait on it).
    ConexaoPropria *conexaoEventos() const { return m_banco.get(); }
    // Listens on every address at the port; false (and the failure logged) when it cannot.
    bool Abrindo_Servidor_AlphadigLPR(const QString &porta);

    void Monta_Equipamentos();
    int quantidade() const { return int(m_cameras.size()); }
    const Camera &camera(int k) const { return m_cameras[k - 1]; }
    int Pegar_auxIndSN(const QString &serial) const;

    bool Carrega_Atualizacao_Total(int k);
    bool Carrega_PESSOA_Distribuicao(int k);
    bool Atualizar_Registro_Distribuicao(int k);

signals:
    void requisicao(const QString &texto);   // request memo
    void evento(const QString &texto);       // event memo
    void eventoNovo();                       // the event memo is cleared
    void registro(const QString &texto);     // window log
    void servidorMudou(bool ouvindo, const QString &rotulo);
    void camerasMontadas();

private:
    RespostaEvento pedido(const PedidoEvento &p);
    RespostaEvento heartbeat(const PedidoEvento &p, const QString &json);
    void confirmacao(const PedidoEvento &p, const QString &json);
    void placa(const PedidoEvento &p, const QString &json);
    void Enviar_Validacao_ON_LINE(const EventoPlaca &e, const QString &remetente, const QString &quando);
    void erroSql(const QString &local, const QString &texto);

    // A command sent on a connection and waiting for its acknowledgement there.
    struct Pendente {
        int camera = 0;
        bool total = false;   // from the full load (else from SL_Placa)
        QString comando;
    };

    QSqlDatabase m_db;
    std::unique_ptr<TdmValidacoes> m_dm;
    ServidorEventos *m_servidor = nullptr;
    QList<Camera> m_cameras;
    QHash<quint64, Pendente> m_pendentes;
    // The plates' lookups: their connection (and thread) and its data module.
    std::unique_ptr<ConexaoPropria> m_banco;
};

} // namespace velmor::alphadigi
