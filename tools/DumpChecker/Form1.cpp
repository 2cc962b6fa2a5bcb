/*
 * Lets an operator pick a dump file and see its tail and whether it is complete. Two file system
 * models feed the picker, one for the folder tree and one for the file list, and setPasta keeps
 * both views, the path label and m_pasta on the same folder. OK joins m_pasta with the typed or
 * clicked name and hands the path to VerificaDump::LerFinal. The text it returns goes to the memo
 * and to dumpCompleto, which decides the message.
 */
#include "Form1.h"

#include "Mensagem.h"
#include "VerificaDump.h"

#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>

namespace velmor::dump {

// The widgets and models must exist before the setPasta call near the end, which uses the label,
// both views and both models.
Form1::Form1(const QString &argumento, QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Dump completed Mysql Finder"));
    setFixedSize(699, 594);

    auto *lbArquivo = new QLabel(QStringLiteral("Arquivo : "), this);
    lbArquivo->setGeometry(12, 14, 60, 21);
    edtFileVerify = new QLineEdit(argumento, this);
    edtFileVerify->setGeometry(76, 12, 420, 23);
    Button2 = new QPushButton(QStringLiteral("Validar Dump Completed"), this);
    Button2->setGeometry(508, 10, 179, 27);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setGeometry(12, 46, 675, 536);
    Memo1->setReadOnly(true);

    // The file picker, shown over the memo.
    pnLocal = new QWidget(this);
    pnLocal->setGeometry(12, 46, 675, 330);
    // Without a filled background the memo underneath would show through the gaps between the
    // picker's controls.
    pnLocal->setAutoFillBackground(true);
    auto *lbPasta = new QLabel(QStringLiteral("Caminho"), pnLocal);
    lbPasta->setGeometry(8, 6, 60, 18);
    lbCaminho = new QLabel(pnLocal);
    lbCaminho->setGeometry(70, 6, 595, 18);
    DirectoryListBox1 = new QTreeView(pnLocal);
    DirectoryListBox1->setGeometry(8, 28, 320, 230);
    FileListBox1 = new QListView(pnLocal);
    FileListBox1->setGeometry(338, 28, 327, 200);
    FilterComboBox1 = new QComboBox(pnLocal);
    FilterComboBox1->setGeometry(338, 234, 327, 24);
    // "Todos |*.*|Todos (*.sql)|*.sql|Todos(*.zip)|*.zip": caption and mask in turn.
    FilterComboBox1->addItem(QStringLiteral("Todos "), QStringLiteral("*"));
    // The caption is what the operator sees; the mask travels as item data and is read back
    // through currentData.
    FilterComboBox1->addItem(QStringLiteral("Todos (*.sql)"), QStringLiteral("*.sql"));
    FilterComboBox1->addItem(QStringLiteral("Todos(*.zip)"), QStringLiteral("*.zip"));
    // Starts on "*.sql". The change handler is not connected yet, so the file model gets this
    // first mask explicitly below.
    FilterComboBox1->setCurrentIndex(1);
    auto *lbNome = new QLabel(QStringLiteral("Nome do arquivo para gerar"), pnLocal);
    lbNome->setGeometry(8, 266, 200, 18);
    edtNomeArquivo = new QLineEdit(pnLocal);
    edtNomeArquivo->setGeometry(8, 288, 480, 24);
    btnOKLocal = new QPushButton(QStringLiteral("OK"), pnLocal);
    btnOKLocal->setGeometry(500, 286, 78, 28);
    btnOKLocal->setToolTip(QStringLiteral("Confirma escolha de diretório e arquivo."));
    btnCancelaLocal = new QPushButton(QStringLiteral("&Cancela"), pnLocal);
    btnCancelaLocal->setGeometry(587, 286, 78, 28);
    pnLocal->hide();

    m_pastas = new QFileSystemModel(this);
    m_pastas->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_pastas->setRootPath(QStringLiteral("/"));
    DirectoryListBox1->setModel(m_pastas);
    // Column 0 holds the name; size, type and date are hidden to leave a plain folder tree.
    for (int c = 1; c < m_pastas->columnCount(); ++c)
        DirectoryListBox1->hideColumn(c);
    m_arquivos = new QFileSystemModel(this);
    m_arquivos->setFilter(QDir::Files);
    // Files that do not match the mask are hidden instead of being listed greyed out.
    m_arquivos->setNameFilterDisables(false);
    m_arquivos->setNameFilters({ FilterComboBox1->currentData().toString() });
    FileListBox1->setModel(m_arquivos);

    connect(DirectoryListBox1, &QTreeView::clicked, this,
            [this](const QModelIndex &i) { setPasta(m_pastas->filePath(i)); });
    // A click only fills in the name. The check reads the edit field, so a name typed by hand
    // works as well.
    connect(FileListBox1, &QListView::clicked, this,
            [this](const QModelIndex &i) { edtNomeArquivo->setText(m_arquivos->fileName(i)); });
    connect(FilterComboBox1, &QComboBox::currentIndexChanged, this,
            [this] { m_arquivos->setNameFilters({ FilterComboBox1->currentData().toString() }); });
    connect(Button2, &QPushButton::clicked, this, &Form1::Button2Click);
    connect(btnOKLocal, &QPushButton::clicked, this, &Form1::btnOKLocalClick);
    connect(btnCancelaLocal, &QPushButton::clicked, this, &Form1::btnCancelaLocalClick);

    const VerificaDump v;
    // Creates the backup folder when it is missing, so the picker has an existing folder to open
    // on.
    QDir().mkpath(v.pastaBackups());
    setPasta(v.pastaBackups());

    // Centres the window on the primary screen. On a 1920x1080 screen at the origin the centres
    // are (959, 539) and (349, 296), so the window moves to (610, 243).
    if (const QScreen *tela = QGuiApplication::primaryScreen())
        move(tela->geometry().center() - rect().center());
}

void Form1::setPasta(const QString &pasta)
{
    // cleanPath drops doubled and trailing slashes, so "/a//b/" is kept as "/a/b" and a file name
    // can be joined with one slash.
    m_pasta = QDir::cleanPath(pasta);
    lbCaminho->setText(m_pasta);
    DirectoryListBox1->setCurrentIndex(m_pastas->index(m_pasta));
    // setRootPath returns the index of the folder, and the list must take it as its root;
    // otherwise it would not show that folder's files.
    FileListBox1->setRootIndex(m_arquivos->setRootPath(m_pasta));
}

void Form1::Button2Click()
{
    pnLocal->show();
    // Brings the picker in front of the memo, which covers the same area.
    pnLocal->raise();
}

void Form1::btnCancelaLocalClick()
{
    pnLocal->hide();
}

// A file that cannot be opened yields an empty tail, so it gets the same "Back-up com problemas"
// message as an incomplete dump.
void Form1::btnOKLocalClick()
{
    pnLocal->hide();
    const QString final = VerificaDump::LerFinal(m_pasta + QLatin1Char('/') + edtNomeArquivo->text());
    // Text is appended, so earlier results stay in the memo; the two marker lines separate one
    // check from the next.
    Memo1->appendPlainText(QStringLiteral("<<<<------INICIO------>>>>"));
    Memo1->appendPlainText(final);
    Memo1->appendPlainText(QStringLiteral("<<<<------FIM------>>>>"));
    ShowMessage(VerificaDump::dumpCompleto(final) ? QStringLiteral("Dump completed Localizado")
                                                  : QStringLiteral("Back-up com problemas"));
}

} // namespace velmor::dump
