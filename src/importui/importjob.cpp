#include "importui/importjob.h"

#include "import/delimited.h"
#include "import/importer.h"

#include "forms/userfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace importui {
namespace {

// The most "deck N.mdb" names tried before the import gives up: a folder
// holding that many banks of one name is not one a person keeps.
constexpr int MaxNumberedNames = 10'000;

// A file name's stem fit for a bank's name: without characters that some
// file systems refuse, and never hidden.
QString bankStem(const QString &sourceFile)
{
    QString stem = QFileInfo(sourceFile).completeBaseName();
    for (QChar &c : stem) {
        if (c.category() == QChar::Other_Control || QStringView(u"\\/:*?\"<>|").contains(c))
            c = u'_';
    }
    while (stem.startsWith(u'.'))
        stem.remove(0, 1);
    stem = stem.trimmed();
    return stem.isEmpty() ? QStringLiteral("Questions") : stem;
}

} // namespace

QString importedBanksFolder()
{
    return QDir(forms::userDataFolder()).filePath(QStringLiteral("banks"));
}

QString freeBankPath(const QString &folder, const QString &sourceFile)
{
    const QDir dir(folder);
    const QString stem = bankStem(sourceFile);
    QString path = dir.filePath(stem + QStringLiteral(".mdb"));
    for (int number = 2; QFileInfo::exists(path) && number <= MaxNumberedNames; ++number)
        path = dir.filePath(QStringLiteral("%1 %2.mdb").arg(stem).arg(number));
    return QFileInfo::exists(path) ? QString() : path;
}

binary::ErrorOr<qsizetype> writeImportedBank(const BankImport &job, const import::Progress &progress)
{
    const QString outputName = QFileInfo(job.output).fileName();
    auto goOn = [&](qint64 step) { return !progress || progress(step, ImportSteps); };
    if (job.output.isEmpty())
        return binary::Error::plain(importedBanksFolder(), QStringLiteral("no free name for a new bank"));
    if (QFileInfo::exists(job.output))
        return binary::Error::plain(outputName, QStringLiteral("a file of that name is already there"));

    TRY_ASSIGN(const QList<import::Question> questions,
               import::questionsOf(job.sheet, job.questionColumn, job.answerColumn));
    if (!goOn(1))
        return import::cancelledError(job.sheet.source);

    import::BankContents bank;
    if (!job.currentBank.isEmpty()) {
        TRY_ASSIGN(bank, import::readBank(job.currentBank, job.currentPassword));
    }
    import::placeQuestions(bank, job.section, questions, job.placement);
    if (!goOn(2))
        return import::cancelledError(job.sheet.source);

    // The bank appears whole or not at all; a stop that came while it was
    // being written takes it away again.
    RETURN_IF_ERROR(import::writeBank(job.output, bank, job.currentPassword));
    if (!goOn(ImportSteps)) {
        QFile::remove(job.output);
        return import::cancelledError(job.sheet.source);
    }
    return questions.size();
}

} // namespace importui
