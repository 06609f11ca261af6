/*
 * Adds progress keeping to the quiz window. It places the known count and the two mark buttons on
 * the window's client area, appends drill, mark and progress commands to the Quiz menu, and
 * watches the answer, question and section boxes and the data control's current record to show or
 * enable them. Every mark goes through one progress::Recorder, opened on first need against
 * progress.sqlite with the current clock, and keyed by the bank's file name and the section's
 * table. A drill is a list of question IDs from the recorder, walked by moving the recordset and
 * drawn again when it runs out. The progress window is loaded through the window registry and
 * given that same recorder.
 */
#include "quiz/quizprogress.h"

#include "quiz/frmflash.h"
#include "quiz/frmprogress.h"

#include "agent/agentcontrol.h"
#include "forms/colorvalue.h"
#include "forms/controls.h"
#include "forms/messagebox.h"
#include "forms/picklist.h"
#include "forms/userfiles.h"
#include "forms/windowregistry.h"
#include "jet/datacontrol.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

namespace {

const char RecordFile[] = "progress.sqlite";

// What the character says when a drill has nothing to offer, and when it goes
// round again over the questions still due or missed.
const char NothingDueText[] = "Nothing in this section is due just now, so we carry on in the usual order.";
const char DrillAgainText[] = "Once more, the questions still to learn.";

// Animations that suit a mark, the most fitting first; a character that has
// none of them just goes on.
const char *const KnewAnimations[] = {"Congratulate", "Congratulate_2", "Pleased", "Acknowledge"};
const char *const MissedAnimations[] = {"Sad", "Uncertain", "Confused", "Decline"};

constexpr quint32 WindowFrame = forms::systemColorValue(forms::WindowFrame);

// A function-local static, so there is one test clock for the whole process; it stays empty until
// setClock fills it.
progress::Clock &clockOverride()
{
    static progress::Clock clock;
    return clock;
}

progress::Clock currentClock()
{
    // An override that is empty, by default or because setClock emptied it, falls back to the
    // system clock.
    return clockOverride() ? clockOverride() : progress::systemClock();
}

} // namespace

// The order matters: createConnections needs the controls and menu actions made just before it,
// and updateMarkControls then hides the marks until an answer shows. The quiz window is the
// QObject parent, so this helper goes when the window goes.
QuizProgress::QuizProgress(frmFlash *quiz, QList<QuizSection> sections)
    : QObject(quiz), m_quiz(quiz), m_sections(std::move(sections))
{
    setObjectName(QStringLiteral("QuizProgress"));
    createControls();
    createMenu();
    createConnections();
    updateMarkControls();
}

QuizProgress::~QuizProgress()
{
    // The progress window shows this quiz's record; it goes with the quiz.
    forms::WindowRegistry::instance().unload(QStringLiteral("frmProgress"));
}

QString QuizProgress::recordPath()
{
    return QDir(forms::userDataFolder()).filePath(QLatin1String(RecordFile));
}

void QuizProgress::setClock(progress::Clock clock)
{
    // The recorder takes the clock only once, when it first opens, so a clock set after that does
    // not reach it; the progress window takes currentClock() each time it is given a source.
    clockOverride() = std::move(clock);
}

QList<progress::Card> QuizProgress::cardsOf(const jet::Table &table)
{
    // A table lacking either column gives no cards at all.
    const qsizetype idColumn = table.columnIndex(QStringLiteral("ID"));
    const qsizetype questionColumn = table.columnIndex(QStringLiteral("Question"));
    QList<progress::Card> cards;
    if (idColumn < 0 || questionColumn < 0)
        return cards;
    for (const QStringList &row : table.rows) {
        bool ok = false;
        // Rows whose ID is not a whole number after trimming are left out: " 12 " gives card 12,
        // while an empty ID is skipped.
        const int id = row.value(idColumn).trimmed().toInt(&ok);
        if (ok)
            cards.append({id, progress::fingerprint(row.value(questionColumn))});
    }
    return cards;
}

QString QuizProgress::bankKey() const
{
    // Only the file name counts, so ".../a/french.mdb" and ".../b/french.mdb" share one record.
    return QFileInfo(m_quiz->datPrimaryRS->DatabaseName()).fileName();
}

void QuizProgress::createControls()
{
    using Kind = forms::ControlKind;
    using Setting = forms::ControlSetting;
    // The count stands between the section label box and "Question:"; the
    // marks under the answer box, at its right edge, above the picture buttons.
    const forms::ControlSpec controls[] = {
        {.slot = &knownLabel, .name = "lblKnown", .kind = Kind::Label, .place = {1650, 1380, 1620, 420},
         .foreColor = forms::colors::White, .backColor = WindowFrame,
         .font = forms::FontSpec{QStringLiteral("MS Sans Serif"), 9.75, true},
         .settings = Setting::Centred | Setting::Hidden, .accessibleName = tr("Known questions")},
        {.slot = &knewButton, .name = "cmdKnewIt", .kind = Kind::Button, .place = {5090, 5985, 1500, 285},
         .caption = tr("Knew it"), .settings = Setting::Hidden, .toolTip = tr("I knew the answer (Ctrl+K)")},
        {.slot = &missedButton, .name = "cmdMissedIt", .kind = Kind::Button, .place = {6740, 5985, 1500, 285},
         .caption = tr("Missed it"), .settings = Setting::Hidden, .toolTip = tr("I did not know the answer (Ctrl+M)")},
    };
    // All three controls start hidden; updateMarkControls and updateKnownLabel decide when each
    // shows.
    forms::createControls(m_quiz->client, controls);
}

void QuizProgress::createMenu()
{
    // The marks and the drill join the quiz window's Quiz menu, after its
    // stepping and speech commands.
    menu = m_quiz->menuBar->findChild<QMenu *>(QStringLiteral("Quiz"));
    // The quiz window must have built a menu named "Quiz" before this helper is made.
    Q_ASSERT(menu);
    menu->addSeparator();

    // Writing the new action through slot fills the member that createConnections later connects.
    const auto add = [this](QAction **slot, const QString &name, const QString &text, const QKeySequence &keys) {
        QAction *action = menu->addAction(text);
        action->setObjectName(name);
        action->setShortcut(keys);
        // The window holds the shortcut too, so it works with the menu closed.
        m_quiz->addAction(action);
        *slot = action;
    };
    add(&drillAction, QStringLiteral("Drill"), tr("&Drill"), QKeySequence(Qt::CTRL | Qt::Key_D));
    // The checked state is what Drill_Click reads to choose between starting and ending a drill.
    drillAction->setCheckable(true);
    menu->addSeparator();
    add(&knewAction, QStringLiteral("KnewIt"), tr("&Knew it"), QKeySequence(Qt::CTRL | Qt::Key_K));
    add(&missedAction, QStringLiteral("MissedIt"), tr("&Missed it"), QKeySequence(Qt::CTRL | Qt::Key_M));
    menu->addSeparator();
    add(&progressAction, QStringLiteral("Progress"), tr("Pro&gress..."), QKeySequence(Qt::CTRL | Qt::Key_P));
}

void QuizProgress::createConnections()
{
    connect(knewButton, &QPushButton::clicked, this, &QuizProgress::markKnew);
    connect(missedButton, &QPushButton::clicked, this, &QuizProgress::markMissed);
    connect(knewAction, &QAction::triggered, this, &QuizProgress::markKnew);
    connect(missedAction, &QAction::triggered, this, &QuizProgress::markMissed);
    connect(drillAction, &QAction::triggered, this, &QuizProgress::Drill_Click);
    connect(progressAction, &QAction::triggered, this, &QuizProgress::Progress_Click);
    // After showing the recorder's message the count is refreshed, because the label's visibility
    // depends on whether the recorder is still recording.
    connect(&m_recorder, &progress::Recorder::message, this, [this](const QString &text) {
        forms::MsgBox(m_quiz, text);
        updateKnownLabel();
    });
    // The marks follow the answer box, the count and the drill the section.
    for (QWidget *watched : {static_cast<QWidget *>(m_quiz->Text2), static_cast<QWidget *>(m_quiz->Text1),
                             static_cast<QWidget *>(m_quiz->Text5)})
        watched->installEventFilter(this);
    // Each new current record may or may not have a usable ID, so the marks are judged again.
    connect(m_quiz->datPrimaryRS, &jet::DataControl::currentRecordChanged, this, &QuizProgress::updateMarkControls);
}

bool QuizProgress::eventFilter(QObject *watched, QEvent *event)
{
    // These events come when a watched box is shown or hidden, so the answer box drives the marks,
    // the question box the drill and the section box the count as well.
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) {
        if (watched == m_quiz->Text5)
            updateKnownLabel();
        updateMarkControls();
    }
    // The event goes on to the base filter, which does not consume it.
    return QObject::eventFilter(watched, event);
}

progress::Recorder *QuizProgress::recorder()
{
    // The flag is set once, so open is tried only once whatever its outcome; later callers look at
    // isRecording.
    if (!m_recorderOpened) {
        m_recorderOpened = true;
        m_recorder.open(recordPath(), currentClock());
    }
    return &m_recorder;
}

QString QuizProgress::currentSection() const
{
    return m_quiz->datPrimaryRS->RecordSource();
}

QList<progress::Card> QuizProgress::currentCards() const
{
    return cardsOf(m_quiz->datPrimaryRS->Recordset().table());
}

std::optional<progress::Card> QuizProgress::currentCard() const
{
    const jet::Recordset &recordset = m_quiz->datPrimaryRS->Recordset();
    // With no current record, as in an empty section, there is nothing to mark.
    if (!recordset.hasCurrentRecord())
        return std::nullopt;
    bool ok = false;
    const int id = recordset.fieldText(QStringLiteral("ID")).trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return progress::Card{id, progress::fingerprint(recordset.fieldText(QStringLiteral("Question")))};
}

void QuizProgress::updateMarkControls()
{
    // A mark needs the answer in view and a question to mark.
    const bool canMark = !m_quiz->Text2->isHidden() && currentCard().has_value()
        && !(m_recorderOpened && !m_recorder.isRecording());
    knewButton->setVisible(canMark);
    missedButton->setVisible(canMark);
    knewAction->setEnabled(canMark);
    missedAction->setEnabled(canMark);
    const bool canDrill = !m_quiz->Text1->isHidden() && !(m_recorderOpened && !m_recorder.isRecording());
    // While drilling the command stays enabled even with the question box hidden, so the learner
    // can always end the drill.
    drillAction->setEnabled(canDrill || m_drilling);
}

void QuizProgress::updateKnownLabel()
{
    const bool sectionShown = !m_quiz->Text5->isHidden();
    const QList<progress::Card> cards = currentCards();
    int known = 0;
    // A learner who has never marked a question has no record yet, and looking
    // at the count does not make one.
    if (sectionShown && (m_recorderOpened || QFileInfo::exists(recordPath()))) {
        progress::Recorder *record = recorder();
        if (const auto counts = record->counts(bankKey(), currentSection(), cards))
            known = counts->known;
    }
    // A recorder not yet opened counts as recording, so the label shows before the first mark,
    // reading "Known: 0 / 12" for a twelve-question section.
    const bool recording = !m_recorderOpened || m_recorder.isRecording();
    knownLabel->setText(tr("Known: %1 / %2").arg(known).arg(cards.size()));
    knownLabel->setVisible(sectionShown && recording);
}

void QuizProgress::markKnew()
{
    mark(progress::Grade::Good);
}

void QuizProgress::markMissed()
{
    mark(progress::Grade::Again);
}

void QuizProgress::mark(progress::Grade grade)
{
    const std::optional<progress::Card> card = currentCard();
    // The shortcuts end here as well, so both of updateMarkControls's conditions are checked
    // again.
    if (!card || m_quiz->Text2->isHidden())
        return;
    progress::Recorder *record = recorder();
    // When not recording the mark is not stored, but the character still reacts and the quiz still
    // moves on.
    if (record->isRecording())
        record->mark(bankKey(), currentSection(), *card, grade);
    react(grade);
    updateKnownLabel();
    // On to the next question, in the drill's order while drilling.
    if (m_drilling)
        drillStep(1);
    else
        m_quiz->Picture3_Click();
    // The new current question decides the marks afresh.
    updateMarkControls();
}

void QuizProgress::react(progress::Grade grade)
{
    agent::AgentCharacter *character = m_quiz->characterHolder.Character.data();
    // With no character loaded there is no reaction.
    if (!character)
        return;
    const QStringList available = character->animationNames();
    const auto &wanted = grade == progress::Grade::Again ? MissedAnimations : KnewAnimations;
    // The outer loop goes through the wanted names, so the most fitting one the character has
    // wins: a character with "pleased" and "acknowledge" plays "pleased" for a known answer, under
    // its own spelling.
    for (const char *name : wanted) {
        for (const QString &animation : available) {
            if (animation.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
                character->Play(animation);
                return;
            }
        }
    }
}

bool QuizProgress::moveToQuestion(int id)
{
    jet::Recordset &recordset = m_quiz->datPrimaryRS->Recordset();
    const QList<progress::Card> cards = currentCards();
    // A card's position in the table is its row: ID 40 found at index 3 gives MoveFirst, then
    // Move(3). An ID not found leaves the record where it was and returns false.
    for (qsizetype row = 0; row < cards.size(); ++row) {
        if (cards[row].id != id)
            continue;
        jet::Status moved = recordset.MoveFirst();
        if (moved)
            moved = recordset.Move(int(row));
        if (!moved)
            forms::MsgBox(m_quiz, moved.errorMessage());
        return bool(moved);
    }
    return false;
}

void QuizProgress::Drill_Click()
{
    // By the time triggered fires, the checkable action has already toggled its checked state.
    if (drillAction->isChecked())
        startDrill();
    else
        endDrill();
}

void QuizProgress::startDrill()
{
    progress::Recorder *record = recorder();
    const std::optional<QList<int>> order =
        record->isRecording() ? record->drillOrder(bankKey(), currentSection(), currentCards()) : std::nullopt;
    if (!order || order->isEmpty()) {
        // endDrill also unchecks the command the learner has just checked.
        endDrill();
        character::Speak(m_quiz->characterHolder, QString::fromLatin1(NothingDueText));
        return;
    }
    m_drill = *order;
    m_drillPosition = 0;
    m_drilling = true;
    drillAction->setChecked(true);
    // One question gets its own singular wording.
    character::Speak(m_quiz->characterHolder, m_drill.size() == 1
                         ? tr("Drill: 1 question due or missed.")
                         : tr("Drill: %1 questions due or missed.").arg(m_drill.size()));
    showDrillQuestion();
}

void QuizProgress::endDrill()
{
    m_drilling = false;
    m_drill.clear();
    m_drillPosition = 0;
    drillAction->setChecked(false);
    updateMarkControls();
}

void QuizProgress::showDrillQuestion()
{
    // The previous answer is cleared before the next question shows.
    m_quiz->Combo1->clearEditText();
    moveToQuestion(m_drill.value(m_drillPosition));
    character::Speak(m_quiz->characterHolder, m_quiz->Text1->toPlainText());
    m_quiz->answerStep();
    updateMarkControls();
}

void QuizProgress::drillStep(int step)
{
    // A step back from the first question is held at 0 and shows it again. In a drill of 3 at
    // position 2, a step of 1 gives 3, which passes the end, so the drill is drawn again from the
    // record and starts at 0.
    qsizetype next = std::max<qsizetype>(0, m_drillPosition + step);
    if (next >= m_drill.size()) {
        progress::Recorder *record = recorder();
        const std::optional<QList<int>> order =
            record->isRecording() ? record->drillOrder(bankKey(), currentSection(), currentCards()) : std::nullopt;
        // When the redraw finds nothing, the drill ends and the quiz goes on from the question now
        // showing.
        if (!order || order->isEmpty()) {
            endDrill();
            m_quiz->Combo1->clearEditText();
            character::Speak(m_quiz->characterHolder, QString::fromLatin1(NothingDueText));
            return;
        }
        character::Speak(m_quiz->characterHolder, QString::fromLatin1(DrillAgainText));
        m_drill = *order;
        next = 0;
    }
    m_drillPosition = next;
    showDrillQuestion();
}

void QuizProgress::sectionChosen()
{
    // A drill's IDs belong to the section it was drawn from, so choosing another section ends it.
    endDrill();
    updateKnownLabel();
}

void QuizProgress::bankChanged()
{
    // Only a progress window already loaded follows the new bank; none is loaded here.
    if (auto *window = forms::WindowRegistry::instance().find<frmProgress>())
        window->setSource({recorder(), bankKey(), m_quiz->datPrimaryRS->DatabaseName(), m_quiz->bankPassword(),
                           m_sections, currentClock()});
}

void QuizProgress::Progress_Click()
{
    auto &registry = forms::WindowRegistry::instance();
    // The signal is connected and the source set only when the window is first loaded, so a
    // repeated command neither connects twice nor replaces the source, and just rereads.
    const bool wasOpen = registry.isLoaded(QStringLiteral("frmProgress"));
    auto *window = registry.load<frmProgress>();
    if (!window)
        return;
    if (!wasOpen) {
        connect(window, &frmProgress::progressReset, this, &QuizProgress::updateKnownLabel);
        window->setSource({recorder(), bankKey(), m_quiz->datPrimaryRS->DatabaseName(), m_quiz->bankPassword(),
                           m_sections, currentClock()});
        window->centreOn(m_quiz);
    } else {
        window->refresh();
    }
    // The window is shown both when newly loaded and when already open.
    registry.show(QStringLiteral("frmProgress"));
}
