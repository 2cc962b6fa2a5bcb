#pragma once
#include <QDialog>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QTimer;

namespace velmor {

// The lookup list every registration window uses to pick a related record: LV validates a
// value with the caller's statement or shows a filterable list, RET hands back a column of
// the row found or chosen. One modal dialog for the whole program, with its own connection.
bool LV(int TAM1, const QString &FieldLike, const QString &QRYLISTA, const QString &QRYVALIDA,
        const QString &auxDeBotao, const QString &auxOrderBy, const QString &auxStartRead,
        const QString &auxAutomatico, int auxQtdLetras);
QString RET(int CAMPO);

class TLOV : public QDialog {
    Q_OBJECT
public:
    // The program's one lookup list (created at the first use when the program did not).
    static TLOV *instancia();
    static void criar(QWidget *parent);
    static void destruir();

    bool LV(int TAM1, const QString &FieldLike, const QString &QRYLISTA, const QString &QRYVALIDA,
            const QString &auxDeBotao, const QString &auxOrderBy, const QString &auxStartRead,
            const QString &auxAutomatico, int auxQtdLetras);
    QString RET(int CAMPO) const;

    // The controls, for the operator and for tests.
    QLineEdit *edtFiltra() const { return m_filtro; }
    QTableView *grid() const { return m_grid; }
    QPushButton *btnOK() const { return m_ok; }
    QPushButton *btnCancela() const { return m_cancela; }
    QPushButton *btnConsulta() const { return m_consulta; }
    QCheckBox *chkAutomatico() const { return m_automatico; }
    int linhas() const;
    QString botaoPressionado() const { return m_botao; }
    int typingIntervalMs() const;
    void setTypingIntervalMs(int ms);

    // The search of F4, "Consult&a" and the typing timer.
    void Pesquisar();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void done(int r) override;

private:
    explicit TLOV(QWidget *parent = nullptr);
    bool abrirConexao();
    bool executarLista(const QString &sql, const QVariantList &values);
    void copiarLinhaAtual();
    void limparRetorno();
    void filtroAlterado();
    void mostrarLista(bool show);

    QSqlDatabase m_db;
    QString m_connectionName;
    QStringList m_retorno;
    QString m_campoFiltro;
    QString m_qryLista;
    QString m_orderBy = QStringLiteral(" order by 1");
    QString m_primeiraLeitura;
    int m_qtdLetras = 0;
    QString m_botao;
    int m_colunas = 0;
    bool m_listaAberta = false;

    QLabel *m_lblFiltra;
    QLineEdit *m_filtro;
    QPushButton *m_consulta;
    QTableView *m_grid;
    QStandardItemModel *m_model;
    QPushButton *m_ok;
    QPushButton *m_cancela;
    QCheckBox *m_automatico;
    QWidget *m_painel;
    QTimer *m_timer;
};

} // namespace velmor
