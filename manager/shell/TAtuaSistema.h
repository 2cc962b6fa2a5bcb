#pragma once
#include "JanelaVelmor.h"

#include <QSqlDatabase>

class QPushButton;

namespace velmor {

// "Atualizar Sistema": the schema upgrade's window, with its own connection.
class TAtuaSistema : public JanelaVelmor {
    Q_OBJECT
public:
    explicit TAtuaSistema(QWidget *parent = nullptr);
    ~TAtuaSistema() override;

    QPushButton *btnAtualizar() const { return m_atualizar; }
    bool conectado() const { return m_db.isOpen(); }
    void btnAtualizarClick();

private:
    QString m_nome;
    QSqlDatabase m_db;
    QPushButton *m_atualizar;
};

} // namespace velmor
