#pragma once
// What every fuzz target shares: a private install folder for anything a parser writes (the
// application log), texts made of the input's bytes, and a check that fails loudly.
#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>

namespace fuzz {

// A property that does not hold is a finding like a crash: print what differs and abort, so
// libFuzzer keeps the input.
#define FUZZ_CHECK(cond, ...)                                                                     \
    do {                                                                                          \
        if (!(cond)) {                                                                            \
            std::fprintf(stderr, "property failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__);     \
            std::fprintf(stderr, "" __VA_ARGS__);                                                 \
            std::fprintf(stderr, "\n");                                                           \
            std::abort();                                                                         \
        }                                                                                         \
    } while (0)

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

inline QString texto(FuzzedDataProvider &fdp, size_t max = 64)
{
    const std::string s = fdp.ConsumeRandomLengthString(max);
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

inline QString textoResto(FuzzedDataProvider &fdp)
{
    const std::string s = fdp.ConsumeRemainingBytesAsString();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

inline const char *utf8(const QString &s)
{
    static thread_local QByteArray b;
    b = s.toUtf8();
    return b.constData();
}

// Points the install folder (and with it the application log) at a folder of this run, and
// empties the log now and then so a long run cannot fill the disk.
class PastaTemporaria {
public:
    PastaTemporaria()
    {
        qputenv("VELMOR_HOME", m_dir.path().toUtf8());
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Without TZ, the C library reads the zone file again on every local-time conversion
        // (file times, dates), a tenth of an INI input's time. Naming the same zone
        // explicitly keeps every conversion as it was and reads the file once.
        if (qEnvironmentVariableIsEmpty("TZ"))
            qputenv("TZ", ":/etc/localtime");
    }
    QString caminho(const QString &nome) const { return m_dir.filePath(nome); }
    void talvezLimpar()
    {
        if (++m_chamadas % 20000 == 0)
            QDir(m_dir.path() + QStringLiteral("/LOG")).removeRecursively();
    }

private:
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/velmor-fuzz-XXXXXX")};
    quint64 m_chamadas = 0;
};

} // namespace fuzz
