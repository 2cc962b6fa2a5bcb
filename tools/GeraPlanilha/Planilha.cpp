#include "Planilha.h"

#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>
#include <xlsxwriter.h>

#include <string>

namespace velmor::planilha {

namespace {
// The most characters a cell holds.
constexpr std::size_t kMaxCelula = 32767;

std::string cortarUtf8(const std::string &s)
{
    if (s.size() <= kMaxCelula)
        return s;
    // Cut on a character boundary, never inside a UTF-8 sequence.
    std::size_t n = kMaxCelula;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    return s.substr(0, n);
}
} // namespace

QString caminhoPlanilha(const QString &arquivoDados)
{
    const QFileInfo info(arquivoDados);
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".xlsx");
}

Saida gerarPlanilha(const QString &arquivoDados, QString *erro)
{
    auto falha = [erro](Saida s, const QString &texto) {
        if (erro)
            *erro = texto;
        return s;
    };
    QFile f(arquivoDados);
    if (!f.open(QIODevice::ReadOnly))
        return falha(Leitura, QStringLiteral("cannot read ") + arquivoDados + QStringLiteral(": ") + f.errorString());
    const QByteArray bytes = f.readAll();
    nlohmann::json dados = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (dados.is_discarded() || !dados.is_array() || dados.empty())
        return falha(Leitura, QStringLiteral("not an array of rows: ") + arquivoDados);
    for (const auto &linha : dados) {
        if (!linha.is_array())
            return falha(Leitura, QStringLiteral("a row is not an array"));
        for (const auto &v : linha)
            if (!v.is_string())
                return falha(Leitura, QStringLiteral("a value is not a string"));
    }

    const QByteArray destino = caminhoPlanilha(arquivoDados).toUtf8();
    QFile::remove(QString::fromUtf8(destino));
    lxw_workbook *livro = workbook_new(destino.constData());
    if (!livro)
        return falha(Escrita, QStringLiteral("cannot create ") + QString::fromUtf8(destino));
    lxw_worksheet *folha = workbook_add_worksheet(livro, nullptr);
    lxw_format *negrito = workbook_add_format(livro);
    format_set_bold(negrito);

    lxw_row_t r = 0;
    for (const auto &linha : dados) {
        lxw_col_t c = 0;
        for (const auto &v : linha) {
            const std::string texto = cortarUtf8(v.get<std::string>());
            worksheet_write_string(folha, r, c, texto.c_str(), r == 0 ? negrito : nullptr);
            ++c;
        }
        ++r;
    }
    const lxw_error e = workbook_close(livro);
    if (e != LXW_NO_ERROR)
        return falha(Escrita, QString::fromUtf8(lxw_strerror(e)));
    // The rows may hold personal data: the workbook is for its owner only, like its data file.
    QFile::setPermissions(QString::fromUtf8(destino), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return Ok;
}

} // namespace velmor::planilha
