#include "bankcommands.h"

#include "banksource.h"
#include "dumpcommand.h"
#include "importcommand.h"

#include "jet/database.h"
#include "jet/jet4writer.h"
#include "toolcommandline.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <optional>

namespace bank {
namespace {

// The sections a quiz bank must hold.
const QStringList SectionTables = {QStringLiteral("FlashA"), QStringLiteral("FlashB"),
                                   QStringLiteral("FlashC"), QStringLiteral("FlashD")};

// The database password named by the options: the settings file's [Bank]
// Password, the first line of a password file, or none.
jet::Result<QString> password(const Options &options)
{
    if (options.settingsFile) {
        const QString path = QString::fromStdString(*options.settingsFile);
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
        std::string password;
        if (const jet::Outcome read = readPasswordFile(*options.passwordFile, &password); !read)
            return binary::Error(QString::fromStdString(read.message()));
        return QString::fromStdString(password);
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

// Dump's results on a Qt device.
class DeviceOutput : public Output
{
public:
    explicit DeviceOutput(QIODevice &device) : m_device(device) {}
    bool write(std::string_view bytes) override
    {
        return m_device.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
    }
    std::string errorText() const override { return m_device.errorString().toStdString(); }

private:
    QIODevice &m_device;
};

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
    std::optional<jet::Result<jet::Database>> database;
    QStringList problems;
    {
        const LibraryMessagesHidden quiet;
        database = openDatabase(options, QString::fromStdString(options.positional[0]));
        if (*database)
            problems = bankProblems(**database);
    }
    if (!*database) {
        err << database->errorMessage() << '\n';
        return ExitFailed;
    }
    QTextStream out(&device);
    out.setEncoding(QStringConverter::Utf8);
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
    const QString output = QString::fromStdString(options.positional[0]);
    QStringList sources;
    for (size_t i = 1; i < options.positional.size(); ++i)
        sources.append(QString::fromStdString(options.positional[i]));
    if (!output.endsWith(u".mdb", Qt::CaseInsensitive)) {
        err << output << ": the output must be a .mdb file.\n" << Usage;
        return ExitUsage;
    }
    // Never write over one of our own inputs.
    const QFileInfo outputInfo(output);
    QStringList inputs = sources;
    inputs.append(QString::fromStdString(options.settingsFile.value_or(options.passwordFile.value_or(std::string()))));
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
        err << "Give a command: build, import, dump or check.\n";
        err << Usage;
        return ExitUsage;
    }
    const QString command = arguments.first();
    // import reads its own options.
    if (command == u"import")
        return runImport(arguments.mid(1), out, err);
    std::vector<std::string> rest;
    for (qsizetype i = 1; i < arguments.size(); ++i)
        rest.push_back(arguments[i].toStdString());
    std::string errors;
    const std::optional<Options> options = parseOptions(rest, errors);
    if (!options) {
        err << QString::fromStdString(errors) << Usage;
        return ExitUsage;
    }
    if (command == u"dump") {
        DeviceOutput output(out);
        const int code = dump(*options, [&options](std::string *pwd) {
            const jet::Result<QString> given = password(*options);
            if (!given)
                return jet::Outcome::failure(given.errorMessage().toStdString());
            *pwd = given->toStdString();
            return jet::Outcome();
        }, output, errors);
        err << QString::fromStdString(errors);
        return code;
    }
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
