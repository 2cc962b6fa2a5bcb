#pragma once
#include "JanelaVelmor.h"

#include <QMap>

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace velmor {

// "Configuração Inicial": the station file beside the program, and the grant of a client
// computer's access to the system database.
class TConfigurcoes : public JanelaVelmor {
    Q_OBJECT
public:
    explicit TConfigurcoes(QWidget *parent = nullptr);

    QWidget *campo(const QString &chave) const { return m_campos.value(chave); }
    QPushButton *btnConfirma() const { return m_confirma; }
    QPushButton *btnSaida() const { return m_saida; }
    QToolButton *btnLiberar() const { return m_liberar; }
    QString arquivo() const { return m_arquivo; }

    void Confirma();
    void LiberarCliente();

private:
    QString valor(const QString &chave) const;
    QString m_arquivo;
    QMap<QString, QWidget *> m_campos;
    QPushButton *m_confirma;
    QPushButton *m_saida;
    QToolButton *m_liberar;
};

} // namespace velmor
