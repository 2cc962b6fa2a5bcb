#pragma once
#include "CadastroFrame.h"

class QLineEdit;

namespace velmor {

// "Configuração RTSP": the cameras the RTSP photo station takes photos from. Browsing shows
// the addresses with the password part masked; editing shows them as stored.
class TCad_F_Configuracao_RTSP : public CadastroFrame {
    Q_OBJECT
public:
    explicit TCad_F_Configuracao_RTSP(QWidget *parent = nullptr);

    static DescricaoCadastro descricaoTela();

    QLineEdit *edtLocal() const;
    QLineEdit *edtEndereco() const;
    QLineEdit *edtConsultaLocal() const { return filtro(QStringLiteral("DS_LOCAL_RTS")); }
    QString local(int row) const { return valor(row, QStringLiteral("DS_LOCAL_RTS")); }
    QString endereco(int row) const { return valor(row, QStringLiteral("DS_RTSP_CONNECT_RTS")); }

    // The address as the list shows it: "user:password@" becomes "user:****@".
    static QString enderecoMascarado(const QString &endereco);
};

} // namespace velmor
