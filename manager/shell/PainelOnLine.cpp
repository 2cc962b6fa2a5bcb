/*
 * Builds the on-line equipment panel, keeps it alive when its frame is closed, and mirrors the
 * shared OnLineState into the program-wide lists of VelmorMain. The creator wires everything up:
 * an event filter that turns a close into a request to the main window, and two signals that redo
 * the copy. liberarPainelOnLine later finds that filter by its object name and lets the next close
 * through.
 */
#include "PainelOnLine.h"

#include "OnLinePanelWindow.h"
#include "VelmorMain.h"

#include <QCheckBox>
#include <QEvent>

namespace velmor {

namespace {

// The frame's close of the panel becomes a close request by tag, which only moves it aside.
class FechamentoPainel : public QObject {
public:
    using QObject::QObject;
    bool liberado = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Once liberado is set, a close reaches the panel like any other event.
        if (event->type() != QEvent::Close || liberado)
            return QObject::eventFilter(watched, event);
        event->ignore();
        if (MainWindowServices *form = VelmorForm())
            form->solicitarFechamento(46);
        return true;
    }
};

// All four lists are filled in one pass, so the same index means the same equipment in each.
void copiarListas()
{
    const auto &entradas = online::OnLineState::instance().entradas();
    QStringList ip, cor, id, descricao;
    for (const auto &e : entradas) {
        ip << e.ip;
        cor << QString::number(e.cor);
        id << e.id;
        descricao << e.descricao;
    }
    VelmorMain::auxOnLine_CD_IP_EQP = ip;
    VelmorMain::auxOnLine_CD_COLOR_EQP = cor;
    VelmorMain::auxOnLine_ID_CODIGO_EQP = id;
    VelmorMain::auxOnLine_DS_EQUIPAMENTO_EQP = descricao;
    VelmorMain::auxMainCountEqpto = online::OnLineState::instance().auxMainCountEqpto();
}

} // namespace

QWidget *criarPainelOnLine(const QString &conexao, int rodadaMs)
{
    online::PanelSettings s;
    s.programa = online::Programa::Gerencial;
    s.estacao = VelmorMain::auxEstacao;
    s.connectionName = conexao;
    s.onlineState = &online::OnLineState::instance();
    s.roundMs = rodadaMs;
    QWidget *w = online::createOnLinePanelWindow(s);
    if (auto *painel = qobject_cast<online::OnLinePanelWindow *>(w))
        painel->pararExibicao()->setChecked(VelmorMain::auxExibeOnLine != QLatin1String("S"));
    // As a child of the panel, the filter lives exactly as long as the panel does.
    auto *filtro = new FechamentoPainel(w);
    filtro->setObjectName(QStringLiteral("fechamentoPainel"));
    w->installEventFilter(filtro);
    auto &estado = online::OnLineState::instance();
    QObject::connect(&estado, &online::OnLineState::recriado, w, &copiarListas);
    QObject::connect(&estado, &online::OnLineState::mudou, w, &copiarListas);
    // The signals report later changes, so the present state is copied once by hand.
    copiarListas();
    return w;
}

void liberarPainelOnLine(QWidget *painel)
{
    if (!painel)
        return;
    // The class has no Q_OBJECT, so the object name alone justifies the static_cast.
    if (auto *f = painel->findChild<QObject *>(QStringLiteral("fechamentoPainel"), Qt::FindDirectChildrenOnly))
        static_cast<FechamentoPainel *>(f)->liberado = true;
}

} // namespace velmor
