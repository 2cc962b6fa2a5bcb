#pragma once
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

namespace velmor {

// Rows pasted from a spreadsheet: one a line, columns separated by TAB. Only the lines with
// exactly `campos` fields are kept (a line end CR LF counts as one).
QList<QStringList> linhasColadas(const QString &texto, int campos);

// Widths of the pasted rows.
inline constexpr int kCamposUnidade = 4;
inline constexpr int kCamposPessoa = 51;
inline constexpr int kCamposFoto = 2;

// How an import ran: the messages for the operator in order, and whether it went to the end.
struct ResultadoImportacao {
    QStringList mensagens;
    int gravados = 0;
    bool concluida = false;
};

// Inserts one unit per row (apartment, block, quadra, address), from the first; the first
// failed insert stops with its statement, the rows before it stay.
ResultadoImportacao importarUnidades(const QString &conexaoOrigem, const QList<QStringList> &linhas, int usuario);

struct OpcoesImportacaoPessoas {
    QString origem;        // folder of the pasted people's photos (<legacy code>.jpg)
    QString destino;       // the people's photo folder (<id>.jpg)
    bool criarFacial = false;
    int usuario = 0;
    QString chave;         // the personal-data key
};

// Inserts one person per row, with the unit found or created, the kinship by its description,
// the personal data encrypted and, when asked, the face credential; each person in one
// transaction, its photo copied once it is stored. The first person that cannot be stored
// stops the import.
ResultadoImportacao importarPessoas(const QString &conexaoOrigem, const QList<QStringList> &linhas,
                                    const OpcoesImportacaoPessoas &opcoes);

// The photo page: people whose name starts with the first 15 characters of the name.
struct PessoaEncontrada {
    QString id, nome;
};
QList<PessoaEncontrada> pessoasPorPrefixo(const QString &conexao, const QString &nome, QString *erroSql);

} // namespace velmor

Q_DECLARE_METATYPE(velmor::ResultadoImportacao)
