#pragma once
#include "JanelaVelmor.h"

#include <QCache>
#include <QDateTime>
#include <QPixmap>
#include <QStringList>

#include <array>
#include <functional>

class QCheckBox;
class QFrame;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTabWidget;

namespace velmor {

class FilaLampada;
class LigacaoMonitor;

// The gatehouse's live monitor: every access decision the rules engine broadcasts ("0002")
// shown the moment it is made, newest first on a column of 30 cards, with the person's
// photo and the active members of the unit; panic alarms with sound and acknowledgement;
// the release of a parking space from a card; and the event pop-up program.
class TVelmorMonitorar : public JanelaVelmor {
    Q_OBJECT
public:
    static constexpr int kEventos = 30;
    static constexpr int kFamilia = 20;

    // The pop-up program and the alarm sound, replaceable (tests record them).
    using Lancador = std::function<bool(const QString &programa, const QStringList &argumentos)>;
    static Lancador &lancador();
    using Som = std::function<void(const QString &arquivo)>;
    static Som &som();

    explicit TVelmorMonitorar(QWidget *parent = nullptr);
    ~TVelmorMonitorar() override;

    // State and controls, as tests read them.
    LigacaoMonitor *monitor() const { return m_monitor; }
    FilaLampada *fila() const { return m_fila; }
    QStringList slot(int k) const { return m_auxEventos.at(k - 1); }
    int contador() const { return m_auxContEvento; }
    QFrame *cartao(int k) const { return m_cards.at(k - 1).forma; }
    QLabel *fotoCartao(int k) const { return m_cards.at(k - 1).foto; }
    QLabel *nomeCartao(int k) const { return m_cards.at(k - 1).nome; }
    QLabel *fotoFamilia(int k) const { return m_familia.at(k - 1).foto; }
    QPlainTextEdit *nomeFamilia(int k) const { return m_familia.at(k - 1).nome; }
    QLabel *rotulo(const QString &nome) const;
    QTabWidget *abas() const { return m_abas; }
    QPushButton *desligarAlarme() const { return m_btDesligar; }
    QCheckBox *naoExibirDesconhecido() const { return m_chkDD; }
    QCheckBox *naoExibirAviso() const { return m_chkAviso; }
    QColor corCartao(int k) const;
    QColor corBanda() const;

    // The commands.
    void liberarVaga(int cartao);
    void limparEventos();
    void desligarAlarmeClick();
    // Takes one event (the task of the window's queue).
    void adicionarArrayEventos(const QString &texto);
    // The panic tab: the newest active panic of the person, or of anyone.
    void exibirPanico(const QString &pessoa = QString());

protected:
    void aoFechar() override;
    bool eventFilter(QObject *obj, QEvent *event) override;

private:
    struct Cartao {
        QFrame *forma = nullptr;
        QLabel *foto = nullptr;
        QLabel *acesso = nullptr, *nome = nullptr, *tipo = nullptr, *local = nullptr;
        QLabel *placa = nullptr, *fabrica = nullptr, *modelo = nullptr, *cor = nullptr;
        QLabel *apto = nullptr, *bloco = nullptr, *quadra = nullptr, *hora = nullptr;
    };
    struct Membro {
        QFrame *painel = nullptr;
        QLabel *foto = nullptr;
        QPlainTextEdit *nome = nullptr;
    };
    void montarCartoes();
    void recebido(const QString &codigo, const QString &texto);
    void pintarCartao(int k);
    void carregarFamilia(const QString &unidade, const QString &tipoPessoa);
    QPixmap carregarFoto(const QString &pasta, const QString &id) const;
    // The file carregarFoto would read (empty: none).
    static QString arquivoFoto(const QString &pasta, const QString &id);
    QPixmap fotoMembro(const QString &pasta, const QString &id, const QSize &tamanho);
    QString pastaFotos(const QString &tipoPessoa);
    void pintar(QFrame *f, const QColor &c);
    QColor neutra() const;
    void log(const QString &texto);

    LigacaoMonitor *m_monitor = nullptr;
    FilaLampada *m_fila = nullptr;
    QTabWidget *m_abas = nullptr;
    QListWidget *m_log = nullptr;
    QCheckBox *m_chkDD = nullptr;
    QCheckBox *m_chkAviso = nullptr;
    QPushButton *m_btDesligar = nullptr;
    QFrame *m_shpMensagem = nullptr;
    QLabel *m_imgPessoa = nullptr;
    QLabel *m_imgPanico = nullptr;
    QScrollArea *m_sbxPessoa = nullptr;
    QHash<QString, QLabel *> m_rotulos;
    std::array<Cartao, kEventos> m_cards;
    std::array<QPixmap, kEventos> m_fotos;
    std::array<Membro, kFamilia> m_familia;
    std::array<QStringList, kEventos> m_auxEventos;
    // Member photos by file, scaled to the card: a file that changes (a new photo taken in
    // the person registration) is read again on its next event, since the stamp differs.
    struct FotoMembro {
        QDateTime alterada;
        qint64 tamanho = -1;
        QPixmap foto;
    };
    QCache<QString, FotoMembro> m_cacheFamilia{500};
    int m_auxContEvento = 0;
    int m_auxFamilia = 0;
};

} // namespace velmor
