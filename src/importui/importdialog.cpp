/*
 * Lets the user pick a question file, see how it was read, choose the question and answer columns,
 * a section and a placement, and then write a new bank without blocking the window. Reading and
 * importing both run on one BackgroundTask. m_work records which of the two is running, so the
 * task's finished signal reaches readingEnded or importEnded, and setWork enables or disables the
 * controls to match. Each run hands its result back through a shared optional that the work fills
 * and the ending handler moves out. A successful import emits bankWritten and accepts the dialog.
 */
#include "importui/importdialog.h"

#include "importui/backgroundtask.h"
#include "importui/importjob.h"

#include "import/delimited.h"
#include "import/importer.h"
#include "import/questionbank.h"

#include "forms/accessibility.h"
#include "forms/messagebox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QVBoxLayout>

namespace importui {
namespace {

// Enough rows to recognise a file and its columns, few enough to fill the
// table at once whatever the file's size.
constexpr int PreviewRows = 50;
// A preview cell shows the start of a long field on one line.
constexpr int PreviewCellLength = 200;
// Up to this many columns share the preview's width between them.
constexpr qsizetype PreviewSharedColumns = 4;

// The UTF-16 names mention the byte order mark because decodeText chooses UTF-16 only from one.
QString encodingName(import::TextEncoding encoding)
{
    switch (encoding) {
    case import::TextEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case import::TextEncoding::Utf16LE:
        return QStringLiteral("UTF-16 little-endian (byte order mark)");
    case import::TextEncoding::Utf16BE:
        return QStringLiteral("UTF-16 big-endian (byte order mark)");
    case import::TextEncoding::Windows1252:
        return QStringLiteral("Windows-1252");
    }
    // Reached only for a value outside the enum, which gets an empty name.
    return {};
}

QString formatName(import::Format format)
{
    switch (format) {
    case import::Format::Delimited:
        return ImportDialog::tr("Spreadsheet text (CSV or TSV)");
    case import::Format::AnkiText:
        return ImportDialog::tr("Anki note export");
    case import::Format::AnkiPackage:
        return ImportDialog::tr("Anki deck package");
    case import::Format::Kvtml:
        return ImportDialog::tr("Vocabulary file (KVTML)");
    }
    return {};
}

// Cuts a field to 200 characters and turns line feeds into spaces, so each preview row stays on
// one line.
QString previewText(const QString &field)
{
    QString text = field.left(PreviewCellLength);
    text.replace(u'\n', u' ');
    return text;
}

} // namespace

ImportDialog::ImportDialog(const QString &currentBank, const QString &currentPassword, QWidget *parent)
    : QDialog(parent), m_currentBank(currentBank), m_currentPassword(currentPassword)
{
    forms::installAccessibility();
    setObjectName(QStringLiteral("ImportDialog"));
    setWindowTitle(tr("Import Questions"));
    // The task must exist before createConnections, which connects to its signals.
    m_task = new BackgroundTask(this);
    createControls();
    createConnections();
    // With no sheet loaded, this leaves Import and the header box disabled and the progress bar
    // empty.
    setWork(Work::None);
}

ImportDialog::~ImportDialog()
{
    // Hiding the window as it goes takes the focus from the file name box,
    // which would start reading the name it holds, with no task left to do it.
    fileBox->disconnect(this);
    // The work's thread ends before anything it uses goes; a bank it
    // finished writing for an import that never completed goes too.
    delete m_task;
    // If the dialog goes after an import's result says the bank was written but before importEnded
    // has run, the new file is removed so no half-finished import leaves a bank behind.
    m_task = nullptr;
    if (m_work == Work::Importing && m_importResult && m_importResult->has_value() && (*m_importResult)->hasValue())
        QFile::remove(m_output);
}

void ImportDialog::createControls()
{
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    layout->addLayout(grid);

    // Makes a caption whose access key moves the focus to its buddy control.
    auto label = [this](const QString &text, QWidget *buddy) {
        auto *caption = new QLabel(text, this);
        caption->setBuddy(buddy);
        return caption;
    };

    fileBox = new QLineEdit(this);
    fileBox->setObjectName(QStringLiteral("fileBox"));
    fileBox->setPlaceholderText(tr("A CSV, TSV, Anki or KVTML file"));
    fileBox->setAccessibleName(tr("Question file"));
    // A name typed or pasted is read on Enter, on leaving the box, or with
    // Load (the one way a screen reader's user who set the text can press).
    loadButton = new QPushButton(tr("&Load"), this);
    loadButton->setObjectName(QStringLiteral("loadButton"));
    // With auto-default off, Load and Browse do not become the default button when they take the
    // focus, so Enter still means Import.
    loadButton->setAutoDefault(false);
    browseButton = new QPushButton(tr("Bro&wse..."), this);
    browseButton->setObjectName(QStringLiteral("browseButton"));
    browseButton->setAutoDefault(false);
    grid->addWidget(label(tr("&File:"), fileBox), 0, 0);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(fileBox, 1);
    fileRow->addWidget(loadButton);
    fileRow->addWidget(browseButton);
    grid->addLayout(fileRow, 0, 1);

    detailsLabel = new QLabel(this);
    detailsLabel->setObjectName(QStringLiteral("detailsLabel"));
    detailsLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Read by its text; the description says what the text is.
    detailsLabel->setAccessibleDescription(tr("Kind of file"));
    // This caption has no buddy, because the details label only shows text.
    grid->addWidget(new QLabel(tr("Kind:"), this), 1, 0);
    grid->addWidget(detailsLabel, 1, 1);

    headerBox = new QCheckBox(tr("First row is a &header"), this);
    headerBox->setObjectName(QStringLiteral("headerBox"));
    grid->addWidget(headerBox, 2, 1);

    questionColumnBox = new QComboBox(this);
    questionColumnBox->setObjectName(QStringLiteral("questionColumnBox"));
    questionColumnBox->setAccessibleName(tr("Question column"));
    answerColumnBox = new QComboBox(this);
    answerColumnBox->setObjectName(QStringLiteral("answerColumnBox"));
    answerColumnBox->setAccessibleName(tr("Answer column"));
    grid->addWidget(label(tr("&Question column:"), questionColumnBox), 3, 0);
    grid->addWidget(questionColumnBox, 3, 1);
    grid->addWidget(label(tr("A&nswer column:"), answerColumnBox), 4, 0);
    grid->addWidget(answerColumnBox, 4, 1);

    preview = new QTableWidget(this);
    preview->setObjectName(QStringLiteral("preview"));
    preview->setAccessibleName(tr("Preview of the first rows"));
    preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    preview->setSelectionBehavior(QAbstractItemView::SelectRows);
    preview->setTabKeyNavigation(false);
    preview->setWordWrap(false);
    preview->horizontalHeader()->setStretchLastSection(true);
    preview->setMinimumSize(520, 180);
    // The caption's access key moves the focus to the preview table.
    layout->addWidget(label(tr("Pre&view:"), preview));
    layout->addWidget(preview, 1);

    // Option buttons rather than lists: each is one press for the mouse, an
    // access key for the keyboard and a press action for a screen reader.
    auto *target = new QHBoxLayout;
    layout->addLayout(target);
    auto *sections = new QGroupBox(tr("Section"), this);
    sections->setObjectName(QStringLiteral("sections"));
    auto *sectionLayout = new QHBoxLayout(sections);
    const char *const sectionCaptions[] = {QT_TR_NOOP("Section &A"), QT_TR_NOOP("Section &B"),
                                           QT_TR_NOOP("Section &C"), QT_TR_NOOP("Section &D")};
    // The captions follow the order of sectionOptions, so a button's index is the section index
    // that section() returns.
    for (int index = 0; index < int(sectionOptions.size()); ++index) {
        sectionOptions[index] = new QRadioButton(tr(sectionCaptions[index]), sections);
        sectionOptions[index]->setObjectName(QStringLiteral("sectionOption%1").arg(index));
        sectionLayout->addWidget(sectionOptions[index]);
    }
    // Section A and Replace start checked, so a section and a placement are chosen before the user
    // touches them.
    sectionOptions[0]->setChecked(true);
    target->addWidget(sections);
    auto *placement = new QGroupBox(tr("Questions already in the section"), this);
    placement->setObjectName(QStringLiteral("placement"));
    auto *placementLayout = new QVBoxLayout(placement);
    replaceOption = new QRadioButton(tr("&Replace them"), placement);
    replaceOption->setObjectName(QStringLiteral("replaceOption"));
    replaceOption->setChecked(true);
    appendOption = new QRadioButton(tr("Add the new ones after &them"), placement);
    appendOption->setObjectName(QStringLiteral("appendOption"));
    placementLayout->addWidget(replaceOption);
    placementLayout->addWidget(appendOption);
    target->addWidget(placement, 1);

    statusLabel = new QLabel(this);
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    statusLabel->setWordWrap(true);
    statusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    statusLabel->setAccessibleDescription(tr("Import status"));
    layout->addWidget(statusLabel);
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setAccessibleName(tr("Import progress"));
    // The range matches BackgroundTask's thousandths, so progressed values go straight into
    // setValue.
    progressBar->setRange(0, 1000);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
    layout->addWidget(progressBar);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    importButton = new QPushButton(tr("&Import"), this);
    importButton->setObjectName(QStringLiteral("importButton"));
    importButton->setDefault(true);
    cancelButton = new QPushButton(tr("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setAutoDefault(false);
    buttons->addWidget(importButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);
}

void ImportDialog::createConnections()
{
    connect(browseButton, &QPushButton::clicked, this, &ImportDialog::browse);
    connect(fileBox, &QLineEdit::editingFinished, this, &ImportDialog::fileNameEntered);
    // Unlike leaving the box, Load reads whatever the box holds, including the file already on
    // show.
    connect(loadButton, &QPushButton::clicked, this, [this] {
        const QString path = fileBox->text().trimmed();
        if (!path.isEmpty())
            readFile(path);
    });
    // Toggling re-reads the same file with the header choice forced; before any file has been
    // named, nothing happens.
    connect(headerBox, &QCheckBox::toggled, this, [this](bool header) {
        if (!m_readingPath.isEmpty())
            startReading(m_readingPath, header);
    });
    // Either column box changing redraws the preview's column titles.
    connect(questionColumnBox, &QComboBox::currentIndexChanged, this, &ImportDialog::showColumnChoice);
    connect(answerColumnBox, &QComboBox::currentIndexChanged, this, &ImportDialog::showColumnChoice);
    connect(importButton, &QPushButton::clicked, this, &ImportDialog::startImport);
    connect(cancelButton, &QPushButton::clicked, this, &ImportDialog::reject);
    connect(m_task, &BackgroundTask::progressed, progressBar, &QProgressBar::setValue);
    // m_work still names the work that just ended here; each handler calls setWork(Work::None)
    // itself.
    connect(m_task, &BackgroundTask::finished, this, [this] {
        if (m_work == Work::Reading)
            readingEnded();
        else if (m_work == Work::Importing)
            importEnded();
    });
}

void ImportDialog::browse()
{
    // The open dialog starts in the folder of the last file read, or in the documents folder when
    // none has been read.
    const QString start = m_readingPath.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                                                  : QFileInfo(m_readingPath).absolutePath();
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Import Questions"), start,
        tr("Question files (*.csv *.tsv *.tab *.txt *.apkg *.colpkg *.kvtml *.xml);;All files (*)"));
    if (!path.isEmpty())
        readFile(path);
}

void ImportDialog::fileNameEntered()
{
    const QString path = fileBox->text().trimmed();
    // Leaving the box on the file on show reads nothing again; Enter on a
    // file that failed reads it again (the user may have mended it).
    if (path.isEmpty() || (path == m_readingPath && m_sheet) || isBusy())
        return;
    readFile(path);
}

void ImportDialog::readFile(const QString &path)
{
    // A second read cannot start while other work runs, because the task takes one piece of work
    // at a time.
    if (isBusy())
        return;
    // The box is given the chosen path so that it matches m_readingPath; leaving the box
    // afterwards then reads nothing again.
    fileBox->setText(path);
    // nullopt leaves the reader to guess whether the first row is a header.
    startReading(path, std::nullopt);
}

void ImportDialog::startReading(const QString &path, std::optional<bool> headerRow)
{
    // The old sheet goes first, so Import stays disabled until this read succeeds.
    clearSheet();
    m_readingPath = path;
    // The result lives in a shared_ptr held by both the work and the dialog, so the work's thread
    // writes into memory that stays valid whichever side lets go first.
    auto result = std::make_shared<std::optional<binary::ErrorOr<import::Sheet>>>();
    m_readResult = result;
    statusLabel->setText(tr("Reading %1...").arg(QFileInfo(path).fileName()));
    setWork(Work::Reading);
    // The lambda captures only copies and the shared result and touches no widget, since it runs
    // on the task's thread.
    m_task->start([path, headerRow, result](const BackgroundTask::Report &report) {
        import::ReadOptions options;
        options.headerRow = headerRow;
        options.progress = report;
        *result = import::readSheet(path, options);
    });
}

void ImportDialog::readingEnded()
{
    // A cancelled read discards whatever result the work produced, error or sheet.
    const bool cancelled = m_task->wasCancelled();
    std::optional<binary::ErrorOr<import::Sheet>> result = std::move(*m_readResult);
    m_readResult.reset();
    setWork(Work::None);
    if (cancelled) {
        statusLabel->setText(tr("Reading %1 was cancelled.").arg(QFileInfo(m_readingPath).fileName()));
        return;
    }
    // An unset result means the work never stored one; the fallback message then names the path.
    if (!result || !result->hasValue()) {
        fail(result ? result->errorMessage() : tr("%1: the file could not be read").arg(m_readingPath));
        return;
    }
    m_sheet = std::move(*result).value();
    showSheet();
}

void ImportDialog::clearSheet()
{
    m_sheet.reset();
    preview->clear();
    preview->setRowCount(0);
    preview->setColumnCount(0);
    // Blocked so that clearing the boxes sends no index changes.
    const QSignalBlocker blockQuestion(questionColumnBox);
    const QSignalBlocker blockAnswer(answerColumnBox);
    questionColumnBox->clear();
    answerColumnBox->clear();
    detailsLabel->clear();
}

void ImportDialog::showSheet()
{
    const import::Sheet &sheet = *m_sheet;
    QString details = formatName(sheet.format);
    if (sheet.encoding)
        details += tr(", %1").arg(encodingName(*sheet.encoding));
    detailsLabel->setText(details);
    {
        // Blocked so that showing the reader's guess does not fire toggled, which would start the
        // file reading again.
        const QSignalBlocker block(headerBox);
        headerBox->setChecked(sheet.headerRow);
    }
    // Only delimited files offer the header choice; setWork applies the same rule later.
    headerBox->setEnabled(sheet.format == import::Format::Delimited);

    {
        const QSignalBlocker blockQuestion(questionColumnBox);
        const QSignalBlocker blockAnswer(answerColumnBox);
        questionColumnBox->addItems(sheet.columns);
        answerColumnBox->addItems(sheet.columns);
        // A guessed column past the sheet's last column leaves that box with no choice (-1); a
        // one-column sheet, for example, has answerColumn 1 and so shows no answer column.
        questionColumnBox->setCurrentIndex(sheet.questionColumn < sheet.columns.size() ? sheet.questionColumn : -1);
        answerColumnBox->setCurrentIndex(sheet.answerColumn < sheet.columns.size() ? sheet.answerColumn : -1);
    }

    // At most 50 rows are shown; each row's header is the record's own line or note number, not
    // its row in the table.
    const int rows = int(std::min<qsizetype>(sheet.records.size(), PreviewRows));
    preview->setColumnCount(int(sheet.columns.size()));
    preview->setRowCount(rows);
    QStringList lines;
    for (int row = 0; row < rows; ++row) {
        const import::Record &record = sheet.records[row];
        lines.append(QString::number(record.line));
        // Fields beyond the sheet's columns are left out, and a record with fewer fields leaves
        // its last cells empty.
        for (int column = 0; column < record.fields.size() && column < sheet.columns.size(); ++column)
            preview->setItem(row, column, new QTableWidgetItem(previewText(record.fields[column])));
    }
    preview->setVerticalHeaderLabels(lines);
    // A few columns share the width; many keep a width each and scroll.
    preview->horizontalHeader()->setSectionResizeMode(sheet.columns.size() <= PreviewSharedColumns ? QHeaderView::Stretch
                                                                                                 : QHeaderView::Interactive);
    showColumnChoice();

    // The plural is the unit plus "s": 3 records in unit "line" read "3 lines read from ...".
    QString status = sheet.records.size() == 1 ? tr("1 %1 read from %2.").arg(sheet.unit, sheet.source)
                                               : tr("%1 %2s read from %3.")
                                                     .arg(QLocale().toString(sheet.records.size()), sheet.unit, sheet.source);
    if (sheet.skippedMedia > 0)
        status += u' ' + (sheet.skippedMedia == 1 ? tr("1 media file of the deck will be left out.")
                                                  : tr("%1 media files of the deck will be left out.").arg(sheet.skippedMedia));
    statusLabel->setText(status);
    // setWork runs again now that m_sheet is set, which enables Import and, for delimited files,
    // the header box.
    setWork(Work::None);
}

// The preview's column titles say which columns the questions and answers
// come from.
void ImportDialog::showColumnChoice()
{
    if (!m_sheet)
        return;
    // When question and answer name the same column, its title marks it only as the question.
    const int question = questionColumnBox->currentIndex();
    const int answer = answerColumnBox->currentIndex();
    QStringList titles;
    for (int column = 0; column < m_sheet->columns.size(); ++column) {
        QString title = m_sheet->columns[column];
        if (column == question)
            title = tr("%1 (question)").arg(title);
        else if (column == answer)
            title = tr("%1 (answer)").arg(title);
        titles.append(title);
    }
    preview->setHorizontalHeaderLabels(titles);
}

int ImportDialog::section() const
{
    // Falls back to section 0 if, somehow, no option is checked.
    for (int index = 0; index < int(sectionOptions.size()); ++index) {
        if (sectionOptions[index]->isChecked())
            return index;
    }
    return 0;
}

QString ImportDialog::sectionName() const
{
    // Adding 0 to 3 to 'A' gives the letters A to D.
    return QStringLiteral("Section %1").arg(QChar(u'A' + section()));
}

void ImportDialog::startImport()
{
    if (isBusy() || !m_sheet)
        return;
    BankImport job;
    // The job takes its own copy of the sheet, so the work's thread never reads the dialog's
    // sheet.
    job.sheet = *m_sheet;
    job.questionColumn = questionColumnBox->currentIndex();
    job.answerColumn = answerColumnBox->currentIndex();
    job.section = section();
    job.placement = appendOption->isChecked() ? import::Placement::Append : import::Placement::Replace;
    job.currentBank = m_currentBank;
    job.currentPassword = m_currentPassword;
    // m_output keeps the chosen path so that a cancel or the destructor can remove the file
    // written there.
    job.output = freeBankPath(importedBanksFolder(), m_readingPath);
    m_output = job.output;
    auto result = std::make_shared<std::optional<binary::ErrorOr<qsizetype>>>();
    m_importResult = result;
    statusLabel->setText(tr("Importing into %1...").arg(sectionName()));
    setWork(Work::Importing);
    // The job is moved into the work; only the shared result links it back to the dialog.
    m_task->start([job = std::move(job), result](const BackgroundTask::Report &report) {
        *result = writeImportedBank(job, report);
    });
}

void ImportDialog::importEnded()
{
    // Read before the result is handled, so a stop request decides the outcome even when the work
    // finished writing.
    const bool cancelled = m_task->wasCancelled();
    std::optional<binary::ErrorOr<qsizetype>> result = std::move(*m_importResult);
    m_importResult.reset();
    setWork(Work::None);
    const bool written = result && result->hasValue();
    if (cancelled) {
        // A stop that came after the bank was whole still takes it away.
        if (written)
            QFile::remove(m_output);
        // Reset because setWork(Work::None) has just filled the bar, since a sheet is still
        // loaded.
        progressBar->setValue(0);
        statusLabel->setText(tr("The import was cancelled; no bank was written."));
        return;
    }
    if (!written) {
        fail(result ? result->errorMessage() : tr("%1: the bank could not be written").arg(m_output));
        return;
    }
    // m_bankPath is set only after a successful, uncancelled import.
    m_bankPath = m_output;
    // **result unwraps the optional and then the ErrorOr to the number of questions imported.
    statusLabel->setText(tr("%1 questions imported into %2.").arg(QLocale().toString(**result), sectionName()));
    Q_EMIT bankWritten(m_bankPath, section());
    accept();
}

bool ImportDialog::isBusy() const
{
    return m_work != Work::None;
}

void ImportDialog::setWork(Work work)
{
    // busyChanged fires only on a change between idle and busy, not on a switch from one kind of
    // work to the other.
    const bool wasBusy = isBusy();
    m_work = work;
    const bool busy = isBusy();
    for (QWidget *control : std::initializer_list<QWidget *>{fileBox, loadButton, browseButton, questionColumnBox, answerColumnBox,
                                                             replaceOption, appendOption})
        control->setEnabled(!busy);
    for (QRadioButton *option : sectionOptions)
        option->setEnabled(!busy);
    // The header box needs an idle dialog, a loaded sheet and a delimited file.
    headerBox->setEnabled(!busy && m_sheet && m_sheet->format == import::Format::Delimited);
    importButton->setEnabled(!busy && m_sheet.has_value());
    // When idle, a full bar shows that a sheet is loaded and an empty one that none is.
    if (busy)
        progressBar->setValue(0);
    else
        progressBar->setValue(m_sheet ? progressBar->maximum() : 0);
    if (busy != wasBusy)
        Q_EMIT busyChanged(busy);
}

void ImportDialog::reject()
{
    // While busy, Cancel or Escape only asks the work to stop; the dialog stays open until
    // finished arrives and the ending handler reports the cancellation.
    if (isBusy()) {
        m_task->cancel();
        statusLabel->setText(tr("Cancelling..."));
        return;
    }
    QDialog::reject();
}

void ImportDialog::fail(const QString &message)
{
    // The message goes to the status line and also to a message box.
    statusLabel->setText(message);
    forms::MsgBox(this, message);
}

} // namespace importui
