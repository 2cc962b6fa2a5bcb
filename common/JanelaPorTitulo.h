#pragma once
#include <QString>

#include <memory>

class QLockFile;

namespace velmor {

// A program's window found by its caption, the way the photo stations are found: the
// program holds a lock file named after its caption in the runtime folder while it runs;
// others read the holder's process id from it to know that it runs or to ask it to close.
QString arquivoJanela(const QString &caption);

class JanelaPorTitulo {
public:
    explicit JanelaPorTitulo(const QString &caption);
    ~JanelaPorTitulo();
    // Takes the caption for this process; false when another living process holds it.
    bool assumir();

private:
    std::unique_ptr<QLockFile> m_lock;
};

// The process that shows the caption, 0 when none.
qint64 processoDaJanela(const QString &caption);
// Asks that process to close (SIGTERM); false when none runs.
bool fecharJanela(const QString &caption);

} // namespace velmor
