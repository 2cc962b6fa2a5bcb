/*
 * Shows the PARAMETROS row as a tabbed form, lets it be edited and writes it back. The table in
 * campos() drives the whole screen: the constructor builds one widget for each entry and files it
 * in m_campos by column name, mostrarLinha fills the widgets from m_linha, and Confirma collects
 * them again for the save. Values are checked when a field loses focus and once more before
 * saving. The equipment passwords travel apart from the row, as they are stored encrypted, and the
 * e-mail password has its own field, button and immediate save outside the edit cycle.
 */
#include "TCadParametros.h"

#include "Db.h"
#include "FuncoesJanela.h"
#include "ListVal.h"
#include "Mensagem.h"
#include "SenhasParametros.h"
#include "Temas.h"
#include "VelmorMain.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTime>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmor {

namespace {
// Both ends are included: faixa(0, 5) gives the six texts "0" to "5".
QStringList faixa(int de, int ate)
{
    QStringList r;
    for (int i = de; i <= ate; ++i)
        r << QString::number(i);
    return r;
}

// NULL becomes empty text, and a column delivered as bytes is decoded as UTF-8, so callers can
// treat each column value as a plain string.
QString texto(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

const QString kAjudaMaoUnica = QStringLiteral(
    "S = irá ignorar troca de sentido de qualquer equipamento pelo tempo designado.\r"
    "Este método é mais usado quando uma antena esta de costas para a outra.\r"
    "Esta opção evita (como exemplo antenas de TAG) que após a passagem pela ENTRADA o sistema efetue a SAÍDA "
    "devido a antena estar de costas para a ENTRADA.\r"
    "A configuração do equipamento E/S P deverá estar configurada como \"N\".");
const QString kAjudaUnid = QStringLiteral("Unid 3 : = xxxx não será exibido no Monitor.");
} // namespace

// Each entry gives page, label, column, kind of input, choices, maximum length (0 sets no limit)
// and help text. The page must be one of the tabs made in the constructor, because its form is
// looked up by that name and used without a check. The column name serves as key in m_campos, as
// object name of the widget and as column in the UPDATE, so it must be unique and spelled as in
// the database. The order of the entries is the order of the rows on each page.
const QList<TCadParametros::Campo> &TCadParametros::campos()
{
    const QStringList sn = {QStringLiteral("S"), QStringLiteral("N")};
    QStringList minutos;
    for (int m = 0; m <= 55; m += 5)
        minutos << QString::number(m);
    // The list runs 0, 5, 10 up to 55, and 59 is added so that a period can reach the last minute
    // of an hour.
    minutos << QStringLiteral("59");
    static const QList<Campo> c = {
        {"Geral", "Descrição :", "DS_PARAMETRO_PAR", Entrada::Texto, {}, 30, {}},
        {"Geral", "Guarita em Remoto  :", "IC_GUARITA_REMOTO_PAR", Entrada::SN, sn, 0, {}},
        {"Geral", "Guarita Bloco Numérico  :", "IC_BLOCO_NUM_PAR", Entrada::SN, sn, 0, {}},
        {"Geral", "Qtd Cargas Simult.  :", "NR_CARGA_SIMULTANEA_PAR", Entrada::Lista, faixa(1, 20) << "99", 0, {}},
        {"Geral", "Compactar Fotos  :", "IC_COMPACTA_IMG_PAR", Entrada::SN, sn, 0, {}},
        {"Geral", "Qtde Vagas Padrão  :", "NR_VAGA_PADRAO_PAR", Entrada::Numero, {}, 0, {}},
        {"Geral", "Tempo Exibição Monitor Seg  :", "NR_TEMPO_EXIBE_MON_PAR", Entrada::Lista, {"0", "5", "10", "15"}, 0, {}},
        {"Geral", "Atraso recolh. Eventos Off line :", "IC_ATRASO_EVENTO_OFF_PAR", Entrada::SN, sn, 0,
         "S = Atrasa o Recolhimento de Eventos Off Line por 5 minutos apenas na Control-ID, utilizado quando estiver "
         "habilitado Anti-Pass back na Facial."},
        {"Geral", "Tempo Repique Vagas  : (Min)", "NR_REPIQUE_VAGAS_PAR", Entrada::Lista, faixa(0, 5), 0,
         "Para controle de Vagas, o tempo que for determinado neste item fará com que o sistema continue acionando "
         "o relé do equipamento sem efetuar o bloqueio da vaga."},
        {"Geral", "Vagas com mão unica :", "IC_VAGAS_MAO_UNICA_PAR", Entrada::SN, sn, 0, kAjudaMaoUnica},
        {"Geral", "Tema Windows :", "CD_THEMES_PAR", Entrada::Lista, nomesTemas(), 0, {}},
        {"Geral", "Email Remetente :", "DS_REME_EMAIL_PAR", Entrada::Texto, {}, 60, {}},
        {"Geral", "SMTP Host Email :", "DS_HOST_EMAIL_PAR", Entrada::Texto, {}, 60, {}},
        {"Geral", "Port Email :", "DS_PORT_EMAIL_PAR", Entrada::Numero, {}, 0, {}},
        {"Geral", "Usuário email :", "DS_USER_EMAIL_PAR", Entrada::Texto, {}, 60, {}},
        {"Geral", "Label Unid 1  :", "DS_UNIDADE1_PAR", Entrada::Texto, {}, 10, kAjudaUnid},
        {"Geral", "Unid 2 :", "DS_UNIDADE2_PAR", Entrada::Texto, {}, 10, kAjudaUnid},
        {"Geral", "Unid 3 :", "DS_UNIDADE3_PAR", Entrada::Texto, {}, 10, kAjudaUnid},

        {"Servers", "GateWay Padrão :", "CD_GATEWAY_PAR", Entrada::Texto, {}, 15, {}},
        {"Servers", "IP  Servidor Monitor :", "CD_IP_SERVIDOR_PAR", Entrada::Texto, {}, 15, {}},
        {"Servers", "Fixo :", "IC_IP_FIXO_PAR", Entrada::SN, sn, 0, {}},
        {"Servers", "IP Servidor WhatsApp :", "CD_IP_WA_PAR", Entrada::Texto, {}, 15, {}},
        {"Servers", "Servidor Monitor : porta", "CD_PORTA_SERVIDOR_PAR", Entrada::Numero, {}, 0, {}},
        {"Servers", "Servidor Regras : porta", "CD_PORTA_REGRAS_PAR", Entrada::Numero, {}, 0, {}},
        {"Servers", "Servidor Fotos : porta", "CD_PORTA_FOTOS_PAR", Entrada::Numero, {}, 0, {}},
        {"Servers", "Servidor WhatsApp : porta", "CD_PORTA_WA_PAR", Entrada::Numero, {}, 0, {}},
        {"Servers", "Request Time Out Ctrl ID : m/s", "NR_REQUEST_TOUT_CTRLID_PAR", Entrada::Numero, {}, 0, {}},
        {"Servers", "Servidor HTTP  OFF Ctrl ID : porta", "CD_PORTA_HTTP_OFF_CTRLID_PAR", Entrada::Numero, {}, 0, {}},
        {"Servers", "Servidor HTTP  ON Ctrl ID : porta", "CD_PORTA_HTTP_ON_CTRLID_PAR", Entrada::Numero, {}, 0, {}},
        {"Servers", "Servidor HTTP Hikvision : porta", "CD_PORTA_HTTP_HIKVISION_PAR", Entrada::Numero, {}, 0, {}},
        {"Servers", "Servidor HTTP Intelbras : porta", "CD_PORTA_HTTP_INTELBRAS_PAR", Entrada::Numero, {}, 0, {}},
        {"Servers", "Servidor HTTP Bravas : porta", "CD_PORTA_HTTP_BRAVAS_PAR", Entrada::Numero, {}, 0, {}},
        {"Servers", "Servidor HTTP LPR Alphadig : porta", "CD_PORTA_HTTP_ALPHADIG_LPR_PAR", Entrada::Numero, {}, 0, {}},
        {"Servers", "Servidor HTTP Facial Nice : porta", "CD_PORTA_HTTP_FACE_NICE_PAR", Entrada::Numero, {}, 0, {}},

        {"Diretorios", "Fotos de Pessoas :", "DS_DIR_FOTOS_PES_PAR", Entrada::Texto, {}, 60, {}},
        {"Diretorios", "Fotos de Visitantes :", "DS_DIR_FOTOS_VIS_PAR", Entrada::Texto, {}, 60, {}},
        {"Diretorios", "Fotos de Encomendas :", "DS_DIR_FOTOS_ENC_PAR", Entrada::Texto, {}, 60, {}},
        {"Diretorios", "Diretório Temporario Remoto:", "DS_DIR_TEMPORARIO_REM_PAR", Entrada::Texto, {}, 60, {}},
        {"Diretorios", "Diretório Temporario Local :", "DS_DIR_TEMPORARIO_PAR", Entrada::Texto, {}, 60, {}},

        {"Visitante", "Visitante Busca pela Placa Veic :", "IC_LER_PLACA_VIS_PAR", Entrada::SN, sn, 0, {}},
        {"Visitante", "Tipo de Dispositivo :", "TP_DISP_VISITA_PAR", Entrada::Lista, {"O", "A", "N"}, 0,
         "O = Obrigatório\rA = Automático\rN = Não Obrigatório"},
        {"Visitante", "Período de Validade Dias :", "NR_DIAVALIDADE_PAR", Entrada::Lista, faixa(0, 31), 0,
         "Dias/Horas/Minutos = 0 o sistema entenderá que o final da visita será ao término do dia."},
        {"Visitante", "Horas :", "NR_HRSVALIDADE_PAR", Entrada::Lista, faixa(0, 23), 0, {}},
        {"Visitante", "Minutos :", "NR_MINVALIDADE_PAR", Entrada::Lista, minutos, 0, {}},
        {"Visitante", "Expediente Semana", "HR_FIM_EXPEDIENTE_PAR", Entrada::Hora, {}, 0, {}},
        {"Visitante", "Expediente Sabado :", "HR_FIM_EXPED_SABADO_PAR", Entrada::Hora, {}, 0, {}},
        {"Visitante", "Expediente Domingo :", "HR_FIM_EXPED_DOMINGO_PAR", Entrada::Hora, {}, 0, {}},
        {"Visitante", "Val. Fim Expediente Prestador de serviço :", "IC_FIM_EXPEDIENTE_PAR", Entrada::SN, sn, 0, {}},
        {"Visitante", "Grupo Horário Padrão:", "ID_CODIGO_GRH_VIS_PAR", Entrada::GrupoHorario, {}, 5, {}},
        {"Visitante", "Tipo Visita Padrão :", "ID_CODIGO_VTP_PAR", Entrada::Lookup, {}, 0, {}},
        {"Visitante", "Rota Visita Padrão :", "ID_CODIGO_ROTA_VIS_PAR", Entrada::Lookup, {}, 0, {}},
        {"Visitante", "Tipo Documento :", "TP_DOCUMENTO_DTP_PAR", Entrada::Lista, {"RG", "CPF", "OUTRO"}, 0, {}},
        {"Visitante", "Habilita Controlador Visitante :", "IC_CTRL_VISITANTE_PAR", Entrada::SN, sn, 0, {}},

        {"Config Equip", "Usuário Web Equip :", "CD_USUARIO_WEB_EQUIP_PAR", Entrada::Texto, {}, 20, {}},
        {"Config Equip", "Senha Web Equip :", "CD_SENHA_WEB_EQUIP_PAR", Entrada::Senha, {}, 20, {}},
        {"Config Equip", "Usuário Local Equip :", "CD_USUARIO_LOCAL_EQUIP_PAR", Entrada::Digitos, {}, 20, {}},
        {"Config Equip", "Senha Local Equip :", "CD_SENHA_LOCAL_EQUIP_PAR", Entrada::Senha, {}, 20, {}},
        {"Config Equip", "Carga Face Simul CTI :", "QT_CARGA_FACE_SIMUL_CTI_PAR", Entrada::Numero, {}, 0, {}},
    };
    return c;
}

TCadParametros::TCadParametros(QWidget *parent)
    : CadastroFrame(11, QStringLiteral("btnParametros"), QStringLiteral("Cadastro de Parâmetros"), parent)
{
    setObjectName(QStringLiteral("CadParametros"));
    m_painel = new QWidget(this);
    auto *pl = new QVBoxLayout(m_painel);
    pl->setContentsMargins(0, 0, 0, 0);
    m_paginas = new QTabWidget(this);
    conteudo()->addWidget(m_paginas, 1);

    // Finds the form of a page by the page name used in campos().
    QMap<QString, QFormLayout *> formularios;
    for (const char *p : {"Geral", "Servers", "Diretorios", "Visitante", "Config Equip"}) {
        auto *w = new QWidget(m_paginas);
        auto *f = new QFormLayout(w);
        m_paginas->addTab(w, QString::fromUtf8(p));
        formularios.insert(QString::fromUtf8(p), f);
    }

    for (const Campo &c : campos()) {
        QFormLayout *f = formularios.value(c.pagina);
        QWidget *parentPage = f->parentWidget();
        auto *linha = new QWidget(parentPage);
        auto *hl = new QHBoxLayout(linha);
        hl->setContentsMargins(0, 0, 0, 0);
        QWidget *w = nullptr;
        switch (c.entrada) {
        case Entrada::Texto:
        case Entrada::Numero:
        case Entrada::Digitos:
        case Entrada::Senha: {
            auto *e = new QLineEdit(linha);
            if (c.tamanho > 0)
                e->setMaxLength(c.tamanho);
            // The upper limit of nine digits fits a 32-bit int, so a number accepted here also
            // passes the toInt in gravarLinha.
            if (c.entrada == Entrada::Numero)
                e->setValidator(new QIntValidator(0, 999999999, e));
            if (c.entrada == Entrada::Senha)
                e->setEchoMode(QLineEdit::Password);
            w = e;
            break;
        }
        case Entrada::SN:
        case Entrada::Lista: {
            auto *cb = new QComboBox(linha);
            cb->addItems(c.opcoes);
            w = cb;
            break;
        }
        case Entrada::Hora: {
            auto *t = new QTimeEdit(linha);
            // The same format is used by valorCampo and parsed by gravarLinha; all three must
            // change together.
            t->setDisplayFormat(QStringLiteral("HH:mm"));
            w = t;
            break;
        }
        case Entrada::GrupoHorario: {
            // Left empty here, since its choices come from the database in lerGruposHorario.
            auto *cb = new QComboBox(linha);
            w = cb;
            break;
        }
        case Entrada::Lookup: {
            auto *e = new QLineEdit(linha);
            // The code cannot be typed; it changes through the selection button, which keeps the
            // description beside it in step.
            e->setReadOnly(true);
            e->setMaximumWidth(80);
            w = e;
            break;
        }
        }
        // eventFilter reads this name back to learn which column has lost the focus.
        w->setObjectName(c.coluna);
        hl->addWidget(w, 1);
        m_campos.insert(c.coluna, w);
        if (c.entrada == Entrada::Lookup) {
            auto *b = new QToolButton(linha);
            b->setText(QStringLiteral("..."));
            auto *l = new QLabel(linha);
            hl->addWidget(b);
            hl->addWidget(l, 2);
            // The else branch takes any other lookup column as the route, so a third lookup would
            // need a branch of its own; otherwise it would overwrite the route's button and label.
            if (c.coluna == QLatin1String("ID_CODIGO_VTP_PAR")) {
                m_lookupVtp = b;
                m_lblTipoVisita = l;
                connect(b, &QToolButton::clicked, this, &TCadParametros::escolherTipoVisita);
            } else {
                m_lookupRota = b;
                m_lblRota = l;
                connect(b, &QToolButton::clicked, this, &TCadParametros::escolherRota);
            }
        }
        if (!c.ajuda.isEmpty()) {
            auto *ajuda = new QToolButton(linha);
            ajuda->setText(QStringLiteral("?"));
            const QString msg = c.ajuda;
            connect(ajuda, &QToolButton::clicked, this, [msg] { ShowMessage(msg); });
            hl->addWidget(ajuda);
        }
        // These kinds include all the columns that conferirCampo has a rule for. Numbers are held
        // by their validator, and lists and times by their widgets.
        if (c.entrada == Entrada::Texto || c.entrada == Entrada::Digitos || c.entrada == Entrada::Senha)
            w->installEventFilter(this);
        f->addRow(QString(c.rotulo), linha);

        if (c.coluna == QLatin1String("DS_USER_EMAIL_PAR")) {
            // The SMTP password, with its own edit button.
            auto *sl = new QWidget(parentPage);
            auto *sh = new QHBoxLayout(sl);
            sh->setContentsMargins(0, 0, 0, 0);
            // Kept out of campos() and m_campos on purpose of its separate life: Confirma does not
            // write it, and habilitarCampos does not enable it with the others.
            m_senhaEmail = new QLineEdit(sl);
            m_senhaEmail->setObjectName(QStringLiteral("DS_PASS_EMAIL_PAR"));
            m_senhaEmail->setEchoMode(QLineEdit::Password);
            m_senhaEmail->setEnabled(false);
            m_senhaEmail->installEventFilter(this);
            m_editarSenhaEmail = new QToolButton(sl);
            m_editarSenhaEmail->setText(QStringLiteral("..."));
            sh->addWidget(m_senhaEmail, 1);
            sh->addWidget(m_editarSenhaEmail);
            f->addRow(QStringLiteral("Senha :"), sl);
            connect(m_editarSenhaEmail, &QToolButton::clicked, this, [this] {
                // While the field is open, reading the stored password again would wipe out what
                // has been typed.
                if (m_senhaEmail->isEnabled())
                    return;
                // Editing starts from the stored value, even if an earlier write failed and left
                // other text in the field.
                lerSenhaEmail();
                m_senhaEmail->setEnabled(true);
                m_senhaEmail->setFocus();
            });
        }
    }
    auto *hb = new QHBoxLayout;
    auto *registrar = new QPushButton(QStringLiteral("Registrar Heart Beat"), this);
    auto *remover = new QPushButton(QStringLiteral("Remover Heart Beat"), this);
    hb->addWidget(registrar);
    hb->addWidget(remover);
    hb->addStretch(1);
    formularios.value(QStringLiteral("Geral"))->addRow(hb);
    connect(registrar, &QPushButton::clicked, this, [] { ParametrosVelmor::registrarHeartBeat(); });
    connect(remover, &QPushButton::clicked, this, [] { ParametrosVelmor::removerHeartBeat(); });

    resize(673, 640);
    if (!lerLinha()) {
        ShowMessage(QStringLiteral("Não foi possível abrir a Tabela Parâmetros!"));
        // The window ends from the event loop, after the constructor has returned. The return
        // below skips everything that needs the row, and m_abriu is not set, which Alterar checks.
        QTimer::singleShot(0, this, &JanelaVelmor::Encerra_Programa);
        return;
    }
    m_abriu = true;
    aplicarDireitos();
    lerSenhaEmail();
    // The groups must be in the list before mostrarLinha selects the stored one by its code; in an
    // empty list nothing would be found.
    lerGruposHorario();
    mostrarLinha();
    m_paginas->setCurrentIndex(0);
    modoNavegacao();
}

// Reads the row into m_linha, the copy that mostrarLinha and lerDescricoes work from. When the
// query fails or the table is empty it returns false and m_linha keeps its former content. If
// there are several rows, the first one counts.
bool TCadParametros::lerLinha()
{
    QSqlDatabase db = VelmorForm() ? VelmorForm()->dbConexao() : QSqlDatabase();
    SqlQuery q(db);
    if (!q.exec(QStringLiteral("select * from Parametros")) || q.countRows() < 1)
        return false;
    m_linha = q.rows().first();
    return true;
}

void TCadParametros::lerGruposHorario()
{
    auto *cb = qobject_cast<QComboBox *>(m_campos.value(QStringLiteral("ID_CODIGO_GRH_VIS_PAR")));
    cb->clear();
    QSqlDatabase db = VelmorForm()->dbConexao();
    SqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT ID_CODIGO_GRH, DS_GRUPO_HORARIO_GRH FROM GRUPO_HORARIOS ORDER BY ID_CODIGO_GRH"))) {
        ShowMessage(QStringLiteral("Erro ao Abrir Tabela de Grupo de Horários"));
        // The list stays empty, so the form still opens but shows no group.
        return;
    }
    // The operator sees the description, while the code travels as item data for mostrarLinha and
    // valorCampo.
    while (q.next())
        cb->addItem(q.text(1), q.text(0));
}

// Fills each widget from m_linha according to its type; valorCampo is the way back. It does not
// read the row itself, so lerLinha has to come first.
void TCadParametros::mostrarLinha()
{
    QSqlDatabase db = VelmorForm()->dbConexao();
    for (const Campo &c : campos()) {
        QWidget *w = m_campos.value(c.coluna);
        QString v = texto(m_linha.value(c.coluna));
        // The row holds the password encrypted, so the text taken from m_linha is replaced by the
        // one lerSenhaParametro returns.
        if (c.entrada == Entrada::Senha)
            v = lerSenhaParametro(db, c.coluna);
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            e->setText(v);
        } else if (auto *t = qobject_cast<QTimeEdit *>(w)) {
            const QVariant raw = m_linha.value(c.coluna);
            // A NULL or unreadable time is shown as 00:00, because a QTimeEdit has no empty state.
            t->setTime(raw.toDateTime().isValid() ? raw.toDateTime().time() : QTime(0, 0));
        } else if (auto *cb = qobject_cast<QComboBox *>(w)) {
            // Groups are matched by code, not by the visible description. An unknown code gives
            // -1, which leaves the list without a selection.
            if (c.entrada == Entrada::GrupoHorario)
                cb->setCurrentIndex(cb->findData(v));
            else
                cb->setCurrentIndex(Sincroniza_Combo(cb, v));
        }
    }
    lerDescricoes();
}

void TCadParametros::lerDescricoes()
{
    QSqlDatabase db = VelmorForm()->dbConexao();
    const QString sqlVtp = QStringLiteral("SELECT DS_TIPOS_VISITA_VTP FROM VISITANTE_TIPOS WHERE ID_CODIGO_VTP = ?");
    SqlQuery q(db);
    if (!q.exec(sqlVtp, {texto(m_linha.value(QStringLiteral("ID_CODIGO_VTP_PAR"))).toInt()})) {
        m_lblTipoVisita->setText(QStringLiteral("???"));
        ShowMessage(QStringLiteral("Erro Sql\n") + sqlVtp);
        return;
    }
    m_lblTipoVisita->setText(q.next() ? q.text(0) : QString());
    const QString sqlRot = QStringLiteral("SELECT DS_ROTA_ROT FROM ROTAS WHERE ID_CODIGO_ROT = ?");
    SqlQuery r(db);
    if (!r.exec(sqlRot, {texto(m_linha.value(QStringLiteral("ID_CODIGO_ROTA_VIS_PAR"))).toInt()})) {
        m_lblRota->setText(QStringLiteral("???"));
        ShowMessage(QStringLiteral("Erro Sql\n") + sqlRot);
        return;
    }
    m_lblRota->setText(r.next() ? r.text(0) : QString());
}

// When the password cannot be read the field is emptied, so no doubtful text is left to be saved.
void TCadParametros::lerSenhaEmail()
{
    bool ok = false;
    const QString s = lerSenhaParametro(VelmorForm()->dbConexao(), SenhaPar::Email, &ok);
    m_senhaEmail->setText(ok ? s : QString());
}

void TCadParametros::gravarSenhaEmail()
{
    // Written at once, whatever happens to the row's edit afterwards.
    if (!gravarSenhaParametro(VelmorForm()->dbConexao(), SenhaPar::Email, m_senhaEmail->text()))
        ShowMessage(QStringLiteral("Erro Sql\nUPDATE PARAMETROS SET DS_PASS_EMAIL_PAR = AES_ENCRYPT(?, ?)"));
    // Locked whether or not the write worked. The next edit has to go through the button, which
    // reads the stored value again.
    m_senhaEmail->setEnabled(false);
}

// Checks one column and shows its message when the value is refused; a column without a rule
// passes. It is called on leaving a field and again by Confirma. For the local equipment user and
// password it also rewrites the field.
bool TCadParametros::conferirCampo(const QString &coluna)
{
    QLineEdit *e = qobject_cast<QLineEdit *>(m_campos.value(coluna));
    if (!e)
        return true;
    QString msg;
    if (coluna == QLatin1String("CD_IP_SERVIDOR_PAR") || coluna == QLatin1String("CD_IP_WA_PAR")) {
        if (!ParametrosVelmor::ipValido(e->text()))
            msg = ParametrosVelmor::msgIpInvalido;
    } else if (coluna == QLatin1String("CD_GATEWAY_PAR")) {
        if (!ParametrosVelmor::gatewayValido(e->text()))
            msg = ParametrosVelmor::msgGateway;
    } else if (coluna == QLatin1String("CD_USUARIO_LOCAL_EQUIP_PAR") || coluna == QLatin1String("CD_SENHA_LOCAL_EQUIP_PAR")) {
        // Digits are filtered before they are counted: "12-34-56" becomes "123456" and passes,
        // while "12345" is refused, and so is an empty field. The operator sees the filtered text,
        // which is also what gets saved.
        e->setText(ParametrosVelmor::apenasDigitos(e->text()));
        if (!ParametrosVelmor::seisDigitos(e->text()))
            msg = coluna == QLatin1String("CD_USUARIO_LOCAL_EQUIP_PAR") ? ParametrosVelmor::msgUsuarioLocal
                                                                         : ParametrosVelmor::msgSenhaLocal;
    }
    if (msg.isEmpty())
        return true;
    ShowMessage(msg);
    return false;
}

// Reacts to fields losing focus without consuming the event, which goes on to the base class in
// every case. The e-mail password is saved at this moment, in or out of edit mode; the other
// fields are checked while the row is being edited.
bool TCadParametros::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && !m_conferindo) {
        if (watched == m_senhaEmail) {
            // The save waits for the event loop, so the message box it may open and the locking of
            // the field come after the focus change is finished.
            if (m_senhaEmail->isEnabled())
                QTimer::singleShot(0, this, &TCadParametros::gravarSenhaEmail);
        } else if (auto *w = qobject_cast<QWidget *>(watched); w && editando()) {
            const QString coluna = w->objectName();
            // The message box of a failed check can itself move the focus and bring further
            // FocusOut events. The flag keeps those from starting a second check inside the first.
            m_conferindo = true;
            if (!conferirCampo(coluna))
                QTimer::singleShot(0, w, [w] { w->setFocus(); });
            m_conferindo = false;
        }
    }
    return CadastroFrame::eventFilter(watched, event);
}

// Lets the operator pick a visit type from a list. RET(1) and RET(2) follow the column order of
// the SELECT, description first and code second, so reordering the columns would swap label and
// code. Only the form changes here; the choice reaches the database through Confirma, and Cancelar
// brings the stored one back.
void TCadParametros::escolherTipoVisita()
{
    VelmorMain::auxDeBotao = QStringLiteral("S");
    if (LV(30, QStringLiteral("DS_TIPOS_VISITA_VTP"),
           QStringLiteral("Select DS_TIPOS_VISITA_VTP AS Descricao, ID_CODIGO_VTP AS Codigo FROM VISITANTE_TIPOS"),
           QString(), VelmorMain::auxDeBotao, QStringLiteral("order by 1"), QStringLiteral("S"), QStringLiteral("S"), 0)) {
        qobject_cast<QLineEdit *>(m_campos.value(QStringLiteral("ID_CODIGO_VTP_PAR")))->setText(QString::number(RET(2).toInt()));
        m_lblTipoVisita->setText(RET(1));
    }
}

void TCadParametros::escolherRota()
{
    VelmorMain::auxDeBotao = QStringLiteral("S");
    // Only active routes are offered, but lerDescricoes searches without regard to status, so a
    // stored route that has since been deactivated still shows its name.
    if (LV(30, QStringLiteral("DS_ROTA_ROT"),
           QStringLiteral("Select DS_ROTA_ROT AS Descricao, ID_CODIGO_ROT AS Codigo FROM ROTAS WHERE CD_STATUS_ROT = \"ATIVO\""),
           QString(), VelmorMain::auxDeBotao, QStringLiteral("order by 1"), QStringLiteral("S"), QStringLiteral("S"), 0)) {
        qobject_cast<QLineEdit *>(m_campos.value(QStringLiteral("ID_CODIGO_ROTA_VIS_PAR")))->setText(QString::number(RET(2).toInt()));
        m_lblRota->setText(RET(1));
    }
}

// Returns the value in the text form gravarLinha expects, with times as "HH:mm". For the schedule
// group this is the code behind the selected item; without a selection it is empty, which the
// integer column stores as NULL.
QString TCadParametros::valorCampo(const Campo &c) const
{
    QWidget *w = m_campos.value(c.coluna);
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *t = qobject_cast<QTimeEdit *>(w))
        return t->time().toString(QStringLiteral("HH:mm"));
    if (auto *cb = qobject_cast<QComboBox *>(w))
        return c.entrada == Entrada::GrupoHorario ? cb->currentData().toString() : cb->currentText();
    return QString();
}

void TCadParametros::habilitarCampos(bool on)
{
    for (QWidget *w : std::as_const(m_campos))
        w->setEnabled(on);
    // One test covers both buttons, since the same loop in the constructor creates them.
    if (m_lookupVtp) {
        m_lookupVtp->setEnabled(on);
        m_lookupRota->setEnabled(on);
    }
    // The e-mail password is locked along with the rest but not unlocked here; that is left to its
    // own button.
    if (!on)
        m_senhaEmail->setEnabled(false);
}

// Goes through Cancelar to return to browsing and read the row again, so after a save the form
// shows what the database really holds.
void TCadParametros::aposProgresso() { Cancelar(); }

// The screen works on one existing row, so searching, inserting and deleting just answer with a
// message.
void TCadParametros::Consultar() { ShowMessage(QStringLiteral("Consulta Inexistente!")); }
void TCadParametros::Incluir() { ShowMessage(QStringLiteral("Inclusão não permitida")); }
void TCadParametros::Excluir() { ShowMessage(QStringLiteral("Exclusao não Permitida")); }

void TCadParametros::Alterar()
{
    // Without a row loaded there would be nothing to edit or to return to on cancel.
    if (!m_abriu || m_linha.isEmpty()) {
        ShowMessage(QStringLiteral("Não existe Registros para serem alterados"));
        return;
    }
    modoEdicao();
    btnCancelar()->setFocus();
}

// Leaves edit mode and restores the form from the database. The e-mail password is outside this:
// it was written when its field lost the focus, and neither lerLinha nor mostrarLinha touches that
// field.
void TCadParametros::Cancelar()
{
    modoNavegacao();
    // Unsaved changes are dropped: the stored row is shown again.
    if (lerLinha())
        mostrarLinha();
    else
        ShowMessage(QStringLiteral("Erro Cancelamento!"));
}

// Checks the form, then saves the row and the equipment passwords as one unit. Any refusal or
// error returns early with the typed values still in the form, so the operator can correct them
// and confirm again.
void TCadParametros::Confirma()
{
    if (!editando()) {
        ShowMessage(QStringLiteral("Não existe Registros em modo Edição"));
        return;
    }
    // A value that fails its check is never saved.
    for (const QString &coluna : {QStringLiteral("CD_GATEWAY_PAR"), QStringLiteral("CD_IP_SERVIDOR_PAR"),
                                  QStringLiteral("CD_IP_WA_PAR"), QStringLiteral("CD_USUARIO_LOCAL_EQUIP_PAR"),
                                  QStringLiteral("CD_SENHA_LOCAL_EQUIP_PAR")}) {
        // Stops at the first refused field, so a single message appears and the cursor goes to its
        // cause. The focus check alone is not enough, as it covers just the fields the operator
        // has visited.
        if (!conferirCampo(coluna)) {
            m_campos.value(coluna)->setFocus();
            return;
        }
    }
    QList<ParametrosVelmor::Coluna> colunas;
    QMap<QString, QString> valores;
    QStringList senhas;
    for (const Campo &c : campos()) {
        // Passwords stay out of the plain UPDATE, which would store them as readable text;
        // gravarSenhaParametro writes them below.
        if (c.entrada == Entrada::Senha) {
            senhas << c.coluna;
            continue;
        }
        ParametrosVelmor::Tipo tipo = ParametrosVelmor::Tipo::Texto;
        const QString nome = c.coluna;
        // The storage type comes from the input kind and the column prefix. NR_VAGA_PADRAO_PAR and
        // CD_PORTA_WA_PAR are integers, CD_IP_WA_PAR stays text, and DS_PORT_EMAIL_PAR is named
        // outright because its prefix would make it text. A new numeric column outside these
        // patterns has to be added here, or its empty value would be saved as empty text instead
        // of NULL.
        if (c.entrada == Entrada::Hora)
            tipo = ParametrosVelmor::Tipo::Hora;
        else if (nome.startsWith(QLatin1String("NR_")) || nome.startsWith(QLatin1String("QT_"))
                 || nome.startsWith(QLatin1String("ID_")) || nome.startsWith(QLatin1String("CD_PORTA_"))
                 || nome == QLatin1String("DS_PORT_EMAIL_PAR"))
            tipo = ParametrosVelmor::Tipo::Inteiro;
        colunas.append({nome, tipo});
        valores.insert(nome, valorCampo(c));
    }
    QSqlDatabase db = VelmorForm()->dbConexao();
    QString sql;
    // The row and the passwords share one transaction, so a failure in any of them undoes all of
    // them.
    db.transaction();
    bool ok = ParametrosVelmor::gravarLinha(db, colunas, valores, VelmorMain::auxUsuario, &sql);
    // After the first failure the && skips the remaining password writes.
    for (const QString &s : std::as_const(senhas))
        ok = ok && gravarSenhaParametro(db, s, qobject_cast<QLineEdit *>(m_campos.value(s))->text());
    if (!ok) {
        db.rollback();
        ShowMessage(QStringLiteral("Erro Atualização do Registro"));
        return;
    }
    db.commit();
    // The fields are locked before the progress starts, so nothing typed after the commit can be
    // lost when the row is read again.
    habilitarCampos(false);
    rodarProgresso();
}

} // namespace velmor
