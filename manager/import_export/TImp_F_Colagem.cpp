#include "TImp_F_Colagem.h"

#include "Funcoes.h"
#include "InstallSettings.h"
#include "JanelaRegistro.h"
#include "Mensagem.h"
#include "Paths.h"
#include "VelmorMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace velmor {

namespace {
QString conexaoPrograma()
{
    return VelmorForm() ? VelmorForm()->dbConexao().connectionName() : QSqlDatabase::database().connectionName();
}

QPushButton *botao(const QString &texto, QWidget *parent, QHBoxLayout *barra)
{
    auto *b = new QPushButton(texto, parent);
    barra->addWidget(b);
    return b;
}

// Runs an import off the window's thread and hands its result to the window, which shows the
// messages in order once it ends.
template <class Janela, class Trabalho>
void rodarImportacao(Janela *janela, QPushButton *botao, Trabalho trabalho)
{
    botao->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto *w = new QFutureWatcher<ResultadoImportacao>(janela);
    QObject::connect(w, &QFutureWatcherBase::finished, janela, [janela, botao, w] {
        const ResultadoImportacao r = w->result();
        w->deleteLater();
        QApplication::restoreOverrideCursor();
        botao->setEnabled(true);
        for (const QString &m : r.mensagens)
            ShowMessage(m);
        emit janela->importacaoTerminada(r);
    });
    w->setFuture(QtConcurrent::run(std::move(trabalho)));
}
} // namespace

// ---- The pasted grid ----------------------------------------------------------------------

GradeColada::GradeColada(const QStringList &campos, QWidget *parent) : QObject(parent), m_campos(campos)
{
    m_grade = new QTableView(parent);
    m_modelo = new QStandardItemModel(0, int(campos.size()), m_grade);
    m_modelo->setHorizontalHeaderLabels(campos);
    m_grade->setModel(m_modelo);
    m_grade->setSelectionBehavior(QAbstractItemView::SelectRows);
}

int GradeColada::colar(const QString &texto)
{
    const QList<QStringList> linhas = linhasColadas(texto, int(m_campos.size()));
    // The grid is not repainted while the rows go in.
    m_grade->setUpdatesEnabled(false);
    for (const QStringList &l : linhas) {
        QList<QStandardItem *> itens;
        for (const QString &v : l)
            itens << new QStandardItem(v);
        m_modelo->appendRow(itens);
    }
    m_grade->setUpdatesEnabled(true);
    return int(linhas.size());
}

QList<QStringList> GradeColada::linhas() const
{
    QList<QStringList> r;
    for (int i = 0; i < m_modelo->rowCount(); ++i) {
        QStringList l;
        for (int c = 0; c < m_modelo->columnCount(); ++c)
            l << m_modelo->item(i, c)->text();
        r << l;
    }
    return r;
}

void GradeColada::limpar()
{
    m_modelo->removeRows(0, m_modelo->rowCount());
}

// ---- Units --------------------------------------------------------------------------------

TImp_F_Unidades::TImp_F_Unidades(QWidget *parent) : JanelaVelmor(27, parent)
{
    setObjectName(QStringLiteral("Imp_F_Unidades"));
    setWindowTitle(QStringLiteral("Importação de Unidades"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("Importação de Unidades"), this));
    m_tabela = new GradeColada({QStringLiteral("tbApto"), QStringLiteral("tbBloco"), QStringLiteral("tbQuadra"),
                                QStringLiteral("tbEndereço")},
                               this);
    v->addWidget(m_tabela->grade(), 1);
    auto *barra = new QHBoxLayout;
    v->addLayout(barra);
    connect(botao(QStringLiteral("Colar"), this, barra), &QPushButton::clicked, this, &TImp_F_Unidades::Colar);
    m_importar = botao(QStringLiteral("Importar"), this, barra);
    connect(m_importar, &QPushButton::clicked, this, &TImp_F_Unidades::Importar);
    connect(botao(QStringLiteral("Saída"), this, barra), &QPushButton::clicked, this, [this] { Encerra_Programa(); });
    resize(700, 450);
}

void TImp_F_Unidades::Colar()
{
    m_tabela->colar(QGuiApplication::clipboard()->text());
}

void TImp_F_Unidades::Importar()
{
    rodarImportacao(this, m_importar, [origem = conexaoPrograma(), linhas = m_tabela->linhas(), u = VelmorMain::auxUsuario] {
        return importarUnidades(origem, linhas, u);
    });
}

// ---- People -------------------------------------------------------------------------------

TImp_F_Pessoas::TImp_F_Pessoas(QWidget *parent) : JanelaVelmor(36, parent)
{
    setObjectName(QStringLiteral("Imp_F_Pessoas"));
    setWindowTitle(QStringLiteral("Importação de Pessoa"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("Importação de Pessoas"), this));
    m_paginas = new QTabWidget(this);
    v->addWidget(m_paginas, 1);

    // "Importar Pessoa".
    auto *p1 = new QWidget(m_paginas);
    auto *v1 = new QVBoxLayout(p1);
    QStringList campos = {"tbIdPessoa", "tbNome", "tbUnidade1", "tbUnidade2", "tbUnidade3", "tbIdRota", "tbDsRota",
                          "tbIdHorario", "tbDsHorario", "tbVago", "tbDsParentensco", "tbEmail", "tbTelCelular",
                          "tbTelFixo", "tbCPF", "tbRG", "tbNascimento", "tbVago1", "tbVago2", "tbObservacao"};
    for (int i = 1; i <= 6; ++i)
        for (const char *c : {"tbPlaca", "tbFabrica", "tbModelo", "tbCor", "tbVaga"})
            campos << QString::fromLatin1(c) + QString::number(i);
    campos << QStringLiteral("tbCodigo");
    m_tabela = new GradeColada(campos, p1);
    v1->addWidget(m_tabela->grade(), 1);
    auto *pastas = new QGridLayout;
    pastas->addWidget(new QLabel(QStringLiteral("Origem :"), p1), 0, 0);
    m_origem = new QLineEdit(installPath(QStringLiteral("_FOTOS_ORIGEM")), p1);
    m_origem->setObjectName(QStringLiteral("edtDirOrigem"));
    pastas->addWidget(m_origem, 0, 1);
    pastas->addWidget(new QLabel(QStringLiteral("Destino :"), p1), 1, 0);
    m_destino = new QLineEdit(installPath(QStringLiteral("_FOTOS_DESTINO")), p1);
    m_destino->setObjectName(QStringLiteral("edtDirDestino"));
    pastas->addWidget(m_destino, 1, 1);
    m_facial = new QCheckBox(QStringLiteral("Criar Dispositivo Facial"), p1);
    m_facial->setObjectName(QStringLiteral("ckbCriaDispositivoFacial"));
    pastas->addWidget(m_facial, 2, 1);
    v1->addLayout(pastas);
    auto *b1 = new QHBoxLayout;
    v1->addLayout(b1);
    connect(botao(QStringLiteral("Colar"), p1, b1), &QPushButton::clicked, this, &TImp_F_Pessoas::Colar);
    m_importar = botao(QStringLiteral("Importar"), p1, b1);
    connect(m_importar, &QPushButton::clicked, this, &TImp_F_Pessoas::Importar);
    connect(botao(QStringLiteral("Saída"), p1, b1), &QPushButton::clicked, this, [this] { Encerra_Programa(); });
    m_paginas->addTab(p1, QStringLiteral("Importar Pessoa"));

    // "Importar Fotos".
    auto *p2 = new QWidget(m_paginas);
    auto *g2 = new QGridLayout(p2);
    g2->addWidget(new QLabel(QStringLiteral("Tabela Importação"), p2), 0, 0);
    m_fotos = new GradeColada({QStringLiteral("tbIdPessoaFacial"), QStringLiteral("tbDsPessoaFacial")}, p2);
    g2->addWidget(m_fotos->grade(), 1, 0);
    g2->addWidget(new QLabel(QStringLiteral("Tabela Velmor"), p2), 0, 1);
    m_velmor = new QTableView(p2);
    m_modeloVelmor = new QStandardItemModel(0, 2, m_velmor);
    m_modeloVelmor->setHorizontalHeaderLabels({QStringLiteral("ID_CODIGO_PES"), QStringLiteral("NM_PESSOA_PES")});
    m_velmor->setModel(m_modeloVelmor);
    m_velmor->setSelectionBehavior(QAbstractItemView::SelectRows);
    g2->addWidget(m_velmor, 1, 1);
    m_foto = new QLabel(p2);
    m_foto->setFixedSize(176, 216);
    m_foto->setScaledContents(true);
    g2->addWidget(m_foto, 1, 2);
    auto *pf = new QGridLayout;
    pf->addWidget(new QLabel(QStringLiteral("Origem :"), p2), 0, 0);
    m_origemFoto = new QLineEdit(installPath(QStringLiteral("_FOTOS_DESTINO")), p2);
    m_origemFoto->setObjectName(QStringLiteral("edtOrigemFotoFacial"));
    pf->addWidget(m_origemFoto, 0, 1);
    pf->addWidget(new QLabel(QStringLiteral("Destino :"), p2), 1, 0);
    m_destinoFoto = new QLineEdit(installPath(QStringLiteral("Imagens/Fotos_P")), p2);
    m_destinoFoto->setObjectName(QStringLiteral("edtDestinoFotoFacial"));
    pf->addWidget(m_destinoFoto, 1, 1);
    g2->addLayout(pf, 2, 0, 1, 3);
    auto *b2 = new QHBoxLayout;
    g2->addLayout(b2, 3, 0, 1, 3);
    connect(botao(QStringLiteral("Colar"), p2, b2), &QPushButton::clicked, this, &TImp_F_Pessoas::ColarFotos);
    connect(botao(QStringLiteral("Aceitar Foto"), p2, b2), &QPushButton::clicked, this, &TImp_F_Pessoas::AceitarFoto);
    connect(botao(QStringLiteral("Saída"), p2, b2), &QPushButton::clicked, this, [this] { Encerra_Programa(); });
    m_paginas->addTab(p2, QStringLiteral("Importar Fotos"));
    connect(m_fotos->grade()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &i) { irParaFoto(i.row()); });
    resize(900, 600);
}

void TImp_F_Pessoas::Colar()
{
    m_tabela->colar(QGuiApplication::clipboard()->text());
}

void TImp_F_Pessoas::Importar()
{
    if (!m_facial->isChecked()) {
        if (AskYesNo(QStringLiteral("Não vai gerar dispositivo de Facial automaticamente?"))) {
            ShowMessage(QStringLiteral("Para executar essa função indique os diretórios de Origem e Destino e marque o "
                                       "checkbox Criar Dispositivo Facial!"));
            return;
        }
    }
    OpcoesImportacaoPessoas o;
    o.origem = m_origem->text();
    o.destino = m_destino->text();
    o.criarFacial = m_facial->isChecked();
    o.usuario = VelmorMain::auxUsuario;
    o.chave = installSetting(Instalacao::ChaveDadosPessoais);
    rodarImportacao(this, m_importar, [origem = conexaoPrograma(), linhas = m_tabela->linhas(), o] {
        return importarPessoas(origem, linhas, o);
    });
}

void TImp_F_Pessoas::ColarFotos()
{
    const int antes = m_fotos->modelo()->rowCount();
    m_fotos->colar(QGuiApplication::clipboard()->text());
    // Names without accents, in upper case, as the people are stored.
    for (int i = antes; i < m_fotos->modelo()->rowCount(); ++i) {
        QStandardItem *nome = m_fotos->modelo()->item(i, 1);
        nome->setText(RemoverAcentos(nome->text()).toUpper());
    }
    if (m_fotos->modelo()->rowCount() > 0)
        m_fotos->grade()->setCurrentIndex(m_fotos->modelo()->index(0, 0));
    irParaFoto(m_fotos->modelo()->rowCount() > 0 ? 0 : -1);
}

QString TImp_F_Pessoas::arquivoFoto() const
{
    if (m_linhaFoto < 0 || m_linhaFoto >= m_fotos->modelo()->rowCount())
        return QString();
    return QDir(m_origemFoto->text()).filePath(m_fotos->modelo()->item(m_linhaFoto, 0)->text() + QStringLiteral(".jpg"));
}

void TImp_F_Pessoas::irParaFoto(int linha)
{
    m_linhaFoto = linha;
    m_modeloVelmor->removeRows(0, m_modeloVelmor->rowCount());
    const QString arquivo = arquivoFoto();
    if (!arquivo.isEmpty() && QFile::exists(arquivo))
        m_foto->setPixmap(QPixmap(arquivo));
    else
        m_foto->clear();
    if (linha < 0)
        return;
    QString erro;
    const auto pessoas = pessoasPorPrefixo(conexaoPrograma(), m_fotos->modelo()->item(linha, 1)->text(), &erro);
    if (!erro.isEmpty()) {
        ShowMessage(QStringLiteral("Erro Sql\r") + erro);
        return;
    }
    for (const PessoaEncontrada &p : pessoas)
        m_modeloVelmor->appendRow({new QStandardItem(p.id), new QStandardItem(p.nome)});
    if (!pessoas.isEmpty())
        m_velmor->setCurrentIndex(m_modeloVelmor->index(0, 0));
}

void TImp_F_Pessoas::AceitarFoto()
{
    const QString fonte = arquivoFoto();
    if (m_foto->pixmap().isNull() || fonte.isEmpty()) {
        ShowMessage(QStringLiteral("Pessoa sem foto!"));
        return;
    }
    const int linha = m_velmor->currentIndex().row();
    const QString id = linha >= 0 ? m_modeloVelmor->item(linha, 0)->text() : QString();
    const QString alvo = QDir(m_destinoFoto->text()).filePath(id + QStringLiteral(".jpg"));
    QDir().mkpath(m_destinoFoto->text());
    QFile::remove(alvo);
    if (id.isEmpty() || !QFile::copy(fonte, alvo))
        ShowMessage(QStringLiteral("Não foi possível copiar a foto ") + m_destinoFoto->text() + QLatin1Char('/') + id
                    + QStringLiteral(".jpg"));
}

} // namespace velmor

VELMOR_REGISTRAR_JANELA(27, velmor::TImp_F_Unidades)
VELMOR_REGISTRAR_JANELA(36, velmor::TImp_F_Pessoas)
