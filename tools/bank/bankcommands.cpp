#include "bankcommands.h"

#include "banksource.h"

#include "jet/database.h"
#include "jet/jet4writer.h"
#include "toolcommandline.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <optional>

namespace bank {
namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

// A password file is read only as far as its first line; anything larger
// than this cannot be a password file.
constexpr qint64 MaxPasswordFileSize = 4096;

// The sections a quiz bank must hold.
const QStringList SectionTables = {QStringLiteral("FlashA"), QStringLiteral("FlashB"),
                                   QStringLiteral("FlashC"), QStringLiteral("FlashD")};

const char Usage[] =
    "Usage: parlenta-bank COMMAND [OPTIONS] FILE...\n"
    "Builds, dumps and checks Parlenta question banks (Jet .mdb files).\n"
    "\n"
    "Commands:\n"
    "  parlenta-bank build (--settings INI | --password-file PWFILE) OUTPUT.mdb SOURCE...\n"
    "      Writes a new bank with one table per SOURCE (.tsv or .csv, UTF-8),\n"
    "      named after the file. The database password is the [Bank] Password\n"
    "      of the settings file INI, or the first line of PWFILE.\n"
    "  parlenta-bank dump [--settings INI | --password-file PWFILE] [-b strip|raw|octal|hex]\n"
    "                    FILE [TABLE]\n"
    "      Lists the user tables of FILE, or writes TABLE as CSV. Binary and OLE\n"
    "      values are written as they are (raw, the default), left out (strip),\n"
    "      or as octal or hexadecimal escapes.\n"
    "  parlenta-bank check [--settings INI | --password-file PWFILE] FILE\n"
    "      Checks that FILE is a complete quiz bank.\n"
    "\n"
    "Options:\n"
    "  -h, --help  Shows this help and ends.\n"
    "  --version   Shows the name and version and ends.\n";

// How dump writes the bytes of Binary and OLE Object values.
enum class BinaryMode { Strip, Raw, Octal, Hex };

struct Options
{
    std::optional<QString> settingsFile;
    std::optional<QString> passwordFile;
    BinaryMode binaryMode = BinaryMode::Raw;
    QStringList positional;
};

std::optional<BinaryMode> binaryModeNamed(const QString &name)
{
    if (name == u"strip")
        return BinaryMode::Strip;
    if (name == u"raw")
        return BinaryMode::Raw;
    if (name == u"octal")
        return BinaryMode::Octal;
    if (name == u"hex")
        return BinaryMode::Hex;
    return std::nullopt;
}

std::optional<Options> parseOptions(const QStringList &arguments, QTextStream &err)
{
    Options options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == u"--settings" || argument == u"--password-file") {
            if (i + 1 >= arguments.size()) {
                err << argument << " needs a file name.\n";
                return std::nullopt;
            }
            auto &slot = argument == u"--settings" ? options.settingsFile : options.passwordFile;
            slot = arguments[++i];
        } else if (argument == u"-b" || argument == u"--bin" || argument.startsWith(u"--bin=")) {
            QString name;
            if (argument.startsWith(u"--bin=")) {
                name = argument.mid(6);
            } else if (i + 1 < arguments.size()) {
                name = arguments[++i];
            } else {
                err << argument << " needs one of strip, raw, octal, hex.\n";
                return std::nullopt;
            }
            const std::optional<BinaryMode> mode = binaryModeNamed(name);
            if (!mode) {
                err << "Unknown binary mode " << name << ": give strip, raw, octal or hex.\n";
                return std::nullopt;
            }
            options.binaryMode = *mode;
        } else if (argument.startsWith(u"--")) {
            err << "Unknown option " << argument << ".\n";
            return std::nullopt;
        } else {
            options.positional.append(argument);
        }
    }
    if (options.settingsFile && options.passwordFile) {
        err << "Give either --settings or --password-file, not both.\n";
        return std::nullopt;
    }
    return options;
}

// The database password named by the options: the settings file's [Bank]
// Password, the first line of a password file, or none.
jet::Result<QString> password(const Options &options)
{
    if (options.settingsFile) {
        const QString &path = *options.settingsFile;
        if (!QFileInfo(path).isFile())
            return binary::Error(QStringLiteral("%1: the settings file does not exist.").arg(path));
        QSettings settings(path, QSettings::IniFormat);
        if (settings.status() != QSettings::NoError)
            return binary::Error(QStringLiteral("%1: the settings file cannot be read.").arg(path));
        const QVariant value = settings.value(QStringLiteral("Bank/Password"));
        if (!value.isValid())
            return binary::Error(
                QStringLiteral("%1: the settings file has no [Bank] Password.").arg(path));
        return value.toString();
    }
    if (options.passwordFile) {
        const QString &path = *options.passwordFile;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return binary::Error(QStringLiteral("%1: %2").arg(path, file.errorString()));
        if (file.size() > MaxPasswordFileSize)
            return binary::Error(QStringLiteral("%1: too large for a password file.").arg(path));
        QByteArray line = file.readAll();
        const qsizetype end = line.indexOf('\n');
        if (end >= 0)
            line.truncate(end);
        if (line.endsWith('\r'))
            line.chop(1);
        return QString::fromUtf8(line);
    }
    return QString();
}

jet::Result<jet::Database> openDatabase(const Options &options, const QString &path)
{
    jet::Result<QString> pwd = password(options);
    if (!pwd)
        return pwd.error();
    jet::Result<jet::Database> database = jet::Database::open(path, *pwd);
    if (!database)
        return database.error();
    return database;
}

// Writes CSV as mdb-export does, byte for byte: values of text-like
// columns in double quotes with quotes doubled, other values as they stand,
// NULL and empty values as nothing (an empty OLE Object as ""). Text ends
// at a zero byte; Binary, OLE Object and replication IDs are written whole
// in the chosen binary mode.
class CsvWriter
{
public:
    CsvWriter(QIODevice &out, BinaryMode mode) : m_out(out), m_mode(mode) { m_buffer.reserve(BufferSize); }
    ~CsvWriter() { flush(); }

    void header(const QList<jet::Column> &columns)
    {
        for (qsizetype c = 0; c < columns.size(); ++c) {
            if (c > 0)
                m_buffer.append(',');
            m_buffer.append(columns[c].name.toUtf8());
        }
        m_buffer.append('\n');
    }

    void row(const QList<jet::Column> &columns, jet::Database::RowValues values)
    {
        for (size_t c = 0; c < values.size(); ++c) {
            if (c > 0)
                m_buffer.append(',');
            value(columns[qsizetype(c)], values[c]);
        }
        m_buffer.append('\n');
        if (m_buffer.size() >= BufferSize)
            flush();
    }

    bool flush()
    {
        const bool written = m_out.write(m_buffer) == m_buffer.size();
        m_buffer.clear();
        return written;
    }

private:
    static constexpr qsizetype BufferSize = 64 * 1024;

    static bool isBinary(jet::ColumnKind kind)
    {
        return kind == jet::ColumnKind::Binary || kind == jet::ColumnKind::Ole
            || kind == jet::ColumnKind::ReplicationId;
    }

    void value(const jet::Column &column, QByteArrayView bytes)
    {
        if (bytes.isNull())
            return;
        const bool binary = isBinary(column.kind);
        if (!binary) {
            const qsizetype end = bytes.indexOf('\0');
            if (end >= 0)
                bytes.truncate(end);
        }
        if (!column.isTextLike()) {
            m_buffer.append(bytes);
            return;
        }
        m_buffer.append('"');
        if (!binary || m_mode == BinaryMode::Raw) {
            appendDoublingQuotes(bytes);
        } else if (m_mode == BinaryMode::Octal) {
            for (const char c : bytes)
                octal(c);
        } else if (m_mode == BinaryMode::Hex) {
            for (const char c : bytes)
                hex(c);
        }
        m_buffer.append('"');
    }

    // Appended in runs between quotes: most values hold none.
    void appendDoublingQuotes(QByteArrayView bytes)
    {
        for (;;) {
            const qsizetype quote = bytes.indexOf('"');
            if (quote < 0) {
                m_buffer.append(bytes);
                return;
            }
            m_buffer.append(bytes.first(quote + 1)).append('"');
            bytes = bytes.sliced(quote + 1);
        }
    }

    void octal(char c)
    {
        const auto byte = uchar(c);
        m_buffer.append('\\');
        m_buffer.append(char('0' + (byte >> 6)));
        m_buffer.append(char('0' + ((byte >> 3) & 7)));
        m_buffer.append(char('0' + (byte & 7)));
    }

    void hex(char c)
    {
        static constexpr char Digits[] = "0123456789ABCDEF";
        const auto byte = uchar(c);
        m_buffer.append(Digits[byte >> 4]);
        m_buffer.append(Digits[byte & 15]);
    }

    QIODevice &m_out;
    BinaryMode m_mode;
    QByteArray m_buffer;
};

int dump(const Options &options, QIODevice &out, QTextStream &err)
{
    if (options.positional.isEmpty() || options.positional.size() > 2) {
        err << "dump takes a bank FILE and at most one TABLE.\n" << Usage;
        return ExitUsage;
    }
    jet::Result<jet::Database> database = openDatabase(options, options.positional[0]);
    if (!database) {
        err << database.errorMessage() << '\n';
        return ExitFailed;
    }
    if (options.positional.size() == 1) {
        QByteArray names;
        for (const QString &name : database->tableNames())
            names.append(name.toUtf8()).append('\n');
        out.write(names);
        return ExitOk;
    }
    QList<jet::Column> columns;
    bool headerWritten = false;
    CsvWriter writer(out, options.binaryMode);
    const jet::Status read = database->scanTable(options.positional[1], &columns,
                                                 [&](jet::Database::RowValues values) {
        if (!headerWritten) {
            writer.header(columns);
            headerWritten = true;
        }
        writer.row(columns, values);
    });
    if (!read) {
        writer.flush();
        err << read.errorMessage() << '\n';
        return ExitFailed;
    }
    if (!headerWritten)
        writer.header(columns);
    if (!writer.flush()) {
        err << "The output cannot be written: " << out.errorString() << '\n';
        return ExitFailed;
    }
    return ExitOk;
}

// Every fault of the bank, one a line.
QStringList bankProblems(const jet::Database &database)
{
    QStringList problems;
    for (const QString &name : SectionTables) {
        jet::Result<jet::Table> table = database.readTable(name);
        if (!table) {
            problems.append(table.errorMessage());
            continue;
        }
        const qsizetype id = table->columnIndex(QStringLiteral("ID"));
        const qsizetype question = table->columnIndex(QStringLiteral("Question"));
        const qsizetype answer = table->columnIndex(QStringLiteral("Answer"));
        bool fieldsMissing = false;
        for (const auto &[index, field] : {std::pair{id, "ID"}, std::pair{question, "Question"},
                                           std::pair{answer, "Answer"}}) {
            if (index < 0) {
                problems.append(QStringLiteral("%1: there is no field \"%2\".").arg(name, QLatin1StringView(field)));
                fieldsMissing = true;
            }
        }
        if (fieldsMissing)
            continue;
        if (table->rows.isEmpty())
            problems.append(QStringLiteral("%1: the table is empty.").arg(name));
        for (qsizetype r = 0; r < table->rows.size(); ++r) {
            const QStringList &row = table->rows[r];
            bool ok = false;
            const qlonglong value = row[id].toLongLong(&ok);
            if (!ok)
                problems.append(QStringLiteral("%1: record %2: the ID \"%3\" is not a number.")
                                    .arg(name).arg(r + 1).arg(row[id]));
            else if (value != r + 1)
                problems.append(QStringLiteral("%1: record %2: the ID is %3, not %2.")
                                    .arg(name).arg(r + 1).arg(value));
            if (row[question].trimmed().isEmpty())
                problems.append(QStringLiteral("%1: record %2: the question is empty.").arg(name).arg(r + 1));
        }
    }
    return problems;
}

int check(const Options &options, QIODevice &device, QTextStream &err)
{
    if (options.positional.size() != 1) {
        err << "check takes one bank FILE.\n" << Usage;
        return ExitUsage;
    }
    jet::Result<jet::Database> database = openDatabase(options, options.positional[0]);
    if (!database) {
        err << database.errorMessage() << '\n';
        return ExitFailed;
    }
    QTextStream out(&device);
    out.setEncoding(QStringConverter::Utf8);
    const QStringList problems = bankProblems(*database);
    for (const QString &problem : problems)
        out << problem << '\n';
    if (!problems.isEmpty())
        return ExitFailed;
    out << "The bank is complete.\n";
    return ExitOk;
}

int build(const Options &options, QTextStream &err)
{
    if (options.positional.size() < 2) {
        err << "build takes an OUTPUT.mdb and at least one SOURCE.\n" << Usage;
        return ExitUsage;
    }
    if (!options.settingsFile && !options.passwordFile) {
        err << "build needs the bank's password: give --settings or --password-file.\n" << Usage;
        return ExitUsage;
    }
    const QString output = options.positional[0];
    const QStringList sources = options.positional.mid(1);
    if (!output.endsWith(u".mdb", Qt::CaseInsensitive)) {
        err << output << ": the output must be a .mdb file.\n" << Usage;
        return ExitUsage;
    }
    // Never write over one of our own inputs.
    const QFileInfo outputInfo(output);
    QStringList inputs = sources;
    inputs.append(options.settingsFile.value_or(options.passwordFile.value_or(QString())));
    for (const QString &input : std::as_const(inputs)) {
        const QFileInfo inputInfo(input);
        if (inputInfo.exists() && outputInfo.exists()
            && inputInfo.canonicalFilePath() == outputInfo.canonicalFilePath()) {
            err << output << ": the output is also an input; refusing to overwrite it.\n" << Usage;
            return ExitUsage;
        }
    }

    jet::Result<QString> pwd = password(options);
    if (!pwd) {
        err << pwd.errorMessage() << '\n';
        return ExitFailed;
    }
    QList<jet::TableDefinition> tables;
    for (const QString &source : sources) {
        jet::Result<jet::TableDefinition> table = readSource(source);
        if (!table) {
            err << table.errorMessage() << '\n';
            return ExitFailed;
        }
        for (const jet::TableDefinition &other : std::as_const(tables)) {
            if (other.name.compare(table->name, Qt::CaseInsensitive) == 0) {
                err << source << ": a second source for the table " << table->name << ".\n";
                return ExitFailed;
            }
        }
        tables.append(std::move(table).value());
    }
    const jet::Status written = jet::writeJet4Database(output, tables, *pwd);
    if (!written) {
        err << written.errorMessage() << '\n';
        return ExitFailed;
    }
    return ExitOk;
}

} // namespace

int run(const QStringList &arguments, QIODevice &out, QTextStream &err)
{
    // --help and --version answer wherever they stand, as in other tools.
    for (const QString &argument : arguments) {
        if (argument == u"--help" || argument == u"-h") {
            out.write(Usage);
            return ExitOk;
        }
        if (argument == u"--version") {
            out.write(toolcli::versionText(QStringLiteral("parlenta-bank")).toUtf8());
            return ExitOk;
        }
    }
    if (arguments.isEmpty()) {
        err << "Give a command: build, dump or check.\n";
        err << Usage;
        return ExitUsage;
    }
    const QString command = arguments.first();
    const std::optional<Options> options = parseOptions(arguments.mid(1), err);
    if (!options) {
        err << Usage;
        return ExitUsage;
    }
    if (command == u"dump")
        return dump(*options, out, err);
    if (command == u"check")
        return check(*options, out, err);
    if (command == u"build")
        return build(*options, err);
    if (command == u"help") {
        out.write(Usage);
        return ExitOk;
    }
    err << "Unknown command " << command << ".\n" << Usage;
    return ExitUsage;
}

} // namespace bank
