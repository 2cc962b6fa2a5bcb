#include "TCadBioDigitais.h"

#include "CapturaFacial.h"
#include "Db.h"
#include "Mensagem.h"
#include "SenhasParametros.h"
#include "VelmorMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace velmor {

namespace {
const char *nomeCor(TCadBioDigitais::Cor c)
{
    switch (c) {
    case TCadBioDigitais::Cor::Verde: return "green";
    case TCadBioDigitais::Cor::Vermelho: return "red";
    case TCadBioDigitais::Cor::Amarelo: return "yellow";
    default: return "gray";
    }
}
} // namespace

TCadBioDigitais::TCadBioDigitais(Marca marca, int pessoa, const QString &nome, QWidget *parent)
    : QDialog(parent), m_marca(marca), m_pessoa(pessoa), m_nome(nome)
{
    setWindowTitle(marca == Marca::ControlId ? QStringLiteral("CadBioControl_ID") : QStringLiteral("Cadastro de Digitais Hikvision"));
    auto *l = new QVBoxLayout(this);
    l->addWidget(new QLabel(QStringLiteral("ID Pessoa : %1    Nome : %2").arg(pessoa).arg(nome), this));
    auto *mapa = new QGridLayout;
    mapa->addWidget(new QLabel(QStringLiteral("Esquerda"), this), 0, 0, 1, 5, Qt::AlignCenter);
    mapa->addWidget(new QLabel(QStringLiteral("Direita"), this), 0, 5, 1, 5, Qt::AlignCenter);
    for (int n = 1; n <= 10; ++n) {
        m_dedos[n] = new QPushButton(QString::number(n), this);
        m_dedos[n]->setObjectName(QStringLiteral("sp%1").arg(n));
        m_dedos[n]->setFixedSize(32, 32);
        mapa->addWidget(m_dedos[n], 1, n - 1);
        connect(m_dedos[n], &QPushButton::clicked, this, [this, n] { clicarDedo(n); });
    }
    l->addLayout(mapa);
    if (marca == Marca::Hikvision) {
        m_faciais = new QComboBox(this);
        l->addWidget(m_faciais);
        SqlQuery q(VelmorForm() ? VelmorForm()->dbConexao() : QSqlDatabase::database());
        const QString sql = QStringLiteral(
            "SELECT E.DS_EQUIPAMENTO_EQP, E.CD_IP_EQP, E.CD_PORTA_EQP FROM EQUIPAMENTOS E JOIN EQUIPAMENTO_TIPOS T "
            "ON T.ID_CODIGO_EQT = E.ID_CODIGO_EQT_EQP WHERE E.CD_STATUS_EQP = \"ATIVO\" AND E.IC_HABILITADO_EQP = \"True\" "
            "AND E.ID_CODIGO_EQT_EQP = 14 AND T.CD_STATUS_EQT = \"ATIVO\" AND T.IC_FACIAL_EQT = \"S\"");
        if (!q.exec(sql))
            ShowMessage(QStringLiteral("Erro Sql\r") + sql);
        while (q.next())
            m_faciais->addItem(q.text(0), QStringList{q.text(1), q.text(2)});
        m_faciais->setCurrentIndex(-1);
        m_terminal = new CapturaFacial(this);
        connect(m_terminal, &CapturaFacial::falhou, this, [this](const QString &m) {
            m_ocupada = false;
            ShowMessage(m);
        });
        connect(m_terminal, &CapturaFacial::digitalCapturada, this, &TCadBioDigitais::digitalHikvision);
    } else {
        auto *capturas = new QHBoxLayout;
        for (int n = 1; n <= 3; ++n) {
            auto *c = new QVBoxLayout;
            m_imagens[n] = new QLabel(this);
            m_imagens[n]->setFixedSize(80, 100);
            m_imagens[n]->setScaledContents(true);
            m_captura[n] = new QPushButton(QStringLiteral("Captura %1").arg(n), this);
            c->addWidget(m_imagens[n]);
            c->addWidget(m_captura[n]);
            capturas->addLayout(c);
        }
        l->addLayout(capturas);
        connect(m_captura[2], &QPushButton::clicked, this, [this] { capturar(2); });
        connect(m_captura[3], &QPushButton::clicked, this, [this] { capturar(3); });
    }
    m_status = new QLabel(QStringLiteral("Status: - - - -"), this);
    m_status->setObjectName(QStringLiteral("lbStatus"));
    l->addWidget(m_status);
    m_chkPanico = new QCheckBox(QStringLiteral("Pânico"), this);
    l->addWidget(m_chkPanico);
    auto *botoes = new QHBoxLayout;
    m_cadastrar = new QPushButton(QStringLiteral("Cadastrar"), this);
    m_excluir = new QPushButton(QStringLiteral("Excluir Biometria"), this);
    m_cancela = new QPushButton(QStringLiteral("Cancela"), this);
    m_panico = new QPushButton(QStringLiteral("Altera Pânico"), this);
    for (QPushButton *b : {m_cadastrar, m_excluir, m_cancela, m_panico})
        botoes->addWidget(b);
    l->addLayout(botoes);
    connect(m_cadastrar, &QPushButton::clicked, this, &TCadBioDigitais::Cadastrar);
    connect(m_cancela, &QPushButton::clicked, this, &TCadBioDigitais::Cancela);
    connect(m_panico, &QPushButton::clicked, this, &TCadBioDigitais::alterarPanico);
    connect(m_excluir, &QPushButton::clicked, this, [this] {
        m_cadastrar->setEnabled(false);
        m_excluir->setEnabled(false);
        m_excluindo = true;
        bool algum = false;
        for (int n = 1; n <= 10; ++n)
            algum = algum || m_cores[n] == Cor::Verde || m_cores[n] == Cor::Vermelho;
        ShowMessage(m_pessoa <= 0 ? QStringLiteral("Escolha uma pessoa antes!")
                    : algum     ? QStringLiteral("Escolha uma biometria para ser excluída!")
                                : QStringLiteral("Não existe biometrias para serem excluídas!"));
    });
    m_pisca = new QTimer(this);
    m_pisca->setInterval(1000);
    connect(m_pisca, &QTimer::timeout, this, [this] {
        if (m_marcado > 0)
            m_dedos[m_marcado]->setStyleSheet(m_dedos[m_marcado]->styleSheet().contains(QLatin1String("gray"))
                                                  ? QStringLiteral("background:%1").arg(QLatin1String(nomeCor(m_cores[m_marcado])))
                                                  : QStringLiteral("background:gray"));
    });
    Cancela();
    pintarMapa();
}

QString TCadBioDigitais::tabela() const
{
    return m_marca == Marca::ControlId ? QStringLiteral("BIO_CONTROL_ID") : QStringLiteral("BIO_HIKVISION");
}
QString TCadBioDigitais::codigo() const { return m_marca == Marca::ControlId ? QStringLiteral("BCI") : QStringLiteral("BHK"); }

void TCadBioDigitais::pintar(int dedo, Cor cor)
{
    m_cores[dedo] = cor;
    m_dedos[dedo]->setStyleSheet(QStringLiteral("background:%1").arg(QLatin1String(nomeCor(cor))));
}

void TCadBioDigitais::pintarMapa()
{
    for (int n = 1; n <= 10; ++n)
        pintar(n, Cor::Cinza);
    const QString sql = QStringLiteral("SELECT NR_FINGER_%1, IC_PANICO_%1 FROM %2 WHERE ID_CODIGO_%1 = ?").arg(codigo(), tabela());
    SqlQuery q(VelmorForm() ? VelmorForm()->dbConexao() : QSqlDatabase::database());
    if (!q.exec(sql, {m_pessoa})) {
        ShowMessage(QStringLiteral("Erro Sql\r") + sql);
        return;
    }
    while (q.next()) {
        const int n = q.value(0).toInt();
        if (n >= 1 && n <= 10)
            pintar(n, q.text(1) != QLatin1String("N") ? Cor::Vermelho : Cor::Verde);
    }
}

void TCadBioDigitais::Cancela()
{
    m_excluindo = false;
    m_cadastrar->setEnabled(true);
    m_excluir->setEnabled(true);
    m_pisca->stop();
    if (m_marcado > 0)
        pintar(m_marcado, m_cores[m_marcado]);
    m_marcado = 0;
}

void TCadBioDigitais::clicarDedo(int n)
{
    const bool cadastrado = m_cores[n] == Cor::Verde || m_cores[n] == Cor::Vermelho;
    if (cadastrado) {
        m_pisca->stop();
        if (m_marcado > 0)
            pintar(m_marcado, m_cores[m_marcado]);
        m_marcado = n;
        m_pisca->start();
    }
    if (!m_excluindo) {
        if (m_pessoa <= 0) {
            ShowMessage(QStringLiteral("Escolha uma Pessoa antes!"));
        } else if (cadastrado) {
            ShowMessage(QStringLiteral("Dedo já cadastrado!"));
            m_escolhido = 0;
        } else {
            for (int d = 1; d <= 10; ++d)
                if (m_cores[d] == Cor::Amarelo)
                    pintar(d, Cor::Cinza);
            pintar(n, Cor::Amarelo);
            m_escolhido = n;
        }
        return;
    }
    if (!cadastrado) {
        ShowMessage(QStringLiteral("Não existe biometria cadastrada para esse dedo!"));
        return;
    }
    excluirDedo(n);
}

void TCadBioDigitais::excluirDedo(int n)
{
    if (!AskYesNo(QStringLiteral("Confirma a exclusão da biometria número %1 de %2?").arg(n).arg(m_nome))) {
        Cancela();
        return;
    }
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE ID_CODIGO_%2 = ? AND NR_FINGER_%2 = ?").arg(tabela(), codigo());
    SqlQuery q(VelmorForm()->dbConexao());
    if (!q.exec(sql, {m_pessoa, n})) {
        ShowMessage(QStringLiteral("Erro Sql\r") + sql);
        return;
    }
    m_atuaRemota = true;
    ShowMessage(QStringLiteral("Biometria excluída do sistema com sucesso"));
    Cancela();
    pintarMapa();
}

void TCadBioDigitais::alterarPanico()
{
    m_pisca->stop();
    if (m_marcado <= 0) {
        ShowMessage(QStringLiteral("Não existe nenhum dedo escolhido, clique sobre um dedo para prosseguir!"));
        return;
    }
    const QString novo = m_cores[m_marcado] == Cor::Vermelho ? QStringLiteral("N") : QStringLiteral("S");
    if (!AskYesNo(QStringLiteral("Deseja alterar a condição de pânico do Dedo %1 para %2 ?").arg(m_marcado).arg(novo))) {
        Cancela();
        return;
    }
    const QString sql = QStringLiteral("UPDATE %1 SET IC_PANICO_%2 = ? WHERE ID_CODIGO_%2 = ? AND NR_FINGER_%2 = ?")
                            .arg(tabela(), codigo());
    SqlQuery q(VelmorForm()->dbConexao());
    if (q.exec(sql, {novo, m_pessoa, m_marcado}))
        m_atuaRemota = true;
    else
        ShowMessage(QStringLiteral("Erro Sql\r") + sql);
    m_marcado = 0;
    pintarMapa();
}

void TCadBioDigitais::status(const QString &texto, bool vermelho)
{
    m_status->setText(QStringLiteral("Status: ") + texto);
    m_status->setStyleSheet(vermelho ? QStringLiteral("color:red") : QStringLiteral("color:blue"));
}

void TCadBioDigitais::Cadastrar()
{
    if (m_escolhido <= 0 || m_cores[m_escolhido] != Cor::Amarelo) {
        ShowMessage(QStringLiteral("Escolha um Dedo Antes!"));
        return;
    }
    if (m_marca == Marca::Hikvision) {
        if (m_faciais->currentIndex() < 0) {
            ShowMessage(QStringLiteral("Escolha uma facial Antes!"));
            return;
        }
        const QStringList t = m_faciais->currentData().toStringList();
        m_terminal->setCredenciais(parametro(QStringLiteral("CD_USUARIO_WEB_EQUIP_PAR")),
                                   lerSenhaParametro(VelmorForm()->dbConexao(), SenhaPar::WebEquip));
        m_ocupada = m_terminal->capturarDigital({t.value(0), t.value(1), CapturaFacial::Hikvision});
        return;
    }
    for (int n = 1; n <= 3; ++n)
        m_imagens[n]->clear();
    capturar(1);
}

void TCadBioDigitais::capturar(int n)
{
    if (m_ocupada)
        return;
    m_ocupada = true;
    status(n == 10 ? QStringLiteral("Por favor, aguarde...") : QStringLiteral("Coloque o dedo no sensor..."), false);
    // The reader blocks until a finger comes: its calls run off the window's thread.
    auto *w = new QFutureWatcher<EnrolamentoDigital::Resultado>(this);
    connect(w, &QFutureWatcherBase::finished, this, [this, w, n] {
        w->deleteLater();
        m_ocupada = false;
        aposPasso(n, w->result());
    });
    w->setFuture(QtConcurrent::run([this, n] { return m_enrolamento.passo(n); }));
}

void TCadBioDigitais::aposPasso(int n, const EnrolamentoDigital::Resultado &r)
{
    if (n <= 3) {
        if (!r.imagem.isNull())
            m_imagens[n]->setPixmap(QPixmap::fromImage(r.imagem));
        if (n < 3)
            m_captura[n + 1]->setEnabled(true);
    }
    if (!r.ok) {
        status(r.status, r.vermelho);
        return;
    }
    if (n == 1 || n == 2) {
        status(QStringLiteral("Captura %1 concluída! Faça a Captura %2.").arg(n).arg(n + 1), false);
        return;
    }
    if (n == 3) {
        if (AskYesNo(QStringLiteral("Confirma a inclusão da biometria?")))
            capturar(10);
        status(QStringLiteral("Captura 3 concluída! Confirme o cadastro ou cancele."), false);
        return;
    }
    // Merged: store, repaint, and hand back.
    QString erro;
    if (!m_enrolamento.armazenar(VelmorForm()->dbConexao(), m_pessoa, m_escolhido, m_chkPanico->isChecked(),
                                 VelmorMain::auxUsuario, &erro)) {
        ShowMessage(QStringLiteral("Erro Sql\r") + erro);
        return;
    }
    m_atuaRemota = true;
    pintarMapa();
    Cancela();
    close();
}

void TCadBioDigitais::digitalHikvision(const QString &modelo)
{
    m_ocupada = false;
    QString erro;
    if (!gravarDigitalHikvision(VelmorForm()->dbConexao(), m_pessoa, m_escolhido, m_chkPanico->isChecked(), modelo,
                                VelmorMain::auxUsuario, &erro)) {
        // Asked only once the finger is stored.
        ShowMessage(QStringLiteral("Erro Sql\r") + erro);
        return;
    }
    m_atuaRemota = true;
    pintarMapa();
    Cancela();
    if (!AskYesNo(QStringLiteral("Digital registrada, continua o cadastramento?")))
        close();
}

void TCadBioDigitais::closeEvent(QCloseEvent *e)
{
    // The credential screen frees the window once it has read the hand-back.
    emit devolver(m_atuaRemota, m_marca == Marca::ControlId ? QStringLiteral("CAD_BIO_CTRLID")
                                                             : QStringLiteral("CAD_BIO_HIKVISION"));
    QDialog::closeEvent(e);
}

} // namespace velmor
