// The INI reader (IniText, and the station's VelmorConfig.ini through readVelmorConfigFile) on a
// file of any content; and a value written into such a file reads back unchanged.
#include "FuzzComum.h"
#include "IniText.h"
#include "StationConfig.h"

#include <QDateTime>
#include <QFile>
#include <QTimeZone>

using namespace velmor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static fuzz::PastaTemporaria pasta;
    static const QString arquivo = pasta.caminho(QStringLiteral("VelmorConfig.ini"));
    static qint64 n = 0;
    FuzzedDataProvider fdp(data, size);
    const bool escrever = fdp.ConsumeBool();
    const QString chave = fuzz::texto(fdp, 16);
    const QString valor = fuzz::texto(fdp, 64);
    const std::string conteudo = fdp.ConsumeRemainingBytesAsString();
    {
        QFile f(arquivo);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(conteudo.data(), qint64(conteudo.size()));
        // QSettings keeps what it parsed and reads a file again only when its size or time
        // (in ms) changed: two inputs of one size written within one millisecond would be read
        // as the first. A time of its own per input makes every input read what it wrote.
        f.setFileTime(QDateTime::fromMSecsSinceEpoch(++n, QTimeZone::utc()), QFileDevice::FileModificationTime);
    }

    const VelmorConfig c = readVelmorConfigFile(arquivo, QStringLiteral("1"));
    IniText::read(arquivo, QStringLiteral("VelmorConfig"), chave);
    IniText::read(arquivo, chave, QStringLiteral("Estacao"), QStringLiteral("x"));

    if (escrever) {
        // Keys are the program's own names: letters, digits and '_'.
        QString nome;
        for (QChar ch : chave)
            if (ch.isLetterOrNumber() && ch.unicode() < 128)
                nome += ch;
        if (nome.isEmpty())
            nome = QStringLiteral("Chave");
        if (!writeVelmorConfigKey(arquivo, nome, valor))
            return 0; // a file QSettings refuses to parse is left as it is
        FUZZ_CHECK(IniText::read(arquivo, QStringLiteral("VelmorConfig"), nome, QStringLiteral("#faltou#")) == valor,
                   "key %s value [%s] read [%s]", fuzz::utf8(nome), fuzz::utf8(valor),
                   fuzz::utf8(IniText::read(arquivo, QStringLiteral("VelmorConfig"), nome)));
        // The other keys of the station stay as they were.
        const QString banco = IniText::read(arquivo, QStringLiteral("VelmorConfig"), QStringLiteral("Banco"));
        if (nome != QLatin1String("Banco"))
            FUZZ_CHECK(banco == c.Banco, "Banco [%s] became [%s]", fuzz::utf8(c.Banco), fuzz::utf8(banco));
        if (nome != QLatin1String("Instancia_DB"))
            FUZZ_CHECK(IniText::read(arquivo, QStringLiteral("VelmorConfig"), QStringLiteral("Instancia_DB"))
                       == c.Instancia_DB);
    }
    return 0;
}
