/*
 * Runs the main frame: it connects to the database, builds the side menu, applies an operator's
 * rights to it and manages the MDI windows, each known by an integer tag. iniciar must succeed
 * before mostrarLogin; the login window then calls Logar, which shapes the menu and opens the
 * monitor. m_janelas holds the sub-window of each tag and m_conteudos its content, and the two are
 * filled and emptied together. A menu button's text prefix records that its window is open, and
 * the minimizing and log-off loops rely on it. Windows do not destroy themselves: they ask through
 * solicitarFechamento, and a timer closes them later.
 */
#include "TVelmorForm.h"

#include "Db.h"
#include "JanelaProvisoria.h"
#include "JanelaRegistro.h"
#include "JanelaVelmor.h"
#include "JanelasShell.h"
#include "ListVal.h"
#include "PainelOnLine.h"
#include "Mensagem.h"
#include "Paths.h"
#include "StationConfig.h"
#include "TFormSenha.h"
#include "Temas.h"
#include "UtilRede.h"
#include "Validacao.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QSqlError>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <malloc.h>

namespace velmor {

namespace {
// This prefix on a button's caption is the mark of an open window. abrirJanela adds it,
// destruirJanela strips exactly two characters, and the loops that hide or close windows search
// for it, so its length and those places must change together.
const QString kSetaAberta = QStringLiteral("->");
// Logar hides the header of each of these sections without a null check, so every word here must
// also be a section of secoesMenu().
const QStringList kSecoes = {QStringLiteral("AUTORIZA"), QStringLiteral("INFRA"), QStringLiteral("CADASTRO"),
                             QStringLiteral("RELATORIO"), QStringLiteral("UTILITARIO"), QStringLiteral("CONFIGURACAO")};
} // namespace

TVelmorForm::TVelmorForm(const Tempos &tempos, QWidget *parent)
    : QMainWindow(parent), m_tempos(tempos)
{
    setObjectName(QStringLiteral("VelmorForm"));
    setWindowTitle(QStringLiteral("Velmor"));
    setVelmorForm(this);
    registrarJanelasShell();

    m_mdi = new QMdiArea(this);
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdi);
    // Window 5 is placed relative to the main image, so its position is set again each time it
    // becomes active.
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *sub) {
        if (sub && sub == m_janelas.value(5))
            posicionarConfiguracao();
    });
    // The image is a plain child of the viewport and not a sub-window, so it must be positioned by
    // hand in posicionarMainImage.
    m_mainImage = new QLabel(m_mdi->viewport());
    m_mainImage->hide();

    m_rede = new UtilRede(this);
    criarMenu();

    auto *barra = statusBar();
    auto *atualizar = new QToolButton(this);
    atualizar->setObjectName(QStringLiteral("imgAtualizar"));
    atualizar->setText(QStringLiteral("BD"));
    atualizar->setToolTip(QStringLiteral("Atualizar BD"));
    connect(atualizar, &QToolButton::clicked, this, [this] { Atualizar_Banco_Dados(); });
    barra->addWidget(atualizar);
    barra->addWidget(new QLabel(QStringLiteral("Usuário : "), this));
    m_lbNomeUsuario = new QLabel(this);
    barra->addWidget(m_lbNomeUsuario, 1);
    m_lbCriacao = new QLabel(this);
    barra->addPermanentWidget(m_lbCriacao);

    auto timer = [this](int ms, bool singleShot) {
        auto *t = new QTimer(this);
        t->setInterval(ms);
        t->setSingleShot(singleShot);
        return t;
    };
    // Only m_tmAtivaBanco repeats; the others fire once per start. None is started here: iniciar
    // and the methods that arm them do that.
    m_tmFormFree = timer(m_tempos.formFree, true);
    m_tmAtivaBanco = timer(m_tempos.primeiroTickBanco, false);
    m_tmAjustaCor = timer(m_tempos.ajustaCor, true);
    m_tmCadDispositivo = timer(m_tempos.abrirAdiado, true);
    m_tmCadVeiculo = timer(m_tempos.abrirAdiado, true);
    m_tmModelos = timer(m_tempos.abrirAdiado, true);
    m_tmUnidade = timer(m_tempos.abrirAdiado, true);
    connect(m_tmFormFree, &QTimer::timeout, this, &TVelmorForm::tmFormFreeTimer);
    connect(m_tmAtivaBanco, &QTimer::timeout, this, &TVelmorForm::tmAtivaBancoTimer);
    connect(m_tmAjustaCor, &QTimer::timeout, this, &TVelmorForm::tmAjustaCorTimer);
    connect(m_tmCadDispositivo, &QTimer::timeout, this, [this] { abrirJanela(15); });
    connect(m_tmCadVeiculo, &QTimer::timeout, this, [this] { abrirJanela(20); });
    connect(m_tmModelos, &QTimer::timeout, this, [this] { abrirJanela(32); });
    connect(m_tmUnidade, &QTimer::timeout, this, [this] { abrirJanela(12); });

    // What tmAtivaBancoTimer calls when the database no longer answers; by default the program
    // ends with the startup failure code.
    m_encerrar = [] { QCoreApplication::exit(kExitStartupFailure); };
    resize(1094, 677);
}

TVelmorForm::~TVelmorForm()
{
    // The contents are released before closeAllSubWindows, while the maps still point to them. The
    // panel of tag 46 is no ordinary window of the frame and has its own release call.
    for (auto it = m_conteudos.begin(); it != m_conteudos.end(); ++it) {
        if (auto *j = qobject_cast<JanelaVelmor *>(it.value()))
            j->liberarFechamento();
    }
    liberarPainelOnLine(m_conteudos.value(46));
    m_mdi->closeAllSubWindows();
    TLOV::destruir();
    // Another frame may have registered itself since, so the global pointer is cleared only when
    // it still points here.
    if (VelmorForm() == this)
        setVelmorForm(nullptr);
}

// ---- Start ----------------------------------------------------------------------------

bool TVelmorForm::iniciar()
{
    // Leftovers of older installers and support scripts.
    for (const char *f : {"Temp/My.bat", "Temp/file.bat", "Temp/file.reg", "unins000.dat", "unins000.exe"})
        QFile::remove(installPath(QString::fromLatin1(f)));

    const QString programa = installPath(QStringLiteral("Velmor"));
    const QFileInfo info(programa);
    if (!info.exists()) {
        ShowMessage(QStringLiteral("Arquivo Ordal.EXE não localizado em : ") + programa);
    } else {
        const QDateTime t = info.lastModified();
        m_lbCriacao->setText(QStringLiteral("Criação : ")
                             + (t.isValid() ? t.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                                            : QStringLiteral("sem data")));
    }
    const QString whiteLabel = installPath(QStringLiteral("Imagens/WhiteLabel.png"));
    if (QFileInfo::exists(whiteLabel)) {
        QPixmap px;
        if (px.load(whiteLabel)) {
            m_mainImage->setPixmap(px);
            m_mainImage->resize(px.size());
        }
    }
    colapsarMenu();
    VelmorMain::auxBanco = QStringLiteral("M");

    const VelmorConfig cfg = readVelmorConfig(ConfigLocation::BesideProgram);
    VelmorMain::auxPathApp = programDir() + QLatin1Char('/');
    VelmorMain::auxEstacao = cfg.Estacao;
    VelmorMain::auxHabMensagens = switchOn(cfg.HabMensagens) ? QStringLiteral("S") : QStringLiteral("N");
    VelmorMain::auxExibeOnLine = switchOn(cfg.ExibeOnLine) ? QStringLiteral("S") : QStringLiteral("N");
    TdmValidacoes::DataModuleCreate(VelmorMain::auxHabMensagens);

    m_db = odbcConnection(QStringLiteral("VelmorForm"));
    m_conexaoTexto = mainConnectionString(cfg);
    // A failed connection returns before any timer starts, so no periodic query runs on a closed
    // database.
    if (!conectarBancoPrincipal(m_db, cfg, FalhaConexao::Connect, true))
        return false;

    TLOV::criar(this);
    // The parameters must be loaded before the colour timer fires, since tmAjustaCorTimer takes
    // the theme name from them.
    Parametros();
    m_tmAjustaCor->start();
    m_primeiroTick = true;
    m_tmAtivaBanco->setInterval(m_tempos.primeiroTickBanco);
    m_tmAtivaBanco->start();
    return true;
}

void TVelmorForm::mostrarLogin()
{
    // Always a new login window: an earlier one may still be waiting for its close.
    if (m_janelas.value(2))
        destruirJanela(2);
    abrirJanela(2);
}

// Replaces the cached row that parametro reads. An SQL error and an empty table both leave an
// empty record, but only the error returns false. Many actions call this, so values may change
// between two uses.
bool TVelmorForm::Parametros()
{
    const QString sql = QStringLiteral("SELECT * FROM PARAMETROS");
    SqlQuery q(m_db);
    if (!q.exec(sql)) {
        m_parametros = QSqlRecord();
        ShowMessage(QStringLiteral("Erro Sql\n") + sql);
        return false;
    }
    m_parametros = q.countRows() > 0 ? q.rows().first() : QSqlRecord();
    return true;
}

// ---- Menu -------------------------------------------------------------------------------

void TVelmorForm::criarMenu()
{
    auto *dock = new QDockWidget(this);
    dock->setObjectName(QStringLiteral("CategoryMain"));
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    // An empty widget as title bar removes the dock's own bar.
    dock->setTitleBarWidget(new QWidget(dock));
    auto *scroll = new QScrollArea(dock);
    scroll->setWidgetResizable(true);
    m_menu = new QWidget(scroll);
    m_menu->installEventFilter(this);
    auto *layout = new QVBoxLayout(m_menu);
    layout->setSpacing(1);
    layout->setContentsMargins(2, 2, 2, 2);

    // Each header is registered under its key, which lets Logar hide or show it later. CONTRAIR
    // and MONITOR have a header but no content, so they never expand.
    auto cabecalho = [this, layout](const QString &chave, const QString &caption) {
        auto *b = new QPushButton(caption, m_menu);
        b->setObjectName(QStringLiteral("sec_") + chave);
        b->setFlat(false);
        b->setStyleSheet(QStringLiteral("text-align: left; font-weight: bold;"));
        layout->addWidget(b);
        m_secaoCabecalho.insert(chave, b);
        return b;
    };

    auto *contrair = cabecalho(QStringLiteral("CONTRAIR"), QStringLiteral("Contrair Menu"));
    connect(contrair, &QPushButton::clicked, this, [this] { colapsarMenu(); });
    auto *monitor = cabecalho(QStringLiteral("MONITOR"), QStringLiteral("Monitor"));
    connect(monitor, &QPushButton::clicked, this, [this] {
        Abrir_Monitoramento();
        colapsarMenu();
    });

    for (const SecaoMenu &s : secoesMenu()) {
        auto *h = cabecalho(s.palavra, s.caption);
        auto *conteudo = new QWidget(m_menu);
        auto *cl = new QVBoxLayout(conteudo);
        cl->setSpacing(0);
        cl->setContentsMargins(8, 0, 0, 0);
        layout->addWidget(conteudo);
        m_secaoConteudo.insert(s.palavra, conteudo);
        m_secaoLayout.insert(s.palavra, cl);
        connect(h, &QPushButton::clicked, this, [this, s] { expandirSecao(s.palavra); });
    }
    // Runs after the sections exist, because each button looks up its container and layout by
    // section name. A button naming an unknown section would find a null layout here.
    for (const BotaoMenu &bm : botoesMenu()) {
        auto *b = new QPushButton(bm.caption, m_secaoConteudo.value(bm.secao));
        b->setObjectName(bm.nome);
        b->setProperty("tag", bm.tag);
        b->setToolTip(bm.secao);
        b->setFixedHeight(25);
        b->setStyleSheet(QStringLiteral("text-align: left; padding-left: 7px;"));
        // Sets the default visibility; restaurarMenuPadrao returns to the same value before each
        // operator's rights are applied.
        b->setHidden(bm.oculto);
        m_secaoLayout.value(bm.secao)->addWidget(b);
        m_botoes.insert(bm.nome, b);
        connect(b, &QPushButton::clicked, this, [this, b] { botaoClicado(b); });
    }

    auto *saida = cabecalho(QStringLiteral("SAIDA"), QStringLiteral("Saída"));
    auto *conteudoSaida = new QWidget(m_menu);
    auto *sl = new QVBoxLayout(conteudoSaida);
    sl->setContentsMargins(8, 0, 0, 0);
    m_cbThemes = new QComboBox(conteudoSaida);
    m_cbThemes->setObjectName(QStringLiteral("cbThemes"));
    m_cbThemes->addItems(nomesTemas());
    // Chosen before the signal is connected further down, so selecting the initial theme does not
    // apply it or close windows.
    m_cbThemes->setCurrentText(temaInicial);
    auto *confirma = new QPushButton(QStringLiteral("Confirma"), conteudoSaida);
    confirma->setObjectName(QStringLiteral("btnSair"));
    auto *logoff = new QPushButton(QStringLiteral("Log Off"), conteudoSaida);
    logoff->setObjectName(QStringLiteral("btnLogOff"));
    sl->addWidget(m_cbThemes);
    sl->addWidget(confirma);
    sl->addWidget(logoff);
    layout->addWidget(conteudoSaida);
    // SAIDA joins the contents so that it expands and collapses like the others, but it has no
    // entry in m_secaoLayout, so botoesVisiveis returns an empty list for it.
    m_secaoConteudo.insert(QStringLiteral("SAIDA"), conteudoSaida);
    connect(saida, &QPushButton::clicked, this, [this] { expandirSecao(QStringLiteral("SAIDA")); });
    connect(confirma, &QPushButton::clicked, this, &TVelmorForm::confirmarSaida);
    connect(logoff, &QPushButton::clicked, this, &TVelmorForm::LogOff);
    connect(m_cbThemes, &QComboBox::currentIndexChanged, this, [this] { aplicarTemaSelecionado(); });
    layout->addStretch(1);

    scroll->setWidget(m_menu);
    dock->setWidget(scroll);
    dock->setMinimumWidth(170);
    addDockWidget(Qt::LeftDockWidgetArea, dock);
    // The menu stays hidden until Logar shows it for an operator.
    m_menu->setVisible(false);
}

bool TVelmorForm::eventFilter(QObject *watched, QEvent *event)
{
    // A click on the menu area re-reads the parameters.
    if (watched == m_menu && event->type() == QEvent::MouseButtonPress)
        Parametros();
    return QMainWindow::eventFilter(watched, event);
}

void TVelmorForm::colapsarMenu()
{
    for (QWidget *c : std::as_const(m_secaoConteudo))
        c->setVisible(false);
    m_secaoExpandida.clear();
}

// Shows one section and hides the rest in the same pass. Clicking the header of the open section
// leaves it open; colapsarMenu is what closes it.
void TVelmorForm::expandirSecao(const QString &secao)
{
    for (auto it = m_secaoConteudo.begin(); it != m_secaoConteudo.end(); ++it)
        it.value()->setVisible(it.key() == secao);
    m_secaoExpandida = secao;
}

QPushButton *TVelmorForm::botaoMenu(const QString &nome) const { return m_botoes.value(nome); }

QPushButton *TVelmorForm::botaoTag(int tag) const
{
    if (const BotaoMenu *b = botaoPorTag(tag))
        return m_botoes.value(b->nome);
    return nullptr;
}

// isHidden tells the button's own state. isVisible would also be false for an allowed button whose
// section is merely collapsed.
bool TVelmorForm::botaoVisivel(const QString &nome) const
{
    QPushButton *b = m_botoes.value(nome);
    return b && !b->isHidden();
}

QStringList TVelmorForm::botoesVisiveis(const QString &secao) const
{
    QStringList r;
    QVBoxLayout *l = m_secaoLayout.value(secao);
    if (!l)
        return r;
    for (int i = 0; i < l->count(); ++i) {
        QWidget *w = l->itemAt(i)->widget();
        if (w && !w->isHidden())
            r << w->objectName();
    }
    return r;
}

bool TVelmorForm::secaoVisivel(const QString &secao) const
{
    QWidget *h = m_secaoCabecalho.value(secao);
    return h && !h->isHidden();
}

bool TVelmorForm::menuVisivel() const { return !m_menu->isHidden(); }

// Only the text TRUE, in any letter case, shows the button; any other value hides it. An unknown
// name gives a message and false, which Montar_Menu uses to drop the row.
bool TVelmorForm::Habilitar_Botao_Menu(const QString &nome, const QString &permissao)
{
    QPushButton *b = m_botoes.value(nome);
    const BotaoMenu *bm = botaoPorNome(nome);
    if (!b || !bm) {
        ShowMessage(QStringLiteral("Erro ao Habilitar o Botão de Menu : ") + nome);
        return false;
    }
    b->setHidden(permissao.toUpper() != QLatin1String("TRUE"));
    // Moving the button to the bottom of its section keeps the rights' order.
    QVBoxLayout *l = m_secaoLayout.value(bm->secao);
    l->removeWidget(b);
    l->addWidget(b);
    return true;
}

// Taking each button out and adding it at the end, in list order, rebuilds the declared order:
// from C, A, B, appending A, then B, then C gives A, B, C.
void TVelmorForm::restaurarMenuPadrao()
{
    for (const BotaoMenu &bm : botoesMenu()) {
        QPushButton *b = m_botoes.value(bm.nome);
        QVBoxLayout *l = m_secaoLayout.value(bm.secao);
        l->removeWidget(b);
        l->addWidget(b);
        b->setHidden(bm.oculto);
    }
}

// Expects the default menu, as Logar leaves it. The first pass hides the listed buttons and drops
// unknown names, the second shows and orders the rest, and the third hides those not granted. With
// X granted, Y denied and Z granted, the second pass leaves X, Y, Z and the third moves the hidden
// Y last: X, Z, Y. Buttons in neither list keep their default visibility.
void TVelmorForm::Montar_Menu(int grupo)
{
    LoginVelmor login(m_db);
    QList<LinhaMenu> linhas;
    if (!login.lerMenu(grupo, &linhas)) {
        ShowMessage(QStringLiteral("Erro Sql\n") + login.sqlErro());
        linhas.clear();
    }
    // A program the group has no rights row for stays closed to it (a new program is closed
    // to every group until an administrator grants it).
    QStringList semDireito;
    if (login.lerSemDireito(grupo, &semDireito)) {
        for (const QString &b : std::as_const(semDireito))
            if (QPushButton *botao = m_botoes.value(b))
                botao->setHidden(true);
    }
    QList<LinhaMenu> conhecidas;
    for (const LinhaMenu &l : linhas) {
        if (Habilitar_Botao_Menu(l.botao, QStringLiteral("False")))
            conhecidas << l;
    }
    for (const LinhaMenu &l : conhecidas)
        Habilitar_Botao_Menu(l.botao, QStringLiteral("True"));
    for (const LinhaMenu &l : conhecidas) {
        if (l.permissao.toUpper() == QLatin1String("TRUE"))
            continue;
        if (!Habilitar_Botao_Menu(l.botao, QStringLiteral("False"))) {
            ShowMessage(QStringLiteral("Erro ao Habilitar o botão : ") + l.botao);
            break;
        }
    }
    // These two are shown to every operator, whatever the rights rows say, and go to the bottom of
    // their sections.
    Habilitar_Botao_Menu(QStringLiteral("btnAtalhoVelmor"), QStringLiteral("True"));
    Habilitar_Botao_Menu(QStringLiteral("btnAtalhoMonitor"), QStringLiteral("True"));
}

// Called from the login window's own handler, so that window is only queued for closing and not
// deleted here. The menu is reset, then filled with the operator's rights, and becomes visible
// last, so no half-built state is shown.
void TVelmorForm::Logar(const OperadorLogin &op)
{
    VelmorMain::auxUsuario = op.id;
    VelmorMain::auxGrupoUsu = op.grupo;
    // Nothing the previous operator's rights showed may stay visible.
    restaurarMenuPadrao();
    for (const QString &s : kSecoes)
        m_secaoCabecalho.value(s)->setHidden(true);
    m_lbNomeUsuario->setText(op.nome);
    // All section headers were hidden above; a header reappears only when the operator's column
    // for it says TRUE, and a missing column counts as a refusal.
    for (const auto &c : LoginVelmor::colunasSecao())
        m_secaoCabecalho.value(c.second)->setHidden(op.secoes.value(c.first).toUpper() != QLatin1String("TRUE"));
    Montar_Menu(op.grupo);
    m_mainImage->show();
    posicionarMainImage();
    solicitarFechamento(2);
    Abre_Equipamento_On_Line();
    Abrir_Monitoramento();
    colapsarMenu();
    m_menu->setVisible(true);
}

// A positive tag opens a window. Tag 16 goes through Abrir_Monitoramento, which also deals with
// the visitor controller. Buttons without a tag are actions, told apart by object name.
void TVelmorForm::botaoClicado(QPushButton *b)
{
    const QString nome = b->objectName();
    const int tag = b->property("tag").toInt();
    if (tag > 0) {
        if (tag == 16)
            Abrir_Monitoramento();
        else
            abrirJanela(tag);
        return;
    }
    if (nome == QLatin1String("btnAtalhoVelmor"))
        m_rede->atalhoVelmor();
    else if (nome == QLatin1String("btnAtalhoMonitor"))
        m_rede->atalhoMonitor();
    else if (nome == QLatin1String("btnIPFixo")) {
        // Re-read first, so the addresses passed on are those now in the database.
        Parametros();
        m_rede->ativarIpFixo(parametro(QStringLiteral("CD_IP_SERVIDOR_PAR")), parametro(QStringLiteral("CD_GATEWAY_PAR")));
    } else if (nome == QLatin1String("btnDHCP"))
        m_rede->ativarDhcp();
    else if (nome == QLatin1String("btnAnydesk"))
        m_rede->anydesk();
    else if (nome == QLatin1String("btnTeamviewer"))
        m_rede->teamviewer();
}

// ---- Windows ----------------------------------------------------------------------------

JanelaVelmor *TVelmorForm::criarJanela(int tag)
{
    if (tag == 2)
        return new TFormSenha(this);
    // A tag with no factory, or whose factory returns null, gets a provisional window, so the
    // caller always receives an object.
    if (FabricaJanela f = fabricaJanela(tag))
        if (JanelaVelmor *j = f(nullptr))
            return j;
    return new JanelaProvisoria(tag);
}

void TVelmorForm::mostrarJanelaCriada(int tag, QMdiSubWindow *sub)
{
    switch (tag) {
    case 2: {
        // The login has no system buttons: it closes only by logging in.
        sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        // The size must be settled before centring. With an area 1000 wide and a window 340 wide,
        // x is (1000 - 340) / 2 = 330; qMax keeps the top left corner in view when the window is
        // larger than the area.
        sub->adjustSize();
        const QSize s = sub->size();
        sub->move(qMax(0, (m_mdi->width() - s.width()) / 2), qMax(0, (m_mdi->height() - s.height()) / 2));
        sub->showNormal();
        break;
    }
    case 4:
        sub->showNormal();
        break;
    case 5:
        sub->showNormal();
        posicionarConfiguracao();
        break;
    default:
        sub->showMaximized();
    }
}

void TVelmorForm::posicionarConfiguracao()
{
    QMdiSubWindow *sub = m_janelas.value(5);
    if (!sub || janelaLivre(5))
        return;
    sub->move(m_mainImage->x() - 66, m_mainImage->y() + 28);
}

// Brings back a window that is already open. A free window is handled through its content, since
// it no longer sits in the sub-window. Tags 27 and 36 come back at normal size although they are
// first shown maximized.
void TVelmorForm::trazerJanela(int tag, QMdiSubWindow *sub)
{
    if (janelaLivre(tag)) {
        QWidget *w = janela(tag);
        w->showNormal();
        w->raise();
        w->activateWindow();
        return;
    }
    switch (tag) {
    case 4:
    case 5:
    case 27:
    case 36:
    case 2:
        sub->showNormal();
        break;
    default:
        sub->showMaximized();
    }
    m_mdi->setActiveSubWindow(sub);
    sub->raise();
    if (tag == 5)
        posicionarConfiguracao();
}

// The other windows are put away first, which also re-reads the parameters. At most one window per
// tag exists: an open one is brought back, and only otherwise is a new one created, registered and
// shown.
void TVelmorForm::abrirJanela(int tag)
{
    Minimizar_Janelas();
    QMdiSubWindow *existente = m_janelas.value(tag);
    if (existente) {
        trazerJanela(tag, existente);
        return;
    }
    QPushButton *b = botaoTag(tag);
    if (b && !b->text().startsWith(kSetaAberta))
        b->setText(kSetaAberta + b->text());
    const bool ampulheta = tag != 5;
    if (ampulheta)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    JanelaVelmor *j = nullptr;
    QWidget *w = nullptr;
    if (tag == 46) {
        w = criarPainelOnLine(m_db.connectionName(), m_tempos.rodadaOnLine);
    } else {
        j = criarJanela(tag);
        w = j;
    }
    QMdiSubWindow *sub = m_mdi->addSubWindow(w);
    // Closing a sub-window must not delete it, because destruirJanela owns that step and keeps
    // both maps and the button mark in line.
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    sub->setWindowTitle(w->windowTitle());
    // Registered before being shown: for tag 5, mostrarJanelaCriada calls posicionarConfiguracao,
    // which looks the window up in m_janelas and would do nothing without it.
    m_janelas.insert(tag, sub);
    m_conteudos.insert(tag, w);
    mostrarJanelaCriada(tag, sub);
    if (ampulheta)
        QApplication::restoreOverrideCursor();
    if (tag == 45 && j)
        j->InicializarComLocal(QStringLiteral("LOCAL"));
}

bool TVelmorForm::janelaAberta(int tag) const { return !m_janelas.value(tag).isNull(); }

// Gives the content only while its sub-window is alive, so an entry whose sub-window has been
// deleted counts as closed.
QWidget *TVelmorForm::janela(int tag) const
{
    return m_janelas.value(tag) ? m_conteudos.value(tag).data() : nullptr;
}

bool TVelmorForm::janelaLivre(int tag) const
{
    QWidget *w = janela(tag);
    return w && w->isWindow();
}

QMdiSubWindow *TVelmorForm::subJanela(int tag) const { return m_janelas.value(tag); }

QList<int> TVelmorForm::janelasAbertas() const
{
    QList<int> r;
    for (auto it = m_janelas.begin(); it != m_janelas.end(); ++it)
        if (it.value())
            r << it.key();
    return r;
}

void TVelmorForm::Abrir_Monitoramento()
{
    // Comes first because it re-reads the parameters, so the visitor setting tested next is
    // current.
    Minimizar_Janelas();
    if (parametro(QStringLiteral("IC_CTRL_VISITANTE_PAR")) != QLatin1String("S"))
        m_botoes.value(QStringLiteral("btnServerVisitante"))->setHidden(true);
    else
        Abre_Controlador_Visitante();
    abrirJanela(16);
}

// The panel of tag 46 is hidden by itself; the others are found through the mark on their button,
// so a window whose tag has no menu button is not reached here.
void TVelmorForm::Minimizar_Janelas()
{
    if (QMdiSubWindow *painel = m_janelas.value(46))
        painel->hide();
    Parametros();
    for (QPushButton *b : std::as_const(m_botoes)) {
        if (b->text().startsWith(kSetaAberta))
            MinimizaJanelas(b->property("tag").toInt());
    }
}

void TVelmorForm::MinimizaJanelas(int tag)
{
    QMdiSubWindow *sub = m_janelas.value(tag);
    if (!sub || janelaLivre(tag))
        return;   // a free window is not an MDI child: it stays as it is
    if (tag == 2 || tag == 4 || tag == 5)
        sub->showMinimized();
    else
        sub->hide();   // out of sight; it keeps its contents and comes back on its button
}

void TVelmorForm::solicitarFechamento(int tag)
{
    VelmorMain::auxCloseProg = tag;
    // Every request is kept: two windows closing within the interval are both destroyed.
    QPointer<QMdiSubWindow> sub = m_janelas.value(tag);
    for (const auto &p : std::as_const(m_filaFechamento))
        if (p.first == tag && p.second == sub)
            return;
    m_filaFechamento.append({tag, sub});
    // Each new request restarts the interval, so the queue is handled once requests have paused. A
    // repeated request returns earlier and does not delay it.
    m_tmFormFree->start();
}

void TVelmorForm::tmFormFreeTimer()
{
    m_tmFormFree->stop();
    // The queue is copied and emptied before the loop, so a request made while a window is being
    // destroyed is kept for the next run and does not alter the list being walked.
    const auto fila = m_filaFechamento;
    m_filaFechamento.clear();
    for (const auto &p : fila) {
        if (p.second.isNull() && m_janelas.value(p.first))
            continue;   // the window that asked is gone; a newer one of the tag stays
        // The window that asked still exists but is no longer the registered one, so the tag's
        // present window must not be closed for it.
        if (p.second && m_janelas.value(p.first) != p.second)
            continue;
        FechaJanelas(p.first);
    }
    VelmorMain::auxCloseProg = 0;
}

// Both entries leave the maps first, so code that runs during the destruction already sees the tag
// as closed. The guarded pointers turn null if one deletion takes the other object with it. With
// nothing open, the method does nothing harmful to call twice.
void TVelmorForm::destruirJanela(int tag)
{
    QPointer<QMdiSubWindow> sub = m_janelas.take(tag);
    QPointer<QWidget> w = m_conteudos.take(tag);
    if (QPushButton *b = botaoTag(tag))
        if (b->text().startsWith(kSetaAberta))
            b->setText(b->text().mid(2, 40));
    if (auto *j = qobject_cast<JanelaVelmor *>(w.data()))
        j->liberarFechamento();
    // A free window is no longer inside its sub-window: it goes on its own.
    if (w && w->isWindow())
        delete w.data();
    if (!sub)
        return;
    // Once removed, the sub-window no longer belongs to the MDI area, so it has to be deleted
    // here.
    m_mdi->removeSubWindow(sub);
    delete sub.data();
}

// Tag 46 is only hidden and lives until the frame is destroyed. Tag 16 is told first and destroyed
// after a pause; the guarded pointer and the map check make sure a different window registered
// meanwhile is left alone. Other tags go at once.
void TVelmorForm::FechaJanelas(int tag)
{
    if (tag == 46) {
        if (QMdiSubWindow *painel = m_janelas.value(46))
            painel->hide();
        return;
    }
    if (tag == 16) {
        QMdiSubWindow *sub = m_janelas.value(16);
        if (sub)
            if (auto *j = qobject_cast<JanelaVelmor *>(sub->widget()))
                j->antesDeDestruir();
        QPointer<QMdiSubWindow> alvo = sub;
        QTimer::singleShot(m_tempos.pausaMonitor, this, [this, alvo] {
            if (alvo && m_janelas.value(16) == alvo)
                destruirJanela(16);
        });
        return;
    }
    destruirJanela(tag);
}

void TVelmorForm::LogOff_Janelas()
{
    const QList<QPushButton *> botoes = m_botoes.values();
    for (QPushButton *b : botoes)
        if (b->text().startsWith(kSetaAberta))
            FechaJanelas(b->property("tag").toInt());
}

// The windows are closed and the user and group reset before the new login opens. The monitor may
// outlive this call, since its destruction waits for the pause in FechaJanelas.
void TVelmorForm::LogOff()
{
    if (QMdiSubWindow *painel = m_janelas.value(46))
        painel->hide();
    m_mainImage->hide();
    LogOff_Janelas();
    colapsarMenu();
    m_menu->setVisible(false);
    m_lbNomeUsuario->clear();
    VelmorMain::auxUsuario = 0;
    VelmorMain::auxGrupoUsu = 0;
    mostrarLogin();
}

// The value reaches window 19 only if it is open; otherwise it is dropped, not stored for later.
void TVelmorForm::setReceive_Parametro(const QString &value)
{
    if (value.isEmpty())
        return;
    if (auto *j = qobject_cast<JanelaVelmor *>(janela(19)))
        j->setParametro(value);
}

// Starting a single-shot timer that is already running restarts it, so several calls in a row lead
// to one opening. The window opens from the event loop, after the caller has returned.
void TVelmorForm::armar_tmCadDispositivo() { m_tmCadDispositivo->start(); }
void TVelmorForm::armar_tmCadVeiculo() { m_tmCadVeiculo->start(); }
void TVelmorForm::armar_tmModelos() { m_tmModelos->start(); }
void TVelmorForm::armar_tmUnidade() { m_tmUnidade->start(); }

// ---- Timers -------------------------------------------------------------------------------

void TVelmorForm::tmAtivaBancoTimer()
{
    // This small query tests the connection at each tick. A failure stops the timer before
    // m_encerrar, so the shutdown is not requested again by a later tick.
    SqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT DS_UNIDADE1_PAR FROM PARAMETROS"))) {
        m_tmAtivaBanco->stop();
        m_encerrar();
        return;
    }
    q.rows();
    // The first tick uses its own interval; from here on the regular one applies.
    if (m_primeiroTick) {
        m_primeiroTick = false;
        m_tmAtivaBanco->setInterval(m_tempos.intervaloBanco);
    }
    // Asks the C library to give unused heap memory back to the system.
    malloc_trim(0);
    // Only station 1 compares the program's version with the one in the parameters, and it does so
    // at every tick, not just at the start.
    if (VelmorMain::auxEstacao == QLatin1String("1")) {
        Parametros();
        if (parametro(QStringLiteral("CD_ULT_VERSAO_ATUA_PAR")) != VelmorMain::auxVersao) {
            ShowMessage(QStringLiteral("Versão incompatível, o sistema deve ser atualizado, confirme a atualização "
                                       "que será solicitada a seguir."));
            Atualizar_Banco_Dados();
        }
    }
}

void TVelmorForm::tmAjustaCorTimer()
{
    const QString tema = parametro(QStringLiteral("CD_THEMES_PAR"));
    // Selecting the entry that is already current would emit no change signal, so in this case the
    // theme is applied directly.
    if (m_cbThemes->currentText() == tema) {
        aplicarTemaSelecionado();
        return;
    }
    const int i = m_cbThemes->findText(tema);
    if (i < 0) {
        ShowMessage(QStringLiteral("Item não encontrado no ComboBox"));
        aplicarTemaSelecionado();
        return;
    }
    m_cbThemes->setCurrentIndex(i);   // applies through the list's change
}

// A refused theme returns before anything else changes: the stored letter and the open windows
// stay as they are. On success the windows are closed but the operator remains logged in.
void TVelmorForm::aplicarTemaSelecionado()
{
    const QString nome = m_cbThemes->currentText();
    if (!aplicarTema(nome)) {
        ShowMessage(QStringLiteral("Não foi possível trocar o Tema de sua Window!"));
        return;
    }
    VelmorMain::auxColorTheme = letraTema(nome);
    // Windows open again in the new style.
    LogOff_Janelas();
}

// ---- Frame --------------------------------------------------------------------------------

void TVelmorForm::posicionarMainImage()
{
    const int w = m_mdi->viewport()->width();
    const int h = m_mdi->viewport()->height();
    // Centres an area of 394 by 504 and uses 0 when the viewport is smaller. At 1000 by 604 this
    // gives x = (1000 - 394) / 2 = 303 and y = (604 - 504) / 2 = 50.
    m_mainImage->move(w < 395 ? 0 : (w - 394) / 2, h < 505 ? 0 : (h - 504) / 2);
    // Keeps the image behind the sub-windows, which share the viewport with it.
    m_mainImage->lower();
}

void TVelmorForm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    posicionarMainImage();
}

void TVelmorForm::confirmarSaida()
{
    close();
}

void TVelmorForm::closeEvent(QCloseEvent *event)
{
    // Stopped first, so no database check or version message comes up while the frame is closing.
    m_tmAtivaBanco->stop();
    for (auto it = m_conteudos.begin(); it != m_conteudos.end(); ++it) {
        if (auto *j = qobject_cast<JanelaVelmor *>(it.value())) {
            j->liberarFechamento();
            // Free windows go with the frame, so that closing it ends the program.
            if (j->isWindow())
                j->hide();
        }
    }
    event->accept();
}

} // namespace velmor
