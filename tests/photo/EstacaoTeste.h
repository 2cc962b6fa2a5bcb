#pragma once
// What the station tests share: a screen's connection that sends "0020" and collects the
// answers, a free port, and the start argument of a station over a scratch folder.
#include "BusFraming.h"
#include "Json.h"

#include <QDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

namespace velmor::test {

inline quint16 portaLivre()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// A screen's connection to a station.
struct Tela {
    QTcpSocket s;
    BusFraming f{QStringLiteral("Tela")};
    QStringList recebidas;
    explicit Tela(quint16 porta)
    {
        QObject::connect(&s, &QTcpSocket::readyRead, [this] {
            for (const QByteArray &m : f.feed(s.readAll()))
                recebidas << QString::fromUtf8(m);
        });
        s.connectToHost(QHostAddress::LocalHost, porta);
    }
    void pedir(const QString &id, const QString &tipo, const QString &monitor = QStringLiteral("0"))
    {
        s.write(Json_0020(QStringLiteral("2"), id, tipo, QStringLiteral("18/12/2026 10:00:00"), QStringLiteral("25"),
                          QStringLiteral("100"), monitor)
                    .toUtf8()
                + "\r\n");
    }
};

// The folders a station works in, under one scratch folder.
struct PastasEstacao {
    QTemporaryDir raiz;
    QString pes() const { return raiz.filePath(QStringLiteral("pes")) + '/'; }
    QString vis() const { return raiz.filePath(QStringLiteral("vis")) + '/'; }
    QString enc() const { return raiz.filePath(QStringLiteral("enc")) + '/'; }
    QString temp() const { return raiz.filePath(QStringLiteral("tmp/estacao")) + '/'; }
    PastasEstacao()
    {
        for (const QString &p : {pes() + QStringLiteral("Base64"), vis(), enc()})
            QDir().mkpath(p);
    }
    // "0019" in its command-line form; folders given as the screens give them.
    QString inicio(quint16 porta, const QString &conexao = QString(), const QString &compactada = QStringLiteral("S"),
                   const QString &pastaPes = QString()) const
    {
        return Json_0019(QStringLiteral("7"), conexao, raiz.path() + '/', QStringLiteral("127.0.0.1"), QString::number(porta),
                         pastaPes.isEmpty() ? pes() : pastaPes, vis(), raiz.filePath(QStringLiteral("car")) + '/', enc(),
                         compactada, temp(), QStringLiteral("0"));
    }
};

} // namespace velmor::test
