#pragma once

#include "forms/form.h"
#include "progress/record.h"
#include "quiz/quizprogress.h"

#include <functional>

class QChartView;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace progress {
class Recorder;
}

// The learner's progress, opened from the quiz window's Quiz menu: for each
// section how many questions are known, being learnt and new, a chart of the
// marks a day over the last four weeks, and a way to start a section afresh.
class frmProgress : public forms::Form
{
    Q_OBJECT

public:
    // What the window shows: the quiz's record and the bank it is about.
    struct Source
    {
        progress::Recorder *recorder = nullptr;
        QString bankKey;
        QString bankPath;
        QString password;
        QList<QuizSection> sections;
        progress::Clock clock;
    };

    // The days the chart shows, today the last of them.
    static constexpr int ChartDays = 28;

    explicit frmProgress(QWidget *parent = nullptr);
    ~frmProgress() override;

    void setSource(Source source);
    // Reads the record and the bank again.
    void refresh();

    // Tests answer the question before a reset themselves; an empty function
    // restores the real question box.
    using Confirmation = std::function<bool(const QString &question)>;
    static void setConfirmation(Confirmation confirmation);

    QLabel *lblTitle = nullptr;
    QTableWidget *grdSections = nullptr;
    QChartView *chtReviews = nullptr;
    QLabel *lblSection = nullptr;
    QComboBox *cboSection = nullptr;
    QPushButton *cmdReset = nullptr;
    QPushButton *cmdClose = nullptr;

    void cmdReset_Click();
    void cmdClose_Click();

Q_SIGNALS:
    // A section's progress was forgotten.
    void progressReset(const QString &table);

private:
    void createControls();
    void createConnections();
    void showCounts();
    void showChart();
    bool confirm(const QString &question);

    Source m_source;
};
