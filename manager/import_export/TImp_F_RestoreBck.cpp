#include "TImp_F_RestoreBck.h"

#include "JanelaRegistro.h"
#include "Mensagem.h"
#include "Paths.h"
#include "RestauracaoBanco.h"

#include <QApplication>
#include <QDir>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeView>

namespace velmor {

std::function<void()> &TImp_F_RestoreBck::encerrarPrograma()
{
    static std::function<void()> f = [] { QCoreApplication::exit(0); };
    return f;
}

TImp_F_RestoreBck::TImp_F_RestoreBck(QWidget *parent)
    : CadastroFrame(42, QStringLiteral("btnRestoreBck"), QStringLiteral("Restore de Banco de Dados"), parent)
{
    setObjectName(QStringLiteral("Imp_F_RestoreBck"));
    m_restauracao = new RestauracaoBanco(RestauracaoBanco::opcoesInstalacao(), this);
    auto *titulo = new QLabel(QStringLiteral("Restore de Banco de Dados Velmor"), this);
    titulo->setObjectName(QStringLiteral("lbTitulo"));
    conteudo()->addWidget(titulo);
    auto *g = new QGridLayout;
    conteudo()->addLayout(g, 1);
    m_modeloPastas = new QFileSystemModel(this);
    m_modeloPastas->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_modeloPastas->setRootPath(QStringLiteral("/"));
    m_pastas = new QTreeView(this);
    m_pastas->setObjectName(QStringLiteral("DirectoryListBox1"));
    m_pastas->setModel(m_modeloPastas);
    for (int c = 1; c < m_modeloPastas->columnCount(); ++c)
        m_pastas->hideColumn(c);
    g->addWidget(m_pastas, 0, 0, 3, 1);
    g->addWidget(new QLabel(QStringLiteral("Arquivos Origem"), this), 0, 1);
    m_arquivos = new QListWidget(this);
    m_arquivos->setObjectName(QStringLiteral("flbLocalOrigem"));
    g->addWidget(m_arquivos, 1, 1);
    auto *linha = new QGridLayout;
    linha->addWidget(new QLabel(QStringLiteral("Caminho :"), this), 0, 0);
    m_caminho = new QLabel(this);
    m_caminho->setObjectName(QStringLiteral("lbCaminho"));
    linha->addWidget(m_caminho, 0, 1);
    linha->addWidget(new QLabel(QStringLiteral("BackUP :"), this), 1, 0);
    m_nome = new QLineEdit(this);
    m_nome->setObjectName(QStringLiteral("edtFileName"));
    linha->addWidget(m_nome, 1, 1);
    m_restaurar = new QPushButton(QStringLiteral("Restore DB"), this);
    linha->addWidget(m_restaurar, 2, 1);
    g->addLayout(linha, 2, 1);

    for (QPushButton *b : {btnConsultar(), btnIncluir(), btnExcluir(), btnAlterar(), btnCancelar()})
        b->hide();
    connect(m_pastas, &QTreeView::clicked, this,
            [this](const QModelIndex &i) { setPasta(m_modeloPastas->filePath(i)); });
    connect(m_arquivos, &QListWidget::currentTextChanged, m_nome, &QLineEdit::setText);
    connect(m_restaurar, &QPushButton::clicked, this, &TImp_F_RestoreBck::restaurar);
    connect(m_restauracao, &RestauracaoBanco::terminou, this, [this](bool iniciou, bool ok, const QString &saida) {
        QApplication::restoreOverrideCursor();
        setEnabled(true);
        if (!iniciou)
            ShowMessage(QStringLiteral("Falha ao executar o comando."));
        else if (!ok)
            ShowMessage(QStringLiteral("Erro durante a restauração: ") + saida);
        else
            ShowMessage(QStringLiteral("Restauração concluída com sucesso, o sistema será encerrado!"));
        emit restauracaoTerminada(iniciou && ok);
        if (iniciou && ok)
            encerrarPrograma()();
    });

    setPasta(installPath(QStringLiteral("BackUps/BackUps_Integro")));
    iniciar();
    // The frame's rights show the operations: none of them acts here.
    for (QPushButton *b : {btnConsultar(), btnIncluir(), btnExcluir(), btnAlterar(), btnCancelar()})
        b->hide();
}

void TImp_F_RestoreBck::setPasta(const QString &pasta)
{
    m_caminho->setText(QDir::cleanPath(pasta));
    const QModelIndex i = m_modeloPastas->index(pasta);
    if (i.isValid()) {
        m_pastas->setCurrentIndex(i);
        m_pastas->scrollTo(i);
    }
    listarArquivos();
}

QString TImp_F_RestoreBck::pasta() const
{
    return m_caminho->text();
}

void TImp_F_RestoreBck::listarArquivos()
{
    m_arquivos->clear();
    // Dumps are named *.sql or *.SQL: the mask ignores case.
    m_arquivos->addItems(QDir(pasta()).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name));
}

void TImp_F_RestoreBck::restaurar()
{
    const QString arquivo = pasta() + QLatin1Char('/') + m_nome->text();
    const QString recusa = RestauracaoBanco::conferirArquivo(arquivo);
    if (!recusa.isEmpty()) {
        ShowMessage(recusa);
        return;
    }
    if (!AskYesNo(QStringLiteral("Confirma o Restore do BackUP ") + arquivo + QStringLiteral("?\r")
                  + QStringLiteral("Caso existam dados cadastrados na Base de Dados atual serão apagados.")))
        return;
    // The client runs off the window's thread of work: the window waits, disabled, for its end.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setEnabled(false);
    m_restauracao->iniciar(arquivo);
}

} // namespace velmor

VELMOR_REGISTRAR_JANELA(42, velmor::TImp_F_RestoreBck)
