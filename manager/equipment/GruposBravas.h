#pragma once
#include "CadastroFrame.h"

#include <functional>

class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace velmor {

class SqlQuery;

// What the two Bravas screens share: a list of the left-hand rows (time windows or schedule
// groups), a record area with what can still be bound and what is bound to the current row,
// "Adicionar" and "Remover" that write at once (rows are never deleted, only made
// "INATIVO"), and the frame's buttons reduced to opening and closing that area.
class GrupoBravas : public CadastroFrame {
    Q_OBJECT
public:
    GrupoBravas(int tag, const QString &botao, const QString &titulo, const QString &rotuloAtual,
                const QString &tituloDisponiveis, const QString &tituloSelecionados, QWidget *parent);

    QTableWidget *gradeEsquerda() const { return m_esquerda; }
    QListWidget *disponiveis() const { return m_disponiveis; }
    QTableWidget *selecionados() const { return m_selecionados; }
    QLabel *atual() const { return m_atual; }
    QPushButton *btnAdicionar() const { return m_adicionar; }
    QPushButton *btnRemover() const { return m_remover; }

    void Incluir() override;
    void Alterar() override;
    void Cancelar() override;
    void Excluir() override {}
    void Confirma() override;
    void Executar() override;
    void adicionar();
    void remover();

protected:
    // The left-hand rows: (key, texts of the columns).
    virtual bool carregarEsquerda() = 0;
    // Rebuilds both lists for the current left-hand row (key, description).
    virtual void atualizar(const QString &chave) = 0;
    // Writes a binding of the current row and the picked item; false when it failed.
    virtual bool gravarVinculo(const QString &chave, const QString &item) = 0;
    // Sets the binding of this key "INATIVO"; false when it failed (the screen said why).
    virtual bool inativarVinculo(const QString &chaveVinculo) = 0;
    virtual QString msgSemAtual() const = 0;
    virtual QString msgSemEscolha() const { return QString(); }
    virtual bool fecharSemSelecionados() const { return true; }
    void aposProgresso() override;

    void preencherEsquerda(const QStringList &cabecalhos, const QList<QStringList> &linhas, const QStringList &chaves);
    // The left-hand rows from a statement whose first column is the key ("Erro Sql" on failure).
    bool lerEsquerda(const QString &sql, const QStringList &cabecalhos,
                     const std::function<QStringList(const SqlQuery &)> &linha);
    // The bound rows (key, text) into the right-hand grid; returns column `colunaLigada` of each.
    QStringList preencherSelecionados(SqlQuery &q, int colunaLigada = 1);
    bool inserirVinculo(const QString &tabela, const QString &sfx, const QString &colunaChave, const QString &colunaItem,
                        const QVariant &chave, const QVariant &item);
    bool inativarLinha(const QString &tabela, const QString &sfx, const QString &chaveVinculo);
    // Names the window, applies the rights and loads the left-hand rows.
    void abrir(const QString &nome);
    QString chaveAtual() const;
    QSqlDatabase db() const;
    void fecharArea();
    QTableWidget *m_esquerda = nullptr;
    QListWidget *m_disponiveis = nullptr;
    QTableWidget *m_selecionados = nullptr;
    QLabel *m_atual = nullptr;
    QLabel *m_qtde = nullptr;
    QPushButton *m_adicionar = nullptr;
    QPushButton *m_remover = nullptr;
    QWidget *m_area = nullptr;
};

// "Cadastro de Grupo de Acesso Bravas": Bravas access names bound to each time window.
class TCad_F_GrupoAcessoBravas : public GrupoBravas {
    Q_OBJECT
public:
    explicit TCad_F_GrupoAcessoBravas(QWidget *parent = nullptr);
    void Executar() override;

protected:
    bool carregarEsquerda() override;
    void atualizar(const QString &chave) override;
    bool gravarVinculo(const QString &chave, const QString &item) override;
    bool inativarVinculo(const QString &chaveVinculo) override;
    QString msgSemAtual() const override { return QStringLiteral("Escolher um Horário Acesso para associação!"); }
    QString msgSemEscolha() const override { return QStringLiteral("Escolha um horários Acessos Disponível!"); }
};

// "Cadastro de Grupo de Horário Bravas": time windows bound to each schedule group.
class TCad_F_GrupoHorarioBravas : public GrupoBravas {
    Q_OBJECT
public:
    explicit TCad_F_GrupoHorarioBravas(QWidget *parent = nullptr);

protected:
    bool carregarEsquerda() override;
    void atualizar(const QString &chave) override;
    bool gravarVinculo(const QString &chave, const QString &item) override;
    bool inativarVinculo(const QString &chaveVinculo) override;
    QString msgSemAtual() const override { return QStringLiteral("Escolher um Grupo de Horário para associação!"); }
    bool fecharSemSelecionados() const override { return false; }
};

} // namespace velmor
