#pragma once
#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include <functional>

namespace velmor::zkteco {

// The SQL of the ZKTeco window: its terminals, the stored templates, the phases of a
// distribution row, the panic check and the time zones of a terminal. Values bound; a failed
// statement is reported through `falha` with its text ("Erro Sql " + statement).
class ZkDados {
public:
    explicit ZkDados(const QSqlDatabase &db) : m_db(db) {}
    std::function<void(const QString &local, const QString &texto)> falha;

    // The enabled, active terminals of family 9 with an address; ok false on failure.
    QList<QSqlRecord> terminais(bool *ok);

    // ---- Templates ----
    // Finger f (0 to 9) goes to column f + 1; false (nothing stored) for another finger.
    static QString colunaDigital(const QString &fingerid);
    int contarDispositivos(const QString &pessoa, int tipo);
    bool Grava_Template_Digital(const QString &pessoa, const QString &coluna, const QString &template_);
    // Deactivates the person's palm rows; stores the five texts when `gravar`.
    bool Grava_Template_Palma(const QString &pessoa, const QStringList &tmps, bool gravar);
    // The person's palm or fingerprint row: with "UPDATE" only while the person holds an
    // active credential of the kind. Empty when there is not exactly one (with `primeira`,
    // the first of them).
    QSqlRecord templateDe(const QString &pessoa, int tipo, bool comCredencial, bool *ok, bool primeira = false);

    // ---- Distribution rows ----
    QString statusPessoa(const QString &pessoa);
    bool gravarFase(const QString &dde, const QString &fase);
    bool Validar_Re_inclusao(const QString &dde);
    bool Revalidar_Registro_Distribuicao_Inclusao(const QString &dde, bool remocao);

    // ---- Events ----
    bool Validar_Dispositivo_Equipamento_Panico(const QString &equip, const QString &tipo, const QString &rele);

    // ---- Full load ----
    // Schedule rows of the terminal's groups above 1, ordered by group and time.
    QList<QSqlRecord> faixasHorario(const QString &equip, bool *ok);

private:
    void reportar(const QString &local, const QString &sql);
    QSqlDatabase m_db;
};

} // namespace velmor::zkteco
