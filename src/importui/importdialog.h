#pragma once

#include "binary/error.h"
#include "import/sheet.h"

#include <QDialog>

#include <array>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace importui {

class BackgroundTask;

// The import window: the user picks a question file (a spreadsheet's CSV or
// TSV, an Anki deck or note export, a vocabulary file), sees its first rows,
// chooses the question and answer columns, the section and whether the
// questions replace the section's or follow them. The import writes a new
// bank into the user's data folder, built from the bank the quiz has open;
// the quiz then switches to it. Files are read and banks written off the
// window's thread: the progress bar moves and Cancel stops the work, leaving
// no file behind.
class ImportDialog : public QDialog
{
    Q_OBJECT

public:
    // currentBank, currentPassword: the bank the quiz has open, whose
    // sections the new bank starts from and whose password it keeps.
    ImportDialog(const QString &currentBank, const QString &currentPassword, QWidget *parent = nullptr);
    ~ImportDialog() override;

    // Reads a question file into the preview, as typing its name does.
    void readFile(const QString &path);
    // Whether a file is being read or a bank written.
    bool isBusy() const;
    // The new bank and its section, once one has been written.
    QString bankPath() const { return m_bankPath; }
    int section() const;

    QLineEdit *fileBox = nullptr;
    QPushButton *loadButton = nullptr; // reads the file named in the box
    QPushButton *browseButton = nullptr;
    QLabel *detailsLabel = nullptr; // the kind of file and its encoding
    QCheckBox *headerBox = nullptr;
    QComboBox *questionColumnBox = nullptr;
    QComboBox *answerColumnBox = nullptr;
    QTableWidget *preview = nullptr;
    std::array<QRadioButton *, 4> sectionOptions{}; // Section A to Section D
    QRadioButton *replaceOption = nullptr;
    QRadioButton *appendOption = nullptr;
    QLabel *statusLabel = nullptr;
    QProgressBar *progressBar = nullptr;
    QPushButton *importButton = nullptr;
    QPushButton *cancelButton = nullptr;

public Q_SLOTS:
    // Cancel and Escape stop the work in progress; with none, they close.
    void reject() override;

Q_SIGNALS:
    // A new bank has been written; the dialog closes after this.
    void bankWritten(const QString &path, int section);
    // Reading or writing began (true) or ended (false).
    void busyChanged(bool busy);

private:
    enum class Work { None, Reading, Importing };

    void createControls();
    void createConnections();
    void browse();
    void fileNameEntered();
    void startReading(const QString &path, std::optional<bool> headerRow);
    void readingEnded();
    void showSheet();
    void clearSheet();
    void showColumnChoice();
    void startImport();
    void importEnded();
    QString sectionName() const;
    void setWork(Work work);
    void fail(const QString &message);

    QString m_currentBank;
    QString m_currentPassword;
    BackgroundTask *m_task = nullptr;
    Work m_work = Work::None;
    // What the work's thread leaves for the window, read once it has ended.
    std::shared_ptr<std::optional<binary::ErrorOr<import::Sheet>>> m_readResult;
    std::shared_ptr<std::optional<binary::ErrorOr<qsizetype>>> m_importResult;
    QString m_readingPath;     // the file being read or on show
    std::optional<import::Sheet> m_sheet;
    QString m_output;          // the bank being written
    QString m_bankPath;
};

} // namespace importui
