/*
 * Runs the import command with Qt. QCommandLineParser reads the options, and the argument checks
 * run before any question or bank file is opened. The password, the question file, the chosen
 * columns and, with --from, an existing bank are then read in turn, and each failure ends with its
 * message on err. The questions are placed into one section of the bank contents, the bank is
 * written to OUTPUT.mdb and a one-line report goes to out. Argument mistakes exit with ExitUsage
 * and the import usage text; read or write failures exit with ExitFailed.
 */
#include "importcommand.h"

#include "bankcommands.h"
#include "toolcommandline.h"

#include "import/importer.h"
#include "import/questionbank.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QSettings>

namespace bank {
namespace {

const char ImportUsage[] =
    "Usage: parlenta-bank import [OPTIONS] OUTPUT.mdb FILE\n"
    "Reads the questions of FILE (CSV or TSV from a spreadsheet, an Anki deck\n"
    ".apkg or plain-text note export, a KWordQuiz / Parley .kvtml) and writes\n"
    "the new bank OUTPUT.mdb with them in one section.\n"
    "\n"
    "  --section A|B|C|D      the section the questions go to (default A)\n"
    "  --append               after the section's questions, not in their place\n"
    "  --from BANK            start from BANK's four sections (else empty ones)\n"
    "  --settings INI         the password of BANK and OUTPUT: INI's [Bank] Password\n"
    "  --password-file FILE   the same, the first line of FILE\n"
    "  --question-column N    the column of the questions (from 1; default: guessed)\n"
    "  --answer-column N      the column of the answers (from 1; default: guessed)\n"
    "  --header, --no-header  whether a CSV/TSV file's first row names its columns\n";

} // namespace

int runImport(const QStringList &arguments, QIODevice &out, QTextStream &err)
{
    QCommandLineParser parser;
    parser.addOptions({
        {QStringLiteral("section"), QString(), QStringLiteral("section"), QStringLiteral("A")},
        {QStringLiteral("append"), QString()},
        {QStringLiteral("from"), QString(), QStringLiteral("bank")},
        {QStringLiteral("settings"), QString(), QStringLiteral("ini")},
        {QStringLiteral("password-file"), QString(), QStringLiteral("file")},
        {QStringLiteral("question-column"), QString(), QStringLiteral("n")},
        {QStringLiteral("answer-column"), QString(), QStringLiteral("n")},
        {QStringLiteral("header"), QString()},
        {QStringLiteral("no-header"), QString()},
    });
    auto usageError = [&](const QString &why) {
        err << why << '\n' << ImportUsage;
        return toolcli::ExitUsage;
    };
    // QCommandLineParser treats the first element as the program name, so one is put before the
    // command's own arguments.
    if (!parser.parse(QStringList{QStringLiteral("parlenta-bank")} + arguments))
        return usageError(parser.errorText());
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        out.write(ImportUsage);
        return toolcli::ExitOk;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() != 2)
        return usageError(QStringLiteral("import needs an output bank and one question file."));
    const QString output = files[0];
    const QString input = files[1];
    // Only the name is checked, and case is ignored: out.MDB passes.
    if (!output.endsWith(u".mdb", Qt::CaseInsensitive))
        return usageError(QStringLiteral("%1: the output must be a .mdb file.").arg(output));
    // --section a becomes FlashA, and the section number is that table's position in
    // sectionTables. A name that is not there, such as FlashE, gives -1.
    const int section = int(import::sectionTables().indexOf(QStringLiteral("Flash") + parser.value(QStringLiteral("section")).toUpper()));
    if (section < 0)
        return usageError(QStringLiteral("--section must be A, B, C or D."));
    if (parser.isSet(QStringLiteral("settings")) && parser.isSet(QStringLiteral("password-file")))
        return usageError(QStringLiteral("give --settings or --password-file, not both."));
    if (parser.isSet(QStringLiteral("header")) && parser.isSet(QStringLiteral("no-header")))
        return usageError(QStringLiteral("give --header or --no-header, not both."));
    // Never write over one of the inputs.
    const QFileInfo outputInfo(output);
    // Paths are compared only when both files exist, by canonical path, so a symbolic link or
    // another spelling of the same file is caught. A new output cannot clash, and an unset --from
    // gives an empty name and is skipped.
    for (const QString &other : {input, parser.value(QStringLiteral("from"))}) {
        const QFileInfo info(other);
        if (!other.isEmpty() && info.exists() && outputInfo.exists() && info.canonicalFilePath() == outputInfo.canonicalFilePath())
            return usageError(QStringLiteral("%1: the output is also an input; refusing to overwrite it.").arg(output));
    }
    // Turns a column counted from 1 into an index from 0: "3" becomes 2, while "0", a negative
    // number or a non-number fails. An unset option leaves the guessed column as it is.
    auto column = [&](const QString &name, int *value) {
        if (!parser.isSet(name))
            return true;
        bool ok = false;
        *value = parser.value(name).toInt(&ok) - 1;
        return ok && *value >= 0;
    };

    const binary::ErrorOr<QString> password = bankPassword(parser.value(QStringLiteral("settings")),
                                                           parser.value(QStringLiteral("password-file")));
    if (!password) {
        err << password.errorMessage() << '\n';
        return toolcli::ExitFailed;
    }
    import::ReadOptions options;
    // Either flag sets headerRow; with neither, it keeps its default.
    if (parser.isSet(QStringLiteral("header")) || parser.isSet(QStringLiteral("no-header")))
        options.headerRow = parser.isSet(QStringLiteral("header"));
    binary::ErrorOr<import::Sheet> sheet = import::readSheet(input, options);
    if (!sheet) {
        err << sheet.errorMessage() << '\n';
        return toolcli::ExitFailed;
    }
    int questionColumn = sheet->questionColumn;
    int answerColumn = sheet->answerColumn;
    // Overrides are applied after reading because the guessed columns come from the sheet that was
    // read.
    if (!column(QStringLiteral("question-column"), &questionColumn) || !column(QStringLiteral("answer-column"), &answerColumn))
        return usageError(QStringLiteral("a column is a number from 1."));
    const binary::ErrorOr<QList<import::Question>> questions = import::questionsOf(*sheet, questionColumn, answerColumn);
    if (!questions) {
        err << questions.errorMessage() << '\n';
        return toolcli::ExitFailed;
    }
    import::BankContents bank;
    // Without --from, the bank starts as a default BankContents.
    if (parser.isSet(QStringLiteral("from"))) {
        binary::ErrorOr<import::BankContents> from = import::readBank(parser.value(QStringLiteral("from")), *password);
        if (!from) {
            err << from.errorMessage() << '\n';
            return toolcli::ExitFailed;
        }
        bank = std::move(from).value();
    }
    import::placeQuestions(bank, section, *questions,
                           parser.isSet(QStringLiteral("append")) ? import::Placement::Append : import::Placement::Replace);
    const binary::ErrorOr<void> written = import::writeBank(output, bank, *password);
    if (!written) {
        err << written.errorMessage() << '\n';
        return toolcli::ExitFailed;
    }
    // The report goes through a QTextStream on out, which flushes when report goes out of scope at
    // the return.
    QTextStream report(&out);
    report << input << ": " << questions->size() << " questions into section "
           << parser.value(QStringLiteral("section")).toUpper() << " of " << output;
    if (sheet->skippedMedia > 0)
        report << " (" << sheet->skippedMedia << " media files skipped)";
    report << '\n';
    return toolcli::ExitOk;
}

} // namespace bank
