#include "TCadDispositivos.h"

#include "Conversions.h"
#include "Db.h"
#include "Funcoes.h"
#include "FuncoesJanela.h"
#include "JanelaRegistro.h"
#include "Json.h"
#include "LeitorMesa.h"
#include "LigacaoMonitor.h"
#include "LinhasDobradas.h"
#include "ListVal.h"
#include "Mensagem.h"
#include "Paths.h"
#include "TCadBioDigitais.h"
#include "VelmorMain.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDrag>
#include <QEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmor {

namespace {
const QString kCodigo = QStringLiteral("CD_DISPOSITIVO_DSP");
const QString kId = QStringLiteral("ID_CODIGO_DSP");

constexpr int kVerde = 0x008000;
constexpr int kAzul = 0xFF0000;

QTableWidget *novaTabela(QWidget *parent, const QString &nome, const QStringList &cabecalhos)
{
    auto *t = new QTableWidget(0, int(cabecalhos.size()), parent);
    t->setObjectName(nome);
    t->setHorizontalHeaderLabels(cabecalhos);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->horizontalHeader()->setStretchLastSection(true);
    t->verticalHeader()->hide();
    return t;
}

void lampada(QLabel *l, const char *cor)
{
    l->setStyleSheet(QStringLiteral("background:%1;border:1px solid gray;").arg(QLatin1String(cor)));
}
} // namespace

TCadDispositivos::Tempos &TCadDispositivos::temposPadrao()
{
    static Tempos t;
    return t;
}

DescricaoCadastro TCadDispositivos::descricaoTela()
{
    DescricaoCadastro d = DescricaoCadastro::de(15, QStringLiteral("btnDispositivos"), QStringLiteral("Cadastro de Dispositivos"),
                                                QStringLiteral("Pessoa / Dispositivos"), QStringLiteral("DISPOSITIVOS"),
                                                QStringLiteral("DSP"));
    d.detalhe();
    ColunaCadastro tipo = ColunaCadastro::leitura(QStringLiteral("AUXDS_TIPO_CODIGO_DPT"), QStringLiteral("Tipo Dispositivo"));
    tipo.rotulo = QStringLiteral("Tipo Dispositivo :");
    ColunaCadastro codigo{kCodigo, QStringLiteral("Código Dispositivo :"), 20};
    codigo.naGrade = false;
    ColunaCadastro placa = ColunaCadastro::leitura(QStringLiteral("AUXCD_PLACA_VEI"), QStringLiteral("Placa Veículo :"));
    placa.naGrade = false;
    d.colunas = {ColunaCadastro::leitura(kId, QStringLiteral("ID Disp"), false),
                 ColunaCadastro::leitura(QStringLiteral("AUXCODIGO"), QStringLiteral("Codigo"), false), tipo,
                 ColunaCadastro::leitura(QStringLiteral("IC_ATUAL_DIST_DSP"), QStringLiteral("Distribuido"), false), codigo,
                 placa};
    d.colunaDescricao = kCodigo;
    d.cargaInicial = false;
    d.consultarDesabilita = false;
    d.descartarNaFalha = true;
    d.msgFalhaGravacao = QStringLiteral("Erro na Atualização do registro!");
    return d;
}

TCadDispositivos::TCadDispositivos(QWidget *parent) : TCadDispositivos(temposPadrao(), parent) {}

TCadDispositivos::TCadDispositivos(const Tempos &tempos, QWidget *parent)
    : CadastroFrame(descricaoTela(), parent), m_tempos(tempos)
{
    setObjectName(QStringLiteral("CadDispositivos"));
    QSettings ini(programDir() + QStringLiteral("/VelmorConfig.ini"), QSettings::IniFormat);
    m_leitorMesa = ini.value(QStringLiteral("VelmorConfig/LeitorMesa")).toString();
    montarTela();
    iniciar();
    m_abas->setCurrentIndex(0);
    m_monitor->iniciar();
}

TCadDispositivos::~TCadDispositivos() { delete m_bio.data(); }

void TCadDispositivos::montarTela()
{
    // People above the credentials.
    auto *topo = new QHBoxLayout;
    m_pessoas = novaTabela(this, QStringLiteral("grdPessoas"), {QStringLiteral("ID Pessoa"), QStringLiteral("Nome da Pessoa")});
    m_pessoas->setMaximumHeight(160);
    topo->addWidget(m_pessoas, 2);
    auto *info = new QFormLayout;
    m_lbUnidade = new QLabel(this);
    m_lbRota = new QLabel(this);
    m_lbHorario = new QLabel(this);
    m_foto = new QLabel(this);
    m_foto->setFixedSize(90, 110);
    m_foto->setObjectName(QStringLiteral("imgFoto"));
    info->addRow(QStringLiteral("Unidade :"), m_lbUnidade);
    info->addRow(QStringLiteral("Rota :"), m_lbRota);
    info->addRow(QStringLiteral("Horário :"), m_lbHorario);
    topo->addLayout(info, 1);
    topo->addWidget(m_foto);
    conteudo()->insertLayout(0, topo);
    connect(m_pessoas, &QTableWidget::currentCellChanged, this, [this](int r, int, int anterior, int) {
        if (r != anterior)
            pessoaMudou();
    });

    // Record area: type and vehicle lookups, the type's rules, the desk reader, the face lamp.
    QGridLayout *g = formCadastro();
    auto *area = pnCadastro();
    auto *btnTipo = new QToolButton(area);
    btnTipo->setObjectName(QStringLiteral("btnTipoDispositivo"));
    btnTipo->setText(QStringLiteral("..."));
    m_btnTipo = btnTipo;
    g->addWidget(btnTipo, 0, 2);
    auto *btnVei = new QToolButton(area);
    btnVei->setText(QStringLiteral("..."));
    m_btnVeiculo = btnVei;
    g->addWidget(btnVei, 2, 2);
    m_btnLeitor = new QToolButton(this);
    m_btnLeitor->setObjectName(QStringLiteral("btnLeitorMesa"));
    m_btnLeitor->setText(QStringLiteral("Leitor"));
    g->addWidget(m_btnLeitor, 1, 2);
    m_lbPadrao = new QLabel(area);
    m_lbTamanho = new QLabel(area);
    g->addWidget(new QLabel(QStringLiteral("Padrão Código :"), area), 3, 0);
    g->addWidget(m_lbPadrao, 3, 1);
    g->addWidget(m_lbTamanho, 4, 1);
    m_lbFace = new QLabel(QStringLiteral("Sem Face"), this);
    m_lbFace->setObjectName(QStringLiteral("lbFace"));
    lampada(m_lbFace, "silver");
    g->addWidget(m_lbFace, 5, 1);

    connect(btnTipo, &QToolButton::clicked, this, [this] {
        VelmorMain::auxDeBotao = QStringLiteral("S");
        const bool ok = LV(30, QStringLiteral("DS_TIPO_CODIGO_DPT"),
                           QStringLiteral("Select DS_TIPO_CODIGO_DPT AS Tipo, ID_CODIGO_DPT AS Codigo FROM DISPOSITIVO_TIPOS "
                                          "WHERE CD_STATUS_DPT = \"ATIVO\""),
                           QString(), VelmorMain::auxDeBotao, QStringLiteral(" order by 1"), QStringLiteral("S"),
                           QStringLiteral("S"), 0);
        escolherTipo(ok ? RET(2).toInt() : m_tipo);
    });
    connect(btnVei, &QToolButton::clicked, this, [this] {
        const QString uni = m_linhasPessoas.value(m_pessoas->currentRow()).value(QStringLiteral("ID_CODIGO_UNI_PES")).toString();
        VelmorMain::auxDeBotao = QStringLiteral("S");
        if (SoNumero(uni).isEmpty())
            return;
        if (LV(45, QStringLiteral("CD_PLACA_VEI"),
               QStringLiteral("Select V.CD_PLACA_VEI AS \"Placa Veiculo\", V.ID_CODIGO_VEI AS Codigo, "
                              "COALESCE(M.DS_MODELO_MDV, 'MODELO') AS Modelo FROM VEICULOS V LEFT JOIN MODELOS_VEIC M ON "
                              "M.ID_CODIGO_MDV = V.ID_CODIGO_MDV_VEI WHERE V.CD_STATUS_VEI = \"ATIVO\" AND "
                              "V.ID_CODIGO_UNI_VEI = ")
                   + SoNumero(uni),
               QString(), VelmorMain::auxDeBotao, QStringLiteral(" order by 1"), QStringLiteral("S"), QStringLiteral("S"), 0))
            escolherVeiculo(RET(2).toInt(), RET(1));
    });
    m_leitura = new LeituraMesa(this, m_tempos.leitura);
    connect(m_btnLeitor, &QToolButton::clicked, this, [this] { lerMesa(); });
    connect(m_leitura, &LeituraMesa::terminou, this, [this] { m_btnLeitor->setEnabled(true); });
    connect(m_leitura, &LeituraMesa::lido, this, &TCadDispositivos::receberCodigo);
    m_btnLeitor->setVisible(m_leitorMesa == QLatin1String("S"));

    if (QLineEdit *e = edtCodigo()) {
        connect(e, &QLineEdit::editingFinished, this, [this, e] {
            // Only what the operator typed is checked, once.
            if (pendente() && e->isModified())
                saidaCodigo();
        });
        e->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(e, &QWidget::customContextMenuRequested, this, [this, e](const QPoint &p) {
            QMenu m;
            for (const char *c : {"Hexa", "Wiegand", "Decimal"})
                m.addAction(QString::fromLatin1(c));
            m.addAction(QStringLiteral("Cancelar"));
            if (QAction *a = m.exec(e->mapToGlobal(p)); a && a->text() != QLatin1String("Cancelar"))
                converterCodigo(a->text());
        });
    }

    // Tabs: the converter and the progress log, the pending list.
    m_abas = new QTabWidget(this);
    m_abas->setObjectName(QStringLiteral("pgDispositivos"));
    auto *abaDisp = new QWidget(m_abas);
    auto *ld = new QHBoxLayout(abaDisp);
    auto *conv = new QFormLayout;
    m_hexa = new QLineEdit(abaDisp);
    m_hexa->setMaxLength(8);
    m_hexa->setValidator(new KeyHexaValidator(m_hexa));
    m_wiegand = new QLineEdit(abaDisp);
    m_wiegand->setMaxLength(8);
    m_decimal = new QLineEdit(abaDisp);
    for (QLineEdit *campo : {m_hexa, m_wiegand, m_decimal})
        campo->installEventFilter(this);
    conv->addRow(QStringLiteral("Hexa"), m_hexa);
    conv->addRow(QStringLiteral("Wiegand"), m_wiegand);
    conv->addRow(QStringLiteral("Decimal"), m_decimal);
    auto *calc = new QPushButton(QStringLiteral("Calcular"), abaDisp);
    auto *limpa = new QPushButton(QStringLiteral("Limpar códigos."), abaDisp);
    conv->addRow(calc, limpa);
    ld->addLayout(conv);
    auto *infoDisp = new QVBoxLayout;
    auto *titInfo = new QLabel(QStringLiteral("Informações do Dispositivo"), abaDisp);
    titInfo->setObjectName(QStringLiteral("imgInfoDispositivo"));
    titInfo->installEventFilter(this);
    infoDisp->addWidget(titInfo);
    m_log = new QPlainTextEdit(abaDisp);
    m_log->setReadOnly(true);
    infoDisp->addWidget(m_log);
    ld->addLayout(infoDisp, 1);
    m_abas->addTab(abaDisp, QStringLiteral("Dispositivos"));
    auto *abaPend = new QWidget(m_abas);
    auto *lp = new QVBoxLayout(abaPend);
    auto *cab = new QHBoxLayout;
    cab->addWidget(new QLabel(QStringLiteral("Dispositivos Pendentes de Atualização :"), abaPend));
    m_lampPend = new QLabel(abaPend);
    m_lampPend->setFixedSize(14, 14);
    lampada(m_lampPend, "lime");
    cab->addWidget(m_lampPend);
    cab->addStretch(1);
    lp->addLayout(cab);
    m_pendentes = novaTabela(abaPend, QStringLiteral("grdPendentes"),
                             {QStringLiteral("Dispositivo"), QStringLiteral("Tipo"), QStringLiteral("Equipamento")});
    lp->addWidget(m_pendentes);
    m_abas->addTab(abaPend, QStringLiteral("Pendentes"));
    conteudo()->addWidget(m_abas);
    connect(m_hexa, &QLineEdit::textEdited, this, [this](const QString &t) {
        const int pos = m_hexa->cursorPosition();
        m_hexa->setText(t.toUpper());
        m_hexa->setCursorPosition(pos);
    });
    connect(m_hexa, &QLineEdit::editingFinished, this, [this] { saidaHexa(); });
    connect(calc, &QPushButton::clicked, this, [this] { calcular(); });
    connect(limpa, &QPushButton::clicked, this, [this] {
        m_hexa->clear();
        m_wiegand->clear();
        m_decimal->clear();
    });

    // Tasks: update, re-release, pending list, fingerprints, vehicle, bus lamp.
    auto *tarefas = new QHBoxLayout;
    auto *atualizar = new QPushButton(QStringLiteral("Atualizar"), this);
    atualizar->setObjectName(QStringLiteral("btnAtualizar"));
    atualizar->setToolTip(QStringLiteral("Atualizar dispositivos Pendentes."));
    auto *liberar = new QPushButton(QStringLiteral("Liberar Atualização"), this);
    liberar->setObjectName(QStringLiteral("btnLiberar"));
    liberar->setToolTip(QStringLiteral("O objetivo deste botão é de re-enviar um dispositivo para os equipamentos instalados."));
    auto *pend = new QPushButton(QStringLiteral("Pendentes"), this);
    auto *cbBio = new QComboBox(this);
    cbBio->setObjectName(QStringLiteral("cbBiometria"));
    cbBio->addItems({QString(), QStringLiteral("ID Bio"), QStringLiteral("Hikvision")});
    auto *digital = new QPushButton(QStringLiteral("Digital"), this);
    auto *veiculo = new QPushButton(QStringLiteral("Veículo"), this);
    m_lbEspera = new QLabel(QStringLiteral("Aguarde..."), this);
    m_lbEspera->setObjectName(QStringLiteral("lbEspera"));
    m_lbEspera->hide();
    for (QWidget *w : std::initializer_list<QWidget *>{atualizar, liberar, pend, cbBio, digital, veiculo, m_lbEspera})
        tarefas->addWidget(w);
    tarefas->addStretch(1);
    m_monitor = new LigacaoMonitor(this, QStringLiteral("btnDispositivos"), m_tempos.religar);
    m_monitor->setCodigosDeTodos({QStringLiteral("0025"), QStringLiteral("0035")});
    tarefas->addWidget(m_monitor->lampada());
    tarefas->addWidget(m_monitor->rotulo());
    // The tasks, the wait and the monitor's lamp stay in sight while the form scrolls.
    rodape()->addLayout(tarefas);
    connect(m_monitor, &LigacaoMonitor::mensagem, this, &TCadDispositivos::mensagemBus);
    connect(atualizar, &QPushButton::clicked, this, [this] { Atualizar(); });
    connect(liberar, &QPushButton::clicked, this, [this] { LiberarAtualizacao(); });
    connect(pend, &QPushButton::clicked, this, [this] { recarregarPendentes(false); });
    connect(digital, &QPushButton::clicked, this, [this, cbBio] { abrirDigital(cbBio->currentText()); });
    connect(veiculo, &QPushButton::clicked, this, [this] {
        if (MainWindowServices *f = VelmorForm()) {
            f->auxPessoa_Unidade =
                m_linhasPessoas.value(m_pessoas->currentRow()).value(QStringLiteral("ID_CODIGO_UNI_PES")).toString();
            f->armar_tmCadVeiculo();
        }
    });

    // Consult panel: person (name, identifier, unit) or a credential code.
    m_cNome = new QLineEdit(pnConsulta());
    m_cId = new QLineEdit(pnConsulta());
    m_cCodigo = new QLineEdit(pnConsulta());
    formConsulta()->addRow(QStringLiteral("Nome :"), m_cNome);
    formConsulta()->addRow(QStringLiteral("ID Pessoa :"), m_cId);
    formConsulta()->addRow(QStringLiteral("Cód. Dispositivo :"), m_cCodigo);
    m_cCodigo->installEventFilter(this);
    if (QLineEdit *e = edtCodigo())
        e->installEventFilter(this);

    m_tmResposta = new QTimer(this);
    m_tmResposta->setSingleShot(true);
    connect(m_tmResposta, &QTimer::timeout, this, [this] {
        QApplication::restoreOverrideCursor();
        indicador(false);
        ShowMessage(QStringLiteral("Sem Reposta da Solicitação!"));
    });
    m_tmEspera = new QTimer(this);
    m_tmEspera->setInterval(m_tempos.espera);
    connect(m_tmEspera, &QTimer::timeout, this, &TCadDispositivos::tickEspera);
    m_tmPendentes = new QTimer(this);
    m_tmPendentes->setInterval(m_tempos.pendentes);
    connect(m_tmPendentes, &QTimer::timeout, this, [this] {
        m_tmPendentes->stop();
        recarregarPendentes(true);
    });
    m_tmDevolucao = new QTimer(this);
    m_tmDevolucao->setSingleShot(true);
    m_tmDevolucao->setInterval(m_tempos.devolucao);
    connect(m_tmDevolucao, &QTimer::timeout, this, &TCadDispositivos::devolucaoDigital);
}

QLineEdit *TCadDispositivos::edtCodigo() const { return qobject_cast<QLineEdit *>(editor(kCodigo)); }

bool TCadDispositivos::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::Show) {
        if (MainWindowServices *f = VelmorForm(); f && !f->auxPessoa_Dispositivo.isEmpty()) {
            modoNavegacao();
            Limpar();
            consultarPessoas(f->auxPessoa_Dispositivo);
            f->auxPessoa_Dispositivo.clear();
        } else if (m_pessoa > 0 && !pendente()) {
            carregarDispositivos();
        }
        m_btnLeitor->setVisible(m_leitorMesa == QLatin1String("S"));
    }
    return CadastroFrame::event(e);
}

// ---- People ------------------------------------------------------------------------

bool TCadDispositivos::consultarPessoas(const QString &pessoaHandover)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_abas->setCurrentIndex(0);
    pnConsulta()->hide();
    QString sql = QStringLiteral(
        "SELECT P.ID_CODIGO_PES, P.NM_PESSOA_PES, P.ID_CODIGO_UNI_PES, U.CD_UNIDADE1_UNI, U.CD_UNIDADE2_UNI, "
        "U.CD_UNIDADE3_UNI, R.DS_ROTA_ROT, G.DS_GRUPO_HORARIO_GRH FROM PESSOA P "
        "LEFT JOIN UNIDADES U ON U.ID_CODIGO_UNI = P.ID_CODIGO_UNI_PES LEFT JOIN ROTAS R ON R.ID_CODIGO_ROT = "
        "P.ID_CODIGO_ROT_PES LEFT JOIN GRUPO_HORARIOS G ON G.ID_CODIGO_GRH = P.ID_CODIGO_GRH_PES "
        "WHERE P.CD_STATUS_PES <> \"INATIVO\" AND P.CD_TIPO_PES = \"C\"");
    QVariantList valores;
    if (!SoNumero(pessoaHandover).isEmpty()) {
        sql += QStringLiteral(" AND P.ID_CODIGO_PES = ?");
        valores << SoNumero(pessoaHandover).toLongLong();
    }
    if (!m_cId->text().trimmed().isEmpty()) {
        sql += QStringLiteral(" AND P.ID_CODIGO_PES = ?");
        valores << SoNumero(m_cId->text()).toLongLong();
    }
    if (!m_cNome->text().trimmed().isEmpty()) {
        sql += QStringLiteral(" AND P.NM_PESSOA_PES LIKE ?");
        valores << QStringLiteral("%") + m_cNome->text().trimmed().replace(u'*', u'%') + QStringLiteral("%");
    }
    if (!m_filtroUnidade.isEmpty()) {
        sql += QStringLiteral(" AND P.ID_CODIGO_UNI_PES = ?");
        valores << m_filtroUnidade.toLongLong();
    }
    sql += QStringLiteral(" ORDER BY P.NM_PESSOA_PES");
    SqlQuery q(conexao());
    const bool ok = q.exec(sql, valores);
    m_linhasPessoas.clear();
    {
        const QSignalBlocker b(m_pessoas);
        m_pessoas->setRowCount(0);
        if (ok) {
            for (const QSqlRecord &r : q.rows()) {
                QVariantMap l;
                for (int i = 0; i < r.count(); ++i)
                    l.insert(r.fieldName(i).toUpper(), r.value(i));
                m_linhasPessoas << l;
                const int n = m_pessoas->rowCount();
                m_pessoas->insertRow(n);
                m_pessoas->setItem(n, 0, new QTableWidgetItem(RegistroTabela::texto(l.value(QStringLiteral("ID_CODIGO_PES")))));
                m_pessoas->setItem(n, 1, new QTableWidgetItem(RegistroTabela::texto(l.value(QStringLiteral("NM_PESSOA_PES")))));
            }
        }
    }
    if (!ok) {
        ShowMessage(QStringLiteral("Erro Sql\r") + sql);
    } else {
        lbQtde()->setText(QString::number(m_linhasPessoas.size()));
        if (m_linhasPessoas.isEmpty()) {
            ShowMessage(QStringLiteral("A pesquisa não retornou nenhum registro!"));
            m_pessoa = 0;
            carregar(QStringLiteral("SELECT * FROM DISPOSITIVOS WHERE ID_CODIGO_DSP = 0"));
            recarregarPendentes(false);
        } else {
            setPessoaAtual(0);
            if (m_pessoas->currentRow() == 0)
                pessoaMudou();
        }
    }
    QApplication::restoreOverrideCursor();
    return ok;
}

void TCadDispositivos::setPessoaAtual(int linha)
{
    if (linha >= 0 && linha < m_pessoas->rowCount())
        m_pessoas->setCurrentCell(linha, 0);
}

void TCadDispositivos::pessoaMudou()
{
    const QVariantMap p = m_linhasPessoas.value(m_pessoas->currentRow());
    m_pessoa = p.value(QStringLiteral("ID_CODIGO_PES")).toInt();
    QStringList uni;
    for (const char *c : {"CD_UNIDADE1_UNI", "CD_UNIDADE2_UNI", "CD_UNIDADE3_UNI"})
        uni << RegistroTabela::texto(p.value(QString::fromLatin1(c)));
    m_lbUnidade->setText(uni.join(QLatin1Char(' ')).trimmed());
    m_lbRota->setText(RegistroTabela::texto(p.value(QStringLiteral("DS_ROTA_ROT"))));
    m_lbHorario->setText(RegistroTabela::texto(p.value(QStringLiteral("DS_GRUPO_HORARIO_GRH"))));
    const QString pasta = dbFolder(parametro(QStringLiteral("DS_DIR_FOTOS_PES_PAR")));
    QPixmap foto(pasta + QString::number(m_pessoa) + QStringLiteral(".jpg"));
    if (foto.isNull())
        foto = QPixmap(pasta + QStringLiteral("SemFoto.JPG"));
    m_foto->setPixmap(foto.isNull() ? QPixmap() : foto.scaled(m_foto->size(), Qt::KeepAspectRatio));
    if (m_faceAuto && m_pessoa > 0)
        criarFaceAutomatica();
    carregarDispositivos();
    recarregarPendentes(false);
}

// ---- Credentials -------------------------------------------------------------------

QString TCadDispositivos::sqlCarga() const
{
    return QStringLiteral(
        "SELECT D.*, CASE WHEN D.ID_CODIGO_DPT_DSP = 4 THEN '*******' ELSE D.CD_DISPOSITIVO_DSP END AS AUXCODIGO, "
        "COALESCE(T.DS_TIPO_CODIGO_DPT, '???') AS AUXDS_TIPO_CODIGO_DPT, T.DS_PADRAO_CODIGO_DPT AS AUXDS_PADRAO, "
        "CASE WHEN COALESCE(D.ID_CODIGO_VEI_DSP, 0) = 0 THEN 's/veic.' ELSE COALESCE(V.CD_PLACA_VEI, '???') END "
        "AS AUXCD_PLACA_VEI FROM DISPOSITIVOS D LEFT JOIN DISPOSITIVO_TIPOS T ON T.ID_CODIGO_DPT = D.ID_CODIGO_DPT_DSP "
        "LEFT JOIN VEICULOS V ON V.ID_CODIGO_VEI = D.ID_CODIGO_VEI_DSP WHERE D.ID_CODIGO_PES_DSP = ? AND "
        "D.CD_STATUS_DSP = \"ATIVO\"");
}

bool TCadDispositivos::carregarDados() { return carregarDispositivos(); }

bool TCadDispositivos::carregarDispositivos()
{
    QString sql = sqlCarga();
    QVariantList valores{m_pessoa};
    if (MainWindowServices *f = VelmorForm(); f && !SoNumero(f->auxDispositivo_Pessoa).isEmpty()) {
        sql += QStringLiteral(" AND D.ID_CODIGO_DSP = ?");
        valores << SoNumero(f->auxDispositivo_Pessoa).toLongLong();
        f->auxDispositivo_Pessoa.clear();
    }
    sql += QStringLiteral(" ORDER BY D.ID_CODIGO_DSP");
    if (!carregar(sql, valores)) {
        ShowMessage(QStringLiteral("Erro Sql\r") + sql);
        return false;
    }
    // The last face credential in list order decides the lamp.
    QString face;
    for (int i = 0; i < linhas(); ++i)
        if (valor(i, QStringLiteral("ID_CODIGO_DPT_DSP")) == QLatin1String("2"))
            face = valor(i, QStringLiteral("IC_RECUSADO_DSP")) == QLatin1String("S") ? QStringLiteral("S")
                                                                                      : QStringLiteral("N");
    if (face.isEmpty()) {
        m_lbFace->setText(QStringLiteral("Sem Face"));
        lampada(m_lbFace, "silver");
    } else if (face == QLatin1String("S")) {
        m_lbFace->setText(QStringLiteral("Recusada"));
        lampada(m_lbFace, "red");
    } else {
        m_lbFace->setText(QStringLiteral("   Ativa"));
        lampada(m_lbFace, "lime");
    }
    return true;
}

void TCadDispositivos::mostrarCampos(const QVariantMap &l)
{
    CadastroFrame::mostrarCampos(l);
    // A keypad password is never shown.
    if (QLineEdit *e = edtCodigo())
        e->setEchoMode(l.value(QStringLiteral("ID_CODIGO_DPT_DSP")).toInt() == 4 ? QLineEdit::Password : QLineEdit::Normal);
    if (!pendente()) {
        lerTipo(l.value(QStringLiteral("ID_CODIGO_DPT_DSP")).toInt());
        m_lbTipo = nullptr;
    }
}

bool TCadDispositivos::lerTipo(int tipo)
{
    m_padrao.clear();
    m_min = m_max = 0;
    QString ds;
    const QString sql = QStringLiteral("SELECT DS_TIPO_CODIGO_DPT, DS_PADRAO_CODIGO_DPT, QT_CARACTERES_MIN_DPT, "
                                       "QT_CARACTERES_MAX_DPT FROM DISPOSITIVO_TIPOS WHERE ID_CODIGO_DPT = ?");
    SqlQuery q(conexao());
    const bool ok = q.exec(sql, {tipo});
    if (ok && q.next()) {
        ds = q.text(0);
        m_padrao = q.text(1);
        m_min = q.value(2).toInt();
        m_max = q.value(3).toInt();
        m_lbPadrao->setText(m_padrao);
    } else {
        m_lbPadrao->setText(QStringLiteral("Desconhecido"));
    }
    m_lbTamanho->setText(QStringLiteral("Tamanho : %1 ~ %2").arg(m_min).arg(m_max));
    if (pendente())
        setTextoEditor(QStringLiteral("AUXDS_TIPO_CODIGO_DPT"), ok ? ds : QStringLiteral("???"));
    return ok;
}

void TCadDispositivos::escolherTipo(int tipo)
{
    if (!pendente())
        return;
    if (tipo > 0 && tipo != m_tipo) {
        m_tipo = tipo;
        lerTipo(tipo);
        if (QLineEdit *e = edtCodigo()) {
            e->setEchoMode(tipo == 4 ? QLineEdit::Password : QLineEdit::Normal);
            e->setFocus();
        }
    }
    if (m_tipo <= 0)
        return;
    // The per-person limit of the type.
    const QString sqlLimite = QStringLiteral("SELECT QT_DISPOSITIVO_DPT FROM DISPOSITIVO_TIPOS WHERE ID_CODIGO_DPT = ?");
    const QString sqlConta = QStringLiteral("SELECT COUNT(*) FROM DISPOSITIVOS WHERE ID_CODIGO_PES_DSP = ? AND "
                                            "ID_CODIGO_DPT_DSP = ? AND CD_STATUS_DSP = \"ATIVO\"");
    SqlQuery q(conexao());
    int limite = 0, n = 0;
    bool ok = q.exec(sqlLimite, {m_tipo});
    if (!ok)
        ShowMessage(QStringLiteral("Erro Sql\r") + sqlLimite);
    else if (q.next())
        limite = q.value(0).toInt();
    if (ok) {
        ok = q.exec(sqlConta, {m_pessoa, m_tipo}) && q.next();
        if (!ok)
            ShowMessage(QStringLiteral("Erro Sql\r") + sqlConta);
        else
            n = q.value(0).toInt();
    }
    if (!ok || n >= limite) {
        ShowMessage(QStringLiteral("Quantidade de Tipo de Dispositivos permitidos alcançado!"));
        Cancelar();
    }
}

void TCadDispositivos::escolherVeiculo(int veiculo, const QString &placa)
{
    if (!pendente())
        return;
    m_veiculo = veiculo;
    setTextoEditor(QStringLiteral("AUXCD_PLACA_VEI"), placa);
}

bool TCadDispositivos::validar(QString &codigo, int tipo, const QVariant &idProprio)
{
    if (codigo.trimmed().isEmpty()) {
        codigo = QStringLiteral("0");
        return true;
    }
    codigo.remove(QLatin1Char(' '));
    if (codigo != QLatin1String("0")) {
        // The code is compared byte for byte: "abc" and "ABC" are two codes.
        QString sql = QStringLiteral("SELECT D.ID_CODIGO_DSP, P.NM_PESSOA_PES, P.CD_STATUS_PES FROM DISPOSITIVOS D LEFT JOIN "
                                     "PESSOA P ON P.ID_CODIGO_PES = D.ID_CODIGO_PES_DSP WHERE D.CD_DISPOSITIVO_DSP = ? AND "
                                     "BINARY D.CD_DISPOSITIVO_DSP = BINARY ? AND D.CD_STATUS_DSP = \"ATIVO\"");
        QVariantList valores{codigo, codigo};
        if (!idProprio.isNull() && idProprio.toLongLong() > 0) {
            sql += QStringLiteral(" AND D.ID_CODIGO_DSP <> ?");
            valores << idProprio.toLongLong();
        }
        SqlQuery q(conexao());
        if (!q.exec(sql, valores)) {
            ShowMessage(QStringLiteral("Erro Sql\r") + sql);
            return false;
        }
        if (q.next()) {
            ShowMessage(QStringLiteral("Este dispositivo já esta cadastrado para ") + q.text(1) +
                        QStringLiteral(" e seu STATUS é ") + q.text(2));
            return false;
        }
    }
    if (tipo == 10) {
        codigo = codigo.toUpper();
        static const QRegularExpression placa(QStringLiteral("^[A-Z]{3}[0-9][0-9A-Z][0-9]{2}$"));
        return placa.match(codigo).hasMatch();
    }
    QString padrao;
    int minimo = 0, maximo = 0;
    SqlQuery t(conexao());
    if (t.exec(QStringLiteral("SELECT DS_PADRAO_CODIGO_DPT, QT_CARACTERES_MIN_DPT, QT_CARACTERES_MAX_DPT FROM "
                              "DISPOSITIVO_TIPOS WHERE ID_CODIGO_DPT = ?"),
               {tipo})
        && t.next()) {
        padrao = t.text(0).trimmed().toUpper();
        minimo = t.value(1).toInt();
        maximo = t.value(2).toInt();
    }
    if (padrao == QLatin1String("ZERO")) {
        codigo = QStringLiteral("0");
        return true;
    }
    if (minimo != 0 || maximo != 0)
        return codigo.size() >= minimo && codigo.size() <= maximo;
    return true;
}

void TCadDispositivos::saidaCodigo()
{
    QLineEdit *e = edtCodigo();
    if (!e)
        return;
    e->setModified(false);
    if (m_tipo <= 0) {
        ShowMessage(QStringLiteral("Escolha o tipo de dispositivo antes!"));
        e->clear();
        e->setModified(false);
        m_btnTipo->setFocus();
        return;
    }
    QString codigo = e->text();
    if (!validar(codigo, m_tipo, linhaCorrente().value(kId))) {
        ShowMessage(QStringLiteral("Dispositivo inválido ou já cadastrado!"));
        e->setFocus();
        return;
    }
    e->setText(codigo);
    if (m_padrao.trimmed().toUpper() == QLatin1String("HEXA") && !IsHexadecimal(codigo))
        ShowMessage(QStringLiteral("Código Inválido verifique o código digitado!"));
}

void TCadDispositivos::lerCampos(QVariantMap &l) const
{
    if (pendente()) {
        l.insert(QStringLiteral("ID_CODIGO_DPT_DSP"), m_tipo);
        l.insert(QStringLiteral("ID_CODIGO_VEI_DSP"), m_veiculo);
    }
}

void TCadDispositivos::habilitarCampos(bool on)
{
    CadastroFrame::habilitarCampos(on);
    // An altered credential keeps its type and code: only the vehicle is typed.
    const bool alterando = on && pendente() && !inserindo();
    if (QLineEdit *e = edtCodigo())
        e->setEnabled(!alterando);
    m_btnTipo->setEnabled(!alterando);
    grade()->setEnabled(!on);
    for (QPushButton *b : navegador())
        b->setEnabled(!on);
    m_btnLeitor->setEnabled(!m_leitura->lendo());
}

void TCadDispositivos::Incluir()
{
    if (MainWindowServices *f = VelmorForm())
        f->Parametros();
    if (m_pessoa <= 0) {
        ShowMessage(QStringLiteral("Escolha uma pessoa antes!"));
        return;
    }
    m_tipo = 0;
    m_veiculo = 0;
    m_padrao.clear();
    m_min = m_max = 0;
    CadastroFrame::Incluir();
    setTextoEditor(QStringLiteral("AUXDS_TIPO_CODIGO_DPT"), QString());
    setTextoEditor(QStringLiteral("AUXCD_PLACA_VEI"), QStringLiteral("s/veic."));
}

bool TCadDispositivos::preencherNovo(QVariantMap &l)
{
    const QDateTime agora = QDateTime::currentDateTime();
    l.insert(kCodigo, QStringLiteral("0"));
    l.insert(QStringLiteral("IC_ATUAL_DIST_DSP"), QStringLiteral("N"));
    l.insert(QStringLiteral("IC_RECUSADO_DSP"), QStringLiteral("N"));
    l.insert(QStringLiteral("IC_ULT_SENTIDO_VAGA_DSP"), QStringLiteral("A"));
    l.insert(QStringLiteral("ID_CODIGO_EQP_DSP"), 0);
    l.insert(QStringLiteral("TS_CTRL_VAGA_DSP"), agora);
    l.insert(QStringLiteral("TS_ULTIMO_ACESSO_DSP"), agora);
    l.insert(QStringLiteral("ID_CODIGO_PES_DSP"), m_pessoa);
    l.insert(QStringLiteral("ID_CODIGO_DPT_DSP"), 0);
    l.insert(QStringLiteral("ID_CODIGO_VEI_DSP"), 0);
    return true;
}

void TCadDispositivos::Alterar()
{
    if (MainWindowServices *f = VelmorForm())
        f->Parametros();
    if (linhas() == 0 || linhaAtual() < 0) {
        ShowMessage(QStringLiteral("Não existe Registros para serem alterados"));
        return;
    }
    const QVariantMap l = linhaCorrente();
    m_tipo = l.value(QStringLiteral("ID_CODIGO_DPT_DSP")).toInt();
    m_veiculo = l.value(QStringLiteral("ID_CODIGO_VEI_DSP")).toInt();
    CadastroFrame::Alterar();
    lerTipo(m_tipo);
}

void TCadDispositivos::Confirma()
{
    if (!pendente()) {
        ShowMessage(QStringLiteral("Não existe Registros em modo Edição"));
        return;
    }
    if (m_tipo <= 0) {
        ShowMessage(QStringLiteral("Escolha um tipo de Dispositivo Antes!"));
        return;
    }
    CadastroFrame::Confirma();
    if (!pendente() && editando())
        modoNavegacao();
}

bool TCadDispositivos::conferir(const QVariantMap &l)
{
    QString codigo = RegistroTabela::texto(l.value(kCodigo));
    if (!validar(codigo, m_tipo, l.value(kId)))
        return false;
    setTextoEditor(kCodigo, codigo);
    return true;
}

void TCadDispositivos::antesDeGravar(QVariantMap &l)
{
    QString codigo = RegistroTabela::texto(l.value(kCodigo));
    if (codigo.trimmed().isEmpty())
        codigo = QStringLiteral("0");
    codigo.remove(QLatin1Char(' '));
    if (m_tipo == 10)
        codigo = codigo.toUpper();
    if (m_padrao.trimmed().toUpper() == QLatin1String("ZERO"))
        codigo = QStringLiteral("0");
    l.insert(kCodigo, codigo);
    l.insert(QStringLiteral("IC_ATUAL_DIST_DSP"), QStringLiteral("N"));
    if (RegistroTabela::texto(l.value(QStringLiteral("ID_CODIGO_VEI_DSP"))).isEmpty())
        l.insert(QStringLiteral("ID_CODIGO_VEI_DSP"), 0);
    // Shown values are not columns of the table.
    for (const char *c : {"AUXCODIGO", "AUXDS_TIPO_CODIGO_DPT", "AUXDS_PADRAO", "AUXCD_PLACA_VEI"})
        l.remove(QString::fromLatin1(c));
}

void TCadDispositivos::aposGravar(qlonglong, bool)
{
    carregarDispositivos();
    m_log->clear();
    if (avisarSemParAceito())
        return;
    if (AskYesNo(QStringLiteral("Deseja atualizar agora?")))
        enviarSolicitacao();
}

bool TCadDispositivos::avisarSemParAceito()
{
    // The distribution gives a credential only to equipment whose type accepts the
    // credential's type; without such a pair the operator would wait for nothing.
    SqlQuery q(conexao());
    if (!q.exec(QStringLiteral(
                    "SELECT EQP.DS_EQUIPAMENTO_EQP, EQT.DS_TIPO_EQUIPAMENTO_EQT, "
                    "(SELECT DS_TIPO_CODIGO_DPT FROM DISPOSITIVO_TIPOS WHERE ID_CODIGO_DPT = ?), "
                    "EXISTS (SELECT 1 FROM EQUIPAMENTO_DISPOSITIVO_TIPOS EDT WHERE EDT.ID_CODIGO_EQT_EDT = "
                    "EQT.ID_CODIGO_EQT AND EDT.ID_CODIGO_DPT_EDT = ?) "
                    "FROM PESSOA PES "
                    "JOIN EQUIPAMENTO_ROTAS EQR ON EQR.ID_CODIGO_ROT_EQR = PES.ID_CODIGO_ROT_PES "
                    "AND EQR.CD_STATUS_EQR = \"ATIVO\" "
                    "JOIN EQUIPAMENTOS EQP ON EQP.ID_CODIGO_EQP = EQR.ID_CODIGO_EQP_EQR AND EQP.CD_STATUS_EQP = \"ATIVO\" "
                    "AND UPPER(EQP.IC_HABILITADO_EQP) = \"TRUE\" "
                    "JOIN EQUIPAMENTO_TIPOS EQT ON EQT.ID_CODIGO_EQT = EQP.ID_CODIGO_EQT_EQP "
                    "WHERE PES.ID_CODIGO_PES = ? ORDER BY EQP.DS_EQUIPAMENTO_EQP"),
                {m_tipo, m_tipo, m_pessoa}))
        return false;
    QStringList faltas;
    QString tipo;
    bool algumAceita = false;
    while (q.next()) {
        tipo = q.text(2);
        if (q.text(3) == QLatin1String("1"))
            algumAceita = true;
        else
            faltas << q.text(0) + QStringLiteral(": falta o par ") + q.text(1) + QStringLiteral(" x ") + tipo;
    }
    if (algumAceita || faltas.isEmpty())
        return false;
    if (!AskYesNo(QStringLiteral("Nenhum equipamento da rota desta pessoa aceita o tipo de dispositivo ") + tipo
                  + QStringLiteral(", que foi gravado mas não será distribuído:\r") + faltas.join(QLatin1Char('\r'))
                  + QStringLiteral("\r\rAbrir o cadastro Tipo de Equipamento X Tipo Dispositivo?")))
        return false;
    if (MainWindowServices *f = VelmorForm())
        f->abrirJanela(39);
    return true;
}

void TCadDispositivos::Cancelar()
{
    CadastroFrame::Cancelar();
    if (QLineEdit *e = edtCodigo())
        e->setEnabled(true);
    m_btnTipo->setEnabled(true);
    if (m_pessoa > 0)
        carregarDispositivos();
}

void TCadDispositivos::Excluir()
{
    if (m_pessoa <= 0) {
        ShowMessage(QStringLiteral("Não existe pessoas selecionadas."));
        return;
    }
    if (linhas() == 0 || linhaAtual() < 0) {
        ShowMessage(QStringLiteral("Não existe registros para serem excluídos."));
        return;
    }
    if (!AskYesNo(QStringLiteral("Você tem certeza que deseja excluir o registro?")))
        return;
    if (!excluirTransacao(linhaCorrente().value(kId)))
        return;
    carregarDispositivos();
    if (verificaOnLine())
        enviarSolicitacao();
}

bool TCadDispositivos::excluirTransacao(const QVariant &id)
{
    // The distribution rows close with the credential or not at all.
    const QSqlDatabase db = conexao();
    Db::begin(db);
    SqlQuery q(db);
    const QString dist = QStringLiteral("UPDATE DISTRIBUICAO_DISP_EQUIP SET CD_STATUS_DDE = \"INATIVO\", IC_EXCLUSAO_DDE = "
                                        "\"C\", IC_INCLUSAO_DDE = \"C\" WHERE ID_CODIGO_DSP_DDE = ? AND CD_STATUS_DDE = "
                                        "\"ATIVO\"");
    if (!q.exec(dist, {id})) {
        Db::rollback(db);
        ShowMessage(QStringLiteral("Erro Sql\r") + dist);
        return false;
    }
    const QString disp = QStringLiteral("UPDATE DISPOSITIVOS SET CD_STATUS_DSP = \"INATIVO\", IC_ATUAL_DIST_DSP = \"N\", "
                                        "CD_USU_ULT_ATU_DSP = ?, TS_ULT_ATU_DSP = ? WHERE ID_CODIGO_DSP = ?");
    if (!q.exec(disp, {VelmorMain::auxUsuario, QDateTime::currentDateTime(), id}) || !Db::commit(db)) {
        Db::rollback(db);
        ShowMessage(QStringLiteral("Erro Sql\r") + disp);
        return false;
    }
    return true;
}

// ---- Consult -----------------------------------------------------------------------

void TCadDispositivos::Consultar()
{
    if (MainWindowServices *f = VelmorForm())
        f->Parametros();
    CadastroFrame::Consultar();
}

void TCadDispositivos::Limpar()
{
    m_filtroUnidade.clear();
    m_cNome->clear();
    m_cId->clear();
    m_cCodigo->clear();
}

void TCadDispositivos::Executar()
{
    const QString codigo = m_cCodigo->text().trimmed();
    MainWindowServices *f = VelmorForm();
    if (codigo.isEmpty()) {
        consultarPessoas(f ? f->auxPessoa_Dispositivo : QString());
        return;
    }
    const QString sql = QStringLiteral("SELECT ID_CODIGO_DSP, ID_CODIGO_PES_DSP FROM DISPOSITIVOS WHERE CD_DISPOSITIVO_DSP = "
                                       "? AND CD_STATUS_DSP = \"ATIVO\"");
    SqlQuery q(conexao());
    if (!q.exec(sql, {codigo})) {
        ShowMessage(QStringLiteral("Erro Sql") + sql);
        return;
    }
    if (!q.next()) {
        ShowMessage(QStringLiteral("Não existe dispositivos cadastrados com o código : ") + codigo);
        return;
    }
    m_cNome->clear();
    m_cId->clear();
    m_filtroUnidade.clear();
    const QString pessoa = q.text(1);
    if (f)
        f->auxDispositivo_Pessoa = q.text(0);
    // The person is used for this consult only; later consults are not limited to it.
    consultarPessoas(pessoa);
}

// ---- Converter ---------------------------------------------------------------------

void TCadDispositivos::saidaHexa()
{
    const QString t = m_hexa->text();
    if (t.isEmpty())
        return;
    if (t.size() <= 5)
        m_hexa->setText(TamCampo(t, QStringLiteral("NUMBER"), 6));
    else if (t.size() >= 7)
        m_hexa->setText(TamCampo(t, QStringLiteral("NUMBER"), 8));
}

void TCadDispositivos::calcular()
{
    const int cheios = int(!m_hexa->text().isEmpty()) + int(!m_wiegand->text().isEmpty()) + int(!m_decimal->text().isEmpty());
    if (cheios != 1) {
        ShowMessage(QStringLiteral("Informar apenas 1 código para cálculo!"));
        return;
    }
    if (!m_hexa->text().isEmpty()) {
        saidaHexa();
        m_wiegand->setText(Hex2Wieg(m_hexa->text()));
        m_decimal->setText(QString::number(H2INT64(m_hexa->text())));
    } else if (!m_wiegand->text().isEmpty()) {
        m_hexa->setText(TamCampo(Wieg2Hex(SoNumero(m_wiegand->text())), QStringLiteral("NUMBER"), 6));
        m_decimal->setText(QString::number(H2INT64(m_hexa->text())));
    } else {
        m_hexa->setText(Int64ToHex(SoNumero(m_decimal->text()).toLongLong(), 6).toUpper());
        m_wiegand->setText(Hex2Wieg(m_hexa->text()));
    }
}

void TCadDispositivos::converterCodigo(const QString &campo)
{
    m_hexa->clear();
    m_wiegand->clear();
    m_decimal->clear();
    const QString codigo = edtCodigo() ? edtCodigo()->text() : QString();
    QLineEdit *alvo = campo == QLatin1String("Hexa") ? m_hexa : campo == QLatin1String("Wiegand") ? m_wiegand : m_decimal;
    alvo->setText(campo == QLatin1String("Hexa") ? codigo.toUpper() : codigo);
    if (!codigo.isEmpty())
        calcular();
}

// ---- Desk reader -------------------------------------------------------------------

void TCadDispositivos::lerMesa()
{
    m_btnLeitor->setEnabled(false);
    m_leitura->iniciar();
}

void TCadDispositivos::receberCodigo(const QString &codigo, int tipoLeitor)
{
    setTextoEditor(kCodigo, codigo);
    // The type whose Guarita code is the reader's kind, when exactly one is.
    SqlQuery q(conexao());
    int tipo = 0;
    QString ds;
    if (q.exec(QStringLiteral("SELECT ID_CODIGO_DPT, DS_TIPO_CODIGO_DPT FROM DISPOSITIVO_TIPOS WHERE CD_CTRL_GUARITA_DPT = ?"),
               {QString::number(tipoLeitor)})
        && q.countRows() == 1 && q.next()) {
        tipo = q.value(0).toInt();
        ds = q.text(1);
    }
    if (pendente()) {
        m_tipo = tipo;
        lerTipo(tipo);
    }
    setTextoEditor(QStringLiteral("AUXDS_TIPO_CODIGO_DPT"), ds);
}

// ---- Automatic faces ---------------------------------------------------------------

namespace {
const QString kMimeConversor = QStringLiteral("application/x-velmor-conversor");
}

QMimeData *TCadDispositivos::arrasteConversor(const QLineEdit *campo)
{
    auto *m = new QMimeData;
    m->setData(kMimeConversor, campo->text().toUtf8());
    return m;
}

bool TCadDispositivos::eventFilter(QObject *o, QEvent *e)
{
    // A converter field is dragged whole (its text, not a selection).
    if (auto *campo = qobject_cast<QLineEdit *>(o); campo && (campo == m_hexa || campo == m_wiegand || campo == m_decimal)) {
        if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
            m_arrasteInicio = static_cast<QMouseEvent *>(e)->position().toPoint();
        } else if (e->type() == QEvent::MouseMove) {
            const auto *me = static_cast<QMouseEvent *>(e);
            if ((me->buttons() & Qt::LeftButton) && !campo->text().isEmpty()
                && (me->position().toPoint() - m_arrasteInicio).manhattanLength() >= QApplication::startDragDistance()) {
                auto *arraste = new QDrag(campo);
                arraste->setMimeData(arrasteConversor(campo));
                arraste->exec(Qt::CopyAction);
                return true;
            }
        }
    }
    // Dropped on the code field (or the consult's code field) it replaces what is there.
    if (o == m_cCodigo || o == edtCodigo()) {
        if (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove || e->type() == QEvent::Drop) {
            auto *de = static_cast<QDropEvent *>(e);
            if (!de->mimeData() || !de->mimeData()->hasFormat(kMimeConversor))
                return CadastroFrame::eventFilter(o, e);
            de->setDropAction(Qt::CopyAction);
            de->accept();
            if (e->type() == QEvent::Drop) {
                auto *alvo = static_cast<QLineEdit *>(o);
                alvo->setText(QString::fromUtf8(de->mimeData()->data(kMimeConversor)));
                // As if typed: the code is checked when the operator leaves the field.
                alvo->setModified(true);
            }
            return true;
        }
    }
    if (e->type() == QEvent::MouseButtonDblClick && o->objectName() == QLatin1String("imgInfoDispositivo"))
        alternarFaceAutomatica();
    return CadastroFrame::eventFilter(o, e);
}

void TCadDispositivos::alternarFaceAutomatica()
{
    m_faceAuto = !m_faceAuto;
    ShowMessage(m_faceAuto ? QStringLiteral("Criação automática de Faces ligado!")
                           : QStringLiteral("Criação automática de Faces desligado!"));
}

void TCadDispositivos::criarFaceAutomatica()
{
    const QString pasta = dbFolder(parametro(QStringLiteral("DS_DIR_FOTOS_PES_PAR")));
    if (!QFile::exists(pasta + QString::number(m_pessoa) + QStringLiteral(".jpg")))
        return;
    const QString sqlTem = QStringLiteral("SELECT ID_CODIGO_DSP FROM DISPOSITIVOS WHERE ID_CODIGO_PES_DSP = ? AND "
                                          "ID_CODIGO_DPT_DSP = 2 AND CD_STATUS_DSP = \"ATIVO\"");
    SqlQuery q(conexao());
    if (!q.exec(sqlTem, {m_pessoa})) {
        ShowMessage(QStringLiteral("Erro Sql") + sqlTem);
        return;
    }
    if (q.next())
        return;
    // Written "N": waiting for distribution, so that the monitor takes it to the terminals.
    const QDateTime agora = QDateTime::currentDateTime();
    const QString sql = QStringLiteral(
        "INSERT INTO DISPOSITIVOS (ID_CODIGO_PES_DSP, ID_CODIGO_DPT_DSP, ID_CODIGO_VEI_DSP, CD_DISPOSITIVO_DSP, "
        "CD_STATUS_DSP, IC_ATUAL_DIST_DSP, TS_ATUAL_DIST_DSP, IC_ULT_SENTIDO_VAGA_DSP, IC_ULT_SENTIDO_DSP, IC_RECUSADO_DSP, "
        "ID_CODIGO_EQP_DSP, TS_CTRL_VAGA_DSP, TS_ULTIMO_ACESSO_DSP, TS_CADASTRO_DSP, TS_ULT_ATU_DSP, CD_USU_CAD_DSP, "
        "CD_USU_ULT_ATU_DSP) VALUES (?, 2, 0, \"0\", \"ATIVO\", \"N\", ?, \"A\", \"N\", \"N\", 0, ?, ?, ?, ?, 0, 0)");
    if (!q.exec(sql, {m_pessoa, agora, agora, agora, agora, agora}))
        ShowMessage(QStringLiteral("Erro Sql") + sql);
}

// ---- Fingerprints ------------------------------------------------------------------

TCadBioDigitais *TCadDispositivos::abrirDigital(const QString &escolha)
{
    if (m_pessoa <= 0) {
        ShowMessage(QStringLiteral("Não existe nenhuma Pessoa Selecionada!"));
        return nullptr;
    }
    if (escolha != QLatin1String("ID Bio") && escolha != QLatin1String("Hikvision")) {
        ShowMessage(QStringLiteral("Escolha uma biometria antes!"));
        return nullptr;
    }
    if (m_bio)
        return m_bio;
    const QString nome = m_linhasPessoas.value(m_pessoas->currentRow()).value(QStringLiteral("NM_PESSOA_PES")).toString();
    m_bio = new TCadBioDigitais(escolha == QLatin1String("ID Bio") ? TCadBioDigitais::Marca::ControlId
                                                                   : TCadBioDigitais::Marca::Hikvision,
                                m_pessoa, nome, this);
    connect(m_bio, &TCadBioDigitais::devolver, this, [this](bool atualiza, const QString &programa) {
        m_bioAtualiza = atualiza;
        m_bioPrograma = programa;
        m_tmDevolucao->start();
    });
    m_bio->open();
    return m_bio;
}

void TCadDispositivos::devolucaoDigital()
{
    if (m_bio) {
        m_bio->hide();
        m_bio->deleteLater();
    }
    const int tipo = m_bioPrograma == QLatin1String("CAD_BIO_CTRLID") ? 5 : 14;
    if (m_bioAtualiza) {
        const QString sql = QStringLiteral("SELECT ID_CODIGO_DSP FROM DISPOSITIVOS WHERE ID_CODIGO_PES_DSP = ? AND "
                                           "ID_CODIGO_DPT_DSP = ? AND CD_STATUS_DSP = \"ATIVO\"");
        SqlQuery q(conexao());
        if (!q.exec(sql, {m_pessoa, tipo})) {
            ShowMessage(QStringLiteral("Erro Sql\r") + sql);
            return;
        }
        if (q.countRows() == 1 && q.next()) {
            const QVariant id = q.value(0);
            const QString up = QStringLiteral("UPDATE DISPOSITIVOS SET IC_ATUAL_DIST_DSP = \"N\", TS_ATUAL_DIST_DSP = NULL "
                                              "WHERE ID_CODIGO_DSP = ?");
            if (!q.exec(up, {id})) {
                ShowMessage(QStringLiteral("Erro Sql\r") + up);
                return;
            }
            enviarSolicitacao();
        }
    }
    m_bioAtualiza = false;
    if (QWidget *w = window())
        w->raise();
}

// ---- Distribution ------------------------------------------------------------------

void TCadDispositivos::indicador(bool on, const QString &motivo)
{
    m_esperando = on;
    if (!motivo.isEmpty())
        m_lbEspera->setText(QStringLiteral("Aguarde... ") + motivo);
    m_lbEspera->setVisible(on);
}

void TCadDispositivos::registrar(const QString &linha) { acrescentarLinhaDobrada(m_log, linha); }

void TCadDispositivos::enviarSolicitacao()
{
    if (!m_monitor->verde()) {
        ShowMessage(QStringLiteral("Servidor para atualização automática desativado"));
        return;
    }
    if (!m_monitor->conectado())
        return;
    indicador(true, QStringLiteral("enviando a solicitação ao monitor"));
    QTimer::singleShot(m_tempos.antesDoEnvio, this, [this] {
        // The person's Base64 copy is made again from the photo by whoever needs it next.
        QFile::remove(dbFolder(parametro(QStringLiteral("DS_DIR_FOTOS_PES_PAR"))) + QStringLiteral("Base64/")
                      + QString::number(m_pessoa) + QStringLiteral(".b64"));
        if (!m_monitor->enviar(Json_0003(VelmorMain::auxEstacao, QStringLiteral("caddsp")))) {
            indicador(false);
            ShowMessage(QStringLiteral("Não foi possível enviar o aviso de Atualização de Dispositivo"));
            return;
        }
        indicador(true, QStringLiteral("aguardando a resposta do monitor"));
        m_tmResposta->start(m_tempos.semResposta);
    });
}

void TCadDispositivos::mensagemBus(const QString &codigo, const QString &texto)
{
    const CamposJson c(texto);
    if (codigo == QLatin1String("0025") || codigo == QLatin1String("0035")) {
        const QString disp = c.valor(QStringLiteral("dispositivo"));
        bool aceito = false;
        if (disp != QLatin1String("0") && !disp.isEmpty()
            && AskYesNo(QStringLiteral("Recebida uma solicitação de gravação de Controle Remoto, confirma?"))) {
            aceito = true;
            if (pendente())
                setTextoEditor(kCodigo, disp);
        }
        if (codigo == QLatin1String("0025")) {
            // A receiver's code is hexadecimal: stored in its Wiegand form.
            if (aceito && pendente())
                setTextoEditor(kCodigo, Hex2Wieg(disp));
        } else {
            m_log->clear();
            registrar(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) +
                      QStringLiteral(" Dispositivo : ") + disp);
        }
        return;
    }
    if (codigo == QLatin1String("0099")) {
        if (c.valor(QStringLiteral("dados")) != QLatin1String("caddsp"))
            return;
        m_tmResposta->stop();
        if (!pendente())
            carregarDispositivos();
        registrar(QStringLiteral("Atualização Iniciada!"));
        iniciarEspera(true);
    } else if (codigo == QLatin1String("0050")) {
        m_tmResposta->stop();
        indicador(false);
        m_tmEspera->stop();
        ShowMessage(QStringLiteral("Atualização não realizada!\rVerifique se o Módulo Guarita esta ativo no SERVIDOR!"));
    } else if (codigo == QLatin1String("0003B")) {
        registrar(QStringLiteral("Execução 0003B"));
        indicador(true, QStringLiteral("distribuição em andamento no monitor"));
        m_tmResposta->start(m_tempos.execucao);
    } else if (codigo == QLatin1String("0003A")) {
        registrar(QStringLiteral("Atualização Realizada"));
        indicador(false);
        m_tmResposta->stop();
        if (!pendente())
            carregarDispositivos();
    }
}

void TCadDispositivos::iniciarEspera(bool zerar)
{
    // Every wait reads up to its own limit: the count starts again with it.
    if (zerar)
        m_leituras = 0;
    m_tmEspera->start();
}

void TCadDispositivos::tickEspera()
{
    recarregarPendentes(true);
    m_tmPendentes->stop();
    ++m_leituras;
    const int n = m_pendentes->rowCount();
    if (n > 0 && m_leituras <= m_tempos.maxLeituras) {
        indicador(true, QStringLiteral("%1 equipamento(s) ainda não atualizado(s)").arg(n));
        return;
    }
    m_tmPendentes->start();
    m_tmEspera->stop();
    if (m_leituras > 1) {
        indicador(false);
        m_abas->setCurrentIndex(0);
        if (!pendente())
            carregarDispositivos();
        if (faceRecusada())
            ShowMessage(QStringLiteral("Foto rejeitada, faça uma nova foto e tente novamente!"));
        if (n > 0)
            ShowMessage(QStringLiteral("Existe(m) %1 equipamento(s) não atualizados!").arg(n) + QStringLiteral("\r")
                        + QStringLiteral("Verifique se estão conectados na rede e tente novamente."));
        recarregarPendentes(false);
    }
}

bool TCadDispositivos::faceRecusada()
{
    const QString sql = QStringLiteral("SELECT IC_RECUSADO_DSP FROM DISPOSITIVOS WHERE ID_CODIGO_PES_DSP = ? AND "
                                       "ID_CODIGO_DPT_DSP = 2 AND CD_STATUS_DSP = \"ATIVO\" ORDER BY ID_CODIGO_DSP");
    SqlQuery q(conexao());
    if (!q.exec(sql, {m_pessoa})) {
        ShowMessage(QStringLiteral("Erro Sql\r") + sql);
        return true;
    }
    return q.next() && q.text(0) == QLatin1String("S");
}

void TCadDispositivos::recarregarPendentes(bool online)
{
    m_tmPendentes->stop();
    m_pendentes->setRowCount(0);
    if (m_pessoa > 0) {
        QString sql = QStringLiteral(
            "SELECT CASE WHEN D.ID_CODIGO_DPT_DSP = 4 THEN '*******' ELSE D.CD_DISPOSITIVO_DSP END, T.DS_TIPO_CODIGO_DPT, "
            "E.DS_EQUIPAMENTO_EQP, E.CD_IP_EQP FROM DISTRIBUICAO_DISP_EQUIP X "
            "JOIN DISPOSITIVOS D ON D.ID_CODIGO_DSP = X.ID_CODIGO_DSP_DDE AND D.CD_STATUS_DSP = \"ATIVO\" "
            "JOIN DISPOSITIVO_TIPOS T ON T.ID_CODIGO_DPT = D.ID_CODIGO_DPT_DSP AND T.CD_STATUS_DPT = \"ATIVO\" "
            "JOIN EQUIPAMENTOS E ON E.ID_CODIGO_EQP = X.ID_CODIGO_EQP_DDE AND E.CD_STATUS_EQP = \"ATIVO\" AND "
            "E.IC_HABILITADO_EQP = \"True\" "
            "JOIN PESSOA P ON P.ID_CODIGO_PES = D.ID_CODIGO_PES_DSP AND P.CD_STATUS_PES = \"ATIVO\" "
            "WHERE X.CD_STATUS_DDE = \"ATIVO\" AND D.ID_CODIGO_PES_DSP = ?");
        if (online) {
            // Equipment the on-line panel shows off line (neither green nor still probed).
            QStringList fora;
            for (int i = 1; i <= VelmorMain::auxMainCountEqpto; ++i) {
                const int cor = VelmorMain::auxOnLine_CD_COLOR_EQP.value(i).toInt();
                const qlonglong id = VelmorMain::auxOnLine_ID_CODIGO_EQP.value(i).toLongLong();
                if (cor != kVerde && cor != kAzul && id > 0)
                    fora << QString::number(id);
            }
            if (!fora.isEmpty())
                sql += QStringLiteral(" AND X.ID_CODIGO_EQP_DDE NOT IN (") + fora.join(QLatin1Char(',')) + QStringLiteral(")");
        }
        sql += QStringLiteral(" ORDER BY X.ID_CODIGO_DDE");
        SqlQuery q(conexao());
        if (!q.exec(sql, {m_pessoa})) {
            ShowMessage(QStringLiteral("Erro Sql\r") + sql);
        } else {
            while (q.next()) {
                const int r = m_pendentes->rowCount();
                m_pendentes->insertRow(r);
                for (int c = 0; c < 3; ++c)
                    m_pendentes->setItem(r, c, new QTableWidgetItem(q.text(c)));
            }
        }
    }
    m_pendVerde = m_pendentes->rowCount() == 0;
    lampada(m_lampPend, m_pendVerde ? "lime" : "red");
    m_tmPendentes->start();
}

bool TCadDispositivos::verificaOnLine()
{
    QString linhas;
    int azuis = 0, foraDaRede = 0;
    const int n = VelmorMain::auxMainCountEqpto;
    for (int i = 1; i <= n; ++i) {
        const int cor = VelmorMain::auxOnLine_CD_COLOR_EQP.value(i).toInt();
        if (cor == kVerde)
            continue;
        ++foraDaRede;
        if (cor == kAzul)
            ++azuis;
        linhas += VelmorMain::auxOnLine_DS_EQUIPAMENTO_EQP.value(i) + QStringLiteral(" - ")
                  + VelmorMain::auxOnLine_CD_IP_EQP.value(i) + QStringLiteral("\r");
    }
    if (azuis > 0) {
        ShowMessage(QStringLiteral("O sistema se configurando aguarde alguns segundos e tente novamente!"));
        return false;
    }
    if (n <= 0 || foraDaRede == n) {
        ShowMessage(QStringLiteral("Todos os Equipamentos estão fora da rede, atualização não realizada, tente mais tarde!"));
        return false;
    }
    if (foraDaRede > 0)
        ShowMessage(QStringLiteral("O(s) equipamento(s) \r\r") + linhas + QStringLiteral("\r")
                    + QStringLiteral("não estão conectados a rede, portanto não serão atualizados!"));
    return true;
}

void TCadDispositivos::Atualizar()
{
    if (m_esperando) {
        ShowMessage(QStringLiteral("Existe uma atualização em andamento Aguarde!"));
        return;
    }
    if (verificaOnLine() && AskYesNo(QStringLiteral("Deseja atualizar agora?")))
        enviarSolicitacao();
}

void TCadDispositivos::LiberarAtualizacao()
{
    if (m_esperando) {
        ShowMessage(QStringLiteral("Aguarde! Atualização em andamento."));
        return;
    }
    if (!verificaOnLine())
        return;
    m_log->clear();
    m_leituras = 0;
    liberarDispositivo();
}

bool TCadDispositivos::liberarDispositivo()
{
    if (linhas() == 0 || linhaAtual() < 0) {
        ShowMessage(QStringLiteral("Não existe Registros para serem Atualizados"));
        return false;
    }
    const QVariantMap l = linhaCorrente();
    if (!AskYesNo(QStringLiteral("Confirma a liberação deste dispositivo ")
                  + RegistroTabela::texto(l.value(QStringLiteral("AUXDS_TIPO_CODIGO_DPT"))) + QStringLiteral(" para atualização?")))
        return false;
    const QVariant id = l.value(kId);
    const QDateTime agora = QDateTime::currentDateTime();
    const QSqlDatabase db = conexao();
    Db::begin(db);
    SqlQuery q(db);
    const QString ler = QStringLiteral("SELECT IC_ATUAL_DIST_DSP FROM DISPOSITIVOS WHERE ID_CODIGO_DSP = ?");
    const QString dist = QStringLiteral(
        "UPDATE DISTRIBUICAO_DISP_EQUIP SET IC_EXCLUSAO_DDE = \"C\", IC_INCLUSAO_DDE = \"C\", TS_EXCLUSAO_DDE = ?, "
        "TS_INCLUSAO_DDE = ?, CD_STATUS_DDE = \"INATIVO\" WHERE ID_CODIGO_DSP_DDE = ? AND CD_STATUS_DDE = \"ATIVO\"");
    const QString disp = QStringLiteral("UPDATE DISPOSITIVOS SET IC_ATUAL_DIST_DSP = \"N\", IC_RECUSADO_DSP = \"N\", "
                                        "CD_USU_ULT_ATU_DSP = ?, TS_ULT_ATU_DSP = ? WHERE ID_CODIGO_DSP = ?");
    bool ok = q.exec(ler, {id}) && q.next();
    const bool distribuido = ok && q.text(0) == QLatin1String("S");
    if (ok && !q.exec(dist, {agora, agora, id})) {
        ShowMessage(QStringLiteral("Erro Sql\r") + dist);
        ok = false;
    }
    if (ok && distribuido && !q.exec(disp, {VelmorMain::auxUsuario, agora, id}))
        ok = false;
    if (!ok || !Db::commit(db)) {
        Db::rollback(db);
        ShowMessage(QStringLiteral("Registro bloqueado, tente novamente!"));
        carregarDispositivos();
        return false;
    }
    auto enviar = [this] {
        if (!m_monitor->verde()) {
            ShowMessage(QStringLiteral("A liberação será realizada mais tarde, porém o Servidor Monitor esta desconectado!"));
            return;
        }
        enviarSolicitacao();
        m_abas->setCurrentIndex(1);
        iniciarEspera(true);
    };
    if (m_monitor->verde())
        enviar();
    else
        QTimer::singleShot(m_tempos.liberar, this, enviar);
    return true;
}

void TCadDispositivos::aoFechar()
{
    m_tmEspera->stop();
    m_tmPendentes->stop();
    m_tmResposta->stop();
    m_monitor->parar();
}

VELMOR_REGISTRAR_JANELA(15, TCadDispositivos)

} // namespace velmor
