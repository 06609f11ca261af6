#pragma once

#include "progress/record.h"

#include <QObject>

#include <memory>
#include <optional>

namespace progress {

// The quiz's side of the record: it keeps recording while it can and, when it
// cannot, says why once and lets the quiz go on without it.
class Recorder : public QObject
{
    Q_OBJECT

public:
    explicit Recorder(QObject *parent = nullptr);
    ~Recorder() override;

    // Opens the record at path. A damaged record moved aside, or a record that
    // cannot be used at all, is told through message().
    void open(const QString &path, Clock clock = systemClock());
    bool isRecording() const { return m_record != nullptr; }
    // The open record, or none when recording is off.
    Record *record() const { return m_record.get(); }

    // Records a mark; none when recording is off or has just stopped.
    std::optional<CardState> mark(const QString &bank, const QString &section, const Card &card, Grade grade);
    // Known, learning and new, or none when recording is off or the record
    // cannot be read.
    std::optional<SectionCounts> counts(const QString &bank, const QString &section, const QList<Card> &cards);
    std::optional<QList<int>> drillOrder(const QString &bank, const QString &section, const QList<Card> &cards);
    std::optional<QMap<QString, QList<int>>> reviewsPerDay(const QString &bank, int days);
    bool resetSection(const QString &bank, const QString &section);

    // Stops recording for the reason given and says so, unless it has already.
    void stop(const binary::Error &error);

Q_SIGNALS:
    // A text for the user: why recording stopped, or what became of a
    // damaged record. Each happens at most once a run.
    void message(const QString &text);

private:
    template<typename T, typename Call>
    std::optional<T> attempt(Call call);

    QString m_path;
    Clock m_clock;
    std::unique_ptr<Record> m_record;
    bool m_stopped = false;
    bool m_reopened = false;
};

} // namespace progress
