#pragma once
#include "ResultadoExportacao.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace velmor {

// One statement of the export window with its values in binding order.
struct ConsultaExportacao {
    QString sql;
    QVariantList valores;
};

// What the operator filled on a page. Empty texts add no condition; dates are the days typed
// (an invalid QDate adds none).
struct FiltroEventos {
    QString pessoa;             // ID_CODIGO_PES
    QString unidade;            // ID_CODIGO_UNI
    QDate de, ate;
    QStringList criticas;       // two-letter codes
    QStringList equipamentos;   // equipment ids
    enum class Ordem { DataHora, UnidadeDataHora } ordem = Ordem::DataHora;
    enum class Tipo { Ambos, Morador, Visitante } tipo = Tipo::Ambos;
};
struct FiltroVisitantes {
    QString documento, unidade;
    QDate de, ate;
};
struct FiltroPessoas {
    QString unidade, bloco, status;
    QDate de, ate;
};
struct FiltroDispositivos {
    QString tipo;               // ID_CODIGO_DPT
    bool recusados = false;
    QString status;
    QDate de, ate;
};

// The statements of the five pages. The unit parts are named by the installation's unit
// captions reduced to their letters (the names the listings look them up by); the personal
// data are decrypted with the personal-data key, bound like every value.
class ConsultasExportacao {
public:
    // rotulos: the three unit column names; chave: the personal-data key.
    ConsultasExportacao(QStringList rotulos, QString chave);

    // A person or a start date is needed: otherwise false (the window warns, nothing runs).
    static bool eventosTemIntervalo(const FiltroEventos &f) { return !f.pessoa.trimmed().isEmpty() || f.de.isValid(); }

    ConsultaExportacao eventos(const FiltroEventos &f) const;
    ConsultaExportacao visitantes(const FiltroVisitantes &f) const;
    // lgpd: PARAMETROS.IC_IMPRIMIR_LGPD_PAR is "S", the personal-data columns are added.
    ConsultaExportacao pessoas(const FiltroPessoas &f, bool lgpd) const;
    ConsultaExportacao dispositivos(const FiltroDispositivos &f) const;
    ConsultaExportacao exportApp() const;

private:
    QString rotulo(int n) const;
    QString decifrado(const QString &coluna, int tamanho, const QString &alias, QVariantList &v) const;

    QStringList m_rotulos;
    QString m_chave;
};

// Runs a statement on a connection of the calling thread, cloned from the named one, and reads
// every row into a result of that page. Null with the error text when the statement failed.
ResultadoPtr executarConsultaExportacao(const QString &conexaoOrigem, const ConsultaExportacao &c,
                                        PaginaExportacao pagina, QString *erro);

// How a value read from the database is written out: dates in the fixed dd/MM/yyyy form.
QString textoExportado(const QVariant &v);

} // namespace velmor
