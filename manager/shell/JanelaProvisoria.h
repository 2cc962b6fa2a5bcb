#pragma once
#include "JanelaVelmor.h"

class QLabel;

namespace velmor {

// The stand-in for a window whose screen is not built yet: it names the screen of its tag,
// takes part in the open, minimise and close protocol, and closes on "Saída".
class JanelaProvisoria : public JanelaVelmor {
    Q_OBJECT
public:
    explicit JanelaProvisoria(int tag, QWidget *parent = nullptr);
    QString descricao() const;
    // The last text handed in through setParametro (the visitor window's stand-in).
    QString ultimoParametro() const { return m_parametro; }
    void setParametro(const QString &value) override { m_parametro = value; }
private:
    QLabel *m_texto;
    QString m_parametro;
};

} // namespace velmor
