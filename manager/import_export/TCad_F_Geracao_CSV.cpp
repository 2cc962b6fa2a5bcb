#include "TCad_F_Geracao_CSV.h"

#include "Db.h"
#include "Funcoes.h"
#include "InstallSettings.h"
#include "JanelaRegistro.h"
#include "ListVal.h"
#include "LookupUnidade.h"
#include "Mensagem.h"
#include "SaidasExportacao.h"
#include "VelmorMain.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace velmor {

namespace {
const QString kFormatoData = QStringLiteral("dd/MM/yyyy");

QDate dataDe(const QLineEdit *e)
{
    return e ? QDate::fromString(e->text().trimmed(), kFormatoData) : QDate();
}

// The ticked items of a check list, each cut to its first `tamanho` characters.
QStringList marcados(const QListWidget *l, int tamanho)
{
    QStringList r;
    for (int i = 0; i < l->count(); ++i)
        if (l->item(i)->checkState() == Qt::Checked)
            r << l->item(i)->text().left(tamanho);
    return r;
}

void desmarcar(QListWidget *l)
{
    for (int i = 0; i < l->count(); ++i)
        l->item(i)->setCheckState(Qt::Unchecked);
}

// The lookup list over a statement (name and code), the system parameters read again first;
// the choice is then in RET(1) and RET(2).
bool escolherNaLista(const QString &campo, const QString &sql, const QString &ordem)
{
    if (VelmorForm())
        VelmorForm()->Parametros();
    VelmorMain::auxDeBotao = QStringLiteral("S");
    return LV(30, campo, sql, QString(), VelmorMain::auxDeBotao, ordem, QStringLiteral("S"), QStringLiteral("S"), 0);
}

QComboBox *comboStatus(QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->addItems({QString(), QStringLiteral("ATIVO"), QStringLiteral("INATIVO")});
    return c;
}
} // namespace

TCad_F_Geracao_CSV::TCad_F_Geracao_CSV(QWidget *parent)
    : CadastroFrame(34, QStringLiteral("btnGeracaoCSV"), QStringLiteral("Geração de Arquivo CSV"), parent)
{
    setObjectName(QStringLiteral("Cad_F_Geracao_CSV"));
    m_gerador = new GeradorPlanilha(this);
    auto *titulo = new QLabel(QStringLiteral("Geração de Arquivo CSV"), this);
    titulo->setObjectName(QStringLiteral("lbTitulo"));
    conteudo()->addWidget(titulo);
    m_paginas = new QTabWidget(this);
    m_paginas->setObjectName(QStringLiteral("pgcCSV"));
    conteudo()->addWidget(m_paginas);
    montarEventos();
    montarVisitantes();
    montarPessoas();
    montarDispositivos();
    montarExportApp();

    auto *baixo = new QHBoxLayout;
    m_grade = new QTableView(this);
    m_grade->setObjectName(QStringLiteral("DBGrid1"));
    m_modelo = new ModeloResultado(m_grade);
    m_grade->setModel(m_modelo);
    m_grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    baixo->addWidget(m_grade, 4);
    auto *lado = new QVBoxLayout;
    auto *qt = new QHBoxLayout;
    qt->addWidget(new QLabel(QStringLiteral("Qtde :"), this));
    m_qtde = new QLabel(QStringLiteral("0"), this);
    m_qtde->setObjectName(QStringLiteral("lbQtde"));
    qt->addWidget(m_qtde);
    lado->addLayout(qt);
    m_campos = new QListWidget(this);
    m_campos->setObjectName(QStringLiteral("lstFields"));
    lado->addWidget(m_campos);
    baixo->addLayout(lado, 1);
    conteudo()->addLayout(baixo, 1);

    connect(m_gerador, &GeradorPlanilha::terminou, this, [this](bool iniciou, int codigo) {
        ocupado(false);
        if (!iniciou)
            ShowMessage(QStringLiteral("Falha ao executar o script Python."));
        else if (codigo == 0)
            ShowMessage(QStringLiteral("Planilha criada com sucesso!"));
        else
            ShowMessage(QStringLiteral("Falha ao criar a planilha. Código de saída: ") + QString::number(codigo));
        emit saidaTerminada();
    });

    carregarListas();
    for (int i = 0; i < 5; ++i)
        habilitarSaidas(PaginaExportacao(i), false);
    iniciar();
}

TCad_F_Geracao_CSV::~TCad_F_Geracao_CSV() = default;

std::function<bool(const QString &)> &TCad_F_Geracao_CSV::abrirArquivo()
{
    static std::function<bool(const QString &)> f = [](const QString &caminho) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(caminho));
    };
    return f;
}

QString &TCad_F_Geracao_CSV::arquivoPdf()
{
    static QString s;
    return s;
}

// ---- Building the pages -------------------------------------------------------------------

QWidget *TCad_F_Geracao_CSV::novaPagina(PaginaExportacao p, const QString &titulo, QGridLayout **g)
{
    auto *w = new QWidget(m_paginas);
    *g = new QGridLayout(w);
    m_paginas->addTab(w, titulo);
    m_pag[int(p)].w = w;
    return w;
}

void TCad_F_Geracao_CSV::camposData(PaginaExportacao p, QGridLayout *g, int linha, const QString &rotuloDe,
                                    const QString &rotuloAte)
{
    Pagina &pg = m_pag[int(p)];
    QWidget *w = pg.w;
    auto par = [&](const QString &rotulo, int col, QLineEdit **e, QDateEdit **d) {
        g->addWidget(new QLabel(rotulo, w), linha, col);
        *e = new QLineEdit(w);
        (*e)->setMaxLength(10);
        *d = new QDateEdit(QDate::currentDate(), w);
        (*d)->setCalendarPopup(true);
        (*d)->setDisplayFormat(kFormatoData);
        auto *h = new QHBoxLayout;
        h->addWidget(*e);
        h->addWidget(*d);
        g->addLayout(h, linha, col + 1);
        QLineEdit *campo = *e;
        connect(*d, &QDateEdit::dateChanged, campo, [campo](const QDate &dt) { campo->setText(dt.toString(kFormatoData)); });
        connect(campo, &QLineEdit::editingFinished, this, [this, campo] { validarData(campo); });
    };
    par(rotuloDe, 0, &pg.de, &pg.pickDe);
    par(rotuloAte, 2, &pg.ate, &pg.pickAte);
    pg.hoje = new QPushButton(QStringLiteral("Hoje"), w);
    g->addWidget(pg.hoje, linha, 4);
    connect(pg.hoje, &QPushButton::clicked, this, [this, p] { hoje(p); });
}

void TCad_F_Geracao_CSV::camposUnidade(PaginaExportacao p, QGridLayout *g, int linha)
{
    Pagina &pg = m_pag[int(p)];
    auto *h = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        h->addWidget(new QLabel(parametro(QStringLiteral("DS_UNIDADE%1_PAR").arg(i + 1)) + QStringLiteral(" :"), pg.w));
        pg.unidade[i] = new QLineEdit(pg.w);
        pg.unidade[i]->setReadOnly(true);
        h->addWidget(pg.unidade[i]);
    }
    auto *b = new QToolButton(pg.w);
    b->setText(QStringLiteral("..."));
    h->addWidget(b);
    g->addWidget(new QLabel(QStringLiteral("Unidade :"), pg.w), linha, 0);
    g->addLayout(h, linha, 1, 1, 4);
    connect(b, &QToolButton::clicked, this, [this, p] {
        if (VelmorForm())
            VelmorForm()->Parametros();
        UnidadeEscolhida u;
        if (escolherUnidadeAtiva(&u))
            escolherUnidade(p, u.id, u.codigo[0], u.codigo[1], u.codigo[2]);
    });
}

void TCad_F_Geracao_CSV::botoesPagina(PaginaExportacao p, QGridLayout *g, int linha, bool saidas, bool impressao)
{
    Pagina &pg = m_pag[int(p)];
    auto *h = new QHBoxLayout;
    auto botao = [&](const QString &texto) {
        auto *b = new QPushButton(texto, pg.w);
        h->addWidget(b);
        return b;
    };
    pg.limpar = botao(QStringLiteral("Limpar"));
    pg.executar = botao(QStringLiteral("Executar"));
    connect(pg.limpar, &QPushButton::clicked, this, [this, p] { limpar(p); });
    connect(pg.executar, &QPushButton::clicked, this, [this, p] { Executar(p); });
    if (saidas) {
        pg.csv = botao(QStringLiteral("Criar CSV"));
        pg.excel = botao(QStringLiteral("Criar Excel"));
        connect(pg.csv, &QPushButton::clicked, this, [this, p] { criarCsv(p); });
        connect(pg.excel, &QPushButton::clicked, this, [this, p] {
            // "Export APP" writes its CSV from both buttons.
            if (p == PaginaExportacao::ExportApp)
                criarCsv(p);
            else
                criarExcel(p);
        });
    }
    if (impressao) {
        pg.impressao = botao(QStringLiteral("Impressão"));
        connect(pg.impressao, &QPushButton::clicked, this, [this, p] { imprimir(p); });
    }
    g->addLayout(h, linha, 0, 1, 5);
}

void TCad_F_Geracao_CSV::montarEventos()
{
    QGridLayout *g;
    QWidget *w = novaPagina(PaginaExportacao::Eventos, QStringLiteral("Eventos Pessoa"), &g);
    g->addWidget(new QLabel(QStringLiteral("Filtro para Eventos"), w), 0, 0, 1, 5);
    g->addWidget(new QLabel(QStringLiteral("Pessoa :"), w), 1, 0);
    auto *h = new QHBoxLayout;
    m_pessoa = new QLineEdit(w);
    m_pessoa->setObjectName(QStringLiteral("edtCD_CODIGO_PES"));
    m_pessoa->setReadOnly(true);
    m_nomePessoa = new QLineEdit(w);
    m_nomePessoa->setObjectName(QStringLiteral("edtDS_NOME_PES"));
    m_nomePessoa->setReadOnly(true);
    auto *b = new QToolButton(w);
    b->setText(QStringLiteral("..."));
    h->addWidget(m_pessoa, 1);
    h->addWidget(m_nomePessoa, 3);
    h->addWidget(b);
    g->addLayout(h, 1, 1, 1, 4);
    connect(b, &QToolButton::clicked, this, [this] {
        if (escolherNaLista(QStringLiteral("NM_PESSOA_PES"),
                            QStringLiteral("SELECT NM_PESSOA_PES AS Nome, ID_CODIGO_PES AS Codigo FROM PESSOA "
                                           "WHERE CD_STATUS_PES = \"ATIVO\""),
                            QStringLiteral("ORDER BY NM_PESSOA_PES")))
            escolherPessoa(RET(2), RET(1));
    });
    camposUnidade(PaginaExportacao::Eventos, g, 2);
    camposData(PaginaExportacao::Eventos, g, 3, QStringLiteral("Dt Evento DE"), QStringLiteral("Dt Evento ATE"));
    m_criticas = new QListWidget(w);
    m_criticas->setObjectName(QStringLiteral("clbCriticas"));
    m_equipamentos = new QListWidget(w);
    m_equipamentos->setObjectName(QStringLiteral("clbEquipamentos"));
    g->addWidget(m_criticas, 4, 0, 1, 2);
    g->addWidget(m_equipamentos, 4, 2, 1, 2);
    auto grupo = [&](const QString &titulo, const QStringList &itens, QButtonGroup **bg) {
        auto *box = new QGroupBox(titulo, w);
        auto *v = new QVBoxLayout(box);
        *bg = new QButtonGroup(box);
        for (int i = 0; i < itens.size(); ++i) {
            auto *r = new QRadioButton(itens.at(i), box);
            (*bg)->addButton(r, i);
            v->addWidget(r);
        }
        (*bg)->button(0)->setChecked(true);
        return box;
    };
    auto *radios = new QVBoxLayout;
    radios->addWidget(grupo(QStringLiteral("Ordem"), {QStringLiteral("Data Hora"), QStringLiteral("Unidade/Data Hora")},
                            &m_ordem));
    radios->addWidget(grupo(QStringLiteral("Tipo Pessoa"),
                            {QStringLiteral("AMBOS"), QStringLiteral("MORADOR"), QStringLiteral("VISITANTE")}, &m_tipoPessoa));
    g->addLayout(radios, 4, 4);
    botoesPagina(PaginaExportacao::Eventos, g, 5, true, true);
}

void TCad_F_Geracao_CSV::montarVisitantes()
{
    QGridLayout *g;
    QWidget *w = novaPagina(PaginaExportacao::Visitantes, QStringLiteral("Visitantes"), &g);
    g->addWidget(new QLabel(QStringLiteral("Documento :"), w), 0, 0);
    m_documento = new QLineEdit(w);
    m_documento->setObjectName(QStringLiteral("edtDocumento"));
    g->addWidget(m_documento, 0, 1);
    camposUnidade(PaginaExportacao::Visitantes, g, 1);
    camposData(PaginaExportacao::Visitantes, g, 2, QStringLiteral("Dt Visita DE"), QStringLiteral("Dt Visita ATE"));
    botoesPagina(PaginaExportacao::Visitantes, g, 3, true, true);
}

void TCad_F_Geracao_CSV::montarPessoas()
{
    QGridLayout *g;
    QWidget *w = novaPagina(PaginaExportacao::Pessoas, QStringLiteral("Pessoas"), &g);
    camposUnidade(PaginaExportacao::Pessoas, g, 0);
    g->addWidget(new QLabel(parametro(QStringLiteral("DS_UNIDADE2_PAR")) + QStringLiteral(" :"), w), 1, 0);
    m_bloco = new QComboBox(w);
    m_bloco->setObjectName(QStringLiteral("cbDS_UNIDADE2_PAR"));
    g->addWidget(m_bloco, 1, 1);
    camposData(PaginaExportacao::Pessoas, g, 2, QStringLiteral("Dt Cadastro DE"), QStringLiteral("Dt Cadastro ATE"));
    g->addWidget(new QLabel(QStringLiteral("Status  :"), w), 3, 0);
    m_statusPessoa = comboStatus(w);
    g->addWidget(m_statusPessoa, 3, 1);
    botoesPagina(PaginaExportacao::Pessoas, g, 4, true, true);
}

void TCad_F_Geracao_CSV::montarDispositivos()
{
    QGridLayout *g;
    QWidget *w = novaPagina(PaginaExportacao::Dispositivos, QStringLiteral("Dispositivos"), &g);
    g->addWidget(new QLabel(QStringLiteral("Tipo Dispositivo  :"), w), 0, 0);
    auto *h = new QHBoxLayout;
    m_tipoDsp = new QLineEdit(w);
    m_tipoDsp->setReadOnly(true);
    auto *b = new QToolButton(w);
    b->setText(QStringLiteral("..."));
    h->addWidget(m_tipoDsp);
    h->addWidget(b);
    g->addLayout(h, 0, 1);
    connect(b, &QToolButton::clicked, this, [this] {
        if (escolherNaLista(QStringLiteral("DS_TIPO_CODIGO_DPT"),
                            QStringLiteral("SELECT DS_TIPO_CODIGO_DPT AS Descricao, ID_CODIGO_DPT AS Codigo "
                                           "FROM DISPOSITIVO_TIPOS WHERE CD_STATUS_DPT = \"ATIVO\""),
                            QStringLiteral("ORDER BY ID_CODIGO_DPT")))
            escolherTipoDispositivo(RET(2), RET(1));
    });
    camposData(PaginaExportacao::Dispositivos, g, 1, QStringLiteral("Dt Cadastro DE"), QStringLiteral("Dt Cadastro ATE"));
    m_recusados = new QCheckBox(QStringLiteral("Recusados"), w);
    g->addWidget(m_recusados, 2, 0);
    g->addWidget(new QLabel(QStringLiteral("Status  :"), w), 3, 0);
    m_statusDsp = comboStatus(w);
    g->addWidget(m_statusDsp, 3, 1);
    botoesPagina(PaginaExportacao::Dispositivos, g, 4, true, true);
}

void TCad_F_Geracao_CSV::montarExportApp()
{
    QGridLayout *g;
    QWidget *w = novaPagina(PaginaExportacao::ExportApp, QStringLiteral("Export APP"), &g);
    g->addWidget(new QLabel(QStringLiteral("Filtro para Export APP"), w), 0, 0, 1, 5);
    botoesPagina(PaginaExportacao::ExportApp, g, 1, true, false);
}

void TCad_F_Geracao_CSV::carregarListas()
{
    SqlQuery q(conexao());
    if (q.exec(QStringLiteral("SELECT SG_CRITICA_CRT, DS_CRITICA_CRT FROM CRITICAS ORDER BY SG_CRITICA_CRT"))) {
        while (q.next()) {
            auto *it = new QListWidgetItem(q.text(0) + QLatin1Char('-') + q.text(1), m_criticas);
            it->setCheckState(Qt::Unchecked);
        }
    } else {
        ShowMessage(QStringLiteral("Erro Sql\r") + q.sql());
    }
    SqlQuery e(conexao());
    if (e.exec(QStringLiteral("SELECT ID_CODIGO_EQP, DS_EQUIPAMENTO_EQP FROM EQUIPAMENTOS ORDER BY ID_CODIGO_EQP"))) {
        while (e.next()) {
            auto *it = new QListWidgetItem(
                QStringLiteral("%1").arg(e.text(0).toInt(), 3, 10, QLatin1Char('0')) + QLatin1Char('-') + e.text(1),
                m_equipamentos);
            it->setCheckState(Qt::Unchecked);
        }
    } else {
        ShowMessage(QStringLiteral("Erro Sql\r") + e.sql());
    }
}

void TCad_F_Geracao_CSV::carregarBlocos()
{
    m_bloco->clear();
    m_bloco->addItem(QString());
    SqlQuery q(conexao());
    if (!q.exec(QStringLiteral("SELECT DISTINCT CD_UNIDADE2_UNI FROM UNIDADES ORDER BY CD_UNIDADE2_UNI"))) {
        ShowMessage(QStringLiteral("Erro Sql\r") + q.sql());
        return;
    }
    while (q.next())
        m_bloco->addItem(q.text(0));
}

// ---- Frame operations ---------------------------------------------------------------------

void TCad_F_Geracao_CSV::habilitarCampos(bool on)
{
    m_paginas->setEnabled(on);
}

void TCad_F_Geracao_CSV::Consultar()
{
    carregarBlocos();
    botoesHabilita(false);
    habilitarCampos(true);
}

void TCad_F_Geracao_CSV::Cancelar()
{
    modoNavegacao();
}

// ---- Filters ------------------------------------------------------------------------------

void TCad_F_Geracao_CSV::validarData(QLineEdit *e)
{
    const QString t = e->text().trimmed();
    if (t.isEmpty())
        return;
    if (t.indexOf(QLatin1Char('/')) == 3 || t.indexOf(QLatin1Char('/')) == 4) {
        ShowMessage(QStringLiteral("Data invalida Ex.: 27/10/2022"));
        e->setFocus();
        return;
    }
    const QString d = CalcData(t);
    if (d.isEmpty()) {
        e->setFocus();
        return;
    }
    e->setText(d);
}

void TCad_F_Geracao_CSV::escolherUnidade(PaginaExportacao p, const QString &id, const QString &u1, const QString &u2,
                                         const QString &u3)
{
    Pagina &pg = m_pag[int(p)];
    if (!pg.unidade[0])
        return;
    pg.idUnidade = id;
    pg.unidade[0]->setText(u1);
    pg.unidade[1]->setText(u2);
    pg.unidade[2]->setText(u3);
}

void TCad_F_Geracao_CSV::escolherPessoa(const QString &id, const QString &nome)
{
    m_pessoa->setText(id);
    m_nomePessoa->setText(nome);
}

void TCad_F_Geracao_CSV::escolherTipoDispositivo(const QString &id, const QString &descricao)
{
    m_idTipoDsp = id;
    m_tipoDsp->setText(descricao);
}

void TCad_F_Geracao_CSV::hoje(PaginaExportacao p)
{
    Pagina &pg = m_pag[int(p)];
    if (!pg.de)
        return;
    const QString d = QDate::currentDate().toString(kFormatoData);
    pg.de->setText(d);
    pg.ate->setText(d);
}

void TCad_F_Geracao_CSV::limpar(PaginaExportacao p)
{
    Pagina &pg = m_pag[int(p)];
    if (pg.de) {
        pg.de->clear();
        pg.ate->clear();
    }
    if (pg.unidade[0])
        escolherUnidade(p, QString(), QString(), QString(), QString());
    switch (p) {
    case PaginaExportacao::Eventos:
        escolherPessoa(QString(), QString());
        desmarcar(m_criticas);
        desmarcar(m_equipamentos);
        break;
    case PaginaExportacao::Visitantes:
        m_documento->clear();
        break;
    case PaginaExportacao::Pessoas:
        carregarBlocos();
        m_statusPessoa->setCurrentIndex(0);
        break;
    case PaginaExportacao::Dispositivos:
        escolherTipoDispositivo(QString(), QString());
        m_recusados->setChecked(false);
        m_statusDsp->setCurrentIndex(0);
        break;
    case PaginaExportacao::ExportApp:
        break;
    }
}

// ---- Queries ------------------------------------------------------------------------------

QStringList TCad_F_Geracao_CSV::rotulosUnidade() const
{
    return {cabecalhoUnidade(1), cabecalhoUnidade(2), cabecalhoUnidade(3)};
}

ConsultasExportacao TCad_F_Geracao_CSV::consultas() const
{
    return ConsultasExportacao(rotulosUnidade(), installSetting(Instalacao::ChaveDadosPessoais));
}

void TCad_F_Geracao_CSV::Executar(PaginaExportacao p)
{
    const Pagina &pg = m_pag[int(p)];
    ConsultaExportacao c;
    switch (p) {
    case PaginaExportacao::Eventos: {
        FiltroEventos f;
        f.pessoa = m_pessoa->text();
        f.unidade = pg.idUnidade;
        f.de = dataDe(pg.de);
        f.ate = dataDe(pg.ate);
        f.criticas = marcados(m_criticas, 2);
        f.equipamentos = marcados(m_equipamentos, 3);
        f.ordem = m_ordem->checkedId() == 1 ? FiltroEventos::Ordem::UnidadeDataHora : FiltroEventos::Ordem::DataHora;
        f.tipo = m_tipoPessoa->checkedId() == 1   ? FiltroEventos::Tipo::Morador
                 : m_tipoPessoa->checkedId() == 2 ? FiltroEventos::Tipo::Visitante
                                                  : FiltroEventos::Tipo::Ambos;
        if (!ConsultasExportacao::eventosTemIntervalo(f)) {
            ShowMessage(QStringLiteral("Escolha um intervalo de data, caso contrário a pesquisa será muito demorada!"));
            return;
        }
        c = consultas().eventos(f);
        break;
    }
    case PaginaExportacao::Visitantes:
        c = consultas().visitantes({m_documento->text(), pg.idUnidade, dataDe(pg.de), dataDe(pg.ate)});
        break;
    case PaginaExportacao::Pessoas: {
        if (VelmorForm())
            VelmorForm()->Parametros();
        FiltroPessoas f;
        f.unidade = pg.idUnidade;
        f.bloco = m_bloco->currentIndex() > 0 ? m_bloco->currentText() : QString();
        f.status = m_statusPessoa->currentText();
        f.de = dataDe(pg.de);
        f.ate = dataDe(pg.ate);
        c = consultas().pessoas(f, parametro(QStringLiteral("IC_IMPRIMIR_LGPD_PAR")) == QLatin1String("S"));
        break;
    }
    case PaginaExportacao::Dispositivos: {
        FiltroDispositivos f;
        f.tipo = m_idTipoDsp;
        f.recusados = m_recusados->isChecked();
        f.status = m_statusDsp->currentText();
        f.de = dataDe(pg.de);
        f.ate = dataDe(pg.ate);
        c = consultas().dispositivos(f);
        break;
    }
    case PaginaExportacao::ExportApp:
        c = consultas().exportApp();
        break;
    }
    rodarConsulta(p, c);
}

void TCad_F_Geracao_CSV::ocupado(bool on)
{
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
    m_paginas->setEnabled(!on);
}

void TCad_F_Geracao_CSV::rodarConsulta(PaginaExportacao p, const ConsultaExportacao &c)
{
    ocupado(true);
    const QString origem = conexao().connectionName();
    auto *w = new QFutureWatcher<std::pair<ResultadoPtr, QString>>(this);
    connect(w, &QFutureWatcherBase::finished, this, [this, w, p, sql = c.sql] {
        const auto [r, erro] = w->result();
        w->deleteLater();
        ocupado(false);
        if (!r) {
            ShowMessage(QStringLiteral("Erro Sql\r") + sql);
        } else {
            m_resultado = r;
            m_modelo->definir(r);
            m_qtde->setText(QString::number(r->linhas.size()));
            m_campos->clear();
            m_campos->addItems(r->campos);
            for (int i = 0; i < 5; ++i)
                habilitarSaidas(PaginaExportacao(i), false);
            habilitarSaidas(p, !r->linhas.isEmpty());
        }
        emit consultaTerminada();
    });
    w->setFuture(QtConcurrent::run([origem, c, p] {
        QString erro;
        ResultadoPtr r = executarConsultaExportacao(origem, c, p, &erro);
        return std::make_pair(r, erro);
    }));
}

void TCad_F_Geracao_CSV::habilitarSaidas(PaginaExportacao p, bool on)
{
    const Pagina &pg = m_pag[int(p)];
    for (QPushButton *b : {pg.csv, pg.excel, pg.impressao})
        if (b)
            b->setEnabled(on);
}

bool TCad_F_Geracao_CSV::resultadoDaPagina(PaginaExportacao p) const
{
    return m_resultado && m_resultado->pagina == p && !m_resultado->linhas.isEmpty();
}

// ---- Outputs ------------------------------------------------------------------------------

QString TCad_F_Geracao_CSV::tipoCsv(PaginaExportacao p)
{
    switch (p) {
    case PaginaExportacao::Eventos:
        return QStringLiteral("EVENTOS");
    case PaginaExportacao::Visitantes:
    case PaginaExportacao::Pessoas:
        return QStringLiteral("PESSOA");
    case PaginaExportacao::Dispositivos:
        return QStringLiteral("DISPOSITIVOS");
    case PaginaExportacao::ExportApp:
        break;
    }
    return QStringLiteral("EXPORT_APP");
}

void TCad_F_Geracao_CSV::criarCsv(PaginaExportacao p)
{
    if (!resultadoDaPagina(p))
        return;
    const QString arquivo = QDir(pastaExportacao()).filePath(tipoCsv(p) + QStringLiteral(".CSV"));
    QFile::remove(arquivo);
    ocupado(true);
    auto *w = new QFutureWatcher<QString>(this);
    connect(w, &QFutureWatcherBase::finished, this, [this, w, arquivo] {
        const QString erro = w->result();
        w->deleteLater();
        ocupado(false);
        if (!erro.isNull()) {
            ShowMessage(QStringLiteral("Erro ao salvar o arquivo: ") + erro);
        } else {
            ShowMessage(QStringLiteral("Arquivo salvo com sucesso."));
            ShowMessage(QStringLiteral("O Arquivo será aberto pelo bloco de Notas"));
            if (!abrirArquivo()(arquivo))
                ShowMessage(QStringLiteral("Erro abertura do arquivo ") + arquivo);
        }
        emit saidaTerminada();
    });
    w->setFuture(QtConcurrent::run([r = m_resultado, arquivo] {
        QString erro;
        return gravarArquivoPrivado(arquivo, textoCsv(*r), &erro) ? QString() : (erro.isNull() ? QStringLiteral("") : erro);
    }));
}

void TCad_F_Geracao_CSV::criarExcel(PaginaExportacao p)
{
    if (!resultadoDaPagina(p) || m_gerador->rodando())
        return;
    const QDir pasta(pastaExportacao());
    QFile::remove(pasta.filePath(QStringLiteral("PESSOA.JSON")));
    const QString dados = pasta.filePath(QStringLiteral("temp_data.json"));
    ocupado(true);
    auto *w = new QFutureWatcher<QString>(this);
    connect(w, &QFutureWatcherBase::finished, this, [this, w, dados] {
        const QString erro = w->result();
        w->deleteLater();
        if (!erro.isNull()) {
            ocupado(false);
            ShowMessage(QStringLiteral("Erro ao salvar o arquivo: ") + erro);
            emit saidaTerminada();
            return;
        }
        // The window stays disabled until the generator ends (its end re-enables it).
        m_gerador->iniciar(dados);
    });
    w->setFuture(QtConcurrent::run([r = m_resultado, dados] {
        QString erro;
        return gravarArquivoPrivado(dados, textoJsonPlanilha(*r), &erro) ? QString() : (erro.isNull() ? QStringLiteral("") : erro);
    }));
}

void TCad_F_Geracao_CSV::imprimir(PaginaExportacao p)
{
    DefinicaoListagem def;
    if (!resultadoDaPagina(p) || !listagemDe(p, rotulosUnidade(), &def))
        return;
    const ResultadoPtr r = m_resultado;
    const QString logo = arquivoLogoListagem();
    const QDate dia = QDate::currentDate();
    if (arquivoPdf().isEmpty()) {
        QPrinter printer(QPrinter::HighResolution);
        QPrintPreviewDialog preview(&printer, this);
        connect(&preview, &QPrintPreviewDialog::paintRequested, this,
                [&](QPrinter *pr) { imprimirListagem(pr, def, *r, logo, dia); });
        preview.exec();
        emit saidaTerminada();
        return;
    }
    ocupado(true);
    auto *w = new QFutureWatcher<int>(this);
    connect(w, &QFutureWatcherBase::finished, this, [this, w] {
        w->deleteLater();
        ocupado(false);
        emit saidaTerminada();
    });
    w->setFuture(QtConcurrent::run([def, r, logo, dia, pdf = arquivoPdf()] {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return imprimirListagem(&printer, def, *r, logo, dia);
    }));
}

} // namespace velmor

VELMOR_REGISTRAR_JANELA(34, velmor::TCad_F_Geracao_CSV)
