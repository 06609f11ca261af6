#pragma once

#include "binary/error.h"

#include <QString>
#include <QStringList>

#include <optional>

class QCommandLineParser;

// What every Parlenta tool does with its command line, like other Unix tools:
// --help prints the usage to standard output and ends with 0, --version
// prints the tool's name and version and ends with 0, a wrong argument prints
// one line saying what is wrong and then the usage to standard error and ends
// with 2. A failure of the work itself ends with 1.
namespace toolcli {

inline constexpr int ExitOk = 0;
inline constexpr int ExitFailed = 1;
inline constexpr int ExitUsage = 2;

// The version of the Parlenta tools.
QString version();

// "NAME VERSION", the answer to --version.
QString versionText(const QString &toolName);

// The parser's help, with the usage line naming the tool instead of the path
// it was started by.
QString usageText(const QCommandLineParser &parser, const QString &toolName);

// The command line as given, for parsing before any application object
// exists (a window system may print warnings or need a display).
QStringList arguments(int argc, char **argv);

// Sets up parser with the description and the --help and --version options.
void prepare(QCommandLineParser &parser, const QString &description);

// Parses arguments (the program's own name first). Returns an exit code when
// the tool is to end at once: after --help, --version or a wrong argument.
std::optional<int> parse(QCommandLineParser &parser, const QString &toolName, const QStringList &arguments);

// Prints message and the usage to standard error; returns ExitUsage.
int usageError(const QCommandLineParser &parser, const QString &toolName, const QString &message);

// An output file name from the command line. A name that starts with '-' is a
// mistyped option far more often than a file: it is refused (a file of that
// name can still be given as ./-name).
binary::ErrorOr<void> checkOutputName(const QString &name);

// A message about the file at path that names the file once: messages of the
// file's opening start with its name already, those of its format do not.
QString aboutFile(const QString &path, const QString &message);

} // namespace toolcli
