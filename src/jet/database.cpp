#include "jet/database.h"

#include "binary/regularfile.h"

#include <QDir>
#include <QFile>

#include <vector>

namespace jet {
namespace {

binary::Error errorOf(const Outcome &outcome)
{
    return binary::Error(QString::fromStdString(outcome.message()));
}

} // namespace

qsizetype Table::columnIndex(const QString &columnName) const
{
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (columns[i].name.compare(columnName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

struct Database::Private
{
    std::unique_ptr<JetFile> file;
};

Database::Database(std::unique_ptr<Private> d) : d(std::move(d)) {}
Database::Database(Database &&other) noexcept = default;
Database &Database::operator=(Database &&other) noexcept = default;
Database::~Database() = default;

Result<Database> Database::open(const QString &path, const QString &password)
{
    TRY_ASSIGN(QByteArray contents,
               binary::readRegularFile(path, {QStringLiteral("question bank"), JetFile::MaxFileSize}));
    return fromBytes(std::move(contents), password, QDir::toNativeSeparators(path));
}

Result<Database> Database::fromBytes(QByteArray contents, const QString &password,
                                     const QString &displayName)
{
    auto d = std::make_unique<Private>();
    const Outcome opened = JetFile::open(contents.toStdString(), password.toStdString(),
                                         displayName.toStdString(), &d->file);
    if (!opened)
        return errorOf(opened);
    return Database(std::move(d));
}

Format Database::format() const
{
    return d->file->format();
}

QString Database::displayName() const
{
    return QString::fromStdString(d->file->displayName());
}

QStringList Database::tableNames() const
{
    QStringList names;
    names.reserve(qsizetype(d->file->tableNames().size()));
    for (const std::string &name : d->file->tableNames())
        names.append(QString::fromStdString(name));
    return names;
}

Result<Table> Database::readTable(const QString &name) const
{
    Table table;
    const Status read = scanTable(name, &table.columns, [&table](RowValues values) {
        QStringList row;
        row.reserve(qsizetype(values.size()));
        for (const QByteArrayView value : values)
            row.append(QString::fromUtf8(value));
        table.rows.append(std::move(row));
    });
    if (!read)
        return read.error();
    // The name as the file spells it, which may differ in case.
    if (const std::string *stored = d->file->tableNamed(name.toStdString()))
        table.name = QString::fromStdString(*stored);
    return table;
}

Status Database::scanTable(const QString &name, QList<Column> *columns,
                           const std::function<void(RowValues)> &onRow) const
{
    std::vector<ColumnInfo> found;
    std::vector<QByteArrayView> row;
    const auto convertColumns = [&] {
        if (!columns)
            return;
        for (const ColumnInfo &column : found)
            columns->append({QString::fromStdString(column.name), column.kind});
        columns = nullptr;
    };
    const Outcome read = d->file->scanTable(name.toStdString(), &found, [&](JetFile::RowValues values) {
        convertColumns();
        row.resize(values.size());
        for (size_t k = 0; k < values.size(); ++k)
            row[k] = QByteArrayView(values[k].data(), qsizetype(values[k].size()));
        onRow(RowValues(row));
    });
    convertColumns();
    if (!read)
        return errorOf(read);
    return {};
}

} // namespace jet
