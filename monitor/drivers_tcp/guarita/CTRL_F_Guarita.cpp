/*
 * Builds the window of the Guarita driver and ties its widgets to a GuaritaTasks object, which
 * does the work with the module. Requests from the frame's queue and messages from the bus and
 * rules connections go into that object; results come back as signals that repaint lamps, refill
 * the device grid or add lines to the memos. In the other direction the buttons call its methods
 * directly, and three callbacks give it the bus, the rules output and the parameter lookup. The
 * constructor's order matters: widgets first, then queue, tasks, connections and signals, and only
 * then the start. The destructor closes the queue before the tasks.
 */
#include "CTRL_F_Guarita.h"

#include "BusClient.h"
#include "LoteJanela.h"
#include "GuaritaTasks.h"
#include "MonitorContext.h"
#include "OnLineState.h"
#include "RequestQueue.h"
#include "SaidaRegras.h"

#include "Mensagem.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QUrl>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTime>
#include <QVBoxLayout>

namespace velmor::guarita {

namespace {
// Makes a read-only console pane, owned by its parent. The name becomes the object name, so the
// pane can be found with findChild as well as through the member pointer.
QPlainTextEdit *memo(QWidget *parent, const QString &nome)
{
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(nome);
    m->setReadOnly(true);
    m->setStyleSheet(QStringLiteral("background:black;color:white;"));
    return m;
}

} // namespace

// The intervals may be null, in which case GuaritaTasks is built through its constructor without
// them and uses its own timings.
CTRL_F_Guarita::CTRL_F_Guarita(int tag, QWidget *parent, const GuaritaTasks::Intervalos *intervalos)
    : DriverFrame(tag, QStringLiteral("VelmorGuarita"), parent)
{
    setMinimumWidth(673);
    monitor::MonitorContext *ctx = monitor::MonitorContext::instance();
    // Without a MonitorContext the window falls back on Qt's default database connection, so it
    // can also be built outside the monitor.
    const QSqlDatabase db = ctx ? ctx->db() : QSqlDatabase::database();

    // Status column.
    auto *status = new QGridLayout;
    // Each lamp starts sky blue, a colour that stands for no report yet: the handlers further down
    // replace it when the link reports a port colour or the ports come back.
    auto lamp = [this](const QString &nome) {
        auto *l = new QLabel(this);
        l->setObjectName(nome);
        l->setFixedSize(12, 12);
        pintar(l, QStringLiteral("skyblue"));
        return l;
    };
    m_spIP = lamp(QStringLiteral("spGuaritaIP"));
    m_sp1 = lamp(QStringLiteral("spGuarita1"));
    m_sp2 = lamp(QStringLiteral("spGuarita2"));
    m_lbGuarita = new QLabel(QStringLiteral("Guarita IP"), this);
    m_lbP1 = new QLabel(QStringLiteral("Guarita Porta1"), this);
    m_lbP2 = new QLabel(QStringLiteral("Guarita Porta2"), this);
    status->addWidget(m_spIP, 0, 0);
    status->addWidget(m_lbGuarita, 0, 1);
    status->addWidget(m_sp1, 1, 0);
    status->addWidget(m_lbP1, 1, 1);
    status->addWidget(m_sp2, 2, 0);
    status->addWidget(m_lbP2, 2, 1);
    m_lbClient = new QLabel(this);
    m_lbClient->setObjectName(QStringLiteral("lbClientSolicitante"));
    m_aidWait = new QLabel(this);
    m_aidWait->setObjectName(QStringLiteral("aidWait"));
    m_lbAtualizacao = new QLabel(QStringLiteral("Stand By"), this);
    m_lbAtualizacao->setObjectName(QStringLiteral("lbAtualizacaoDSP"));
    m_lbVersao = new QLabel(QStringLiteral("0000"), this);
    m_lbVersao->setObjectName(QStringLiteral("lbVersao"));
    status->addWidget(new QLabel(QStringLiteral("Client Solicitante :"), this), 0, 2);
    status->addWidget(m_lbClient, 0, 3);
    status->addWidget(m_aidWait, 1, 3);
    status->addWidget(new QLabel(QStringLiteral("Atualização :"), this), 2, 2);
    status->addWidget(m_lbAtualizacao, 2, 3);
    status->addWidget(new QLabel(QStringLiteral("Versão Guarita : "), this), 3, 2);
    status->addWidget(m_lbVersao, 3, 3);
    body()->addLayout(status);

    auto *abas = new QTabWidget(this);
    // Tab "Fluxo Dados".
    auto *fluxo = new QWidget(abas);
    auto *lf = new QVBoxLayout(fluxo);
    m_mmLog = memo(fluxo, QStringLiteral("mmLogGuarita"));
    m_memo1 = memo(fluxo, QStringLiteral("Memo1"));
    m_mmEventos = memo(fluxo, QStringLiteral("mmEventos"));
    auto *btnPanico = new QPushButton(QStringLiteral("Cancelar Pânico"), fluxo);
    // The memos take the module's traffic once per screen refresh (see LoteJanela).
    m_loteLog = new MemoLote(m_mmLog, 100, this);
    m_loteMemo1 = new MemoLote(m_memo1, 1, this);
    m_loteEventos = new MemoLote(m_mmEventos, 500, this);
    lf->addWidget(m_mmLog, 2);
    lf->addWidget(m_memo1, 1);
    lf->addWidget(m_mmEventos, 2);
    lf->addWidget(btnPanico);
    abas->addTab(fluxo, QStringLiteral("Fluxo Dados"));
    // Tab "Utilitarios".
    auto *util = new QWidget(abas);
    auto *lu = new QVBoxLayout(util);
    // The 16 columns are assumed in four places: this call, the titles, the width table with its
    // loop, and the inner loop of mostrarLista. Adding or removing a column means changing all of
    // them together.
    m_grid = new QTableWidget(1, 16, util);
    m_grid->setObjectName(QStringLiteral("stgListaDispositivos"));
    const QStringList cab = {QStringLiteral("0-Reg."), QStringLiteral("1-Tipo"), QStringLiteral("2-Serial"),
                             QStringLiteral("3-Wiegand"), QStringLiteral("4-Identificação"), QStringLiteral("5-Unidade"),
                             QStringLiteral("6-Bloco"), QStringLiteral("7-Nome Pessoa"), QStringLiteral("8-Status"),
                             QStringLiteral("9-Receptores"), QStringLiteral("10-Contador"),
                             QStringLiteral("11-Ult. Acion."), QStringLiteral("12-Bateria"), QStringLiteral("13-Placa"),
                             QStringLiteral("14-Fabricante"), QStringLiteral("15-Cor")};
    const int larguras[] = {30, 70, 70, 70, 150, 70, 70, 150, 70, 80, 70, 70, 70, 70, 80, 70};
    m_grid->setHorizontalHeaderLabels(cab);
    for (int i = 0; i < 16; ++i)
        m_grid->setColumnWidth(i, larguras[i]);
    lu->addWidget(m_grid, 1);
    auto *botoes = new QHBoxLayout;
    m_edtFormatar = new QLineEdit(util);
    m_edtFormatar->setObjectName(QStringLiteral("edtFormatar"));
    // Forces upper case while typing. setText moves the cursor to the end, so the position is
    // saved and put back: typing "b" between "A" and "C" gives "ABC" with the cursor still at 2.
    // The signal is textEdited, which setText does not emit, so the handler does not call itself.
    connect(m_edtFormatar, &QLineEdit::textEdited, this, [this](const QString &t) {
        const int pos = m_edtFormatar->cursorPosition();
        m_edtFormatar->setText(t.toUpper());
        m_edtFormatar->setCursorPosition(pos);
    });
    auto *btnFormatar = new QPushButton(QStringLiteral("Formatar"), util);
    auto *btnDataHora = new QPushButton(QStringLiteral("Data e Hora"), util);
    auto *btnReceptores = new QPushButton(QStringLiteral("Atual. Receptores"), util);
    auto *btnLabels = new QPushButton(QStringLiteral("Ler Labels Guarita"), util);
    auto *btnConfig = new QPushButton(QStringLiteral("Ler Config. Guarita"), util);
    auto *btnLinhas = new QPushButton(QStringLiteral("Linhas Mens. Guarita"), util);
    // An explicitly hidden child stays hidden when its parent is shown, and the layout gives it no
    // space. Both buttons are still connected below, so showing them again is enough to use them.
    btnConfig->hide();
    btnLinhas->hide();
    botoes->addWidget(new QLabel(QStringLiteral("00 4D 55 AA"), util));
    // The line edit and the buttons have different pointer types, so the list's element type has
    // to be spelled out for the loop to compile.
    for (QWidget *w : std::initializer_list<QWidget *>{m_edtFormatar, btnFormatar, btnDataHora, btnReceptores,
                                                       btnLabels, btnConfig, btnLinhas})
        botoes->addWidget(w);
    lu->addLayout(botoes);
    // Needs the tab's layout to be in place already, because it adds its rows to that layout;
    // called here, they land under the grid and the first row of buttons.
    montarUtilitarios(util);
    abas->addTab(util, QStringLiteral("Utilitarios"));
    auto *speed = new QWidget(abas);
    montarSpeedLoad(speed);
    abas->addTab(speed, QStringLiteral("Speed Load"));
    abas->setCurrentIndex(0);
    body()->addWidget(abas, 1);

    // The logic, on the frame's queue and connections.
    RequestQueue *fila = requestQueue([this](const THttpDadosPtr &t) {
        if (m_tarefas)
            m_tarefas->Processar_Solicitacao(t);
    });
    m_tarefas = intervalos ? new GuaritaTasks(db, fila, *intervalos, this)
                           : new GuaritaTasks(db, fila, this);
    // Both connections are opened before the code below takes busClient() and rulesClient() as
    // signal senders; QObject::connect with a null sender only prints a warning, and the messages
    // would never reach the tasks.
    connectBus();
    connectRules();
    m_saida = new drivers::SaidaRegras(this);
    m_saida->setCliente(rulesClient());
    connect(m_saida, &drivers::SaidaRegras::registro, this, &CTRL_F_Guarita::Lista_Logs);
    // The result tells the tasks whether the message was handed to the bus. The client is fetched
    // again at each call, so a missing client is reported in the log like a failed send.
    m_tarefas->enviarBarramento = [this](const QString &m) {
        // The bus connection keeps nothing while it is down: say so instead of losing it quietly.
        if (!busClient() || !busClient()->send(m)) {
            Lista_Logs(QStringLiteral("Erro ao enviar Frame Monitor"));
            return false;
        }
        return true;
    };
    m_tarefas->enviarRegras = [this](const QString &m) { return m_saida->enviar(m); };
    // Looks the context up at each call instead of keeping the pointer from above. Without a
    // context the answer is an empty string, which callers have to accept as no value.
    m_tarefas->lerParametro = [](const QString &coluna) {
        monitor::MonitorContext *c = monitor::MonitorContext::instance();
        return c ? c->parametroAtual(coluna) : QString();
    };
    connect(busClient(), &BusClient::messageReceived, m_tarefas, &GuaritaTasks::receberMensagem);
    connect(rulesClient(), &BusClient::messageReceived, m_tarefas, &GuaritaTasks::receberMensagem);
    connect(rulesClient(), &BusClient::connected, this, [this] { Lista_Logs(QStringLiteral("Client Controlador Regras Conectado")); });
    connect(rulesClient(), &BusClient::disconnected, this,
            [this] { Lista_Logs(QStringLiteral("Client Controlador Regras Desconectado!")); });

    connect(m_tarefas, &GuaritaTasks::registro, this, &CTRL_F_Guarita::Lista_Logs);
    connect(m_tarefas, &GuaritaTasks::evento, this, [this](const QString &t) { m_loteEventos->adicionar(t); });
    connect(m_tarefas, &GuaritaTasks::ultimo0001, this, [this](const QString &t) { m_loteMemo1->substituir(t); });
    connect(m_tarefas, &GuaritaTasks::estadoMudou, this, &CTRL_F_Guarita::atualizarEstado);
    connect(m_tarefas, &GuaritaTasks::fecharJanela, this, &DriverFrame::requestClose);
    GuaritaLink *link = m_tarefas->link();
    // Port 1 drives the first lamp and any other number the second. The captions are rebuilt on
    // each change, so host and port numbers follow the link's current settings. The module's own
    // lamp is touched only when port 2 turns green: port 2 going red repaints the second lamp and
    // leaves the module's lamp as it was.
    connect(link, &GuaritaLink::corMudou, this, [this, link](int porta, const QString &cor) {
        pintar(porta == 1 ? m_sp1 : m_sp2, cor);
        m_lbGuarita->setText(QStringLiteral("Guarita ") + link->host());
        m_lbP1->setText(QStringLiteral("Guarita Porta1 : %1").arg(link->porta(1)));
        m_lbP2->setText(QStringLiteral("Guarita Porta2 : %1").arg(link->porta(2)));
        if (porta == 2 && cor == QLatin1String("green"))
            pintar(m_spIP, cor);
    });
    // Here the module's lamp takes its colour from the on-line state list, not from the link.
    connect(link, &GuaritaLink::portasReativadas, this, [this] { pintar(m_spIP, Valida_IP_Modulo()); });

    connect(btnPanico, &QPushButton::clicked, this, [this] { m_tarefas->Cancelar_Panico_Guarita(QStringLiteral("1")); });
    connect(btnFormatar, &QPushButton::clicked, this, [this] { m_tarefas->Formatar(m_edtFormatar->text()); });
    connect(btnDataHora, &QPushButton::clicked, this, [this] { m_tarefas->Enviar_Data_Hora(QStringLiteral("1")); });
    connect(btnReceptores, &QPushButton::clicked, this, [this] { m_tarefas->Atualizar_Receptores(); });
    connect(btnLabels, &QPushButton::clicked, this, [this] {
        m_loteMemo1->limpar();
        m_tarefas->Ler_Labels_Guarita(QStringLiteral("1"));
    });
    connect(btnConfig, &QPushButton::clicked, this, [this] { m_tarefas->Ler_Config_Guarita(QStringLiteral("1")); });
    connect(btnLinhas, &QPushButton::clicked, this,
            [this] { m_tarefas->Ler_Linhas_Mensagem_Guarita(QStringLiteral("1")); });

    connect(m_tarefas, &GuaritaTasks::listaMudou, this, &CTRL_F_Guarita::mostrarLista);
    // Last on purpose: a signal emitted before its connect call is lost, so the tasks start only
    // when the log, the state labels, the lamps and the list are all listening.
    m_tarefas->iniciar();
}

// Adds the filter row and the reading and deletion row to a tab that must already have a
// QVBoxLayout; with any other layout the cast below gives null and the first addLayout fails.
void CTRL_F_Guarita::montarUtilitarios(QWidget *aba)
{
    auto *lu = qobject_cast<QVBoxLayout *>(aba->layout());
    auto edit = [aba](const QString &nome) {
        auto *e = new QLineEdit(aba);
        e->setObjectName(nome);
        return e;
    };
    auto *filtros = new QHBoxLayout;
    m_cbTipo = new QComboBox(aba);
    m_cbTipo->setObjectName(QStringLiteral("cbTipoDispositivo"));
    m_cbTipo->addItems({QString(), QStringLiteral("CONTROLE"), QStringLiteral("TAG PASSIVO"), QStringLiteral("CARTAO")});
    m_edtHexa = edit(QStringLiteral("edtDispositivoHexa"));
    m_edtWieg = edit(QStringLiteral("edtDispositivoWieg"));
    m_edtNome = edit(QStringLiteral("edtNomePessoa"));
    m_edtUnidade = edit(QStringLiteral("edtUnidade"));
    m_ckbOrfaos = new QCheckBox(QStringLiteral("Apenas dispositivos orfãos"), aba);
    m_ckbOrfaos->setObjectName(QStringLiteral("ckbDispositivosOrfaos"));
    for (QWidget *w : std::initializer_list<QWidget *>{m_cbTipo, m_edtHexa, m_edtWieg, m_edtNome, m_edtUnidade, m_ckbOrfaos})
        filtros->addWidget(w);
    lu->addLayout(filtros);

    auto *leitura = new QHBoxLayout;
    auto *btnLer = new QPushButton(QStringLiteral("Ler Disp Progress"), aba);
    auto *btnParar = new QPushButton(QStringLiteral("Parar Progress"), aba);
    auto *btnCsv = new QPushButton(QStringLiteral("Gerar CSV"), aba);
    auto *btnExcluir = new QPushButton(QStringLiteral("Excluir Disp."), aba);
    auto *btnTotal = new QPushButton(QStringLiteral("Exclusao Total Disp."), aba);
    auto *btnLimpa = new QPushButton(QStringLiteral("Limpa"), aba);
    auto *btnLimpeza = new QPushButton(QStringLiteral("Limpeza Dispositivo"), aba);
    btnLimpeza->setToolTip(QStringLiteral("Limpeza de Dispositivos Excluídos"));
    auto *btnDistribuicao = new QPushButton(QStringLiteral("Executar Distribuiçao"), aba);
    // One password field serves both the single and the total deletion; each reads it at the
    // moment of the click.
    m_edtSenha = edit(QStringLiteral("edtSenhaExclusao"));
    m_edtSenha->setEchoMode(QLineEdit::Password);
    m_lbQtdRecR = new QLabel(QStringLiteral("0"), aba);
    m_lbQtdRecR->setObjectName(QStringLiteral("lbQtdRecR"));
    m_lbQtdTotal = new QLabel(QStringLiteral("0"), aba);
    m_lbQtdTotal->setObjectName(QStringLiteral("lbQtdTotal"));
    m_lbQtdRec = new QLabel(QStringLiteral("0"), aba);
    m_lbQtdRec->setObjectName(QStringLiteral("lbQtdRec"));
    for (QWidget *w : std::initializer_list<QWidget *>{btnLer, btnParar, m_lbQtdRecR, m_lbQtdTotal, m_lbQtdRec, btnCsv,
                                                       m_edtSenha, btnExcluir, btnTotal, btnLimpa, btnLimpeza,
                                                       btnDistribuicao})
        leitura->addWidget(w);
    lu->addLayout(leitura);

    connect(btnLer, &QPushButton::clicked, this, [this] {
        // The old list is emptied before the new read begins. The filters are copied from the
        // widgets at the click, so editing a field while the read runs changes nothing until the
        // button is pressed again.
        m_tarefas->limparLista();
        m_tarefas->filtros = {m_cbTipo->currentText(), m_edtHexa->text(), m_edtWieg->text(), m_edtNome->text(),
                              m_edtUnidade->text(), m_ckbOrfaos->isChecked()};
        m_tarefas->Ler_Dispositivos_Progressivo();
    });
    connect(btnParar, &QPushButton::clicked, this, [this] { m_tarefas->pararLeitura(); });
    connect(btnCsv, &QPushButton::clicked, this, [this] {
        const QString caminho = m_tarefas->Gerar_CSV();
        // An empty path means there is no file to show, and the handler ends without a message.
        // Otherwise fromLocalFile turns the path into a proper URL, spaces included, and the
        // desktop opens it with its default program.
        if (caminho.isEmpty())
            return;
        ShowMessage(QStringLiteral("Arquivo salvo como ") + caminho);
        QDesktopServices::openUrl(QUrl::fromLocalFile(caminho));
    });
    connect(btnExcluir, &QPushButton::clicked, this, [this] {
        bool primeira = false;
        const int linha = m_grid->currentRow() + 1; // row 0 of the list holds the titles
        // The password is checked inside Excluir_Disp, which also sets primeira. A refused
        // password takes precedence over the reminder to update the receivers, and the other
        // outcomes show nothing.
        const GuaritaTasks::Exclusao r = m_tarefas->Excluir_Disp(linha, m_edtSenha->text(), &primeira);
        if (r == GuaritaTasks::Exclusao::SenhaInvalida)
            ShowMessage(QStringLiteral("Senha exclusão inválida!"));
        else if (primeira)
            ShowMessage(QStringLiteral("Após exclusão atualizar receptores!"));
    });
    connect(btnTotal, &QPushButton::clicked, this, [this] {
        // Restore_Dispositivo takes no password, so it has to be checked here, before the question
        // is asked. Both the password and the confirmation must pass before everything is erased.
        if (!m_tarefas->senhaExclusaoValida(m_edtSenha->text())) {
            ShowMessage(QStringLiteral("Senha exclusão inválida!"));
            return;
        }
        if (AskYesNo(QStringLiteral("Confirma a EXCLUSÃO de todos os Dispositivos do Módulo Guarita?\n"
                                    "Atenção: O sistema ficará inoperante!")))
            m_tarefas->Restore_Dispositivo();
    });
    connect(btnLimpa, &QPushButton::clicked, this, [this] {
        m_loteEventos->limpar();
        m_loteLog->limpar();
        m_loteMemo1->limpar();
    });
    connect(btnLimpeza, &QPushButton::clicked, this,
            [this] { m_tarefas->Gera_Thread_Limpa_Dispositivos(GuaritaDados::Intervalo::SeteDias); });
    connect(btnDistribuicao, &QPushButton::clicked, this, [this] { m_tarefas->Atualizar_Dispositivos(QStringLiteral("1")); });
}

// Fills the Speed Load tab in two stages: the first button loads the rows for viewing, the second
// starts the load with the chosen update type.
void CTRL_F_Guarita::montarSpeedLoad(QWidget *aba)
{
    auto *l = new QVBoxLayout(aba);
    m_gridSpeed = new QTableWidget(0, 6, aba);
    m_gridSpeed->setObjectName(QStringLiteral("grdSpeedLoad"));
    m_gridSpeed->setHorizontalHeaderLabels({QStringLiteral("ID_CODIGO_PES"), QStringLiteral("NM_PESSOA_PES"),
                                            QStringLiteral("CD_DISPOSITIVO_DSP"), QStringLiteral("DS_TIPO_CODIGO_DPT"),
                                            QStringLiteral("CD_IP_EQP"), QStringLiteral("DS_EQUIPAMENTO_EQP")});
    l->addWidget(m_gridSpeed, 1);
    auto *botoes = new QHBoxLayout;
    auto *btnCarregar = new QPushButton(QStringLiteral("Carregar"), aba);
    m_btnSpeedLoad = new QPushButton(QStringLiteral("Speed Load"), aba);
    // Stays disabled until a load has brought at least one row, so the second stage cannot be
    // started on an empty list.
    m_btnSpeedLoad->setEnabled(false);
    m_cbTipoAtualizacao = new QComboBox(aba);
    m_cbTipoAtualizacao->setObjectName(QStringLiteral("cbTipoAtualizacao"));
    m_cbTipoAtualizacao->addItems({QString(), QStringLiteral("INCLUIR"), QStringLiteral("ATUALIZAR")});
    botoes->addWidget(btnCarregar);
    botoes->addWidget(m_cbTipoAtualizacao);
    botoes->addWidget(m_btnSpeedLoad);
    l->addLayout(botoes);
    connect(btnCarregar, &QPushButton::clicked, this, [this] {
        QString erro;
        // On failure the handler leaves before touching the grid or the button, so the rows of the
        // last good load stay on screen.
        if (!m_tarefas->Carregar_Speed_Load(&erro)) {
            ShowMessage(erro);
            return;
        }
        const auto &linhas = m_tarefas->linhasSpeedLoad();
        m_gridSpeed->setRowCount(int(linhas.size()));
        for (int i = 0; i < linhas.size(); ++i) {
            const auto &x = linhas.at(i);
            // The order must match the six header titles set above, since the position in this
            // list is the column number.
            const QStringList c = {x.pessoa, x.nome, x.dispositivo, x.tipoDescricao, x.receptor, x.equipamento};
            for (int j = 0; j < c.size(); ++j)
                m_gridSpeed->setItem(i, j, new QTableWidgetItem(c.at(j)));
        }
        m_btnSpeedLoad->setEnabled(!linhas.isEmpty());
    });
    connect(m_btnSpeedLoad, &QPushButton::clicked, this, [this] {
        // A false result is taken to mean that no update type was chosen, which is how the combo
        // starts out, with its empty first entry. The focus goes there so the user can pick one
        // and press again.
        if (!m_tarefas->Iniciar_Speed_Load(m_cbTipoAtualizacao->currentText())) {
            ShowMessage(QStringLiteral("Escolha um Tipo de Atualização!"));
            m_cbTipoAtualizacao->setFocus();
        }
    });
}

// Copies the tasks' device list into the grid and refreshes the counters; runs at each listaMudou.
void CTRL_F_Guarita::mostrarLista()
{
    const QList<QStringList> &lista = m_tarefas->listaDispositivos();
    m_grid->setRowCount(int(qMax<qsizetype>(1, lista.size() - 1)));
    for (int i = 1; i < lista.size(); ++i)
        for (int j = 0; j < 16; ++j) {
            // value() gives an empty string when a line has fewer than 16 fields, where at() would
            // go out of range.
            const QString t = lista.at(i).value(j);
            // Items are created once and then reused, and the text is set only where it differs,
            // so refreshing a long list that has hardly changed costs little more than
            // comparisons.
            QTableWidgetItem *item = m_grid->item(i - 1, j);
            if (!item)
                m_grid->setItem(i - 1, j, new QTableWidgetItem(t));
            else if (item->text() != t)
                item->setText(t);
        }
    m_lbQtdRecR->setText(QString::number(m_tarefas->qtdDispositivos()));
    m_lbQtdTotal->setText(QString::number(m_tarefas->qtdDispositivos()));
    m_lbQtdRec->setText(QString::number(m_tarefas->dispositivosRecebidos()));
}

// m_tarefas is a child object, deleted by the base class only after this body, so it can still be
// used here. The queue goes first because its handler calls into the tasks. Both pointers are
// checked, as either may be missing.
CTRL_F_Guarita::~CTRL_F_Guarita()
{
    if (RequestQueue *f = requestQueue())
        f->Fechar();
    if (m_tarefas)
        m_tarefas->fechar();
}

// Stores the colour name as a property too, so it can be read back without parsing the style
// sheet. The radius of 6 is half the 12-pixel side, which makes the lamp round.
void CTRL_F_Guarita::pintar(QLabel *lamp, const QString &cor)
{
    lamp->setProperty("cor", cor);
    lamp->setStyleSheet(QStringLiteral("background:%1;border-radius:6px;").arg(cor));
}

QString CTRL_F_Guarita::Valida_IP_Modulo() const
{
    // Colours named as the on-line panel window shows them, so both agree on screen. With no
    // entry for the module the lamp goes red: the link has just dropped and nothing says the
    // module still answers.
    const QString ip = m_tarefas->link()->host();
    const QList<online::OnLineState::Entrada> &lista = online::OnLineState::instance().entradas();
    QString cor = QStringLiteral("red");
    // The loop does not stop at the first match: if the module's address appears twice, first
    // green and then red, the result is red. An entry with any colour other than those two gives
    // blue, while red without an entry comes from the initial value.
    for (const online::OnLineState::Entrada &e : lista) {
        if (e.ip != ip)
            continue;
        switch (e.cor) {
        case online::kCorVerde:
            cor = QStringLiteral("green");
            break;
        case online::kCorVermelha:
            cor = QStringLiteral("red");
            break;
        default:
            cor = QStringLiteral("blue");
        }
    }
    return cor;
}

// Line breaks are removed so that each message stays on one stamped line; "a\r\nb" is logged as
// "ab". The stamp is the local time down to milliseconds, as in "14:05:09:007 - ".
void CTRL_F_Guarita::Lista_Logs(const QString &texto)
{
    QString t = texto;
    t.remove(QLatin1Char('\r'));
    t.remove(QLatin1Char('\n'));
    m_loteLog->adicionar(QTime::currentTime().toString(QStringLiteral("HH:mm:ss:zzz")) + QStringLiteral(" - ") + t);
}

// Only passes the wish on to the tasks, and does nothing when there are none.
void CTRL_F_Guarita::Desligar_Remoto_Guarita()
{
    if (m_tarefas)
        m_tarefas->desligarRemotoAoFechar();
}

// Reads all four values again whichever of them changed, so the tasks need only one signal. The
// waiting text is cleared as soon as they are no longer busy.
void CTRL_F_Guarita::atualizarEstado()
{
    m_aidWait->setText(m_tarefas->ocupado() ? QStringLiteral("Aguardando...") : QString());
    m_lbClient->setText(m_tarefas->clientSolicitante());
    m_lbAtualizacao->setText(m_tarefas->atualizacaoDSP());
    m_lbVersao->setText(m_tarefas->versao());
}

// Passes only the tag, so the constructor's defaults apply to the parent and the intervals; the
// caller receives the new window as a plain QWidget.
QWidget *createGuaritaWindow(int tag)
{
    return new CTRL_F_Guarita(tag);
}

} // namespace velmor::guarita
