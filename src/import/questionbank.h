#pragma once

#include "binary/error.h"
#include "import/sheet.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace import {

// A quiz bank holds four sections, one table each, in this order.
const QStringList &sectionTables();

// Whether imported questions take the place of a section's questions or
// follow them.
enum class Placement { Replace, Append };

// The questions of a bank's four sections, in the order the quiz asks them.
struct BankContents
{
    QList<QList<Question>> sections = QList<QList<Question>>(4);
};

// Reads the four sections of a quiz bank (tables FlashA to FlashD with the
// fields ID, Question and Answer), each in stored order. A bank that lacks a
// table or a field fails with a message naming what is missing.
binary::ErrorOr<BankContents> readBank(const QString &path, const QString &password);

// Puts questions into section 0 to 3, in place of its questions or after them.
void placeQuestions(BankContents &bank, int section, const QList<Question> &questions, Placement placement);

// Writes a new bank with the four sections, numbering each section's
// questions 1, 2, 3...; the file appears whole or not at all.
binary::ErrorOr<void> writeBank(const QString &path, const BankContents &bank, const QString &password);

} // namespace import
