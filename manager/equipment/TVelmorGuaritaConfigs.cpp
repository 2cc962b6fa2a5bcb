/*
 * Drives the configuration window of a Guarita access module: its settings, display lines, labels,
 * collected credentials and mass release. The settings live in m_linha, which the combos and line
 * edits write to and mostrarLinha shows again; abrirConfig fills it from the database and a "0006"
 * answer from the module. Requests go through the monitor link: a button checks guardaOcupado and
 * guardaConexao, starts the wait and sends, and the answer comes back later to mensagemBus, which
 * renews or ends the wait. Label grids keep edited rows pending until stored, and collected
 * credentials stay in m_stgRecolhe until an import writes them to the database.
 */
#include "TVelmorGuaritaConfigs.h"
#include "InstallSettings.h"

#include "Conversions.h"
#include "BancoPrograma.h"
#include "Db.h"
#include "FilaLampada.h"
#include "GravaLog.h"
#include "JanelaRegistro.h"
#include "Json.h"
#include "LigacaoMonitor.h"
#include "ListVal.h"
#include "Mensagem.h"
#include "Paths.h"
#include "Validacao.h"
#include "VelmorMain.h"

#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace velmor {

namespace {
const QString kPrograma = QStringLiteral("btnGuarita");
const QString kQuebra = QStringLiteral("\n");

// A function and not a constant, so that each message carries the station held at the moment it is
// sent.
QString estacao() { return VelmorMain::auxEstacao; }

// The credential type of a Guarita device kind, by the kind's Guarita code.
int codigoGuarita(const QString &tipo)
{
    // The position in this list is the code, so a new kind may only be added at the end; inserting
    // one would shift the codes of those after it.
    static const QStringList k{QStringLiteral("CONTROLE"),  QStringLiteral("TAG ATIVO"), QStringLiteral("CARTAO"),
                               QStringLiteral("CATRACA"),   QStringLiteral("BIOMETRIA"), QStringLiteral("TAG PASSIVO"),
                               QStringLiteral("TECLADO")};
    // indexOf counts from 0 and gives -1 for a kind not listed, so the codes run from 1 to 7 and
    // an unknown kind gives 0. " cartao " is trimmed and raised to "CARTAO", found at 2, and gives
    // 3.
    return int(k.indexOf(tipo.trimmed().toUpper())) + 1;
}

// One width for each of the 16 columns of the collection grid; montarRecolher indexes it by
// column, so both must grow together.
const int kLargurasColeta[] = {30, 70, 70, 70, 150, 70, 70, 150, 70, 80, 70, 70, 70, 70, 80, 70};

// Reads a cell that may never have been filled: a QTableWidget holds no item there, and the result
// is then an empty text. The imports rely on this to skip blank rows.
QString celula(const QTableWidget *t, int r, int c)
{
    const QTableWidgetItem *i = t->item(r, c);
    return i ? i->text() : QString();
}
// Writes a cell, creating its item on first use. Setting the text fires itemChanged, so code that
// fills the label grids must hold m_preenchendo, or the rows would be taken as edited by the user.
void definir(QTableWidget *t, int r, int c, const QString &v)
{
    if (!t->item(r, c))
        t->setItem(r, c, new QTableWidgetItem);
    t->item(r, c)->setText(v);
}
} // namespace

// Hands out a reference to one shared object, so the times can be changed from outside. For the
// bus retry this has to happen before a window is built, since the constructor passes religar on
// to the link.
TVelmorGuaritaConfigs::Tempos &TVelmorGuaritaConfigs::temposPadrao()
{
    static Tempos t;
    return t;
}

// The function that opens the exported text, kept behind a reference so that a caller can put
// another one in its place. The default gives the path to the desktop's own program for it; false
// makes gerarCsv show an error.
std::function<bool(const QString &)> &TVelmorGuaritaConfigs::abrirArquivo()
{
    static std::function<bool(const QString &)> f = [](const QString &caminho) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(caminho));
    };
    return f;
}

// Builds the link and the queue first, because the top bar shows their lamps and captions, then
// the tabs, and only after that starts the link and loads the data. The loading has to come last:
// abrirConfig, abrirLabels and carregarTipos write straight into widgets that the montar methods
// create.
TVelmorGuaritaConfigs::TVelmorGuaritaConfigs(QWidget *parent) : JanelaVelmor(18, parent), m_tempos(temposPadrao())
{
    setObjectName(QStringLiteral("TVelmorGuaritaConfigs"));
    setWindowTitle(QStringLiteral("Configuração Módulo Guarita"));
    resize(673, height());

    m_monitor = new LigacaoMonitor(this, kPrograma, m_tempos.religar);
    connect(m_monitor, &LigacaoMonitor::mensagem, this, &TVelmorGuaritaConfigs::mensagemBus);
    m_fila = new FilaLampada(this, kPrograma, QStringLiteral("Thread Atividade"));
    // Index 7 passes through with nothing done; another index is logged as an unknown command.
    m_fila->fila().setHandler([](const THttpDadosPtr &t) {
        if (t->fIdx != 7)
            Grava_Log(kPrograma, cm_S_Alerta_verm, QStringLiteral("TrteHG"), cm_G_Modo_Arq_A_F, cm_S_GravaLog,
                      cm_S_Exibe_Mens, cm_N_2min_Mens, QStringLiteral("Comando %1 Desconhecido!").arg(t->fIdx),
                      cm_N_envia_email, VelmorMain::auxHabMensagens);
    });

    // The wait is single shot: it ends by itself once, with a message, unless terminarEspera stops
    // it or iniciarEspera starts it over.
    m_espera.setSingleShot(true);
    connect(&m_espera, &QTimer::timeout, this, [this] {
        m_aidWait->setVisible(false);
        ShowMessage(QStringLiteral("Execução não realizada por Tempo Excedido!"));
    });

    auto *raiz = new QVBoxLayout(this);
    auto *topo = new QHBoxLayout;
    m_monitor->rotulo()->setText(QStringLiteral("Conexão Controlador"));
    auto *btControlador = new QPushButton(QStringLiteral("Controlador"), this);
    // The same button closes an open link and opens a closed one.
    connect(btControlador, &QPushButton::clicked, this, [this] {
        if (m_monitor->conectado())
            m_monitor->parar();
        else
            m_monitor->iniciar();
    });
    m_aidWait = new QLabel(QStringLiteral("Aguarde..."), this);
    m_aidWait->setObjectName(QStringLiteral("aidWait"));
    m_aidWait->setVisible(false);
    topo->addWidget(m_monitor->lampada());
    topo->addWidget(m_monitor->rotulo());
    topo->addWidget(btControlador);
    topo->addWidget(m_fila->lampada());
    topo->addWidget(m_fila->rotulo());
    topo->addStretch();
    topo->addWidget(m_aidWait);
    auto *saida = new QPushButton(QStringLiteral("Saída"), this);
    connect(saida, &QPushButton::clicked, this, &JanelaVelmor::Encerra_Programa);
    topo->addWidget(saida);
    raiz->addLayout(topo);

    m_abas = new QTabWidget(this);
    m_abas->addTab(montarGeral(), QStringLiteral("Geral"));
    m_abas->addTab(montarTeclas(), QStringLiteral("Config. Teclas"));
    m_abas->addTab(montarDesperta(), QStringLiteral("Desperta Porteiro"));
    m_abas->addTab(montarPanico(), QStringLiteral("Pânico"));
    m_abas->addTab(montarLabels(), QStringLiteral("Labels Guarita"));
    m_abas->addTab(montarRecolher(), QStringLiteral("Recolher Disp"));
    m_abas->addTab(montarMassa(), QStringLiteral("Liberação em Massa"));
    raiz->addWidget(m_abas, 1);
    m_log = new QListWidget(this);
    m_log->setObjectName(QStringLiteral("lstLog"));
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("mmRetorno"));
    auto *baixo = new QHBoxLayout;
    baixo->addWidget(m_log);
    baixo->addWidget(m_memo);
    raiz->addLayout(baixo);

    // Started after the log, the memo and the tabs exist, since an arriving message may write to
    // them.
    m_monitor->iniciar();
    m_fila->fila().Abrir_Thread_Principal();
    abrirConfig();
    abrirLabels();
    carregarTipos();
    m_abas->setCurrentIndex(0);
}

TVelmorGuaritaConfigs::~TVelmorGuaritaConfigs() = default;

// The wait stops first, so that its time-out message can't appear while the window closes; then
// the queue and the link are shut.
void TVelmorGuaritaConfigs::aoFechar()
{
    m_espera.stop();
    m_fila->fila().Fechar();
    m_monitor->parar();
}

// ---- Layout -------------------------------------------------------------------------

QComboBox *TVelmorGuaritaConfigs::novoCombo(const QString &coluna)
{
    // The column name serves as object name, as key in m_combos and as key in m_linha, so one text
    // ties the widget to its database column.
    auto *c = new QComboBox(this);
    c->setObjectName(coluna);
    // The items go in before the signal is connected: filling an empty combo selects its first
    // item, and that change would otherwise be written into m_linha as if the user had chosen it.
    c->addItems(GuaritaBloco::itens(coluna));
    m_combos.insert(coluna, c);
    // Only a change made by the user reaches m_linha; while mostrarLinha fills the combos,
    // m_preenchendo keeps their signals out.
    connect(c, &QComboBox::currentTextChanged, this, [this, coluna](const QString &t) {
        if (!m_preenchendo)
            m_linha[coluna] = t;
    });
    return c;
}

QPushButton *TVelmorGuaritaConfigs::novoBotao(const QString &texto, void (TVelmorGuaritaConfigs::*acao)())
{
    auto *b = new QPushButton(texto, this);
    connect(b, &QPushButton::clicked, this, acao);
    return b;
}

// Finds a button anywhere in the window by its exact caption, or gives nullptr. The caption
// therefore works as a key: changing one also changes what must be asked for here, and the two
// lookup buttons, both "...", can't be told apart.
QPushButton *TVelmorGuaritaConfigs::botao(const QString &texto) const
{
    for (QPushButton *b : findChildren<QPushButton *>())
        if (b->text() == texto)
            return b;
    return nullptr;
}

QWidget *TVelmorGuaritaConfigs::montarGeral()
{
    auto *w = new QWidget;
    auto *f = new QFormLayout(w);
    // Caption and column of each combo, in the order shown. The captions hold accents and are read
    // as UTF-8; the column names are plain ASCII.
    const QList<QPair<const char *, const char *>> campos{
        {"Rótulo Unidade :", "DS_ROTULO_UNIDADE_GCF"},  {"Rótulo Bloco :", "DS_ROTULO_BLOCO_GCF"},
        {"Bip Dupla Passagem :", "IC_BIP_DUP_PASS_GCF"}, {"Buzzer :", "IC_BUZZER_GUAR_GCF"},
        {"Filtro Eventos Ext. :", "DS_FILT_EVENTOS_EXT_GCF"}, {"Sobrepor Acionamentos :", "IC_SOBREPOR_ACIO_GCF"},
        {"Controle de Vagas (Reentrada) :", "DS_REENTRADA_GCF"}, {"Número de Eventos :", "DS_NUM_LOGS_GCF"},
        {"Minutos :", "DS_TEMPO_LOGS_GCF"},               {"Tempo Teclas :", "DS_TEMPO_TECLAS_GCF"},
        {"Baud Rate CAN :", "DS_BAUDRATE_CAN_GCF"},      {"Velocidade Serial :", "DS_VEL_PORTA_SERIAL_GCF"},
        {"Contador Hexa :", "CD_CONTADOR_GCF"}};
    for (const auto &c : campos)
        f->addRow(QString::fromUtf8(c.first), novoCombo(QString::fromLatin1(c.second)));
    m_edLinha1 = new QLineEdit(w);
    m_edLinha1->setObjectName(QStringLiteral("DS_LINHA1_GCF"));
    m_edLinha2 = new QLineEdit(w);
    m_edLinha2->setObjectName(QStringLiteral("DS_LINHA2_GCF"));
    for (QLineEdit *e : {m_edLinha1, m_edLinha2}) {
        e->setMaxLength(20);
        // textEdited fires for typing only, not for setText, so mostrarLinha can fill these two
        // fields without their text coming back into m_linha.
        connect(e, &QLineEdit::textEdited, this, [this, e](const QString &t) { m_linha[e->objectName()] = t; });
    }
    f->addRow(QStringLiteral("Linha 2 :"), m_edLinha1);
    f->addRow(QStringLiteral("Linha 3 :"), m_edLinha2);
    auto *bts = new QHBoxLayout;
    bts->addWidget(novoBotao(QStringLiteral("Ler Dados Guarita"), &TVelmorGuaritaConfigs::lerDadosGuarita));
    bts->addWidget(novoBotao(QStringLiteral("Cancela"), &TVelmorGuaritaConfigs::cancelar));
    m_btSalva = novoBotao(QStringLiteral("Salva Conf."), &TVelmorGuaritaConfigs::salvarConf);
    // Stays disabled until a "0006" answer has been decoded, so the first save of the window
    // follows a successful read of the module.
    m_btSalva->setEnabled(false);
    bts->addWidget(m_btSalva);
    bts->addWidget(novoBotao(QStringLiteral("Atualizar Guarita"), &TVelmorGuaritaConfigs::atualizarGuarita));
    bts->addWidget(novoBotao(QStringLiteral("Data/Hora"), &TVelmorGuaritaConfigs::dataHora));
    f->addRow(bts);
    return w;
}

QWidget *TVelmorGuaritaConfigs::montarTeclas()
{
    auto *w = new QWidget;
    auto *g = new QGridLayout(w);
    g->addWidget(new QLabel(QStringLiteral("Tipo")), 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Nº Dispositivo")), 0, 2);
    g->addWidget(new QLabel(QStringLiteral("Saída")), 0, 3);
    // Row 0 holds the headings, so key k sits on row k. Its three columns are built from the same
    // number: key 3 uses DS_TC3_TIPO_DISP_GCF, DS_TC3_NUM_DISP_GCF and DS_TC3_NUM_SAIDA_GCF.
    for (int k = 1; k <= 6; ++k) {
        g->addWidget(new QLabel(QStringLiteral("Tecla %1 :").arg(k)), k, 0);
        g->addWidget(novoCombo(QStringLiteral("DS_TC%1_TIPO_DISP_GCF").arg(k)), k, 1);
        g->addWidget(novoCombo(QStringLiteral("DS_TC%1_NUM_DISP_GCF").arg(k)), k, 2);
        g->addWidget(novoCombo(QStringLiteral("DS_TC%1_NUM_SAIDA_GCF").arg(k)), k, 3);
    }
    return w;
}

QWidget *TVelmorGuaritaConfigs::montarDesperta()
{
    auto *w = new QWidget;
    auto *f = new QFormLayout(w);
    f->addRow(QStringLiteral("Modo Silencioso :"), novoCombo(QStringLiteral("IC_DESP_PORT_SILEN_GCF")));
    f->addRow(QStringLiteral("Hora Início :"), novoCombo(QStringLiteral("DS_HORA_INICIO_GCF")));
    f->addRow(QStringLiteral("Hora Fim :"), novoCombo(QStringLiteral("DS_HORA_FIM_GCF")));
    f->addRow(QStringLiteral("Tempo Relé :"), novoCombo(QStringLiteral("DS_TEMPO_RELE_PORTEIRO_GCF")));
    f->addRow(QStringLiteral("Tempo Desperta :"), novoCombo(QStringLiteral("DS_TEMPO_DESP_PORT_GCF")));
    f->addRow(QStringLiteral("Voz Porteiro :"), novoCombo(QStringLiteral("IC_MOD_VOZ_PORTEIRO_GCF")));
    // These captions are cut from the column name: mid(3) drops "IC_" and section drops the last
    // part. IC_MOD_VOZ_ROT1_2_GCF is shown as "MOD_VOZ_ROT1_2 :".
    for (const char *c : {"IC_MOD_VOZ_BATERIA_GCF", "IC_MOD_VOZ_ALARMES_GCF", "IC_MOD_VOZ_PLACA_GCF",
                          "IC_MOD_VOZ_COR_GCF", "IC_MOD_VOZ_MARCA_GCF", "IC_MOD_VOZ_ROT2_GCF", "IC_MOD_VOZ_ROT1_GCF",
                          "IC_MOD_VOZ_ROT1_2_GCF"})
        f->addRow(QString::fromLatin1(c).mid(3).section(QLatin1Char('_'), 0, -2) + QStringLiteral(" :"),
                  novoCombo(QString::fromLatin1(c)));
    return w;
}

QWidget *TVelmorGuaritaConfigs::montarPanico()
{
    auto *w = new QWidget;
    auto *f = new QFormLayout(w);
    f->addRow(QStringLiteral("Pânico Silencioso :"), novoCombo(QStringLiteral("IC_PANICO_SILEN_GCF")));
    // The button number is part of the column name, so the four rows map to IC_PANICO_B1_GCF up to
    // IC_PANICO_B4_GCF.
    for (int b = 1; b <= 4; ++b)
        f->addRow(QStringLiteral("Botão Pânico %1 :").arg(b), novoCombo(QStringLiteral("IC_PANICO_B%1_GCF").arg(b)));
    f->addRow(QStringLiteral("Tempo Relé Pânico :"), novoCombo(QStringLiteral("DS_TEMPO_RELE_PANICO_GCF")));
    return w;
}

QWidget *TVelmorGuaritaConfigs::montarLabels()
{
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    m_labels = new QTableWidget(0, 6, w);
    m_labels->setObjectName(QStringLiteral("grdLabels"));
    m_labels->setHorizontalHeaderLabels({QStringLiteral("Dispositivo"), QStringLiteral("Nome"), QStringLiteral("Saída 1"),
                                         QStringLiteral("Saída 2"), QStringLiteral("Saída 3"), QStringLiteral("Saída 4")});
    m_blocos = new QTableWidget(0, 2, w);
    m_blocos->setObjectName(QStringLiteral("grdBlocos"));
    m_blocos->setHorizontalHeaderLabels({QStringLiteral("Bloco"), QStringLiteral("Nome")});
    // A row edited in place is pending, as a row in edit: it is stored when the caret leaves
    // it, when the names are saved or sent, and dropped by "Cancela".
    for (QTableWidget *g : {m_labels, m_blocos}) {
        // Column 0 identifies the row and isn't edited, so a change there is ignored, as is one
        // made while abrirLabels fills the grid. The set keeps a row once, however many of its
        // cells change.
        connect(g, &QTableWidget::itemChanged, this, [this, g](QTableWidgetItem *i) {
            if (!m_preenchendo && i->column() > 0)
                (g == m_labels ? m_pendLabels : m_pendBlocos).insert(i->row());
        });
        // Moving between cells of the same row stores nothing yet. anterior is -1 when no cell was
        // current before, and there is then no row to store.
        connect(g, &QTableWidget::currentCellChanged, this, [this, g](int linha, int, int anterior, int) {
            if (anterior >= 0 && anterior != linha)
                gravarLinhaLabel(g, anterior);
        });
    }
    auto *h = new QHBoxLayout;
    h->addWidget(m_labels, 3);
    h->addWidget(m_blocos, 1);
    v->addLayout(h);
    auto *bts = new QHBoxLayout;
    bts->addWidget(novoBotao(QStringLiteral("Importar Labels do Módulo"), &TVelmorGuaritaConfigs::importarLabels));
    bts->addWidget(novoBotao(QStringLiteral("Enviar Labels Módulo"), &TVelmorGuaritaConfigs::enviarLabels));
    bts->addWidget(novoBotao(QStringLiteral("Salvar Labels no PC"), &TVelmorGuaritaConfigs::salvarLabels));
    m_progresso = new QProgressBar(w);
    // Ten steps, one for each part in which the module's labels arrive; labelsRecebidos sets the
    // part number as the value.
    m_progresso->setRange(0, 10);
    m_progresso->setValue(0);
    bts->addWidget(m_progresso);
    v->addLayout(bts);
    return w;
}

QWidget *TVelmorGuaritaConfigs::montarRecolher()
{
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    auto *f = new QGridLayout;
    m_edRota = new QLineEdit(w);
    m_edRota->setObjectName(QStringLiteral("edtIdRota"));
    m_edRotaNome = new QLineEdit(w);
    m_edRotaNome->setReadOnly(true);
    m_edHorario = new QLineEdit(w);
    m_edHorario->setObjectName(QStringLiteral("edtIdHorario"));
    m_edHorarioNome = new QLineEdit(w);
    m_edHorarioNome->setReadOnly(true);
    // Makes the "..." button of a code and name pair. The chosen row's second value goes to the
    // code field and its first to the name field, so a SELECT passed in must list the description
    // before the code.
    auto lookup = [this, w](const QString &campo, const QString &sql, QLineEdit *id, QLineEdit *nome) {
        auto *b = new QPushButton(QStringLiteral("..."), w);
        // The pointers and texts are captured by value because the lambda runs long after
        // montarRecolher has returned.
        connect(b, &QPushButton::clicked, this, [campo, sql, id, nome] {
            VelmorMain::auxDeBotao = QStringLiteral("S");
            if (LV(30, campo, sql, QString(), VelmorMain::auxDeBotao, QStringLiteral("order by 1"), QStringLiteral("S"),
                   QStringLiteral("S"), 0)) {
                id->setText(RET(2));
                nome->setText(RET(1));
            }
        });
        return b;
    };
    f->addWidget(new QLabel(QStringLiteral("Rota :")), 0, 0);
    f->addWidget(m_edRota, 0, 1);
    f->addWidget(lookup(QStringLiteral("DS_ROTA_ROT"),
                        QStringLiteral("Select DS_ROTA_ROT AS Descricao, ID_CODIGO_ROT AS Codigo FROM ROTAS WHERE "
                                       "CD_STATUS_ROT = \"ATIVO\""),
                        m_edRota, m_edRotaNome),
                 0, 2);
    f->addWidget(m_edRotaNome, 0, 3);
    f->addWidget(new QLabel(QStringLiteral("Horário :")), 1, 0);
    f->addWidget(m_edHorario, 1, 1);
    f->addWidget(lookup(QStringLiteral("DS_GRUPO_HORARIO_GRH"),
                        QStringLiteral("Select DS_GRUPO_HORARIO_GRH AS Descricao, ID_CODIGO_GRH AS Codigo FROM "
                                       "GRUPO_HORARIOS WHERE CD_STATUS_GRH = \"ATIVO\""),
                        m_edHorario, m_edHorarioNome),
                 1, 2);
    f->addWidget(m_edHorarioNome, 1, 3);
    m_lbQtde = new QLabel(QStringLiteral("Qtde : 0"), w);
    m_lbQtde->setObjectName(QStringLiteral("lbQtde"));
    f->addWidget(m_lbQtde, 2, 0, 1, 2);
    auto *agrupamento = new QComboBox(w);
    agrupamento->addItems({QStringLiteral("Nome"), QStringLiteral("Nome Apto Bloco")});
    f->addWidget(new QLabel(QStringLiteral("Agrupamento")), 2, 2);
    f->addWidget(agrupamento, 2, 3);
    v->addLayout(f);
    // Row 0 carries the titles in place of the hidden header, so data starts at row 1. The grid
    // keeps at least two rows, the titles and one blank; loteRecebido holds to the same minimum.
    m_stgRecolhe = new QTableWidget(2, 16, w);
    m_stgRecolhe->setObjectName(QStringLiteral("StgRecolhe"));
    m_stgRecolhe->horizontalHeader()->setVisible(false);
    for (int c = 0; c < 16; ++c) {
        definir(m_stgRecolhe, 0, c, Json_0027_Titulos().at(c));
        m_stgRecolhe->setColumnWidth(c, kLargurasColeta[c]);
    }
    v->addWidget(m_stgRecolhe, 1);
    auto *bts = new QHBoxLayout;
    bts->addWidget(novoBotao(QStringLiteral("Recolher"), &TVelmorGuaritaConfigs::recolher));
    m_btImportarPessoa = novoBotao(QStringLiteral("Importar Pessoa"), &TVelmorGuaritaConfigs::importarPessoa);
    bts->addWidget(m_btImportarPessoa);
    bts->addWidget(novoBotao(QStringLiteral("Importar Dispositivo"), &TVelmorGuaritaConfigs::importarDispositivo));
    bts->addWidget(novoBotao(QStringLiteral("Gerar CSV"), &TVelmorGuaritaConfigs::gerarCsv));
    v->addLayout(bts);
    return w;
}

QWidget *TVelmorGuaritaConfigs::montarMassa()
{
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    auto *h = new QHBoxLayout;
    h->addWidget(new QLabel(QStringLiteral("Selecionar Dispositivo :")));
    m_cbTipos = new QComboBox(w);
    m_cbTipos->setObjectName(QStringLiteral("cbDispositivo"));
    h->addWidget(m_cbTipos);
    h->addWidget(novoBotao(QStringLiteral("Executar"), &TVelmorGuaritaConfigs::executarMassa));
    h->addWidget(novoBotao(QStringLiteral("Liberar"), &TVelmorGuaritaConfigs::liberarMassa));
    v->addLayout(h);
    // The four columns follow the order of the SELECT in executarMassa, which fills them by
    // position.
    m_massa = new QTableWidget(0, 4, w);
    m_massa->setObjectName(QStringLiteral("grdMassa"));
    m_massa->setHorizontalHeaderLabels(
        {QStringLiteral("CODIGO"), QStringLiteral("ATUAL"), QStringLiteral("NOME"), QStringLiteral("DESCRICAO")});
    v->addWidget(m_massa, 1);
    return w;
}

// ---- Bus, guards and the wait ------------------------------------------------------------

void TVelmorGuaritaConfigs::log(const QString &texto)
{
    m_log->addItem(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) + QStringLiteral(" - ")
                   + texto);
}

// True means free to go on. While an earlier request is still waited for, it tells the user and
// gives false, and the caller must return without sending.
bool TVelmorGuaritaConfigs::guardaOcupado()
{
    if (!esperando())
        return true;
    ShowMessage(QStringLiteral("Existe processo em execução aguarde sua finalização!"));
    return false;
}

// Refuses when the monitor's lamp isn't green. When it is green but the link is down, the link is
// started and the answer is still true, so the caller goes straight on to send.
bool TVelmorGuaritaConfigs::guardaConexao()
{
    if (!m_monitor->verde()) {
        ShowMessage(QStringLiteral("Atualização automática desativada, ") + kQuebra
                    + QStringLiteral("clique no botão controlador topo direito da tela") + kQuebra
                    + QStringLiteral("caso o problema persista aguarde a atualização realizada pelo servidor!"));
        return false;
    }
    if (!m_monitor->conectado())
        m_monitor->iniciar();
    return true;
}

void TVelmorGuaritaConfigs::iniciarEspera(int segundos)
{
    m_aidWait->setVisible(true);
    // At least one second, so a timeout field that is empty or not a number, which toInt turns
    // into 0, still gives a real wait. Starting a running timer sets it back to the full time,
    // which is how later messages prolong a wait.
    m_espera.start(qMax(1, segundos) * 1000);
}

void TVelmorGuaritaConfigs::terminarEspera()
{
    m_aidWait->setVisible(false);
    m_espera.stop();
}

// Sends through the link and reports a failure to the user itself, so callers need only look at
// the result when further steps depend on it.
bool TVelmorGuaritaConfigs::enviar(const QString &mensagem)
{
    if (m_monitor->enviar(mensagem))
        return true;
    ShowMessage(QStringLiteral("Não foi possível enviar o aviso de Atualização de Dispositivo"));
    return false;
}

// Takes each bus message by its code and moves the pending request forward. Some codes carry data
// ("0006", "0008", "0012", "0027"), others only steer the wait ("0011", "0098", "0099") or inform
// the user ("0097"). A code not listed here is ignored.
void TVelmorGuaritaConfigs::mensagemBus(const QString &codigo, const QString &texto)
{
    const CamposJson m(texto);
    if (codigo == QLatin1String("0006")) {
        m_preenchendo = true;
        const bool ok = GuaritaBloco::decodificar(m.valor(QStringLiteral("dados")), m_linha);
        m_preenchendo = false;
        // Shown before the result is looked at, so the screen matches m_linha whether or not the
        // block could be decoded.
        mostrarLinha();
        if (!ok) {
            ShowMessage(QStringLiteral("Não foi possível editar as informações do módulo Guarita!"));
            return;
        }
        m_btSalva->setEnabled(true);
        if (guardaConexao()) {
            // The display lines don't come with the block: they are asked for separately once it
            // has arrived, and the "0008" answer closes the wait begun here.
            iniciarEspera(3);
            enviar(Json_0007(estacao(), QStringLiteral("<SOLICITAR MENSAGEM>")));
        }
    } else if (codigo == QLatin1String("0008")) {
        // Both lines are decoded into locals first, so an answer that can't be read leaves the
        // lines in m_linha as they were. The wait ends either way.
        QString l1, l2;
        if (GuaritaBloco::decodificarLinhas(m.valor(QStringLiteral("dados")), &l1, &l2)) {
            m_linha[QStringLiteral("DS_LINHA1_GCF")] = l1;
            m_linha[QStringLiteral("DS_LINHA2_GCF")] = l2;
            mostrarLinha();
        }
        terminarEspera();
    } else if (codigo == QLatin1String("0011")) {
        // The other side says how long the work will take, and the wait starts over with that many
        // seconds.
        iniciarEspera(m.valor(QStringLiteral("timeout")).toInt());
    } else if (codigo == QLatin1String("0012")) {
        labelsRecebidos(m.valor(QStringLiteral("parte")), m.valor(QStringLiteral("dados")));
    } else if (codigo == QLatin1String("0027")) {
        loteRecebido(texto);
    } else if (codigo == QLatin1String("0097")) {
        ShowMessage(QStringLiteral("Aguarde alguns instantes Controlador Guarita Ocupado com Solicitações do Client ")
                    + m.valor(QStringLiteral("client")));
    } else if (codigo == QLatin1String("0098")) {
        // The request is over, well or badly. Any erro other than "0" adds the error notice, and
        // the text in dados is shown in both cases.
        terminarEspera();
        if (m.valor(QStringLiteral("erro")) != QLatin1String("0"))
            ShowMessage(QStringLiteral("Execução com erro!"));
        ShowMessage(m.valor(QStringLiteral("dados")));
    } else if (codigo == QLatin1String("0099")) {
        // Prolongs the wait only if the message speaks of the command this window is waiting for;
        // one about another command must not keep this window busy.
        if (m.valor(QStringLiteral("jsonretorno")) == m_auxCmdWaitReturn)
            iniciarEspera(m.valor(QStringLiteral("timeout")).toInt());
    }
}

// ---- Configuration row --------------------------------------------------------------------

bool TVelmorGuaritaConfigs::abrirConfig()
{
    SqlQuery q(bancoPrograma());
    const QString sql = QStringLiteral("SELECT * FROM GUARITA_CONFIG");
    if (!q.exec(sql)) {
        ShowMessage(QStringLiteral("Erro Sql") + kQuebra + sql);
        return false;
    }
    m_linha.clear();
    if (q.next()) {
        // The block table decides which columns are read. Entries without a column name have no
        // place in the database and are passed over. Since salvarConf writes the keys of m_linha,
        // this list also settles what it stores.
        for (const GuaritaBloco::Campo &c : GuaritaBloco::campos())
            if (!c.coluna.isEmpty())
                m_linha[c.coluna] = q.text(c.coluna);
        // The two display lines travel apart from the block, so they are loaded by name here.
        m_linha[QStringLiteral("DS_LINHA1_GCF")] = q.text(QStringLiteral("DS_LINHA1_GCF"));
        m_linha[QStringLiteral("DS_LINHA2_GCF")] = q.text(QStringLiteral("DS_LINHA2_GCF"));
    }
    mostrarLinha();
    return true;
}

// Copies m_linha to the widgets. The flag matters: without it each combo would report its new text
// as an edit and write it back, adding empty entries for columns that m_linha doesn't hold.
void TVelmorGuaritaConfigs::mostrarLinha()
{
    m_preenchendo = true;
    for (auto it = m_combos.cbegin(); it != m_combos.cend(); ++it) {
        const QString v = m_linha.value(it.key());
        // A held text the list does not offer (a code the module holds) is shown as it is.
        if (!v.isEmpty() && it.value()->findText(v) < 0)
            it.value()->addItem(v);
        // For a text that isn't in the list findText gives -1, which leaves the combo without a
        // selection. After the step above, that can only be an empty text.
        it.value()->setCurrentIndex(it.value()->findText(v));
    }
    m_edLinha1->setText(m_linha.value(QStringLiteral("DS_LINHA1_GCF")));
    m_edLinha2->setText(m_linha.value(QStringLiteral("DS_LINHA2_GCF")));
    m_preenchendo = false;
}

// Asks the module for its configuration. The link is checked before abrirConfig, so that without a
// connection the edits on screen aren't thrown away for nothing. The stored row is loaded first
// and the "0006" answer is then decoded over it.
void TVelmorGuaritaConfigs::lerDadosGuarita()
{
    if (!guardaConexao())
        return;
    if (!abrirConfig())
        return;
    if (!guardaOcupado() || !guardaConexao())
        return;
    m_auxCmdWaitReturn = QStringLiteral("0005");
    iniciarEspera(3);
    enviar(Json_0005(estacao(), QStringLiteral("<SOLICITAR CONFIG>")));
}

// Drops unsaved edits by reading everything again; abrirLabels also empties the sets of pending
// label rows, so none of them is stored afterwards.
void TVelmorGuaritaConfigs::cancelar()
{
    abrirConfig();
    abrirLabels();
}

// Stores m_linha on the PC only; the module isn't touched. The UPDATE names no row and abrirConfig
// reads just the first, so the table is treated as holding a single configuration.
void TVelmorGuaritaConfigs::salvarConf()
{
    if (!AskYesNo(QStringLiteral("Deseja salvar as alterações do módulo Guarita no PC?")))
        return;
    QStringList sets;
    QVariantList valores;
    // Each pass adds one column and its value, so placeholders and values stay in step. The user
    // and the time are appended below in the same order for both lists.
    for (auto it = m_linha.cbegin(); it != m_linha.cend(); ++it) {
        sets << it.key() + QStringLiteral(" = ?");
        valores << it.value();
    }
    sets << QStringLiteral("CD_USU_ULT_ATU_CFG = ?") << QStringLiteral("TS_ULT_ATU_CFG = ?");
    valores << VelmorMain::auxUsuario << QDateTime::currentDateTime();
    SqlQuery q(bancoPrograma());
    // Column names come from the fixed block table, never from outside.
    if (!q.exec(QStringLiteral("UPDATE GUARITA_CONFIG SET ") + sets.join(QStringLiteral(", ")), valores)) {
        q.logFailure(kPrograma, QStringLiteral("GcSal1"));
        ShowMessage(QStringLiteral("Não foi possível salvar as alterações do módulo Guarita!"));
    }
}

void TVelmorGuaritaConfigs::atualizarGuarita()
{
    if (!guardaOcupado())
        return;
    if (!AskYesNo(QStringLiteral("Deseja atualizar as informações no módulo Guarita ?")))
        return;
    // Checked a second time because the state may have changed while the question was open.
    if (!guardaOcupado() || !guardaConexao())
        return;
    QString quadro;
    if (!GuaritaBloco::codificar(m_linha, &quadro)) {
        ShowMessage(QStringLiteral("Não foi possível atualizar o módulo Guarita!"));
        return;
    }
    // If the block can't be sent, nothing follows: no wait is started and the lines aren't
    // scheduled.
    if (!enviar(Json_0015(estacao(), quadro)))
        return;
    m_auxCmdWaitReturn = QStringLiteral("0002");
    iniciarEspera(7);
    // The driver takes the block and each line as separate module commands, 500 ms apart.
    const QString l1 = GuaritaBloco::codificarLinha(1, m_linha.value(QStringLiteral("DS_LINHA1_GCF")));
    // Both lines are encoded now and captured by value, so an edit or a reload between the steps
    // can't mix new lines with the block already sent.
    const QString l2 = GuaritaBloco::codificarLinha(2, m_linha.value(QStringLiteral("DS_LINHA2_GCF")));
    QTimer::singleShot(m_tempos.passo, this, [this, l1, l2] {
        if (guardaConexao())
            enviar(Json_0014(estacao(), l1));
        QTimer::singleShot(m_tempos.passo, this, [this, l2] {
            if (guardaConexao())
                enviar(Json_0014(estacao(), l2));
            // Starts the seven seconds over, so they count from the last command and not from the
            // block.
            iniciarEspera(7);
        });
    });
}

void TVelmorGuaritaConfigs::dataHora()
{
    if (!guardaOcupado() || !guardaConexao())
        return;
    m_auxCmdWaitReturn = QStringLiteral("0013");
    iniciarEspera(3);
    enviar(Json_0013(estacao(), QStringLiteral("<ATUALIZAR DATA/HORA>")));
}

// ---- Labels -------------------------------------------------------------------------------

// The pending row of a label grid, stored.
bool TVelmorGuaritaConfigs::gravarLinhaLabel(QTableWidget *g, int linha)
{
    // The two grids share this method; the grid passed in decides which set, table and key are
    // used.
    QSet<int> &pendentes = g == m_labels ? m_pendLabels : m_pendBlocos;
    // remove gives false for a row that wasn't pending, and then there is nothing to write and the
    // result is true. The row count protects against a row that has left the grid since it was
    // edited.
    if (!pendentes.remove(linha) || linha >= g->rowCount())
        return true;
    SqlQuery q(bancoPrograma());
    QString sql;
    QVariantList v;
    if (g == m_labels) {
        sql = QStringLiteral("UPDATE GUARITA_LABELS SET DS_DISP_ATUAL_GLB = ?, DS_DISP_SAIDA1_GLB = ?, DS_DISP_SAIDA2_GLB = ?, "
                             "DS_DISP_SAIDA3_GLB = ?, DS_DISP_SAIDA4_GLB = ? WHERE ID_LABEL_GLB = ?");
        // Columns 1 to 5 feed the five SET placeholders in order, and the id kept in column 0's
        // user data feeds the WHERE. Texts are cut to 8 characters, the length gravarLabels also
        // uses: "PORTARIA 1" is stored as "PORTARIA".
        for (int c = 1; c <= 5; ++c)
            v << celula(g, linha, c).left(8);
        v << g->item(linha, 0)->data(Qt::UserRole);
    } else {
        sql = QStringLiteral("UPDATE GUARITA_BLOCOS SET DS_BLOCO_GBL = ? WHERE CD_BLOCO_GBL = ?");
        // A block needs no hidden id, as the text of column 0 is its code.
        v << celula(g, linha, 1).left(8) << celula(g, linha, 0);
    }
    if (q.exec(sql, v))
        return true;
    ShowMessage(QStringLiteral("Erro Sql") + kQuebra + sql);
    return false;
}

bool TVelmorGuaritaConfigs::gravarLabelsPendentes()
{
    bool ok = true;
    for (QTableWidget *g : {m_labels, m_blocos}) {
        // A copy, because gravarLinhaLabel removes the row from the member set while this loop is
        // running.
        const QSet<int> pendentes = g == m_labels ? m_pendLabels : m_pendBlocos;
        // The call stands before "&& ok", so the remaining rows are still stored after one has
        // failed; the result is true only if all were.
        for (int linha : pendentes)
            ok = gravarLinhaLabel(g, linha) && ok;
    }
    return ok;
}

void TVelmorGuaritaConfigs::abrirLabels()
{
    // Emptied before the grids change. If shrinking a grid moves the current cell, the row being
    // left is no longer pending and nothing is written over the data about to be read.
    m_pendLabels.clear();
    m_pendBlocos.clear();
    // Keeps the itemChanged handlers from marking the rows filled below as edits.
    m_preenchendo = true;
    SqlQuery l(bancoPrograma());
    const QString sqlL = QStringLiteral("SELECT ID_LABEL_GLB, DS_DISPOSITIVO_GLB, DS_DISP_ATUAL_GLB, DS_DISP_SAIDA1_GLB, "
                                        "DS_DISP_SAIDA2_GLB, DS_DISP_SAIDA3_GLB, DS_DISP_SAIDA4_GLB FROM GUARITA_LABELS "
                                        "ORDER BY ID_LABEL_GLB");
    if (!l.exec(sqlL)) {
        ShowMessage(QStringLiteral("Erro Sql") + kQuebra + sqlL);
    } else {
        m_labels->setRowCount(l.countRows());
        for (int r = 0; l.next(); ++r) {
            // Column 0 of the query is the id, so grid column c takes query column c + 1. The id
            // itself is kept unseen in the first cell, where gravarLinhaLabel looks for it.
            for (int c = 0; c < 6; ++c)
                definir(m_labels, r, c, l.text(c + 1));
            m_labels->item(r, 0)->setData(Qt::UserRole, l.value(0));
            // Enabled only, without the editable flag: the device title can't be typed over.
            m_labels->item(r, 0)->setFlags(Qt::ItemIsEnabled);
        }
    }
    SqlQuery b(bancoPrograma());
    const QString sqlB = QStringLiteral("SELECT CD_BLOCO_GBL, DS_BLOCO_GBL FROM GUARITA_BLOCOS ORDER BY CD_BLOCO_GBL");
    if (!b.exec(sqlB)) {
        ShowMessage(QStringLiteral("Erro Sql") + kQuebra + sqlB);
    } else {
        m_blocos->setRowCount(b.countRows());
        for (int r = 0; b.next(); ++r) {
            definir(m_blocos, r, 0, b.text(0));
            definir(m_blocos, r, 1, b.text(1));
            // The code is the key of the UPDATE in gravarLinhaLabel, so it must stay as read.
            m_blocos->item(r, 0)->setFlags(Qt::ItemIsEnabled);
        }
    }
    m_preenchendo = false;
}

// Starts the import by asking for part "1". The parts come back as "0012" messages, and the tables
// are replaced only once the tenth has arrived.
void TVelmorGuaritaConfigs::importarLabels()
{
    ShowMessage(QStringLiteral("Atenção:") + kQuebra + QStringLiteral("Esse processo pode levar alguns minuto!"));
    m_progresso->setValue(0);
    if (!guardaOcupado() || !guardaConexao())
        return;
    m_auxCmdWaitReturn = QStringLiteral("0009");
    iniciarEspera(5);
    enviar(Json_0009(estacao(), QStringLiteral("<SOLICITAR LABEL>"), QStringLiteral("1")));
}

void TVelmorGuaritaConfigs::enviarLabels()
{
    ShowMessage(QStringLiteral("Atenção:") + kQuebra + QStringLiteral("Esse processo pode levar alguns minuto!"));
    // The order counts: pending rows are stored only after both guards have passed, and a row that
    // can't be stored stops the sending. The message itself carries no label text, so the edits
    // have to be in the database before it goes out.
    if (!guardaOcupado() || !guardaConexao() || !gravarLabelsPendentes())
        return;
    m_auxCmdWaitReturn = QStringLiteral("0016");
    iniciarEspera(3);
    enviar(Json_0016(estacao(), QStringLiteral("<ATUALIZAR LABEL>"), QStringLiteral("0")));
}

// Collects the ten parts of the labels, numbered from 1, and hands them on when part 10 arrives. A
// number that can't be read or lies outside 1 to 10 is refused and leaves the parts held so far
// alone.
void TVelmorGuaritaConfigs::labelsRecebidos(const QString &parte, const QString &dados)
{
    bool ok = false;
    const int n = parte.toInt(&ok);
    if (!ok || n < 1 || n > 10) {
        ShowMessage(QStringLiteral("Problemas na importação dos Labels!"));
        return;
    }
    // Part 1 opens a new import, so whatever an earlier, unfinished one left behind is discarded.
    if (n == 1)
        m_partes = QStringList(10);
    // Covers an import whose first part to arrive isn't part 1: without ten places the assignment
    // below would write outside the list.
    if (m_partes.size() != 10)
        m_partes = QStringList(10);
    m_progresso->setValue(n);
    m_memo->appendPlainText(dados);
    m_partes[n - 1] = dados;
    // Each part gives the next one a fresh 30 seconds.
    iniciarEspera(30);
    if (n != 10)
        return;
    QStringList lista;
    // The parts only make sense joined. If that fails the tables stay as they are, and the raw
    // parts are shown as one bracketed list, with each # turned into a quotation mark.
    if (!GuaritaBloco::juntarLabels(m_partes, &lista)) {
        terminarEspera();
        ShowMessage(QLatin1Char('[') + m_partes.join(QLatin1Char(',')).replace(QLatin1Char('#'), QLatin1Char('"'))
                    + QLatin1Char(']'));
        return;
    }
    gravarLabels(lista);
}

// Both tables are rebuilt in one transaction: a failure leaves the labels as they were.
void TVelmorGuaritaConfigs::gravarLabels(const QStringList &lista)
{
    QSqlDatabase db = bancoPrograma();
    const QString agora = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    db.transaction();
    SqlQuery q(db);
    // Common way out for a failure: undoes the transaction, names the statement, and reads the
    // grids again so that they show the labels still stored.
    auto falhou = [&](const QString &sql) {
        db.rollback();
        ShowMessage(QStringLiteral("Erro Sql") + kQuebra + sql);
        abrirLabels();
    };
    for (const QString &sql : {QStringLiteral("DELETE FROM GUARITA_LABELS"), QStringLiteral("DELETE FROM GUARITA_BLOCOS")})
        if (!q.exec(sql))
            return falhou(sql);
    const QString insB = QStringLiteral("INSERT INTO GUARITA_BLOCOS (CD_BLOCO_GBL, DS_BLOCO_GBL, CD_USU_CAD_GBL, "
                                        "TS_CADASTRO_GBL) VALUES (?, ?, ?, ?)");
    // Each name is cut to 8 characters, as when a row is edited by hand.
    for (const auto &b : GuaritaBloco::blocos(lista))
        if (!q.exec(insB, {b.first, b.second.left(8), VelmorMain::auxUsuario, agora}))
            return falhou(insB);
    const QString insL = QStringLiteral("INSERT INTO GUARITA_LABELS (ID_LABEL_GLB, DS_DISPOSITIVO_GLB, DS_DISP_ATUAL_GLB, "
                                        "DS_DISP_SAIDA1_GLB, DS_DISP_SAIDA2_GLB, DS_DISP_SAIDA3_GLB, DS_DISP_SAIDA4_GLB, "
                                        "CD_USU_CAD_GLB, TS_CADASTRO_GLB) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (const auto &r : GuaritaBloco::receptores(lista)) {
        // The INSERT has nine placeholders: id, title, name, four outputs, user and time. The
        // outputs are added in a loop, so a receiver must bring exactly four or the values no
        // longer fit.
        QVariantList v{r.id, r.titulo, r.nome.left(8)};
        for (const QString &s : r.saidas)
            v << s.left(8);
        v << VelmorMain::auxUsuario << agora;
        if (!q.exec(insL, v))
            return falhou(insL);
    }
    // A refused commit is treated like a failed statement, so the new labels count only after this
    // line.
    if (!db.commit())
        return falhou(QStringLiteral("COMMIT"));
    abrirLabels();
}

// ---- Collection, imports and export -------------------------------------------------------

void TVelmorGuaritaConfigs::setRotaHorario(const QString &rota, const QString &grupo)
{
    m_edRota->setText(rota);
    m_edHorario->setText(grupo);
}

// Asks the module for its stored credentials. The lamp is checked before the question, so the user
// isn't asked to confirm something that can't start. The answer comes in batches, each handled by
// loteRecebido.
void TVelmorGuaritaConfigs::recolher()
{
    if (!m_monitor->verde()) {
        ShowMessage(QStringLiteral("Sistema não esta conectado ao Monitor do Guarita"));
        return;
    }
    if (!AskYesNo(QStringLiteral("O sistema ficará inoperante durante o tempo de recolhimento, Confirma?")))
        return;
    if (!guardaOcupado() || !guardaConexao())
        return;
    m_auxCmdWaitReturn = QStringLiteral("0026");
    iniciarEspera(3);
    enviar(Json_0026(estacao(), QStringLiteral("<SOLICITAR DISPOSITIVO>")));
}

// Adds one batch of credentials to the grid. m_auxStgRecolheIdx remembers the last row filled, so
// each batch goes on below the one before it.
void TVelmorGuaritaConfigs::loteRecebido(const QString &texto)
{
    m_memo->appendPlainText(texto);
    const CamposJson o(texto);
    const int linhas = o.valor(QStringLiteral("rowcount")).toInt();
    // A count of 5 or less is taken as the first batch and restarts the numbering. With a count of
    // 5, four credentials go to rows 1 to 4; if the next batch says 9, the index is kept and its
    // first credential goes to row 5.
    if (linhas <= 5)
        m_auxStgRecolheIdx = 0;
    m_stgRecolhe->setRowCount(qMax(2, linhas));
    // Anything but "N" means that no more batches follow. With "N" the next one has ten seconds to
    // arrive.
    if (o.valor(QStringLiteral("fim")) != QLatin1String("N"))
        terminarEspera();
    else
        iniciarEspera(10);
    // The count includes the title row, hence the minus one: 5 is shown as 4. qMax keeps a missing
    // count from showing -1.
    m_lbQtde->setText(QStringLiteral("Qtde : %1").arg(qMax(0, linhas - 1)));
    const QJsonArray lista = QJsonDocument::fromJson(o.valor(QStringLiteral("dispositivos")).toUtf8()).array();
    for (const QJsonValue &v : lista) {
        const QJsonObject d = v.toObject();
        const int r = ++m_auxStgRecolheIdx;
        // The rows follow the credentials that really came, even if the announced count was
        // smaller.
        if (r >= m_stgRecolhe->rowCount())
            m_stgRecolhe->setRowCount(r + 1);
        definir(m_stgRecolhe, r, 0, QString::number(r));
        // Column 0 has the running number, so key c goes to column c + 1: fifteen keys fill
        // columns 1 to 15.
        for (int c = 0; c < 15; ++c)
            definir(m_stgRecolhe, r, c + 1, d.value(Json_0027_Chaves().at(c)).toString());
    }
}

// Makes sure that each collected row has a person in the database and writes the ids found or
// created back into the grid: column 7 gets the person, column 5 the unit. importarDispositivo
// reads these two cells, so it depends on this having run before.
void TVelmorGuaritaConfigs::importarPessoa()
{
    if (m_edRota->text().trimmed().isEmpty() || m_edHorario->text().trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Escolher uma Rota Padrão e um Horário Padrão."));
        return;
    }
    if (!guardaOcupado())
        return;
    m_btImportarPessoa->setEnabled(false);
    QSqlDatabase db = bancoPrograma();
    TdmValidacoes val(db);
    val.auxUsuario = VelmorMain::auxUsuario;
    const QString usuario = QString::number(VelmorMain::auxUsuario);
    const QString agora = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Row 0 holds the titles. A row without a running number was never filled and is skipped.
    for (int r = 1; r < m_stgRecolhe->rowCount(); ++r) {
        if (celula(m_stgRecolhe, r, 0).isEmpty())
            continue;
        const QString nome = celula(m_stgRecolhe, r, 4);
        SqlQuery q(db);
        const QString sel = QStringLiteral("SELECT ID_CODIGO_PES, ID_CODIGO_UNI_PES FROM PESSOA WHERE NM_PESSOA_PES = ? "
                                           "ORDER BY ID_CODIGO_PES");
        if (!q.exec(sel, {nome})) {
            if (!AskYesNo(QStringLiteral("Erro Sql ") + kQuebra + sel + kQuebra + QStringLiteral("Continua?")))
                break;
        } else if (q.next()) {
            // The name is already known, so nothing is inserted. The person with the lowest id is
            // used if several share the name, and the vehicle step is skipped too.
            definir(m_stgRecolhe, r, 7, q.text(0));
            definir(m_stgRecolhe, r, 5, q.text(1));
            continue;
        } else {
            // One person, with its unit and vehicle, is one change.
            db.transaction();
            // Column 5 still holds the unit's text at this point; it is replaced by the id only
            // once the person has been inserted.
            const QString unidade =
                val.Validacao_Pegar_ID_Unidade(celula(m_stgRecolhe, r, 5), celula(m_stgRecolhe, r, 6), usuario);
            SqlQuery ins(db);
            const QString sqlIns = QStringLiteral(
                "INSERT INTO PESSOA (NM_PESSOA_PES, ID_CODIGO_UNI_PES, ID_CODIGO_ROT_PES, ID_CODIGO_GRH_PES, "
                "ID_CODIGO_PRT_PES, CD_TIPO_PES, CD_STATUS_PES, IC_NIVEL_ACES1_PES, IC_NIVEL_ACES2_PES, "
                "IC_NIVEL_ACES3_PES, CD_SENHA_PES, DT_VALIDADE_DE_PES, DT_VALIDADE_ATE_PES, CD_USU_CAD_PES, "
                "CD_USU_ULT_ATU_PES, TS_CADASTRO_PES, TS_ULT_ATU_PES) VALUES (?, ?, ?, ?, 0, 'C', 'ATIVO', 'A', 'A', "
                "'A', ?, '2000-01-01', '2035-12-31', ?, ?, ?, ?)");
            QString pessoa;
            // The person is inserted only if a unit id came back; the && keeps the INSERT from
            // running without one. An empty pessoa afterwards stands for either failure.
            if (!unidade.isEmpty()
                && ins.exec(sqlIns, {nome, unidade.toInt(), m_edRota->text().toInt(), m_edHorario->text().toInt(),
                                     installSetting(Instalacao::SenhaPadraoPessoa), VelmorMain::auxUsuario,
                                     VelmorMain::auxUsuario, agora, agora}))
                pessoa = QString::number(ins.lastInsertId());
            if (pessoa.isEmpty() || pessoa == QLatin1String("0")) {
                // Takes back what was written through this connection since the transaction began.
                // The grid cells are still untouched, so the row keeps its original unit text.
                db.rollback();
                ShowMessage(QStringLiteral("Não foi possível inserir a Pessoa ") + nome);
                if (!AskYesNo(QStringLiteral("Erro ao inserir a pessoa ") + celula(m_stgRecolhe, r, 2) + kQuebra
                              + QStringLiteral("Continua?")))
                    break;
                continue;
            }
            definir(m_stgRecolhe, r, 7, pessoa);
            definir(m_stgRecolhe, r, 5, unidade);
            db.commit();
        }
        // Vehicle: only when last activation, battery and plate are all filled.
        if (!celula(m_stgRecolhe, r, 11).isEmpty() && !celula(m_stgRecolhe, r, 12).isEmpty()
            && !celula(m_stgRecolhe, r, 13).isEmpty()) {
            // Maker and colour are turned into ids first, because the vehicle is recorded with the
            // ids and not the names. Column 5 already holds the unit's id here.
            const QString fab = val.Validacao_Pegar_ID_Fabricante(celula(m_stgRecolhe, r, 14));
            m_memo->appendPlainText(QStringLiteral("Fabricante -> ") + fab + QStringLiteral(" - ")
                                    + celula(m_stgRecolhe, r, 14));
            const QString cor = val.Validacao_Pegar_ID_Cor(celula(m_stgRecolhe, r, 15));
            m_memo->appendPlainText(QStringLiteral("Cor -> ") + cor + QStringLiteral(" - ") + celula(m_stgRecolhe, r, 15));
            val.Validacao_Pegar_ID_Veiculo(celula(m_stgRecolhe, r, 13), fab, QStringLiteral("1"), cor,
                                           celula(m_stgRecolhe, r, 5), usuario);
        }
    }
    ShowMessage(QStringLiteral("Final de Importação de Pessoas"));
}

// Records the collected credentials that aren't yet active in the database. Person and unit are
// taken from columns 7 and 5 as importarPessoa left them.
void TVelmorGuaritaConfigs::importarDispositivo()
{
    if (m_edRota->text().trimmed().isEmpty() || m_edHorario->text().trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Escolher uma Rota Padrão e um Horário Padrão."));
        return;
    }
    if (!guardaOcupado())
        return;
    m_memo->clear();
    QSqlDatabase db = bancoPrograma();
    TdmValidacoes val(db);
    val.auxUsuario = VelmorMain::auxUsuario;
    for (int r = 1; r < m_stgRecolhe->rowCount(); ++r) {
        if (celula(m_stgRecolhe, r, 0).isEmpty())
            continue;
        // The grid shows the code as the module sends it; the table is searched and written with
        // the converted form, so both uses below must take this value.
        const QString codigo = Hex2Wieg(celula(m_stgRecolhe, r, 2));
        SqlQuery q(db);
        // Only an active credential counts as already present; one with the same code and another
        // status doesn't stop the import.
        const QString sel = QStringLiteral("SELECT ID_CODIGO_DSP FROM DISPOSITIVOS WHERE CD_DISPOSITIVO_DSP = ? AND "
                                           "CD_STATUS_DSP = 'ATIVO'");
        if (!q.exec(sel, {codigo})) {
            if (!AskYesNo(QStringLiteral("Erro Sql ") + kQuebra + sel + kQuebra + QStringLiteral("Continua?")))
                break;
            continue;
        }
        if (q.next())
            continue;
        // The credential type is the one whose Guarita code is the device kind's.
        QString tipo = QStringLiteral("0");
        // The type stays "0" if the query fails or no type has the code. A "CARTAO" row looks for
        // code 3, and the lowest id wins if several types share it.
        SqlQuery t(db);
        if (t.exec(QStringLiteral("SELECT ID_CODIGO_DPT FROM DISPOSITIVO_TIPOS WHERE CD_CTRL_GUARITA_DPT = ? "
                                  "ORDER BY ID_CODIGO_DPT"),
                   {QString::number(codigoGuarita(celula(m_stgRecolhe, r, 1)))})
            && t.next())
            tipo = t.text(0);
        m_memo->appendPlainText(celula(m_stgRecolhe, r, 4));
        val.Validacao_Gravar_Dispositivo(codigo, celula(m_stgRecolhe, r, 7), tipo, celula(m_stgRecolhe, r, 13),
                                         celula(m_stgRecolhe, r, 5));
    }
    ShowMessage(QStringLiteral("Final de Importação de Dispositivos"));
}

// Writes the whole grid, title row included, as text with 16 fields a line parted by semicolons,
// replacing the previous export, and then has it opened.
void TVelmorGuaritaConfigs::gerarCsv()
{
    // The folder has to exist, since QFile creates a file but not the directories above it.
    QDir().mkpath(installPath(QStringLiteral("Temp")));
    const QString caminho = installPath(QStringLiteral("Temp/Dispositivos.TXT"));
    QFile f(caminho);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        for (int r = 0; r < m_stgRecolhe->rowCount(); ++r) {
            QStringList c;
            for (int k = 0; k < 16; ++k)
                c << celula(m_stgRecolhe, r, k);
            // Written as Latin-1 with CR LF line ends, so a character outside Latin-1 isn't kept.
            f.write(c.join(QLatin1Char(';')).toLatin1() + "\r\n");
        }
        f.close();
    }
    ShowMessage(QStringLiteral("Arquivo Gerado!"));
    if (!abrirArquivo()(caminho))
        ShowMessage(QStringLiteral("Erro na Abertura do Arquivo ") + QDir::toNativeSeparators(caminho));
}

// ---- Mass release -------------------------------------------------------------------------

void TVelmorGuaritaConfigs::carregarTipos()
{
    m_cbTipos->clear();
    m_codigosTipo.clear();
    m_cbTipos->addItem(QStringLiteral("<TODOS>"));
    // The empty code keeps the lists level; index 0 stands for all types.
    m_codigosTipo << QString();
    SqlQuery q(bancoPrograma());
    if (!q.exec(QStringLiteral("SELECT DS_TIPO_CODIGO_DPT, CD_CTRL_GUARITA_DPT FROM DISPOSITIVO_TIPOS "
                               "ORDER BY ID_CODIGO_DPT"))) {
        ShowMessage(QStringLiteral("Erro de abertura Tabela Dispositivo_Tipos"));
        return;
    }
    while (q.next() && m_codigosTipo.size() <= 10) {
        const QString codigo = q.text(1).trimmed();
        // A type without a Guarita code, or with 0, can't be picked by code and isn't offered.
        if (codigo.isEmpty() || codigo == QLatin1String("0"))
            continue;
        m_cbTipos->addItem(q.text(0));
        m_codigosTipo << codigo;
    }
}

// The credentials of the chosen type, picked by the type's Guarita code.
QString TVelmorGuaritaConfigs::condicaoTipo(QVariantList *valores) const
{
    const int i = m_cbTipos->currentIndex();
    if (i <= 0 || i >= m_codigosTipo.size())
        return QString();
    *valores << m_codigosTipo.at(i);
    return QStringLiteral(" AND D.ID_CODIGO_DPT_DSP IN (SELECT ID_CODIGO_DPT FROM DISPOSITIVO_TIPOS WHERE "
                          "CD_CTRL_GUARITA_DPT = ?)");
}

void TVelmorGuaritaConfigs::executarMassa()
{
    QVariantList v;
    // condicaoTipo fills v while this text is put together, so v is complete before exec uses it.
    // The joins leave out credentials whose person or type isn't found.
    const QString sql = QStringLiteral("SELECT D.ID_CODIGO_DSP AS CODIGO, D.IC_ATUAL_DIST_DSP AS ATUAL, "
                                       "P.NM_PESSOA_PES AS NOME, T.DS_TIPO_CODIGO_DPT AS DESCRICAO FROM DISPOSITIVOS D "
                                       "JOIN PESSOA P ON P.ID_CODIGO_PES = D.ID_CODIGO_PES_DSP "
                                       "JOIN DISPOSITIVO_TIPOS T ON T.ID_CODIGO_DPT = D.ID_CODIGO_DPT_DSP "
                                       "WHERE D.CD_STATUS_DSP = 'ATIVO' AND P.CD_STATUS_PES = 'ATIVO'")
                        + condicaoTipo(&v) + QStringLiteral(" ORDER BY D.ID_CODIGO_DSP");
    SqlQuery q(bancoPrograma());
    if (!q.exec(sql, v)) {
        ShowMessage(QStringLiteral("Erro Sql") + kQuebra + sql);
        return;
    }
    m_massa->setRowCount(q.countRows());
    for (int r = 0; q.next(); ++r)
        for (int c = 0; c < 4; ++c)
            definir(m_massa, r, c, q.text(c));
}

// Sets the flag to "N" for active credentials of the type chosen at the moment of the click,
// whatever the grid shows. The list is then read again, so it displays the new state before the
// closing message.
void TVelmorGuaritaConfigs::liberarMassa()
{
    QVariantList v;
    const QString sql = QStringLiteral("UPDATE DISPOSITIVOS D SET D.IC_ATUAL_DIST_DSP = 'N' WHERE D.CD_STATUS_DSP = 'ATIVO'")
                        + condicaoTipo(&v);
    SqlQuery q(bancoPrograma());
    if (!q.exec(sql, v)) {
        ShowMessage(QStringLiteral("Erro Sql") + kQuebra + sql);
        return;
    }
    executarMassa();
    ShowMessage(QStringLiteral("Liberação realizada!"));
}

// The number is the same 18 that the constructor gives to JanelaVelmor; the two must be changed
// together.
VELMOR_REGISTRAR_JANELA(18, TVelmorGuaritaConfigs)

} // namespace velmor
