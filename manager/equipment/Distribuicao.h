#pragma once
#include "CadastroFrame.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QTimer;

namespace velmor {

class LigacaoMonitor;

// "Consulta de Dispositivos Pendentes": the distribution rows with their person, credential
// type and equipment, to see what is still to be loaded into or removed from which equipment.
class TConsulta_F_Distribuicao : public CadastroFrame {
    Q_OBJECT
public:
    explicit TConsulta_F_Distribuicao(QWidget *parent = nullptr);
    static DescricaoCadastro descricaoTela();

    // Load(person, status): 0 and "" give no condition.
    bool carregarDistribuicao(qlonglong pessoa, const QString &status);
    // What the person lookup does with a chosen person.
    void escolherPessoa(qlonglong id, const QString &nome);
    QLineEdit *edtIdPessoa() const { return m_id; }
    QComboBox *cbStatus() const { return m_status; }

    void Incluir() override {}
    void Excluir() override {}
    void Alterar() override;
    void Cancelar() override;
    void Executar() override;
    void Limpar() override;

protected:
    bool carregarDados() override;

private:
    QLineEdit *m_id = nullptr, *m_nome = nullptr;
    QComboBox *m_status = nullptr;
};

// "Atualização de Equipamentos": full reload requests for chosen equipment, or their withdrawal,
// with a lamp per equipment following its open request, and "0028" to start the loads at once.
class TAtual_F_Equipamentos : public CadastroFrame {
    Q_OBJECT
public:
    struct Tempos {
        int lampadas = 30000;
        int primeiraVigia = 10000;
        int vigia = 5000;
        int religar = 5000;
    };
    static Tempos &temposPadrao();
    explicit TAtual_F_Equipamentos(QWidget *parent = nullptr);

    // The listed equipment, in list order.
    int quantidade() const { return int(m_ids.size()); }
    QCheckBox *caixa(int i) const { return m_caixas.value(i); }
    QLabel *lampada(int i) const { return m_lampadas.value(i); }
    qlonglong idEquipamento(int i) const { return m_ids.value(i); }
    // The lamp's state: "S", "C", "N" or "" (white).
    QString estado(int i) const { return m_estados.value(i); }
    QString modo() const { return m_modo; }
    QLabel *lbOperacao() const { return m_operacao; }
    LigacaoMonitor *monitor() const { return m_monitor; }

    void atualizarLampadas();
    void vigiarEnderecos();
    void executarCargas();

    void Consultar() override {}
    void Incluir() override;
    void Excluir() override;
    void Alterar() override {}
    void Confirma() override;
    void Cancelar() override;

protected:
    void aoFechar() override;

private:
    void montarLista();
    void gravarSolicitacao(qlonglong equipamento);
    void voltar();

    Tempos m_tempos;
    QWidget *m_area = nullptr;
    QLabel *m_operacao = nullptr;
    QList<qlonglong> m_ids;
    QStringList m_enderecos;
    QList<QCheckBox *> m_caixas;
    QList<QLabel *> m_lampadas;
    QStringList m_estados;
    QString m_modo;
    LigacaoMonitor *m_monitor = nullptr;
    QTimer *m_tmLampadas = nullptr, *m_tmVigia = nullptr;
};

} // namespace velmor
