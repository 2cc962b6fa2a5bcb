/*
 * Sets up a record screen for camera addresses almost entirely as data. descricaoTela fills a
 * descriptor with the table, key, columns, filter and list behaviour, and the constructor passes
 * it to CadastroFrame before calling iniciar. The editor getters find their fields by column name,
 * so a renamed column must change in the descriptor and in the getters alike.
 */
#include "TCad_F_Configuracao_RTSP.h"

#include <QLineEdit>
#include <QRegularExpression>

namespace velmor {

DescricaoCadastro TCad_F_Configuracao_RTSP::descricaoTela()
{
    DescricaoCadastro d;
    d.detalhe();
    d.tag = 51;
    d.botaoMenu = QStringLiteral("btnConfigRTSP");
    d.titulo = QStringLiteral("Configuração RTSP");
    d.tituloPainel = QStringLiteral("Câmeras RTSP");
    d.tabela = QStringLiteral("RTSPPHOTOSTATION");
    d.codigo = QStringLiteral("RTS");
    d.chave = QStringLiteral("CD_CAMERA_RTS");
    d.colunaUsuCad = QStringLiteral("CD_USUARIO_RTS");
    d.colunas = {{QStringLiteral("DS_LOCAL_RTS"), QStringLiteral("Descrição do Local da Câmera"), 30},
                 {QStringLiteral("DS_RTSP_CONNECT_RTS"), QStringLiteral("Descrição do Endereço RTSP"), 200, {}, true, true,
                  &TCad_F_Configuracao_RTSP::enderecoMascarado}};
    d.filtros = {{QStringLiteral("Descrição do Local :"), QStringLiteral("DS_LOCAL_RTS")}};
    // The list: the active cameras; after an inclusion or a deletion every row read stays in
    // view until the next read.
    d.cargaSoAtivos = true;
    d.filtroAtivos = false;
    d.incluirSoNova = false;
    d.incluirOrdenado = true;
    d.cancelarRecarrega = true;
    d.cancelarConsultaNavega = true;
    d.executarNavega = true;
    d.consultarFocaFiltro = true;
    return d;
}

TCad_F_Configuracao_RTSP::TCad_F_Configuracao_RTSP(QWidget *parent) : CadastroFrame(descricaoTela(), parent)
{
    setObjectName(QStringLiteral("Cad_F_Configuracao_RTSP"));
    iniciar();
}

QLineEdit *TCad_F_Configuracao_RTSP::edtLocal() const
{
    return qobject_cast<QLineEdit *>(editor(QStringLiteral("DS_LOCAL_RTS")));
}

QLineEdit *TCad_F_Configuracao_RTSP::edtEndereco() const
{
    return qobject_cast<QLineEdit *>(editor(QStringLiteral("DS_RTSP_CONNECT_RTS")));
}

QString TCad_F_Configuracao_RTSP::enderecoMascarado(const QString &endereco)
{
    static const QRegularExpression re(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*://[^:/@]*):([^@/]*)@"));
    QString r = endereco;
    return r.replace(re, QStringLiteral("\\1:****@"));
}

} // namespace velmor
