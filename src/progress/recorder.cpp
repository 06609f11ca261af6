/*
 * Wraps a Record so that the quiz keeps going when recording fails. Each call goes through
 * attempt(), which returns nothing on failure after at most one reopen and retry. stop() drops the
 * record and sends message() once. m_stopped and m_reopened are never cleared, even by open(), so
 * a Recorder tries only one reopen and sends one stop message.
 */
#include "progress/recorder.h"

namespace progress {

Recorder::Recorder(QObject *parent) : QObject(parent) {}

Recorder::~Recorder() = default;

void Recorder::open(const QString &path, Clock clock)
{
    m_path = path;
    m_clock = std::move(clock);
    // The previous record is released before the new open, so a failed open leaves recording off
    // rather than on the old file.
    m_record.reset();
    auto opened = Record::open(m_path, m_clock);
    if (opened.isError()) {
        stop(opened.error());
        return;
    }
    m_record = std::move(opened->record);
    if (!opened->notice.isEmpty())
        Q_EMIT message(opened->notice);
}

void Recorder::stop(const binary::Error &error)
{
    // The record is dropped on every call, but the message goes out only the first time.
    m_record.reset();
    if (m_stopped)
        return;
    m_stopped = true;
    Q_EMIT message(tr("Your progress cannot be recorded: %1\n\nThe quiz goes on without recording it.")
                       .arg(error.message()));
}

// Runs call on the record. A failure may come from a record damaged while in
// use: the record is opened once more, which moves a damaged file aside, and
// the call tried again; a second failure stops recording.
template<typename T, typename Call>
std::optional<T> Recorder::attempt(Call call)
{
    if (!m_record)
        return std::nullopt;
    auto result = call(*m_record);
    if (result.hasValue())
        return std::move(result).value();
    // Only the first failure in the Recorder's life gets a reopen and retry, because m_reopened is
    // never reset; any later failure stops recording at once.
    if (!m_reopened) {
        m_reopened = true;
        m_record.reset();
        // The full check reads every page, so damage that the quick check at open() missed is
        // found and the file moved aside.
        auto opened = Record::open(m_path, m_clock, Record::Check::Full);
        if (opened.hasValue()) {
            m_record = std::move(opened->record);
            if (!opened->notice.isEmpty())
                Q_EMIT message(opened->notice);
            auto retried = call(*m_record);
            if (retried.hasValue())
                return std::move(retried).value();
            stop(retried.error());
            return std::nullopt;
        }
        stop(opened.error());
        return std::nullopt;
    }
    stop(result.error());
    return std::nullopt;
}

std::optional<CardState> Recorder::mark(const QString &bank, const QString &section, const Card &card, Grade grade)
{
    // The lambda captures the arguments by reference, so a retry in attempt() sends the same mark
    // again.
    return attempt<CardState>([&](Record &record) { return record.mark(bank, section, card, grade); });
}

std::optional<SectionCounts> Recorder::counts(const QString &bank, const QString &section, const QList<Card> &cards)
{
    return attempt<SectionCounts>([&](Record &record) { return record.counts(bank, section, cards); });
}

std::optional<QList<int>> Recorder::drillOrder(const QString &bank, const QString &section, const QList<Card> &cards)
{
    return attempt<QList<int>>([&](Record &record) { return record.drillOrder(bank, section, cards); });
}

std::optional<QMap<QString, QList<int>>> Recorder::reviewsPerDay(const QString &bank, int days)
{
    return attempt<QMap<QString, QList<int>>>([&](Record &record) { return record.reviewsPerDay(bank, days); });
}

// Gives false both when recording is off and when the reset failed.
bool Recorder::resetSection(const QString &bank, const QString &section)
{
    // Success has no value of its own; a flag stands in for it.
    return attempt<bool>([&](Record &record) -> binary::ErrorOr<bool> {
               auto reset = record.resetSection(bank, section);
               if (reset.isError())
                   return reset.error();
               return true;
           })
        .value_or(false);
}

} // namespace progress
