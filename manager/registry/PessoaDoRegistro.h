#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>
#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

namespace velmor {

// The person a key loan or an occurrence belongs to, as those screens show it: the name
// (or "Código <id> não localizado" when the row is gone), the person's status and the three
// parts of the person's unit.
namespace PessoaDoRegistro {
// Names of the shown columns that the list statements add to each row.
inline const QString kNome = QStringLiteral("AUXNM_PESSOA");
inline const QString kStatus = QStringLiteral("AUXCD_STATUS_PESSOA");
inline QString unidade(int n) { return QStringLiteral("AUXCD_UNIDADE%1").arg(n); }
// What "Confirma" says after any failure, a missing person or area included.
inline const QString kNaoAtualizado = QStringLiteral(
    "Registro não foi Atualizado, verifique se todos os campos obrigatorios estão preenchidos corretamente!");

// The columns and the join that give those values for a table's person column (for example
// "X.ID_CODIGO_PES_CTC"), in one statement with the rows.
QString colunas(const QString &colunaPessoa);
QString juncao(const QString &colunaPessoa);

struct Mostrada {
    bool ok = true;   // false after the "Erro Sql" of a failed person read
    QString nome, status, unidade[3];
};
// The values of one person read when the operator picks it; a failed unit read gives "???"
// in the three parts.
Mostrada ler(const QSqlDatabase &db, const QString &id);
} // namespace PessoaDoRegistro

// The person fields of the record area: the read-only name with its lookup button, the
// unit parts with the lookup by unit; they keep the person's id and status.
class CamposPessoa : public QWidget {
    Q_OBJECT
public:
    explicit CamposPessoa(QWidget *parent, bool comUnidade = true);

    // The person of a list row: its person column and the shown columns the list statements add.
    void mostrarLinha(const QVariantMap &linha, const QString &colunaPessoa);
    // Writes them back into the row being edited.
    void lerLinha(QVariantMap &linha, const QString &colunaPessoa) const;
    // The person the operator picked, read and shown; false after a failed read.
    bool escolher(const QSqlDatabase &db, const QString &id);
    QString id() const { return m_id; }
    QString status() const { return m_status; }

    void mostrar(const QString &nome, const QString unidade[3]);
    void limpar();
    QLineEdit *edtNome() const { return m_nome; }
    QLabel *unidade(int i) const { return m_unidade[i]; }
    QToolButton *btnPessoa() const { return m_btnPessoa; }
    QToolButton *btnUnidade() const { return m_btnUnidade; }

private:
    QString m_id, m_status;
    QLineEdit *m_nome;
    QLabel *m_unidade[3] = {};
    QToolButton *m_btnPessoa;
    QToolButton *m_btnUnidade = nullptr;
};

// Whole numbers only, for the id fields the operator may type.
void soNumeros(QLineEdit *campo);
// The "..." button of a lookup.
QToolButton *botaoLookup(QWidget *parent, const char *nome);
// The active people in the lookup list (name, id, unit); false when none was chosen.
bool escolherPessoaAtiva(QString *id, QString *nome);

// The name row of a consult panel: the name field with the person and the unit buttons.
struct NomeConsulta {
    QWidget *linha;
    QLineEdit *nome;
    QToolButton *pessoa, *unidade;
};
NomeConsulta nomeConsulta(QWidget *parent, bool digitavel);

} // namespace velmor
