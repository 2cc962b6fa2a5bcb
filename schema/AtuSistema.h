#pragma once
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

namespace velmor::schema {

// The program's version text: the schema level this release expects in
// PARAMETROS.CD_ULT_VERSAO_ATUA_PAR.
inline const QString VersaoSistema = QStringLiteral("1.24.1");

// The schema upgrade of the management program ("Atualizar Sistema"), without its window:
// creates the newer tables that are missing, adds the newer columns with the value existing
// rows receive, adds four indexes, stamps the version, adds the newer menu programs and
// applies the one-off data fixes. Every statement commits by itself; a second run finds the
// work done. Messages go through ShowMessage / AskYesNo.
class AtualizacaoSistema {
public:
    // db: an open connection to the system database. operador: the logged-in operator,
    // written into the audit columns of the rows the upgrade inserts (0 without one).
    // agora: the clock of the "time of the upgrade run" values.
    explicit AtualizacaoSistema(const QSqlDatabase &db, int operador = 0,
                                std::function<QDateTime()> agora = {});

    // "Atualizar": asks for confirmation, then runs steps 2, 3 and 4 and shows
    // "Atualização realizada!". False when the operator declined or the database is not open.
    bool btnAtualizarClick();

    // Steps 2, 3 and 4 without the question and the closing message (the set-up of a new
    // database runs them this way). True when every step succeeded and the stamp was written.
    bool executar();

    // Step 2: the newer tables; true when every table exists afterwards.
    bool Criacao_Tabelas_NOVAS();
    // Step 3: columns, indexes, version stamp, menu programs; true when the stamp was written.
    bool Pacote_Atualizacao();
    // Step 4: the data fixes; true when fixes 1 and 2 went through.
    bool Atualizacoes_Especificas();

    // Adds one column (nullable, default NULL) when the table lacks it, the rows of that moment
    // holding the upgrade value ("NULL" writes nothing; a DATETIME value is
    // "dd/mm/yyyy hh:mm:ss"). Names and values come from the upgrade's own list.
    bool CriaAtuReg(const QString &tabela, const QString &coluna, const QString &tipo, const QString &valor,
                    const QString &tag);
    // The column exists in a table of that name in the connection's current database.
    static bool ColunaExiste(const QSqlDatabase &db, const QString &tabela, const QString &coluna);
    // The table of the current database has an index of exactly that name (case included);
    // a failure to list counts as not found.
    bool Verificando_Indices(const QString &tabela, const QString &indice);
    // Adds one menu program to PROGRAMA unless a row with that button exists.
    // direitos: permission, include, alter, delete, consult, list.
    void Atua_Programa(const QString &botao, const QString &menu, int ordem, const QString &descricao,
                       const std::array<bool, 6> &direitos);

    // Did the last run write the version stamp?
    bool versaoGravada() const { return m_versaoGravada; }
    // The failure messages of the last run, in the order they were shown.
    QStringList falhas() const { return m_falhas; }

    // The upgrade's catalogue rows, for whoever seeds the same rows elsewhere.
    static const QList<QPair<int, int>> &paresEquipamentoDispositivo();
    static const QStringList &tabelasNovas();

private:
    void falha(const QString &text);
    bool executarComando(const QString &sql, const QVariantList &values, const QString &prefixo);
    bool criaColunaDeConfiguracao(const QString &tabela, const QString &coluna, const QString &tipo,
                                  const QString &valor, const QString &tag);
    bool migrarSenhaEmClaro(const QString &coluna, const QString &tag);
    bool criarIndice(const QString &tabela, const QString &indice, const QString &colunas);

    QSqlDatabase m_db;
    int m_operador = 0;
    std::function<QDateTime()> m_agora;
    bool m_versaoGravada = false;
    bool m_tabelasCriadas = true;
    QStringList m_falhas;
};

} // namespace velmor::schema
