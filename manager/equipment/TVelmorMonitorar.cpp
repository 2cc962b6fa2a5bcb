/*
 * Shows access events from the monitor's bus as they arrive: a detailed view of the newest one, a
 * column of cards for the recent ones, the members of the resident's unit and the active panic
 * alarm. recebido() filters bus messages and puts them on the queue; the queue's handler passes
 * the text to adicionarArrayEventos(), which shifts the slots, fills slot 0 and repaints
 * everything from there. m_auxEventos and m_fotos run in parallel, one entry per card, so they
 * have to be shifted and cleared together. The panic tab is fed from the database instead, and a
 * click on a card starts the release of a parking space. The bus and the queue start at the end of
 * the constructor, once the widgets their handlers write to exist, and aoFechar() stops both.
 */
#include "TVelmorMonitorar.h"

#include "BancoPrograma.h"
#include "Db.h"
#include "FilaLampada.h"
#include "GravaLog.h"
#include "JanelaRegistro.h"
#include "Json.h"
#include "LigacaoMonitor.h"
#include "Mensagem.h"
#include "Paths.h"
#include "Validacao.h"
#include "VelmorMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSoundEffect>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace velmor {

namespace {
// One name identifies this screen to the log, to the bus connection and to the queue.
const QString kPrograma = QStringLiteral("btnMonitor");
const QString kQuebra = QStringLiteral("\n");

// Both logs the text and shows it to the operator. Callers pass their own short code in local,
// which is what tells one failing place from another in the log.
void alerta(const QString &local, const QString &texto)
{
    Grava_Log(kPrograma, cm_S_Alerta_verm, local, cm_G_Modo_Arq_A_F, cm_S_GravaLog, cm_S_Exibe_Mens, cm_N_2min_Mens,
              texto, cm_N_envia_email, VelmorMain::auxHabMensagens);
}

// Ids from the bus become file names only when they are digits.
bool soDigitos(const QString &id)
{
    // Compiled once and kept between calls. The plus sign makes an empty id fail too, so a missing
    // id ends at the placeholder picture rather than at a file called ".jpg".
    static const QRegularExpression re(QStringLiteral("^[0-9]+$"));
    return re.match(id).hasMatch();
}

// An invalid QColor alone would be easy to paint by mistake, so ok tells the caller whether the
// code is known. With "3" the result is purple and ok is true; with "7" or an empty code ok is
// false and the callers leave the present colour, or choose another themselves.
QColor corDoCodigo(const QString &codigo, bool *ok)
{
    *ok = true;
    if (codigo == QLatin1String("1"))
        return QColor(Qt::green);
    if (codigo == QLatin1String("2"))
        return QColor(Qt::red);
    if (codigo == QLatin1String("3"))
        return QColor(128, 0, 128);
    if (codigo == QLatin1String("4"))
        return QColor(Qt::blue);
    *ok = false;
    return {};
}

QLabel *rotuloCartao(QWidget *pai, int x, int y, int tamanho, bool negrito, const QString &texto)
{
    auto *l = new QLabel(texto, pai);
    QFont f(QStringLiteral("Tahoma"), tamanho);
    f.setBold(negrito);
    l->setFont(f);
    l->move(x, y);
    // Labels in the right-hand column get the narrow width so that they end inside the 667 pixel
    // card: one at x = 526 ends at 666. Those further left get 300.
    l->resize(x < 500 ? 300 : 140, 18);
    return l;
}
} // namespace

// Returned by reference, so assigning to the result replaces the launcher for later calls. The
// default starts the program detached: it is not waited for and goes on running if this one ends.
TVelmorMonitorar::Lancador &TVelmorMonitorar::lancador()
{
    static Lancador l = [](const QString &programa, const QStringList &argumentos) {
        return QProcess::startDetached(programa, argumentos);
    };
    return l;
}

// Replaceable through the returned reference, like lancador().
TVelmorMonitorar::Som &TVelmorMonitorar::som()
{
    static Som s = [](const QString &arquivo) {
        // play() returns before the sound has ended, so the effect has to outlive the call. One
        // object owned by the application is reused; a local one would be destroyed before
        // anything was heard.
        static QSoundEffect *efeito = nullptr;
        if (!efeito)
            efeito = new QSoundEffect(qApp);
        efeito->setSource(QUrl::fromLocalFile(arquivo));
        efeito->play();
    };
    return s;
}

TVelmorMonitorar::TVelmorMonitorar(QWidget *parent) : JanelaVelmor(16, parent)
{
    setObjectName(QStringLiteral("TVelmorMonitorar"));
    setWindowTitle(QStringLiteral("Monitor"));
    resize(690, 700);
    // Slots start with 26 empty texts, the size adicionarArrayEventos() builds, so an unused slot
    // can be read by index like a filled one.
    for (auto &s : m_auxEventos)
        s = QStringList(26);

    m_monitor = new LigacaoMonitor(this, kPrograma);
    m_monitor->setCodigosDeTodos({QStringLiteral("0002")});
    connect(m_monitor, &LigacaoMonitor::mensagem, this, &TVelmorMonitorar::recebido);
    m_fila = new FilaLampada(this, kPrograma, QStringLiteral("Thread"));
    // Command 1 is the number recebido() queues its messages under. Another number reaching this
    // queue is reported and otherwise ignored.
    m_fila->fila().setHandler([this](const THttpDadosPtr &t) {
        if (t->fIdx == 1)
            adicionarArrayEventos(t->fParametro);
        else
            alerta(QStringLiteral("TrteHG"), QStringLiteral("Comando %1 Desconhecido!").arg(t->fIdx));
    });

    auto *raiz = new QHBoxLayout(this);
    // Newest event and the cards.
    auto *esquerda = new QVBoxLayout;
    auto *novo = new QGridLayout;
    m_imgPessoa = new QLabel(this);
    m_imgPessoa->setObjectName(QStringLiteral("imgPessoa"));
    m_imgPessoa->setFixedSize(110, 130);
    m_imgPessoa->setScaledContents(true);
    novo->addWidget(m_imgPessoa, 0, 0, 6, 1);
    m_shpMensagem = new QFrame(this);
    m_shpMensagem->setObjectName(QStringLiteral("shpMensagem"));
    auto *banda = new QHBoxLayout(m_shpMensagem);
    // Creates a label and files it in m_rotulos under its object name. The event, panic and
    // clearing code find their labels by these names, so renaming one here means renaming it
    // there: operator[] on a missing name would yield a null pointer.
    auto rot = [this](const QString &nome, const QString &texto) {
        auto *l = new QLabel(texto, this);
        l->setObjectName(nome);
        m_rotulos.insert(nome, l);
        return l;
    };
    banda->addWidget(rot(QStringLiteral("lbCritica"), QStringLiteral("MENSAGEM")));
    pintar(m_shpMensagem, Qt::green);
    novo->addWidget(m_shpMensagem, 0, 1, 1, 2);
    // Laid out two per row beside the photo, starting below the message band: entry 3, lbHorario,
    // goes to row 1 + 3 / 2 = 2 and column 1 + 3 % 2 = 2. The ten entries fill rows 1 to 5, which
    // together with the band's row 0 match the six rows the photo spans.
    const QList<QPair<QString, QString>> campos{
        {"lbNome", "NOME DA PESSOA"}, {"lbUnidade", "UNIDADE"},     {"lbTipoAcesso_ES", "ACESSO"},
        {"lbHorario", "HORARIO"},     {"lbPlaca", "PLACA"},         {"lbFabricante", "FABRICANTE"},
        {"lbModelo", "MODELO"},       {"lbCor", "COR"},             {"lbTipoPessoa", "MORADOR"},
        {"lbLocalAcesso", "LOCAL DE ACESSO"}};
    for (int i = 0; i < campos.size(); ++i)
        novo->addWidget(rot(campos.at(i).first, campos.at(i).second), 1 + i / 2, 1 + i % 2);
    esquerda->addLayout(novo);
    m_sbxPessoa = new QScrollArea(this);
    m_sbxPessoa->setObjectName(QStringLiteral("sbxPessoa"));
    esquerda->addWidget(m_sbxPessoa, 1);
    raiz->addLayout(esquerda, 3);

    // Lamps, log, unit members and the tabs.
    auto *direita = new QVBoxLayout;
    auto *lampadas = new QHBoxLayout;
    lampadas->addWidget(m_fila->lampada());
    lampadas->addWidget(m_fila->rotulo());
    lampadas->addWidget(m_monitor->lampada());
    lampadas->addWidget(m_monitor->rotulo());
    direita->addLayout(lampadas);
    m_log = new QListWidget(this);
    m_log->setObjectName(QStringLiteral("lstLogGuarita"));
    m_log->setMaximumHeight(80);
    direita->addWidget(m_log);
    m_abas = new QTabWidget(this);
    auto *controle = new QWidget;
    auto *vc = new QVBoxLayout(controle);
    auto *btLimpar = new QPushButton(QStringLiteral("Limpar Eventos"), controle);
    connect(btLimpar, &QPushButton::clicked, this, &TVelmorMonitorar::limparEventos);
    auto *btMax = new QPushButton(QStringLiteral("Maximizar"), controle);
    connect(btMax, &QPushButton::clicked, this, [this, btMax] {
        // Inside the main window the frame to resize is the subwindow around this widget; when the
        // screen is free, or has no subwindow, it is the widget itself.
        QWidget *w = subJanela() && !livre() ? static_cast<QWidget *>(subJanela()) : this;
        if (w->isMaximized()) {
            w->showNormal();
            btMax->setText(QStringLiteral("Maximizar"));
        } else {
            w->showMaximized();
            btMax->setText(QStringLiteral("Normal"));
        }
    });
    auto *btEstilo = new QPushButton(QStringLiteral("Estilo"), controle);
    connect(btEstilo, &QPushButton::clicked, this, [this] { alternarEstilo(QSize(927, 625)); });
    auto *btConsulta = new QPushButton(QStringLiteral("Consulta Rápida"), controle);
    // The button is hidden, not merely disabled, when the user's group lacks the right to consult
    // that program.
    btConsulta->setVisible(Valida_PrivilegioProg(QStringLiteral("btnPesConRapida"), bancoPrograma(), VelmorMain::auxGrupoUsu)
                               .auxConsultar
                           == QLatin1String("True"));
    connect(btConsulta, &QPushButton::clicked, this, [] {
        if (VelmorForm())
            VelmorForm()->Abre_PesConRapida();
    });
    m_chkDD = new QCheckBox(QStringLiteral("Não exibir Dispositivo Desconhecido"), controle);
    m_chkAviso = new QCheckBox(QStringLiteral("Não exibir aviso de eventos"), controle);
    for (QWidget *w : std::initializer_list<QWidget *>{btLimpar, btMax, btEstilo, btConsulta, m_chkDD, m_chkAviso})
        vc->addWidget(w);
    m_abas->addTab(controle, QStringLiteral("Control"));
    auto *panico = new QWidget;
    auto *fp = new QGridLayout(panico);
    const QList<QPair<QString, QString>> pan{{"Nome :", "lbNomePanico"},       {"Unidade :", "lbUnidadePanico"},
                                             {"Local :", "lbLocalPanico"},     {"Código :", "lbId_Codigo_Ctp"},
                                             {"Horário :", "lbHorarioPanico"}};
    for (int i = 0; i < pan.size(); ++i) {
        fp->addWidget(new QLabel(pan.at(i).first, panico), i, 0);
        fp->addWidget(rot(pan.at(i).second, QString()), i, 1);
    }
    m_imgPanico = new QLabel(panico);
    m_imgPanico->setObjectName(QStringLiteral("imgPanico"));
    m_imgPanico->setFixedSize(80, 95);
    m_imgPanico->setScaledContents(true);
    fp->addWidget(m_imgPanico, 0, 2, 5, 1);
    m_btDesligar = new QPushButton(QStringLiteral("Desligar Alarme"), panico);
    // Stays disabled until exibirPanico() finds an active alarm, since the click handler takes the
    // alarm's number from a label that is empty until then.
    m_btDesligar->setEnabled(false);
    connect(m_btDesligar, &QPushButton::clicked, this, &TVelmorMonitorar::desligarAlarmeClick);
    fp->addWidget(m_btDesligar, 5, 0, 1, 3);
    // Has to remain the second tab: a panic event brings it forward by index 1.
    m_abas->addTab(panico, QStringLiteral("Pânico"));
    direita->addWidget(m_abas);
    auto *sbxFamilia = new QScrollArea(this);
    sbxFamilia->setObjectName(QStringLiteral("sbxFamilia"));
    auto *familia = new QWidget;
    // A member takes 73 pixels, a 65 pixel panel and a gap of 8. Member k = 2 starts at 2 * 73 + 8
    // = 154 and ends at 219, and the next starts at 227. The extra 8 leaves the same gap under the
    // last one.
    familia->setFixedSize(200, kFamilia * 73 + 8);
    for (int k = 0; k < kFamilia; ++k) {
        Membro &m = m_familia[size_t(k)];
        m.painel = new QFrame(familia);
        m.painel->setObjectName(QStringLiteral("pnFamilia%1").arg(k + 1, 2, 10, QLatin1Char('0')));
        m.painel->setGeometry(9, k * 73 + 8, 180, 65);
        m.foto = new QLabel(m.painel);
        m.foto->setObjectName(QStringLiteral("ImgFamilia%1").arg(k + 1, 2, 10, QLatin1Char('0')));
        m.foto->setGeometry(8, 8, 49, 50);
        m.foto->setScaledContents(true);
        auto *l = new QLabel(QStringLiteral("Nome"), m.painel);
        l->move(60, 7);
        m.nome = new QPlainTextEdit(m.painel);
        m.nome->setObjectName(QStringLiteral("mmNome_Fam%1").arg(k + 1, 2, 10, QLatin1Char('0')));
        m.nome->setGeometry(60, 23, 115, 35);
        m.nome->setFont(QFont(QStringLiteral("Tahoma"), 7));
        m.nome->setReadOnly(true);
    }
    sbxFamilia->setWidget(familia);
    direita->addWidget(sbxFamilia, 1);
    auto *fechar = new QPushButton(QStringLiteral("Fechar"), this);
    connect(fechar, &QPushButton::clicked, this, &JanelaVelmor::Encerra_Programa);
    direita->addWidget(fechar);
    raiz->addLayout(direita, 1);

    // The cards must exist before the bus and the queue are started, because handling an event
    // repaints every one of them. The last call shows an alarm that was already active before this
    // screen was opened.
    montarCartoes();
    m_monitor->iniciar();
    m_fila->fila().Abrir_Thread_Principal();
    exibirPanico();
}

TVelmorMonitorar::~TVelmorMonitorar() = default;

void TVelmorMonitorar::aoFechar()
{
    // The source is stopped before the queue, so that closing the queue is not followed by new
    // messages being added to it.
    m_monitor->parar();
    m_fila->fila().Fechar();
}

// The 50 cards are built once and repainted in place.
void TVelmorMonitorar::montarCartoes()
{
    auto *lista = new QWidget;
    // The pitch of 85 is the 82 pixel panel plus a gap of 3, so card k = 2 starts at y = 170.
    lista->setFixedSize(680, kEventos * 85);
    const QString u1 = parametro(QStringLiteral("DS_UNIDADE1_PAR")), u2 = parametro(QStringLiteral("DS_UNIDADE2_PAR")),
                  u3 = parametro(QStringLiteral("DS_UNIDADE3_PAR"));
    for (int k = 0; k < kEventos; ++k) {
        const QString n = QStringLiteral("%1").arg(k + 1, 2, 10, QLatin1Char('0'));
        auto *painel = new QFrame(lista);
        painel->setObjectName(QStringLiteral("pnPessoa") + n);
        painel->setGeometry(8, k * 85, 670, 82);
        Cartao &c = m_cards[size_t(k)];
        c.forma = new QFrame(painel);
        c.forma->setObjectName(QStringLiteral("shPessoaPessoa") + n);
        c.forma->setGeometry(0, 0, 667, 79);
        // The card's number, counted from 1, is what eventFilter() reads to know which card was
        // pressed. The labels are children of this frame and QLabel leaves mouse presses
        // unhandled, so a press on a text or the photo reaches the frame as well.
        c.forma->setProperty("cartao", k + 1);
        c.forma->installEventFilter(this);
        // The first card is grey until the first event arrives; from then on pintarCartao()
        // decides its colour.
        pintar(c.forma, k == 0 ? QColor(Qt::gray) : neutra());
        c.foto = new QLabel(c.forma);
        c.foto->setObjectName(QStringLiteral("ImgPessoa") + n);
        c.foto->setGeometry(8, 9, 55, 65);
        c.foto->setScaledContents(true);
        c.acesso = rotuloCartao(c.forma, 72, 4, 11, true, QStringLiteral("Mensagem"));
        c.nome = rotuloCartao(c.forma, 72, 24, 11, false, QStringLiteral("Nome : "));
        c.tipo = rotuloCartao(c.forma, 72, 45, 8, false, QStringLiteral("Tipo - Sentido : "));
        c.local = rotuloCartao(c.forma, 72, 62, 8, false, QStringLiteral("Local :"));
        c.placa = rotuloCartao(c.forma, 378, 4, 11, false, QStringLiteral("Placa :"));
        c.fabrica = rotuloCartao(c.forma, 378, 25, 8, false, QStringLiteral("Fabrica :"));
        c.modelo = rotuloCartao(c.forma, 378, 45, 8, false, QStringLiteral("Modelo :"));
        c.cor = rotuloCartao(c.forma, 378, 62, 8, false, QStringLiteral("Cor :"));
        c.apto = rotuloCartao(c.forma, 526, 5, 8, false, u1);
        c.bloco = rotuloCartao(c.forma, 526, 25, 8, false, u2);
        // The value "xxxx" in the third unit parameter means that this level is not in use, so
        // neither its title nor its value is displayed. The same test is made when an event is
        // stored and when a card is painted.
        c.quadra = rotuloCartao(c.forma, 526, 45, 8, false, u3 == QLatin1String("xxxx") ? QString() : u3);
        c.hora = rotuloCartao(c.forma, 598, 45, 8, false, QStringLiteral("Hora"));
    }
    m_sbxPessoa->setWidget(lista);
}

QLabel *TVelmorMonitorar::rotulo(const QString &nome) const { return m_rotulos.value(nome); }

QColor TVelmorMonitorar::neutra() const
{
    // The background of a card without a special colour follows the theme: white for "B", olive
    // for "W" and black for any other value.
    const QString t = VelmorMain::auxColorTheme;
    return t == QLatin1String("B") ? QColor(Qt::white) : t == QLatin1String("W") ? QColor(128, 128, 0) : QColor(Qt::black);
}

// The style sheet selects the frame by its object name, so the name must be set before this is
// called, and be unique, or the background would not apply to the right frame.
void TVelmorMonitorar::pintar(QFrame *f, const QColor &c)
{
    // Kept as a property because the colour cannot be read back simply from a style sheet;
    // corCartao() and corBanda() return this value.
    f->setProperty("cor", c);
    // The texts stay readable on dark cards.
    f->setStyleSheet(QStringLiteral("#%1{background:%2;border-radius:8px;} QLabel{color:%3;}")
                         .arg(f->objectName(), c.name(), c.lightness() < 128 ? QStringLiteral("white") : QStringLiteral("black")));
}

QColor TVelmorMonitorar::corCartao(int k) const { return cartao(k)->property("cor").value<QColor>(); }
QColor TVelmorMonitorar::corBanda() const { return m_shpMensagem->property("cor").value<QColor>(); }

void TVelmorMonitorar::log(const QString &texto)
{
    // The list is emptied as a whole rather than trimmed: it can reach 51 lines, and the next call
    // clears it and starts again with one.
    if (m_log->count() > 50)
        m_log->clear();
    m_log->addItem(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) + QStringLiteral(" - ")
                   + texto);
}

// ---- Receiving ------------------------------------------------------------------------------

void TVelmorMonitorar::recebido(const QString &codigo, const QString &texto)
{
    // The comparison is literal, so the message must begin with exactly this key and code, with no
    // spaces between them. Anything else is dropped silently, before the cost of checking the
    // JSON.
    if (codigo != QLatin1String("0002") || !texto.startsWith(QLatin1String("{\"json\":\"0002\"")))
        return;
    if (!Validacao_IsValidJSON(texto)) {
        Grava_Log(kPrograma, cm_N_Alerta_verm, QStringLiteral("HgtfR4"), cm_G_Modo_Arq_A_F, cm_S_GravaLog,
                  cm_N_Exibe_Mens, cm_N_2min_Mens, QStringLiteral("Json Erro ") + texto, cm_N_envia_email,
                  VelmorMain::auxHabMensagens);
        return;
    }
    // Nothing is drawn here. The text is queued as command 1 and adicionarArrayEventos() does the
    // work when the queue delivers it.
    m_fila->fila().Adicionar(Validacao_Valida_Duplo_Evento(kPrograma, texto), 1, QStringLiteral("NULL"),
                             QStringLiteral("NULL"), 3, false, 0, VelmorMain::auxEstacao);
}

// Chooses the folder from the type of person: "X" uses a fixed folder of the installation, while
// "P" and "V" each have their own folder in the parameters. An empty result means an unknown type,
// and arquivoFoto() treats it as a case of its own. The paths end in a slash here because callers
// append the file name directly.
QString TVelmorMonitorar::pastaFotos(const QString &tipoPessoa)
{
    if (tipoPessoa == QLatin1String("X"))
        return installPath(QStringLiteral("Desconhecido")) + QLatin1Char('/');
    if (tipoPessoa != QLatin1String("P") && tipoPessoa != QLatin1String("V")) {
        alerta(QStringLiteral("Dirdr5"), QStringLiteral("Tipo de diretorio desconhecido!"));
        return QString();
    }
    MainWindowServices *f = VelmorForm();
    if (!f || !f->Parametros()) {
        alerta(QStringLiteral("TrSdr5"), QStringLiteral("Erro Sql SELECT * FROM PARAMETROS"));
        return QStringLiteral("/");
    }
    return dbFolder(parametro(tipoPessoa == QLatin1String("P") ? QStringLiteral("DS_DIR_FOTOS_PES_PAR")
                                                               : QStringLiteral("DS_DIR_FOTOS_VIS_PAR")));
}

QString TVelmorMonitorar::arquivoFoto(const QString &pasta, const QString &id)
{
    if (pasta.isEmpty()) {
        const QString nc = installPath(QStringLiteral("NCadastrado.jpg"));
        return QFile::exists(nc) ? nc : QString();
    }
    const QString arquivo = pasta + id + QStringLiteral(".jpg");
    // The digits test comes first, so an id that fails it is not even looked up on disk.
    if (soDigitos(id) && QFile::exists(arquivo))
        return arquivo;
    const QString sem = pasta + QStringLiteral("SemFoto.JPG");
    return QFile::exists(sem) ? sem : QString();
}

QPixmap TVelmorMonitorar::carregarFoto(const QString &pasta, const QString &id) const
{
    const QString arquivo = arquivoFoto(pasta, id);
    // A null pixmap is a valid answer here: setting it on a label simply leaves the label without
    // a picture.
    return arquivo.isEmpty() ? QPixmap() : QPixmap(arquivo);
}

// Returns the photo already scaled, from the cache when the file is unchanged. The key is the path
// alone, without the size, so the callers must keep asking for one size; carregarFamilia() does,
// as its photo labels all measure 49 by 50.
QPixmap TVelmorMonitorar::fotoMembro(const QString &pasta, const QString &id, const QSize &tamanho)
{
    const QString arquivo = arquivoFoto(pasta, id);
    if (arquivo.isEmpty())
        return QPixmap();
    const QFileInfo info(arquivo);
    const QDateTime alterada = info.lastModified();
    const qint64 tamanhoArquivo = info.size();
    // A replaced photo keeps its path, so the date and length of the file are compared as well. If
    // either differs, the file is read again and the new entry takes the place of the old one.
    if (const FotoMembro *f = m_cacheFamilia.object(arquivo); f && f->alterada == alterada && f->tamanho == tamanhoArquivo)
        return f->foto;
    auto *f = new FotoMembro{alterada, tamanhoArquivo, QPixmap(arquivo)};
    // A file that could not be decoded is cached as a null pixmap, unscaled. It is not read again
    // until its date or length changes.
    if (!f->foto.isNull())
        f->foto = f->foto.scaled(tamanho, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Copied before the insert because the cache takes ownership of f and may delete it at once if
    // it does not fit; f must not be used afterwards. The copy is cheap, as pixmaps share their
    // data.
    const QPixmap foto = f->foto;
    m_cacheFamilia.insert(arquivo, f);
    return foto;
}

// Runs one event through the whole screen: reads the JSON, stores it in slot 0, then updates the
// newest-event view, the pop-up, the cards and the family list. The early returns all come before
// the slots are shifted, so a rejected event leaves the screen as it was.
void TVelmorMonitorar::adicionarArrayEventos(const QString &texto)
{
    const CamposJson e(texto);
    const QString critica = e.valor(QStringLiteral("cd_critica"));
    if (critica == cm_Json_Erro) {
        alerta(QStringLiteral("TAqwHG"), QStringLiteral("Erro montagem Json - Procedure Adicionar_Array_Eventos"));
        return;
    }
    // An absent field becomes an empty text, so the error marker does not end up on a card. Only
    // cd_critica is treated as mandatory, in the check above.
    auto v = [&e](const char *chave) {
        const QString x = e.valor(QString::fromLatin1(chave));
        return x == cm_Json_Erro ? QString() : x;
    };
    // An event with code DD is dropped when the operator has chosen to hide them, or when the
    // validation call, given the equipment and relay, answers false.
    if (critica == QLatin1String("DD")) {
        if (m_chkDD->isChecked())
            return;
        TdmValidacoes val(bancoPrograma());
        if (!val.Validacao_GRAVA_Critica_DD(v("id_codigo_eqp"), v("evento_rele")))
            return;
    }
    // Slots and pictures move down by one; slot 30 is lost.
    for (int k = kEventos - 1; k > 0; --k) {
        // The loop runs from the last slot to the second, so each one is copied before it is
        // overwritten. In the other direction slot 0 would be repeated in all of them.
        m_auxEventos[size_t(k)] = m_auxEventos[size_t(k - 1)];
        m_fotos[size_t(k)] = m_fotos[size_t(k - 1)];
    }
    ++m_auxContEvento;
    // Without a third unit level, slot 9 stays empty and the unit text below has no second line.
    const bool sem3 = parametro(QStringLiteral("DS_UNIDADE3_PAR")) == QLatin1String("xxxx");
    QStringList s(26);
    s[0] = QString::number(m_auxContEvento);
    // A DD event shows the device's serial where the name would be. Other names are cut to 32
    // characters.
    s[1] = critica == QLatin1String("DD") ? QStringLiteral("Dispositivo acionado = ") + v("evento_serial")
                                          : v("nm_pessoa_pes").left(32);
    s[2] = v("ds_critica");
    s[3] = v("tp_acesso_es_eqp_str");
    s[4] = v("ds_equipamento_eqp");
    s[5] = v("ds_posicao_eqp");
    s[6] = v("evento_hora");
    s[7] = v("cd_unidade1_pes");
    s[8] = v("cd_unidade2_pes");
    s[9] = sem3 ? QString() : v("cd_unidade3_pes");
    s[10] = v("evento_tp_pessoa");
    s[11] = v("cd_placa_vei");
    s[12] = v("ds_fabricante_fbv");
    s[13] = v("ds_modelo_mdv");
    s[14] = v("ds_cor_cor");
    s[15] = v("qt_vagas_uni");
    s[16] = v("id_codigo_pes");
    s[17] = v("evento_serial");
    // This colour code drives both the band and the card.
    s[21] = v("cd_critica_cor");
    s[22] = v("id_codigo_uni");
    s[23] = v("id_codigo_foto_vis");
    // Slots 24 and 25 are what liberarVaga() later reads from the card: the person and the event's
    // code. Slots 18 to 20 are left empty.
    s[24] = v("id_codigo_pes");
    s[25] = critica;
    m_auxEventos[0] = s;
    if (critica == QLatin1String("PI"))
        m_abas->setCurrentIndex(1);

    // Newest event.
    bool ok = false;
    const QColor c = corDoCodigo(s[21], &ok);
    // With an unknown colour code the band keeps the colour of the previous event, while its text
    // still changes.
    if (ok)
        pintar(m_shpMensagem, c);
    m_rotulos[QStringLiteral("lbCritica")]->setText(s[2]);
    m_rotulos[QStringLiteral("lbNome")]->setText(s[1]);
    QString unidade = parametro(QStringLiteral("DS_UNIDADE1_PAR")) + QLatin1Char(' ') + s[7] + QLatin1Char(' ')
                      + parametro(QStringLiteral("DS_UNIDADE2_PAR")) + QLatin1Char(' ') + s[8] + QLatin1Char(' ');
    if (!sem3)
        unidade += QLatin1Char('\n') + parametro(QStringLiteral("DS_UNIDADE3_PAR")) + QLatin1Char(' ') + s[9];
    m_rotulos[QStringLiteral("lbUnidade")]->setText(unidade);
    m_rotulos[QStringLiteral("lbTipoPessoa")]->setText(s[10]);
    // An empty location is replaced in the large view only; the card keeps the empty value.
    m_rotulos[QStringLiteral("lbLocalAcesso")]->setText(s[5].isEmpty() ? QStringLiteral("SEM LOCAL CADASTRADO") : s[5]);
    m_rotulos[QStringLiteral("lbTipoAcesso_ES")]->setText(s[3]);
    m_rotulos[QStringLiteral("lbHorario")]->setText(s[6]);
    m_rotulos[QStringLiteral("lbPlaca")]->setText(s[11]);
    m_rotulos[QStringLiteral("lbFabricante")]->setText(s[12]);
    m_rotulos[QStringLiteral("lbModelo")]->setText(s[13]);
    m_rotulos[QStringLiteral("lbCor")]->setText(s[14]);
    if (critica == QLatin1String("PI")) {
        som()(installPath(QStringLiteral("Suporte/Sons/DingDong.wav")));
        // Restricted to the person of this event, so the tab shows that person's alarm even when
        // someone else has a newer one.
        exibirPanico(s[24]);
    }

    // Photo: only the newest is read from disk.
    const QString tipo = v("evento_cd_tp_pessoa");
    const QString pasta = pastaFotos(tipo);
    QString id = s[16];
    // A visitor's photo may be stored under its own number, which replaces the person's id unless
    // it is empty or "0". With person 15 and photo number 80 the file is 80.jpg; with photo number
    // 0 it is 15.jpg.
    if (tipo == QLatin1String("V") && !s[23].isEmpty() && s[23] != QLatin1String("0"))
        id = s[23];
    // An id that is not made of digits is emptied, which leads carregarFoto() to the placeholder
    // and also keeps it out of the path given to the pop-up below.
    if (!soDigitos(id))
        id.clear();
    m_fotos[0] = carregarFoto(pasta, id);
    m_imgPessoa->setPixmap(m_fotos[0]);

    // Pop-up.
    const QString tempo = parametro(QStringLiteral("NR_TEMPO_EXIBE_MON_PAR"));
    // An empty or non-numeric time converts to 0 and so switches the pop-up off, just like a
    // configured 0. Events with code DD or LM do not open it either.
    if (!m_chkAviso->isChecked() && critica != QLatin1String("DD") && critica != QLatin1String("LM")
        && tempo.toInt() != 0) {
        // Values go as separate arguments, without a shell; double quotes would end them early
        // on the other side, so they are dropped.
        auto limpo = [](QString t) { return t.remove(QLatin1Char('"')); };
        const QStringList args{QStringLiteral("S"),
                               limpo(s[21]),
                               limpo(m_rotulos[QStringLiteral("lbCritica")]->text()),
                               pasta + id + QStringLiteral(".JPG"),
                               limpo(m_rotulos[QStringLiteral("lbNome")]->text()),
                               limpo(m_rotulos[QStringLiteral("lbUnidade")]->text()),
                               limpo(m_rotulos[QStringLiteral("lbLocalAcesso")]->text()),
                               tempo};
        // Taken before the launch, while this program's own window is still the active one. It is
        // null when the operator is working in another program, and then no focus is taken back.
        QWidget *ativa = QApplication::activeWindow();
        lancador()(programPath(QStringLiteral("EventScreen")), args);
        // The management program keeps the focus: the window that was active comes back up
        // ten times, 50 ms apart.
        if (ativa) {
            // The window may be closed during the half second the timers run, from 50 to 500 ms.
            // The guarded pointer then becomes null and the remaining timers do nothing.
            QPointer<QWidget> alvo(ativa);
            for (int i = 1; i <= 10; ++i)
                QTimer::singleShot(50 * i, this, [alvo] {
                    if (alvo) {
                        alvo->raise();
                        alvo->activateWindow();
                    }
                });
        }
    }

    // Every card is repainted, not just the first, because the shift has moved an event into a
    // different slot for each.
    for (int k = 1; k <= kEventos; ++k)
        pintarCartao(k);
    carregarFamilia(s[22], tipo);
}

// Copies slot k - 1 to card k, where k counts from 1. It reads the stored slot and the parameters
// and nothing from the event being handled, so it can be repeated at will.
void TVelmorMonitorar::pintarCartao(int k)
{
    const QStringList &s = m_auxEventos[size_t(k - 1)];
    Cartao &c = m_cards[size_t(k - 1)];
    const QString cod = s.value(21);
    // Code "1" is green on the band but neutral on a card, so that only the other codes stand out
    // in the column; "2", for instance, turns the card red. An empty slot is neutral too.
    if (cod == QLatin1String("1") || cod.isEmpty()) {
        pintar(c.forma, neutra());
    } else {
        bool ok = false;
        const QColor cor = corDoCodigo(cod, &ok);
        if (ok)
            pintar(c.forma, cor);
    }
    const QString u1 = parametro(QStringLiteral("DS_UNIDADE1_PAR")), u2 = parametro(QStringLiteral("DS_UNIDADE2_PAR")),
                  u3 = parametro(QStringLiteral("DS_UNIDADE3_PAR"));
    c.acesso->setText(s.value(2));
    c.nome->setText(s.value(1));
    c.hora->setText(s.value(6));
    c.tipo->setText(s.value(3) + QStringLiteral(" - ") + s.value(10));
    c.local->setText(QStringLiteral("Local : ") + s.value(5));
    c.placa->setText(QStringLiteral("Placa : ") + s.value(11));
    c.fabrica->setText(QStringLiteral("Fabrica :  ") + s.value(12));
    c.modelo->setText(QStringLiteral("Modelo : ") + s.value(13));
    c.cor->setText(QStringLiteral("Cor : ") + s.value(14));
    c.apto->setText(u1 + QStringLiteral("  ") + s.value(7));
    c.bloco->setText(u2 + QStringLiteral("  ") + s.value(8));
    c.quadra->setText(u3 == QLatin1String("xxxx") ? QString() : u3 + QStringLiteral("  ") + s.value(9));
    c.foto->setPixmap(m_fotos[size_t(k - 1)]);
}

// The active members of a resident's unit, their photos read once and kept by id.
void TVelmorMonitorar::carregarFamilia(const QString &unidade, const QString &tipoPessoa)
{
    // Cleared before the checks, so that an event of a visitor or of someone without a unit does
    // not leave the previous family on display.
    for (Membro &m : m_familia) {
        m.foto->clear();
        m.nome->clear();
    }
    if (tipoPessoa != QLatin1String("P") || unidade.isEmpty())
        return;
    ++m_auxFamilia;
    SqlQuery q(bancoPrograma());
    if (!q.exec(QStringLiteral("SELECT ID_CODIGO_PES, NM_PESSOA_PES FROM PESSOA WHERE ID_CODIGO_UNI_PES = ? AND "
                               "CD_STATUS_PES = 'ATIVO' LIMIT 20"),
                {unidade})) {
        alerta(QStringLiteral("Thunde"), QStringLiteral("Erro Sql ") + q.sql());
        return;
    }
    const QString pasta = dbFolder(parametro(QStringLiteral("DS_DIR_FOTOS_PES_PAR")));
    // Stops at whichever comes first, the last row or the last panel. Panels beyond the rows found
    // stay cleared from the loop above.
    for (int k = 0; q.next() && k < kFamilia; ++k) {
        const QString id = q.text(0);
        m_familia[size_t(k)].nome->setPlainText(q.text(1));
        // Puts the view back at the first line, so a name longer than the small box shows its
        // beginning.
        m_familia[size_t(k)].nome->moveCursor(QTextCursor::Start);
        QLabel *foto = m_familia[size_t(k)].foto;
        foto->setPixmap(fotoMembro(pasta, id, foto->size()));
    }
}

// ---- Panic ----------------------------------------------------------------------------------

void TVelmorMonitorar::exibirPanico(const QString &pessoa)
{
    // Shows the active alarm with the highest number, for one person if given and otherwise among
    // all. It is called when the screen opens, when a panic event arrives and after an alarm has
    // been switched off, when it moves on to the next active one.
    SqlQuery q(bancoPrograma());
    QVariantList v;
    QString sql = QStringLiteral("SELECT ID_CODIGO_CTP, ID_CODIGO_PES_CTP, ID_CODIGO_EQP_CTP, NR_RELE_CTP, TS_EVENTO_CTP "
                                 "FROM CONTROLE_PANICO WHERE CD_STATUS_CTP = 'ATIVO'");
    if (!pessoa.isEmpty()) {
        sql += QStringLiteral(" AND ID_CODIGO_PES_CTP = ?");
        v << pessoa;
    }
    sql += QStringLiteral(" ORDER BY ID_CODIGO_CTP DESC");
    const bool ok = q.exec(sql, v);
    if (!ok)
        alerta(QStringLiteral("OaVf%r"), QStringLiteral("Erro Sql ") + sql);
    const QStringList nomes{"lbNomePanico", "lbUnidadePanico", "lbLocalPanico", "lbId_Codigo_Ctp", "lbHorarioPanico"};
    // A failed query and an empty result end alike: the tab is cleared and the button disabled.
    // Only the failure is also reported.
    if (!ok || !q.next()) {
        for (const QString &n : nomes)
            m_rotulos[n]->clear();
        m_imgPanico->clear();
        m_btDesligar->setEnabled(false);
        return;
    }
    TdmValidacoes val(bancoPrograma());
    const QString p = q.text(1);
    m_btDesligar->setEnabled(true);
    m_rotulos[QStringLiteral("lbId_Codigo_Ctp")]->setText(q.text(0));
    m_rotulos[QStringLiteral("lbNomePanico")]->setText(val.Validacao_Pegar_Nome_Pessoa(p));
    const Rec_Unidade u = val.Validacao_Pegar_Unidade(val.Validacao_Pegar_ID_Unidade_From_ID_Pessoa(p));
    m_rotulos[QStringLiteral("lbUnidadePanico")]->setText(u.auxUnidade1 + QLatin1Char(' ') + u.auxUnidade2
                                                          + QLatin1Char(' ') + u.auxUnidade3);
    m_rotulos[QStringLiteral("lbLocalPanico")]->setText(val.Validacao_Pegar_Nome_Local(q.text(2), q.text(3)));
    m_rotulos[QStringLiteral("lbHorarioPanico")]->setText(
        q.value(4).toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    m_imgPanico->setPixmap(carregarFoto(dbFolder(parametro(QStringLiteral("DS_DIR_FOTOS_PES_PAR"))), p));
}

void TVelmorMonitorar::desligarAlarmeClick()
{
    // The label is the only place where the number of the displayed alarm is kept, so it must hold
    // the number alone, with no added text.
    const QString id = m_rotulos[QStringLiteral("lbId_Codigo_Ctp")]->text();
    SqlQuery q(bancoPrograma());
    const QString sql = QStringLiteral("UPDATE CONTROLE_PANICO SET CD_STATUS_CTP = 'INATIVO', CD_CLIENT_CLOSE_CTP = ?, "
                                       "CD_USU_ULT_ATU_CTP = ?, TS_ULT_ATU_CTP = ? WHERE ID_CODIGO_CTP = ?");
    if (!q.exec(sql, {VelmorMain::auxEstacao.toInt(), VelmorMain::auxUsuario, QDateTime::currentDateTime(), id.toInt()})) {
        alerta(QStringLiteral("JuKiuT"), QStringLiteral("Sql Erro ") + sql);
        return;
    }
    // By this point the alarm is already inactive in the database; the connection is needed only
    // to tell the others on the bus.
    if (!m_monitor->verde()) {
        ShowMessage(QStringLiteral("Sem conexão com Controlador Monitor!"));
        return;
    }
    if (!m_monitor->enviar(Json_0029(VelmorMain::auxEstacao, QStringLiteral("Cancelar Panico"))))
        ShowMessage(QStringLiteral("Não foi possível enviar o aviso de Atualização de Dispositivo"));
    exibirPanico();
}

// ---- Parking release and clearing ---------------------------------------------------------

bool TVelmorMonitorar::eventFilter(QObject *obj, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        // Only the card frames carry this property, so a press on another watched object falls
        // through to the base class.
        const QVariant k = obj->property("cartao");
        if (k.isValid()) {
            liberarVaga(k.toInt());
            return true;
        }
    }
    return JanelaVelmor::eventFilter(obj, event);
}

void TVelmorMonitorar::liberarVaga(int cartao)
{
    // A copy, not a reference: if new events shift the slots while the questions are open, the
    // release still concerns the person whose card was pressed.
    const QStringList s = m_auxEventos[size_t(cartao - 1)];
    const QString pessoa = s.value(24), critica = s.value(25);
    // True for an unused or cleared card and for an event without a person, so pressing those does
    // nothing.
    if (pessoa.isEmpty())
        return;
    // PV and LV are the codes about parking spaces and go straight to the confirmation by name.
    // Any other code first needs this extra consent.
    if (critica != QLatin1String("PV") && critica != QLatin1String("LV")
        && !AskYesNo(QStringLiteral("Este acesso não se refere a Pass Back de Vaga ou Limite de Vaga, mesmo assim quer "
                                    "liberar o acesso desta Pessoa?")))
        return;
    QSqlDatabase db = bancoPrograma();
    SqlQuery q(db);
    // The person must be active and have a unit, since the join drops those without one. Anything
    // but exactly one row ends the release without a message.
    if (!q.exec(QStringLiteral("SELECT P.ID_CODIGO_UNI_PES, P.NM_PESSOA_PES, U.QT_VAGAS_UNI, U.QT_VAGAS_OCUPADA_UNI FROM "
                               "PESSOA P JOIN UNIDADES U ON U.ID_CODIGO_UNI = P.ID_CODIGO_UNI_PES WHERE "
                               "P.ID_CODIGO_PES = ? AND P.CD_STATUS_PES = 'ATIVO'"),
                {pessoa})
        || q.countRows() != 1 || !q.next())
        return;
    if (!AskYesNo(QStringLiteral("Deseja liberar uma vaga para : %1?").arg(q.text(1))))
        return;
    // Nothing is occupied, so there is no space to give back and no log entry is written.
    if (q.value(3).toInt() <= 0)
        return;
    // The three writes are one release: all or none.
    const QString unidade = q.text(0);
    // The counter is lowered by the database from its current value, not from the one read above,
    // so two stations releasing at once are both counted. From 3 it goes to 2; if another station
    // has meanwhile brought it to 0, GREATEST holds it there instead of reaching -1.
    const QList<QPair<QString, QVariantList>> passos{
        {QStringLiteral("UPDATE UNIDADES SET QT_VAGAS_OCUPADA_UNI = GREATEST(QT_VAGAS_OCUPADA_UNI - 1, 0) WHERE "
                        "ID_CODIGO_UNI = ?"),
         {unidade}},
        {QStringLiteral("UPDATE DISPOSITIVOS SET IC_ULT_SENTIDO_VAGA_DSP = 'A' WHERE ID_CODIGO_PES_DSP = ? AND "
                        "CD_STATUS_DSP = 'ATIVO'"),
         {pessoa}},
        {QStringLiteral("INSERT INTO LOG_LIBERACAO_VAGA (ID_CODIGO_PES_LLV, SG_CRITICA_CRT_LLV, CD_USU_CAD_LLV, "
                        "TS_CADASTRO_LLV) VALUES (?, ?, ?, ?)"),
         {pessoa, critica.left(2), VelmorMain::auxUsuario, QDateTime::currentDateTime()}}};
    db.transaction();
    for (const auto &p : passos) {
        SqlQuery w(db);
        // The first failure undoes the steps before it and ends the loop, so the counter cannot
        // drop without the devices and the log following.
        if (!w.exec(p.first, p.second)) {
            db.rollback();
            ShowMessage(QStringLiteral("Erro Sql") + kQuebra + p.first);
            return;
        }
    }
    if (!db.commit()) {
        db.rollback();
        ShowMessage(QStringLiteral("Erro Sql") + kQuebra + QStringLiteral("COMMIT"));
    }
}

void TVelmorMonitorar::limparEventos()
{
    m_imgPessoa->clear();
    // The labels of the panic tab are left alone: an alarm may still be active, and
    // desligarAlarmeClick() needs the number shown there.
    for (auto it = m_rotulos.begin(); it != m_rotulos.end(); ++it)
        if (!it.key().contains(QLatin1String("Panico")) && it.key() != QLatin1String("lbId_Codigo_Ctp"))
            it.value()->clear();
    // The loop above has emptied this one too, so it gets back the text it had when the screen was
    // built.
    m_rotulos[QStringLiteral("lbCritica")]->setText(QStringLiteral("MENSAGEM"));
    pintar(m_shpMensagem, Qt::green);
    const QString t = VelmorMain::auxColorTheme;
    const QColor c = t == QLatin1String("B") ? QColor(Qt::white) : t == QLatin1String("W") ? QColor(192, 192, 192)
                                                                                            : QColor(Qt::black);
    for (int k = 0; k < kEventos; ++k) {
        // Back to 26 empty texts, so a later press on the card finds no person and does nothing.
        // The event counter is not reset; numbering goes on from where it was.
        m_auxEventos[size_t(k)] = QStringList(26);
        m_fotos[size_t(k)] = QPixmap();
        Cartao &cd = m_cards[size_t(k)];
        pintar(cd.forma, c);
        cd.foto->clear();
        for (QLabel *l : {cd.acesso, cd.nome, cd.tipo, cd.local, cd.placa, cd.fabrica, cd.modelo, cd.cor, cd.apto,
                          cd.bloco, cd.quadra, cd.hora})
            l->clear();
    }
}

// Registers the class under 16, the same number the constructor hands to JanelaVelmor; the two
// should be changed together.
VELMOR_REGISTRAR_JANELA(16, TVelmorMonitorar)

} // namespace velmor
