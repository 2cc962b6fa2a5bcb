#pragma once
#include "CadastroFrame.h"

#include <QDateTime>

namespace velmor {

// "Cadastro de Horários": daily windows between two times of day on flagged weekdays. The
// times are typed as hh:mm and stored on 30/12/1899, the zero day the rules engine compares
// them on.
class TCadHorarios : public CadastroFrame {
    Q_OBJECT
public:
    explicit TCadHorarios(QWidget *parent = nullptr);
    static DescricaoCadastro descricaoTela();

    // "hh:mm" with hour 00-23 and minute 00-59 as the stored value; invalid otherwise.
    static QDateTime horaDigitada(const QString &texto);
    // A stored time as the grid shows it.
    static QString horaExibida(const QString &armazenada);

    void Incluir() override;
    void Alterar() override;
    void Excluir() override;

protected:
    bool conferir(const QVariantMap &linha) override;
    void antesDeGravar(QVariantMap &linha) override;

private:
    void prepararHoras();
};

// "Cadastro de Grupo Horário": the schedule groups people belong to; group 1 "Livre" stays.
// A deleted group takes its equipment links along, in one transaction.
class TCadGrupoHorarios : public CadastroFrame {
    Q_OBJECT
public:
    explicit TCadGrupoHorarios(QWidget *parent = nullptr);
    static DescricaoCadastro descricaoTela();

    void Excluir() override;
};

} // namespace velmor
