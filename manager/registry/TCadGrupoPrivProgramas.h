#pragma once
#include "CadastroFrame.h"

class QTableWidget;

namespace velmor {

// "Cadastro de Grupo Programa Pivilégios": the rights rows of one operator group for the
// programs of one menu category: whether the menu button shows and which operations the
// program's screen shows. Rows are only added by "Atualiza Programa".
class TCadGrupoPrivProgramas : public CadastroFrame {
    Q_OBJECT
public:
    // Columns of the grid after the description, in order, with their flag columns.
    static const QStringList &colunasDireito();   // IC_PERMISSAO_GUP ... IC_LISTAR_GUP
    static const QStringList &categorias();

    explicit TCadGrupoPrivProgramas(QWidget *parent = nullptr);

    QTableWidget *tabela() const { return m_tabela; }
    QPushButton *btnCategoria(const QString &categoria) const;
    QPushButton *btnAtualizaPrograma() const { return m_atualiza; }
    QString titulo() const;
    QString qtde() const;

    // The group (as the lookup chooses it) and the rights read for it.
    void escolherGrupo(const QString &numero, const QString &nome);
    void escolherCategoria(const QString &categoria);
    bool lerDireitos();
    // Inserts the missing rights rows of every group and menu program; false on failure.
    bool Atualiza_Programa();

    int linhasDireitos() const { return int(m_linhas.size()); }
    QString descricaoPrograma(int linha) const;
    // A box of a row: its state and whether it can be ticked now.
    bool marcado(int linha, int coluna) const;
    bool marcavel(int linha, int coluna) const;
    // Ticks or clears a box as the operator does (ignored where it cannot be ticked).
    void marcar(int linha, int coluna, bool on);
    void setLinhaAtual(int linha);

    void Consultar() override;
    void Incluir() override;
    void Excluir() override;
    void Alterar() override;
    void Confirma() override;
    void Cancelar() override;

protected:
    void habilitarCampos(bool on) override;
    void aposProgresso() override;

private:
    struct Linha {
        QVariant id;
        QString descricao;
        QString flags[6];
        bool oferece[6] = {true, false, false, false, false, false};
    };
    void mostrar();
    void aplicarMarcaveis();
    bool gravarSuja(bool voltar = false);

    QString m_grupo, m_nomeGrupo, m_categoria;
    QList<Linha> m_linhas;
    int m_suja = -1;          // the row changed and not written yet
    QList<Linha> m_antes;     // the rows as read, for "Cancelar"
    bool m_marcando = false;
    bool m_edicao = false;
    bool m_voltar = false;
    QTableWidget *m_tabela = nullptr;
    QLabel *m_titulo = nullptr;
    QLabel *m_qtde = nullptr;
    QPushButton *m_atualiza = nullptr;
    QMap<QString, QPushButton *> m_categorias;
};

} // namespace velmor
