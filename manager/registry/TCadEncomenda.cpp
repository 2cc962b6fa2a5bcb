#include "TCadEncomenda.h"

#include "AvisosEncomenda.h"
#include "CanalFotos.h"
#include "Db.h"
#include "FotoRegistro.h"
#include "Funcoes.h"
#include "InstallSettings.h"
#include "JanelaPorTitulo.h"
#include "JanelaRegistro.h"
#include "ListVal.h"
#include "Paths.h"
#include "LookupUnidade.h"
#include "Mensagem.h"
#include "PessoaDoRegistro.h"
#include "Validacao.h"
#include "VelmorMain.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmor {

namespace {
const QString kPes = QStringLiteral("ID_CODIGO_PES_ENC");
const QString kEct = QStringLiteral("ID_CODIGO_ECT_ENC");
const QString kStatus = QStringLiteral("CD_STATUS_ENC");
const QString kRetiradoPor = QStringLiteral("DS_RETIRADO_POR_ENC");
const QString kTsRetirada = QStringLiteral("TS_RETIRADA_ENC");
const QString kObs = QStringLiteral("DS_OBSERVACAO_ENC");
const QString kAuxTipo = QStringLiteral("AUXDS_TIPO_ENCOMENDA");
const QString kPastaEnc = QStringLiteral("DS_DIR_FOTOS_ENC_PAR");
const QString kEntregue = QStringLiteral("ENTREGUE");
const QString kFalhaGravacao = QStringLiteral("Erro Atualização, tente novamente!");

QString texto(const QVariant &v) { return RegistroTabela::texto(v); }

QLabel *quadroFoto(QWidget *parent, const char *nome)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(nome));
    l->setFixedSize(120, 150);
    l->setFrameShape(QFrame::Box);
    return l;
}
} // namespace

DescricaoCadastro TCadEncomenda::descricaoTela()
{
    DescricaoCadastro d = DescricaoCadastro::de(26, QStringLiteral("btnEncomenda"), QStringLiteral("Cadastro de Encomendas"),
                                                QStringLiteral("Encomendas"), QStringLiteral("ENCOMENDAS"), QStringLiteral("ENC"));
    d.detalhe();
    d.colunaUsuCad = QStringLiteral("CD_USU_CADASTRO_ENC");
    ColunaCadastro codigo{QStringLiteral("CD_ENCOMENDA_ENC"), QStringLiteral("Código Encomenda"), 30};
    codigo.rotulo = QStringLiteral("Código Encomenda :");
    codigo.naGrade = false;
    ColunaCadastro destino{QStringLiteral("DS_DESTINADO_PARA_ENC"), QStringLiteral("Destinatário"), 30};
    destino.rotulo = QStringLiteral("Destinatário :");
    destino.naGrade = false;
    ColunaCadastro status{kStatus, QStringLiteral("Status"), 10,
                          {QStringLiteral("PENDENTE"), QStringLiteral("WPP"), QStringLiteral("E-MAIL"), kEntregue,
                           QStringLiteral("CANCELADO")}};
    ColunaCadastro data = ColunaCadastro::leitura(QStringLiteral("TS_CADASTRO_ENC"), QStringLiteral("Data Cadastro"));
    data.rotulo = QStringLiteral("Data Cadastro :");
    data.naGrade = false;
    d.colunas = {ColunaCadastro::leitura(PessoaDoRegistro::kNome, QStringLiteral("Nome da Pessoa"), false)};
    for (int i = 1; i <= 3; ++i)
        d.colunas << ColunaCadastro::leitura(PessoaDoRegistro::unidade(i), cabecalhoUnidade(i), false);
    d.colunas << status << codigo << destino << data;
    d.colunaDescricao = QStringLiteral("ID_CODIGO_ENC");
    // Years of parcels make a long list: it is read in pages along the parcel id, its first
    // rows shown at once.
    d.ordemDaTabela = true;
    d.paginasPor = QStringLiteral("X.ID_CODIGO_ENC");
    d.novosValores.insert(kStatus, QStringLiteral("PENDENTE"));
    d.novosValores.insert(QStringLiteral("DS_DESTINADO_PARA_ENC"), QStringLiteral("O MESMO"));
    d.incluirDesabilita = false;
    // "Incluir" shows only the new row: "Cancelar" brings the list back.
    d.cancelarRecarrega = true;
    d.descartarNaFalha = true;
    d.filtros = {{QStringLiteral("ID Pessoa :"), QStringLiteral("ID_CODIGO_PES_ENC"), QStringLiteral("NUMBER")},
                 {QStringLiteral("Destinatário :"), QStringLiteral("DS_DESTINADO_PARA_ENC"), QStringLiteral("LIKE")},
                 {QStringLiteral("Cód. Retirada :"), QStringLiteral("CD_RETIRADA_ENC"), QStringLiteral("CHAR")},
                 {QStringLiteral("Cód. Encom. :"), QStringLiteral("CD_ENCOMENDA_ENC"), QStringLiteral("CHAR")}};
    return d;
}

TCadEncomenda::TCadEncomenda(const Tempos &tempos, QWidget *parent) : CadastroFrame(descricaoTela(), parent), m_tempos(tempos)
{
    setObjectName(QStringLiteral("Cad_F_Encomenda"));
    QGridLayout *g = formCadastro();
    QWidget *area = pnCadastro();
    int r = g->rowCount();
    auto *tipo = new QWidget(area);
    auto *lt = new QHBoxLayout(tipo);
    lt->setContentsMargins(0, 0, 0, 0);
    m_tipo = new QLineEdit(tipo);
    m_tipo->setObjectName(QStringLiteral("edtTipoEncomenda"));
    m_tipo->setReadOnly(true);
    QToolButton *btnTipo = botaoLookup(tipo, "btnTipoEncomenda");
    lt->addWidget(m_tipo, 1);
    lt->addWidget(btnTipo);
    g->addWidget(new QLabel(QStringLiteral("Tipo Encomenda :"), area), r, 0);
    g->addWidget(tipo, r++, 1);
    auto *nome = new QWidget(area);
    auto *ln = new QHBoxLayout(nome);
    ln->setContentsMargins(0, 0, 0, 0);
    m_idPessoaRotulo = new QLabel(nome);
    m_idPessoaRotulo->setObjectName(QStringLiteral("lbIdPessoa"));
    m_idPessoaRotulo->setMinimumWidth(40);
    m_pessoa = new CamposPessoa(nome);
    ln->addWidget(m_idPessoaRotulo);
    ln->addWidget(m_pessoa, 1);
    g->addWidget(new QLabel(QStringLiteral("Nome :"), area), r, 0);
    g->addWidget(nome, r++, 1);

    // The three pictures: the recipient, the goods and the pickup.
    auto *fotos = new QHBoxLayout;
    m_fotoPessoa = quadroFoto(this, "imgPessoa");
    m_fotoEncomenda = quadroFoto(this, "imgEncomenda");
    m_fotoRetirada = quadroFoto(this, "imgRetirada");
    m_btnFotoEncomenda = new QPushButton(QStringLiteral("Foto Encomenda"), this);
    m_btnFotoEncomenda->setObjectName(QStringLiteral("btnFotoEncomenda"));
    auto *colEncomenda = new QVBoxLayout;
    colEncomenda->addWidget(m_fotoEncomenda);
    colEncomenda->addWidget(m_btnFotoEncomenda);
    fotos->addWidget(m_fotoPessoa, 0, Qt::AlignTop);
    fotos->addLayout(colEncomenda);
    fotos->addWidget(m_fotoRetirada, 0, Qt::AlignTop);
    m_canal = new CanalFotos(this, QStringLiteral("btnEncomenda"), m_tempos.religarFotos);
    auto *lampada = new QVBoxLayout;
    lampada->addWidget(m_canal->lampada());
    lampada->addWidget(m_canal->rotulo());
    lampada->addStretch(1);
    fotos->addLayout(lampada);
    fotos->addStretch(1);
    conteudo()->insertLayout(1, fotos);
    montarPaginas(area);
    montarBaixa();
    montarConsulta();

    m_baixar = new QPushButton(QStringLiteral("Baixar "), this);
    m_baixar->setObjectName(QStringLiteral("btnBaixar"));
    m_baixar->setToolTip(QStringLiteral("Baixar encomendas para a própria pessoa."));
    barraBotoes()->insertWidget(6, m_baixar);

    connect(btnTipo, &QToolButton::clicked, this, &TCadEncomenda::lookupTipo);
    connect(m_pessoa->btnPessoa(), &QToolButton::clicked, this, &TCadEncomenda::lookupPessoa);
    connect(m_pessoa->btnUnidade(), &QToolButton::clicked, this, [this] { lookupUnidade(false); });
    connect(m_baixar, &QPushButton::clicked, this, &TCadEncomenda::Baixar);
    connect(m_btnFotoEncomenda, &QPushButton::clicked, this, [this] { fotoPelaEstacao(QStringLiteral("ENCOMENDA")); });
    connect(m_btnFotoRetirada, &QPushButton::clicked, this, [this] { fotoPelaEstacao(QStringLiteral("RETIRADA")); });
    connect(m_canal, &CanalFotos::fotoPronta, this, [this](const QString &id, const QString &tpFoto) {
        if (tpFoto == QLatin1String("ENCOMENDA"))
            mostrarArquivo(m_fotoEncomenda, dbFolder(parametro(kPastaEnc)) + id + QStringLiteral("E.jpg"));
        else if (tpFoto == QLatin1String("RETIRADA"))
            mostrarArquivo(m_fotoRetirada, dbFolder(parametro(kPastaEnc)) + id + QStringLiteral("R.jpg"));
    });
    connect(this, &CadastroFrame::linhaMudou, this, [this] {
        exibirFotos();
        carregarAvisos();
    });
    montarAvisos();

    resize(673, height());
    iniciar();
}

void TCadEncomenda::montarPaginas(QWidget *area)
{
    m_paginas = new QTabWidget(this);
    m_paginas->setObjectName(QStringLiteral("pgRetiradaLogs"));
    auto *retirada = new QWidget(m_paginas);
    auto *fr = new QFormLayout(retirada);
    m_retiradoPor = new QLineEdit(retirada);
    m_retiradoPor->setObjectName(QStringLiteral("edtRetiradoPor"));
    m_retiradoPor->setMaxLength(30);
    m_dataRetirada = new QLabel(retirada);
    m_observacao = new QLineEdit(retirada);
    m_observacao->setObjectName(QStringLiteral("edtObservacao"));
    m_observacao->setMaxLength(250);
    m_btnFotoRetirada = new QPushButton(QStringLiteral("Foto Retirada"), retirada);
    m_btnFotoRetirada->setObjectName(QStringLiteral("btnFotoRetirada"));
    fr->addRow(QStringLiteral("Retirado Por :"), m_retiradoPor);
    fr->addRow(QStringLiteral("Data Retirada :"), m_dataRetirada);
    fr->addRow(QStringLiteral("Observação :"), m_observacao);
    fr->addRow(QString(), m_btnFotoRetirada);
    m_paginas->addTab(retirada, QStringLiteral("Retirada"));
    m_avisos = new QStandardItemModel(0, 4, this);
    m_avisos->setHorizontalHeaderLabels(
        {QStringLiteral("Situação"), QStringLiteral("Data"), QStringLiteral("Status"), QStringLiteral("Observação")});
    m_gradeAvisos = new QTableView(m_paginas);
    m_gradeAvisos->setModel(m_avisos);
    m_gradeAvisos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_gradeAvisos->horizontalHeader()->setStretchLastSection(true);
    m_paginas->addTab(m_gradeAvisos, QStringLiteral("Logs"));
    m_paginas->setCurrentIndex(0);
    auto *alternar = new QPushButton(QStringLiteral("Logs/Retirada"), this);
    alternar->setObjectName(QStringLiteral("btnLogsRetirada"));
    connect(alternar, &QPushButton::clicked, this, [this] { m_paginas->setCurrentIndex(1 - m_paginas->currentIndex()); });
    conteudo()->insertWidget(2, m_paginas);
    conteudo()->insertWidget(3, alternar, 0, Qt::AlignLeft);
    Q_UNUSED(area);
    habilitarCampos(false);
}

void TCadEncomenda::montarBaixa()
{
    m_pnBaixa = new QFrame(this);
    m_pnBaixa->setObjectName(QStringLiteral("pnBaixa"));
    m_pnBaixa->setFrameShape(QFrame::Panel);
    m_pnBaixa->setAutoFillBackground(true);
    auto *l = new QVBoxLayout(m_pnBaixa);
    l->addWidget(new QLabel(QStringLiteral("Retirado Por :"), m_pnBaixa));
    m_lbBaixa = new QLabel(m_pnBaixa);
    m_edtBaixa = new QLineEdit(m_pnBaixa);
    m_edtBaixa->setMaxLength(30);
    l->addWidget(m_lbBaixa);
    l->addWidget(m_edtBaixa);
    auto *b = new QHBoxLayout;
    m_baixaSim = new QPushButton(QStringLiteral("Sim"), m_pnBaixa);
    m_baixaNao = new QPushButton(QStringLiteral("Não"), m_pnBaixa);
    b->addWidget(m_baixaSim);
    b->addWidget(m_baixaNao);
    l->addLayout(b);
    m_pnBaixa->move(305, 122);
    m_pnBaixa->resize(320, 140);
    m_pnBaixa->hide();
    connect(m_baixaSim, &QPushButton::clicked, this, &TCadEncomenda::confirmarBaixa);
    connect(m_baixaNao, &QPushButton::clicked, m_pnBaixa, &QWidget::hide);
}

void TCadEncomenda::montarConsulta()
{
    QFormLayout *f = formConsulta();
    QWidget *pn = pnConsulta();
    const NomeConsulta nome = nomeConsulta(pn, false);
    m_cNome = nome.nome;
    QToolButton *cPessoa = nome.pessoa, *cUnidade = nome.unidade;
    for (int i = 0; i < 3; ++i) {
        m_cUnidade[i] = new QLineEdit(nome.linha);
        m_cUnidade[i]->setReadOnly(true);
        m_cUnidade[i]->setMaximumWidth(50);
        nome.linha->layout()->addWidget(m_cUnidade[i]);
    }
    f->insertRow(0, QStringLiteral("Nome :"), nome.linha);
    QLineEdit *id = filtro(kPes);
    soNumeros(id);
    m_cStatus = new QComboBox(pn);
    m_cStatus->addItems({QString(), QStringLiteral("PENDENTE"), QStringLiteral("WPP"), QStringLiteral("E-MAIL"), kEntregue,
                         QStringLiteral("AVISADO"), QStringLiteral("INATIVO")});
    f->addRow(QStringLiteral("Status :"), m_cStatus);
    m_cDataDe = new QLineEdit(pn);
    m_cDataDe->setObjectName(QStringLiteral("edtDataDe"));
    m_cDataAte = new QLineEdit(pn);
    m_cDataAte->setObjectName(QStringLiteral("edtDataAte"));
    f->addRow(QStringLiteral("Dt Cad. DE  :"), m_cDataDe);
    f->addRow(QStringLiteral("Dt Cad. ATE  :"), m_cDataAte);
    for (QLineEdit *e : {m_cDataDe, m_cDataAte})
        connect(e, &QLineEdit::editingFinished, this, [this, e] { conferirData(e); });
    connect(cPessoa, &QToolButton::clicked, this, [this, id] {
        VelmorMain::auxDeBotao = QStringLiteral("S");
        if (LV(30, QStringLiteral("NM_PESSOA_PES"),
               QStringLiteral("Select NM_PESSOA_PES AS NOME, ID_CODIGO_PES AS CODIGO FROM PESSOA"), QString(),
               VelmorMain::auxDeBotao, QStringLiteral("order by 1"), QStringLiteral("S"), QStringLiteral("S"), 0)) {
            id->setText(RET(2));
            m_cNome->setText(RET(1));
            for (QLineEdit *u : m_cUnidade)
                u->clear();
        }
    });
    connect(cUnidade, &QToolButton::clicked, this, [this] { lookupUnidade(true); });
}

void TCadEncomenda::conferirData(QLineEdit *campo)
{
    const QString t = campo->text().trimmed();
    if (t.isEmpty())
        return;
    if (t.mid(3, 2).contains(QLatin1Char('/'))) {
        ShowMessage(QStringLiteral("Data invalida Ex.: 27/10/2022"));
        campo->setFocus();
        return;
    }
    const QString data = CalcData(t);
    campo->setText(data);
    if (data.isEmpty())
        campo->setFocus();
}

// ---- Rows --------------------------------------------------------------------------

QString TCadEncomenda::selecao() const
{
    return QStringLiteral("SELECT X.*, ") + PessoaDoRegistro::colunas(QStringLiteral("X.ID_CODIGO_PES_ENC"))
           + QStringLiteral(", T.DS_TIPO_ENCOMENDA_ECT AS ") + kAuxTipo + QStringLiteral(" FROM ENCOMENDAS X")
           + PessoaDoRegistro::juncao(QStringLiteral("X.ID_CODIGO_PES_ENC"))
           + QStringLiteral(" LEFT JOIN ENCOMENDA_TIPOS T ON T.ID_CODIGO_ECT = X.ID_CODIGO_ECT_ENC");
}

QString TCadEncomenda::sqlCarga() const
{
    return selecao() + QStringLiteral(" WHERE X.CD_STATUS_ENC <> \"INATIVO\"") + ordem();
}

QString TCadEncomenda::sqlConsulta() const
{
    QString sql = selecao() + QStringLiteral(" WHERE X.CD_STATUS_ENC <> \"INATIVO\"");
    for (const FiltroCadastro &f : descricao().filtros)
        sql += SqlForm(sql, QStringLiteral("X.") + f.coluna, filtro(f.coluna)->text(), f.tipo, QStringLiteral(" = "),
                       VelmorMain::auxBanco);
    if (m_cStatus->currentIndex() > 0)
        sql += QStringLiteral(" AND X.CD_STATUS_ENC = \"%1\"").arg(m_cStatus->currentText());
    sql += SqlForm(sql, QStringLiteral("X.TS_CADASTRO_ENC"), m_cDataDe->text(), QStringLiteral("DATE"), QStringLiteral(" >= "),
                   VelmorMain::auxBanco);
    sql += SqlForm(sql, QStringLiteral("X.TS_CADASTRO_ENC"), m_cDataAte->text(), QStringLiteral("DATE"), QStringLiteral(" <= "),
                   VelmorMain::auxBanco);
    return sql + ordem();
}

bool TCadEncomenda::linhaVisivel(const QVariantMap &l) const { return texto(l.value(kStatus)) != QLatin1String("INATIVO"); }

QString TCadEncomenda::idEncomenda() const { return valor(linhaAtual(), QStringLiteral("ID_CODIGO_ENC")); }

QString TCadEncomenda::TextoAleatorio(const QSqlDatabase &db)
{
    static const char simbolos[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const QString sql = QStringLiteral("SELECT ID_CODIGO_ENC FROM ENCOMENDAS WHERE CD_RETIRADA_ENC = ?");
    QRandomGenerator *g = QRandomGenerator::system();
    for (;;) {
        // A letter or a digit with even odds, then one of its kind: as the code always was.
        QString codigo;
        for (int i = 0; i < 10; ++i)
            codigo += QLatin1Char(g->bounded(2) == 0 ? simbolos[g->bounded(26)] : simbolos[26 + g->bounded(10)]);
        SqlQuery q(db);
        if (!q.exec(sql, {codigo})) {
            ShowMessage(QStringLiteral("Erro Sql\r") + sql);
            return QString();
        }
        if (q.countRows() == 0)
            return codigo;
    }
}

bool TCadEncomenda::preencherNovo(QVariantMap &l)
{
    const QString codigo = TextoAleatorio(conexao());
    if (codigo.isEmpty())
        return false;
    l.insert(QStringLiteral("CD_RETIRADA_ENC"), codigo);
    return true;
}

void TCadEncomenda::mostrarCampos(const QVariantMap &l)
{
    CadastroFrame::mostrarCampos(l);
    m_pessoa->mostrarLinha(l, kPes);
    m_idTipo = texto(l.value(kEct));
    m_idPessoaRotulo->setText(m_pessoa->id());
    m_tipo->setText(texto(l.value(kAuxTipo)));
    m_retiradoPor->setText(texto(l.value(kRetiradoPor)));
    m_dataRetirada->setText(texto(l.value(kTsRetirada)));
    m_observacao->setText(texto(l.value(kObs)));
}

void TCadEncomenda::lerCampos(QVariantMap &l) const
{
    m_pessoa->lerLinha(l, kPes);
    l.insert(kEct, m_idTipo.isEmpty() ? QVariant() : QVariant(m_idTipo.toLongLong()));
    l.insert(kRetiradoPor, m_retiradoPor->text());
    l.insert(kObs, m_observacao->text());
    l.insert(kAuxTipo, m_tipo->text());
}

void TCadEncomenda::habilitarCampos(bool on)
{
    CadastroFrame::habilitarCampos(on);
    for (QWidget *w : {static_cast<QWidget *>(m_retiradoPor), static_cast<QWidget *>(m_observacao)})
        if (w)
            w->setEnabled(on);
}

void TCadEncomenda::exibirFotos()
{
    const QVariantMap l = linhaCorrente();
    const QString id = texto(l.value(QStringLiteral("ID_CODIGO_ENC")));
    mostrarFoto(m_fotoPessoa, QStringLiteral("DS_DIR_FOTOS_PES_PAR"), texto(l.value(kPes)));
    mostrarArquivo(m_fotoEncomenda, arquivoFoto(kPastaEnc, id, QStringLiteral("E.jpg"), QStringLiteral("SemEncom.JPG")));
    mostrarArquivo(m_fotoRetirada, arquivoFoto(kPastaEnc, id, QStringLiteral("R.jpg"), QStringLiteral("SemFoto.JPG")));
}

bool TCadEncomenda::carregarAvisos()
{
    m_avisos->setRowCount(0);
    const QString id = idEncomenda();
    if (id.isEmpty())
        return true;
    QList<QStringList> linhas;
    if (m_avisosProntos.first == id) {
        linhas = m_avisosProntos.second;
    } else if (m_wppRodando) {
        // During a WhatsApp run the log of each parcel comes with its notice's result, read on
        // the notices' own connection.
        return true;
    } else if (!AvisosEncomenda::lerAvisos(conexao(), id, &linhas)) {
        ShowMessage(QStringLiteral("Erro Sql\r") + AvisosEncomenda::sqlAvisos());
        return false;
    }
    for (const QStringList &l : std::as_const(linhas)) {
        QList<QStandardItem *> itens;
        for (const QString &t : l)
            itens << new QStandardItem(t);
        m_avisos->appendRow(itens);
    }
    return true;
}

// ---- Lookups -----------------------------------------------------------------------

void TCadEncomenda::escolherPessoa(const QString &id)
{
    if (!m_pessoa->escolher(conexao(), id))
        return;
    m_idPessoaRotulo->setText(id);
    mostrarFoto(m_fotoPessoa, QStringLiteral("DS_DIR_FOTOS_PES_PAR"), id);
}

void TCadEncomenda::escolherTipo(const QString &id, const QString &descricao)
{
    m_idTipo = id;
    m_tipo->setText(descricao);
}

void TCadEncomenda::lookupPessoa()
{
    QString id, nome;
    if (escolherPessoaAtiva(&id, &nome))
        escolherPessoa(id);
}

void TCadEncomenda::lookupTipo()
{
    VelmorMain::auxDeBotao = QStringLiteral("S");
    if (LV(30, QStringLiteral("DS_TIPO_ENCOMENDA_ECT"),
           QStringLiteral("Select DS_TIPO_ENCOMENDA_ECT AS TIPO, ID_CODIGO_ECT AS CODIGO FROM ENCOMENDA_TIPOS"), QString(),
           VelmorMain::auxDeBotao, QStringLiteral("order by 1"), QStringLiteral("S"), QStringLiteral("S"), 0))
        escolherTipo(RET(2), RET(1));
}

void TCadEncomenda::lookupUnidade(bool naConsulta)
{
    VelmorMain::auxDeBotao = QStringLiteral("S");
    if (!LV(80, QStringLiteral("U.CD_UNIDADE1_UNI"),
            QStringLiteral("Select U.CD_UNIDADE1_UNI AS %1, U.CD_UNIDADE2_UNI AS %2, U.CD_UNIDADE3_UNI AS %3, "
                           "P.NM_PESSOA_PES AS NOME, P.ID_CODIGO_PES AS CODIGO FROM PESSOA P, UNIDADES U "
                           "WHERE U.ID_CODIGO_UNI = P.ID_CODIGO_UNI_PES AND U.CD_STATUS_UNI = \"ATIVO\"")
                .arg(cabecalhoUnidade(1), cabecalhoUnidade(2), cabecalhoUnidade(3)),
            QString(), VelmorMain::auxDeBotao, QStringLiteral("order by 1, 2, 3, 4"), QStringLiteral("S"), QStringLiteral("S"),
            0))
        return;
    if (!naConsulta) {
        escolherPessoa(RET(5));
        return;
    }
    for (int i = 0; i < 3; ++i)
        m_cUnidade[i]->setText(RET(i + 1));
    m_cNome->setText(RET(4));
    filtro(kPes)->setText(RET(5));
}

// ---- Operations --------------------------------------------------------------------

void TCadEncomenda::Alterar()
{
    if (linhas() > 0 && !texto(linhaCorrente().value(kTsRetirada)).isEmpty()) {
        ShowMessage(QStringLiteral("Encomenda já retirada, alteração não permitida"));
        return;
    }
    CadastroFrame::Alterar();
}

bool TCadEncomenda::conferir(const QVariantMap &l)
{
    if (texto(l.value(kPes)).isEmpty()) {
        ShowMessage(QStringLiteral("Nenhuma Pessoa foi selecionada!"));
        return false;
    }
    if (texto(l.value(kEct)).isEmpty()) {
        ShowMessage(QStringLiteral("Nenhum Tipo de Encomenda foi selecionada!"));
        return false;
    }
    return true;
}

void TCadEncomenda::antesDeGravar(QVariantMap &l)
{
    if (!texto(l.value(kRetiradoPor)).isEmpty()) {
        l.insert(kTsRetirada, QDateTime::currentDateTime());
        l.insert(kStatus, kEntregue);
    }
}

void TCadEncomenda::aposGravar(qlonglong, bool)
{
    exibirFotos();
    carregarAvisos();
}

void TCadEncomenda::Baixar()
{
    if (linhas() == 0) {
        ShowMessage(QStringLiteral("Não existe Registros para dar baixa"));
        return;
    }
    const QVariantMap l = linhaCorrente();
    if (texto(l.value(kStatus)) == kEntregue) {
        ShowMessage(QStringLiteral("Encomenda já foi entregue!"));
        return;
    }
    m_lbBaixa->setText(QStringLiteral("Confirma a baixa da encomenda de %1?").arg(texto(l.value(PessoaDoRegistro::kNome))));
    const QString por = texto(l.value(kRetiradoPor));
    m_edtBaixa->setText(por.isEmpty() ? QStringLiteral("A mesma") : por);
    m_pnBaixa->raise();
    m_pnBaixa->show();
}

void TCadEncomenda::confirmarBaixa()
{
    if (texto(linhaCorrente().value(kStatus)) != kEntregue) {
        const QDateTime agora = QDateTime::currentDateTime();
        if (!atualizarCorrente({{kTsRetirada, agora},
                                {kStatus, kEntregue},
                                {kRetiradoPor, m_edtBaixa->text()},
                                {QStringLiteral("CD_USU_ULT_ATU_ENC"), VelmorMain::auxUsuario},
                                {QStringLiteral("TS_ULT_ATU_ENC"), agora}})) {
            ShowMessage(kFalhaGravacao);
            return;
        }
    }
    m_pnBaixa->hide();
}

void TCadEncomenda::Limpar()
{
    CadastroFrame::Limpar();
    m_cNome->clear();
    for (QLineEdit *e : {m_cUnidade[0], m_cUnidade[1], m_cUnidade[2], m_cDataDe, m_cDataAte})
        e->clear();
    m_cStatus->setCurrentIndex(0);
}

// ---- Photos ------------------------------------------------------------------------

void TCadEncomenda::fotoPelaEstacao(const QString &tpFoto)
{
    // Parcels are photographed by the webcam station: an RTSP station is asked to close first.
    const bool fechou = fecharJanela(EstacaoFoto::kRtsp);
    QTimer::singleShot(fechou ? m_tempos.fecharEstacao : 0, this, [this, tpFoto] {
        if (MainWindowServices *f = VelmorForm())
            f->Parametros();
        if (EstacaoFoto::rodando(EstacaoFoto::kWebcam))
            pedirFoto(tpFoto);
        else
            EstacaoFoto::iniciar(EstacaoFoto::kWebcam);   // the next press asks for the photo
    });
}

void TCadEncomenda::pedirFoto(const QString &tpFoto)
{
    if (!m_canal->conectado()) {
        m_canal->conectar();
        return;
    }
    const QString id = idEncomenda();
    if (id.isEmpty()) {
        ShowMessage(QStringLiteral("Nenhuma pessoa foi selecionada!"));
        return;
    }
    if (!m_canal->pedirFoto(id, tpFoto))
        ShowMessage(QStringLiteral("Erro ao enviar Informações da Foto"));
}

// ---- Notices ------------------------------------------------------------------------

void TCadEncomenda::montarAvisos()
{
    qRegisterMetaType<ConfigSmtp>();
    qRegisterMetaType<EmailAviso>();
    qRegisterMetaType<RetornoWA>();
    qRegisterMetaType<PedidoWpp>();
    qRegisterMetaType<ResultadoWpp>();
    auto *caixa = new QHBoxLayout;
    auto botao = [this, caixa](const char *nome, const QString &texto) {
        auto *b = new QPushButton(texto, this);
        b->setObjectName(QString::fromLatin1(nome));
        caixa->addWidget(b);
        return b;
    };
    caixa->addWidget(new QLabel(QStringLiteral("E-mail :"), this));
    m_emailCorrente = botao("btnEmailCorrente", QStringLiteral("Enviar Aviso Corrente"));
    m_emailPendentes = botao("btnEmailPendentes", QStringLiteral("Enviar Avisos Pendentes"));
    caixa->addWidget(new QLabel(QStringLiteral("WhatsApp :"), this));
    m_wppCorrente = botao("btnWppCorrente", QStringLiteral("Enviar Aviso Corrente"));
    m_wppPendentes = botao("btnWppPendentes", QStringLiteral("Enviar Avisos Pendentes"));
    m_statusEnvio = new QLabel(this);
    m_statusEnvio->setObjectName(QStringLiteral("lbStatusEnvio"));
    m_pbEnvio = new QProgressBar(this);
    m_pbEnvio->setObjectName(QStringLiteral("pbEnvio"));
    m_pbEnvio->setValue(0);
    m_atividade = new QProgressBar(this);
    m_atividade->setObjectName(QStringLiteral("aiAtividade"));
    m_atividade->setMaximumWidth(60);
    m_atividade->setRange(0, 1);
    caixa->addWidget(m_statusEnvio, 1);
    caixa->addWidget(m_pbEnvio);
    caixa->addWidget(m_atividade);
    conteudo()->addLayout(caixa);

    m_threadSmtp = new QThread(this);
    m_threadSmtp->setObjectName(QStringLiteral("EnvioSmtp"));
    m_smtp = new EnvioSmtp;
    m_smtp->moveToThread(m_threadSmtp);
    connect(m_threadSmtp, &QThread::finished, m_smtp, &QObject::deleteLater);
    connect(m_smtp, &EnvioSmtp::conectou, this, &TCadEncomenda::emailConectado);
    connect(m_smtp, &EnvioSmtp::enviou, this, &TCadEncomenda::emailEnviado);
    m_threadSmtp->start();
    // A run "T" that reaches the end of a list still being read goes on with the rows to come.
    connect(this, &CadastroFrame::linhasChegaram, this, [this] {
        if (m_emailEsperaLinhas) {
            m_emailEsperaLinhas = false;
            proximoEmail();
        }
    });

    connect(m_emailCorrente, &QPushButton::clicked, this, [this] { Enviando_Email(QStringLiteral("1")); });
    connect(m_emailPendentes, &QPushButton::clicked, this, [this] { Enviando_Email(QStringLiteral("T")); });
    connect(m_wppCorrente, &QPushButton::clicked, this, &TCadEncomenda::enviarWppCorrente);
    connect(m_wppPendentes, &QPushButton::clicked, this, &TCadEncomenda::enviarWppPendentes);
}

TCadEncomenda::~TCadEncomenda()
{
    // A gateway request in flight is dropped with its worker; a statement in flight on its
    // connection is let finish, the thread then freeing itself.
    if (m_threadWpp) {
        m_threadWpp->quit();
        if (!m_threadWpp->wait(2000)) {
            m_threadWpp->setParent(nullptr);
            connect(m_threadWpp, &QThread::finished, m_threadWpp, &QObject::deleteLater);
        }
    }
    // A mail in flight ends at its next step; the client is freed on its thread.
    if (m_smtp)
        m_smtp->abortar();
    if (m_threadSmtp) {
        m_threadSmtp->quit();
        if (!m_threadSmtp->wait(2000)) {
            // A server that stopped answering holds the client a little longer: the thread
            // ends on its own and frees itself then.
            m_threadSmtp->setParent(nullptr);
            connect(m_threadSmtp, &QThread::finished, m_threadSmtp, &QObject::deleteLater);
        }
    }
}

static void habilitarAvisos(const QList<QPushButton *> &botoes, bool on)
{
    for (QPushButton *b : botoes)
        b->setEnabled(on);
}

void TCadEncomenda::Enviando_Email(const QString &modo)
{
    if (enviando())
        return;
    if (MainWindowServices *f = VelmorForm())
        f->Parametros();
    m_statusEnvio->setText(QStringLiteral("Inicio de envio....."));
    ConfigSmtp c;
    c.host = parametro(QStringLiteral("DS_HOST_EMAIL_PAR"));
    c.porta = parametro(QStringLiteral("DS_PORT_EMAIL_PAR")).toInt();
    c.usuario = parametro(QStringLiteral("DS_USER_EMAIL_PAR"));
    TdmValidacoes v(conexao());
    c.senha = v.Validacao_Pegar_Senha_Crypt_PASS_EMAIL();
    c.arquivoCA = installSetting(kCertificadosEmail);
    c.tempoLimiteMs = m_tempos.limiteSmtp;
    m_nomeCondominio = v.Validacao_Pegar_Nome_Condominio();
    m_modoEmail = modo;
    m_linhaEmail = qMax(0, linhaAtual());
    m_contaEmail = 0;
    m_emailRodando = true;
    habilitarAvisos({m_emailCorrente, m_emailPendentes, m_wppCorrente, m_wppPendentes}, false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_statusEnvio->setText(QStringLiteral("Conectando servidor SMTP....."));
    QMetaObject::invokeMethod(m_smtp, "conectar", Qt::QueuedConnection, Q_ARG(velmor::ConfigSmtp, c));
}

void TCadEncomenda::emailConectado(bool ok, const QString &erro)
{
    if (!m_emailRodando)
        return;
    if (!ok) {
        ShowMessage(QStringLiteral("Erro na conexão e/ou autenticação: ") + erro);
        fimEmail(false);
        return;
    }
    proximoEmail();
}

void TCadEncomenda::proximoEmail()
{
    if (m_linhaEmail >= linhas()) {
        if (m_modoEmail != QLatin1String("1") && lendo())
            m_emailEsperaLinhas = true;
        else
            fimEmail(true);
        return;
    }
    const QVariantMap linhaLista = linha(m_linhaEmail);
    const QString id = RegistroTabela::texto(linhaLista.value(QStringLiteral("ID_CODIGO_ENC")));
    const QString sql = QStringLiteral(
        "SELECT E.*, P.NM_PESSOA_PES FROM ENCOMENDAS E, ENCOMENDA_TIPOS T, PESSOA P WHERE E.ID_CODIGO_ENC = ? "
        "AND T.ID_CODIGO_ECT = E.ID_CODIGO_ECT_ENC AND P.ID_CODIGO_PES = E.ID_CODIGO_PES_ENC "
        "AND P.CD_STATUS_PES = \"ATIVO\" AND E.CD_STATUS_ENC <> \"INATIVO\"");
    RegistroTabela leitor(QStringLiteral("ENCOMENDAS"), QStringLiteral("ID_CODIGO_ENC"));
    leitor.setConexao(conexao());
    QList<QVariantMap> achadas;
    if (!leitor.ler(sql, {id.toLongLong()}, &achadas)) {
        ShowMessage(QStringLiteral("Erro Sql\r") + sql);
        fimEmail(false);
        return;
    }
    const bool unica = m_modoEmail == QLatin1String("1");
    auto seguir = [this, unica] {
        if (unica) {
            fimEmail(true);
            return;
        }
        ++m_linhaEmail;
        QTimer::singleShot(0, this, &TCadEncomenda::proximoEmail);
    };
    // A parcel whose recipient left or that was deleted meanwhile gets no empty notice.
    if (achadas.isEmpty()) {
        seguir();
        return;
    }
    m_encEmail = achadas.first();
    m_nomeEmail = RegistroTabela::texto(m_encEmail.value(QStringLiteral("NM_PESSOA_PES")));
    TdmValidacoes v(conexao());
    const Rec_Cryp_Pessoa p =
        v.Validacao_Pegar_Pessoa_Crypt(RegistroTabela::texto(linhaLista.value(QStringLiteral("ID_CODIGO_PES_ENC"))));
    const QStringList destinos = AvisosEncomenda::enderecos(p.auxDS_EMAIL_PSC);
    if (destinos.isEmpty()) {
        ShowMessage(m_nomeEmail + QStringLiteral(" não possui email para envio!"));
        seguir();
        return;
    }
    ++m_contaEmail;
    m_statusEnvio->setText(QStringLiteral("Enviando email %1.....").arg(m_contaEmail));
    EmailAviso m;
    m.remetente = AvisosEncomenda::enderecos(parametro(QStringLiteral("DS_REME_EMAIL_PAR"))).value(0);
    m.nomeRemetente = m_nomeCondominio;
    m.destinatarios = destinos;
    m.assunto = QStringLiteral("Aviso de encomenda");
    m.linhas = AvisosEncomenda::linhasEmail(m_encEmail, m_nomeCondominio);
    m.anexos = AvisosEncomenda::anexos(id, RegistroTabela::texto(m_encEmail.value(kStatus)));
    QMetaObject::invokeMethod(m_smtp, "enviar", Qt::QueuedConnection, Q_ARG(velmor::EmailAviso, m));
}

void TCadEncomenda::emailEnviado(bool ok, const QString &erro)
{
    if (!m_emailRodando)
        return;
    if (!ok && !AskYesNo(QStringLiteral("Erro ao enviar a mensagem para ") + m_nomeEmail + QLatin1Char(' ') + erro)) {
        fimEmail(false);
        return;
    }
    m_emailOk = ok;
    QTimer::singleShot(m_tempos.pausaEmail, this, [this] {
        if (!m_emailRodando)
            return;
        const QString id = RegistroTabela::texto(m_encEmail.value(QStringLiteral("ID_CODIGO_ENC")));
        if (m_emailOk) {
            if (AvisosEncomenda::gravarAviso(conexao(), RegistroTabela::texto(m_encEmail.value(kPes)), id,
                                             QStringLiteral("AVISADO"), QStringLiteral("SUCESSO"), QString(),
                                             VelmorMain::auxUsuario))
                AvisosEncomenda::gravarStatus(conexao(), id, QStringLiteral("E-MAIL"), VelmorMain::auxUsuario);
            else
                ShowMessage(QStringLiteral("Erro Sql\r") + AvisosEncomenda::sqlAviso());
        }
        if (m_modoEmail == QLatin1String("1")) {
            fimEmail(true);
            return;
        }
        ++m_linhaEmail;
        proximoEmail();
    });
}

void TCadEncomenda::fimEmail(bool mensagemFinal)
{
    m_emailRodando = false;
    m_emailEsperaLinhas = false;
    QMetaObject::invokeMethod(m_smtp, "encerrar", Qt::QueuedConnection);
    QApplication::restoreOverrideCursor();
    habilitarAvisos({m_emailCorrente, m_emailPendentes, m_wppCorrente, m_wppPendentes}, true);
    if (mensagemFinal) {
        setLinhaAtual(0);
        m_statusEnvio->setText(QStringLiteral("Envio Finalizado....."));
        ShowMessage(QStringLiteral("Envio Finalizado"));
    }
    emit envioTerminado(QString());
}

AvisoWhatsApp *TCadEncomenda::avisoWpp()
{
    if (!m_avisoWpp) {
        m_threadWpp = new QThread(this);
        m_threadWpp->setObjectName(QStringLiteral("AvisoWhatsApp"));
        m_avisoWpp = new AvisoWhatsApp(conexao().connectionName(), m_tempos.limiteWhatsApp);
        m_avisoWpp->moveToThread(m_threadWpp);
        connect(m_threadWpp, &QThread::started, m_avisoWpp, &AvisoWhatsApp::iniciar);
        connect(m_threadWpp, &QThread::finished, m_avisoWpp, &QObject::deleteLater);
        connect(m_avisoWpp, &AvisoWhatsApp::avisado, this, &TCadEncomenda::wppAvisado);
        connect(m_avisoWpp, &AvisoWhatsApp::listaLida, this, &TCadEncomenda::pendentesLidos);
        m_threadWpp->start();
    }
    return m_avisoWpp;
}

void TCadEncomenda::enviarWppCorrente()
{
    if (enviando())
        return;
    if (m_idPessoaRotulo->text().isEmpty()) {
        ShowMessage(QStringLiteral("Não existe nenhuma encomenda selecionada!"));
        return;
    }
    m_wppTotal = false;
    m_wppRodando = true;
    m_erros = m_sucessos = 0;
    m_parar = false;
    habilitarAvisos({m_emailCorrente, m_emailPendentes, m_wppCorrente, m_wppPendentes}, false);
    m_atividade->setRange(0, 0);
    lerGateway();
    avisarWpp();
}

void TCadEncomenda::enviarWppPendentes()
{
    if (enviando())
        return;
    // The pending parcels are read on the notices' connection; the run starts when they are in.
    m_erros = m_sucessos = 0;
    m_parar = false;
    m_wppTotal = true;
    m_wppRodando = true;
    m_linhaWpp = 0;
    habilitarAvisos({m_emailCorrente, m_emailPendentes, m_wppCorrente, m_wppPendentes}, false);
    lerGateway();
    QMetaObject::invokeMethod(avisoWpp(), "lerLista", Qt::QueuedConnection, Q_ARG(QString, sqlPendentes()));
}

QString TCadEncomenda::sqlPendentes() const
{
    return selecao() + QStringLiteral(" WHERE X.CD_STATUS_ENC = \"PENDENTE\"") + ordem();
}

void TCadEncomenda::pendentesLidos(bool ok, const QList<QVariantMap> &linhas)
{
    if (!m_wppRodando)
        return;
    if (!ok) {
        ShowMessage(QStringLiteral("Erro Sql\r") + sqlPendentes());
        m_parar = true;
        fimWpp(QString());
        return;
    }
    mostrarLinhas(linhas);
    lbQtde()->setText(QString::number(this->linhas()));
    m_pbEnvio->setRange(0, qMax(1, this->linhas()));
    m_pbEnvio->setValue(0);
    m_atividade->setRange(0, 0);
    proximoWpp();
}

void TCadEncomenda::lerGateway()
{
    QMetaObject::invokeMethod(avisoWpp(), "lerParametros", Qt::QueuedConnection);
}

void TCadEncomenda::proximoWpp()
{
    if (m_parar) {
        fimWpp(QString());
        return;
    }
    if (m_linhaWpp >= linhas()) {
        const QString resumo = QStringLiteral("Foram atualizados %1 registros com sucesso e %2 registros com erros!")
                                   .arg(m_sucessos)
                                   .arg(m_erros);
        ShowMessage(resumo);
        fimWpp(resumo);
        return;
    }
    setLinhaAtual(m_linhaWpp);
    m_pbEnvio->setValue(m_linhaWpp + 1);
    avisarWpp();
}

void TCadEncomenda::avisarWpp()
{
    const QVariantMap l = linhaCorrente();
    PedidoWpp p;
    p.idPessoa = RegistroTabela::texto(l.value(kPes));
    p.idEncomenda = RegistroTabela::texto(l.value(QStringLiteral("ID_CODIGO_ENC")));
    p.usuario = VelmorMain::auxUsuario;
    QMetaObject::invokeMethod(avisoWpp(), "avisar", Qt::QueuedConnection, Q_ARG(velmor::PedidoWpp, p));
}

void TCadEncomenda::wppAvisado(const ResultadoWpp &r)
{
    if (!m_wppRodando)
        return;
    // The log is shown as the worker read it after the notice.
    if (r.avisosLidos)
        m_avisosProntos = {r.pedido.idEncomenda, r.avisos};
    const auto lidos = qScopeGuard([this] { m_avisosProntos = {}; });
    if (idEncomenda() == r.pedido.idEncomenda)
        carregarAvisos();
    if (!r.erroConexao.isEmpty()) {
        ShowMessage(QStringLiteral("Erro na conexão com o banco de dados: ") + r.erroConexao);
        m_parar = true;
        fimWpp(QString());
        return;
    }
    if (r.semTelefone) {
        ++m_erros;
        fimWpp(QStringLiteral("Telefone não localizado!"));
        return;
    }
    if (r.retorno.auxParar) {
        ShowMessage(r.retorno.erro);
        m_parar = true;
    }
    if (!r.avisoGravado)
        ShowMessage(QStringLiteral("Erro Sql\r") + AvisosEncomenda::sqlAviso());
    QString resultado;
    if (r.retorno.auxStatus != QLatin1String("sucesso")) {
        resultado = QStringLiteral("Mensagem NÃO foi enviada!");
        ++m_erros;
    } else if (r.avisoGravado) {
        if (!r.statusGravado) {
            resultado = QStringLiteral("Erro ao Atualizar Status Tabela Encomendas!");
        } else {
            // Written by the worker: the list's row shows it as if written through it.
            mostrarNaLista(r.pedido.idEncomenda.toLongLong(), {{QStringLiteral("CD_USU_ULT_ATU_ENC"), r.pedido.usuario},
                                                              {QStringLiteral("TS_ULT_ATU_ENC"), r.quando},
                                                              {kStatus, QStringLiteral("WPP")}});
            resultado = QStringLiteral("Mensagem enviada com sucesso!");
            if (r.retorno.auximagem != QLatin1String("OK"))
                resultado += QStringLiteral("\\ Imagem não enviada.");
            ++m_sucessos;
        }
    }
    fimWpp(resultado);
}

void TCadEncomenda::fimWpp(const QString &resultado)
{
    if (m_wppTotal && m_wppRodando && !m_parar && m_linhaWpp < linhas()) {
        // One parcel of the pending run done: the next one.
        ++m_linhaWpp;
        QTimer::singleShot(0, this, &TCadEncomenda::proximoWpp);
        return;
    }
    const bool corrente = !m_wppTotal;
    m_wppRodando = false;
    m_atividade->setRange(0, 1);
    habilitarAvisos({m_emailCorrente, m_emailPendentes, m_wppCorrente, m_wppPendentes}, true);
    if (corrente && !resultado.isEmpty())
        ShowMessage(resultado);
    emit envioTerminado(resultado);
}

VELMOR_REGISTRAR_JANELA(26, TCadEncomenda)

} // namespace velmor
