#pragma once
#include "CadastroFrame.h"
#include "ConsultasExportacao.h"
#include "Listagens.h"
#include "ResultadoExportacao.h"

#include <functional>

class QButtonGroup;
class QComboBox;
class QCheckBox;
class QDateEdit;
class QListWidget;
class QTabWidget;

namespace velmor {

class GeradorPlanilha;

// "Geração de Arquivo CSV": events, visitors, people, credentials and the people-with-personal-
// data list queried on five pages; the last result shown in the grid and written out as CSV,
// as a spreadsheet or (four pages) as a printed listing. The queries and the writers run off
// the window's thread; an output acts only on the result of its own page.
class TCad_F_Geracao_CSV : public CadastroFrame {
    Q_OBJECT
public:
    explicit TCad_F_Geracao_CSV(QWidget *parent = nullptr);
    ~TCad_F_Geracao_CSV() override;

    // The controls of a page, for the operator and the tests.
    struct Pagina {
        QWidget *w = nullptr;
        QLineEdit *de = nullptr, *ate = nullptr;
        QDateEdit *pickDe = nullptr, *pickAte = nullptr;
        QLineEdit *unidade[3] = {nullptr, nullptr, nullptr};
        QString idUnidade;
        QPushButton *limpar = nullptr, *executar = nullptr, *hoje = nullptr;
        QPushButton *csv = nullptr, *excel = nullptr, *impressao = nullptr;
    };
    const Pagina &pagina(PaginaExportacao p) const { return m_pag[int(p)]; }
    QTabWidget *pgcCSV() const { return m_paginas; }
    QListWidget *lstFields() const { return m_campos; }
    QListWidget *clbCriticas() const { return m_criticas; }
    QListWidget *clbEquipamentos() const { return m_equipamentos; }
    QLineEdit *edtCD_CODIGO_PES() const { return m_pessoa; }
    QLineEdit *edtDS_NOME_PES() const { return m_nomePessoa; }
    QButtonGroup *rgOrdem() const { return m_ordem; }
    QButtonGroup *rgTipoPessoa() const { return m_tipoPessoa; }
    QLineEdit *edtDocumento() const { return m_documento; }
    QComboBox *cbDS_UNIDADE2_PAR() const { return m_bloco; }
    QComboBox *cbStatusPessoa() const { return m_statusPessoa; }
    QLineEdit *edtTipoDispositivo() const { return m_tipoDsp; }
    QCheckBox *ckbRecusados() const { return m_recusados; }
    QComboBox *cbStatusDispositivo() const { return m_statusDsp; }
    ResultadoPtr resultado() const { return m_resultado; }

    // What the lookups fill.
    void escolherUnidade(PaginaExportacao p, const QString &id, const QString &u1, const QString &u2, const QString &u3);
    void escolherPessoa(const QString &id, const QString &nome);
    void escolherTipoDispositivo(const QString &id, const QString &descricao);

    // The buttons of a page.
    void Executar(PaginaExportacao p);
    void criarCsv(PaginaExportacao p);
    void criarExcel(PaginaExportacao p);
    void imprimir(PaginaExportacao p);
    void limpar(PaginaExportacao p);
    void hoje(PaginaExportacao p);

    // The CSV kind (file name without .CSV) a page's "Criar CSV" writes.
    static QString tipoCsv(PaginaExportacao p);
    // Opens a written file (the system's viewer); tests record instead.
    static std::function<bool(const QString &)> &abrirArquivo();
    // Where a listing goes: empty, the print preview; a path, a PDF file there.
    static QString &arquivoPdf();

    void Consultar() override;
    void Cancelar() override;
    void Incluir() override {}
    void Alterar() override {}
    void Excluir() override {}
    void Confirma() override {}

signals:
    // A query, a file output or a listing ended (whatever the outcome).
    void consultaTerminada();
    void saidaTerminada();

protected:
    void habilitarCampos(bool on) override;

private:
    void montarEventos();
    void montarVisitantes();
    void montarPessoas();
    void montarDispositivos();
    void montarExportApp();
    QWidget *novaPagina(PaginaExportacao p, const QString &titulo, QGridLayout **g);
    void camposData(PaginaExportacao p, QGridLayout *g, int linha, const QString &rotuloDe, const QString &rotuloAte);
    void camposUnidade(PaginaExportacao p, QGridLayout *g, int linha);
    void botoesPagina(PaginaExportacao p, QGridLayout *g, int linha, bool saidas, bool impressao);
    void validarData(QLineEdit *e);
    void carregarListas();
    void carregarBlocos();
    void habilitarSaidas(PaginaExportacao ran, bool on);
    ConsultasExportacao consultas() const;
    QStringList rotulosUnidade() const;
    void rodarConsulta(PaginaExportacao p, const ConsultaExportacao &c);
    bool resultadoDaPagina(PaginaExportacao p) const;
    void ocupado(bool on);

    QTabWidget *m_paginas = nullptr;
    Pagina m_pag[5];
    QTableView *m_grade = nullptr;
    ModeloResultado *m_modelo = nullptr;
    QLabel *m_qtde = nullptr;
    QListWidget *m_campos = nullptr;
    QListWidget *m_criticas = nullptr, *m_equipamentos = nullptr;
    QLineEdit *m_pessoa = nullptr, *m_nomePessoa = nullptr;
    QButtonGroup *m_ordem = nullptr, *m_tipoPessoa = nullptr;
    QLineEdit *m_documento = nullptr;
    QComboBox *m_bloco = nullptr, *m_statusPessoa = nullptr, *m_statusDsp = nullptr;
    QLineEdit *m_tipoDsp = nullptr;
    QString m_idTipoDsp;
    QCheckBox *m_recusados = nullptr;
    ResultadoPtr m_resultado;
    GeradorPlanilha *m_gerador = nullptr;
};

} // namespace velmor
