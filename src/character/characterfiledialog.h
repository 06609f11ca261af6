#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QComboBox;
class QLineEdit;
class QListView;
class QModelIndex;
class QPushButton;
class QStandardItemModel;

namespace character {

// A folder the dialog offers to jump to, with the name people see.
struct Place
{
    QString name;
    QString folder;
};

// The program's own dialog for choosing a character file. Its one list holds
// the folder's sub-folders and character files, each item named by its file
// name on the accessibility bus, so that a screen reader reads every file as
// the user moves through the list. The list is read from the folder at once,
// without a background thread, so what is on screen is what is on disk.
//
// Keys: the arrows and the first letters move through the list, Enter opens
// a folder or chooses a file, Backspace goes up a folder; Alt+I, Alt+N and
// Alt+U reach the places, the file name and Up.
class CharacterFileDialog : public QDialog
{
    Q_OBJECT

public:
    // Opens in folder, offering places beside it. Only names ending in
    // ".acs" (any case) are listed.
    CharacterFileDialog(QWidget *parent, const QString &folder, const QList<Place> &places,
                        const QString &filterName);

    QString folder() const;
    void setFolder(const QString &folder);
    // The names listed, folders first, as the list shows them.
    QStringList listedNames() const;
    // The full path of the chosen file once the dialog is accepted.
    QString selectedFile() const;

    // Chooses what the name box names, or else the current item; a folder is
    // opened instead, and the dialog stays.
    void accept() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls(const QList<Place> &places, const QString &filterName);
    void createLayout();
    void createConnections();
    void fillList();
    void openItem(const QModelIndex &index);
    void goUp();
    void choosePlace(int index);
    void showCurrentItem(const QModelIndex &index);
    bool isFolderItem(const QModelIndex &index) const;

    QString m_folder;
    QString m_selected;
    QComboBox *m_places = nullptr;
    QPushButton *m_up = nullptr;
    QLineEdit *m_folderBox = nullptr;
    QListView *m_list = nullptr;
    QStandardItemModel *m_model = nullptr;
    QLineEdit *m_name = nullptr;
    QComboBox *m_types = nullptr;
    QPushButton *m_open = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace character
