#pragma once

#include "binary/error.h"

#include <QString>
#include <QStringList>

// The question banks the user has opened, kept in banks.ini in the user's
// settings folder (a file of its own, so that the hand-written parlenta.ini
// is never rewritten): the latest few for the File menu, and the one to open
// at the next start.
struct RecentBanks
{
    static constexpr int MaxCount = 5;

    QStringList recent; // latest first
    QString last;       // empty: the program's own bank

    // The bank at path was opened: it heads the list and opens next time.
    void opened(const QString &path);
    // The bank at path is gone: it leaves the list, and the program's own
    // bank opens next time if it was the last.
    void forget(const QString &path);
    // The program's own bank opens next time; the list stays.
    void forgetLast() { last.clear(); }
};

// What banks.ini holds; nothing yet when there is no such file.
binary::ErrorOr<RecentBanks> readRecentBanks();
// Replaces banks.ini, whole or not at all.
binary::ErrorOr<void> writeRecentBanks(const RecentBanks &banks);
