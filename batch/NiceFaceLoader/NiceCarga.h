#pragma once
#include "CargaFrame.h"
#include "LapiClient.h"

#include <QObject>

namespace velmor::nice {

// The Nice face loader's chains on the loader frame. Every chain starts with the event
// subscription. A full load empties the terminal first: the models that cannot empty their
// library in one request are listed and cleared person by person on a second client.
class NiceCarga : public QObject, public carga::CadeiaCarga {
    Q_OBJECT
public:
    enum Passo : int {
        GetSession = 0,
        DelUser = 1,
        AddFace = 7,
        DelAllUser = 8,
        DataHora = 10,
        SetClock = 12,
        CriarPlano = 14,
        GetInfo = 15,
        DelPlano = 16,
        AtuPlano = 17,
        Listar = 90,    // second client
        Excluir = 91,   // second client
    };
    static inline const QStringList kModelosUmPorUm{QStringLiteral("FR300"), QStringLiteral("FRR1010"),
                                                    QStringLiteral("OET-213H-NB")};

    static carga::PerfilCarga perfil();

    explicit NiceCarga(carga::CargaFrame &frame, QObject *parent = nullptr);

    void iniciarCadeia() override;
    void passo(const RespostaHttp &r) override;
    void nadaEntitulado() override;
    bool faceEmVoo() const override { return m_faceEmVoo; }
    void abortar() override;

    // The time template of one group: each schedule adds one section to every day (its window
    // on the days it is set, 00:00:00 to 00:00:00 on the others).
    static QByteArray modeloDoGrupo(const QList<carga::LinhaHorario> &linhas);
    // The name as the terminal holds it: accents removed, at most 20 characters.
    static QString nomeTerminal(const QString &nome);

signals:
    // The people found on the terminal before a full load, and the last listing answer.
    void listaIniciada();
    void pessoaEncontrada(const QString &linha);
    void respostaListagem(const QString &texto);

private:
    void enviar(int passo, const QByteArray &metodo, const QString &path, const QByteArray &corpo = QByteArray(),
                bool armar = true);
    void rotulo(const QString &texto) { m_f.showStatus(texto); }
    const carga::LinhaPessoa &pessoa() const { return m_f.pessoaAtual(); }
    void enviarPessoa();
    void continuarTotal();
    void enviarModelo();
    void esvaziar(const QString &modelo);
    void listaRespondida(const RespostaHttp &r);
    void excluirProximo();
    void depoisDeEsvaziar();

    carga::CargaFrame &m_f;
    LapiClient m_cli;
    LapiClient m_lista;   // the listing and deletion of the people found on the terminal
    bool m_faceEmVoo = false;
    bool m_semPessoas = false;   // a full load with nobody entitled: only the emptying
    QString m_numeroModelo;
    QByteArray m_corpoModelo;
    QList<qint64> lstCD_PESSOA_PES;
    int m_offset = 0;
    qsizetype m_posExclusao = 0;
};

} // namespace velmor::nice
