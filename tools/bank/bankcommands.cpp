/*
 * Carries out the parlenta-bank commands. run hands import to runImport before any parsing, parses
 * the rest, collects the settings, password file, binary mode and file list into Options, checks
 * them with usageProblem, and dispatches to dump, check or build. dump and check open the bank
 * with the password bankPassword finds. dump streams rows through CsvWriter, which holds output in
 * a 64 KiB buffer until it flushes; check gathers faults of the four section tables. build turns
 * each source file into a table through readSource and writes all of them to a new Jet 4 database.
 */
#include "bankcommands.h"

#include "banksource.h"
#include "importcommand.h"

#include "binary/regularfile.h"
#include "jet/database.h"
#include "jet/jet4writer.h"
#include "toolcommandline.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace bank {
namespace {

const QString ToolName = QStringLiteral("parlenta-bank");

// The usage text run passes to toolcli::prepare, so it is what help and usage errors print.
const char Description[] =
    "Builds, imports, dumps and checks Parlenta question banks (Jet .mdb files).\n"
    "\n"
    "Commands:\n"
    "  build (--settings INI | --password-file PWFILE) OUTPUT.mdb SOURCE...\n"
    "      Writes a new bank with one table per SOURCE (.tsv or .csv, UTF-8),\n"
    "      named after the file. The database password is the [Bank] Password\n"
    "      of the settings file INI, or the first line of PWFILE.\n"
    "  import [OPTIONS] OUTPUT.mdb FILE\n"
    "      Writes a new bank with the questions of a CSV/TSV file, an Anki deck\n"
    "      or note export or a .kvtml vocabulary file in one section\n"
    "      (parlenta-bank import --help lists its options).\n"
    "  dump [--settings INI | --password-file PWFILE] [-b strip|raw|octal|hex]\n"
    "       FILE [TABLE]\n"
    "      Lists the user tables of FILE, or writes TABLE as CSV. Binary and OLE\n"
    "      values are written as they are (raw, the default), left out (strip),\n"
    "      or as octal or hexadecimal escapes.\n"
    "  check [--settings INI | --password-file PWFILE] FILE\n"
    "      Checks that FILE is a complete quiz bank.";

// A password file is read only as far as its first line; anything larger
// than this cannot be a password file.
constexpr qint64 MaxPasswordFileSize = 4096;

// The sections a quiz bank must hold.
const QStringList SectionTables = {QStringLiteral("FlashA"), QStringLiteral("FlashB"),
                                   QStringLiteral("FlashC"), QStringLiteral("FlashD")};

// A settings file holds a few lines.
const binary::FileKind SettingsFile{QStringLiteral("settings file"), 1024 * 1024};

// How dump writes the bytes of Binary and OLE Object values.
enum class BinaryMode { Strip, Raw, Octal, Hex };

// Names match exactly and are case-sensitive, so "Hex" is unknown; run turns nullopt into a usage
// error.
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

// Either path is empty when its option was not given; usageProblem rejects giving both.
struct Options
{
    QString settingsFile;
    QString passwordFile;
    BinaryMode binaryMode = BinaryMode::Raw;
    // The bank's files and table names after the command.
    QStringList files;
};

// The first line of a password file, without its line break.
binary::ErrorOr<QString> readPasswordFile(const QString &path)
{
    TRY_ASSIGN(const QByteArray bytes,
               binary::readRegularFile(path, {QStringLiteral("password file"), MaxPasswordFileSize}));
    // indexOf gives -1 when there is no line break, and left(-1) keeps the whole array, so a
    // one-line file without a break is read whole; "secret\r\nmore" gives "secret" once the CR is
    // chopped.
    QByteArray line = bytes.left(bytes.indexOf('\n'));
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

} // namespace

// The settings file wins whenever it is named. With neither file the result is an empty password,
// not an error, which lets dump and check open banks without one.
binary::ErrorOr<QString> bankPassword(const QString &settingsFile, const QString &passwordFile)
{
    if (!settingsFile.isEmpty()) {
        const QString &path = settingsFile;
        TRY_ASSIGN(const QVariant value,
                   binary::readSettingsValue(path, SettingsFile, QStringLiteral("Bank/Password")));
        // An invalid QVariant means the key is absent; that is reported as an error instead of
        // being read as an empty password.
        if (!value.isValid())
            return binary::Error::plain(path, QStringLiteral("the settings file has no [Bank] Password."));
        return value.toString();
    }
    if (!passwordFile.isEmpty())
        return readPasswordFile(passwordFile);
    return QString();
}

namespace {

binary::ErrorOr<QString> password(const Options &options)
{
    return bankPassword(options.settingsFile, options.passwordFile);
}

// A failure to find the password is returned as is, before the database is touched.
binary::ErrorOr<jet::Database> openDatabase(const Options &options, const QString &path)
{
    binary::ErrorOr<QString> pwd = password(options);
    if (!pwd)
        return pwd.error();
    return jet::Database::open(path, *pwd);
}

// Writes CSV as mdb-export does, byte for byte: values of text-like
// columns in double quotes with quotes doubled, other values as they stand,
// NULL and empty values as nothing (an empty OLE Object as ""). Text ends
// at a zero byte; Binary, OLE Object and replication IDs are written whole
// in the chosen binary mode.
class CsvWriter
{
public:
    // The buffer is reserved once; flush clears it but keeps the capacity for the next rows.
    CsvWriter(QIODevice &out, BinaryMode mode) : m_out(out), m_mode(mode) { m_buffer.reserve(BufferSize); }

    // Column names are joined by commas as UTF-8, with no quoting.
    void header(const QList<jet::Column> &columns)
    {
        for (qsizetype c = 0; c < columns.size(); ++c) {
            if (c > 0)
                m_buffer.append(',');
            m_buffer.append(columns[c].name.toUtf8());
        }
        m_buffer.append('\n');
    }

    // values drives the loop, and columns is indexed at the same position, so each value takes the
    // kind of its column. The buffer is flushed once it reaches 64 KiB, so it runs at most one row
    // past that size.
    void row(const QList<jet::Column> &columns, jet::Database::RowValues values)
    {
        for (size_t c = 0; c < values.size(); ++c) {
            if (c > 0)
                m_buffer.append(',');
            value(columns[qsizetype(c)].kind, values[c]);
        }
        m_buffer.append('\n');
        if (m_buffer.size() >= BufferSize)
            flush();
    }

    // False once a write has failed.
    bool flush()
    {
        // A short write sets m_failed for good; the buffer is cleared either way, so each later
        // flush returns false.
        if (!m_buffer.isEmpty() && m_out.write(m_buffer) != m_buffer.size())
            m_failed = true;
        m_buffer.clear();
        return !m_failed;
    }

private:
    static constexpr qsizetype BufferSize = 64 * 1024;

    static bool isBinary(jet::ColumnKind kind)
    {
        return kind == jet::ColumnKind::Binary || kind == jet::ColumnKind::Ole
            || kind == jet::ColumnKind::ReplicationId;
    }

    // A null view is a NULL value and writes nothing. An empty value that is not null still
    // reaches the quoting below and becomes "" when its kind is text-like.
    void value(jet::ColumnKind kind, QByteArrayView bytes)
    {
        if (bytes.isNull())
            return;
        const bool binary = isBinary(kind);
        // Only non-binary values are cut at the first zero byte: "ab\0cd" is written as ab.
        if (!binary) {
            const qsizetype zero = bytes.indexOf('\0');
            if (zero >= 0)
                bytes = bytes.first(zero);
        }
        // Kinds that are not text-like are written bare. The binary-mode branches below are
        // reached only by kinds that are both binary and text-like.
        if (!jet::isTextLike(kind)) {
            m_buffer.append(bytes);
            return;
        }
        m_buffer.append('"');
        // Text always goes through quote doubling. Strip matches none of these branches, so a
        // stripped binary value becomes an empty "" pair.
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
        // Each pass copies up to and including the next quote, then adds a second quote: a"b gives
        // a" plus " and then b, so a""b.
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
        const auto byte = static_cast<unsigned char>(c);
        // Three octal digits from the high two bits down: byte 10 gives \012, byte 255 gives \377.
        const char escape[] = {'\\', char('0' + (byte >> 6)), char('0' + ((byte >> 3) & 7)), char('0' + (byte & 7))};
        m_buffer.append(escape, sizeof escape);
    }

    void hex(char c)
    {
        static constexpr char Digits[] = "0123456789ABCDEF";
        const auto byte = static_cast<unsigned char>(c);
        // Two uppercase digits with no prefix or separator: byte 10 gives 0A.
        m_buffer.append(Digits[byte >> 4]);
        m_buffer.append(Digits[byte & 15]);
    }

    QIODevice &m_out;
    BinaryMode m_mode;
    QByteArray m_buffer;
    bool m_failed = false;
};

// Every fault of the bank, one a line.
QStringList bankProblems(const jet::Database &database)
{
    // Each section is checked on its own, so one missing table or field does not hide the faults
    // of the others.
    QStringList problems;
    for (const QString &name : SectionTables) {
        binary::ErrorOr<jet::Table> table = database.readTable(name);
        if (!table) {
            problems.append(table.errorMessage());
            continue;
        }
        const qsizetype id = table->columnIndex(QStringLiteral("ID"));
        const qsizetype question = table->columnIndex(QStringLiteral("Question"));
        const qsizetype answer = table->columnIndex(QStringLiteral("Answer"));
        bool fieldsMissing = false;
        // All missing fields of a table are reported before the table is skipped, because the rows
        // cannot be read without them.
        for (const auto &[index, field] : {std::pair{id, "ID"}, std::pair{question, "Question"},
                                           std::pair{answer, "Answer"}}) {
            if (index < 0) {
                problems.append(QStringLiteral("%1: there is no field \"%2\".").arg(name, QLatin1StringView(field)));
                fieldsMissing = true;
            }
        }
        if (fieldsMissing)
            continue;
        // An empty table is reported, and the record loop below then has nothing to check.
        if (table->rows.isEmpty())
            problems.append(QStringLiteral("%1: the table is empty.").arg(name));
        for (qsizetype r = 0; r < table->rows.size(); ++r) {
            const QStringList &row = table->rows[r];
            bool ok = false;
            // IDs must be whole numbers equal to their 1-based record position: the third record
            // holding ID 5 gives "record 3: the ID is 5, not 3." The answer is looked up but its
            // contents are not checked.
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

// Lists the tables of the bank, or writes one as CSV.
int dump(const Options &options, QIODevice &out, QTextStream &err)
{
    // files[0] is the bank and files[1], when given, the table to write; usageProblem has already
    // limited the count to one or two.
    binary::ErrorOr<jet::Database> database = openDatabase(options, options.files[0]);
    if (!database) {
        err << database.errorMessage() << '\n';
        return toolcli::ExitFailed;
    }
    // With no table named, the user table names are written one a line as UTF-8.
    if (options.files.size() == 1) {
        QByteArray names;
        for (const QString &name : database->tableNames())
            names.append(name.toUtf8()).append('\n');
        out.write(names);
        return toolcli::ExitOk;
    }
    QList<jet::Column> columns;
    bool headerWritten = false;
    CsvWriter writer(out, options.binaryMode);
    // The header is written at the first row, from the columns scanTable has filled by then.
    const jet::Status read = database->scanTable(options.files[1], &columns, [&](jet::Database::RowValues values) {
        if (!headerWritten) {
            writer.header(columns);
            headerWritten = true;
        }
        writer.row(columns, values);
    });
    if (!read) {
        // Rows buffered before the failure are still written, then the error is reported.
        writer.flush();
        err << read.errorMessage() << '\n';
        return toolcli::ExitFailed;
    }
    // A table with no rows still gets its header line.
    if (!headerWritten)
        writer.header(columns);
    if (!writer.flush()) {
        err << "The output cannot be written: " << out.errorString() << '\n';
        return toolcli::ExitFailed;
    }
    return toolcli::ExitOk;
}

int check(const Options &options, QIODevice &device, QTextStream &err)
{
    binary::ErrorOr<jet::Database> database = openDatabase(options, options.files[0]);
    if (!database) {
        err << database.errorMessage() << '\n';
        return toolcli::ExitFailed;
    }
    const QStringList problems = bankProblems(*database);
    QTextStream out(&device);
    // Problems are printed as UTF-8 one a line; "The bank is complete." appears only when there
    // are none, and any problem makes the exit code a failure.
    out.setEncoding(QStringConverter::Utf8);
    for (const QString &problem : problems)
        out << problem << '\n';
    if (!problems.isEmpty())
        return toolcli::ExitFailed;
    out << "The bank is complete.\n";
    return toolcli::ExitOk;
}

int build(const Options &options, QTextStream &err)
{
    // files[0] is the output and the rest are sources, since usageProblem requires at least two
    // names for build.
    const QString output = options.files[0];
    const QStringList sources = options.files.mid(1);
    // Never write over one of our own inputs.
    const QFileInfo outputInfo(output);
    QStringList inputs = sources;
    // The settings or password file counts as an input as well. Paths are compared only when both
    // exist, because a new output cannot be an existing input, and canonicalFilePath resolves
    // links and relative names.
    inputs.append(options.settingsFile.isEmpty() ? options.passwordFile : options.settingsFile);
    for (const QString &input : std::as_const(inputs)) {
        const QFileInfo inputInfo(input);
        if (inputInfo.exists() && outputInfo.exists()
            && inputInfo.canonicalFilePath() == outputInfo.canonicalFilePath()) {
            err << output << ": the output is also an input; refusing to overwrite it.\n";
            return toolcli::ExitUsage;
        }
    }

    binary::ErrorOr<QString> pwd = password(options);
    if (!pwd) {
        err << pwd.errorMessage() << '\n';
        return toolcli::ExitFailed;
    }
    QList<jet::TableDefinition> tables;
    // Sources are read in order and the first bad one stops the build before anything is written.
    for (const QString &source : sources) {
        binary::ErrorOr<jet::TableDefinition> table = readSource(source);
        if (!table) {
            err << table.errorMessage() << '\n';
            return toolcli::ExitFailed;
        }
        for (const jet::TableDefinition &other : std::as_const(tables)) {
            // Table names differing only in case count as the same table.
            if (other.name.compare(table->name, Qt::CaseInsensitive) == 0) {
                err << source << ": a second source for the table " << table->name << ".\n";
                return toolcli::ExitFailed;
            }
        }
        tables.append(std::move(table).value());
    }
    const jet::Status written = jet::writeJet4Database(output, tables, *pwd);
    if (!written) {
        err << written.errorMessage() << '\n';
        return toolcli::ExitFailed;
    }
    return toolcli::ExitOk;
}

// What is wrong with the command line beyond what the parser checks, or nothing.
std::optional<QString> usageProblem(const QString &command, const Options &options)
{
    // Only build needs a password; dump and check open with an empty one when neither option is
    // given.
    const bool passwordGiven = !options.settingsFile.isEmpty() || !options.passwordFile.isEmpty();
    if (!options.settingsFile.isEmpty() && !options.passwordFile.isEmpty())
        return QStringLiteral("give either --settings or --password-file, not both.");
    if (command == u"dump" && (options.files.isEmpty() || options.files.size() > 2))
        return QStringLiteral("dump takes a bank FILE and at most one TABLE.");
    if (command == u"check" && options.files.size() != 1)
        return QStringLiteral("check takes one bank FILE.");
    if (command == u"build") {
        if (options.files.size() < 2)
            return QStringLiteral("build takes an OUTPUT.mdb and at least one SOURCE.");
        if (!passwordGiven)
            return QStringLiteral("build needs the bank's password: give --settings or --password-file.");
        if (!options.files[0].endsWith(u".mdb", Qt::CaseInsensitive))
            return QStringLiteral("%1: the output must be a .mdb file.").arg(options.files[0]);
    }
    return std::nullopt;
}

} // namespace

// import is recognised only as the very first argument and gets everything after it, so its own
// options never reach this parser.
int run(const QStringList &arguments, QIODevice &out, QTextStream &err)
{
    // import reads options of its own.
    if (!arguments.isEmpty() && arguments.first() == u"import")
        return runImport(arguments.mid(1), out, err);
    QCommandLineParser parser;
    toolcli::prepare(parser, QString::fromUtf8(Description));
    const QCommandLineOption settingsOption(QStringLiteral("settings"),
                                            QStringLiteral("Takes the bank's password from the settings file INI."),
                                            QStringLiteral("INI"));
    const QCommandLineOption passwordFileOption(QStringLiteral("password-file"),
                                                QStringLiteral("Takes the bank's password from the first line of PWFILE."),
                                                QStringLiteral("PWFILE"));
    const QCommandLineOption binaryOption({QStringLiteral("b"), QStringLiteral("bin")},
                                          QStringLiteral("How dump writes Binary and OLE values: strip, raw, octal or hex."),
                                          QStringLiteral("MODE"), QStringLiteral("raw"));
    parser.addOptions({settingsOption, passwordFileOption, binaryOption});
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("build, import, dump or check."));
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("The files and table the command works on."),
                                 QStringLiteral("FILE..."));

    const auto usageError = [&](const QString &message) {
        err << ToolName << ": " << message << '\n' << toolcli::usageText(parser, ToolName);
        return toolcli::ExitUsage;
    };
    // The program name is prepended because the parser takes the first element as the program, not
    // as an argument.
    const bool parsed = parser.parse(QStringList{ToolName} + arguments);
    // --help and --version answer wherever they stand, as in other tools.
    if (parser.isSet(QStringLiteral("help"))) {
        out.write(toolcli::usageText(parser, ToolName).toUtf8());
        return toolcli::ExitOk;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        out.write(toolcli::versionText(ToolName).toUtf8());
        return toolcli::ExitOk;
    }
    // A parse error is reported only after help and version have had their chance.
    if (!parsed)
        return usageError(parser.errorText());

    QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return usageError(QStringLiteral("give a command: build, import, dump or check."));
    // The first positional argument is the command; what remains is the file list stored in
    // Options.
    const QString command = positional.takeFirst();
    // help is also accepted as a command word and prints the same usage text as --help.
    if (command == u"help") {
        out.write(toolcli::usageText(parser, ToolName).toUtf8());
        return toolcli::ExitOk;
    }
    if (command != u"build" && command != u"dump" && command != u"check")
        return usageError(QStringLiteral("unknown command %1.").arg(command));

    Options options;
    options.settingsFile = parser.value(settingsOption);
    options.passwordFile = parser.value(passwordFileOption);
    options.files = positional;
    // The mode is validated for every command, although only dump uses it.
    const QString modeName = parser.value(binaryOption);
    const std::optional<BinaryMode> mode = binaryModeNamed(modeName);
    if (!mode)
        return usageError(QStringLiteral("unknown binary mode %1: give strip, raw, octal or hex.").arg(modeName));
    options.binaryMode = *mode;
    if (const std::optional<QString> problem = usageProblem(command, options))
        return usageError(*problem);

    if (command == u"dump")
        return dump(options, out, err);
    if (command == u"check")
        return check(options, out, err);
    // Only build is left here, since every other command was rejected or dispatched above.
    return build(options, err);
}

} // namespace bank
