#pragma once
#include "LeitorDigital.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

namespace velmor {

class CapturaFacial;

// The fingerprint windows opened from the credential screen for one person: the map of the
// ten fingers (grey not enrolled, green enrolled, red panic finger, yellow chosen), enrolment,
// deletion mode and the panic change. Control iD ("CadBioControl_ID") reads the finger three
// times on the desk reader; Hikvision ("Cadastro de Digitais Hikvision") has a chosen
// terminal read it. Closing hands back whether the terminals must be updated.
class TCadBioDigitais : public QDialog {
    Q_OBJECT
public:
    enum class Marca { ControlId, Hikvision };
    enum class Cor { Cinza, Verde, Vermelho, Amarelo };

    TCadBioDigitais(Marca marca, int pessoa, const QString &nome, QWidget *parent = nullptr);

    Cor cor(int dedo) const { return m_cores[dedo]; }
    QPushButton *dedo(int n) const { return m_dedos[n]; }
    QPushButton *btnCadastrar() const { return m_cadastrar; }
    QPushButton *btnCaptura(int n) const { return m_captura[n]; }
    QPushButton *btnExcluir() const { return m_excluir; }
    QPushButton *btnCancela() const { return m_cancela; }
    QPushButton *btnAlteraPanico() const { return m_panico; }
    QCheckBox *chkPanico() const { return m_chkPanico; }
    QLabel *lbStatus() const { return m_status; }
    QComboBox *cbListaFaciais() const { return m_faciais; }
    bool atuaRemota() const { return m_atuaRemota; }
    bool ocupada() const { return m_ocupada; }

    void clicarDedo(int n);

signals:
    // The hand-back to the credential screen: whether the terminals must be updated, and
    // who hands back ("CAD_BIO_CTRLID" or "CAD_BIO_HIKVISION").
    void devolver(bool atualiza, const QString &programa);

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void pintarMapa();
    void pintar(int dedo, Cor cor);
    void Cancela();
    void Cadastrar();
    void capturar(int n);
    void aposPasso(int n, const EnrolamentoDigital::Resultado &r);
    void status(const QString &texto, bool vermelho);
    void excluirDedo(int n);
    void alterarPanico();
    void digitalHikvision(const QString &modelo);
    QString tabela() const;
    QString codigo() const;

    Marca m_marca;
    int m_pessoa;
    QString m_nome;
    Cor m_cores[11] = {};
    QPushButton *m_dedos[11] = {};
    int m_escolhido = 0, m_marcado = 0;
    bool m_excluindo = false, m_atuaRemota = false, m_ocupada = false;
    QTimer *m_pisca;
    QPushButton *m_cadastrar, *m_captura[4] = {}, *m_excluir, *m_cancela, *m_panico;
    QCheckBox *m_chkPanico;
    QLabel *m_status;
    QLabel *m_imagens[4] = {};
    QComboBox *m_faciais = nullptr;
    CapturaFacial *m_terminal = nullptr;
    EnrolamentoDigital m_enrolamento;
};

} // namespace velmor
