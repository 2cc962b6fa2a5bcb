#pragma once
#include "ImportacaoColagem.h"
#include "JanelaVelmor.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QTabWidget;

namespace velmor {

// Rows pasted from a spreadsheet into a grid held in memory.
class GradeColada : public QObject {
    Q_OBJECT
public:
    GradeColada(const QStringList &campos, QWidget *parent);
    QTableView *grade() const { return m_grade; }
    QStandardItemModel *modelo() const { return m_modelo; }
    // "Colar": appends the clipboard's lines of the right width; returns how many.
    int colar(const QString &texto);
    QList<QStringList> linhas() const;
    void limpar();

private:
    QStringList m_campos;
    QTableView *m_grade;
    QStandardItemModel *m_modelo;
};

// "Importação de Unidades": units pasted and inserted.
class TImp_F_Unidades : public JanelaVelmor {
    Q_OBJECT
public:
    explicit TImp_F_Unidades(QWidget *parent = nullptr);
    GradeColada *tabela() const { return m_tabela; }
    void Colar();
    void Importar();

signals:
    void importacaoTerminada(const velmor::ResultadoImportacao &r);

private:
    GradeColada *m_tabela;
    QPushButton *m_importar;
};

// "Importação de Pessoa": people pasted and inserted with their unit, personal data, photo and
// face credential; and the page that matches face photos to registered people by name.
class TImp_F_Pessoas : public JanelaVelmor {
    Q_OBJECT
public:
    explicit TImp_F_Pessoas(QWidget *parent = nullptr);
    GradeColada *tabela() const { return m_tabela; }
    GradeColada *tabelaFotos() const { return m_fotos; }
    QLineEdit *edtDirOrigem() const { return m_origem; }
    QLineEdit *edtDirDestino() const { return m_destino; }
    QCheckBox *ckbCriaDispositivoFacial() const { return m_facial; }
    QLineEdit *edtOrigemFotoFacial() const { return m_origemFoto; }
    QLineEdit *edtDestinoFotoFacial() const { return m_destinoFoto; }
    QTableView *tabelaVelmor() const { return m_velmor; }
    QStandardItemModel *pessoasVelmor() const { return m_modeloVelmor; }
    QLabel *foto() const { return m_foto; }
    QTabWidget *paginas() const { return m_paginas; }

    void Colar();
    void Importar();
    void ColarFotos();
    // The photo row shown and the people listed for it.
    void irParaFoto(int linha);
    void AceitarFoto();

signals:
    void importacaoTerminada(const velmor::ResultadoImportacao &r);

private:
    QString arquivoFoto() const;

    QTabWidget *m_paginas;
    GradeColada *m_tabela, *m_fotos;
    QLineEdit *m_origem, *m_destino, *m_origemFoto, *m_destinoFoto;
    QCheckBox *m_facial;
    QPushButton *m_importar;
    QTableView *m_velmor;
    QStandardItemModel *m_modeloVelmor;
    QLabel *m_foto;
    int m_linhaFoto = -1;
};

} // namespace velmor
