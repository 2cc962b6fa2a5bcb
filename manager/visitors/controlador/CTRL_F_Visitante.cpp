#include "CTRL_F_Visitante.h"

#include "JanelaRegistro.h"
#include "Mensagem.h"
#include "PainelVisitante.h"
#include "SincronizadorVisitante.h"
#include "VelmorMain.h"

#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace velmor {

CTRL_F_Visitante::CTRL_F_Visitante(QWidget *parent) : JanelaVelmor(kTag, parent)
{
    setWindowTitle(QStringLiteral("Velmor Controlador Visitante"));
    resize(673, 480);
    MainWindowServices *principal = VelmorForm();
    if (principal)
        principal->Parametros();
    const QSqlDatabase db = principal ? principal->dbConexao() : QSqlDatabase::database();
    m_sinc = new visitantes::SincronizadorVisitante(db, QStringLiteral("LOCAL"), false, visitantes::TemposVisitante(), this);
    m_sinc->iniciar();
    m_painel = new visitantes::PainelVisitante(m_sinc, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_painel);

    // Queued, so the visitor screen gets each notice after the writer returned, in order.
    connect(m_sinc, &visitantes::SincronizadorVisitante::aviso, this, [](const QString &texto) {
        QTimer::singleShot(0, [texto] {
            if (MainWindowServices *f = VelmorForm())
                f->setReceive_Parametro(texto);
        });
    }, Qt::QueuedConnection);
    connect(m_sinc, &visitantes::SincronizadorVisitante::erroSql, this, [](const QString &texto) { ShowMessage(texto); });
    connect(m_painel->btnClose(), &QPushButton::clicked, this, &JanelaVelmor::Encerra_Programa);
}

CTRL_F_Visitante::~CTRL_F_Visitante() { m_sinc->fechar(); }

void CTRL_F_Visitante::setParametro(const QString &value) { m_sinc->setReceive_Parametro(value); }

void CTRL_F_Visitante::InicializarComLocal(const QString &local) { m_painel->InicializarComLocal(local); }

void CTRL_F_Visitante::aoFechar() { m_sinc->fechar(); }

} // namespace velmor

VELMOR_REGISTRAR_JANELA(45, velmor::CTRL_F_Visitante)
