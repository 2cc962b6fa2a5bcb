#pragma once
#include "CadastroFrame.h"

class QCheckBox;
class QTableWidget;

namespace velmor {

// "Cadastro de Grupo de Horário Equipamentos": the links of a schedule group to a piece of
// equipment and the schedules attached to each, by which the rules engine lets the group's
// people through that equipment. Rows are never deleted, only set "INATIVO".
class TCadGrupoHorarioEquipamentos : public CadastroFrame {
    Q_OBJECT
public:
    explicit TCadGrupoHorarioEquipamentos(QWidget *parent = nullptr);

    QTableWidget *gradeLinks() const { return m_links; }
    QTableWidget *gradeDisponiveis() const { return m_disponiveis; }
    QTableWidget *gradeSelecionados() const { return m_selecionados; }
    QPushButton *btnAdicionar() const { return m_adicionar; }
    QPushButton *btnRemover() const { return m_remover; }
    QPushButton *btnRefresh() const { return m_refresh; }
    QCheckBox *chkFiltro() const { return m_filtro; }
    QWidget *areaRegistro() const { return m_area; }
    int grupo() const { return m_grh; }
    int equipamento() const { return m_eqp; }
    QString textoGrupo() const;
    QString textoEquipamento() const;

    // What the two lookup buttons do with the chosen row.
    void escolherGrupo(int id, const QString &descricao);
    void escolherEquipamento(int id, const QString &descricao);
    // The link list's current row becomes the selection (a click, the navigator).
    void irParaLink(int linha);
    // The pair's single "ATIVO" link, 0 when there is none or more than one.
    int linkDoPar();

    void Adicionar();
    void Remover();
    void Refresh();

    void Consultar() override;
    void Incluir() override;
    void Excluir() override;
    void Alterar() override;
    void Cancelar() override;

protected:
    bool event(QEvent *e) override;
    void habilitarCampos(bool on) override;
    void aposProgresso() override;

private:
    bool carregarLinks(bool ultimo);
    void comecar();
    void tomarLinkAtual();
    bool atualizarListas();
    void navegar();
    void limparSelecao();

    int m_grh = 0, m_eqp = 0;
    QLabel *m_lbGrupo = nullptr, *m_lbEquipamento = nullptr, *m_qtde = nullptr;
    QTableWidget *m_links = nullptr, *m_disponiveis = nullptr, *m_selecionados = nullptr;
    QPushButton *m_adicionar = nullptr, *m_remover = nullptr, *m_refresh = nullptr;
    QCheckBox *m_filtro = nullptr;
    QWidget *m_area = nullptr;
    QFrame *m_consulta = nullptr;
};

} // namespace velmor
