#pragma once
#include <QByteArray>
#include <QImage>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>

namespace velmor {

// The desk fingerprint reader of Control iD terminals, as its library offers it: every call
// answers an integer code, 0 for success (-2 no reader, -6 no finger in time, -11 templates
// that do not match). Calls may block until the reader's own time-out: they are made off the
// window's thread.
class LeitorDigital {
public:
    virtual ~LeitorDigital() = default;
    virtual int iniciar() = 0;
    // A template (text), the finger's 8-bit grey image row after row, its size and quality.
    virtual int capturar(QByteArray *modelo, QByteArray *imagem, int *largura, int *altura, int *qualidade) = 0;
    virtual int comparar(const QByteArray &modelo1, const QByteArray &modelo2, int *pontos) = 0;
    virtual int mesclar(const QByteArray &m1, const QByteArray &m2, const QByteArray &m3, QByteArray *mesclado) = 0;
    virtual QString mensagemErro(int codigo) = 0;
    virtual void terminar() = 0;
};

// The machine without a reader: every initialisation answers -2.
class SemLeitorDigital : public LeitorDigital {
public:
    int iniciar() override { return -2; }
    int capturar(QByteArray *, QByteArray *, int *, int *, int *) override { return -2; }
    int comparar(const QByteArray &, const QByteArray &, int *) override { return -2; }
    int mesclar(const QByteArray &, const QByteArray &, const QByteArray &, QByteArray *) override { return -2; }
    QString mensagemErro(int codigo) override { return QStringLiteral("Leitor ausente (%1)").arg(codigo); }
    void terminar() override {}
};

// The reader the program uses (the machine's own unless one was set, e.g. by a test).
LeitorDigital &leitorDigital();
void setLeitorDigital(std::unique_ptr<LeitorDigital> leitor);

// An 8-bit grey image stored row after row, as a picture (grey g becomes red = green = blue = g).
QImage imagemDigital(const QByteArray &buffer, int largura, int altura);

// The three readings of one finger, matched and merged by the reader, and what is stored.
class EnrolamentoDigital {
public:
    struct Resultado {
        bool ok = false;
        QString status;        // the status text ("Status: " is the window's)
        bool vermelho = false; // shown in red (else blue)
        QImage imagem;         // of a capture
        int qualidade = 0;
    };
    // Step 1, 2 or 3 (a capture; 2 and 3 must match the first with a score above 10000) or
    // 10 (the merge). Blocks while the reader does: run it off the window's thread.
    Resultado passo(int n);
    QByteArray modelo(int i) const { return m_modelos[i]; }   // 0 merged, 1-3 readings

    // Gravar_Biometria: merge, store the finger, make sure the person has a type-5 credential
    // with vehicle 0 (created waiting for the distribution). True when the terminals must be
    // updated; false with the failing statement in *erro.
    bool gravar(const QSqlDatabase &db, int pessoa, int dedo, bool panico, int usuario, QString *erro);
    // The storing part of gravar(), once the merge (step 10) has been made.
    bool armazenar(const QSqlDatabase &db, int pessoa, int dedo, bool panico, int usuario, QString *erro);

private:
    QByteArray m_modelos[4];
};

// Gravar_Digital_Hikvision: the finger's template replaces any earlier one of that finger and
// the person gets a type-14 credential with vehicle 0 when none exists, all in one
// transaction. False with the failing statement in *erro (nothing changed then).
bool gravarDigitalHikvision(const QSqlDatabase &db, int pessoa, int dedo, bool panico, const QString &modelo, int usuario,
                            QString *erro);

} // namespace velmor
