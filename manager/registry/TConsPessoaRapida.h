#pragma once
#include "JanelaVelmor.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace velmor {

// "Consulta rápida de Pessoa.": the active people found by part of the name, a plate, a
// parking position or the unit, with their unit and position and the photo of the one chosen.
class TCons_F_PessoaRapida : public JanelaVelmor {
    Q_OBJECT
public:
    explicit TCons_F_PessoaRapida(QWidget *parent = nullptr);

    QLineEdit *edtNome() const { return m_nome; }
    QLineEdit *edtPlaca() const { return m_placa; }
    QLineEdit *edtVaga() const { return m_vaga; }
    QLineEdit *edtUnidade(int n) const { return m_unidade[n - 1]; }
    QPushButton *btnConsultar() const { return m_consultar; }
    QPushButton *btnLimpar() const { return m_limpar; }
    QTableView *grade() const { return m_grade; }
    QLabel *foto() const { return m_foto; }
    QString filtroUnidade() const { return m_filtroUnidade; }
    int linhas() const;
    QString nome(int linha) const;
    QString posicao(int linha) const;

    // Field exits and the unit lookup's choice.
    void saidaPlaca();
    void saidaVaga();
    void escolherUnidade(const QString &id, const QString &c1, const QString &c2, const QString &c3);
    void Consultar();
    void Limpar();

private:
    void definirFiltro(const QString &sql, const QString &valor, const QString &mensagem);
    void mostrarFotoAtual();

    QString m_filtroUnidade;
    QLineEdit *m_nome, *m_placa, *m_vaga, *m_unidade[3];
    QPushButton *m_consultar, *m_limpar;
    QTableView *m_grade;
    QStandardItemModel *m_modelo;
    QLabel *m_foto;
};

} // namespace velmor
