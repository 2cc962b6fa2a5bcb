#pragma once
#include "LeitorDigital.h"

#include <QList>
#include <QStringList>

// A scripted desk fingerprint reader: each call takes the next scripted code (0 when the
// script for that call is empty), captures give templates "T1", "T2", ... with a 10 x 10
// grey image, comparisons give the scripted scores, a merge joins the three templates.
// It records the calls in order.
class LeitorDigitalSim : public velmor::LeitorDigital {
public:
    QList<int> inicios, capturas, comparacoes, mesclas;
    QList<int> pontos;           // scores of the comparisons, in order (default 10001)
    QStringList chamadas;
    int abertos = 0;             // initialisations not yet terminated

    int iniciar() override
    {
        chamadas << "iniciar";
        const int c = inicios.isEmpty() ? 0 : inicios.takeFirst();
        if (c == 0)
            ++abertos;
        return c;
    }
    int capturar(QByteArray *modelo, QByteArray *imagem, int *largura, int *altura, int *qualidade) override
    {
        chamadas << "capturar";
        const int c = capturas.isEmpty() ? 0 : capturas.takeFirst();
        if (c == 0) {
            *modelo = "T" + QByteArray::number(++m_n);
            *imagem = QByteArray(100, char(m_n * 40));
            *largura = *altura = 10;
            *qualidade = 80;
        }
        return c;
    }
    int comparar(const QByteArray &, const QByteArray &, int *p) override
    {
        chamadas << "comparar";
        *p = pontos.isEmpty() ? 10001 : pontos.takeFirst();
        return comparacoes.isEmpty() ? 0 : comparacoes.takeFirst();
    }
    int mesclar(const QByteArray &a, const QByteArray &b, const QByteArray &c3, QByteArray *m) override
    {
        chamadas << "mesclar";
        *m = a + "+" + b + "+" + c3;
        return mesclas.isEmpty() ? 0 : mesclas.takeFirst();
    }
    QString mensagemErro(int codigo) override { return QStringLiteral("erro do leitor %1").arg(codigo); }
    void terminar() override
    {
        chamadas << "terminar";
        --abertos;
    }

private:
    int m_n = 0;
};
