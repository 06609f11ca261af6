// Feeds arbitrary bytes to one of the question-file readers and, when it
// reads them, through the choice of columns.

#include "import/importer.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Qt SQL finds its SQLite driver through the application's plugin paths.
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const import::Format formats[] = {import::Format::Delimited, import::Format::AnkiText,
                                             import::Format::Kvtml, import::Format::AnkiPackage};
    import::ReadOptions options;
    options.format = formats[data[0] % 4];
    options.progress = [](qint64 done, qint64 total) { return done <= total; };
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const binary::ErrorOr<import::Sheet> sheet = import::readSheetBytes(bytes, QStringLiteral("fuzz"), options);
    if (!sheet)
        return 0;
    const int width = int(sheet->columns.size());
    for (int question = 0; question < std::min(width, 3); ++question) {
        for (int answer = 0; answer < std::min(width, 3); ++answer) {
            const auto questions = import::questionsOf(*sheet, question, answer);
            (void)questions;
        }
    }
    return 0;
}
