#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>

// Whether a person is loaded on a Control iD terminal, and the person as one row of the
// batch the loader sends: user, keypad password, card, fingerprints, validity, group,
// passive tags and face photo.

namespace velmor::controlid {

// The terminal in work and the values read with it.
struct Terminal {
    qint64 id = 0;
    QString descricao;
    QString ip;
    QString porta;
    int tipo = 0;                 // ID_CODIGO_EQT_EQP
    QString horarioLivre;         // IC_HORARIO_LIVRE_EQP
    QString virtualAutom;         // IC_VIRTUAL_AUTOM_EQP
    QString pastaFotos;           // people's photo folder, ending in "/"
    bool face() const { return tipo == 8 || tipo == 21; }
    bool digitais() const { return tipo == 9 || tipo == 12; }
};

// One user of the batch (the 41 columns of the batch list as fields).
struct LinhaCad {
    qint64 id = 0;                // column 0
    QString registro;             // 1
    QString nome;                 // 2
    QString senha;                // 3: keypad password, then its hash
    QString salt;                 // 4
    qint64 cartao = 0;            // 5: 0 for none
    struct Dedo {
        QString panico;
        QString modelo;
    };
    QList<Dedo> dedos;            // 6 to 25, in finger order, at most ten
    qint64 inicio = 0;            // 26 begin_time
    qint64 fim = 0;               // 27 end_time
    qint64 grupo = 1;             // 28
    QList<qint64> tags;           // 30 to 39
    QByteArray face;              // 40: Base64 of the photo, one line
    bool administrador = false;
};

// The person lookups of the rows, on the loader's connection.
class ControlIdPessoas {
public:
    using Status = std::function<void(const QString &)>;
    ControlIdPessoas(const QSqlDatabase &db, const QString &programa, Status status = {});

    // > 0 when the person (with an active unit) is to be loaded on the terminal.
    int Carregar_Pessoa(qint64 pessoa, const Terminal &t);
    // The row of the person just read by Carregar_Pessoa.
    LinhaCad Carregar_Grade_Pessoas(const Terminal &t);
    static LinhaCad linhaAdministrador(qint64 id, const QString &senha);

    bool Verificar_EXISTE_Dispositivo(qint64 pessoa, int tipo, const QString &local = QStringLiteral("lOi#ew"));
    bool Verificar_EXISTE_Digitais(qint64 pessoa);
    QString Pegar_cartao(qint64 pessoa, const Terminal &t);
    QStringList Pegar_TagPassivo(qint64 pessoa, bool *ok = nullptr);
    QList<LinhaCad::Dedo> Pegar_Templates(qint64 pessoa);

    // <photos>/Base64/<person>_<terminal>.b64: the photo's Base64 in one line, for this terminal.
    static QString arquivoBase64(const Terminal &t, qint64 pessoa);
    static QString arquivoFoto(const Terminal &t, qint64 pessoa);
    bool GerarFotoParaBase64(const Terminal &t, qint64 pessoa);

    // Pure parts of the row, shared with the tests.
    static QString senhaTeclado(const QString &cdSenha);
    static qint64 valorCartao(const QString &textoCartao);   // 8 characters "fffccccc"
    static qint64 valorTag(const QString &codigo);           // 6 hex or 8 Wiegand characters
    // begin_time/end_time; a null date is open (01/01/2000 and 31/12/2035 23:59:00).
    static qint64 inicioValidade(const QDateTime &de);
    static qint64 fimValidade(const QDateTime &ate);

    int auxCountTempl = 0;

private:
    void log(const QString &local, const QString &texto, bool arquivo);
    QSqlDatabase m_db;
    QString m_programa;
    Status m_status;
    // The person read by Carregar_Pessoa.
    qint64 m_id = 0;
    QString m_nome, m_senha, m_unidade1, m_unidade2;
    qint64 m_grupo = 0;
    QDateTime m_de, m_ate;
    bool m_faceAtiva = false;
};

} // namespace velmor::controlid
