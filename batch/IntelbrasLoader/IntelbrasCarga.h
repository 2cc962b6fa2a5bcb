#pragma once
#include "CargaFrame.h"
#include "IntelbrasCgiClient.h"

#include <QObject>

namespace velmor::intelbras {

// The Intelbras loader's chains on the loader frame: for each mode, which request follows
// which answer and what each request carries.
class IntelbrasCarga : public QObject, public carga::CadeiaCarga {
    Q_OBJECT
public:
    // Steps (the number carried by the request sent, which its answer comes back with).
    enum Passo : int {
        GetSession = 0,
        DelUser = 1,
        AddUser = 2,
        AddPlan = 3,
        AddCard = 4,
        DelFace = 5,
        AddFace = 6,
        DelAllUser = 8,
        DataHora = 9,
        HostEvent = 10,
        AddHorario = 12,
        CancAlmPorta = 14,
        ModoOper = 15,
        DisablePic = 16,
    };
    // Schedules 0 to 9 are the terminal's fixed ones, written before the groups'.
    static constexpr int kPlanosFixos = 10;

    static carga::PerfilCarga perfil();

    explicit IntelbrasCarga(carga::CargaFrame &frame, QObject *parent = nullptr);

    void iniciarCadeia() override;
    void passo(const RespostaHttp &r) override;
    void nadaEntitulado() override;
    bool faceEmVoo() const override { return m_faceEmVoo; }
    void abortar() override;
    bool semTerminais() override;
    bool aposFalha(const RespostaHttp &r) override;
    bool aposTimeout() override;

    // The schedule of the group whose first row stands at pos of the queue, leaving pos on the
    // first row of the next group; schedule 2 on a terminal with free time (flag other than "N").
    static PlanoIntelbras Carregar_Plano_Horario(const QList<carga::LinhaHorario> &fila, qsizetype &pos,
                                                 const QString &horarioLivre);

private:
    void enviar(int passo, const QByteArray &metodo, const QString &path, const QByteArray &corpo = QByteArray(),
                bool armar = true);
    const carga::LinhaPessoa &pessoa() const { return m_f.pessoaAtual(); }
    QString id() const { return QString::number(pessoa().pessoa); }
    QString plano() const;
    void enviarUsuario(int passo, const QString &plano);
    bool enviarFoto();   // false: no face to send
    void passoSetup(int p);
    void passoHorario(int p);
    void passoPessoa(int p);
    void passoTotal(int p);

    carga::CargaFrame &m_f;
    IntelbrasCgiClient m_cli;
    bool m_faceEmVoo = false;
    bool m_esvaziando = false;   // a full load with nobody entitled: the terminal is emptied
    int m_auxIndPlano = 0;
};

} // namespace velmor::intelbras
