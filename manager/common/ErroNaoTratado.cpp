#include "ErroNaoTratado.h"

#include "Mensagem.h"

#include <QPointer>
#include <cxxabi.h>
#include <cstdlib>
#include <exception>
#include <typeinfo>

namespace velmor {

namespace {
struct Tratador {
    QPointer<QObject> dono;
    TratadorErro funcao;
};
Tratador &atual()
{
    static Tratador t;
    return t;
}

QString nomeClasse(const std::type_info &tipo)
{
    int status = 0;
    char *nome = abi::__cxa_demangle(tipo.name(), nullptr, nullptr, &status);
    const QString r = QString::fromLatin1(status == 0 && nome ? nome : tipo.name());
    std::free(nome);
    return r;
}
} // namespace

void tratarErroNaoTratado(const QString &classe, const QString &mensagem)
{
    Tratador &t = atual();
    if (t.dono && t.funcao) {
        t.funcao(classe, mensagem);
        return;
    }
    ShowMessage(mensagem);
}

void assumirErros(QObject *dono, TratadorErro tratador)
{
    atual() = Tratador{dono, std::move(tratador)};
}

void devolverErros(QObject *dono)
{
    if (atual().dono == dono)
        atual() = Tratador{};
}

bool VelmorApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        tratarErroNaoTratado(nomeClasse(typeid(e)), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        const std::type_info *tipo = abi::__cxa_current_exception_type();
        tratarErroNaoTratado(tipo ? nomeClasse(*tipo) : QStringLiteral("Exception"), QStringLiteral("Erro desconhecido"));
    }
    return false;
}

} // namespace velmor
