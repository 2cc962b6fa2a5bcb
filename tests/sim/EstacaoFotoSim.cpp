// A stand-in photo station (webcam or RTSP, by the name it is installed under): holds its
// caption, takes "0019" as its argument, listens on 127.0.0.1 at its port, and answers each
// "0020" at once as if the operator had pressed the photo button: it writes a real JPEG of
// the record (a picture that differs from one id to the next) and sends "0021" to every
// client. A parcel's photo ("ENCOMENDA" or "RETIRADA") goes to the parcel folder as
// "<id>E.jpg" or "<id>R.jpg"; a visit's ("VISITA") to the visitor folder, as "VISITA.jpg" while
// the visit has no id. It writes the argument it got to "<program>.args" beside itself, and
// appends every "0020" it takes, one a line, to "<program>.pedidos".
#include "BusFraming.h"
#include "JanelaPorTitulo.h"
#include "Json.h"
#include "Paths.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

using namespace velmor;

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QString eu = QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath();
    const QString caption = QFileInfo(eu).fileName().contains(QLatin1String("Rtsp")) ? QStringLiteral("RTSP Camera Conection")
                                                                                      : QStringLiteral("WebCam Fotografia Plus");
    JanelaPorTitulo janela(caption);
    if (!janela.assumir())
        return 2;
    const QString inicio = argc > 1 ? DeLinhaComando(QString::fromLocal8Bit(argv[1])) : QString();
    QFile registro(eu + QStringLiteral(".args"));
    if (registro.open(QIODevice::WriteOnly | QIODevice::Truncate))
        registro.write(inicio.toUtf8());
    registro.close();
    const CamposJson cfg(inicio);
    const QString pastaPessoas = dbFolder(cfg.valor(QStringLiteral("foto_pes")));
    const QString pastaEncomendas = dbFolder(cfg.valor(QStringLiteral("foto_enc")));
    const QString pastaVisitas = dbFolder(cfg.valor(QStringLiteral("foto_vis")));
    const QString client = cfg.valor(QStringLiteral("client"));
    QTcpServer servidor;
    if (!servidor.listen(QHostAddress::LocalHost, quint16(cfg.valor(QStringLiteral("porta_server")).toUInt())))
        return 3;
    QList<QPointer<QTcpSocket>> clientes;
    QObject::connect(&servidor, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *s = servidor.nextPendingConnection()) {
            clientes << s;
            auto *leitor = new BusFrameReader(s, QStringLiteral("EstacaoFotoSim"), {}, s);
            QObject::connect(leitor, &BusFrameReader::message, s, [&, s](const QByteArray &bytes) {
                const CamposJson req(QString::fromUtf8(bytes));
                if (req.valor(QStringLiteral("json")) != QLatin1String("0020"))
                    return;
                QFile pedidos(eu + QStringLiteral(".pedidos"));
                if (pedidos.open(QIODevice::Append))
                    pedidos.write(bytes + "\n");
                pedidos.close();
                QString id = req.valor(QStringLiteral("id_pessoa"));
                const QString tipo = req.valor(QStringLiteral("tp_foto"));
                QString pasta = pastaPessoas, arquivo = id + QStringLiteral(".jpg");
                if (tipo == QLatin1String("ENCOMENDA") || tipo == QLatin1String("RETIRADA")) {
                    pasta = pastaEncomendas;
                    arquivo = id + (tipo == QLatin1String("ENCOMENDA") ? QStringLiteral("E.jpg") : QStringLiteral("R.jpg"));
                } else if (tipo == QLatin1String("VISITA")) {
                    pasta = pastaVisitas;
                    if (id.isEmpty())
                        id = QStringLiteral("VISITA");
                    arquivo = id + QStringLiteral(".jpg");
                } else if (tipo != QLatin1String("PESSOA")) {
                    return;
                }
                if (id.toLongLong() <= 0 && id != QLatin1String("VISITA"))
                    return;
                QImage img(240, 320, QImage::Format_RGB32);
                img.fill(QColor::fromHsv(int((id.toLongLong() * 37 + tipo.size() * 61) % 360), 160, 200));
                QPainter p(&img);
                p.drawText(img.rect(), Qt::AlignCenter, arquivo);
                p.end();
                QDir().mkpath(pasta);
                QFile::remove(pasta + QStringLiteral("Base64/") + id + QStringLiteral(".b64"));
                if (!img.save(pasta + arquivo, "JPG", 90))
                    return;
                const QByteArray resposta =
                    Json_0021(client, id, tipo, req.valor(QStringLiteral("data_hora"))).toUtf8() + "\r\n";
                for (const QPointer<QTcpSocket> &c : std::as_const(clientes))
                    if (c)
                        c->write(resposta);
            });
            QObject::connect(s, &QTcpSocket::readyRead, leitor, &BusFrameReader::readAvailable);
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    return app.exec();
}
