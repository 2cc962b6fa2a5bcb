#include "TCadVisitante.h"

#include "CampoData.h"
#include "CanalFotos.h"
#include "CapturaFacial.h"
#include "Db.h"
#include "Funcoes.h"
#include "JanelaPorTitulo.h"
#include "JanelaRegistro.h"
#include "Json.h"
#include "LeitorMesa.h"
#include "LigacaoMonitor.h"
#include "ListVal.h"
#include "LookupUnidade.h"
#include "Mensagem.h"
#include "Paths.h"
#include "SenhasParametros.h"
#include "StationConfig.h"
#include "VelmorMain.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmor {

namespace {
const QString kId = QStringLiteral("ID_CODIGO_VIS");
const QString kDoc = QStringLiteral("CD_DOCUMENTO_VIS");
const QString kNome = QStringLiteral("NM_VISITANTE_VIS");
const QString kDisp = QStringLiteral("CD_DISP_ACESSO_VIS");
const QString kUni = QStringLiteral("ID_CODIGO_UNI_VIS");
const QString kFoto = QStringLiteral("ID_CODIGO_FOTO_VIS");
const QString kChegada = QStringLiteral("TS_CHEGADA_VIS");
const QString kExpira = QStringLiteral("TS_EXPIRA_VIS");
const QString kSaida = QStringLiteral("TS_SAIDA_VIS");
const QString kStatus = QStringLiteral("CD_STATUS_VIS");
const QString kAtualizacao = QStringLiteral("CD_ATUALIZACAO_VIS");
const QString kAuxUni[3] = {QStringLiteral("AUXDS_UNIDADE1_UNI"), QStringLiteral("AUXDS_UNIDADE2_UNI"),
                            QStringLiteral("AUXDS_UNIDADE3_UNI")};
const QString kAuxOrigem = QStringLiteral("AUXDS_ORIGEM_VOR");
const QString kFormato = QStringLiteral("dd/MM/yyyy HH:mm:ss");

QString texto(const QVariant &v) { return RegistroTabela::texto(v); }
bool falta(const QString &v) { return v.trimmed().isEmpty() || v.trimmed() == QLatin1String("0"); }
QString dataHora(const QVariant &v)
{
    const QDateTime d = v.toDateTime();
    return d.isValid() ? d.toString(kFormato) : QString();
}

void pintar(QFrame *f, const QString &cor)
{
    f->setProperty("cor", cor);
    f->setStyleSheet(QStringLiteral("background:%1;border:1px solid gray;border-radius:7px;").arg(cor));
}

// Fields typed in upper case.
void maiusculas(QLineEdit *e)
{
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString &t) {
        const int pos = e->cursorPosition();
        e->setText(t.toUpper());
        e->setCursorPosition(pos);
    });
}
} // namespace

TCadVisitante::Tempos &TCadVisitante::temposPadrao()
{
    static Tempos t;
    return t;
}

DescricaoCadastro TCadVisitante::descricaoTela()
{
    DescricaoCadastro d = DescricaoCadastro::de(19, QStringLiteral("btnVisitante"), QStringLiteral("Cadastro de Visitantes"),
                                                QStringLiteral("Visitantes"), QStringLiteral("VISITANTE"),
                                                QStringLiteral("VIS"));
    d.detalhe();
    ColunaCadastro id = ColunaCadastro::leitura(kId, QStringLiteral("ID"));
    id.rotulo = QStringLiteral("ID Visita :");
    id.naGrade = false;
    ColunaCadastro nome{kNome, QStringLiteral("Nome do Visitante"), 60};
    nome.rotulo = QStringLiteral("Nome :");
    auto campo = [](const QString &coluna, const char *rotulo, int tamanho) {
        ColunaCadastro c{coluna, QString::fromUtf8(rotulo), tamanho};
        c.naGrade = false;
        return c;
    };
    d.colunas = {id,
                 nome,
                 campo(kDoc, "Documento :", 20),
                 campo(QStringLiteral("DS_TELEFONE_VIS"), "Telefone :", 25),
                 campo(kDisp, "Disp. Acesso :", 30),
                 campo(QStringLiteral("CD_PLACA_VEIC_VIS"), "Placa :", 7),
                 campo(QStringLiteral("DS_OBSERVACAO_VIS"), "Motivo :", 2000)};
    d.colunaDescricao = kNome;
    d.cancelarConsultaNavega = true;   // the panel's "Cancelar" goes back to browsing
    d.cargaInicial = false;
    d.filtroAtivos = false;
    d.alterarDesabilita = true;
    d.ordemDaTabela = true;
    d.msgFalhaGravacao = QStringLiteral("Erro de Atualização do Registro!");
    return d;
}

QString TCadVisitante::sqlLista()
{
    return QStringLiteral(
        "SELECT V.*, O.DS_ORIGEM_VOR AS AUXDS_ORIGEM_VOR, U.CD_UNIDADE1_UNI AS AUXDS_UNIDADE1_UNI, "
        "U.CD_UNIDADE2_UNI AS AUXDS_UNIDADE2_UNI, U.CD_UNIDADE3_UNI AS AUXDS_UNIDADE3_UNI FROM VISITANTE V "
        "LEFT JOIN VISITANTE_ORIGEM O ON O.ID_CODIGO_VOR = V.ID_CODIGO_VOR_VIS "
        "LEFT JOIN UNIDADES U ON U.ID_CODIGO_UNI = V.ID_CODIGO_UNI_VIS WHERE ");
}

TCadVisitante::TCadVisitante(QWidget *parent) : TCadVisitante(temposPadrao(), parent) {}

TCadVisitante::TCadVisitante(const Tempos &tempos, QWidget *parent) : CadastroFrame(descricaoTela(), parent), m_tempos(tempos)
{
    setObjectName(QStringLiteral("CadVisitante"));
    m_leitorMesa = switchOn(readVelmorConfig().LeitorMesa);
    montarTela();
    montarConsultaVisita();
    iniciar();
    // The photo buttons are for those who may include or alter visits.
    m_pnFoto->setVisible(!btnIncluir()->isHidden() || !btnAlterar()->isHidden());
    Abrir_Tabelas_Auxliares();
    m_btnReader->setVisible(parametro(QStringLiteral("TP_DISP_VISITA_PAR")) == QLatin1String("O"));
    m_monitor->iniciar();
    if (EstacaoFoto::rodando(EstacaoFoto::kWebcam))
        m_canal->conectar();
    // Face terminals offered for a capture.
    QString sql;
    if (!lerTerminaisCaptura(m_faciais, conexao(), &sql))
        ShowMessage(QStringLiteral("Erro Sql\r") + sql);
}

QString TCadVisitante::pastaFotos() const { return dbFolder(parametro(QStringLiteral("DS_DIR_FOTOS_VIS_PAR"))); }

QLineEdit *TCadVisitante::edbDocumento() const { return qobject_cast<QLineEdit *>(editor(kDoc)); }
QLineEdit *TCadVisitante::edbDispAcesso() const { return qobject_cast<QLineEdit *>(editor(kDisp)); }

// ---- Layout -------------------------------------------------------------------------------

void TCadVisitante::montarTela()
{
    QGridLayout *g = formCadastro();
    QWidget *area = pnCadastro();
    m_pnPessoa = area;
    int r = g->rowCount();
    auto linha = [&](const QString &rotulo, QWidget *w, QWidget *extra = nullptr) {
        g->addWidget(new QLabel(rotulo, area), r, 0);
        g->addWidget(w, r, 1);
        if (extra)
            g->addWidget(extra, r, 2);
        ++r;
    };
    auto combo = [&](const char *nome) {
        auto *cb = new QComboBox(area);
        cb->setObjectName(QString::fromLatin1(nome));
        return cb;
    };
    auto botao = [&](const char *nome, const QString &texto = QStringLiteral("...")) {
        auto *b = new QToolButton(area);
        b->setText(texto);
        b->setObjectName(QString::fromLatin1(nome));
        m_proprios << b;
        return b;
    };
    for (const QString &c : {kNome, kDoc, QStringLiteral("CD_PLACA_VEIC_VIS")})
        if (auto *e = qobject_cast<QLineEdit *>(editor(c)))
            maiusculas(e);
    // The name lookup sits beside the name, the desk reader beside the credential code.
    QToolButton *bNome = botao("btnNomeVisita");
    for (int i = 0; i < g->rowCount(); ++i)
        if (QLayoutItem *it = g->itemAtPosition(i, 1)) {
            if (it->widget() == editor(kNome))
                g->addWidget(bNome, i, 2);
            if (it->widget() == editor(kDisp)) {
                m_btnReader = new QPushButton(QStringLiteral("Leitor"), area);
                m_btnReader->setObjectName(QStringLiteral("btnStartStopReader"));
                g->addWidget(m_btnReader, i, 2);
            }
        }
    m_tpDocumento = combo("cbbTP_DOCUMENTO_VIS");
    m_tpDocumento->addItems({QStringLiteral("RG"), QStringLiteral("CPF"), QStringLiteral("OUTRO")});
    linha(QStringLiteral("Tipo Documento :"), m_tpDocumento);
    auto *unidades = new QWidget(area);
    auto *ul = new QHBoxLayout(unidades);
    ul->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 3; ++i) {
        const QString n = QString::number(i + 1);
        ul->addWidget(new QLabel(parametro(QStringLiteral("DS_UNIDADE%1_PAR").arg(n)), unidades));
        m_unidade[i] = new QLabel(unidades);
        m_unidade[i]->setObjectName(QStringLiteral("auxDS_UNIDADE%1_UNI").arg(n));
        m_unidade[i]->setMinimumWidth(50);
        ul->addWidget(m_unidade[i]);
    }
    QToolButton *bUnidade = botao("btnConsultaUnidade");
    ul->addWidget(bUnidade);
    linha(QStringLiteral("Unidade :"), unidades);
    m_rota = combo("cbbID_CODIGO_ROT_VIS");
    linha(QStringLiteral("Rota :"), m_rota);
    m_autorizou = combo("cbbNM_NOME_AUTORIZOU_VIS");
    m_autorizou->setEditable(true);
    m_autorizou->lineEdit()->setMaxLength(60);
    maiusculas(m_autorizou->lineEdit());
    linha(QStringLiteral("Autorizado por :"), m_autorizou);
    m_tipo = combo("cbbID_CODIGO_VTP_VIS");
    linha(QStringLiteral("Tipo Visita :"), m_tipo);
    m_grupo = combo("cbbID_CODIGO_GRH_VIS");
    linha(QStringLiteral("Grupo Horário :"), m_grupo);
    m_fabricante = combo("cbbID_CODIGO_FBV_VIS");
    linha(QStringLiteral("Fabricante :"), m_fabricante);
    m_modelo = combo("cbbID_CODIGO_MDV_VIS");
    linha(QStringLiteral("Modelo :"), m_modelo);
    m_cor = combo("cbbID_CODIGO_COR_VIS");
    linha(QStringLiteral("Cor :"), m_cor);
    m_proprios << m_tpDocumento << m_rota << m_autorizou << m_tipo << m_grupo << m_fabricante << m_modelo << m_cor
               << m_btnReader;

    // Header: arrival, expiry (with its D H M buttons), exit, status, origin.
    auto *cab = new QHBoxLayout;
    auto rotulo = [&](const QString &t, const char *nome) {
        cab->addWidget(new QLabel(t, this));
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(nome));
        cab->addWidget(l);
        return l;
    };
    m_chegada = rotulo(QStringLiteral("Chegada :"), "edbTS_CHEGADA_VIS");
    m_expira = rotulo(QStringLiteral("Expira :"), "edbTS_EXPIRA_VIS");
    cab->addWidget(new QLabel(QStringLiteral("D  H  M"), this));
    for (int b = 1; b <= 3; ++b)
        for (int s : {+1, -1}) {
            auto *ud = new QToolButton(this);
            ud->setObjectName(QStringLiteral("UpDown%1%2").arg(b).arg(s > 0 ? QStringLiteral("Up") : QStringLiteral("Down")));
            ud->setText(s > 0 ? QStringLiteral("+") : QStringLiteral("-"));
            cab->addWidget(ud);
            m_proprios << ud;
            connect(ud, &QToolButton::clicked, this, [this, b, s] { moverExpira(b, s); });
        }
    m_saida = rotulo(QStringLiteral("Saída :"), "edbTS_SAIDA_VIS");
    m_status = rotulo(QStringLiteral("Status :"), "edbCD_STATUS_VIS");
    m_origem = rotulo(QStringLiteral("Origem :"), "auxDS_ORIGEM_VOR");
    cab->addStretch(1);
    conteudo()->insertLayout(0, cab);

    // The notice panel takes the person area's place while shown.
    m_pnAviso = new QWidget(this);
    m_pnAviso->setObjectName(QStringLiteral("PnAviso"));
    auto *al = new QVBoxLayout(m_pnAviso);
    m_memo = new QPlainTextEdit(m_pnAviso);
    m_memo->setObjectName(QStringLiteral("mmAvisosVisitante"));
    m_memo->setReadOnly(true);
    al->addWidget(m_memo);
    auto *fechar = new QPushButton(QStringLiteral("Fechar"), m_pnAviso);
    al->addWidget(fechar);
    m_pnAviso->hide();
    connect(fechar, &QPushButton::clicked, this, &TCadVisitante::fecharAviso);

    // Photo beside the record area, outside it (a disabled area would grey it).
    m_foto = new QLabel(this);
    m_foto->setObjectName(QStringLiteral("Image1"));
    m_foto->setFixedSize(150, 200);
    const int posicao = conteudo()->indexOf(area);
    conteudo()->removeWidget(area);
    auto *cadastroEFoto = new QHBoxLayout;
    cadastroEFoto->addWidget(area, 1);
    cadastroEFoto->addWidget(m_pnAviso, 1);
    cadastroEFoto->addWidget(m_foto, 0, Qt::AlignTop);
    conteudo()->insertLayout(posicao, cadastroEFoto);
    montarFotos(this);
    cadastroEFoto->addWidget(m_pnFoto, 0, Qt::AlignTop);

    // Tabs: the visits found, and the visitors of a plate.
    m_paginas = new QTabWidget(this);
    m_paginas->setObjectName(QStringLiteral("pgcVisitante"));
    auto *lista = new QWidget(m_paginas);
    auto *ll = new QVBoxLayout(lista);
    grade()->setParent(lista);
    ll->addWidget(grade());
    m_paginas->addTab(lista, QStringLiteral("Adicionais"));
    auto *veiculo = new QWidget(m_paginas);
    auto *vl = new QHBoxLayout(veiculo);
    m_placas = new QTableWidget(0, 4, veiculo);
    m_placas->setObjectName(QStringLiteral("stgVisitante"));
    m_placas->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("Nome"), QStringLiteral("Documento"),
                                         QStringLiteral("Foto")});
    m_placas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_placas->setSelectionBehavior(QAbstractItemView::SelectRows);
    vl->addWidget(m_placas, 1);
    auto *vd = new QVBoxLayout;
    m_fotoPlaca = new QLabel(veiculo);
    m_fotoPlaca->setObjectName(QStringLiteral("Image2"));
    m_fotoPlaca->setFixedSize(120, 160);
    vd->addWidget(m_fotoPlaca);
    auto *btnPlaca = new QPushButton(QStringLiteral("Confirma"), veiculo);
    btnPlaca->setObjectName(QStringLiteral("btnConfirmaPlaca"));
    vd->addWidget(btnPlaca);
    vl->addLayout(vd);
    m_paginas->addTab(veiculo, QStringLiteral("Visitantes Veiculo"));
    conteudo()->insertWidget(conteudo()->indexOf(cadastroEFoto) + 1, m_paginas, 1);
    connect(m_placas, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 0)
            Exibe_Fotos(m_fotoPlaca, m_placas->item(row, 3)->text(), QString());
    });
    connect(m_placas, &QTableWidget::cellDoubleClicked, this, [this] { confirmaPlaca(); });
    connect(btnPlaca, &QPushButton::clicked, this, &TCadVisitante::confirmaPlaca);

    // Tasks: quick lists, address, end of visit, resident search, hand-over.
    auto *tarefas = new QHBoxLayout;
    auto tarefa = [&](const char *nome, const QString &texto) {
        auto *b = new QPushButton(texto, this);
        b->setObjectName(QString::fromLatin1(nome));
        tarefas->addWidget(b);
        return b;
    };
    QPushButton *dentro = tarefa("SpeedButton1", QStringLiteral("Dentro"));
    QPushButton *hoje = tarefa("SpeedButton4", QStringLiteral("Hoje"));
    QPushButton *fora = tarefa("SpeedButton5", QStringLiteral("Fora"));
    m_endereco = new QToolButton(this);
    m_endereco->setObjectName(QStringLiteral("btnEndereco"));
    m_endereco->setText(QStringLiteral("Endereço"));
    m_endereco->setToolTip(QStringLiteral("Exibir endereço da Unidade."));
    tarefas->addWidget(m_endereco);
    QPushButton *baixar = tarefa("btnBaixaVisitante", QStringLiteral("Baixar Visita"));
    QPushButton *pesquisa = tarefa("btnPesqPessoa", QStringLiteral("Pesq.Pessoa"));
    m_btnAtualiza = tarefa("btnAtualizaFaciais", QStringLiteral("Atual.Faciais"));
    m_shpBusy = new QFrame(this);
    m_shpBusy->setObjectName(QStringLiteral("shpBusy"));
    m_shpBusy->setFixedSize(14, 14);
    pintar(m_shpBusy, QStringLiteral("green"));
    tarefas->addWidget(m_shpBusy);
    m_lbDisponivel = new QLabel(QStringLiteral("DISPONIVEL"), this);
    m_lbDisponivel->setObjectName(QStringLiteral("lbDisponivel"));
    tarefas->addWidget(m_lbDisponivel);
    m_shpAtualizado = new QFrame(this);
    m_shpAtualizado->setObjectName(QStringLiteral("shpAtualizado"));
    m_shpAtualizado->setFixedSize(14, 14);
    pintar(m_shpAtualizado, QStringLiteral("white"));
    tarefas->addWidget(m_shpAtualizado);
    tarefas->addStretch(1);
    m_monitor = new LigacaoMonitor(this, QStringLiteral("btnVisitante"), m_tempos.religar);
    // Replies of the synchroniser and the monitor's pictures name no station of ours.
    m_monitor->setCodigosDeTodos({QStringLiteral("0038"), QStringLiteral("0039"), QStringLiteral("0040"),
                                  QStringLiteral("0041")});
    tarefas->addWidget(m_monitor->lampada());
    tarefas->addWidget(m_monitor->rotulo());
    conteudo()->addLayout(tarefas);

    connect(dentro, &QPushButton::clicked, this, &TCadVisitante::Dentro);
    connect(hoje, &QPushButton::clicked, this, &TCadVisitante::Hoje);
    connect(fora, &QPushButton::clicked, this, &TCadVisitante::Fora);
    connect(m_endereco, &QToolButton::clicked, this, &TCadVisitante::mostrarEndereco);
    connect(baixar, &QPushButton::clicked, this, &TCadVisitante::Baixar_Visita);
    connect(m_btnAtualiza, &QPushButton::clicked, this, &TCadVisitante::Atual_Faciais);
    connect(m_monitor, &LigacaoMonitor::mensagem, this, &TCadVisitante::mensagemBus);
    connect(pesquisa, &QPushButton::clicked, this, [this] {
        if (!pendente()) {
            ShowMessage(QStringLiteral("Visitante não esta em modo Inclusão ou Alteração"));
            return;
        }
        VelmorMain::auxDeBotao = QStringLiteral("S");
        if (!LV(90, QStringLiteral("NM_PESSOA_PES"),
                QStringLiteral("SELECT NM_PESSOA_PES as Nome, DS_ENDERECO_UNI as Endereco, ID_CODIGO_UNI_PES AS Unidade "
                               "FROM PESSOA, UNIDADES  WHERE ID_CODIGO_UNI = ID_CODIGO_UNI_PES "),
                QString(), VelmorMain::auxDeBotao, QStringLiteral("order by 1,2"), QStringLiteral("S"), QStringLiteral("S"),
                0))
            return;
        const QString uni = RET(3);
        SqlQuery q(conexao());
        if (q.exec(QStringLiteral("SELECT CD_UNIDADE1_UNI, CD_UNIDADE2_UNI, CD_UNIDADE3_UNI FROM UNIDADES WHERE ID_CODIGO_UNI = ?"),
                   {uni.toLongLong()})
            && q.next())
            escolherUnidade(uni, q.text(0), q.text(1), q.text(2));
        else
            escolherUnidade(uni, QString(), QString(), QString());
    });
    connect(bUnidade, &QToolButton::clicked, this, [this] {
        if (MainWindowServices *f = VelmorForm())
            f->Parametros();
        UnidadeEscolhida u;
        if (escolherUnidadeAtiva(&u))
            escolherUnidade(u.id, u.codigo[0], u.codigo[1], u.codigo[2]);
    });
    connect(bNome, &QToolButton::clicked, this, [this] {
        VelmorMain::auxDeBotao = QStringLiteral("S");
        if (!LV(90, kNome,
                QStringLiteral("SELECT NM_VISITANTE_VIS AS Nome, CD_DOCUMENTO_VIS AS Documento, MAX(TS_CADASTRO_VIS) AS "
                               "\"Ultima Visita\" FROM VISITANTE WHERE CD_DOCUMENTO_VIS <> \"\""),
                QString(), VelmorMain::auxDeBotao, QStringLiteral("GROUP BY NM_VISITANTE_VIS, CD_DOCUMENTO_VIS ORDER BY 3 desc"),
                QStringLiteral("N"), QStringLiteral("S"), 5))
            return;
        setTextoEditor(kDoc, RET(2));
        // Leaving the document runs its checks.
        edbDocumento()->setFocus();
    });
    connect(m_fabricante, &QComboBox::activated, this, [this] { lerModelos(m_fabricante->currentData()); });
    if (QLineEdit *doc = edbDocumento())
        connect(doc, &QLineEdit::editingFinished, this, [this] {
            if (pendente())
                saidaDocumento();
        });
    if (QLineEdit *disp = edbDispAcesso())
        connect(disp, &QLineEdit::editingFinished, this, [this] {
            if (pendente())
                saidaDispAcesso();
        });
    m_leitura = new LeituraMesa(this, m_tempos.leitor);
    connect(m_btnReader, &QPushButton::clicked, this, &TCadVisitante::Inicia_Leitor_USB);
    connect(m_leitura, &LeituraMesa::lido, this, [this](const QString &codigo) { setTextoEditor(kDisp, codigo); });
    connect(m_leitura, &LeituraMesa::terminou, this, [this] { m_btnReader->setEnabled(true); });

    m_tmTimeOut = new QTimer(this);
    m_tmTimeOut->setObjectName(QStringLiteral("tmTimeOut"));
    m_tmTimeOut->setSingleShot(true);
    connect(m_tmTimeOut, &QTimer::timeout, this, [this] {
        QApplication::restoreOverrideCursor();
        m_atividade = false;
        m_pedidoFoto = false;
        m_btnAtualiza->setEnabled(true);
        ShowMessage(QStringLiteral("Sem Reposta da Solicitação!"));
    });
    m_tmTimeOutGeral = new QTimer(this);
    m_tmTimeOutGeral->setObjectName(QStringLiteral("tmTimeOutGeral"));
    m_tmTimeOutGeral->setSingleShot(true);
    connect(m_tmTimeOutGeral, &QTimer::timeout, this, [this] {
        m_lbDisponivel->setText(QStringLiteral("<<FALHA>>"));
        pintar(m_shpBusy, QStringLiteral("black"));
        m_atividade = false;
        m_btnAtualiza->setEnabled(true);
    });
    connect(this, &CadastroFrame::linhaMudou, this, &TCadVisitante::aoMudarLinha);
}

void TCadVisitante::montarFotos(QWidget *)
{
    m_pnFoto = new QWidget(this);
    m_pnFoto->setObjectName(QStringLiteral("pnFoto"));
    auto *l = new QVBoxLayout(m_pnFoto);
    auto botao = [&](const char *nome, const QString &texto, const QString &dica) {
        auto *b = new QPushButton(texto, m_pnFoto);
        b->setObjectName(QString::fromLatin1(nome));
        b->setToolTip(dica);
        l->addWidget(b);
        return b;
    };
    QPushButton *webcam = botao("btnFotoWebCam", QStringLiteral("WebCam"), QStringLiteral("Foto por WebCam"));
    QPushButton *rtsp = botao("btnCameraIP", QStringLiteral("Camera IP"), QStringLiteral("Foto por Camera IP"));
    QPushButton *importar = botao("SpeedButton6", QStringLiteral("Importar"), QStringLiteral("Importar Fotos de diretórios."));
    m_faciais = new QComboBox(m_pnFoto);
    m_faciais->setObjectName(QStringLiteral("cbListaFaciais"));
    l->addWidget(m_faciais);
    QPushButton *facial = botao("btnFotoFacial", QStringLiteral("Foto Facial"), QStringLiteral("Foto pela facial."));
    m_captura = new CapturaFacial(this, m_tempos.terminal);
    m_canal = new CanalFotos(this, QStringLiteral("btnVisitante"), m_tempos.religar);
    auto *lampada = new QHBoxLayout;
    lampada->addWidget(m_canal->lampada());
    lampada->addWidget(m_canal->rotulo());
    l->addLayout(lampada);
    l->addStretch(1);
    connect(webcam, &QPushButton::clicked, this, [this] { fotoPelaEstacao(EstacaoFoto::kWebcam); });
    connect(rtsp, &QPushButton::clicked, this, [this] { fotoPelaEstacao(EstacaoFoto::kRtsp); });
    connect(importar, &QPushButton::clicked, this, &TCadVisitante::importarFoto);
    connect(facial, &QPushButton::clicked, this, &TCadVisitante::fotoFacial);
    connect(m_canal, &CanalFotos::fotoPronta, this, [this](const QString &id) { fotoRecebida(id); });
    connect(m_captura, &CapturaFacial::falhou, this, [this](const QString &m) {
        m_pedidoFoto = false;
        ShowMessage(m);
    });
    connect(m_captura, &CapturaFacial::fotoGravada, this, [this] {
        m_pedidoFoto = false;
        mostrarFotoAtual();
        Limpa_Foto_Antiga();
    });
    connect(m_captura, &CapturaFacial::aguardandoFoto, this, [this] {
        // The Control iD picture comes with "0040" from the monitor.
        m_atividade = true;
        m_tmTimeOut->start(m_tempos.capturaControlId);
    });
}

void TCadVisitante::montarConsultaVisita()
{
    QFormLayout *f = formConsulta();
    QWidget *p = pnConsulta();
    auto campo = [&](const char *nome, const QString &rotulo) {
        auto *e = new QLineEdit(p);
        e->setObjectName(QString::fromLatin1(nome));
        m_cTextos.insert(QString::fromLatin1(nome), e);
        f->addRow(rotulo, e);
        return e;
    };
    campo("edtNM_VISITANTE_VIS", QStringLiteral("Nome :"));
    auto *uw = new QWidget(p);
    auto *ul = new QHBoxLayout(uw);
    ul->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 3; ++i) {
        auto *e = new QLineEdit(uw);
        e->setReadOnly(true);
        m_cTextos.insert(QStringLiteral("edtCD_UNIDADE%1").arg(i + 1), e);
        ul->addWidget(e);
    }
    auto *bu = new QToolButton(uw);
    bu->setObjectName(QStringLiteral("btnUnidConsulta"));
    bu->setText(QStringLiteral("..."));
    ul->addWidget(bu);
    f->addRow(QStringLiteral("Unidade :"), uw);
    connect(bu, &QToolButton::clicked, this, [this] {
        if (MainWindowServices *fm = VelmorForm())
            fm->Parametros();
        UnidadeEscolhida u;
        if (!escolherUnidadeAtiva(&u))
            return;
        for (int i = 0; i < 3; ++i)
            m_cTextos.value(QStringLiteral("edtCD_UNIDADE%1").arg(i + 1))->setText(u.codigo[i]);
        m_cIdUni = u.id;
    });
    auto par = [&](const char *de, const char *ate, const QString &rotuloDe, const QString &rotuloAte) {
        QLineEdit *a = campo(de, rotuloDe);
        QLineEdit *b = campo(ate, rotuloAte);
        auto *hoje = new QToolButton(p);
        hoje->setText(QStringLiteral("Hoje"));
        f->addRow(QString(), hoje);
        connect(hoje, &QToolButton::clicked, this, [a, b] {
            a->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
            b->setText(a->text());
        });
        for (QLineEdit *e : {a, b})
            connect(e, &QLineEdit::editingFinished, this, [this, e] {
                if (!conferirData(e))
                    QTimer::singleShot(0, e, [e] { e->setFocus(); });
            });
    };
    par("edtTS_CHEGADA_DE", "edtTS_CHEGADA_ATE", QStringLiteral("Chegada DE :"), QStringLiteral("Chegada ATE :"));
    par("edtTS_SAIDA_DE", "edtTS_SAIDA_ATE", QStringLiteral("Saída DE :"), QStringLiteral("Saída ATE :"));
    m_cStatus = new QComboBox(p);
    m_cStatus->addItems({QString(), QStringLiteral("ATIVO"), QStringLiteral("INATIVO")});
    f->addRow(QStringLiteral("Status :"), m_cStatus);
    campo("edtCD_DISP_ACESSO_VIS", QStringLiteral("Disp. Acesso :"));
    campo("edtCD_DOCUMENTO_VIS", QStringLiteral("Documento :"));
    campo("edtCD_PLACA_VEIC_VIS", QStringLiteral("Placa :"));
    m_cOrdem = new QComboBox(p);
    m_cOrdem->addItems({QStringLiteral("Data"), QStringLiteral("Nome")});
    f->addRow(QStringLiteral("Ordem"), m_cOrdem);
}

// ---- Lookup tables ------------------------------------------------------------------------

bool TCadVisitante::lerCombo(QComboBox *cb, const QString &sql, const QVariantList &valores)
{
    cb->clear();
    SqlQuery q(conexao());
    if (!q.exec(sql, valores))
        return false;
    while (q.next())
        cb->addItem(q.text(1), q.value(0).toLongLong());
    cb->setCurrentIndex(-1);
    return true;
}

void TCadVisitante::Abrir_Tabelas_Auxliares()
{
    if (!lerCombo(m_rota, QStringLiteral("SELECT ID_CODIGO_ROT, DS_ROTA_ROT FROM ROTAS WHERE TP_ROTA_ROT IN (\"V\", \"A\") "
                                         "ORDER BY DS_ROTA_ROT"))) {
        ShowMessage(QStringLiteral("Erro ao Abrir Tabela de Rotas"));
        return;
    }
    if (m_rota->count() == 0) {
        ShowMessage(QStringLiteral("Não existe nenhuma Rota de Visitante Válida!"));
        Encerra_Programa();
        return;
    }
    const struct {
        QComboBox *cb;
        const char *sql;
        const char *erro;
    } tabelas[] = {
        {m_tipo, "SELECT ID_CODIGO_VTP, DS_TIPOS_VISITA_VTP FROM VISITANTE_TIPOS WHERE CD_STATUS_VTP = \"ATIVO\" ORDER BY 2",
         "Erro ao Abrir Tabela de Tipos de Visita"},
        {m_fabricante, "SELECT ID_CODIGO_FBV, DS_FABRICANTE_FBV FROM FABRICANTES_VEIC ORDER BY 2",
         "Erro ao Abrir Tabela de Fabricantes"},
        {m_cor, "SELECT ID_CODIGO_COR, DS_COR_COR FROM CORES ORDER BY 2", "Erro ao Abrir Tabela de Cores"},
        {m_grupo,
         "SELECT ID_CODIGO_GRH, DS_GRUPO_HORARIO_GRH FROM GRUPO_HORARIOS WHERE CD_STATUS_GRH = \"ATIVO\" "
         "AND IC_VISITANTE_GRH = \"S\" ORDER BY 2",
         "Erro ao Abrir Tabela de Grupo de Horários"},
    };
    for (const auto &t : tabelas)
        if (!lerCombo(t.cb, QString::fromUtf8(t.sql))) {
            ShowMessage(QString::fromUtf8(t.erro));
            return;
        }
    if (m_grupo->count() == 0)
        ShowMessage(QStringLiteral("Não existe nenhum Grupo de Horário para Visita!"));
}

void TCadVisitante::lerModelos(const QVariant &fabricante)
{
    if (!fabricante.isValid() || fabricante.isNull()) {
        m_modelo->clear();
        return;
    }
    if (!lerCombo(m_modelo, QStringLiteral("SELECT ID_CODIGO_MDV, DS_MODELO_MDV FROM MODELOS_VEIC WHERE ID_CODIGO_FBV_MDV = ? "
                                           "ORDER BY 2"),
                  {fabricante.toLongLong()}))
        ShowMessage(QStringLiteral("Erro ao Abrir Tabela de Modelos"));
}

void TCadVisitante::lerAutorizou(const QString &unidade)
{
    const QString atual = m_autorizou->currentText();
    m_autorizou->clear();
    const QString sql = QStringLiteral(
        "SELECT NM_PESSOA_PES FROM PESSOA WHERE ID_CODIGO_UNI_PES = ?   AND CD_STATUS_PES = \"ATIVO\"");
    SqlQuery q(conexao());
    if (!q.exec(sql, {unidade.toLongLong()})) {
        ShowMessage(QStringLiteral("Erro Sql\r") + sql);
    } else {
        while (q.next())
            m_autorizou->addItem(q.text(0));
    }
    m_autorizou->setEditText(atual);
}

// ---- Row and fields -----------------------------------------------------------------------

QVariant TCadVisitante::campo(const QString &coluna) const
{
    QVariantMap l = pendente() ? bufferEdicao() : linhaCorrente();
    if (!pendente())
        lerCampos(l);
    return l.value(coluna);
}

void TCadVisitante::escolherUnidade(const QString &id, const QString &c1, const QString &c2, const QString &c3)
{
    m_proprio.insert(kUni, id.isEmpty() ? QVariant() : QVariant(id.toLongLong()));
    const QString c[3] = {c1, c2, c3};
    for (int i = 0; i < 3; ++i) {
        m_proprio.insert(kAuxUni[i], c[i]);
        m_unidade[i]->setText(c[i]);
    }
    if (!id.isEmpty())
        lerAutorizou(id);
}

void TCadVisitante::mostrarCampos(const QVariantMap &l)
{
    CadastroFrame::mostrarCampos(l);
    m_proprio.clear();
    for (const QString &c : {kUni, kFoto, kChegada, kExpira, kSaida, kStatus, kAtualizacao, kAuxOrigem})
        m_proprio.insert(c, l.value(c));
    for (int i = 0; i < 3; ++i) {
        m_proprio.insert(kAuxUni[i], l.value(kAuxUni[i]));
        m_unidade[i]->setText(texto(l.value(kAuxUni[i])));
    }
    auto escolher = [](QComboBox *cb, const QVariant &v) {
        cb->setCurrentIndex(v.isNull() || !v.isValid() ? -1 : cb->findData(v.toLongLong()));
    };
    escolher(m_rota, l.value(QStringLiteral("ID_CODIGO_ROT_VIS")));
    escolher(m_tipo, l.value(QStringLiteral("ID_CODIGO_VTP_VIS")));
    escolher(m_grupo, l.value(QStringLiteral("ID_CODIGO_GRH_VIS")));
    escolher(m_fabricante, l.value(QStringLiteral("ID_CODIGO_FBV_VIS")));
    lerModelos(l.value(QStringLiteral("ID_CODIGO_FBV_VIS")));
    escolher(m_modelo, l.value(QStringLiteral("ID_CODIGO_MDV_VIS")));
    escolher(m_cor, l.value(QStringLiteral("ID_CODIGO_COR_VIS")));
    m_tpDocumento->setCurrentIndex(qMax(0, m_tpDocumento->findText(texto(l.value(QStringLiteral("TP_DOCUMENTO_VIS"))))));
    const QString uni = texto(l.value(kUni));
    if (!uni.isEmpty() && !texto(l.value(QStringLiteral("ID_CODIGO_VOR_VIS"))).isEmpty())
        lerAutorizou(uni);
    m_autorizou->setEditText(texto(l.value(QStringLiteral("NM_NOME_AUTORIZOU_VIS"))));
    m_chegada->setText(dataHora(l.value(kChegada)));
    m_expira->setText(dataHora(l.value(kExpira)));
    m_saida->setText(dataHora(l.value(kSaida)));
    m_status->setText(texto(l.value(kStatus)));
    m_origem->setText(texto(l.value(kAuxOrigem)));
    pintarAtualizado();
}

void TCadVisitante::lerCampos(QVariantMap &l) const
{
    for (auto it = m_proprio.cbegin(); it != m_proprio.cend(); ++it)
        l.insert(it.key(), it.value());
    auto dado = [](const QComboBox *cb) { return cb->currentIndex() < 0 ? QVariant() : cb->currentData(); };
    l.insert(QStringLiteral("ID_CODIGO_ROT_VIS"), dado(m_rota));
    l.insert(QStringLiteral("ID_CODIGO_VTP_VIS"), dado(m_tipo));
    l.insert(QStringLiteral("ID_CODIGO_GRH_VIS"), dado(m_grupo));
    l.insert(QStringLiteral("ID_CODIGO_FBV_VIS"), dado(m_fabricante));
    l.insert(QStringLiteral("ID_CODIGO_MDV_VIS"), dado(m_modelo));
    l.insert(QStringLiteral("ID_CODIGO_COR_VIS"), dado(m_cor));
    l.insert(QStringLiteral("TP_DOCUMENTO_VIS"), m_tpDocumento->currentText());
    l.insert(QStringLiteral("NM_NOME_AUTORIZOU_VIS"), m_autorizou->currentText());
}

void TCadVisitante::habilitarCampos(bool on)
{
    CadastroFrame::habilitarCampos(on);
    for (QWidget *w : std::as_const(m_proprios))
        w->setEnabled(on);
}

void TCadVisitante::pintarAtualizado()
{
    const QString a = texto(m_proprio.value(kAtualizacao));
    pintar(m_shpAtualizado, a == QLatin1String("ATUALIZADO")   ? QStringLiteral("green")
                            : a == QLatin1String("INCOMPLETO") ? QStringLiteral("red")
                                                               : QStringLiteral("white"));
}

QString TCadVisitante::corBusy() const { return m_shpBusy->property("cor").toString(); }
QString TCadVisitante::corAtualizado() const { return m_shpAtualizado->property("cor").toString(); }

void TCadVisitante::aoMudarLinha()
{
    if (pendente())
        return;
    mostrarFotoAtual();
}

void TCadVisitante::mostrarFotoAtual()
{
    const QString id = texto(campo(kId));
    if (id.isEmpty() && !pendente()) {
        m_foto->clear();
        return;
    }
    Exibe_Fotos(m_foto, id.isEmpty() ? QStringLiteral("VISITA") : id, texto(campo(kFoto)));
}

// ---- Include, confirm, alter, cancel ------------------------------------------------------

bool TCadVisitante::preencherNovo(QVariantMap &l)
{
    auto num = [](const char *c) {
        const QString v = parametro(QString::fromLatin1(c));
        return v.isEmpty() ? QVariant() : QVariant(v.toLongLong());
    };
    l.insert(QStringLiteral("ID_CODIGO_GRH_VIS"), num("ID_CODIGO_GRH_VIS_PAR"));
    l.insert(kFoto, 0);
    l.insert(kStatus, QStringLiteral("ATIVO"));
    for (int i = 1; i <= 3; ++i)
        l.insert(QStringLiteral("IC_NIVEL_ACES%1_VIS").arg(i), QStringLiteral("S"));
    l.insert(QStringLiteral("ID_CODIGO_VTP_VIS"), num("ID_CODIGO_VTP_PAR"));
    l.insert(QStringLiteral("TP_DOCUMENTO_VIS"), parametro(QStringLiteral("TP_DOCUMENTO_DTP_PAR")));
    l.insert(QStringLiteral("ID_CODIGO_ROT_VIS"), num("ID_CODIGO_ROTA_VIS_PAR"));
    l.insert(QStringLiteral("ID_CODIGO_VOR_VIS"), 1);
    l.insert(QStringLiteral("TP_DISP_ACESSO_VIS"), QStringLiteral("1"));
    const RelogiosVisita &r = RelogiosVisita::atual();
    const QDateTime servidor = r.agoraServidor(conexao());
    if (!servidor.isValid())
        return false;
    l.insert(kChegada, servidor);
    l.insert(kExpira, ValidadeVisita::calcular(servidor, r.agoraEstacao().date(), ParametrosValidade::lidos()));
    l.insert(QStringLiteral("CD_USU_CAD_VIS"), VelmorMain::auxUsuario);
    l.insert(QStringLiteral("TS_CADASTRO_VIS"), servidor);
    return true;
}

void TCadVisitante::Incluir()
{
    m_pnAviso->hide();
    m_pnPessoa->show();
    Apagar_Foto_Visita();
    CadastroFrame::Incluir();
    if (!pendente())
        return;
    lbQtde()->setText(QStringLiteral("1"));
    m_foto->clear();
    Exibe_Fotos(m_foto, QString(), QString());
    if (QLineEdit *d = edbDocumento())
        d->setFocus();
    if (m_leitorMesa)
        Inicia_Leitor_USB();
}

bool TCadVisitante::conferir(const QVariantMap &l)
{
    auto foco = [](QWidget *w) {
        if (w)
            w->setFocus();
    };
    if (texto(l.value(kDoc)).trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Falta informar o Documento!"));
        foco(edbDocumento());
        return false;
    }
    if (texto(l.value(kNome)).trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Falta informar o nome!"));
        foco(editor(kNome));
        return false;
    }
    if (texto(l.value(kDisp)).trimmed().isEmpty()) {
        if (parametro(QStringLiteral("TP_DISP_VISITA_PAR")) == QLatin1String("O")) {
            ShowMessage(QStringLiteral("Falta informar o Disp. Acesso!"));
            foco(edbDispAcesso());
            return false;
        }
        setTextoEditor(kDisp, QStringLiteral("0"));
    }
    if (falta(texto(l.value(kUni)))) {
        ShowMessage(QStringLiteral("Falta informar a Unidade!"));
        foco(findChild<QToolButton *>(QStringLiteral("btnConsultaUnidade")));
        return false;
    }
    if (texto(l.value(QStringLiteral("NM_NOME_AUTORIZOU_VIS"))).trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Falta informar autorizado Por!"));
        foco(m_autorizou);
        return false;
    }
    if (m_rota->currentIndex() < 0) {
        ShowMessage(QStringLiteral("Falta informar a Rota!"));
        foco(m_rota);
        return false;
    }
    if (RelogiosVisita::atual().agoraEstacao() > l.value(kExpira).toDateTime()) {
        ShowMessage(QStringLiteral("Visitante já Expirado!"));
        return false;
    }
    return true;
}

void TCadVisitante::antesDeGravar(QVariantMap &l)
{
    l.insert(QStringLiteral("TS_ULT_ATU_VIS"), RelogiosVisita::atual().agoraEstacao());
    l.insert(kNome, RemoverAcentos(texto(l.value(kNome))));
    if (texto(l.value(kDisp)).trimmed().isEmpty())
        l.insert(kDisp, QStringLiteral("0"));
    // The list shows the written row as it was typed: its origin's text goes with it.
    SqlQuery q(conexao());
    if (q.exec(QStringLiteral("SELECT DS_ORIGEM_VOR FROM VISITANTE_ORIGEM WHERE ID_CODIGO_VOR = ?"),
               {l.value(QStringLiteral("ID_CODIGO_VOR_VIS"))})
        && q.next())
        l.insert(kAuxOrigem, q.text(0));
}

void TCadVisitante::aposGravar(qlonglong id, bool)
{
    aposEscrita(QString::number(id));
}

// The steps after every write of a visit: its waiting photo takes its id, the numbering is
// kept from 50001, and the update of the face terminals is offered.
void TCadVisitante::aposEscrita(const QString &id)
{
    const QString pasta = pastaFotos();
    const QString espera = pasta + QStringLiteral("VISITA.jpg");
    if (!pasta.isEmpty() && QFileInfo::exists(espera)) {
        // An existing photo of the visit is never overwritten.
        QFile::rename(espera, pasta + id + QStringLiteral(".jpg"));
        Exibe_Fotos(m_foto, id, texto(campo(kFoto)));
    }
    if (id.toLongLong() < 50001) {
        const QString sql = QStringLiteral("ALTER TABLE VISITANTE AUTO_INCREMENT = 50001");
        SqlQuery q(conexao());
        if (!q.exec(sql)) {
            ShowMessage(QStringLiteral("Erro Sql\r") + sql);
            return;
        }
    }
    if (parametro(QStringLiteral("IC_CTRL_VISITANTE_PAR")) != QLatin1String("S"))
        return;
    DadosVisita dados(conexao());
    const QString rota = texto(campo(QStringLiteral("ID_CODIGO_ROT_VIS")));
    const bool comEquipamento = dados.rotaComEquipamento(rota);
    if (!dados.ultimoSql().isEmpty())
        ShowMessage(QStringLiteral("Erro Sql\r") + dados.ultimoSql());
    const QString emprestada = texto(campo(kFoto));
    const bool temFoto = !pasta.isEmpty()
                         && (QFileInfo::exists(pasta + id + QStringLiteral(".jpg"))
                             || (FotoVisita::idValido(emprestada) && emprestada != QLatin1String("0")
                                 && QFileInfo::exists(pasta + emprestada + QStringLiteral(".jpg"))));
    switch (ofertaAtualizacao(true, comEquipamento, m_atividade, temFoto)) {
    case OfertaAtualizacao::Nenhuma:
        return;
    case OfertaAtualizacao::Ocupado:
        ShowMessage(QStringLiteral("Existe uma atualização em andamento, assim que o aviso DISPONIVEL estiver VERDE clique "
                                   "em Atualizar Faciais."));
        return;
    case OfertaAtualizacao::Perguntar:
        if (AskYesNo(QStringLiteral("Deseja atualizar agora?")))
            Atualizar_Faciais_Visitantes(id);
        return;
    }
}

void TCadVisitante::Alterar()
{
    if (pendente()) {
        ShowMessage(QStringLiteral("Não existe nenhum visitante selecionado!"));
        return;
    }
    m_pnAviso->hide();
    m_pnPessoa->show();
    Apagar_Foto_Visita();
    const QVariantMap l = linhaCorrente();
    if (!l.value(kSaida).isNull() && l.value(kSaida).isValid()) {
        ShowMessage(QStringLiteral("Visitante já baixado, alteração não permitida!"));
        return;
    }
    const QString id = texto(l.value(kId));
    if (!id.isEmpty()) {
        // Another station or the rules engine may have ended the visit meanwhile.
        SqlQuery q(conexao());
        if (q.exec(QStringLiteral("SELECT TS_SAIDA_VIS FROM VISITANTE WHERE ID_CODIGO_VIS = ?"), {id.toLongLong()}) && q.next()
            && !q.value(0).isNull()) {
            ShowMessage(QStringLiteral("Visitante já foi baixado!"));
            ShowMessage(QStringLiteral("Efetuar nova leitura!"));
            return;
        }
    }
    if (l.isEmpty()) {
        ShowMessage(QStringLiteral("Não existe visita para ser alterada."));
        return;
    }
    CadastroFrame::Alterar();
    for (QPushButton *b : navegador())
        b->setEnabled(false);
    grade()->setEnabled(false);
    if (QWidget *n = editor(kNome))
        n->setFocus();
}

void TCadVisitante::Cancelar()
{
    if (pendente() && !AskYesNo(QStringLiteral("Este registro não foi salvo, confirma o CANCELAMENTO?")))
        return;
    m_pnAviso->hide();
    m_pnPessoa->show();
    voltarNavegacao();
    if (texto(campo(kId)).isEmpty())
        m_foto->clear();
}

void TCadVisitante::voltarNavegacao()
{
    Apagar_Foto_Visita();
    m_pedidoFoto = false;
    m_endereco->show();
    if (pnConsulta())
        pnConsulta()->hide();
    modoNavegacao();
    for (QPushButton *b : navegador())
        b->setEnabled(true);
    grade()->setEnabled(true);
    m_btnReader->setEnabled(true);
    m_paginas->setCurrentIndex(0);
    lbQtde()->setText(QString::number(linhas()));
    mostrarLinha();
}

// ---- The document pass --------------------------------------------------------------------

void TCadVisitante::saidaDocumento()
{
    QLineEdit *doc = edbDocumento();
    if (!doc || doc->text().isEmpty())
        return;
    if (MainWindowServices *f = VelmorForm())
        f->Parametros();
    DadosVisita dados(conexao());
    const qlonglong exceto = inserindo() ? 0 : texto(campo(kId)).toLongLong();
    const ResultadoDocumento r =
        PassagemDocumento::passar(dados, doc->text(), m_tpDocumento->currentText(), exceto, pastaFotos(), campo(kFoto),
                                  parametro(QStringLiteral("IC_LER_PLACA_VIS_PAR")) == QLatin1String("S"));
    for (const QString &e : r.erros)
        ShowMessage(e);
    if (!r.avisos.isEmpty())
        mostrarAvisos(r.avisos);
    switch (r.desfecho) {
    case ResultadoDocumento::Proibido:
        ShowMessage(QStringLiteral("Visitante com restrição, verifique com a Administração ou Sindico!"));
        modoNavegacao();
        return;
    case ResultadoDocumento::CpfInvalido:
        if (!AskYesNo(QStringLiteral("CPF inválido!, Continua?")))
            QTimer::singleShot(0, doc, [doc] { doc->setFocus(); });
        return;
    case ResultadoDocumento::Aberta:
        if (r.visitaAberta > 0) {
            modoNavegacao();
            if (recarregarVisita(QString::number(r.visitaAberta)))
                ShowMessage(QStringLiteral("Visita em aberto, efetue a baixa antes de efetuar o novo cadastro!"));
        }
        return;
    default:
        break;
    }
    if (r.documento != doc->text())
        doc->setText(r.documento);
    if (r.desfecho == ResultadoDocumento::Copiada) {
        aplicarCopia(r.copia);
        const QString foto = texto(r.copia.value(kFoto));
        if (!foto.isEmpty() && foto != QLatin1String("0"))
            Exibe_Fotos(m_foto, foto, foto);
    } else if (r.desfecho == ResultadoDocumento::Placa) {
        m_paginas->setCurrentIndex(1);
        m_placas->setRowCount(0);
        for (const VisitantePlaca &p : r.placas) {
            const int row = m_placas->rowCount();
            m_placas->insertRow(row);
            const QString c[4] = {p.id, p.nome, p.documento, p.foto};
            for (int i = 0; i < 4; ++i)
                m_placas->setItem(row, i, new QTableWidgetItem(c[i]));
        }
        Exibe_Fotos(m_fotoPlaca, r.placas.first().foto, QString());
    }
}

void TCadVisitante::aplicarCopia(const QVariantMap &c)
{
    auto escolher = [](QComboBox *cb, const QVariant &v) {
        cb->setCurrentIndex(v.isNull() || !v.isValid() ? -1 : cb->findData(v.toLongLong()));
    };
    escolher(m_rota, c.value(QStringLiteral("ID_CODIGO_ROT_VIS")));
    escolher(m_tipo, c.value(QStringLiteral("ID_CODIGO_VTP_VIS")));
    m_proprio.insert(QStringLiteral("ID_CODIGO_VOR_VIS"), c.value(QStringLiteral("ID_CODIGO_VOR_VIS")));
    escolher(m_fabricante, c.value(QStringLiteral("ID_CODIGO_FBV_VIS")));
    lerModelos(c.value(QStringLiteral("ID_CODIGO_FBV_VIS")));
    escolher(m_modelo, c.value(QStringLiteral("ID_CODIGO_MDV_VIS")));
    escolher(m_cor, c.value(QStringLiteral("ID_CODIGO_COR_VIS")));
    m_proprio.insert(kFoto, c.value(kFoto));
    for (const char *col : {"NM_VISITANTE_VIS", "DS_TELEFONE_VIS", "CD_PLACA_VEIC_VIS", "DS_OBSERVACAO_VIS"})
        setTextoEditor(QString::fromLatin1(col), texto(c.value(QString::fromLatin1(col))));
}

void TCadVisitante::mostrarAvisos(const QList<AvisoVisitante> &avisos)
{
    m_memo->setPlainText(PassagemDocumento::linhasAvisos(avisos).join(QLatin1Char('\n')));
    m_pnPessoa->hide();
    m_pnAviso->show();
    m_endereco->hide();
}

void TCadVisitante::fecharAviso()
{
    m_pnAviso->hide();
    m_pnPessoa->show();
    m_endereco->show();
}

void TCadVisitante::confirmaPlaca()
{
    const int row = m_placas->currentRow();
    if (row < 0)
        return;
    setTextoEditor(kDoc, m_placas->item(row, 2)->text());
    m_paginas->setCurrentIndex(0);
    if (QLineEdit *d = edbDocumento())
        d->setFocus();
    m_tpDocumento->setFocus();
}

void TCadVisitante::moverExpira(int botao, int sentido)
{
    if (!pendente())
        return;
    const qint64 passo = botao == 1 ? 86400 : botao == 2 ? 3600 : 60;
    bool ajustada = false;
    const QDateTime nova = ValidadeVisita::mover(m_proprio.value(kExpira).toDateTime(),
                                                 m_proprio.value(kChegada).toDateTime(), passo * sentido, &ajustada);
    if (ajustada)
        ShowMessage(QStringLiteral("Data de Expiração é inferior a data e Hora de Chegada!"));
    m_proprio.insert(kExpira, nova);
    m_expira->setText(nova.toString(kFormato));
}

void TCadVisitante::saidaDispAcesso()
{
    const QString codigo = textoEditor(kDisp);
    if (codigo.isEmpty())
        return;
    DadosVisita dados(conexao());
    QString nome;
    if (!dados.codigoEmUso(codigo, texto(campo(kId)).toLongLong(), &nome)) {
        ShowMessage(QStringLiteral("Erro Sql\r") + dados.ultimoSql());
        return;
    }
    if (!nome.isNull() && !nome.isEmpty()) {
        ShowMessage(QStringLiteral("Dispositivo esta sendo utilizado pelo Visitante/Prestador ") + nome + QStringLiteral("!"));
        if (QLineEdit *e = edbDispAcesso())
            QTimer::singleShot(0, e, [e] { e->setFocus(); });
    }
}

void TCadVisitante::Inicia_Leitor_USB()
{
    m_btnReader->setEnabled(false);
    m_leitura->iniciar();
}

// ---- End of a visit and lists -------------------------------------------------------------

bool TCadVisitante::recarregarVisita(const QString &id)
{
    const QString sql = sqlLista() + QStringLiteral("V.ID_CODIGO_VIS = ?");
    if (!carregar(sql, {id.toLongLong()})) {
        ShowMessage(QStringLiteral("Erro Sql\r") + sql);
        return false;
    }
    lbQtde()->setText(QString::number(linhas()));
    return true;
}

void TCadVisitante::Baixar_Visita()
{
    Apagar_Foto_Visita();
    const QString id = texto(campo(kId));
    if (id.isEmpty() || pendente()) {
        ShowMessage(QStringLiteral("Não existe nenhum Visitante para ser baixado!"));
        return;
    }
    const QString sql = QStringLiteral("SELECT TS_SAIDA_VIS FROM VISITANTE WHERE ID_CODIGO_VIS = ?");
    SqlQuery q(conexao());
    if (!q.exec(sql, {id.toLongLong()})) {
        ShowMessage(QStringLiteral("Erro Sql\r") + sql);
    } else if (q.next() && !q.value(0).isNull()) {
        ShowMessage(QStringLiteral("Visitante já foi baixado!"));
        return;
    }
    const QVariantMap l = linhaCorrente();
    if (!l.value(kSaida).isNull() && l.value(kSaida).isValid())
        return;
    if (!AskYesNo(QStringLiteral("Confirma a baixa desta Visita?")))
        return;
    // A visit that looks ended but stays open keeps letting the visitor in: a row that cannot
    // be written says so.
    if (texto(l.value(kDoc)).trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Falta informar o Documento!"));
        ShowMessage(QStringLiteral("Não foi possivel efetual a baixa desta Visita!"));
        return;
    }
    const QDateTime agora = RelogiosVisita::atual().agoraEstacao();
    QVariantMap mudancas{{kSaida, agora},
                         {kStatus, QStringLiteral("INATIVO")},
                         {QStringLiteral("CD_USU_ULT_ATU_VIS"), VelmorMain::auxUsuario},
                         {QStringLiteral("TS_ULT_ATU_VIS"), agora}};
    if (texto(l.value(kDisp)).trimmed().isEmpty())
        mudancas.insert(kDisp, QStringLiteral("0"));
    if (!atualizarCorrente(mudancas)) {
        ShowMessage(QStringLiteral("Não foi possivel efetual a baixa desta Visita!"));
        return;
    }
    mostrarLinha();
    habilitarCampos(false);
    aposEscrita(id);
}

void TCadVisitante::listaRapida(const QString &condicao)
{
    m_foto->clear();
    lbQtde()->setText(QStringLiteral("0"));
    const QString sql = sqlLista() + condicao + QStringLiteral(" ORDER BY V.ID_CODIGO_VIS");
    if (!carregar(sql)) {
        ShowMessage(QStringLiteral("Erro Sql \r") + sql);
        return;
    }
    lbQtde()->setText(QString::number(linhas()));
}

void TCadVisitante::Dentro()
{
    listaRapida(QStringLiteral("V.CD_STATUS_VIS = \"ATIVO\" AND V.TS_CHEGADA_VIS >= CURDATE()"));
}
void TCadVisitante::Hoje() { listaRapida(QStringLiteral("V.TS_CHEGADA_VIS >= CURDATE()")); }
void TCadVisitante::Fora()
{
    listaRapida(QStringLiteral("V.CD_STATUS_VIS = \"INATIVO\" AND V.TS_CHEGADA_VIS >= CURDATE()"));
}

void TCadVisitante::mostrarEndereco()
{
    const QString uni = texto(campo(kUni));
    if (m_chegada->text().isEmpty() || uni.isEmpty())
        return;
    const QString sql = QStringLiteral("SELECT DS_ENDERECO_UNI FROM UNIDADES WHERE ID_CODIGO_UNI = ?");
    SqlQuery q(conexao());
    if (!q.exec(sql, {uni.toLongLong()})) {
        ShowMessage(QStringLiteral("Erro Sql\r") + sql);
        return;
    }
    if (q.countRows() != 1)
        return;
    q.next();
    const QString e = q.text(0);
    ShowMessage(e.isEmpty() ? QStringLiteral("Unidade sem endereço cadastrado!") : QStringLiteral("Endereço : ") + e);
}

// ---- Consult ------------------------------------------------------------------------------

void TCadVisitante::Consultar()
{
    m_pnAviso->hide();
    m_pnPessoa->show();
    Apagar_Foto_Visita();
    CadastroFrame::Consultar();
}

void TCadVisitante::Limpar()
{
    for (QLineEdit *e : std::as_const(m_cTextos))
        e->clear();
    m_cIdUni.clear();
    m_cStatus->setCurrentIndex(0);
}

bool TCadVisitante::conferirData(QLineEdit *campo)
{
    return conferirDataDigitada(campo, QStringLiteral("Data invalida Ex.: 01/03/2006"));
}

void TCadVisitante::Executar()
{
    // Every typed value is bound.
    QString sql = sqlLista() + QStringLiteral("1 = 1");
    QVariantList valores;
    auto texto = [this](const char *n) { return m_cTextos.value(QString::fromLatin1(n))->text().trimmed(); };
    auto cond = [&](const QString &c, const QVariant &v) {
        sql += QStringLiteral(" AND ") + c;
        valores << v;
    };
    if (!texto("edtCD_DOCUMENTO_VIS").isEmpty())
        cond(QStringLiteral("V.CD_DOCUMENTO_VIS LIKE ?"), QStringLiteral("%") + texto("edtCD_DOCUMENTO_VIS") + QStringLiteral("%"));
    if (!texto("edtNM_VISITANTE_VIS").isEmpty())
        cond(QStringLiteral("V.NM_VISITANTE_VIS LIKE ?"), QStringLiteral("%") + texto("edtNM_VISITANTE_VIS") + QStringLiteral("%"));
    if (!m_cIdUni.isEmpty())
        cond(QStringLiteral("V.ID_CODIGO_UNI_VIS = ?"), m_cIdUni.toLongLong());
    auto data = [&](const char *n, const QString &col, const QString &op, const QTime &hora) {
        const QDate d = QDate::fromString(texto(n), QStringLiteral("dd/MM/yyyy"));
        if (d.isValid())
            cond(col + op + QStringLiteral(" ?"), QDateTime(d, hora));
    };
    data("edtTS_CHEGADA_DE", QStringLiteral("V.TS_CHEGADA_VIS"), QStringLiteral(" >="), QTime(0, 0, 0));
    data("edtTS_CHEGADA_ATE", QStringLiteral("V.TS_CHEGADA_VIS"), QStringLiteral(" <="), QTime(23, 59, 59));
    data("edtTS_SAIDA_DE", QStringLiteral("V.TS_SAIDA_VIS"), QStringLiteral(" >="), QTime(0, 0, 0));
    data("edtTS_SAIDA_ATE", QStringLiteral("V.TS_SAIDA_VIS"), QStringLiteral(" <="), QTime(23, 59, 59));
    if (!m_cStatus->currentText().isEmpty())
        cond(QStringLiteral("V.CD_STATUS_VIS = ?"), m_cStatus->currentText());
    if (!texto("edtCD_PLACA_VEIC_VIS").isEmpty())
        cond(QStringLiteral("V.CD_PLACA_VEIC_VIS = ?"), texto("edtCD_PLACA_VEIC_VIS"));
    if (!texto("edtCD_DISP_ACESSO_VIS").isEmpty())
        cond(QStringLiteral("V.CD_DISP_ACESSO_VIS = ?"), texto("edtCD_DISP_ACESSO_VIS"));
    sql += m_cOrdem->currentText() == QLatin1String("Nome") ? QStringLiteral(" ORDER BY V.NM_VISITANTE_VIS")
                                                           : QStringLiteral(" ORDER BY V.ID_CODIGO_VIS");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = carregar(sql, valores);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        ShowMessage(QStringLiteral("Erro Sql\r") + sql);
        return;
    }
    if (linhas() == 0) {
        ShowMessage(QStringLiteral("A pesquisa não retornou nenhum registro!"));
        m_foto->clear();
    }
    pnConsulta()->hide();
    botoesHabilita(true);
    lbQtde()->setText(QString::number(linhas()));
}

// ---- Photos -------------------------------------------------------------------------------

void TCadVisitante::Exibe_Fotos(QLabel *alvo, const QString &id, const QString &emprestada)
{
    const QString pasta = pastaFotos();
    if (pasta.isEmpty()) {
        alvo->clear();
        return;
    }
    QFile::remove(pasta + QStringLiteral(".jpg"));
    const QString arquivo = FotoVisita::arquivo(pasta, id, emprestada);
    if (arquivo.isEmpty()) {
        alvo->clear();
        return;
    }
    QPixmap p;
    if (p.load(arquivo)) {
        alvo->setScaledContents(true);
        alvo->setPixmap(p);
        return;
    }
    ShowMessage(QStringLiteral("Imagem \r") + arquivo + QStringLiteral(" corrompida, tirar uma nova foto!"));
    const QString corrompida = pasta + QStringLiteral("Corrompida.JPG");
    if (QFileInfo::exists(corrompida) && p.load(corrompida)) {
        alvo->setPixmap(p);
        return;
    }
    if (QFileInfo::exists(corrompida))
        ShowMessage(QStringLiteral("Imagem \r") + corrompida + QStringLiteral(" corrompida, tirar uma nova foto!"));
    alvo->clear();
}

void TCadVisitante::Apagar_Foto_Visita()
{
    if (MainWindowServices *f = VelmorForm())
        f->Parametros();
    const QString pasta = pastaFotos();
    if (!pasta.isEmpty())
        QFile::remove(pasta + QStringLiteral("VISITA.jpg"));
    const QString temp = dbFolder(parametro(QStringLiteral("DS_DIR_TEMPORARIO_PAR")));
    if (temp.isEmpty())
        return;
    for (const char *n : {"FotoPadrao.BMP", "FotoPadrao.JPG", "Convertida.JPG", "FACIAL.JPG", "FOTOGRAFIA.BMP",
                          "FOTOGRAFIA.JPG"})
        QFile::remove(temp + QString::fromLatin1(n));
}

// A visit that borrowed an earlier visit's photo shows its own once it has one.
void TCadVisitante::Limpa_Foto_Antiga()
{
    const QString id = texto(campo(kId));
    const QString foto = texto(campo(kFoto));
    if (pendente() || id.isEmpty() || foto.isEmpty() || foto == QLatin1String("0")
        || !QFileInfo::exists(pastaFotos() + id + QStringLiteral(".jpg")))
        return;
    const QDateTime agora = RelogiosVisita::atual().agoraEstacao();
    if (!atualizarCorrente({{kFoto, 0}, {QStringLiteral("CD_USU_ULT_ATU_VIS"), VelmorMain::auxUsuario},
                            {QStringLiteral("TS_ULT_ATU_VIS"), agora}})) {
        ShowMessage(QStringLiteral("Não foi possível atualizar a foto do Visitante!"));
        return;
    }
    mostrarLinha();
    aposEscrita(id);
}

void TCadVisitante::fotoRecebida(const QString &id)
{
    if (!FotoVisita::idValido(id))
        return;
    if (MainWindowServices *f = VelmorForm())
        f->Parametros();
    const QString arquivo = pastaFotos() + id + QStringLiteral(".jpg");
    QPixmap p;
    if (!p.load(arquivo)) {
        ShowMessage(QStringLiteral("Imagem \r") + pastaFotos() + id + QStringLiteral(".jpg corrompida, tirar uma nova foto!"));
        return;
    }
    m_foto->setScaledContents(true);
    m_foto->setPixmap(p);
    Limpa_Foto_Antiga();
}

void TCadVisitante::fotoPelaEstacao(const QString &caption)
{
    const bool webcam = caption == EstacaoFoto::kWebcam;
    if (webcam)
        Apagar_Foto_Visita();
    m_canal->usarEstacao(caption, m_tempos.fecharEstacao, m_tempos.iniciarEstacao, [this, webcam] {
        if (webcam && texto(campo(kStatus)) == QLatin1String("INATIVO")) {
            ShowMessage(QStringLiteral("Nenhuma Visita foi selecionada!"));
            return;
        }
        if (!m_canal->pedirFoto(FotoVisita::alvo(texto(campo(kId))), QStringLiteral("VISITA")))
            ShowMessage(QStringLiteral("Erro ao enviar Informações da Foto"));
    });
}

void TCadVisitante::fotoFacial()
{
    if (m_faciais->currentIndex() < 0) {
        ShowMessage(QStringLiteral("Escolha uma facial Antes!"));
        return;
    }
    if (texto(campo(kStatus)) != QLatin1String("ATIVO")) {
        ShowMessage(QStringLiteral("Visitante não esta ativo!"));
        return;
    }
    if (m_captura->ocupada())
        return;
    if (MainWindowServices *f = VelmorForm())
        f->Parametros();
    const QStringList t = m_faciais->currentData().toStringList();
    m_facialIp = t.value(0);
    m_pedidoFoto = true;
    m_captura->setCredenciais(parametro(QStringLiteral("CD_USUARIO_WEB_EQUIP_PAR")),
                              lerSenhaParametro(conexao(), SenhaPar::WebEquip));
    m_captura->capturar({t.value(0), t.value(1), t.value(2).toInt()},
                        pastaFotos() + FotoVisita::alvo(texto(campo(kId))) + QStringLiteral(".jpg"));
}

void TCadVisitante::importarFoto()
{
    if (!QFileInfo::exists(installPath(QStringLiteral("ImageConverter")))) {
        EstacaoFoto::converterImagem(QString(), QString(), QString());   // says that it is missing
        return;
    }
    const QString arquivo = m_escolherArquivo ? m_escolherArquivo() : QFileDialog::getOpenFileName(this);
    if (arquivo.isEmpty())
        return;
    // The visit's own file, never the earlier visit's whose photo it borrows.
    const QString alvo = FotoVisita::alvo(texto(campo(kId)));
    EstacaoFoto::converterImagem(arquivo, pastaFotos(), alvo);
    QTimer::singleShot(m_tempos.mostrarImportada, this, [this, alvo] {
        const QString f = pastaFotos() + alvo + QStringLiteral(".jpg");
        QPixmap p;
        if (!QFileInfo::exists(f)) {
            m_foto->clear();
            return;
        }
        if (!p.load(f)) {
            ShowMessage(QStringLiteral("Imagem \r") + f + QStringLiteral(" corrompida ou inexistente, tirar uma nova foto!"));
            return;
        }
        m_foto->setScaledContents(true);
        m_foto->setPixmap(p);
        Limpa_Foto_Antiga();
    });
}

// ---- Hand-over to the visitor synchroniser -------------------------------------------------

int TCadVisitante::faciais()
{
    DadosVisita dados(conexao());
    const int n = dados.contarFaciais();
    if (n < 0) {
        ShowMessage(QStringLiteral("Erro SQL\r") + dados.ultimoSql());
        return 0;
    }
    return n;
}

void TCadVisitante::Atual_Faciais()
{
    const QString id = texto(campo(kId));
    if (id.isEmpty()) {
        ShowMessage(QStringLiteral("Não existe nenhum visitante para ser atualizado!"));
        return;
    }
    if (texto(campo(kStatus)) == QLatin1String("INATIVO")) {
        ShowMessage(QStringLiteral("Visitante já foi baixado!"));
        return;
    }
    if (RelogiosVisita::atual().agoraEstacao() > campo(kExpira).toDateTime()) {
        ShowMessage(QStringLiteral("Visitante já Expirado!"));
        return;
    }
    Atualizar_Faciais_Visitantes(id);
}

void TCadVisitante::Atualizar_Faciais_Visitantes(const QString &id)
{
    if (parametro(QStringLiteral("IC_CTRL_VISITANTE_PAR")) != QLatin1String("S"))
        return;
    MainWindowServices *f = VelmorForm();
    auto *sincronizador = f ? qobject_cast<JanelaVelmor *>(f->janela(45)) : nullptr;
    if (!sincronizador) {
        ShowMessage(QStringLiteral("Servidor Faciais de Visitantes fechado, após abertura envie novamente o Visitante!"));
        if (f)
            f->Abre_Controlador_Visitante();
        return;
    }
    m_btnAtualiza->setEnabled(false);
    // An ended visit keeps its mark: the synchroniser only removes it from the terminals.
    const QString sql = QStringLiteral(
        "UPDATE VISITANTE SET CD_ATUALIZACAO_VIS = \"\" WHERE ID_CODIGO_VIS = ? AND CD_STATUS_VIS = \"ATIVO\"");
    SqlQuery q(conexao());
    if (!q.exec(sql, {id.toLongLong()})) {
        ShowMessage(QStringLiteral("Erro Sql\r") + sql);
        return;
    }
    if (!pendente())
        recarregarVisita(id);
    const int n = faciais();
    const QString ordem = Json_0037(VelmorMain::auxEstacao, id, QStringLiteral("TOTAL"), QStringLiteral("0"));
    // Queued: the synchroniser takes the order on its own queue and the screen goes on.
    QPointer<JanelaVelmor> alvo(sincronizador);
    QMetaObject::invokeMethod(
        sincronizador,
        [alvo, ordem] {
            if (alvo)
                alvo->setParametro(ordem);
        },
        Qt::QueuedConnection);
    m_tmTimeOut->start(tempoComandoMs(n));
}

void TCadVisitante::setParametro(const QString &value)
{
    if (value.isEmpty() || value == m_parametro)
        return;
    m_tmTimeOut->stop();
    m_parametro = value;
    const QString codigo = Pega_Execucao(QStringLiteral("TCad_F_Visitante"), value, QStringLiteral("json"));
    if (codigo == QLatin1String("0041")) {
        estado(CamposJson(value).valor(QStringLiteral("status")));
    } else if (codigo == QLatin1String("0038")) {
        const QString m = mensagemResultado(value, VelmorMain::auxEstacao);
        if (!m.isEmpty())
            ShowMessage(m);
    } else {
        ShowMessage(QStringLiteral("Parametro -> ") + value + QStringLiteral(" desconhecido!"));
    }
    m_parametro.clear();
}

void TCadVisitante::estado(const QString &status)
{
    m_lbDisponivel->setText(status);
    if (status == QLatin1String("ATUALIZANDO")) {
        m_tmTimeOutGeral->start(tempoAtualizacaoMs(faciais()));
        pintar(m_shpBusy, QStringLiteral("red"));
        m_atividade = true;
        m_btnAtualiza->setEnabled(false);
    } else if (status == QLatin1String("DISPONIVEL")) {
        m_tmTimeOutGeral->stop();
        pintar(m_shpBusy, QStringLiteral("green"));
        m_atividade = false;
        m_btnAtualiza->setEnabled(true);
        const QString id = texto(campo(kId));
        if (!pendente() && !id.isEmpty())
            recarregarVisita(id);
    }
}

void TCadVisitante::mensagemBus(const QString &codigo, const QString &texto)
{
    m_tmTimeOut->stop();
    m_atividade = false;
    if (codigo == QLatin1String("0038")) {
        const QString m = mensagemResultado(texto, VelmorMain::auxEstacao);
        if (!m.isEmpty())
            ShowMessage(m);
    } else if (codigo == QLatin1String("0041")) {
        estado(CamposJson(texto).valor(QStringLiteral("status")));
    } else if (codigo == QLatin1String("0039")) {
        ShowMessage(QStringLiteral("Existe uma atualização de Visitante em Andamento no Servidor, aguarde alguns segundos e "
                                   "tente novamente!"));
    } else if (codigo == QLatin1String("0040")) {
        if (!m_pedidoFoto)
            return;
        m_pedidoFoto = false;
        if (MainWindowServices *f = VelmorForm())
            f->Parametros();
        // Only the picture of the terminal chosen for this capture.
        if (CamposJson(texto).valor(QStringLiteral("ipfacial")) != m_facialIp)
            return;
        QFile temp(dbFolder(parametro(QStringLiteral("DS_DIR_TEMPORARIO_REM_PAR"))) + QStringLiteral("ImageTemp.jpg"));
        const QString id = RegistroTabela::texto(campo(kId));
        const QString destino = pastaFotos() + FotoVisita::alvo(id) + QStringLiteral(".jpg");
        if (!temp.open(QIODevice::ReadOnly) || !CapturaFacial::gravarFoto(temp.readAll(), destino))
            return;
        mostrarFotoAtual();
        if (!id.isEmpty())
            Limpa_Foto_Antiga();
    }
}

void TCadVisitante::aoFechar()
{
    m_monitor->parar();
    m_tmTimeOut->stop();
    m_tmTimeOutGeral->stop();
}

VELMOR_REGISTRAR_JANELA(19, TCadVisitante)

} // namespace velmor
