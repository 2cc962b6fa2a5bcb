#include "TConversor.h"

#include "Mensagem.h"
#include "Paths.h"
#include "RegrasImagem.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmor::foto {

TConversor::TConversor(const QStringList &argumentos, int fecharAposMs, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Conversor"));
    setWindowTitle(QStringLiteral("Conversor de Imagem"));
    m_origem = argumentos.value(0);
    m_pasta = argumentos.value(1);
    m_codigo = argumentos.value(2);

    auto *layout = new QVBoxLayout(this);
    m_logo = new QLabel(this);
    m_logo->setObjectName(QStringLiteral("Logo"));
    m_logo->setFixedSize(kRetrato);
    m_logo->setFrameShape(QFrame::Box);
    layout->addWidget(m_logo);
    auto *campos = new QFormLayout;
    campos->addRow(QStringLiteral("Origem :"), new QLabel(m_origem, this));
    campos->addRow(QStringLiteral("Destino :"), new QLabel(m_pasta, this));
    campos->addRow(QStringLiteral("Código :"), new QLabel(m_codigo, this));
    layout->addLayout(campos);
    m_btnImagem = new QPushButton(QStringLiteral("Imagem"), this);
    layout->addWidget(m_btnImagem);
    connect(m_btnImagem, &QPushButton::clicked, this, [this] {
        const QString arquivo = m_escolher ? m_escolher()
                                           : QFileDialog::getOpenFileName(this, QString(), QString(),
                                                                          QStringLiteral("JPEG (*.jpg *.jpeg *.JPG *.JPEG)"));
        if (!arquivo.isEmpty())
            converter(arquivo, destinoManual(arquivo));
    });
    move(0, 0);

    m_fechar.setSingleShot(true);
    m_fechar.setInterval(fecharAposMs);
    connect(&m_fechar, &QTimer::timeout, this, [this] {
        close();
        emit encerrar();
    });
}

QString TConversor::destinoFoto(const QString &pasta, const QString &codigo)
{
    if (codigo.isEmpty() || codigo.contains(QLatin1Char('/')) || codigo.contains(QLatin1Char('\\'))
        || codigo == QLatin1String(".") || codigo == QLatin1String(".."))
        return {};
    // The photo readers look for <id>.jpg.
    return dbFolder(pasta) + codigo + QStringLiteral(".jpg");
}

QString TConversor::destinoManual(const QString &origem)
{
    const QFileInfo f(origem);
    return f.dir().filePath(f.completeBaseName() + QStringLiteral("_thumb.JPG"));
}

bool TConversor::converter(const QString &origem, const QString &destino)
{
    QImage retrato;
    const QString erro = destino.isEmpty() ? QStringLiteral("Erro ao carregar imagem")
                                           : converterParaRetrato(origem, destino, &retrato);
    if (!retrato.isNull())
        m_logo->setPixmap(QPixmap::fromImage(retrato));
    if (!erro.isEmpty()) {
        ShowMessage(erro);
        return false;
    }
    return true;
}

bool TConversor::iniciar()
{
    if (m_origem.isEmpty() || m_pasta.isEmpty() || m_codigo.isEmpty())
        return false;
    // Whatever the outcome, a started conversion ends the program after a while.
    m_fechar.start();
    return converter(m_origem, destinoFoto(m_pasta, m_codigo));
}

} // namespace velmor::foto
