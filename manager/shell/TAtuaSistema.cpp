/*
 * Shows a small window with one button that runs the schema upgrade over a database connection of
 * its own. The constructor opens the connection, the button hands it to
 * schema::AtualizacaoSistema, and the destructor closes and unregisters it. After a successful
 * upgrade the main window's Parametros is called and this window ends.
 */
#include "TAtuaSistema.h"

#include "AtuSistema.h"
#include "Mensagem.h"
#include "StationConfig.h"
#include "VelmorMain.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>

namespace velmor {

// The random part of the connection name keeps two windows from sharing one registered connection.
TAtuaSistema::TAtuaSistema(QWidget *parent)
    : JanelaVelmor(4, parent), m_nome(QStringLiteral("AtuaSistema_") + QUuid::createUuid().toString(QUuid::Id128))
{
    setObjectName(QStringLiteral("AtuaSistema"));
    setWindowTitle(QStringLiteral("Atualizar Sistema"));
    auto *layout = new QVBoxLayout(this);
    auto *paginas = new QTabWidget(this);
    auto *pagina = new QWidget(paginas);
    auto *pl = new QVBoxLayout(pagina);
    m_atualizar = new QPushButton(QStringLiteral("Atualizar"), pagina);
    pl->addWidget(m_atualizar);
    pl->addStretch(1);
    paginas->addTab(pagina, QStringLiteral("Versão 1.0"));
    layout->addWidget(paginas);
    connect(m_atualizar, &QPushButton::clicked, this, &TAtuaSistema::btnAtualizarClick);
    resize(320, 160);
    move(0, 0);

    m_db = odbcConnection(m_nome);
    if (!DBConnect(m_db) || !openConnection(m_db)) {
        ShowMessage(QStringLiteral("Não foi possível se conectar ao Banco, verifique as configurações!"));
        // Ending is left to the event loop, since the object is still being constructed here.
        QTimer::singleShot(0, this, &JanelaVelmor::Encerra_Programa);
    }
}

TAtuaSistema::~TAtuaSistema()
{
    m_db.close();
    // The handle must be dropped before removeDatabase, or Qt finds the connection still in use.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_nome);
}

void TAtuaSistema::btnAtualizarClick()
{
    if (!m_db.isOpen()) {
        // The upgrade asks first and then finds the connection missing.
        if (AskYesNo(QStringLiteral("Confirma a execução desta operação?")))
            ShowMessage(QStringLiteral("Banco não conectado!"));
        return;
    }
    schema::AtualizacaoSistema atualizacao(m_db, VelmorMain::auxUsuario);
    if (atualizacao.btnAtualizarClick()) {
        if (VelmorForm())
            VelmorForm()->Parametros();
        Encerra_Programa();
    }
}

} // namespace velmor
