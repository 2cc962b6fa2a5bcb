#pragma once
#include "CadastroFrame.h"

namespace velmor {

class LeituraMesa;

// "Cadastro de Cartão de Visitas": the pool of cards the gatehouse lends to visitors, one
// 8-digit Wiegand code a row. The table keeps only the creation audit pair, rewritten by every
// write.
class TCadCartaoVisita : public CadastroFrame {
    Q_OBJECT
public:
    explicit TCadCartaoVisita(QWidget *parent = nullptr, int leitorMs = 500);
    static DescricaoCadastro descricaoTela();
    // Whether a code may be stored: exactly 8 digits.
    static bool codigoValido(const QString &codigo);

    QPushButton *btnReader() const { return m_btnReader; }
    LeituraMesa *leitura() const { return m_leitura; }

    void Incluir() override;
    void Alterar() override;
    void Excluir() override;

protected:
    bool conferir(const QVariantMap &linha) override;
    void antesDeGravar(QVariantMap &linha) override;

private:
    void restringirCodigo();
    QPushButton *m_btnReader = nullptr;
    LeituraMesa *m_leitura = nullptr;
};

} // namespace velmor
