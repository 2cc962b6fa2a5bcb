#include "TCadCartaoVisita.h"

#include "JanelaRegistro.h"
#include "LeitorMesa.h"
#include "Mensagem.h"
#include "VelmorMain.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace velmor {

namespace {
const QString kCodigo = QStringLiteral("CD_CARTAO_VCT");
}

DescricaoCadastro TCadCartaoVisita::descricaoTela()
{
    DescricaoCadastro d = DescricaoCadastro::de(23, QStringLiteral("btnCartaoVisitante"),
                                                QStringLiteral("Cadastro de Cartão de Visitas"),
                                                QStringLiteral("Cartão de Visitas"), QStringLiteral("VISITANTE_CARTOES"),
                                                QStringLiteral("VCT"));
    // The column's width: a longer reading of the desk reader stays whole, to be refused.
    d.colunas = {{kCodigo, QStringLiteral("Código Wiegand Cartão"), 10}};
    d.filtros = {{QStringLiteral("Cód. Wiegand :"), kCodigo}};
    d.ordemDaTabela = true;
    d.msgFalhaGravacao = QStringLiteral("Erro Atualização, tente novamente!");
    return d;
}

bool TCadCartaoVisita::codigoValido(const QString &codigo)
{
    static const QRegularExpression oitoDigitos(QStringLiteral("^[0-9]{8}$"));
    return oitoDigitos.match(codigo).hasMatch();
}

TCadCartaoVisita::TCadCartaoVisita(QWidget *parent, int leitorMs) : CadastroFrame(descricaoTela(), parent)
{
    setObjectName(QStringLiteral("CadCartaoVisita"));
    m_btnReader = new QPushButton(QStringLiteral("Leitor"), this);
    m_btnReader->setObjectName(QStringLiteral("btnStartStopReader"));
    auto *l = new QHBoxLayout;
    l->addWidget(m_btnReader);
    l->addStretch(1);
    conteudo()->addLayout(l);
    m_leitura = new LeituraMesa(this, leitorMs);
    connect(m_btnReader, &QPushButton::clicked, this, [this] {
        m_btnReader->setEnabled(false);
        m_leitura->iniciar();
    });
    connect(m_leitura, &LeituraMesa::lido, this, [this](const QString &codigo) {
        if (pendente())
            setTextoEditor(kCodigo, codigo);
    });
    connect(m_leitura, &LeituraMesa::terminou, this, [this] { m_btnReader->setEnabled(true); });
    iniciar();
}

// Only digits are typed, at most 8 (the field's length).
void TCadCartaoVisita::restringirCodigo()
{
    if (auto *e = qobject_cast<QLineEdit *>(editor(kCodigo)))
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,8}")), e));
}

void TCadCartaoVisita::Incluir()
{
    CadastroFrame::Incluir();
    restringirCodigo();
}

void TCadCartaoVisita::Alterar()
{
    CadastroFrame::Alterar();
    restringirCodigo();
}

bool TCadCartaoVisita::conferir(const QVariantMap &l)
{
    // Pasted letters pass a length check; the monitor compares the stored code with what a
    // reader sends, always digits.
    if (!codigoValido(RegistroTabela::texto(l.value(kCodigo)))) {
        ShowMessage(QStringLiteral("Código Wiegand inválido!"));
        return false;
    }
    return true;
}

void TCadCartaoVisita::antesDeGravar(QVariantMap &l)
{
    // The table has no last-update pair: the creation pair says who wrote the row last.
    l.remove(QStringLiteral("CD_USU_ULT_ATU_VCT"));
    l.remove(QStringLiteral("TS_ULT_ATU_VCT"));
    l.insert(QStringLiteral("CD_USU_CAD_VCT"), VelmorMain::auxUsuario);
    l.insert(QStringLiteral("TS_CADASTRO_VCT"), QDateTime::currentDateTime());
}

void TCadCartaoVisita::Excluir()
{
    if (linhas() == 0 || linhaAtual() < 0) {
        ShowMessage(descricao().msgSemExclusao);
        return;
    }
    if (!AskYesNo(QStringLiteral("Você tem certeza que deseja excluir o registro?")))
        return;
    if (!atualizarCorrente({{QStringLiteral("CD_STATUS_VCT"), QStringLiteral("INATIVO")},
                            {QStringLiteral("CD_USU_CAD_VCT"), VelmorMain::auxUsuario},
                            {QStringLiteral("TS_CADASTRO_VCT"), QDateTime::currentDateTime()}})) {
        ShowMessage(descricao().msgFalhaExclusao);
        return;
    }
    rodarProgresso();
    ShowMessage(descricao().msgExclusaoOk);
}

VELMOR_REGISTRAR_JANELA(23, TCadCartaoVisita)

} // namespace velmor
