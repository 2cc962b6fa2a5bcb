#include "TCadPessoas.h"

#include "CampoData.h"
#include "CanalFotos.h"
#include "CapturaFacial.h"
#include "SenhasParametros.h"
#include "Db.h"
#include "JanelaPorTitulo.h"
#include "Paths.h"
#include "FotoRegistro.h"
#include "Funcoes.h"
#include "JanelaRegistro.h"
#include "Json.h"
#include "InstallSettings.h"
#include "LigacaoMonitor.h"
#include "ListaCatalogo.h"
#include "ListVal.h"
#include "LookupUnidade.h"
#include "Mensagem.h"
#include "Validacao.h"
#include "VelmorMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmor {

namespace {
const QString kUni = QStringLiteral("ID_CODIGO_UNI_PES");
const QString kRot = QStringLiteral("ID_CODIGO_ROT_PES");
const QString kGrh = QStringLiteral("ID_CODIGO_GRH_PES");
const QString kPrt = QStringLiteral("ID_CODIGO_PRT_PES");
const QString kAuxUni[3] = {QStringLiteral("AUXCD_UNIDADE1_UNI"), QStringLiteral("AUXCD_UNIDADE2_UNI"),
                            QStringLiteral("AUXCD_UNIDADE3_UNI")};
const QString kAuxRot = QStringLiteral("AUXDS_ROTA_ROT");
const QString kAuxGrh = QStringLiteral("AUXDS_GRUPO_HORARIO_GRH");

QString texto(const QVariant &v) { return RegistroTabela::texto(v); }
bool falta(const QString &v) { return v.trimmed().isEmpty() || v.trimmed() == QLatin1String("0"); }

QString dataTexto(const QVariant &v)
{
    const QDateTime d = v.toDateTime();
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : texto(v);
}

} // namespace

DescricaoCadastro TCadPessoas::descricaoTela()
{
    DescricaoCadastro d;
    d.detalhe();
    d.tag = 3;
    d.botaoMenu = QStringLiteral("btnPessoa");
    d.titulo = QStringLiteral("Cadastro de Pessoas");
    d.tituloPainel = QStringLiteral("Pessoas Pesquisadas");
    d.tabela = QStringLiteral("PESSOA");
    d.codigo = QStringLiteral("PES");
    ColunaCadastro id{QStringLiteral("ID_CODIGO_PES"), QStringLiteral("ID Pessoa"), 0};
    id.editavel = false;
    id.rotulo = QStringLiteral("ID Pessoa :");
    ColunaCadastro nome{QStringLiteral("NM_PESSOA_PES"), QStringLiteral("Nome da Pessoa"), 60};
    nome.rotulo = QStringLiteral("Nome :");
    ColunaCadastro obs{QStringLiteral("DS_OBS_PES"), QStringLiteral("Observação"), 0};
    obs.naGrade = false;
    obs.rotulo = QStringLiteral("Observação :");
    d.colunas = {id, nome, obs};
    d.colunaDescricao = QStringLiteral("NM_PESSOA_PES");
    d.alterarDesabilita = false;
    d.consultarDesabilita = false;
    d.cargaInicial = false;
    d.paginasPor = QStringLiteral("P.ID_CODIGO_PES");
    d.msgFalhaGravacao = QStringLiteral("Erro na Atualização do registro!");
    return d;
}

QString TCadPessoas::sqlLista()
{
    return QStringLiteral(
        "SELECT P.*, U.CD_UNIDADE1_UNI AS AUXCD_UNIDADE1_UNI, U.CD_UNIDADE2_UNI AS AUXCD_UNIDADE2_UNI, "
        "U.CD_UNIDADE3_UNI AS AUXCD_UNIDADE3_UNI, R.DS_ROTA_ROT AS AUXDS_ROTA_ROT, "
        "G.DS_GRUPO_HORARIO_GRH AS AUXDS_GRUPO_HORARIO_GRH FROM PESSOA P "
        "LEFT JOIN UNIDADES U ON U.ID_CODIGO_UNI = P.ID_CODIGO_UNI_PES AND U.CD_STATUS_UNI = \"ATIVO\" "
        "LEFT JOIN ROTAS R ON R.ID_CODIGO_ROT = P.ID_CODIGO_ROT_PES "
        "LEFT JOIN GRUPO_HORARIOS G ON G.ID_CODIGO_GRH = P.ID_CODIGO_GRH_PES "
        "WHERE P.CD_STATUS_PES = \"ATIVO\"");
}

TCadPessoas::Tempos &TCadPessoas::temposPadrao()
{
    static Tempos t;
    return t;
}

TCadPessoas::TCadPessoas(QWidget *parent) : TCadPessoas(temposPadrao(), parent) {}

TCadPessoas::TCadPessoas(const Tempos &tempos, QWidget *parent) : CadastroFrame(descricaoTela(), parent), m_tempos(tempos)
{
    setObjectName(QStringLiteral("CadPessoas"));
    montarTela();
    montarConsultaPessoa();
    iniciar();
    // The photo buttons are for those who may include or alter people.
    m_painelFotos->setVisible(!btnIncluir()->isHidden() || !btnAlterar()->isHidden());
    if (!lerParentescos())
        ShowMessage(QStringLiteral("Erro Abertura Tabela Parentesco!"));
    lerFaciais();
    m_monitor->iniciar();
}

void TCadPessoas::montarTela()
{
    QGridLayout *g = formCadastro();
    QWidget *area = pnCadastro();
    int r = g->rowCount();
    auto linha = [&](const QString &rotulo, QWidget *w, QWidget *extra = nullptr) {
        g->addWidget(new QLabel(rotulo, area), r, 0);
        g->addWidget(w, r, 1);
        if (extra)
            g->addWidget(extra, r, 2);
        ++r;
    };
    auto botaoLookup = [&](const char *nome) {
        auto *b = new QToolButton(area);
        b->setText(QStringLiteral("..."));
        b->setObjectName(QString::fromLatin1(nome));
        m_proprios << b;
        return b;
    };
    m_rota = new QLabel(area);
    m_rota->setObjectName(QStringLiteral("auxDS_ROTA_ROT"));
    QToolButton *bRota = botaoLookup("btnConsultaRota");
    linha(QStringLiteral("Rota :"), m_rota, bRota);
    m_grupo = new QLabel(area);
    m_grupo->setObjectName(QStringLiteral("auxDS_GRUPO_HORARIO_GRH"));
    QToolButton *bGrupo = botaoLookup("btnConsultaHorario");
    linha(QStringLiteral("Grupo Horário :"), m_grupo, bGrupo);
    m_parentesco = new QComboBox(area);
    m_parentesco->setObjectName(QStringLiteral("cblDS_PARENTESCO_PRT"));
    m_proprios << m_parentesco;
    linha(QStringLiteral("Parentesco :"), m_parentesco);
    m_status = new QComboBox(area);
    m_status->addItem(QStringLiteral("ATIVO"));
    m_status->setEnabled(false);
    linha(QStringLiteral("Status :"), m_status);
    auto *unidades = new QWidget(area);
    auto *ul = new QHBoxLayout(unidades);
    ul->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 3; ++i) {
        const QString n = QString::number(i + 1);
        ul->addWidget(new QLabel(parametro(QStringLiteral("DS_UNIDADE%1_PAR").arg(n)), unidades));
        m_unidade[i] = new QLabel(unidades);
        m_unidade[i]->setObjectName(QStringLiteral("auxCD_UNIDADE%1_UNI").arg(n));
        m_unidade[i]->setMinimumWidth(50);
        ul->addWidget(m_unidade[i]);
    }
    QToolButton *bUnidade = botaoLookup("btnConsultaUnidade");
    ul->addWidget(bUnidade);
    linha(QStringLiteral("Unidade :"), unidades);
    // The photo beside the record area, outside it: a disabled area would grey the picture.
    m_foto = new QLabel(this);
    m_foto->setObjectName(QStringLiteral("imgFoto"));
    m_foto->setFixedSize(150, 200);
    const int posicao = conteudo()->indexOf(area);
    conteudo()->removeWidget(area);
    auto *cadastroEFoto = new QHBoxLayout;
    cadastroEFoto->addWidget(area, 1);
    cadastroEFoto->addWidget(m_foto, 0, Qt::AlignTop);
    conteudo()->insertLayout(posicao, cadastroEFoto);
    montarFotos(cadastroEFoto);

    connect(bRota, &QToolButton::clicked, this, [this] { lookupRota(false); });
    connect(bGrupo, &QToolButton::clicked, this, [this] { lookupGrupo(false); });
    connect(bUnidade, &QToolButton::clicked, this, [this] { lookupUnidade(false); });

    // Tabs: the people found and the people of the unit; the validity window.
    m_paginas = new QTabWidget(this);
    m_paginas->setObjectName(QStringLiteral("pgcPessoa"));
    auto *pessoas = new QWidget(m_paginas);
    auto *pl = new QHBoxLayout(pessoas);
    grade()->setParent(pessoas);
    pl->addWidget(grade(), 2);
    m_modeloUnidade = new QStandardItemModel(0, 2, this);
    m_modeloUnidade->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("Pessoas da Unidade")});
    m_gradeUnidade = new QTableView(pessoas);
    m_gradeUnidade->setModel(m_modeloUnidade);
    m_gradeUnidade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_gradeUnidade->horizontalHeader()->setStretchLastSection(true);
    m_gradeUnidade->setColumnWidth(0, 30);
    pl->addWidget(m_gradeUnidade, 1);
    m_paginas->addTab(pessoas, QStringLiteral("Pessoas"));
    auto *adicionais = new QWidget(m_paginas);
    auto *af = new QFormLayout(adicionais);
    m_validadeDe = new CampoData(adicionais);
    m_validadeDe->setObjectName(QStringLiteral("edbDT_VALIDADE_DE_PES"));
    m_validadeAte = new CampoData(adicionais);
    m_validadeAte->setObjectName(QStringLiteral("edbDT_VALIDADE_ATE_PES"));
    for (QLineEdit *e : {m_validadeDe, m_validadeAte})
        e->setMaxLength(10);
    m_proprios << m_validadeDe << m_validadeAte;
    af->addRow(QStringLiteral("Validade DE :"), m_validadeDe);
    af->addRow(QStringLiteral("ATE :"), m_validadeAte);
    m_paginas->addTab(adicionais, QStringLiteral("Adicionais"));
    montarDadosPessoais(m_paginas);
    montarEventos(m_paginas);
    conteudo()->insertWidget(conteudo()->indexOf(cadastroEFoto) + 1, m_paginas, 1);

    // Tasks of the screen.
    auto *tarefas = new QHBoxLayout;
    auto tarefa = [&](const char *nome, const QString &texto) {
        auto *b = new QPushButton(texto, this);
        b->setObjectName(QString::fromLatin1(nome));
        tarefas->addWidget(b);
        return b;
    };
    QPushButton *dispositivos = tarefa("btnDispositivos", QStringLiteral("Dispositivos"));
    QPushButton *veiculos = tarefa("btnVeiculos", QStringLiteral("Veículos"));
    QPushButton *unidadesBtn = tarefa("btnUnidades", QStringLiteral("Unidades"));
    m_acerto = new QCheckBox(QStringLiteral("Acerto Unidade"), this);
    m_acerto->setObjectName(QStringLiteral("chkAcertoUnidade"));
    tarefas->addWidget(m_acerto);
    m_endereco = new QToolButton(this);
    m_endereco->setObjectName(QStringLiteral("btnEnderecoUnidade"));
    m_endereco->setText(QStringLiteral("Endereço"));
    m_endereco->setToolTip(QStringLiteral("Exibir endereço da Unidade."));
    tarefas->addWidget(m_endereco);
    tarefas->addStretch(1);
    m_monitor = new LigacaoMonitor(this, QStringLiteral("btnPessoa"), m_tempos.religar);
    m_monitor->setCodigosDeTodos({QStringLiteral("0040")});
    tarefas->addWidget(m_monitor->lampada());
    tarefas->addWidget(m_monitor->rotulo());
    rodape()->addLayout(tarefas);

    connect(dispositivos, &QPushButton::clicked, this, [this] {
        if (MainWindowServices *f = VelmorForm()) {
            f->auxPessoa_Dispositivo = valor(linhaAtual(), QStringLiteral("ID_CODIGO_PES"));
            f->auxDispositivo_Pessoa.clear();
            f->armar_tmCadDispositivo();
        }
    });
    connect(veiculos, &QPushButton::clicked, this, [this] {
        if (MainWindowServices *f = VelmorForm()) {
            f->auxPessoa_Unidade = valor(linhaAtual(), kUni);
            f->armar_tmCadVeiculo();
        }
    });
    connect(unidadesBtn, &QPushButton::clicked, this, [] {
        if (MainWindowServices *f = VelmorForm())
            f->armar_tmUnidade();
    });
    connect(m_endereco, &QToolButton::clicked, this, &TCadPessoas::mostrarEndereco);
    connect(m_monitor, &LigacaoMonitor::mensagem, this, &TCadPessoas::mensagemBus);

    m_timeOut = new QTimer(this);
    m_timeOut->setSingleShot(true);
    connect(m_timeOut, &QTimer::timeout, this, [this] {
        pararEspera();
        QApplication::restoreOverrideCursor();
        ShowMessage(QStringLiteral("Sem Reposta da Solicitação!"));
    });
    m_timerUnidade = new QTimer(this);
    m_timerUnidade->setSingleShot(true);
    m_timerUnidade->setInterval(m_tempos.pessoasUnidade);
    connect(m_timerUnidade, &QTimer::timeout, this, &TCadPessoas::lerPessoasDaUnidade);
    if (auto *nomeEdit = qobject_cast<QLineEdit *>(editor(QStringLiteral("NM_PESSOA_PES"))))
        connect(nomeEdit, &QLineEdit::textChanged, this, [this] {
            if (!m_timerUnidade->isActive())
                m_timerUnidade->start();
        });
    connect(this, &CadastroFrame::linhaMudou, this, &TCadPessoas::aoMudarLinha);
}

namespace {
const char *const kColunasCryp[] = {"DS_EMAIL_PSC", "NR_TELEFONE_PSC", "NR_TELEFONE_CEL_PSC",
                                    "NR_CPF_PSC", "NR_RG_PSC", "DT_NASCIMENTO_PSC"};
const char *const kAviso =
    "<h3>-ESTRUTURA DE INSTALAÇÃO E MELHORES PRATICAS</h3>"
    "<p>O banco de dados fica em uma máquina local do condomínio, que deve ser mantida em local seguro e com "
    "antivírus, e só é acessado com o login de um operador. Os campos pessoais não são necessários ao controle de "
    "acesso: podem ficar vazios ou ser apagados a qualquer momento.</p>"
    "<h3>-SIGILO E CONFIDENCIALIDADE</h3>"
    "<p>O fornecedor acessa o servidor apenas para suporte remoto acompanhado e mantém em sigilo o que vê.</p>"
    "<h3>-ORIENTAÇÕES E CUIDADOS</h3>"
    "<p>O condomínio deve fazer sua equipe cumprir a lei de proteção de dados, respeitar os direitos dos titulares, "
    "não compartilhar dados pessoais sem autorização ou ordem legal, comunicar vazamentos e apagar os discos de "
    "computadores substituídos.</p>";
} // namespace

void TCadPessoas::montarDadosPessoais(QTabWidget *paginas)
{
    auto *aba = new QWidget(paginas);
    auto *l = new QVBoxLayout(aba);
    m_aviso = new QWidget(aba);
    auto *al = new QVBoxLayout(m_aviso);
    auto *texto = new QTextBrowser(m_aviso);
    texto->setObjectName(QStringLiteral("rctLGPD"));
    texto->setHtml(QString::fromUtf8(kAviso));
    al->addWidget(texto);
    m_btnLgpd = new QPushButton(QStringLiteral("Li e Concordo"), m_aviso);
    m_btnLgpd->setObjectName(QStringLiteral("btnLGPD"));
    al->addWidget(m_btnLgpd);
    l->addWidget(m_aviso);
    m_pnLgpd = new QWidget(aba);
    m_pnLgpd->setObjectName(QStringLiteral("pnLGPD"));
    auto *f = new QFormLayout(m_pnLgpd);
    const char *rotulos[] = {"Email : ", "Telefone : ", "Celular : ", "CPF : ", "RG : ", "Nascimento : "};
    for (int i = 0; i < 6; ++i) {
        const QString coluna = QString::fromLatin1(kColunasCryp[i]);
        auto *e = new QLineEdit(m_pnLgpd);
        e->setObjectName(QStringLiteral("edt") + coluna);
        m_cryp.insert(coluna, e);
        connect(e, &QLineEdit::textEdited, this, [this] {
            m_alterouCryp = m_alterouCryp2 = true;
            // What is typed is this person's data from now on.
            m_dadosDe = inserindo() ? QStringLiteral("novo") : valor(linhaAtual(), QStringLiteral("ID_CODIGO_PES"));
        });
        if (i == 1 || i == 2) {
            auto *w = new QWidget(m_pnLgpd);
            auto *h = new QHBoxLayout(w);
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(e, 1);
            auto *limpar = new QToolButton(w);
            limpar->setText(QStringLiteral("X"));
            connect(limpar, &QToolButton::clicked, e, &QLineEdit::clear);
            h->addWidget(limpar);
            f->addRow(QString::fromUtf8(rotulos[i]), w);
        } else {
            f->addRow(QString::fromUtf8(rotulos[i]), e);
        }
    }
    m_btnConfirmaCryp = new QPushButton(QStringLiteral("Confirma"), m_pnLgpd);
    m_btnConfirmaCryp->setObjectName(QStringLiteral("btnConfirmaCRYP"));
    f->addRow(m_btnConfirmaCryp);
    m_pnLgpd->setEnabled(false);
    l->addWidget(m_pnLgpd);
    paginas->addTab(aba, QStringLiteral("Dados LGPD"));

    connect(m_btnLgpd, &QPushButton::clicked, this, [this] {
        m_aviso->hide();
        m_pnLgpd->setEnabled(true);
        m_concordo = true;
        Carrega_Cryp(valor(linhaAtual(), QStringLiteral("ID_CODIGO_PES")));
    });
    connect(m_btnConfirmaCryp, &QPushButton::clicked, this, [this] {
        const QString id = valor(linhaAtual(), QStringLiteral("ID_CODIGO_PES"));
        // Only what the fields hold for this very person is written.
        if (!id.isEmpty() && m_dadosDe == id)
            Atualiza_Cryp(id);
    });
}

void TCadPessoas::montarEventos(QTabWidget *paginas)
{
    auto *aba = new QWidget(paginas);
    auto *l = new QVBoxLayout(aba);
    auto *filtros = new QHBoxLayout;
    m_evDe = new QLineEdit(aba);
    m_evDe->setObjectName(QStringLiteral("edtDataDe"));
    m_evAte = new QLineEdit(aba);
    m_evAte->setObjectName(QStringLiteral("edtDataAte"));
    auto *pickDe = new QDateEdit(QDate::currentDate(), aba);
    auto *pickAte = new QDateEdit(QDate::currentDate(), aba);
    for (QDateEdit *d : {pickDe, pickAte})
        d->setCalendarPopup(true);
    auto *hoje = new QPushButton(QStringLiteral("<-- Hoje"), aba);
    auto *limpa = new QPushButton(QStringLiteral("Limpa"), aba);
    m_btnEventos = new QPushButton(QStringLiteral("Consulta"), aba);
    filtros->addWidget(new QLabel(QStringLiteral("DE :"), aba));
    filtros->addWidget(m_evDe);
    filtros->addWidget(pickDe);
    filtros->addWidget(new QLabel(QStringLiteral("ATE :"), aba));
    filtros->addWidget(m_evAte);
    filtros->addWidget(pickAte);
    filtros->addWidget(hoje);
    filtros->addWidget(limpa);
    filtros->addWidget(m_btnEventos);
    l->addLayout(filtros);
    m_modeloEventos = new QStandardItemModel(0, 6, this);
    m_modeloEventos->setHorizontalHeaderLabels({QStringLiteral("Nome da Pessoa"), QStringLiteral("Sentido"),
                                                QStringLiteral("Dispositivo"), QStringLiteral("Nr Leitor"),
                                                QStringLiteral("Crítica"), QStringLiteral("Data e Hora")});
    auto *grade = new QTableView(aba);
    grade->setModel(m_modeloEventos);
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    l->addWidget(grade, 1);
    m_abaEventos = paginas->addTab(aba, QStringLiteral("Eventos"));

    const auto data = [](const QDate &d) { return d.toString(QStringLiteral("dd/MM/yyyy")); };
    connect(pickDe, &QDateEdit::dateChanged, m_evDe, [this, data](const QDate &d) { m_evDe->setText(data(d)); });
    connect(pickAte, &QDateEdit::dateChanged, m_evAte, [this, data](const QDate &d) { m_evAte->setText(data(d)); });
    connect(hoje, &QPushButton::clicked, this, [this, data] {
        m_evDe->setText(data(QDate::currentDate()));
        m_evAte->setText(data(QDate::currentDate()));
    });
    connect(limpa, &QPushButton::clicked, this, [this] {
        m_evDe->clear();
        m_evAte->clear();
    });
    connect(m_btnEventos, &QPushButton::clicked, this, &TCadPessoas::Consulta_Eventos);
    for (QLineEdit *e : {m_evDe, m_evAte})
        connect(e, &QLineEdit::editingFinished, this, [this, e] {
            if (!conferirData(e))
                QTimer::singleShot(0, e, [e] { e->setFocus(); });
        });
    // Changing tabs closes the passage list.
    connect(paginas, &QTabWidget::currentChanged, this, [this] { m_modeloEventos->setRowCount(0); });
}

bool TCadPessoas::conferirData(QLineEdit *campo)
{
    return conferirDataDigitada(campo, QStringLiteral("Data invalida Ex.: 27/10/2022"));
}

int TCadPessoas::eventos() const { return m_modeloEventos->rowCount(); }
QString TCadPessoas::evento(int linha, int coluna) const { return m_modeloEventos->index(linha, coluna).data().toString(); }

void TCadPessoas::Consulta_Eventos()
{
    const QString id = valor(linhaAtual(), QStringLiteral("ID_CODIGO_PES"));
    if (id.isEmpty()) {
        ShowMessage(QStringLiteral("Escolha uma pessoa antes"));
        return;
    }
    // Inner joins: a passage whose credential, equipment or critique is missing is not listed.
    QString sql = QStringLiteral(
        "SELECT P.NM_PESSOA_PES, P.CD_STATUS_PES, A.IC_SENTIDO_PAS, T.DS_TIPO_CODIGO_DPT, A.NR_LEITOR_PAS, C.DS_CRITICA_CRT, "
        "A.TS_EVENTO_PAS FROM PASSAGEM A JOIN PESSOA P ON P.ID_CODIGO_PES = A.ID_CODIGO_PES_PAS "
        "JOIN DISPOSITIVOS D ON D.ID_CODIGO_DSP = A.ID_CODIGO_DSP_PAS JOIN EQUIPAMENTOS E ON E.ID_CODIGO_EQP = A.ID_CODIGO_EQP_PAS "
        "JOIN DISPOSITIVO_TIPOS T ON T.ID_CODIGO_DPT = D.ID_CODIGO_DPT_DSP JOIN CRITICAS C ON C.SG_CRITICA_CRT = A.CD_CRITICA_PAS "
        "WHERE A.ID_CODIGO_PES_PAS = ?");
    QVariantList valores{id.toInt()};
    const QDate de = QDate::fromString(m_evDe->text(), QStringLiteral("dd/MM/yyyy"));
    const QDate ate = QDate::fromString(m_evAte->text(), QStringLiteral("dd/MM/yyyy"));
    if (de.isValid()) {
        sql += QStringLiteral(" AND A.TS_EVENTO_PAS >= ?");
        valores << QDateTime(de, QTime(0, 0, 0));
    }
    if (ate.isValid()) {
        sql += QStringLiteral(" AND A.TS_EVENTO_PAS <= ?");
        valores << QDateTime(ate, QTime(23, 59, 59));
    }
    SqlQuery q(conexao());
    if (!q.exec(sql, valores)) {
        ShowMessage(QStringLiteral("Erro Sql\r") + sql);
        return;
    }
    m_modeloEventos->setRowCount(0);
    while (q.next())
        m_modeloEventos->appendRow({new QStandardItem(q.text(0)), new QStandardItem(q.text(2)), new QStandardItem(q.text(3)),
                                    new QStandardItem(q.text(4)), new QStandardItem(q.text(5)),
                                    new QStandardItem(q.value(6).toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")))});
}

void TCadPessoas::Carrega_Cryp(const QString &id)
{
    TdmValidacoes v(conexao());
    const Rec_Cryp_Pessoa r = v.Validacao_Pegar_Pessoa_Crypt(id);
    const QString textos[] = {r.auxDS_EMAIL_PSC, r.auxNR_TELEFONE_PSC, r.auxNR_TELEFONE_CEL_PSC,
                              r.auxNR_CPF_PSC,   r.auxNR_RG_PSC,       r.auxDT_NASCIMENTO_PSC};
    for (int i = 0; i < 6; ++i)
        m_cryp.value(QString::fromLatin1(kColunasCryp[i]))->setText(r.Find ? textos[i] : QString());
    m_dadosDe = r.Find ? id : QString();
    m_alterouCryp = false;
}

void TCadPessoas::Limpa_Cryp()
{
    for (QLineEdit *e : std::as_const(m_cryp))
        e->clear();
    m_dadosDe = QStringLiteral("novo");
}

bool TCadPessoas::Grava_Cryp(const QString &id)
{
    if (id.isEmpty())
        return false;
    QSqlDatabase db = conexao();
    const QString apagar = QStringLiteral("DELETE FROM PESSOA_CRYP WHERE ID_CODIGO_PSC = ?");
    SqlQuery d(db);
    if (!d.exec(apagar, {id.toInt()}))
        ShowMessage(QStringLiteral("Erro Sql\r") + apagar);
    const QString inserir = QStringLiteral(
        "INSERT INTO PESSOA_CRYP (ID_CODIGO_PSC, CD_USU_CAD_PSC, TS_CADASTRO_PSC, CD_USU_ULT_ATU_PSC, TS_ULT_ATU_PSC) "
        "VALUES (?, ?, NOW(), ?, NOW())");
    SqlQuery i(db);
    if (!i.exec(inserir, {id.toInt(), VelmorMain::auxUsuario, VelmorMain::auxUsuario})) {
        ShowMessage(QStringLiteral("Erro Sql\r") + inserir);
        return false;
    }
    return true;
}

bool TCadPessoas::Atualiza_Cryp(const QString &id)
{
    if (id.isEmpty())
        return false;
    // Key and data are bound: neither is ever in the statement, a message or the log.
    const QString chave = installSetting(Instalacao::ChaveDadosPessoais);
    QStringList sets;
    QVariantList valores;
    for (const char *c : kColunasCryp) {
        sets << QString::fromLatin1(c) + QStringLiteral(" = AES_ENCRYPT(?, ?)");
        valores << m_cryp.value(QString::fromLatin1(c))->text() << chave;
    }
    valores << id.toInt();
    const QString sql = QStringLiteral("UPDATE PESSOA_CRYP SET ") + sets.join(QStringLiteral(", "))
                        + QStringLiteral(" WHERE ID_CODIGO_PSC = ?");
    SqlQuery q(conexao());
    if (!q.exec(sql, valores)) {
        ShowMessage(QStringLiteral("Erro Sql\r") + sql);
        return false;
    }
    m_alterouCryp = false;
    return true;
}

void TCadPessoas::aposGravar(qlonglong id, bool nova)
{
    const QString pessoa = QString::number(id);
    if (nova) {
        Grava_Cryp(pessoa);
        Atualiza_Cryp(pessoa);
        m_dadosDe = pessoa;
    } else if (m_concordo && m_dadosDe == pessoa) {
        // Written only when the fields hold this person's data.
        Atualiza_Cryp(pessoa);
    }
}

void TCadPessoas::montarFotos(QHBoxLayout *ao)
{
    m_painelFotos = new QWidget(this);
    m_painelFotos->setObjectName(QStringLiteral("pnFotos"));
    auto *l = new QVBoxLayout(m_painelFotos);
    auto botao = [&](const char *nome, const QString &texto, const QString &dica) {
        auto *b = new QPushButton(texto, m_painelFotos);
        b->setObjectName(QString::fromLatin1(nome));
        b->setToolTip(dica);
        l->addWidget(b);
        return b;
    };
    m_btnWebCam = botao("btnWebCam", QStringLiteral("WebCam"), QStringLiteral("Fotos pela WebCam."));
    m_btnRtsp = botao("btnRtsp", QStringLiteral("RTSP"), QStringLiteral("Fotos Camera IP via RTSP"));
    m_btnImportar = botao("btnImportar", QStringLiteral("Importar"), QStringLiteral("Importar Fotos de diretórios."));
    m_faciais = new QComboBox(m_painelFotos);
    m_faciais->setObjectName(QStringLiteral("cbListaFaciais"));
    l->addWidget(m_faciais);
    m_btnFacial = botao("btnCapturaFotoFacial", QStringLiteral("Foto Facial"), QStringLiteral("Foto pela facial."));
    m_captura = new CapturaFacial(this, m_tempos.terminal);
    connect(m_btnFacial, &QPushButton::clicked, this, &TCadPessoas::fotoFacial);
    connect(m_captura, &CapturaFacial::falhou, this, [this](const QString &m) {
        m_aguardando = false;
        ShowMessage(m);
    });
    connect(m_captura, &CapturaFacial::fotoGravada, this, [this] {
        m_aguardando = false;
        mostrarFotoAtual();
    });
    connect(m_captura, &CapturaFacial::aguardandoFoto, this, [this] {
        // The picture comes with "0040" from the monitor.
        m_aguardando = true;
        m_timeOut->start(m_tempos.semResposta);
    });
    m_canal = new CanalFotos(this, QStringLiteral("btnPessoa"), m_tempos.religar);
    auto *lampada = new QHBoxLayout;
    lampada->addWidget(m_canal->lampada());
    lampada->addWidget(m_canal->rotulo());
    l->addLayout(lampada);
    l->addStretch(1);
    ao->addWidget(m_painelFotos, 0, Qt::AlignTop);
    connect(m_btnWebCam, &QPushButton::clicked, this, [this] { fotoPelaEstacao(EstacaoFoto::kWebcam); });
    connect(m_btnRtsp, &QPushButton::clicked, this, [this] { fotoPelaEstacao(EstacaoFoto::kRtsp); });
    connect(m_btnImportar, &QPushButton::clicked, this, &TCadPessoas::importarFoto);
    connect(m_canal, &CanalFotos::fotoPronta, this, [this](const QString &id) {
        if (MainWindowServices *f = VelmorForm())
            f->Parametros();
        mostrarFoto(m_foto, QStringLiteral("DS_DIR_FOTOS_PES_PAR"), id);
    });
}

void TCadPessoas::lerFaciais()
{
    QString sql;
    if (!lerTerminaisCaptura(m_faciais, conexao(), &sql))
        ShowMessage(QStringLiteral("Erro Sql\r") + sql);
}

void TCadPessoas::fotoFacial()
{
    if (m_faciais->currentIndex() < 0) {
        ShowMessage(QStringLiteral("Escolha uma facial Antes!"));
        return;
    }
    const QString id = valor(linhaAtual(), QStringLiteral("ID_CODIGO_PES"));
    if (id.isEmpty()) {
        ShowMessage(QStringLiteral("Não existe nenhuma pessoa selecionada!"));
        return;
    }
    if (m_captura->ocupada())
        return;
    QFile::remove(installPath(id + QStringLiteral(".jpg")));
    QFile::remove(installPath(QStringLiteral("Base64/") + id + QStringLiteral(".b64")));
    if (MainWindowServices *f = VelmorForm())
        f->Parametros();
    const QStringList t = m_faciais->currentData().toStringList();
    m_facialIp = t.value(0);
    m_facialPessoa = id;
    m_captura->setCredenciais(parametro(QStringLiteral("CD_USUARIO_WEB_EQUIP_PAR")),
                              lerSenhaParametro(conexao(), SenhaPar::WebEquip));
    m_aguardando = true;
    m_captura->capturar({t.value(0), t.value(1), t.value(2).toInt()},
                        dbFolder(parametro(QStringLiteral("DS_DIR_FOTOS_PES_PAR"))) + id + QStringLiteral(".jpg"));
}

void TCadPessoas::mostrarFotoAtual()
{
    mostrarFoto(m_foto, QStringLiteral("DS_DIR_FOTOS_PES_PAR"), valor(linhaAtual(), QStringLiteral("ID_CODIGO_PES")));
}

void TCadPessoas::fotoPelaEstacao(const QString &caption)
{
    m_canal->usarEstacao(caption, m_tempos.fecharEstacao, m_tempos.iniciarEstacao, [this, caption] {
        const QString id = valor(linhaAtual(), QStringLiteral("ID_CODIGO_PES"));
        if (id.isEmpty()) {
            ShowMessage(caption == EstacaoFoto::kWebcam ? QStringLiteral("Nenhuma pessoa foi selecionada!")
                                                        : QStringLiteral("Nenhuma PESSOA foi selecionada!"));
            return;
        }
        QFile::remove(installPath(id + QStringLiteral(".jpg")));
        QFile::remove(installPath(QStringLiteral("Base64/") + id + QStringLiteral(".b64")));
        if (!m_canal->pedirFoto(id, QStringLiteral("PESSOA")))
            ShowMessage(QStringLiteral("Erro ao enviar Informações da Foto"));
    });
}

void TCadPessoas::importarFoto()
{
    const QString id = valor(linhaAtual(), QStringLiteral("ID_CODIGO_PES"));
    if (id.isEmpty()) {
        ShowMessage(QStringLiteral("Escolha uma pessoa antes para associar a foto!"));
        return;
    }
    if (!QFileInfo::exists(installPath(QStringLiteral("ImageConverter")))) {
        EstacaoFoto::converterImagem(QString(), QString(), id);   // says that it is missing
        return;
    }
    const QString arquivo = m_escolherArquivo ? m_escolherArquivo() : QFileDialog::getOpenFileName(this);
    EstacaoFoto::converterImagem(arquivo, dbFolder(parametro(QStringLiteral("DS_DIR_FOTOS_PES_PAR"))), id);
    QTimer::singleShot(m_tempos.mostrarImportada, this, &TCadPessoas::mostrarFotoAtual);
}

void TCadPessoas::montarConsultaPessoa()
{
    QFormLayout *f = formConsulta();
    QWidget *p = pnConsulta();
    auto comLookup = [&](QLineEdit *e, std::function<void()> acao) {
        auto *w = new QWidget(p);
        auto *l = new QHBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(e, 1);
        auto *b = new QToolButton(w);
        b->setText(QStringLiteral("..."));
        l->addWidget(b);
        connect(b, &QToolButton::clicked, this, acao);
        return w;
    };
    m_cId = new QLineEdit(p);
    m_cId->setObjectName(QStringLiteral("edtID_CODIGO_PES"));
    f->addRow(QStringLiteral("ID :"), m_cId);
    m_cNome = new QLineEdit(p);
    m_cNome->setObjectName(QStringLiteral("edtNM_PESSOA_PES"));
    f->addRow(QStringLiteral("Nome :"), comLookup(m_cNome, [this] {
                  VelmorMain::auxDeBotao = QStringLiteral("S");
                  if (LV(30, QStringLiteral("NM_PESSOA_PES"),
                         QStringLiteral("Select NM_PESSOA_PES AS Nome, ID_CODIGO_PES AS Codigo FROM PESSOA "
                                        "WHERE CD_STATUS_PES = \"ATIVO\""),
                         QString(), VelmorMain::auxDeBotao, QStringLiteral("order by 1"), QStringLiteral("S"),
                         QStringLiteral("S"), 0)) {
                      m_cId->setText(RET(2));
                      m_cNome->setText(RET(1));
                  }
              }));
    m_cRota = new QLineEdit(p);
    m_cRota->setReadOnly(true);
    f->addRow(QStringLiteral("Rota :"), comLookup(m_cRota, [this] { lookupRota(true); }));
    m_cGrupo = new QLineEdit(p);
    m_cGrupo->setReadOnly(true);
    f->addRow(QStringLiteral("Horário :"), comLookup(m_cGrupo, [this] { lookupGrupo(true); }));
    auto *uw = new QWidget(p);
    auto *ul = new QHBoxLayout(uw);
    ul->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 3; ++i) {
        m_cUni[i] = new QLineEdit(uw);
        m_cUni[i]->setReadOnly(true);
        ul->addWidget(m_cUni[i]);
    }
    auto *bu = new QToolButton(uw);
    bu->setText(QStringLiteral("..."));
    ul->addWidget(bu);
    connect(bu, &QToolButton::clicked, this, [this] { lookupUnidade(true); });
    f->addRow(QStringLiteral("Unidade :"), uw);
    m_cParentesco = new QComboBox(p);
    f->addRow(QStringLiteral("Parentesco :"), m_cParentesco);
    m_cStatus = new QComboBox(p);
    m_cStatus->addItems({QString(), QStringLiteral("ATIVO"), QStringLiteral("BLOQUEADO")});
    f->addRow(QStringLiteral("Status :"), m_cStatus);
}

bool TCadPessoas::lerParentescos()
{
    return preencherCatalogo(m_parentesco, conexao(),
                             QStringLiteral("SELECT ID_CODIGO_PRT, DS_PARENTESCO_PRT FROM PARENTESCO WHERE CD_STATUS_PRT = "
                                            "\"ATIVO\" ORDER BY DS_PARENTESCO_PRT"));
}

bool TCadPessoas::event(QEvent *e)
{
    if ((e->type() == QEvent::WindowActivate || e->type() == QEvent::Show) && m_parentesco)
        lerParentescos();
    return CadastroFrame::event(e);
}

void TCadPessoas::faltaInformar(const QString &mensagem, const QString &tabela, const QString &codigo,
                                const QString &botaoMenu)
{
    QString texto = mensagem;
    const int ativos = contar(QStringLiteral("SELECT 1 FROM ") + tabela + QStringLiteral(" WHERE CD_STATUS_") + codigo
                                  + QStringLiteral(" = ? LIMIT 1"),
                              {QStringLiteral("ATIVO")});
    const BotaoMenu *b = botaoPorNome(botaoMenu);
    if (ativos == 0 && b) {
        const auto secoes = secoesMenu();
        QString secao;
        for (const SecaoMenu &s : secoes)
            if (s.palavra == b->secao)
                secao = QString(s.caption).remove(QLatin1Char('&'));
        texto += QStringLiteral("\rNenhum registro cadastrado: cadastre na janela \"") + b->caption
                 + QStringLiteral("\" do menu ") + secao + QStringLiteral(".");
    }
    ShowMessage(texto);
}

// ---- Record area -------------------------------------------------------------------

void TCadPessoas::escolherUnidade(const QString &id, const QString &c1, const QString &c2, const QString &c3)
{
    m_idUni = id;
    m_unidade[0]->setText(c1);
    m_unidade[1]->setText(c2);
    m_unidade[2]->setText(c3);
}

void TCadPessoas::escolherRota(const QString &id, const QString &descricao)
{
    m_idRot = id;
    m_rota->setText(descricao);
}

void TCadPessoas::escolherGrupo(const QString &id, const QString &descricao)
{
    m_idGrh = id;
    m_grupo->setText(descricao);
}

void TCadPessoas::escolherParentesco(int id) { m_parentesco->setCurrentIndex(m_parentesco->findData(id)); }

void TCadPessoas::escolherUnidadeConsulta(const QString &id) { m_cIdUni = id; }

void TCadPessoas::lookupUnidade(bool consulta)
{
    UnidadeEscolhida u;
    if (!escolherUnidadeAtiva(&u))
        return;
    if (consulta) {
        for (int i = 0; i < 3; ++i)
            m_cUni[i]->setText(u.codigo[i]);
        m_cIdUni = u.id;
    } else {
        escolherUnidade(u.id, u.codigo[0], u.codigo[1], u.codigo[2]);
    }
}

void TCadPessoas::lookupRota(bool consulta)
{
    VelmorMain::auxDeBotao = QStringLiteral("S");
    if (!LV(30, QStringLiteral("DS_ROTA_ROT"),
            QStringLiteral("Select DS_ROTA_ROT AS Descricao, ID_CODIGO_ROT AS Codigo FROM ROTAS WHERE CD_STATUS_ROT = "
                           "\"ATIVO\" AND TP_ROTA_ROT <> \"V\""),
            QString(), VelmorMain::auxDeBotao, QStringLiteral("order by 1"), QStringLiteral("S"), QStringLiteral("S"), 0))
        return;
    if (consulta) {
        m_cIdRot = RET(2);
        m_cRota->setText(RET(1));
    } else {
        escolherRota(RET(2), RET(1));
    }
}

void TCadPessoas::lookupGrupo(bool consulta)
{
    VelmorMain::auxDeBotao = QStringLiteral("S");
    if (!LV(30, QStringLiteral("DS_GRUPO_HORARIO_GRH"),
            QStringLiteral("Select DS_GRUPO_HORARIO_GRH AS Descricao, ID_CODIGO_GRH AS Codigo FROM GRUPO_HORARIOS WHERE "
                           "CD_STATUS_GRH = \"ATIVO\""),
            QString(), VelmorMain::auxDeBotao, QStringLiteral("order by 1"), QStringLiteral("S"), QStringLiteral("S"), 0))
        return;
    if (consulta) {
        m_cIdGrh = RET(2);
        m_cGrupo->setText(RET(1));
    } else {
        escolherGrupo(RET(2), RET(1));
    }
}

void TCadPessoas::mostrarCampos(const QVariantMap &l)
{
    CadastroFrame::mostrarCampos(l);
    escolherUnidade(texto(l.value(kUni)), texto(l.value(kAuxUni[0])), texto(l.value(kAuxUni[1])),
                    texto(l.value(kAuxUni[2])));
    escolherRota(texto(l.value(kRot)), texto(l.value(kAuxRot)));
    escolherGrupo(texto(l.value(kGrh)), texto(l.value(kAuxGrh)));
    m_parentesco->setCurrentIndex(l.value(kPrt).isNull() ? -1 : m_parentesco->findData(l.value(kPrt).toInt()));
    m_validadeDe->setText(dataTexto(l.value(QStringLiteral("DT_VALIDADE_DE_PES"))));
    m_validadeAte->setText(dataTexto(l.value(QStringLiteral("DT_VALIDADE_ATE_PES"))));
}

void TCadPessoas::lerCampos(QVariantMap &l) const
{
    l.insert(kUni, m_idUni.isEmpty() ? QVariant() : QVariant(m_idUni.toInt()));
    l.insert(kRot, m_idRot.isEmpty() ? QVariant() : QVariant(m_idRot.toInt()));
    l.insert(kGrh, m_idGrh.isEmpty() ? QVariant() : QVariant(m_idGrh.toInt()));
    l.insert(kPrt, m_parentesco->currentIndex() < 0 ? QVariant() : m_parentesco->currentData());
    for (int i = 0; i < 3; ++i)
        l.insert(kAuxUni[i], m_unidade[i]->text());
    l.insert(kAuxRot, m_rota->text());
    l.insert(kAuxGrh, m_grupo->text());
    const auto dataDe = [](const QLineEdit *e) {
        const QDate d = QDate::fromString(e->text(), QStringLiteral("dd/MM/yyyy"));
        return d.isValid() ? QVariant(d.startOfDay()) : QVariant();
    };
    if (QVariant v = dataDe(m_validadeDe); v.isValid())
        l.insert(QStringLiteral("DT_VALIDADE_DE_PES"), v);
    if (QVariant v = dataDe(m_validadeAte); v.isValid())
        l.insert(QStringLiteral("DT_VALIDADE_ATE_PES"), v);
}

void TCadPessoas::habilitarCampos(bool on)
{
    CadastroFrame::habilitarCampos(on);
    for (QWidget *w : std::as_const(m_proprios))
        w->setEnabled(on);
}

bool TCadPessoas::linhaVisivel(const QVariantMap &l) const
{
    return texto(l.value(QStringLiteral("CD_STATUS_PES"))) != QLatin1String("INATIVO")
           && texto(l.value(QStringLiteral("CD_TIPO_PES"))) == QLatin1String("C");
}

bool TCadPessoas::preencherNovo(QVariantMap &l)
{
    for (int i = 1; i <= 3; ++i)
        l.insert(QStringLiteral("IC_NIVEL_ACES%1_PES").arg(i), QStringLiteral("A"));
    l.insert(QStringLiteral("CD_TIPO_PES"), QStringLiteral("C"));
    // The marker every reader of the column takes for "no keypad password".
    l.insert(QStringLiteral("CD_SENHA_PES"), installSetting(Instalacao::SenhaPadraoPessoa));
    l.insert(QStringLiteral("DT_VALIDADE_DE_PES"), QDate(2000, 1, 1).startOfDay());
    l.insert(QStringLiteral("DT_VALIDADE_ATE_PES"), QDate(2035, 12, 31).startOfDay());
    l.insert(QStringLiteral("CD_USU_ULT_ATU_PES"), VelmorMain::auxUsuario);
    l.insert(QStringLiteral("TS_ULT_ATU_PES"), QDateTime::currentDateTime());
    return true;
}

void TCadPessoas::Incluir()
{
    if (MainWindowServices *f = VelmorForm())
        f->Parametros();
    CadastroFrame::Incluir();
    if (!pendente())
        return;
    Limpa_Cryp();
    m_modeloUnidade->setRowCount(0);
    m_parentesco->setFocus();
}

void TCadPessoas::Confirma()
{
    if (m_aguardando) {
        ShowMessage(QStringLiteral("Processamento em curso! Aguarde...."));
        return;
    }
    if (!pendente()) {
        if (!m_alterouCryp2)
            ShowMessage(QStringLiteral("Não existe Registros em modo Edição"));
        m_alterouCryp2 = false;
        return;
    }
    // The list moves to the written row before its personal data are written: the fields
    // must not be read again meanwhile.
    m_gravando = true;
    CadastroFrame::Confirma();
    m_gravando = false;
}

bool TCadPessoas::conferir(const QVariantMap &l)
{
    if (falta(texto(l.value(kUni)))) {
        faltaInformar(QStringLiteral("Falta informar a unidade!"), QStringLiteral("UNIDADES"), QStringLiteral("UNI"),
                      QStringLiteral("btnUnidades"));
        return false;
    }
    if (falta(texto(l.value(kPrt)))) {
        faltaInformar(QStringLiteral("Falta informar o parentesco!"), QStringLiteral("PARENTESCO"), QStringLiteral("PRT"),
                      QStringLiteral("btnParentesco"));
        m_parentesco->setFocus();
        return false;
    }
    if (falta(texto(l.value(kRot)))) {
        faltaInformar(QStringLiteral("Falta informar a Rota!"), QStringLiteral("ROTAS"), QStringLiteral("ROT"),
                      QStringLiteral("btnRotas"));
        return false;
    }
    if (falta(texto(l.value(kGrh)))) {
        faltaInformar(QStringLiteral("Falta informar o Horário!"), QStringLiteral("GRUPO_HORARIOS"), QStringLiteral("GRH"),
                      QStringLiteral("btnGrupoHorarios"));
        return false;
    }
    return true;
}

void TCadPessoas::antesDeGravar(QVariantMap &l)
{
    l.insert(QStringLiteral("NM_PESSOA_PES"), RemoverAcentos(texto(l.value(QStringLiteral("NM_PESSOA_PES")))));
}

// ---- Deletion ----------------------------------------------------------------------

void TCadPessoas::Excluir()
{
    if (linhas() == 0 || linhaAtual() < 0) {
        ShowMessage(QStringLiteral("Não existe Registros para serem Excluídos"));
        return;
    }
    if (!AskYesNo(QStringLiteral("Você tem certeza que deseja excluir o registro?")))
        return;
    const int pessoa = valor(linhaAtual(), QStringLiteral("ID_CODIGO_PES")).toInt();
    QSqlDatabase db = conexao();
    const QDateTime agora = QDateTime::currentDateTime();
    // The credentials, their distribution rows and the person change together or not at all.
    Db::begin(db);
    auto falhou = [&db](const QString &sql) {
        Db::rollback(db);
        ShowMessage(QStringLiteral("Erro Sql\r") + sql);
    };
    const QString sqlDsp = QStringLiteral(
        "SELECT ID_CODIGO_DSP FROM DISPOSITIVOS WHERE ID_CODIGO_PES_DSP = ? AND CD_STATUS_DSP = \"ATIVO\"");
    const QString sqlDde = QStringLiteral(
        "UPDATE DISTRIBUICAO_DISP_EQUIP SET CD_STATUS_DDE = \"INATIVO\", IC_EXCLUSAO_DDE = \"C\", IC_INCLUSAO_DDE = \"C\" "
        "WHERE ID_CODIGO_DSP_DDE = ? AND CD_STATUS_DDE = \"ATIVO\"");
    const QString sqlInativa = QStringLiteral(
        "UPDATE DISPOSITIVOS SET CD_STATUS_DSP = \"INATIVO\", IC_ATUAL_DIST_DSP = \"N\", TS_ULT_ATU_DSP = ? "
        "WHERE ID_CODIGO_DSP = ?");
    SqlQuery q(db);
    bool cascata = q.exec(sqlDsp, {pessoa});
    if (!cascata)
        falhou(sqlDsp);
    for (int i = 0; cascata && i < q.countRows(); ++i) {
        const int dsp = q.rows().at(i).value(0).toInt();
        SqlQuery u(db);
        if (!u.exec(sqlDde, {dsp})) {
            falhou(sqlDde);
            cascata = false;
        } else if (!u.exec(sqlInativa, {agora, dsp})) {
            falhou(sqlInativa);
            cascata = false;
        }
    }
    if (!cascata) {
        ShowMessage(QStringLiteral("Erro ao desvincular todos os Tipos de Acesso da Pessoa!"));
        return;
    }
    const QString sqlPes = QStringLiteral(
        "UPDATE PESSOA SET CD_STATUS_PES = \"INATIVO\", CD_USU_ULT_ATU_PES = ?, TS_ULT_ATU_PES = ? WHERE ID_CODIGO_PES = ?");
    SqlQuery p(db);
    if (!p.exec(sqlPes, {VelmorMain::auxUsuario, agora, pessoa})) {
        falhou(sqlPes);
        return;
    }
    if (!Db::commit(db)) {
        Db::rollback(db);
        ShowMessage(QStringLiteral("Erro ao Excluir Registro."));
        return;
    }
    avisarMonitor();
    Executar();
}

void TCadPessoas::avisarMonitor()
{
    if (!m_monitor->verde()) {
        ShowMessage(QStringLiteral("Servidor para atualização automática desativado"));
        return;
    }
    if (!m_monitor->conectado())
        return;
    // "Confirma" waits from now until the answer.
    m_aguardando = true;
    QTimer::singleShot(m_tempos.antesDoAviso, this, [this] {
        if (!m_monitor->enviar(Json_0003(VelmorMain::auxEstacao, QStringLiteral("cadpes")))) {
            m_aguardando = false;
            ShowMessage(QStringLiteral("Erro ao enviar a solicitação ao Monitor!"));
            return;
        }
        m_timeOut->start(m_tempos.semResposta);
    });
}

void TCadPessoas::pararEspera()
{
    m_timeOut->stop();
    m_aguardando = false;
}

void TCadPessoas::mensagemBus(const QString &codigo, const QString &texto)
{
    if (codigo == QLatin1String("0099")) {
        const CamposJson c(texto);
        const QString dados = c.valor(QStringLiteral("dados"));
        if (dados == QLatin1String("cadpes")) {
            pararEspera();
            if (c.valor(QStringLiteral("jsonretorno")) == QLatin1String("0003"))
                ShowMessage(QStringLiteral("Atualização  Iniciada!"));
        } else if (dados == QLatin1String("<RECEBIDO>")) {
            pararEspera();
        }
    } else if (codigo == QLatin1String("0040")) {
        pararEspera();
        // Only the picture of the terminal chosen for this person's capture.
        const QStringList t = m_faciais->currentData().toStringList();
        if (m_facialPessoa.isEmpty() || t.value(0) != CamposJson(texto).valor(QStringLiteral("ipfacial")))
            return;
        QFile temp(dbFolder(parametro(QStringLiteral("DS_DIR_TEMPORARIO_REM_PAR"))) + QStringLiteral("ImageTemp.jpg"));
        if (temp.open(QIODevice::ReadOnly)
            && CapturaFacial::gravarFoto(temp.readAll(), dbFolder(parametro(QStringLiteral("DS_DIR_FOTOS_PES_PAR")))
                                                          + m_facialPessoa + QStringLiteral(".jpg")))
            mostrarFotoAtual();
        m_facialPessoa.clear();
    }
}

// ---- Consult -----------------------------------------------------------------------

void TCadPessoas::Consultar()
{
    if (MainWindowServices *f = VelmorForm())
        f->Parametros();
    m_cParentesco->clear();
    m_cParentesco->addItem(QString());
    const QString sql = QStringLiteral(
        "SELECT ID_CODIGO_PRT, DS_PARENTESCO_PRT FROM PARENTESCO WHERE CD_STATUS_PRT = \"ATIVO\" ORDER BY DS_PARENTESCO_PRT");
    SqlQuery q(conexao());
    if (!q.exec(sql)) {
        ShowMessage(QStringLiteral("Erro Sql\r") + sql);
    } else {
        while (q.next())
            m_cParentesco->addItem(TamCampo(q.text(0), QStringLiteral("NUMBER"), 2) + QStringLiteral("-") + q.text(1));
    }
    CadastroFrame::Consultar();
}

void TCadPessoas::Limpar()
{
    for (QLineEdit *e : {m_cId, m_cNome, m_cRota, m_cGrupo, m_cUni[0], m_cUni[1], m_cUni[2]})
        e->clear();
    m_cIdUni.clear();
    m_cIdRot.clear();
    m_cIdGrh.clear();
    m_cParentesco->setCurrentIndex(0);
    m_cStatus->setCurrentIndex(0);
}

QString TCadPessoas::sqlConsulta() const
{
    QString sql = sqlLista();
    const QString b = VelmorMain::auxBanco;
    const QString igual = QStringLiteral("=");
    sql += SqlForm(sql, QStringLiteral("P.ID_CODIGO_PES"), m_cId->text(), QStringLiteral("NUMBER"), igual, b);
    sql += SqlForm(sql, QStringLiteral("P.NM_PESSOA_PES"), m_cNome->text(), QStringLiteral("LIKE"), igual, b);
    sql += SqlForm(sql, QStringLiteral("P.ID_CODIGO_UNI_PES"), m_cIdUni, QStringLiteral("NUMBER"), igual, b);
    sql += SqlForm(sql, QStringLiteral("P.ID_CODIGO_ROT_PES"), m_cIdRot, QStringLiteral("NUMBER"), igual, b);
    sql += SqlForm(sql, QStringLiteral("P.ID_CODIGO_GRH_PES"), m_cIdGrh, QStringLiteral("NUMBER"), igual, b);
    sql += SqlForm(sql, QStringLiteral("P.ID_CODIGO_PRT_PES"), m_cParentesco->currentText().left(2),
                   QStringLiteral("NUMBER"), igual, b);
    sql += SqlForm(sql, QStringLiteral("P.CD_STATUS_PES"), m_cStatus->currentText(), QStringLiteral("CHAR"), igual, b);
    return sql;
}

// ---- Row changes -------------------------------------------------------------------

int TCadPessoas::pessoasDaUnidade() const { return m_modeloUnidade->rowCount(); }

void TCadPessoas::aoMudarLinha()
{
    if (!m_timerUnidade->isActive())
        m_timerUnidade->start();
    if (pendente() || m_gravando)
        return;
    const QVariantMap l = linhaCorrente();
    mostrarFotoAtual();
    // The passage list follows the row while its tab is shown and a date is filled.
    m_modeloEventos->setRowCount(0);
    if (m_paginas->currentIndex() == m_abaEventos && (!m_evDe->text().isEmpty() || !m_evAte->text().isEmpty()))
        Consulta_Eventos();
    if (m_concordo)
        Carrega_Cryp(texto(l.value(QStringLiteral("ID_CODIGO_PES"))));
    if (!l.isEmpty() && m_acerto->isChecked() && texto(l.value(kAuxUni[0])).isEmpty())
        acertarUnidade(l);
}

void TCadPessoas::lerPessoasDaUnidade()
{
    const QString uni = pendente() ? m_idUni : valor(linhaAtual(), kUni);
    if (uni.isEmpty() || uni == QLatin1String("0")) {
        m_modeloUnidade->setRowCount(0);
        return;
    }
    const QString sql = QStringLiteral(
        "SELECT ID_CODIGO_PES, NM_PESSOA_PES FROM PESSOA WHERE CD_STATUS_PES = \"ATIVO\" AND ID_CODIGO_UNI_PES = ?");
    SqlQuery q(conexao());
    if (!q.exec(sql, {uni.toInt()})) {
        ShowMessage(QStringLiteral("Erro Sql\r") + sql);
        return;
    }
    m_modeloUnidade->setRowCount(0);
    while (q.next())
        m_modeloUnidade->appendRow({new QStandardItem(q.text(0)), new QStandardItem(q.text(1))});
    m_gradeUnidade->setColumnWidth(0, 30);
}

void TCadPessoas::acertarUnidade(const QVariantMap &l)
{
    QSqlDatabase db = conexao();
    const int uni = l.value(kUni).toInt();
    const QString sqlUni = QStringLiteral("SELECT CD_UNIDADE1_UNI, CD_UNIDADE2_UNI FROM UNIDADES WHERE ID_CODIGO_UNI = ?");
    SqlQuery q(db);
    if (!q.exec(sqlUni, {uni})) {
        ShowMessage(QStringLiteral("Erro Sql\r") + sqlUni);
        return;
    }
    if (q.countRows() != 1)
        return;
    q.next();
    const QString sqlAtivas = QStringLiteral(
        "SELECT ID_CODIGO_UNI FROM UNIDADES WHERE CD_UNIDADE1_UNI = ? AND CD_UNIDADE2_UNI = ? AND CD_STATUS_UNI = \"ATIVO\"");
    SqlQuery a(db);
    if (!a.exec(sqlAtivas, {q.text(0), q.text(1)})) {
        ShowMessage(QStringLiteral("Erro Sql\r") + sqlAtivas);
        return;
    }
    SqlQuery u(db);
    if (a.countRows() == 1) {
        a.next();
        const QString sql = QStringLiteral("UPDATE PESSOA SET ID_CODIGO_UNI_PES = ? WHERE ID_CODIGO_PES = ?");
        if (!u.exec(sql, {a.value(0).toInt(), l.value(QStringLiteral("ID_CODIGO_PES")).toInt()}))
            ShowMessage(QStringLiteral("Erro Sql\r") + sql);
    } else {
        const QString sql = QStringLiteral("UPDATE UNIDADES SET CD_STATUS_UNI = \"ATIVO\" WHERE ID_CODIGO_UNI = ?");
        if (!u.exec(sql, {uni}))
            ShowMessage(QStringLiteral("Erro Sql\r") + sql);
    }
}

void TCadPessoas::mostrarEndereco()
{
    const QString uni = valor(linhaAtual(), kUni);
    if (linhaAtual() < 0 || uni.isEmpty())
        return;
    const QString sql = QStringLiteral("SELECT DS_ENDERECO_UNI FROM UNIDADES WHERE ID_CODIGO_UNI = ?");
    SqlQuery q(conexao());
    if (!q.exec(sql, {uni.toInt()})) {
        ShowMessage(QStringLiteral("Erro Sql\r") + sql);
        return;
    }
    if (q.countRows() != 1)
        return;
    q.next();
    const QString endereco = q.text(0);
    ShowMessage(endereco.isEmpty() ? QStringLiteral("Unidade sem endereço cadastrado!")
                                   : QStringLiteral("Endereço : ") + endereco);
}

void TCadPessoas::aoFechar()
{
    m_monitor->parar();
    m_timeOut->stop();
}

VELMOR_REGISTRAR_JANELA(3, TCadPessoas)

} // namespace velmor
