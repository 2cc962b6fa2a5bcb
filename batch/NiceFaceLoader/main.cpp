// NiceFaceLoader: subscribes the Nice face terminals to their events, sets their clocks and
// loads their people with face, card, validity and time templates. Started by the monitor's
// full-load scheduler with one argument, message "0023" with every double quote written as
// '#'; ends on its own.
#include "LoaderJanela.h"
#include "NiceCarga.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace velmor;

// The expanded window's tabs: the people found on the terminal and the last listing answer.
static void montarJanela(carga::LoaderJanela &janela, QObject &marca)
{
    auto *nice = static_cast<nice::NiceCarga *>(&marca);
    auto *abas = new QTabWidget(&janela);
    auto *limpa = new QWidget(abas);
    auto *lista = new QListWidget(limpa);
    lista->setObjectName(QStringLiteral("lstCD_PESSOA_PES"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Library ID:"), new QLineEdit(QStringLiteral("0"), limpa));
    form->addRow(QStringLiteral("Offset:"), new QLineEdit(QStringLiteral("0"), limpa));
    auto *v = new QVBoxLayout(limpa);
    v->addWidget(lista, 1);
    v->addLayout(form);
    v->addWidget(new QPushButton(QStringLiteral("Query Persons"), limpa));   // it has no action
    auto *resposta = new QPlainTextEdit(abas);
    resposta->setReadOnly(true);
    abas->addTab(limpa, QStringLiteral("Limpa Facial"));
    abas->addTab(resposta, QStringLiteral("Resposta"));
    janela.adicionarExpandido(abas);
    QObject::connect(nice, &nice::NiceCarga::listaIniciada, lista, &QListWidget::clear);
    QObject::connect(nice, &nice::NiceCarga::pessoaEncontrada, lista, [lista](const QString &l) { lista->addItem(l); });
    QObject::connect(nice, &nice::NiceCarga::respostaListagem, resposta, &QPlainTextEdit::setPlainText);
}

int main(int argc, char *argv[])
{
    return carga::executarCarga(
        argc, argv, nice::NiceCarga::perfil(),
        [](carga::CargaFrame &f) { return std::make_unique<nice::NiceCarga>(f); }, montarJanela);
}
