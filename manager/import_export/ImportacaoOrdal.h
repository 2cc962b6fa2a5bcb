#pragma once
#include <QHash>
#include <QObject>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace velmor {

class TdmValidacoes;

// The migration of a legacy Ordal database into the system's tables, one step (table group) at a
// time, in the order that carries the dependencies. It reads the legacy tables through a second
// data source and appends to the system's tables on its own connection: each step is one
// transaction with a savepoint per legacy row, so a row that fails is undone alone, logged with
// its values, and the next row follows. Catalogue lookups are read once per step.
//
// It runs on the thread that calls executar() (a worker of the import window); its signals reach
// the window queued.
class ImportacaoOrdal : public QObject {
    Q_OBJECT
public:
    enum Passo {
        Unidades, GrupoHorarios, Rotas, Parentesco, ModeloVeiculo, Pessoa, DadosPessoais, Fotos, Veiculo,
        Dispositivos, Visitantes, Equipamentos, TipoEncomenda, Encomenda, BioControlId
    };
    // The step's name as the window shows it while it runs.
    static QString nomePasso(Passo p);
    static QList<Passo> ordem();

    struct Legado {
        QString dataSource = QStringLiteral("ordalv4");
        QString usuario = QStringLiteral("root");
        QString senha;
    };
    // The installation's legacy data source, user and password.
    static Legado legadoInstalacao();

    struct Opcoes {
        QSet<Passo> passos;
        bool geraDispositivoFoto = false;   // "Gera dispositivo Foto"
        bool geraSemModelo = false;         // "Gerar sem modelo"
        bool geraDispositivoBio = false;    // "Gera disp. biometria"
        QString tipoDispositivo = QStringLiteral("TODOS");
        QString origemPessoas, destinoPessoas, origemVisitantes, destinoVisitantes;
        int usuario = 0;
        QString chaveDadosPessoais;
        QString senhaPadraoPessoa;   // the installation setting, as the window reads it
    };

    ImportacaoOrdal(QString conexaoVelmor, Legado legado, Opcoes opcoes, QObject *parent = nullptr);
    ~ImportacaoOrdal() override;

    // Runs every chosen step in order; false when a connection could not be opened.
    bool executar();
    // "CRIAR COLUNAS FOTO" once the columns exist: every visit's photo link set again (its own
    // legacy photo, copied, or the one visit whose legacy code names the photo).
    bool copiarFotosVisitantes();

    // The legacy connection alone (opened on the calling thread, removed with the object):
    // the window's start-up reads (photo folders, credential kinds).
    QSqlDatabase legado();
    QString erroLegado() const { return m_erroLegado; }

    // Legacy helpers, for tests.
    // The credential type and code of a legacy credential; type 0 for an unknown kind.
    static int tipoDispositivo(const QString &tipoLegado, const QString &serie, const QString &serie2, QString *codigo);
    // The equipment type of a legacy position kind; 0 for an unknown kind.
    static int tipoEquipamento(const QString &tipoLegado);
    // A legacy validity end kept when before 31/12/2034, else that day; an empty one stays empty.
    static QVariant validadeAte(const QVariant &legado);

signals:
    void passoIniciado(const QString &nome);
    void log(const QString &linha);
    void mensagem(const QString &texto);
    void contador(int n);

private:
    // Steps.
    void carregarUnidades();
    void carregarGrupoHorarios();
    void carregarRotas();
    void carregarParentesco();
    void carregarModeloVeiculo();
    void carregarPessoa();
    void carregarDadosPessoais();
    void carregarFotos();
    void carregarVeiculo();
    void carregarDispositivos();
    void carregarVisitantes();
    void carregarEquipamentos();
    void carregarTipoEncomenda();
    void carregarEncomenda();
    void carregarBioCTI();
    bool ligarFotosVisitantes();

    // The per-row pattern: the legacy statement read whole (its failure: the step's message),
    // each row written under a savepoint; a failed row rolled back and logged by linhaErro.
    using Linha = QHash<QString, QVariant>;
    bool lerLegado(const QString &sql, const QString &falha, QList<Linha> *linhas, const QVariantList &valores = {});
    bool iniciarPasso();
    void terminarPasso();
    bool linhaIniciar();
    void linhaFim(bool ok, const QString &erro);
    // A statement on the system's connection; the error text when it failed.
    bool exec(const QString &sql, const QVariantList &valores, QString *erro = nullptr, QList<QVariantList> *linhas = nullptr);
    void aviso(const QString &texto) { emit log(texto); }

    // Lookups (an empty text: not found), cached for the step.
    QString pegarIdPessoa(const QString &codigoLegado);
    QString pegarIdUnidade(const QString &apto, const QString &bloco, const QString &quadra);
    QString pegarUnidade(const QString &apto, const QString &bloco, const QString &quadra);
    QString pegarIdGrupo(const QString &codigo);
    QString pegarIdRota(const QString &codigoLegado);
    QString pegarIdTipoEncomenda(const QString &codigoLegado);
    QString pegarIdParentesco(const QString &texto);
    QString pegarFabricante(const QString &nome);
    QString pegarCor(const QString &nome);
    QString pegarModelo(const QString &fabricante, const QString &modelo);
    QString pegarIdVeiculo(const QString &texto);
    void limparCaches();

    QString m_conexaoVelmor;
    Legado m_legado;
    Opcoes m_op;
    QString m_nomeVelmor, m_nomeLegado;
    QString m_erroLegado;
    QSqlDatabase m_db;
    std::unique_ptr<TdmValidacoes> m_validacoes;
    QHash<QString, QString> m_cache;
};

} // namespace velmor
