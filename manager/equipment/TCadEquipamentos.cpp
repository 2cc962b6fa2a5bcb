#include "TCadEquipamentos.h"

#include "Db.h"
#include "Funcoes.h"
#include "JanelaRegistro.h"
#include "ListVal.h"
#include "Mensagem.h"
#include "Paths.h"
#include "VelmorMain.h"

#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace velmor {

namespace {

const QStringList kSN{QStringLiteral("S"), QStringLiteral("N")};

// An equipment field of a panel: the column, its caption and the values of its drop-down
// (none: a text field; "receptor": the receivers).
struct CampoEqp {
    const char *chave;
    const char *coluna;
    const char *rotulo;
    QStringList opcoes;
};

const QList<CampoEqp> &camposEqp()
{
    static const QList<CampoEqp> l = {
        {"ip", "CD_IP_EQP", "IP :", {}},
        {"can", "CD_IP_EQP", "CAN :", {"1", "2", "3", "4", "5", "6", "7", "8"}},
        {"porta", "CD_PORTA_EQP", "Porta Principal :", {}},
        {"porta2", "CD_PORTA_SEC_1_EQP", "Porta Secundaria :", {}},
        {"portaSrv", "CD_PORTA_SERVER_EQP", "Porta Server :", {}},
        {"receptor", "CD_RECEPTOR_EQP", "Receptor :", {}},
        {"devid", "CD_CONTROL_ID_EQP", "Cód. Identificação", {}},
        {"link", "CD_CONTROL_ID_LINK_EQP", "Link :", {}},
        {"serial", "CD_SERIAL_NUMBER_EQP", "Serial Number", {}},
        {"nivel", "CD_NIVEL_ACES_EQP", "Nível :", {"1", "2", "3"}},
        {"horLivre", "IC_HORARIO_LIVRE_EQP", "Horário Livre :", kSN},
        {"grava", "IC_GRAVA_EVENTO_EQP", "Grava Evento :", kSN},
        {"virtual", "IC_VIRTUAL_AUTOM_EQP", "Virtual Autom :", kSN},
        {"invert", "IC_CATRACA_INVERT_EQP", "Invertida :", kSN},
        {"modo", "TP_MODO_OPERACAO_EQP", "Modo Operação :", {"1", "2", "3"}},
        {"retirar", "IC_RETIRAR_APOS_ACESSO_EQP", "Retirar após Acesso :", kSN},
        {"rele2", "IC_RELE_SECUNDARIO1_EQP", "Aciona Relé 2 :", kSN},
        {"msmTag", "NR_INTER_ENTR_LEIT_MSM_TAG_EQP", "Intervalo entre leituras da mesma TAG :",
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
        {"difTag", "NR_INTER_ENTR_LEIT_TAG_DIF_EQP", "Intervalo entre leituras de TAGs Diferentes :",
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
        // Panels 12, 21 and 24 write the visitor off at position 2's column.
        {"baixaVis", "IC_SAIDA_BAIXA2_EQP", "Baixa Visitante:", kSN},
    };
    return l;
}

// A reader-position field: its column with %1 for the position, heading and hint.
struct CampoPos {
    const char *chave;
    const char *coluna;
    const char *cabecalho;
    QStringList opcoes;
};

const QList<CampoPos> &camposPos()
{
    static const QList<CampoPos> l = {
        {"nome", "DS_POSICAO%1_EQP", "Descrição do Local", {}},
        {"acesso", "TP_ACESSO%1_ES_EQP", "Acesso", {"E", "S", "A"}},
        {"es", "IC_CONTROLA%1_ES_EQP", "E/S P", kSN},
        {"esv", "IC_CONTROLA%1_ES_VIS_EQP", "E/S V", kSN},
        {"rele", "IC_ACIONA_RELE%1_EQP", "A/Relé", kSN},
        {"livre", "IC_ACESSO_LIVRE%1_EQP", "A/Livre", kSN},
        {"baixa", "IC_SAIDA_BAIXA%1_EQP", "Baixa", kSN},
        {"vaga", "IC_CONTROLE_VAGA%1_EQP", "Vaga", kSN},
        {"gdd", "IC_GRAVA%1_DD_EQP", "G DD", kSN},
        {"panico", "IC_PANICO%1_EQP", "Pânico", kSN},
    };
    return l;
}

// One configuration panel: the equipment fields, the number of reader positions and their
// fields. Panels that share a layout share a row of this table.
struct Painel {
    QList<int> numeros;
    QStringList campos;
    int posicoes;
    QStringList colunasPos;
};

const QList<Painel> &tabelaPaineis()
{
    static const QList<Painel> l = {
        {{1}, {"ip", "porta", "porta2"}, 0, {}},
        {{2}, {"can", "receptor", "nivel", "horLivre"}, 4, {"nome", "acesso", "es", "rele", "livre", "vaga"}},
        {{3}, {"can", "receptor", "nivel", "horLivre"}, 4, {"nome", "acesso", "es", "rele", "livre", "baixa", "esv"}},
        {{4}, {"can", "receptor", "nivel", "horLivre"}, 4,
         {"nome", "acesso", "es", "rele", "livre", "baixa", "esv", "vaga", "gdd"}},
        {{6, 26}, {"ip", "porta"}, 0, {}},
        {{7}, {"can", "receptor", "nivel", "horLivre"}, 4, {"nome", "acesso", "es", "rele", "livre", "vaga"}},
        {{8}, {"ip", "porta", "devid", "grava", "virtual", "link", "nivel", "horLivre", "retirar"}, 1,
         {"nome", "acesso", "es", "esv", "livre", "baixa", "vaga"}},
        {{9}, {"ip", "porta", "devid", "grava", "virtual", "nivel", "horLivre"}, 1,
         {"nome", "acesso", "es", "esv", "baixa", "livre"}},
        {{10}, {"ip", "porta", "devid", "grava", "nivel", "horLivre", "rele2", "msmTag", "difTag"}, 1,
         {"nome", "acesso", "es", "vaga", "livre", "gdd"}},
        {{11}, {"ip", "porta", "devid", "grava", "nivel", "horLivre"}, 4,
         {"nome", "acesso", "es", "rele", "livre", "baixa", "esv"}},
        {{12, 21, 24}, {"ip", "porta", "devid", "grava", "virtual", "invert", "nivel", "horLivre", "baixaVis"}, 4,
         {"nome", "acesso", "es", "esv"}},
        {{14, 18, 25}, {"ip", "porta", "grava", "virtual", "nivel", "horLivre", "retirar"}, 1,
         {"nome", "acesso", "es", "esv", "livre", "baixa"}},
        {{16}, {"ip", "porta", "serial", "nivel", "horLivre"}, 1, {"nome", "acesso", "es", "rele", "livre", "vaga"}},
        {{22}, {"ip", "portaSrv", "serial", "grava", "virtual", "nivel", "horLivre", "modo", "retirar"}, 1,
         {"nome", "acesso", "es", "esv", "livre", "baixa", "panico"}},
        {{23}, {"can", "receptor", "nivel", "horLivre"}, 1, {"nome", "acesso", "es", "rele", "livre", "vaga"}},
        {{27}, {"ip", "porta", "porta2", "nivel", "horLivre"}, 1, {"nome", "acesso", "es", "rele", "livre", "baixa", "esv"}},
    };
    return l;
}

const QSet<int> kSemGateway{2, 3, 4, 7, 12, 23};
const QSet<int> kIpValidado{11, 12, 21, 24};

const char *kNaoLocalizado = "NÃO LOCALIZADO!!!";

QString lerWidget(const QWidget *w)
{
    if (auto *e = qobject_cast<const QLineEdit *>(w))
        return e->text();
    if (auto *cb = qobject_cast<const QComboBox *>(w)) {
        if (w->property("dados").toBool())
            return cb->currentData().toString();
        return cb->currentText();
    }
    return QString();
}

void escreverWidget(QWidget *w, const QString &v)
{
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        e->setText(v);
    } else if (auto *cb = qobject_cast<QComboBox *>(w)) {
        if (w->property("dados").toBool())
            cb->setCurrentIndex(cb->findData(v));
        else if (cb->isEditable())
            cb->setEditText(v);
        else
            cb->setCurrentIndex(cb->findText(v));
    }
}

} // namespace

DescricaoCadastro TCadEquipamentos::descricaoTela()
{
    DescricaoCadastro d = DescricaoCadastro::de(9, QStringLiteral("btnEquipamento"), QStringLiteral("Cadastro de Equipamentos"),
                                                QStringLiteral("EQUIPAMENTOS"), QStringLiteral("EQUIPAMENTOS"), QStringLiteral("EQP"));
    ColunaCadastro hab{QStringLiteral("IC_HABILITADO_EQP"), QStringLiteral("Hab."), 5,
                       {QStringLiteral("True"), QStringLiteral("False")}};
    ColunaCadastro ds{QStringLiteral("DS_EQUIPAMENTO_EQP"), QStringLiteral("Descrição do Equipamento"), 40};
    // Address and port are edited on the configuration panel.
    d.colunas = {hab, ds, ColunaCadastro::leitura(QStringLiteral("AUXDS_TIPO_EQUIPAMENTO_EQT"), QStringLiteral("Tipo Equipamento")),
                 ColunaCadastro::leitura(QStringLiteral("CD_IP_EQP"), QStringLiteral("IP ")),
                 ColunaCadastro::leitura(QStringLiteral("CD_PORTA_EQP"), QStringLiteral("Porta"))};
    d.colunaDescricao = QStringLiteral("DS_EQUIPAMENTO_EQP");
    d.filtros = {{QStringLiteral("Descrição :"), QStringLiteral("DS_EQUIPAMENTO_EQP")},
                 {QStringLiteral("Ender. IP :"), QStringLiteral("CD_IP_EQP")}};
    d.cargaSoAtivos = true;
    d.ordemDaTabela = true;
    d.incluirDesabilita = false;
    d.msgExclusaoOk.clear();
    return d;
}

QList<int> TCadEquipamentos::paineis()
{
    QList<int> l;
    for (const Painel &p : tabelaPaineis())
        l << p.numeros;
    std::sort(l.begin(), l.end());
    return l;
}

TCadEquipamentos::TCadEquipamentos(QWidget *parent) : CadastroFrame(descricaoTela(), parent)
{
    setObjectName(QStringLiteral("CadEquipamentos"));
    auto *barra = new QHBoxLayout;
    auto *btnTipo = new QToolButton(this);
    btnTipo->setObjectName(QStringLiteral("btnTipoEquipamento"));
    btnTipo->setText(QStringLiteral("Tipo Equipamento..."));
    auto *btnWeb = new QPushButton(QStringLiteral("Web Browser"), this);
    btnWeb->setObjectName(QStringLiteral("btnWebBrowser"));
    barra->addWidget(btnTipo);
    barra->addStretch(1);
    barra->addWidget(btnWeb);
    conteudo()->addLayout(barra);
    m_pilha = new QStackedWidget(this);
    m_pilha->setObjectName(QStringLiteral("pnConfiguracao"));
    m_pilha->setFixedHeight(222);
    m_pilha->setMinimumWidth(743);
    conteudo()->addWidget(m_pilha);

    connect(btnTipo, &QToolButton::clicked, this, [this] {
        if (!pendente())
            return;
        VelmorMain::auxDeBotao = QStringLiteral("S");
        if (LV(30, QStringLiteral("DS_TIPO_EQUIPAMENTO_EQT"),
               QStringLiteral("Select DS_TIPO_EQUIPAMENTO_EQT AS Descricao, ID_CODIGO_EQT AS Codigo, "
                              "ID_CODIGO_CTL_EQT AS Painel FROM EQUIPAMENTO_TIPOS WHERE CD_STATUS_EQT = \"ATIVO\""),
               QString(), VelmorMain::auxDeBotao, QStringLiteral(" order by 3"), QStringLiteral("S"), QStringLiteral("S"), 0))
            escolherTipo(RET(2).toInt());
    });
    connect(btnWeb, &QPushButton::clicked, this, [this] { QDesktopServices::openUrl(QUrl(enderecoWeb())); });

    m_receptoresOk = abrirReceptores();
    montarPaineis();
    connect(this, &CadastroFrame::linhaMudou, this, [this] {
        if (!pendente())
            m_tipoEdicao = -1;
        exibePanelEquipamento();
    });
    iniciar();
    if (!m_receptoresOk) {
        // Only this screen goes: work left open in the program's other windows stays.
        ShowMessage(QStringLiteral("Erro ao abrir a Tabela Receptores!"));
        QTimer::singleShot(0, this, [this] { Encerra_Programa(); });
    }
}

QString TCadEquipamentos::arquivoAcessos() { return installPath(QStringLiteral("TEMP/BravasAcessos.cfg")); }

bool TCadEquipamentos::abrirReceptores()
{
    SqlQuery q(conexao());
    if (!q.exec(QStringLiteral("SELECT ID_CODIGO_RCP, TP_RECEPTOR_RCP FROM RECEPTORES ORDER BY ID_CODIGO_RCP")))
        return false;
    while (q.next()) {
        m_rcpIds << q.text(0);
        m_rcpNomes << q.text(1);
    }
    return true;
}

void TCadEquipamentos::montarPaineis()
{
    m_pilha->addWidget(new QWidget(m_pilha));   // page 0: no panel
    QMap<QString, const CampoEqp *> eqp;
    for (const CampoEqp &c : camposEqp())
        eqp.insert(QString::fromLatin1(c.chave), &c);
    QMap<QString, const CampoPos *> pos;
    for (const CampoPos &c : camposPos())
        pos.insert(QString::fromLatin1(c.chave), &c);
    const QStringList &rcpIds = m_rcpIds;
    const QStringList &rcpNomes = m_rcpNomes;

    for (const Painel &p : tabelaPaineis()) {
        for (int numero : p.numeros) {
            auto *pagina = new QWidget(m_pilha);
            pagina->setObjectName(QStringLiteral("pnConfig%1").arg(numero));
            auto *v = new QVBoxLayout(pagina);
            auto *g = new QGridLayout;
            v->addLayout(g);
            QMap<QString, QWidget *> &campos = m_campos[numero];
            int i = 0;
            for (const QString &chave : p.campos) {
                const CampoEqp *c = eqp.value(chave);
                QWidget *w;
                if (chave == QLatin1String("receptor")) {
                    auto *cb = new QComboBox(pagina);
                    cb->setProperty("dados", true);
                    for (int r = 0; r < rcpIds.size(); ++r)
                        cb->addItem(rcpNomes.at(r), rcpIds.at(r));
                    w = cb;
                } else if (!c->opcoes.isEmpty()) {
                    auto *cb = new QComboBox(pagina);
                    cb->addItems(c->opcoes);
                    w = cb;
                } else {
                    w = new QLineEdit(pagina);
                }
                const QString coluna = QString::fromLatin1(c->coluna);
                w->setObjectName(QStringLiteral("edt%1_%2").arg(coluna).arg(numero));
                QString rotulo = QString::fromUtf8(c->rotulo);
                if (chave == QLatin1String("porta") && !p.campos.contains(QStringLiteral("porta2")))
                    rotulo = QStringLiteral("Porta :");
                const int linha = i / 3, col = (i % 3) * 3;
                g->addWidget(new QLabel(rotulo, pagina), linha, col);
                g->addWidget(w, linha, col + 1);
                if (chave == QLatin1String("ip") && !kSemGateway.contains(numero)) {
                    auto *gw = new QToolButton(pagina);
                    gw->setObjectName(QStringLiteral("btnGateway%1").arg(numero));
                    gw->setText(QStringLiteral("G"));
                    connect(gw, &QToolButton::clicked, this, [this] { preencherGateway(); });
                    g->addWidget(gw, linha, col + 2);
                }
                if (chave == QLatin1String("ip") && kIpValidado.contains(numero)) {
                    connect(static_cast<QLineEdit *>(w), &QLineEdit::editingFinished, this,
                            [this, numero] { saidaEndereco(numero); });
                }
                if (chave == QLatin1String("link")) {
                    auto *lk = new QToolButton(pagina);
                    lk->setText(QStringLiteral("..."));
                    connect(lk, &QToolButton::clicked, this, [this, numero] {
                        VelmorMain::auxDeBotao = QStringLiteral("S");
                        if (LV(50, QStringLiteral("DS_EQUIPAMENTO_EQP"),
                               QStringLiteral("Select DS_EQUIPAMENTO_EQP AS Descricao, CD_CONTROL_ID_EQP AS Codigo "
                                              "FROM EQUIPAMENTOS WHERE CD_STATUS_EQP = \"ATIVO\" AND ID_CODIGO_EQT_EQP = 12"),
                               QString(), VelmorMain::auxDeBotao, QStringLiteral(" order by 1"), QStringLiteral("S"),
                               QStringLiteral("S"), 0))
                            setTextoCampo(numero, QStringLiteral("CD_CONTROL_ID_LINK_EQP"), RET(2));
                    });
                    g->addWidget(lk, linha, col + 2);
                }
                if (chave == QLatin1String("modo") || chave == QLatin1String("rele2")) {
                    auto *h = new QToolButton(pagina);
                    h->setText(QStringLiteral("?"));
                    const QString texto = chave == QLatin1String("modo")
                                              ? QStringLiteral("1=On Line Liberando se Desconectado da Rede\r2=On Line NÃO "
                                                               "Liberando se Desconectado da Rede\r3=OFF Line")
                                              : QStringLiteral("Inverte o acionamento do SecBox pelo acionamento do relé "
                                                               "da Antena.");
                    connect(h, &QToolButton::clicked, this, [texto] { ShowMessage(texto); });
                    g->addWidget(h, linha, col + 2);
                }
                campos.insert(coluna, w);
                ++i;
            }
            if (p.posicoes > 0) {
                auto *gp = new QGridLayout;
                v->addLayout(gp);
                int c = 1;
                for (const QString &chave : p.colunasPos) {
                    const CampoPos *cp = pos.value(chave);
                    auto *cab = new QLabel(QString::fromUtf8(cp->cabecalho), pagina);
                    gp->addWidget(cab, 0, c++);
                }
                for (int n = 1; n <= p.posicoes; ++n) {
                    gp->addWidget(new QLabel(QString::number(n), pagina), n, 0);
                    c = 1;
                    for (const QString &chave : p.colunasPos) {
                        const CampoPos *cp = pos.value(chave);
                        const QString coluna = QString::fromLatin1(cp->coluna).arg(n);
                        auto *cb = new QComboBox(pagina);
                        if (chave == QLatin1String("nome")) {
                            // Names come from the Bravas access-name file each time the list is
                            // entered; the operator may still type one.
                            cb->setEditable(true);
                            cb->installEventFilter(this);
                            if (numero == 24 && n == 1)
                                connect(cb->lineEdit(), &QLineEdit::editingFinished, this,
                                        [this] { saidaPosicao1Painel24(); });
                        } else if (chave == QLatin1String("baixa") && numero == 3) {
                            cb->addItems({QStringLiteral("S"), QStringLiteral("N"), QStringLiteral("X")});
                        } else {
                            cb->addItems(cp->opcoes);
                        }
                        cb->setObjectName(QStringLiteral("edt%1_%2").arg(coluna).arg(numero));
                        gp->addWidget(cb, n, c++);
                        campos.insert(coluna, cb);
                    }
                }
            }
            v->addStretch(1);
            m_paginas.insert(numero, m_pilha->addWidget(pagina));
        }
    }
    m_pilha->setEnabled(false);
}

bool TCadEquipamentos::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::FocusIn)
        if (auto *cb = qobject_cast<QComboBox *>(o))
            carregarComboboxAcesso(cb);
    return CadastroFrame::eventFilter(o, e);
}

QWidget *TCadEquipamentos::campo(int painel, const QString &coluna) const
{
    return m_campos.value(painel).value(coluna);
}

QString TCadEquipamentos::textoCampo(int painel, const QString &coluna) const
{
    const QWidget *w = campo(painel, coluna);
    return w ? lerWidget(w) : QString();
}

void TCadEquipamentos::setTextoCampo(int painel, const QString &coluna, const QString &texto)
{
    if (QWidget *w = campo(painel, coluna))
        escreverWidget(w, texto);
}

int TCadEquipamentos::painelVisivel() const
{
    return m_paginas.key(m_pilha->currentIndex(), 0);
}

int TCadEquipamentos::painelDoTipo(int tipo, QString *descricao) const
{
    const QString sql = QStringLiteral("SELECT CD_PAINEL_EQUIPAMENTO_EQT, DS_TIPO_EQUIPAMENTO_EQT FROM EQUIPAMENTO_TIPOS "
                                       "WHERE ID_CODIGO_EQT = ?");
    SqlQuery q(conexao());
    if (!q.exec(sql, {tipo})) {
        ShowMessage(QStringLiteral("Erro Sql\r") + sql);
        return 0;
    }
    QList<QPair<int, QString>> achados;
    while (q.next())
        achados << qMakePair(q.value(0).toInt(), q.text(1));
    if (achados.size() != 1) {
        *descricao = QString::fromUtf8(kNaoLocalizado);
        return 0;
    }
    *descricao = achados.first().second;
    return achados.first().first;
}

QString TCadEquipamentos::sqlCarga() const
{
    // The type's panel and description and the linked turnstile's description, each taken only
    // when exactly one row matches, in the statement rather than per shown row.
    return QStringLiteral(
               "SELECT E.*, T.CD_PAINEL_EQUIPAMENTO_EQT AS AUXCD_PAINEL_EQUIPAMENTO_EQT, "
               "CASE WHEN E.ID_CODIGO_EQT_EQP IS NULL THEN NULL ELSE COALESCE(T.DS_TIPO_EQUIPAMENTO_EQT, '%1') END "
               "AS AUXDS_TIPO_EQUIPAMENTO_EQT, "
               "CASE WHEN E.CD_CONTROL_ID_LINK_EQP IS NULL THEN '' ELSE (SELECT CASE WHEN COUNT(*) = 1 THEN "
               "MAX(L.DS_EQUIPAMENTO_EQP) ELSE '%1' END FROM EQUIPAMENTOS L WHERE CAST(L.CD_CONTROL_ID_EQP AS CHAR) = "
               "CAST(E.CD_CONTROL_ID_LINK_EQP AS CHAR)) END AS AUXDS_EQUIPAMENTO_EQP "
               "FROM EQUIPAMENTOS E LEFT JOIN EQUIPAMENTO_TIPOS T ON T.ID_CODIGO_EQT = E.ID_CODIGO_EQT_EQP "
               "WHERE E.CD_STATUS_EQP = \"ATIVO\"")
        .arg(QString::fromUtf8(kNaoLocalizado));
}

QString TCadEquipamentos::sqlConsulta() const
{
    QString sql = sqlCarga();
    for (const FiltroCadastro &f : descricao().filtros) {
        const QLineEdit *e = filtro(f.coluna);
        sql += SqlForm(sql, QStringLiteral("E.") + f.coluna, e ? e->text() : QString(), f.tipo, QStringLiteral("="),
                       VelmorMain::auxBanco);
    }
    return sql + QStringLiteral(" ORDER BY E.ID_CODIGO_EQP");
}

void TCadEquipamentos::exibePanelEquipamento()
{
    const QVariantMap l = linhaCorrente();
    if (l.isEmpty()) {
        apagaPaineisEquipamento();
        return;
    }
    int painel = l.value(QStringLiteral("AUXCD_PAINEL_EQUIPAMENTO_EQT")).toInt();
    if (m_tipoEdicao >= 0) {
        QString ds;
        painel = m_tipoEdicao > 0 ? painelDoTipo(m_tipoEdicao, &ds) : 0;
    }
    const int pagina = m_paginas.value(painel, 0);
    if (m_pilha->currentIndex() != pagina)
        m_pilha->setCurrentIndex(pagina);
    preencherPainel(painel, l);
}

void TCadEquipamentos::apagaPaineisEquipamento() { m_pilha->setCurrentIndex(0); }

void TCadEquipamentos::preencherPainel(int painel, const QVariantMap &l)
{
    const QMap<QString, QWidget *> campos = m_campos.value(painel);
    for (auto it = campos.cbegin(); it != campos.cend(); ++it)
        escreverWidget(it.value(), RegistroTabela::texto(l.value(it.key())));
}

void TCadEquipamentos::escolherTipo(int tipo)
{
    if (!pendente())
        return;
    // What the operator typed on the panel shown so far is carried to the new one.
    QVariantMap b = bufferEdicao();
    m_tipoEdicao = tipo;
    QString ds;
    const int painel = painelDoTipo(tipo, &ds);
    const int pagina = m_paginas.value(painel, 0);
    m_pilha->setCurrentIndex(pagina);
    preencherPainel(painel, b);
    if (QWidget *w = campo(painel, QStringLiteral("CD_IP_EQP")))
        w->setFocus();
}

void TCadEquipamentos::lerCampos(QVariantMap &l) const
{
    if (m_tipoEdicao >= 0) {
        l.insert(QStringLiteral("ID_CODIGO_EQT_EQP"), m_tipoEdicao);
        QString ds;
        const int painel = m_tipoEdicao > 0 ? painelDoTipo(m_tipoEdicao, &ds) : 0;
        l.insert(QStringLiteral("AUXCD_PAINEL_EQUIPAMENTO_EQT"), painel);
        l.insert(QStringLiteral("AUXDS_TIPO_EQUIPAMENTO_EQT"), ds);
    }
    const int painel = painelVisivel();
    const QMap<QString, QWidget *> campos = m_campos.value(painel);
    for (auto it = campos.cbegin(); it != campos.cend(); ++it)
        l.insert(it.key(), lerWidget(it.value()));
}

void TCadEquipamentos::carregarComboboxAcesso(QComboBox *cb)
{
    const QString sql = QStringLiteral("SELECT DS_POSICAO1_EQP, DS_POSICAO2_EQP, DS_POSICAO3_EQP, DS_POSICAO4_EQP "
                                       "FROM EQUIPAMENTOS WHERE CD_STATUS_EQP = \"ATIVO\"");
    SqlQuery q(conexao());
    if (!q.exec(sql)) {
        ShowMessage(QStringLiteral("Erro Sql\r") + sql);
        return;
    }
    QSet<QString> usados;
    while (q.next())
        for (int i = 0; i < 4; ++i)
            usados.insert(q.text(i));
    QFile f(arquivoAcessos());
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return;   // no file: the list stays as it was
    const QString texto = cb->currentText();
    cb->clear();
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString linha = in.readLine();
        if (!usados.contains(linha))
            cb->addItem(linha);
    }
    cb->setEditText(texto);
}

void TCadEquipamentos::saidaPosicao1Painel24()
{
    const QString nome = textoCampo(24, QStringLiteral("DS_POSICAO1_EQP"));
    setTextoCampo(24, QStringLiteral("DS_POSICAO2_EQP"), nome);
    setTextoCampo(24, QStringLiteral("DS_POSICAO3_EQP"), nome);
    setTextoCampo(24, QStringLiteral("TP_ACESSO3_ES_EQP"), QStringLiteral("A"));
}

void TCadEquipamentos::saidaEndereco(int painel)
{
    const QString ip = textoCampo(painel, QStringLiteral("CD_IP_EQP"));
    if (IsWrongIP(ip))
        ShowMessage(QStringLiteral("IP inválido!"));
}

void TCadEquipamentos::preencherGateway()
{
    if (MainWindowServices *f = VelmorForm())
        f->Parametros();
    const int painel = painelVisivel();
    setTextoCampo(painel, QStringLiteral("CD_IP_EQP"), parametro(QStringLiteral("CD_GATEWAY_PAR")));
    setTextoCampo(painel, QStringLiteral("CD_PORTA_EQP"), QStringLiteral("80"));
}

QString TCadEquipamentos::enderecoWeb() const
{
    const QVariantMap l = pendente() ? bufferEdicao() : linhaCorrente();
    return QStringLiteral("http://") + RegistroTabela::texto(l.value(QStringLiteral("CD_IP_EQP"))) + QStringLiteral(":")
           + RegistroTabela::texto(l.value(QStringLiteral("CD_PORTA_EQP")));
}

void TCadEquipamentos::Incluir()
{
    m_tipoEdicao = 0;
    CadastroFrame::Incluir();
    if (!pendente())
        ShowMessage(QStringLiteral("Erro ao Incluir novo Registro"));
    apagaPaineisEquipamento();
    if (QWidget *w = editor(QStringLiteral("DS_EQUIPAMENTO_EQP")))
        w->setFocus();
}

void TCadEquipamentos::Alterar()
{
    CadastroFrame::Alterar();
    if (pendente())
        exibePanelEquipamento();
}

QString TCadEquipamentos::sqlInclusao() const { return sqlCarga() + QStringLiteral(" ORDER BY E.ID_CODIGO_EQP"); }

bool TCadEquipamentos::preencherNovo(QVariantMap &l)
{
    auto s = [&l](const QString &c, const QVariant &v) { l.insert(c, v); };
    s(QStringLiteral("IC_HABILITADO_EQP"), QStringLiteral("False"));
    s(QStringLiteral("CD_STATUS_EQP"), QStringLiteral("ATIVO"));
    s(QStringLiteral("ID_CODIGO_EQT_EQP"), 0);
    s(QStringLiteral("CD_NIVEL_ACES_EQP"), QStringLiteral("1"));
    s(QStringLiteral("TP_MODO_OPERACAO_EQP"), QStringLiteral("1"));
    for (const char *c : {"CD_PORTA_EQP", "CD_SEQUENCIA_EQP", "CD_PORTA_SEC_1_EQP", "CD_RECEPTOR_EQP", "NR_ATUALIZAR_TIME_EQP"})
        s(QString::fromLatin1(c), 0);
    for (int n = 1; n <= 4; ++n) {
        s(QStringLiteral("DS_POSICAO%1_EQP").arg(n), QString());
        s(QStringLiteral("TP_ACESSO%1_ES_EQP").arg(n), QStringLiteral("A"));
        s(QStringLiteral("IC_ACIONA_RELE%1_EQP").arg(n), QStringLiteral("S"));
        for (const char *c : {"IC_SAIDA_LIVRE%1_EQP", "IC_GRAVA%1_DD_EQP", "IC_ACESSO_LIVRE%1_EQP", "IC_CONTROLA%1_ES_EQP", "IC_SAIDA_BAIXA%1_EQP",
                              "IC_CONTROLE_VAGA%1_EQP", "IC_CONTROLA%1_ES_VIS_EQP", "IC_PANICO%1_EQP"})
            s(QString::fromLatin1(c).arg(n), QStringLiteral("N"));
    }
    s(QStringLiteral("IC_GRAVA_EVENTO_EQP"), QStringLiteral("S"));
    s(QStringLiteral("IC_HORARIO_LIVRE_EQP"), QStringLiteral("S"));
    // Not on any panel, but the table takes no row without it.
    s(QStringLiteral("IC_WIEG_HEXA_EQP"), QStringLiteral("N"));
    for (const char *c : {"IC_VIRTUAL_AUTOM_EQP", "IC_CATRACA_INVERT_EQP", "TP_ATUALIZAR_TOTAL_EQP",
                          "IC_RETIRAR_APOS_ACESSO_EQP", "IC_RELE_SECUNDARIO1_EQP"})
        s(QString::fromLatin1(c), QStringLiteral("N"));
    s(QStringLiteral("NR_INTER_ENTR_LEIT_MSM_TAG_EQP"), 6);
    s(QStringLiteral("NR_INTER_ENTR_LEIT_TAG_DIF_EQP"), 3);
    const QDateTime agora = QDateTime::currentDateTime();
    s(QStringLiteral("CD_USU_CAD_EQP"), VelmorMain::auxUsuario);
    s(QStringLiteral("CD_USU_ULT_ATU_EQP"), VelmorMain::auxUsuario);
    s(QStringLiteral("TS_CADASTRO_EQP"), agora);
    s(QStringLiteral("TS_ULT_ATU_EQP"), agora);
    return true;
}

bool TCadEquipamentos::conferir(const QVariantMap &l)
{
    const QString porta = RegistroTabela::texto(l.value(QStringLiteral("CD_PORTA_EQP"))).trimmed();
    if (!inserindo() && (porta.isEmpty() || porta == QLatin1String("0")))
        ShowMessage(QStringLiteral("Aviso: A Porta de comunicação esta zerada, caso o equipamento não utilize ignore a "
                                   "mensagem."));
    if (l.value(QStringLiteral("ID_CODIGO_EQT_EQP")).toInt() == 0) {
        ShowMessage(QStringLiteral("Cadastro Cancelado!"));
        ShowMessage(descricao().msgFalhaGravacao);
        m_tipoEdicao = -1;
        modoNavegacao();
        apagaPaineisEquipamento();
        return false;
    }
    return true;
}

qlonglong TCadEquipamentos::gravar(QVariantMap &l, bool nova)
{
    if (RegistroTabela::texto(l.value(QStringLiteral("CD_PORTA_EQP"))).trimmed().isEmpty())
        l.insert(QStringLiteral("CD_PORTA_EQP"), 0);
    // Calculated fields are shown, never written; numeric columns left empty on a panel are 0.
    QVariantMap valores = l;
    for (auto it = valores.begin(); it != valores.end();)
        it = it.key().startsWith(QLatin1String("AUX")) ? valores.erase(it) : std::next(it);
    for (const char *c : {"CD_PORTA_SEC_1_EQP", "CD_PORTA_SERVER_EQP", "CD_RECEPTOR_EQP", "CD_CONTROL_ID_EQP",
                          "CD_CONTROL_ID_LINK_EQP", "NR_INTER_ENTR_LEIT_MSM_TAG_EQP", "NR_INTER_ENTR_LEIT_TAG_DIF_EQP"}) {
        const QString col = QString::fromLatin1(c);
        if (valores.contains(col) && RegistroTabela::texto(valores.value(col)).trimmed().isEmpty())
            valores.insert(col, QVariant());
    }
    const qlonglong id = CadastroFrame::gravar(valores, nova);
    if (id >= 0)
        m_tipoEdicao = -1;
    return id;
}

void TCadEquipamentos::habilitarCampos(bool on)
{
    CadastroFrame::habilitarCampos(on);
    m_pilha->setEnabled(on);
}

void TCadEquipamentos::Excluir()
{
    excluirDaTabela(QStringLiteral("SELECT R.ID_CODIGO_EQR FROM EQUIPAMENTO_ROTAS R JOIN ROTAS T ON T.ID_CODIGO_ROT = "
                                   "R.ID_CODIGO_ROT_EQR WHERE R.ID_CODIGO_EQP_EQR = ? AND R.CD_STATUS_EQR = \"ATIVO\" "
                                   "AND T.CD_STATUS_ROT = \"ATIVO\""),
                    QStringLiteral("Exclusão não permitida existem %1 Rotas cadastradas com este Equipamento!"));
}

VELMOR_REGISTRAR_JANELA(9, TCadEquipamentos)

} // namespace velmor
