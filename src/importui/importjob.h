#pragma once

#include "binary/error.h"
#include "import/questionbank.h"
#include "import/sheet.h"

#include <QString>

namespace importui {

// The folder the import writes its banks into: "banks" in the user's data
// folder, never the program's own folder.
QString importedBanksFolder();

// A path in `folder` that no file has yet, named after the question file the
// bank comes from: "deck.mdb", then "deck 2.mdb", "deck 3.mdb" and so on.
QString freeBankPath(const QString &folder, const QString &sourceFile);

// One import: a sheet read from a question file, the columns and section the
// user chose, and the bank the quiz has open, whose sections the new bank
// starts from.
struct BankImport
{
    import::Sheet sheet;
    int questionColumn = 0;
    int answerColumn = 1;
    int section = 0; // 0 to 3, Section A to Section D
    import::Placement placement = import::Placement::Replace;
    QString currentBank;     // empty: the new bank's other sections are empty
    QString currentPassword; // the open bank's password, which the new bank keeps
    QString output;          // the new bank
};

// The steps of writeImportedBank, as it reports them to its progress.
inline constexpr qint64 ImportSteps = 3;

// Writes the new bank: the open bank's four sections with the sheet's
// questions in place of the chosen section's or after them. Returns how many
// questions came from the sheet. The progress is told of each step done and
// asked whether to go on; a stop leaves no file behind, and so does a failure.
binary::ErrorOr<qsizetype> writeImportedBank(const BankImport &job, const import::Progress &progress = {});

} // namespace importui
