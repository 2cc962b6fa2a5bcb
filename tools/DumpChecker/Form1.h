#pragma once
#include <QWidget>

class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QTreeView;

namespace velmor::dump {

// The interactive check: the operator picks a dump and sees its tail and the verdict.
// Nothing is logged and no file is moved.
class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(const QString &argumento = QString(), QWidget *parent = nullptr);

    QLineEdit *edtFileVerify = nullptr;
    QPushButton *Button2 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QWidget *pnLocal = nullptr;
    QTreeView *DirectoryListBox1 = nullptr;
    QLabel *lbCaminho = nullptr;
    QComboBox *FilterComboBox1 = nullptr;
    QListView *FileListBox1 = nullptr;
    QLineEdit *edtNomeArquivo = nullptr;
    QPushButton *btnOKLocal = nullptr;
    QPushButton *btnCancelaLocal = nullptr;

    QString pasta() const { return m_pasta; }
    void setPasta(const QString &pasta);

    void Button2Click();
    void btnOKLocalClick();
    void btnCancelaLocalClick();

private:
    QFileSystemModel *m_pastas = nullptr;
    QFileSystemModel *m_arquivos = nullptr;
    QString m_pasta;
};

} // namespace velmor::dump
