#pragma once
#include "JanelaVelmor.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace velmor {

// "Consulta rápida de Visitantes.": visits by status and arrival, with the photo of the one
// under the cursor. It changes nothing.
class TCons_F_VisitanteRapida : public JanelaVelmor {
    Q_OBJECT
public:
    explicit TCons_F_VisitanteRapida(QWidget *parent = nullptr);

    QComboBox *cbStatus() const { return m_status; }
    QLineEdit *edtDe() const { return m_de; }
    QLineEdit *edtAte() const { return m_ate; }
    QPushButton *btnConsultar() const { return m_consultar; }
    QTableView *grade() const { return m_grade; }
    QLabel *foto() const { return m_foto; }
    int linhas() const;
    QString valor(int linha, int coluna) const;

    void Consultar();
    void Limpar();
    bool conferirData(QLineEdit *campo);

private:
    void mostrarFotoAtual();
    QComboBox *m_status;
    QLineEdit *m_de, *m_ate;
    QPushButton *m_consultar, *m_limpar;
    QTableView *m_grade;
    QStandardItemModel *m_modelo;
    QLabel *m_foto;
};

} // namespace velmor
