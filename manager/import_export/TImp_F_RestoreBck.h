#pragma once
#include "CadastroFrame.h"

#include <functional>

class QFileSystemModel;
class QListWidget;
class QTreeView;

namespace velmor {

class RestauracaoBanco;

// "Restore de Banco de Dados": a dump of the backup folders chosen and loaded into the system's
// database by the mariadb client; a sound restore ends the program, a failed one leaves it open.
class TImp_F_RestoreBck : public CadastroFrame {
    Q_OBJECT
public:
    explicit TImp_F_RestoreBck(QWidget *parent = nullptr);

    // The folder shown (lbCaminho) and the file chosen (edtFileName).
    void setPasta(const QString &pasta);
    QString pasta() const;
    QListWidget *flbLocalOrigem() const { return m_arquivos; }
    QLineEdit *edtFileName() const { return m_nome; }
    QLabel *lbCaminho() const { return m_caminho; }
    RestauracaoBanco *restauracao() const { return m_restauracao; }

    // "Restore DB".
    void restaurar();

    // What ends the program after a sound restore (tests record instead).
    static std::function<void()> &encerrarPrograma();

    void Consultar() override {}
    void Incluir() override {}
    void Alterar() override {}
    void Excluir() override {}
    void Cancelar() override {}
    void Confirma() override {}

signals:
    void restauracaoTerminada(bool ok);

private:
    void listarArquivos();

    QTreeView *m_pastas = nullptr;
    QFileSystemModel *m_modeloPastas = nullptr;
    QListWidget *m_arquivos = nullptr;
    QLabel *m_caminho = nullptr;
    QLineEdit *m_nome = nullptr;
    QPushButton *m_restaurar = nullptr;
    RestauracaoBanco *m_restauracao = nullptr;
};

} // namespace velmor
