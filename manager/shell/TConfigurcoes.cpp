/*
 * Edits the station's settings file through a form built from the key list of ConfiguracaoEstacao,
 * and grants a client computer access to the database. The constructor reads the file once and
 * makes one widget per key, kept in m_campos; valor reads a widget back whatever its kind.
 * Confirma writes every key and closes the program, while LiberarCliente stores just the client
 * name and then runs the grant.
 */
#include "TConfigurcoes.h"

#include "ConfiguracaoEstacao.h"
#include "FuncoesJanela.h"
#include "GravaLog.h"
#include "Mensagem.h"
#include "StationConfig.h"
#include "StationConfig.h"
#include "VelmorMain.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmor {

TConfigurcoes::TConfigurcoes(QWidget *parent)
    : JanelaVelmor(5, parent), m_arquivo(velmorConfigPath(ConfigLocation::BesideProgram))
{
    setObjectName(QStringLiteral("Configurcoes"));
    setWindowTitle(QStringLiteral("Configuração Inicial"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    const QMap<QString, QString> valores = ConfiguracaoEstacao::ler(m_arquivo);
    for (const ConfiguracaoEstacao::Chave &c : ConfiguracaoEstacao::chaves()) {
        QWidget *w;
        if (c.lista.isEmpty()) {
            auto *e = new QLineEdit(valores.value(c.chave), this);
            w = e;
        } else {
            // Lists take no free text: a stored text that is no item leaves no selection.
            auto *cb = new QComboBox(this);
            cb->addItems(c.lista);
            cb->setCurrentIndex(Sincroniza_Combo(cb, valores.value(c.chave)));
            w = cb;
        }
        // The key doubles as object name and map index, so valor and campo find the widget by the
        // same text the file uses.
        w->setObjectName(c.chave);
        m_campos.insert(c.chave, w);
        // The host shares its row with the button that acts on it. m_liberar is set in this branch
        // alone and is connected after the loop, so chaves() must keep a ClientName entry.
        if (c.chave == QLatin1String("ClientName")) {
            auto *linha = new QWidget(this);
            auto *hl = new QHBoxLayout(linha);
            hl->setContentsMargins(0, 0, 0, 0);
            w->setParent(linha);
            hl->addWidget(w, 1);
            m_liberar = new QToolButton(linha);
            m_liberar->setText(QStringLiteral("Liberar"));
            hl->addWidget(m_liberar);
            form->addRow(c.rotulo, linha);
        } else if (c.chave == QLatin1String("PortaWPP")) {
            auto *linha = new QWidget(this);
            auto *hl = new QHBoxLayout(linha);
            hl->setContentsMargins(0, 0, 0, 0);
            w->setParent(linha);
            hl->addWidget(w, 1);
            hl->addWidget(new QLabel(QStringLiteral("Servidor"), linha));
            form->addRow(c.rotulo, linha);
        } else {
            form->addRow(c.rotulo, w);
        }
    }
    auto *botoes = new QHBoxLayout;
    m_confirma = new QPushButton(QStringLiteral("Confirma"), this);
    m_saida = new QPushButton(QStringLiteral("&Saída"), this);
    botoes->addStretch(1);
    botoes->addWidget(m_confirma);
    botoes->addWidget(m_saida);
    layout->addLayout(botoes);
    connect(m_confirma, &QPushButton::clicked, this, &TConfigurcoes::Confirma);
    connect(m_saida, &QPushButton::clicked, this, &JanelaVelmor::Encerra_Programa);
    connect(m_liberar, &QToolButton::clicked, this, &TConfigurcoes::LiberarCliente);
    setFixedSize(sizeHint().expandedTo(QSize(380, 360)));
}

// An unknown key gives a null widget, both casts fail and the result is an empty string. A list
// with no selection is empty too, so a stored text that matched no item is written back as empty
// by Confirma.
QString TConfigurcoes::valor(const QString &chave) const
{
    QWidget *w = m_campos.value(chave);
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *cb = qobject_cast<QComboBox *>(w))
        return cb->currentIndex() < 0 ? QString() : cb->currentText();
    return QString();
}

void TConfigurcoes::Confirma()
{
    QMap<QString, QString> valores;
    for (const ConfiguracaoEstacao::Chave &c : ConfiguracaoEstacao::chaves())
        valores.insert(c.chave, valor(c.chave));
    ConfiguracaoEstacao::gravar(m_arquivo, valores);
    Encerra_Programa();
}

// The host is checked before anything is written. It is then saved on its own, and the database
// instance is taken from the file just re-read, so text typed in the other fields but not yet
// confirmed plays no part in the grant.
void TConfigurcoes::LiberarCliente()
{
    const QString host = valor(QStringLiteral("ClientName")).trimmed();
    if (!ConfiguracaoEstacao::hostValido(host)) {
        // An empty or malformed host would grant the user to anyone, or break the statement.
        ShowMessage(QStringLiteral("Erro ao executar o comando."));
        return;
    }
    writeVelmorConfigKey(m_arquivo, QStringLiteral("ClientName"), host);
    const VelmorConfig cfg = readVelmorConfigFile(m_arquivo);
    const ConfiguracaoEstacao::ResultadoGrant r = ConfiguracaoEstacao::liberarCliente(cfg.Instancia_DB, host);
    if (r.ok) {
        ShowMessage(QStringLiteral("Comando executado com sucesso."));
        return;
    }
    // The operator sees just a general message; the reason in r.erro goes to the log, and only
    // when the log object exists.
    if (auxGAL)
        Grava_Log(VelmorMain::auxNomeProg, cm_N_Alerta_verm, QStringLiteral("GrtCl1"), cm_G_Modo_Arq_A_F, cm_S_GravaLog,
                  cm_N_Exibe_Mens, cm_N_2min_Mens, QStringLiteral("Liberação do cliente ") + host + QStringLiteral(": ") + r.erro,
                  QStringLiteral("N"), VelmorMain::auxHabMensagens);
    ShowMessage(QStringLiteral("Erro ao executar o comando."));
}

} // namespace velmor
