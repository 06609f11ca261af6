/*
 * Shows a learner's progress in one question bank, section by section: a table of known, learning
 * and new counts, and a stacked bar chart of marks per day over the last ChartDays days. setSource
 * stores the bank path, password, bank key, sections, recorder and clock, fills the reset list and
 * calls refresh, which rebuilds the table and then the chart from that source. Reset asks through
 * a confirmation shared by all these windows, clears the chosen section in the recorder, emits
 * progressReset and refreshes. Close hands the window to the window registry to unload.
 */
#include "quiz/frmprogress.h"

#include "forms/messagebox.h"
#include "forms/windowregistry.h"
#include "jet/database.h"
#include "progress/recorder.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QTableWidget>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The confirmation shared by every frmProgress in the process; a function-local static, so it
// exists from its first use. When set, confirm calls it instead of showing a message box.
frmProgress::Confirmation &confirmationOverride()
{
    static frmProgress::Confirmation confirmation;
    return confirmation;
}

// Column indices in the order of the header labels; ColumnCount is the number of columns and sizes
// both the table and the cell list.
enum Column { SectionColumn, KnownColumn, LearningColumn, NewColumn, ColumnCount };

} // namespace

frmProgress::frmProgress(QWidget *parent)
    : forms::Form(parent)
{
    setUpWindow(tr("Progress"), Border::Sizable);
    createControls();
    createConnections();
}

frmProgress::~frmProgress() = default;

// Replaces the confirmation for all progress windows, not only this one; an empty one brings back
// the message box.
void frmProgress::setConfirmation(Confirmation confirmation)
{
    confirmationOverride() = std::move(confirmation);
}

void frmProgress::createControls()
{
    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));

    grdSections = new QTableWidget(0, ColumnCount, this);
    grdSections->setObjectName(QStringLiteral("grdSections"));
    grdSections->setHorizontalHeaderLabels({tr("Section"), tr("Known"), tr("Learning"), tr("New")});
    grdSections->verticalHeader()->hide();
    grdSections->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdSections->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdSections->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grdSections->setAccessibleName(tr("Progress by section"));

    chtReviews = new QChartView(this);
    chtReviews->setObjectName(QStringLiteral("chtReviews"));
    chtReviews->setRenderHint(QPainter::Antialiasing);
    chtReviews->setMinimumSize(520, 280);
    chtReviews->setAccessibleName(tr("Marks a day over the last four weeks"));
    chtReviews->setFocusPolicy(Qt::StrongFocus);

    lblSection = new QLabel(tr("&Section:"), this);
    cboSection = new QComboBox(this);
    cboSection->setObjectName(QStringLiteral("cboSection"));
    lblSection->setBuddy(cboSection);
    cmdReset = new QPushButton(tr("&Reset progress"), this);
    cmdReset->setObjectName(QStringLiteral("cmdReset"));
    cmdClose = new QPushButton(tr("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    setCancelButton(cmdClose);

    auto *resetRow = new QHBoxLayout;
    resetRow->addWidget(lblSection);
    resetRow->addWidget(cboSection, 1);
    resetRow->addWidget(cmdReset);
    resetRow->addStretch(1);
    resetRow->addWidget(cmdClose);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblTitle);
    layout->addWidget(grdSections);
    layout->addWidget(chtReviews, 1);
    layout->addLayout(resetRow);
    resize(640, 560);
}

void frmProgress::createConnections()
{
    connect(cmdReset, &QPushButton::clicked, this, &frmProgress::cmdReset_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmProgress::cmdClose_Click);
}

// Each list item carries its section's table name as data, which cmdReset_Click reads back to know
// what to reset.
void frmProgress::setSource(Source source)
{
    m_source = std::move(source);
    cboSection->clear();
    for (const QuizSection &section : std::as_const(m_source.sections))
        cboSection->addItem(section.label, section.table);
    lblTitle->setText(tr("Your progress in %1").arg(m_source.bankKey));
    refresh();
}

void frmProgress::refresh()
{
    showCounts();
    showChart();
}

void frmProgress::showCounts()
{
    // Rows are sized before the bank is read, so if it fails to open every row still shows its
    // label with empty counts.
    grdSections->setRowCount(int(m_source.sections.size()));
    // The bank is read afresh, so the counts follow its questions as they are.
    auto database = jet::Database::open(m_source.bankPath, m_source.password);
    for (int row = 0; row < m_source.sections.size(); ++row) {
        const QuizSection &section = m_source.sections[row];
        QStringList cells{section.label, QString(), QString(), QString()};
        if (database) {
            auto table = database->readTable(section.table);
            const QList<progress::Card> cards = table ? QuizProgress::cardsOf(*table) : QList<progress::Card>();
            std::optional<progress::SectionCounts> counts;
            // Counts are asked for only while the recorder is recording; otherwise the three count
            // cells stay blank. A section whose table is missing says so in the Known column
            // instead.
            if (table && m_source.recorder && m_source.recorder->isRecording())
                counts = m_source.recorder->counts(m_source.bankKey, section.table, cards);
            if (!table) {
                cells[KnownColumn] = tr("not in the bank");
            } else if (counts) {
                cells[KnownColumn] = QString::number(counts->known);
                cells[LearningColumn] = QString::number(counts->learning);
                cells[NewColumn] = QString::number(counts->fresh);
            }
        }
        for (int column = 0; column < ColumnCount; ++column) {
            auto *item = new QTableWidgetItem(cells[column]);
            item->setTextAlignment(column == SectionColumn ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
            grdSections->setItem(row, column, item);
        }
    }
    // The open error goes on a second line of the title.
    if (database.isError())
        lblTitle->setText(lblTitle->text() + u'\n' + database.errorMessage());
}

void frmProgress::showChart()
{
    auto *chart = new QChart;
    chart->setTitle(tr("Marks a day, the last four weeks"));
    chart->legend()->setAlignment(Qt::AlignBottom);
    auto *series = new QStackedBarSeries(chart);
    // Without a recorder, or while it is not recording, perDay is empty and every section draws
    // zero bars.
    const auto perDay = m_source.recorder && m_source.recorder->isRecording()
        ? m_source.recorder->reviewsPerDay(m_source.bankKey, ChartDays)
        : std::nullopt;
    int highest = 0;
    int total = 0;
    QList<int> daily(ChartDays, 0);
    for (const QuizSection &section : std::as_const(m_source.sections)) {
        auto *set = new QBarSet(section.label, series);
        // A section absent from perDay gets all zeros, and value(day) yields 0 for any day the
        // list lacks.
        const QList<int> counts = perDay ? perDay->value(section.table, QList<int>(ChartDays, 0)) : QList<int>(ChartDays, 0);
        for (int day = 0; day < ChartDays; ++day) {
            set->append(counts.value(day));
            daily[day] += counts.value(day);
            total += counts.value(day);
        }
        series->append(set);
    }
    // highest is the tallest stacked bar, the day's sum over all sections, not the largest single
    // set.
    for (const int count : std::as_const(daily))
        highest = std::max(highest, count);
    chart->addSeries(series);

    // Each day by its day of the month, which no two of 28 days share.
    const QDate today = (m_source.clock ? m_source.clock() : QDateTime::currentDateTimeUtc()).toLocalTime().date();
    QStringList days;
    // Index day maps to today minus (ChartDays - 1 - day), so the last bar is today; with 28 days,
    // index 0 is 27 days ago.
    for (int day = 0; day < ChartDays; ++day)
        days << QString::number(today.addDays(day - ChartDays + 1).day());
    auto *axisX = new QBarCategoryAxis(chart);
    axisX->append(days);
    axisX->setTitleText(tr("Day, up to today %1").arg(QLocale().toString(today, QLocale::ShortFormat)));
    auto *axisY = new QValueAxis(chart);
    // The axis reaches at least 4, so an empty chart still has a scale.
    axisY->setRange(0, std::max(highest, 4));
    axisY->setLabelFormat(QStringLiteral("%d"));
    axisY->setTickType(QValueAxis::TicksDynamic);
    axisY->setTickAnchor(0);
    // About four steps up the axis: highest 10 gives (10+3)/4 = 3, ticks 0, 3, 6, 9; highest 0
    // uses 4, giving (4+3)/4 = 1.
    axisY->setTickInterval(std::max(1, (std::max(highest, 4) + 3) / 4));
    axisY->setTitleText(tr("Marks"));
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisX);
    series->attachAxis(axisY);

    // The view gives up ownership of its previous chart when a new one is set, so it is deleted
    // here; the first time it is null.
    QChart *old = chtReviews->chart();
    chtReviews->setChart(chart);
    delete old;
    // A screen reader cannot read the bars; it reads what they add up to.
    const auto busiest = std::max_element(daily.cbegin(), daily.cend());
    chtReviews->setAccessibleDescription(
        total == 0 ? tr("No marks in the last four weeks.")
                   : tr("%1 marks in the last four weeks, %2 today; the most, %3, on %4.")
                         .arg(total)
                         .arg(daily.last())
                         .arg(*busiest)
                         .arg(QLocale().toString(today.addDays(busiest - daily.cbegin() - ChartDays + 1),
                                                 QLocale::LongFormat)));
}

bool frmProgress::confirm(const QString &question)
{
    // A set confirmation answers without any dialog; otherwise the box defaults to No.
    if (confirmationOverride())
        return confirmationOverride()(question);
    return QMessageBox::question(this, QString::fromLatin1(forms::ProgramTitle), question,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

void frmProgress::cmdReset_Click()
{
    // The data is empty when the list has no sections; with no recorder there is nothing to reset.
    const QString table = cboSection->currentData().toString();
    if (table.isEmpty() || !m_source.recorder)
        return;
    const QString question = tr("Forget every mark of %1 and start it afresh? This cannot be undone.")
                                 .arg(cboSection->currentText());
    if (!confirm(question))
        return;
    // progressReset is emitted only when the recorder reports success, but the view refreshes
    // either way.
    if (m_source.recorder->resetSection(m_source.bankKey, table))
        Q_EMIT progressReset(table);
    refresh();
}

void frmProgress::cmdClose_Click()
{
    // Closing goes through the registry rather than close(), so the registry handles unloading the
    // window.
    forms::WindowRegistry::instance().unload(this);
}
