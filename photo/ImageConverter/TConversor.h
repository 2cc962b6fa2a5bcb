#pragma once
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace velmor::foto {

// The converter's window: the portrait box, the three arguments and the "Imagem" button.
// Started with a source file, a destination folder and a code, it stores <folder><code>.jpg
// and ends after a while; without them it waits for the operator to pick files, each stored
// beside itself as <name>_thumb.JPG.
class TConversor : public QWidget {
    Q_OBJECT
public:
    explicit TConversor(const QStringList &argumentos, int fecharAposMs = 10000, QWidget *parent = nullptr);

    // Converts with the arguments when all three are given; false when there was nothing to do
    // (manual use) or the conversion failed.
    bool iniciar();
    // The photo file of a folder and code: empty when the code could name another place.
    static QString destinoFoto(const QString &pasta, const QString &codigo);
    // The manual result beside the source.
    static QString destinoManual(const QString &origem);

    bool converter(const QString &origem, const QString &destino);
    QLabel *logo() const { return m_logo; }
    QPushButton *btnImagem() const { return m_btnImagem; }
    void setEscolherArquivo(std::function<QString()> f) { m_escolher = std::move(f); }
    const QTimer &fechamento() const { return m_fechar; }

signals:
    // The close timer ran out: the program ends, a message still open or not.
    void encerrar();

private:
    QString m_origem, m_pasta, m_codigo;
    QLabel *m_logo;
    QPushButton *m_btnImagem;
    QTimer m_fechar;
    std::function<QString()> m_escolher;
};

} // namespace velmor::foto
