#include "TUtil_F_Botoeira_Virtual.h"

#include "BancoPrograma.h"
#include "Db.h"
#include "FilaLampada.h"
#include "JanelaRegistro.h"
#include "Json.h"
#include "LigacaoMonitor.h"
#include "ListVal.h"
#include "Mensagem.h"
#include "VelmorMain.h"

#include <QCheckBox>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHostInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkInterface>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmor {

namespace {
const QString kQuebra = QStringLiteral("\n");

void pintarLampada(QFrame *f, const char *cor)
{
    f->setProperty("cor", QString::fromLatin1(cor));
    f->setStyleSheet(QStringLiteral("background:%1;").arg(QLatin1String(cor)));
}

// A load of the panel: a failure shows the statement and leaves that part empty.
bool lerLista(SqlQuery &q, const QString &sql)
{
    if (q.exec(sql))
        return true;
    ShowMessage(QStringLiteral("Erro Sql") + kQuebra + sql);
    return false;
}

// The default route of /proc/net/route (destination 0), empty when there is none.
bool temGateway()
{
    QFile f(QStringLiteral("/proc/net/route"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &l : f.readAll().split('\n')) {
        const QList<QByteArray> c = l.simplified().split(' ');
        if (c.size() > 2 && c.at(1) == "00000000" && c.at(2) != "00000000")
            return true;
    }
    return false;
}
} // namespace

TUtil_F_Botoeira_Virtual::Tempos &TUtil_F_Botoeira_Virtual::temposPadrao()
{
    static Tempos t;
    return t;
}

TUtil_F_Botoeira_Virtual::TUtil_F_Botoeira_Virtual(QWidget *parent)
    : CadastroFrame(43, QStringLiteral("btnBotoaVirtual"), QStringLiteral("Botoeira Virtual"), parent),
      m_tempos(temposPadrao())
{
    setObjectName(QStringLiteral("TUtil_F_Botoeira_Virtual"));
    m_monitor = new LigacaoMonitor(this, QStringLiteral("btnBotoaVirtual"), m_tempos.religar);
    m_fila = new FilaLampada(this, QStringLiteral("btnBotoaVirtual"), QStringLiteral("Thread"));
    m_fila->fila().setHandler([this](const THttpDadosPtr &t) {
        const QString codigo = Pega_Execucao(QString(), t->fParametro, QStringLiteral("json"));
        if (codigo == QLatin1String("0042"))
            pingar(Pega_Execucao(QString(), t->fParametro, QStringLiteral("tag")).toInt());
        else if (codigo == QLatin1String("0043") && !m_monitor->enviar(t->fParametro))
            ShowMessage(QStringLiteral("Erro ao enviar Informações da Foto"));
    });

    auto *h = new QHBoxLayout;
    auto *esq = new QVBoxLayout;
    auto *lamp = new QHBoxLayout;
    lamp->addWidget(m_fila->lampada());
    lamp->addWidget(m_fila->rotulo());
    lamp->addWidget(m_monitor->lampada());
    lamp->addWidget(m_monitor->rotulo());
    lamp->addStretch();
    esq->addLayout(lamp);
    m_areaBotoes = new QWidget(this);
    m_areaBotoes->setMinimumSize(500, 260);
    esq->addWidget(m_areaBotoes, 1);
    h->addLayout(esq, 2);
    auto *dir = new QVBoxLayout;
    dir->addWidget(new QLabel(QStringLiteral("Equipamentos - ON Line"), this));
    m_areaEqp = new QWidget(this);
    m_areaEqp->setMinimumSize(250, 200);
    dir->addWidget(m_areaEqp, 1);
    auto *monta = new QPushButton(QStringLiteral("Monta Eqpto"), this);
    connect(monta, &QPushButton::clicked, this, &TUtil_F_Botoeira_Virtual::montarEquipamentos);
    dir->addWidget(monta);
    m_ipServidor = new QLabel(QStringLiteral("IP Servidor : "), this);
    dir->addWidget(m_ipServidor);
    dir->addWidget(new QLabel(QStringLiteral("IPs Locais : "), this));
    m_ips = new QPlainTextEdit(this);
    m_ips->setReadOnly(true);
    dir->addWidget(m_ips);
    auto *ajuda = new QPushButton(QStringLiteral("?"), this);
    connect(ajuda, &QPushButton::clicked, this, [] {
        ShowMessage(QStringLiteral("Equipamentos integrados") + kQuebra + QStringLiteral("1-Facial Control ID") + kQuebra
                    + QStringLiteral("2-Facial Hikvision") + kQuebra + QStringLiteral("3-Facial Intelbras") + kQuebra
                    + QStringLiteral("4-Facial Nice"));
    });
    dir->addWidget(ajuda);
    h->addLayout(dir, 1);
    conteudo()->addLayout(h, 1);

    m_repique.setSingleShot(true);
    m_repique.setInterval(m_tempos.repique);
    connect(&m_repique, &QTimer::timeout, this, [this] {
        for (QPushButton *b : m_botoes)
            b->setEnabled(true);
    });
    m_validaPing.setInterval(m_tempos.validaPing);
    connect(&m_validaPing, &QTimer::timeout, this, [this] {
        for (QTimer *t : m_timersPing)
            t->start();
    });

    iniciar();
    montarBotoes();
    montarEquipamentos();
    m_monitor->iniciar();
    m_fila->fila().Abrir_Thread_Principal();
    m_validaPing.start();
}

TUtil_F_Botoeira_Virtual::~TUtil_F_Botoeira_Virtual() = default;

void TUtil_F_Botoeira_Virtual::aoFechar()
{
    m_validaPing.stop();
    for (QTimer *t : m_timersPing)
        t->stop();
    m_fila->fila().Fechar();
    m_monitor->parar();
}

void TUtil_F_Botoeira_Virtual::montarBotoes()
{
    qDeleteAll(m_botoes);
    m_botoes.clear();
    m_dadosBotoes.clear();
    SqlQuery q(bancoPrograma());
    const QString sql = QStringLiteral(
        "SELECT B.ID_CODIGO_EQP_BOT, B.DS_BOTOEIRA_BOT, B.NR_RELE_BOT, B.CD_CLIENT_HAB_BOT, E.ID_CODIGO_EQT_EQP, "
        "T.ID_CODIGO_CTL_EQT FROM BOTOEIRA B JOIN EQUIPAMENTOS E ON E.ID_CODIGO_EQP = B.ID_CODIGO_EQP_BOT "
        "JOIN EQUIPAMENTO_TIPOS T ON T.ID_CODIGO_EQT = E.ID_CODIGO_EQT_EQP WHERE B.CD_STATUS_BOT = 'ATIVO' AND "
        "E.CD_STATUS_EQP = 'ATIVO' AND T.CD_STATUS_EQT = 'ATIVO' AND T.TP_COMUNICAO_EQT IN ('IP', 'CAN')");
    if (!lerLista(q, sql))
        return;
    while (q.next()) {
        // Only the buttons this station may use: its number is in the row's list "1,2,".
        const QStringList estacoes = q.text(3).split(QLatin1Char(','), Qt::SkipEmptyParts);
        bool permitida = false;
        for (const QString &e : estacoes)
            permitida = permitida || e.trimmed() == VelmorMain::auxEstacao;
        if (!permitida)
            continue;
        const int k = int(m_botoes.size());
        auto *b = new QPushButton(q.text(1), m_areaBotoes);
        b->setObjectName(QStringLiteral("Botao%1").arg(k + 1, 2, 10, QLatin1Char('0')));
        b->setFont(QFont(QStringLiteral("Tahoma"), 10));
        b->setGeometry(QList<int>{5, 173, 336}.at(k % 3), 51 * (k - k % 3) / 3 + 3, 157, 50);
        b->show();
        connect(b, &QPushButton::clicked, this, [this, k] { pressionar(k); });
        m_botoes << b;
        m_dadosBotoes << Botao{q.text(0), q.text(4), q.text(5), q.text(2)};
    }
}

void TUtil_F_Botoeira_Virtual::pressionar(int k)
{
    const Botao &b = m_dadosBotoes.at(k);
    m_fila->fila().Adicionar(Json_0043(QStringLiteral("A"), QString::number(VelmorMain::auxUsuario), b.eqt, b.eqp, b.ctl,
                                       b.rele),
                             997, QStringLiteral("NULL"), QStringLiteral("NULL"), 3, false, k + 1, VelmorMain::auxEstacao);
    // A second press within the lock is impossible: every button waits.
    for (QPushButton *x : m_botoes)
        x->setEnabled(false);
    m_repique.start();
}

void TUtil_F_Botoeira_Virtual::montarEquipamentos()
{
    qDeleteAll(m_lampadasEqp);
    qDeleteAll(m_caixas);
    qDeleteAll(m_timersPing);
    m_lampadasEqp.clear();
    m_caixas.clear();
    m_timersPing.clear();
    m_ipsEqp.clear();
    SqlQuery q(bancoPrograma());
    const QString sql = QStringLiteral(
        "SELECT E.CD_IP_EQP, E.ID_CODIGO_EQP, E.DS_EQUIPAMENTO_EQP, E.CD_PORTA_EQP FROM EQUIPAMENTOS E JOIN "
        "EQUIPAMENTO_TIPOS T ON T.ID_CODIGO_EQT = E.ID_CODIGO_EQT_EQP WHERE E.IC_HABILITADO_EQP = 'True' AND "
        "E.CD_STATUS_EQP = 'ATIVO' AND T.CD_STATUS_EQT = 'ATIVO' AND T.TP_COMUNICAO_EQT = 'IP'");
    if (lerLista(q, sql)) {
        for (int i = 1; q.next(); ++i) {
            const QString n = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
            auto *l = new QFrame(m_areaEqp);
            l->setObjectName(QStringLiteral("Term") + n);
            l->setGeometry(5, 16 * (i - 1) + 3, 30, 15);
            pintarLampada(l, "blue");
            auto *num = new QLabel(QString::number(i), l);
            num->move(10, 0);
            l->show();
            auto *c = new QCheckBox(q.text(2) + QStringLiteral(" - ") + q.text(0) + QLatin1Char(':') + q.text(3), m_areaEqp);
            c->setObjectName(QStringLiteral("lbTerm") + n);
            c->setGeometry(40, 16 * (i - 1) + 3, 200, 15);
            c->setToolTip(q.text(2) + QStringLiteral(" - ") + q.text(0));
            c->show();
            auto *t = new QTimer(this);
            t->setSingleShot(true);
            t->setInterval(i * m_tempos.passoPing);
            connect(t, &QTimer::timeout, this, [this, i] {
                m_fila->fila().Adicionar(Json_0042(QStringLiteral("A"), QString::number(i)), 997, QStringLiteral("NULL"),
                                         QStringLiteral("NULL"), 3, false, i, VelmorMain::auxEstacao);
            });
            m_lampadasEqp << l;
            m_caixas << c;
            m_timersPing << t;
            m_ipsEqp << q.text(0);
        }
    }
    m_ipServidor->setText(QStringLiteral("IP Servidor : ") + parametro(QStringLiteral("CD_IP_SERVIDOR_PAR")));
    mostrarIpsLocais();
}

// One ping through the system's ping, never waited on: the lamp turns when it ends.
void TUtil_F_Botoeira_Virtual::pingar(int i)
{
    if (i < 1 || i > m_ipsEqp.size())
        return;
    QPointer<QFrame> lampada = m_lampadasEqp.at(i - 1);
    auto *p = new QProcess(this);
    connect(p, &QProcess::finished, this, [p, lampada](int codigo, QProcess::ExitStatus status) {
        if (lampada)
            pintarLampada(lampada, codigo == 0 && status == QProcess::NormalExit ? "lime" : "red");
        p->deleteLater();
    });
    connect(p, &QProcess::errorOccurred, this, [p, lampada](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) {
            if (lampada)
                pintarLampada(lampada, "red");
            p->deleteLater();
        }
    });
    p->start(QStringLiteral("ping"), {QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-W"), QStringLiteral("4"),
                                      m_ipsEqp.at(i - 1)});
}

void TUtil_F_Botoeira_Virtual::mostrarIpsLocais()
{
    m_ips->clear();
    if (!temGateway()) {
        ShowMessage(QStringLiteral("Não foi possível extrair o Gateway local!"));
        return;
    }
    QString linha = QStringLiteral("Nome do PC = ") + QHostInfo::localHostName() + QStringLiteral(" - ");
    for (const QHostAddress &a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            linha += a.toString() + QStringLiteral(" - ");
    m_ips->setPlainText(linha);
}

// ---- Registration ---------------------------------------------------------------------------

DescricaoCadastro TCad_F_Botoeira_Virtual::descricaoTela()
{
    DescricaoCadastro d;
    d.tag = 44;
    d.botaoMenu = QStringLiteral("btnBotoeiraVirtual");
    d.titulo = QStringLiteral("Cadastro de Botoeira Virtual");
    d.tituloPainel = d.titulo;
    d.layout = DescricaoCadastro::Layout::Detalhe;
    d.tabela = QStringLiteral("BOTOEIRA");
    d.codigo = QStringLiteral("BOT");
    // The equipment by key, shown in the list by its description.
    QStringList equipamentos{QString()};
    QHash<QString, QString> nomes;
    SqlQuery q(bancoPrograma());
    if (q.exec(QStringLiteral("SELECT ID_CODIGO_EQP, DS_EQUIPAMENTO_EQP, CD_STATUS_EQP FROM EQUIPAMENTOS "
                              "ORDER BY DS_EQUIPAMENTO_EQP")))
        while (q.next()) {
            equipamentos << q.text(0);
            if (q.text(2) == QLatin1String("ATIVO"))
                nomes.insert(q.text(0), q.text(1));
        }
    else
        ShowMessage(QStringLiteral("Erro ao Abrir Tabela de Equipamentos"));
    ColunaCadastro eqp{QStringLiteral("ID_CODIGO_EQP_BOT"), QStringLiteral("Nome do Equipamento"), 0, equipamentos};
    eqp.rotulo = QStringLiteral("Equipamento :");
    eqp.exibir = [nomes](const QString &k) {
        return nomes.contains(k) ? nomes.value(k) : QStringLiteral("Equipamento %1 não encontrado!").arg(k);
    };
    ColunaCadastro ds{QStringLiteral("DS_BOTOEIRA_BOT"), QStringLiteral("Descrição do Botão"), 20, {}};
    ds.rotulo = QStringLiteral("Descrição do Botão  :");
    ColunaCadastro rele{QStringLiteral("NR_RELE_BOT"), QStringLiteral("NR Relé"), 1,
                        {QString(), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}};
    rele.rotulo = QStringLiteral("Relé :");
    ColunaCadastro cli{QStringLiteral("CD_CLIENT_HAB_BOT"), QStringLiteral("Clients liberados"), 50, {}};
    cli.rotulo = QStringLiteral("Clients Autorizados :");
    d.colunas = {eqp, ds, rele, cli};
    d.colunaDescricao = QStringLiteral("DS_BOTOEIRA_BOT");
    d.filtros = {{QStringLiteral("Equipamento  :"), QStringLiteral("ID_CODIGO_EQP_BOT"), QStringLiteral("NUMBER")}};
    d.msgFalhaGravacao = QStringLiteral("Registro não foi Atualizado, verifique se todos os campos obrigatorios estão "
                                        "preenchidos corretamente!");
    d.detalhe();
    return d;
}

TCad_F_Botoeira_Virtual::TCad_F_Botoeira_Virtual(QWidget *parent) : CadastroFrame(descricaoTela(), parent)
{
    setObjectName(QStringLiteral("TCad_F_Botoeira_Virtual"));
    resize(673, height());
    // The equipment filter gets its lookup button beside it.
    QLineEdit *campo = filtro(QStringLiteral("ID_CODIGO_EQP_BOT"));
    int linhaForm = -1;
    QFormLayout::ItemRole papel;
    formConsulta()->getWidgetPosition(campo, &linhaForm, &papel);
    if (linhaForm >= 0) {
        QFormLayout::TakeRowResult r = formConsulta()->takeRow(linhaForm);
        auto *h = new QHBoxLayout;
        h->addWidget(campo);
        m_lookupEqp = new QPushButton(QStringLiteral("..."), this);
        m_lookupEqp->setObjectName(QStringLiteral("btnLookupEquipamento"));
        connect(m_lookupEqp, &QPushButton::clicked, this, &TCad_F_Botoeira_Virtual::escolherEquipamento);
        h->addWidget(m_lookupEqp);
        formConsulta()->insertRow(linhaForm, r.labelItem ? r.labelItem->widget() : nullptr, h);
        delete r.labelItem;
        delete r.fieldItem;
    }
    iniciar();
}

void TCad_F_Botoeira_Virtual::escolherEquipamento()
{
    VelmorMain::auxDeBotao = QStringLiteral("S");
    if (LV(30, QStringLiteral("DS_EQUIPAMENTO_EQP"),
           QStringLiteral("Select DS_EQUIPAMENTO_EQP AS Descricao, ID_CODIGO_EQP AS Codigo FROM EQUIPAMENTOS WHERE "
                          "CD_STATUS_EQP = \"ATIVO\""),
           QString(), VelmorMain::auxDeBotao, QStringLiteral("order by 1"), QStringLiteral("S"), QStringLiteral("S"), 0))
        filtro(QStringLiteral("ID_CODIGO_EQP_BOT"))->setText(QString::number(RET(2).toInt()));
}

bool TCad_F_Botoeira_Virtual::conferir(const QVariantMap &linha)
{
    auto vazio = [&linha](const char *c) { return linha.value(QString::fromLatin1(c)).toString().trimmed().isEmpty(); };
    if (vazio("ID_CODIGO_EQP_BOT") || linha.value(QStringLiteral("ID_CODIGO_EQP_BOT")).toString() == QLatin1String("0")) {
        ShowMessage(QStringLiteral("Escolha um equipamento antes!"));
        return false;
    }
    if (vazio("DS_BOTOEIRA_BOT")) {
        ShowMessage(QStringLiteral("Digite uma Descrição para o Botão!"));
        return false;
    }
    if (vazio("NR_RELE_BOT")) {
        ShowMessage(QStringLiteral("Escolha um relé a ser acionando, lembrando que Facial, Antena e Biometria deverá ser "
                                   "escolhido o relé 1!"));
        return false;
    }
    if (vazio("CD_CLIENT_HAB_BOT")) {
        ShowMessage(QStringLiteral("Informe os Clients que irão utilizar esse botão, exemplo 1,2, caso tenha uma maquina "
                                   "Master de código 1 e um Client de código 2, deverá ser informado 1,2,!"));
        return false;
    }
    return true;
}

VELMOR_REGISTRAR_JANELA(43, TUtil_F_Botoeira_Virtual)
VELMOR_REGISTRAR_JANELA(44, TCad_F_Botoeira_Virtual)

} // namespace velmor
