/*
 * Command-line helpers shared by the tools. prepare adds the help and version options to a parser.
 * parse then runs it and either answers those options or reports a usage error, returning an exit
 * code, or returns nothing so the tool carries on. Output goes to stdout or stderr as UTF-8, and
 * the usage line names the tool by the name passed in rather than by how it was started.
 * checkOutputName and aboutFile shape messages about files.
 */
#include "toolcommandline.h"

#include <QCommandLineParser>
#include <QDir>
#include <QTextStream>

#include <cstdio>

namespace toolcli {

namespace {

void print(std::FILE *stream, const QString &text)
{
    // A new stream is made for each call, and QTextStream flushes when it is destroyed, so the
    // whole text is written before this returns.
    QTextStream out(stream);
    out.setEncoding(QStringConverter::Utf8);
    out << text;
}

} // namespace

QString version()
{
    return QStringLiteral(PARLENTA_VERSION);
}

QString versionText(const QString &toolName)
{
    return toolName + u' ' + version() + u'\n';
}

QString usageText(const QCommandLineParser &parser, const QString &toolName)
{
    // The first line reads "Usage: PROGRAM [options] ...", where PROGRAM is
    // however the tool was started (a path, or a placeholder without an
    // application object).
    QString text = parser.helpText();
    const QString prefix = QStringLiteral("Usage: ");
    if (text.startsWith(prefix)) {
        // The program name ends at the first space, or at the first line end if that comes sooner.
        // For example, "Usage: ./build/x [options]" becomes "Usage: NAME [options]". If neither is
        // found, end stays negative and the text is left unchanged.
        qsizetype end = text.indexOf(u' ', prefix.size());
        const qsizetype lineEnd = text.indexOf(u'\n');
        if (end < 0 || (lineEnd >= 0 && lineEnd < end))
            end = lineEnd;
        if (end > 0)
            text.replace(prefix.size(), end - prefix.size(), toolName);
    }
    return text;
}

QStringList arguments(int argc, char **argv)
{
    QStringList list;
    // Every argument is converted with the local 8-bit encoding, including the program name at
    // index 0, which QCommandLineParser::parse takes as the program and does not read as an
    // option.
    for (int i = 0; i < argc; ++i)
        list.append(QString::fromLocal8Bit(argv[i]));
    return list;
}

void prepare(QCommandLineParser &parser, const QString &description)
{
    parser.setApplicationDescription(description);
    parser.addOption({{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this help and ends.")});
    parser.addOption({QStringLiteral("version"), QStringLiteral("Shows the name and version and ends.")});
}

std::optional<int> parse(QCommandLineParser &parser, const QString &toolName, const QStringList &arguments)
{
    // The parse result is held back until help and version are checked, so an unknown option typed
    // next to --help still prints help. optionNames lists names as they were typed, so both the
    // short and the long spelling are tested.
    const bool parsed = parser.parse(arguments);
    // --help and --version win over everything else on the line, as in
    // other tools, so that they work whatever else was typed.
    if (parser.optionNames().contains(QStringLiteral("help")) || parser.optionNames().contains(QStringLiteral("h"))) {
        print(stdout, usageText(parser, toolName));
        return ExitOk;
    }
    if (parser.optionNames().contains(QStringLiteral("version"))) {
        print(stdout, versionText(toolName));
        return ExitOk;
    }
    // An exit code means the tool should stop now; nullopt means the options parsed and the tool
    // goes on.
    if (!parsed)
        return usageError(parser, toolName, parser.errorText());
    return std::nullopt;
}

int usageError(const QCommandLineParser &parser, const QString &toolName, const QString &message)
{
    print(stderr, toolName + QStringLiteral(": ") + message + u'\n' + usageText(parser, toolName));
    return ExitUsage;
}

// An empty name, or one starting with a dash, is refused; the message suggests the ./ prefix so a
// file of that name can still be written.
binary::ErrorOr<void> checkOutputName(const QString &name)
{
    if (name.isEmpty())
        return binary::Error(QStringLiteral("the output file name is empty"));
    if (name.startsWith(u'-'))
        return binary::Error(
            QStringLiteral("the output file name %1 looks like an option; write ./%1 for a file of that name").arg(name));
    return {};
}

QString aboutFile(const QString &path, const QString &message)
{
    const QString named = QDir::toNativeSeparators(path) + QStringLiteral(": ");
    // The path is added only when the message does not already start with it, so labelling a
    // message twice does not repeat the path.
    return message.startsWith(named) ? message : named + message;
}

} // namespace toolcli
