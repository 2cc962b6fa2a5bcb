#include "SenhaOperador.h"

#include <QtTest>

using namespace velmor;

class TstSenhaOperador : public QObject {
    Q_OBJECT

private slots:
    // A hash verifies its own password only, carries its rounds and a fresh salt each time.
    void roundTrip()
    {
        const QString h = hashSenhaOperador(QStringLiteral("Pôrtão#2026"));
        QVERIFY(h.startsWith(QLatin1String("pbkdf2$100000$")));
        QVERIFY(ehHashSenha(h));
        QVERIFY(conferirSenhaOperador(QStringLiteral("Pôrtão#2026"), h));
        QVERIFY(!conferirSenhaOperador(QStringLiteral("Portao#2026"), h));
        QVERIFY(!conferirSenhaOperador(QString(), h));
        QVERIFY(!h.contains(QLatin1String("2026")));
        QVERIFY(hashSenhaOperador(QStringLiteral("Pôrtão#2026")) != h);
    }

    // The published PBKDF2-HMAC-SHA256 vector: the stored form is the standard algorithm,
    // so hashes stay checkable by any later implementation.
    void knownVector()
    {
        const QByteArray dk = QByteArray::fromHex("120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
        const QString stored = QStringLiteral("pbkdf2$1$%1$%2")
                                   .arg(QString::fromLatin1(QByteArray("salt").toBase64()),
                                        QString::fromLatin1(dk.toBase64()));
        QVERIFY(conferirSenhaOperador(QStringLiteral("password"), stored));
        QVERIFY(!conferirSenhaOperador(QStringLiteral("passwore"), stored));
        // Fewer rounds written by an earlier setting still verify.
        QVERIFY(conferirSenhaOperador(QStringLiteral("x"), hashSenhaOperador(QStringLiteral("x"), 1000)));
    }

    // Anything that is not a well-formed hash is refused, never taken as a match.
    void refused_data()
    {
        QTest::addColumn<QString>("stored");
        const QString salt = QString::fromLatin1(QByteArray("0123456789abcdef").toBase64());
        const QString hash = QString::fromLatin1(QByteArray(32, 'h').toBase64());
        QTest::newRow("empty") << QString();
        QTest::newRow("clear text") << QStringLiteral("segredo");
        QTest::newRow("old encrypted form") << QString::fromLatin1(QByteArray::fromHex("8f3a91c2d4e5f60718293a4b5c6d7e8f"));
        QTest::newRow("other scheme") << QStringLiteral("sha1$1000$%1$%2").arg(salt, hash);
        QTest::newRow("zero rounds") << QStringLiteral("pbkdf2$0$%1$%2").arg(salt, hash);
        QTest::newRow("rounds not a number") << QStringLiteral("pbkdf2$mil$%1$%2").arg(salt, hash);
        QTest::newRow("absurd rounds") << QStringLiteral("pbkdf2$2000000000$%1$%2").arg(salt, hash);
        QTest::newRow("bad base64") << QStringLiteral("pbkdf2$1000$!!!$%1").arg(hash);
        QTest::newRow("empty hash") << QStringLiteral("pbkdf2$1000$%1$").arg(salt);
        QTest::newRow("extra field") << QStringLiteral("pbkdf2$1000$%1$%2$x").arg(salt, hash);
    }
    void refused()
    {
        QFETCH(QString, stored);
        QVERIFY(!ehHashSenha(stored));
        QVERIFY(!conferirSenhaOperador(QStringLiteral("segredo"), stored));
        QVERIFY(!conferirSenhaOperador(QString(), stored));
    }
};

QTEST_GUILESS_MAIN(TstSenhaOperador)
#include "tst_senha_operador.moc"
