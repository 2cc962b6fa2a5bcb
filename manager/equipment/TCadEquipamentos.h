#pragma once
#include "CadastroFrame.h"

#include <QMap>

class QComboBox;
class QStackedWidget;

namespace velmor {

// "Cadastro de Equipamentos": the access equipment of the installation. The grid edits the
// common columns; below it one configuration panel per panel number of the equipment type,
// all on one stacked widget and all built from one table of panel number to fields.
class TCadEquipamentos : public CadastroFrame {
    Q_OBJECT
public:
    explicit TCadEquipamentos(QWidget *parent = nullptr);
    static DescricaoCadastro descricaoTela();

    // The panel numbers the screen owns.
    static QList<int> paineis();
    // The panel shown (0: none).
    int painelVisivel() const;
    // A field of a panel by its column (null when the panel does not edit it).
    QWidget *campo(int painel, const QString &coluna) const;
    QString textoCampo(int painel, const QString &coluna) const;
    void setTextoCampo(int painel, const QString &coluna, const QString &texto);

    // What the type lookup does with a chosen row: the type of the row being edited.
    void escolherTipo(int tipo);
    // Carregar_Combobox_Acesso on a position-name drop-down.
    void carregarComboboxAcesso(QComboBox *cb);
    // Leaving position 1's name on panel 24; leaving a validated address field.
    void saidaPosicao1Painel24();
    void saidaEndereco(int painel);
    // The gateway button.
    void preencherGateway();
    // "Web Browser"'s address.
    QString enderecoWeb() const;
    // Where the Bravas driver leaves the access names.
    static QString arquivoAcessos();
    // False when the receivers table could not be opened (the screen then closes itself).
    bool receptoresAbertos() const { return m_receptoresOk; }

    void Incluir() override;
    void Alterar() override;
    void Excluir() override;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    QString sqlCarga() const override;
    QString sqlConsulta() const override;
    QString sqlInclusao() const override;
    bool preencherNovo(QVariantMap &linha) override;
    bool conferir(const QVariantMap &linha) override;
    qlonglong gravar(QVariantMap &linha, bool nova) override;
    void habilitarCampos(bool on) override;
    void lerCampos(QVariantMap &linha) const override;

private:
    void montarPaineis();
    bool abrirReceptores();
    void exibePanelEquipamento();
    void apagaPaineisEquipamento();
    void preencherPainel(int painel, const QVariantMap &linha);
    int painelDoTipo(int tipo, QString *descricao) const;

    QStackedWidget *m_pilha = nullptr;
    QMap<int, int> m_paginas;                          // panel number -> page
    QMap<int, QMap<QString, QWidget *>> m_campos;      // panel number -> column -> field
    QStringList m_rcpIds, m_rcpNomes;                   // the receivers table
    bool m_receptoresOk = false;
    int m_tipoEdicao = -1;                              // type chosen for the row being edited
};

} // namespace velmor
