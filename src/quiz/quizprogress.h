#pragma once

#include "progress/record.h"
#include "progress/recorder.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class frmFlash;

namespace jet {
struct Table;
}

// A section of the bank: its table and the text of its label box.
struct QuizSection
{
    QString table;
    QString label;
};

// The learner's progress in the quiz window, beside its own controls: "Knew
// it" and "Missed it" once the answer shows, the count of known questions,
// the drill of due and missed questions and the progress window. Until the
// learner marks a question or asks for a drill, the quiz works as it always
// did and nothing is written.
class QuizProgress : public QObject
{
    Q_OBJECT

public:
    QuizProgress(frmFlash *quiz, QList<QuizSection> sections);
    ~QuizProgress() override;

    // The file of the record: progress.sqlite in the user's data folder.
    static QString recordPath();
    // Tests set the time; an empty function restores the system clock.
    static void setClock(progress::Clock clock);

    // The cards of a section table as the bank holds them now.
    static QList<progress::Card> cardsOf(const jet::Table &table);
    // What names the bank in the record: its file name, so that the same bank
    // in another folder keeps its progress.
    QString bankKey() const;

    // Called by the quiz window when a section has been chosen.
    void sectionChosen();
    // The quiz reads another bank: an open progress window follows it.
    void bankChanged();
    bool isDrilling() const { return m_drilling; }
    // Moves through the drill: 1 on, -1 back. At the drill's end the drill is
    // drawn again from what is still due or missed; when nothing is, the
    // character says so and the quiz goes on in the usual order.
    void drillStep(int step);

    // Handlers of the controls.
    void markKnew();
    void markMissed();
    void Drill_Click();
    void Progress_Click();

    // The recorder, opened at the first need.
    progress::Recorder *recorder();
    // Brings the label up to date with the record.
    void updateKnownLabel();

    QMenu *menu = nullptr;
    QAction *drillAction = nullptr;
    QAction *knewAction = nullptr;
    QAction *missedAction = nullptr;
    QAction *progressAction = nullptr;
    QPushButton *knewButton = nullptr;
    QPushButton *missedButton = nullptr;
    QLabel *knownLabel = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void createMenu();
    void createConnections();
    void updateMarkControls();
    void mark(progress::Grade grade);
    void react(progress::Grade grade);
    std::optional<progress::Card> currentCard() const;
    QList<progress::Card> currentCards() const;
    QString currentSection() const;
    bool moveToQuestion(int id);
    void startDrill();
    void endDrill();
    void showDrillQuestion();

    frmFlash *m_quiz;
    QList<QuizSection> m_sections;
    progress::Recorder m_recorder;
    bool m_recorderOpened = false;
    bool m_drilling = false;
    QList<int> m_drill;
    qsizetype m_drillPosition = 0;
};
