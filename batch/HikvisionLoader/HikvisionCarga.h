#pragma once
#include "CargaFrame.h"
#include "IsapiClient.h"

#include <QObject>

namespace velmor::hikvision {

// The Hikvision loader's chains on the loader frame: for each mode, which request follows
// which answer and what each request carries.
class HikvisionCarga : public QObject, public carga::CadeiaCarga {
    Q_OBJECT
public:
    // Steps (the number of the last request sent).
    enum Passo : int {
        GetSession = 0,
        DelUser = 1,
        AddUser = 2,
        AddPlan = 3,
        AddDigital = 4,
        AddCard = 5,
        DelFace = 6,
        AddFace = 7,
        DelAllUser = 8,
        DataHora = 10,
        HostEvent = 11,
        AcsCfg = 12,
        AddHorario = 13,
        PlanTemplate = 14,
    };
    static constexpr int kMaxHorariosPlano = 8;

    static carga::PerfilCarga perfil();

    explicit HikvisionCarga(carga::CargaFrame &frame, QObject *parent = nullptr);

    void iniciarCadeia() override;
    void passo(const RespostaHttp &r) override;
    void nadaEntitulado() override;
    bool faceEmVoo() const override { return m_faceEmVoo; }
    void abortar() override;

    IsapiClient &cliente() { return m_cli; }

    // The week plan of one group: its schedules as ids 1.. (at most 8), each day Sunday to
    // Saturday, the rest up to 8 disabled: always 56 entries.
    static QList<IsapiCorpo::EntradaSemana> planoSemana(const QList<carga::LinhaHorario> &linhasDoGrupo);

private:
    void enviar(int passo, const QByteArray &metodo, const QString &path, const QByteArray &corpo,
                const QString &tipo = QStringLiteral("json"), bool armar = true);
    const carga::LinhaPessoa &pessoa() const { return m_f.pessoaAtual(); }
    QString plano() const;
    void enviarUsuario(int passo);
    void depoisDoPlano();
    void proximaDigitalOuFace();
    bool enviarFoto();   // false: no upload prepared
    void fimFace();
    void continuarTotal();
    void enviarPlanoSemana();

    carga::CargaFrame &m_f;
    IsapiClient m_cli;
    bool m_faceEmVoo = false;
    QString m_cartao;
    QList<carga::Digital> m_digitais;
    qsizetype m_posDigital = 0;
    int m_planoAtual = 0;
    QString m_nomeModelo;
};

} // namespace velmor::hikvision
