#pragma once
#include "CadastroFrame.h"
#include "ParametrosVelmor.h"

#include <QMap>
#include <QSqlRecord>

class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;

namespace velmor {

// "Cadastro de Parâmetros": the single row of PARAMETROS, page by page. The SMTP password is
// kept by its own statements; the device passwords are shown masked and written encrypted.
class TCadParametros : public CadastroFrame {
    Q_OBJECT
public:
    explicit TCadParametros(QWidget *parent = nullptr);

    // The field of a column (QLineEdit, QComboBox or QTimeEdit), for tests.
    QWidget *campo(const QString &coluna) const { return m_campos.value(coluna); }
    QLineEdit *edtSenhaEmail() const { return m_senhaEmail; }
    QToolButton *btnEditarSenhaEmail() const { return m_editarSenhaEmail; }
    QLabel *lblTipoVisita() const { return m_lblTipoVisita; }
    QLabel *lblRota() const { return m_lblRota; }
    QTabWidget *paginas() const { return m_paginas; }
    QToolButton *btnLookupTipoVisita() const { return m_lookupVtp; }
    QToolButton *btnLookupRota() const { return m_lookupRota; }

    // The check made when the field is left; false (with its message) when it fails.
    bool conferirCampo(const QString &coluna);
    bool abriu() const { return m_abriu; }

protected:
    void Consultar() override;
    void Incluir() override;
    void Excluir() override;
    void Alterar() override;
    void Cancelar() override;
    void Confirma() override;
    void habilitarCampos(bool on) override;
    void aposProgresso() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Entrada { Texto, SN, Lista, Numero, Hora, Senha, GrupoHorario, Lookup, Digitos };
    struct Campo {
        QString pagina;
        QString rotulo;
        QString coluna;
        Entrada entrada;
        QStringList opcoes;
        int tamanho = 0;
        QString ajuda;
    };
    static const QList<Campo> &campos();
    bool lerLinha();
    void mostrarLinha();
    void lerDescricoes();
    void lerSenhaEmail();
    void gravarSenhaEmail();
    void lerGruposHorario();
    QString valorCampo(const Campo &c) const;
    void escolherTipoVisita();
    void escolherRota();

    QSqlRecord m_linha;
    bool m_abriu = false;
    QTabWidget *m_paginas;
    QWidget *m_painel;
    QMap<QString, QWidget *> m_campos;
    QLineEdit *m_senhaEmail;
    QToolButton *m_editarSenhaEmail;
    QLabel *m_lblTipoVisita;
    QLabel *m_lblRota;
    QToolButton *m_lookupVtp = nullptr;
    QToolButton *m_lookupRota = nullptr;
    bool m_conferindo = false;
};

} // namespace velmor
