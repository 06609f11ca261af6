#include "jet/database.h"

#include "jet/headerlayout.h"

#include "binary/reader.h"
#include "binary/writer.h"

#include <QCoreApplication>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <mdbtools.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace jet {
namespace {

// Jet files cannot grow beyond 2 GB; anything larger is not one.
constexpr qint64 MaxFileSize = qint64(2) * 1024 * 1024 * 1024;
// Each value is converted into a buffer of this size. A Memo typed into a
// form holds at most 65,535 characters, at most 196,605 bytes in UTF-8; a
// longer value is reported instead of being cut short without a word. libmdb
// fills a scratch buffer of this size for every text it converts (a 1 MB
// one made reading several times slower), so it is no larger than it needs
// to be; mdb-export uses the same size.
constexpr size_t BindSize = 200000;
// The most columns libmdb reads in a table.
constexpr unsigned MaxColumns = MDB_MAX_COLS;
constexpr quint8 DataPageType = 0x01;
// Only seen in messages that are replaced by the caller's own.
constexpr QLatin1StringView FormatName("Jet");

QString tr(const char *text)
{
    return QCoreApplication::translate("jet::Database", text);
}

ColumnKind kindOf(int mdbType)
{
    switch (mdbType) {
    case MDB_BOOL: return ColumnKind::Boolean;
    case MDB_BYTE: return ColumnKind::Byte;
    case MDB_INT: return ColumnKind::Integer;
    case MDB_LONGINT: return ColumnKind::LongInteger;
    case MDB_MONEY: return ColumnKind::Currency;
    case MDB_FLOAT: return ColumnKind::Single;
    case MDB_DOUBLE: return ColumnKind::Double;
    case MDB_DATETIME: return ColumnKind::DateTime;
    case MDB_BINARY: return ColumnKind::Binary;
    case MDB_TEXT: return ColumnKind::Text;
    case MDB_OLE: return ColumnKind::Ole;
    case MDB_MEMO: return ColumnKind::Memo;
    case MDB_REPID: return ColumnKind::ReplicationId;
    case MDB_NUMERIC: return ColumnKind::Numeric;
    default: return ColumnKind::Other;
    }
}

// The bytes of row rowNumber on a data page. The page starts with its type,
// and its row table lists where each row starts; a row ends where the one
// before it starts.
binary::ErrorOr<QByteArrayView> dataPageRow(binary::Reader page, Format format, int rowNumber)
{
    TRY_ASSIGN(const quint8 type, page.u8("page type"));
    if (type != DataPageType)
        return page.error(QStringLiteral("not a data page"));
    RETURN_IF_ERROR(page.seek(format == Format::Jet3 ? 8 : 12, "row count"));
    TRY_ASSIGN(const quint16 rowCount, page.u16("row count"));
    if (rowNumber >= rowCount)
        return page.error(QStringLiteral("no row %1").arg(rowNumber));
    TRY_ASSIGN(binary::Reader rowTable, page.sub(2 * qint64(rowCount), "row table"));
    const qint64 rowsStart = page.position();
    constexpr quint16 OffsetMask = 0x1FFF;
    qint64 end = page.size();
    if (rowNumber > 0) {
        RETURN_IF_ERROR(rowTable.seek(2 * (rowNumber - 1)));
        TRY_ASSIGN(const quint16 previous, rowTable.u16("row offset"));
        end = previous & OffsetMask;
    }
    RETURN_IF_ERROR(rowTable.seek(2 * rowNumber));
    TRY_ASSIGN(const quint16 entry, rowTable.u16("row offset"));
    const qint64 start = entry & OffsetMask;
    if (start < rowsStart || start > end)
        return page.error(QStringLiteral("row %1 lies outside the rows").arg(rowNumber));
    TRY_ASSIGN(const binary::Reader row, page.subAt(start, end - start, "row"));
    return row.peek(row.size(), "row");
}

struct TableDefDeleter
{
    void operator()(MdbTableDef *table) const { mdb_free_tabledef(table); }
};

// libmdb reads pages through a stdio stream. This one serves the file's
// bytes from memory and notes every read that goes past their end. libmdb
// itself reads a page just past the end as zeros and skips one further on
// without a word, so a file cut short would pass for one with fewer rows or
// tables.
struct PageStream
{
    QByteArrayView bytes;
    qint64 position = 0;
    bool readPastEnd = false;

    static ssize_t read(void *cookie, char *buffer, size_t size)
    {
        // The file is a whole number of pages and libmdb reads whole pages,
        // so a read that starts inside the bytes is a page of the file; the
        // stream's buffer may ask for more than is left after the last one.
        // A read that starts at the end fails, and libmdb gives up the page.
        auto *stream = static_cast<PageStream *>(cookie);
        if (stream->position >= stream->bytes.size()) {
            stream->readPastEnd = true;
            errno = EIO;
            return -1;
        }
        const qint64 count = qMin<qint64>(qint64(size), stream->bytes.size() - stream->position);
        std::memcpy(buffer, stream->bytes.data() + stream->position, size_t(count));
        stream->position += count;
        return ssize_t(count);
    }

    static int seek(void *cookie, off64_t *offset, int whence)
    {
        // libmdb looks at the end of the file before it reads a page and
        // does not read one that lies beyond it. It is told of an end far
        // beyond the bytes, so that it reads, and the read is noted.
        constexpr qint64 FarEnd = qint64(1) << 40;
        auto *stream = static_cast<PageStream *>(cookie);
        qint64 position = 0;
        switch (whence) {
        case SEEK_SET: position = *offset; break;
        case SEEK_CUR: position = stream->position + *offset; break;
        case SEEK_END: position = FarEnd + *offset; break;
        default: return -1;
        }
        if (position < 0)
            return -1;
        stream->position = position;
        *offset = position;
        return 0;
    }

    static int close(void *) { return 0; }
};

} // namespace

bool Column::isTextLike() const
{
    switch (kind) {
    case ColumnKind::Text:
    case ColumnKind::Memo:
    case ColumnKind::Ole:
    case ColumnKind::Binary:
    case ColumnKind::DateTime:
    case ColumnKind::ReplicationId:
        return true;
    default:
        return false;
    }
}

qsizetype Table::columnIndex(const QString &columnName) const
{
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (columns[i].name.compare(columnName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// A catalog entry of our own making (see Database::fromBytes).
struct CatalogEntryDeleter
{
    void operator()(MdbCatalogEntry *entry) const
    {
        if (entry->props)
            g_ptr_array_free(entry->props, TRUE);
        g_free(entry);
    }
};
using CatalogEntryPtr = std::unique_ptr<MdbCatalogEntry, CatalogEntryDeleter>;

struct Database::Private
{
    ~Private()
    {
        tables.clear(); // the entries point at the handle
        if (mdb)
            mdb_close(mdb);
    }

    QString displayName;
    HeaderPage header;
    // The file's bytes, with its pages decrypted. libmdb reads its pages
    // from them, so they live as long as the handle.
    QByteArray contents;
    PageStream stream;
    MdbHandle *mdb = nullptr;
    struct CatalogTable
    {
        QString name;
        CatalogEntryPtr entry;
    };
    std::vector<CatalogTable> tables;
    // The definition pages of every table, the system's own included.
    std::vector<unsigned long> allTablePages;
    // Conversion buffers, kept from one read to the next so that re-reading
    // a table costs no fresh allocations.
    std::vector<std::unique_ptr<char[]>> bindBuffers;

    binary::Error fail(const QString &what) const
    {
        return binary::Error::plain(displayName, what);
    }
    binary::Error truncated() const { return fail(tr("the file is truncated or damaged.")); }
    // Whether the pages a table's usage map keeps its bitmaps on lie in the
    // file: libmdb ends the whole process when one of them cannot be read.
    bool usageMapPagesInFile(const MdbTableDef &tableDef) const;
    // Hands libmdb the page stream in place of its own.
    bool usePageStream();
    // Checks that every page the usage map of the table defined on the
    // given page names lies in the file.
    Status checkTablePages(unsigned long definitionPage, const QString &tableName);
    bool isTableDefinition(unsigned long page) const
    {
        if (page == 0)
            return false;
        const binary::Reader file(contents, FormatName);
        auto pageReader = file.subAt(qint64(page) * header.pageSize, header.pageSize, "page");
        if (pageReader.isError())
            return false;
        const auto type = pageReader->u8("page type");
        return type.hasValue() && *type == headerlayout::TableDefinitionPageType;
    }
    Status readCatalog();
    // Reads the rows of a table, binding the wanted columns (all when
    // empty); onRow gets one value per wanted column. Of the wanted columns,
    // those after the first required ones may be missing: their values are
    // null.
    Status readRows(MdbCatalogEntry *entry, const QString &tableName, QList<Column> *columns,
                    const QStringList &wanted, const std::function<void(RowValues)> &onRow,
                    qsizetype required = -1);
    // The bytes of the data-page row a row pointer names, or nothing when it
    // names none.
    std::optional<QByteArrayView> dataRow(quint32 pointer);
    // Reads the whole of the OLE value whose header libmdb has just bound for
    // the column; false when the file is damaged.
    bool readOleValue(MdbColumn *column, QByteArray &value);
    const CatalogTable *findTable(const QString &name) const;
};

Database::Database(std::unique_ptr<Private> d) : d(std::move(d)) {}
Database::Database(Database &&other) noexcept = default;
Database &Database::operator=(Database &&other) noexcept = default;
Database::~Database() = default;

Result<Database> Database::open(const QString &path, const QString &password)
{
    const QString name = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!QFileInfo::exists(path))
        return binary::Error(QStringLiteral("%1: %2").arg(name, tr("the file does not exist.")));
    if (!file.open(QIODevice::ReadOnly))
        return binary::Error(QStringLiteral("%1: %2").arg(name, file.errorString()));
    if (file.size() > MaxFileSize)
        return binary::Error(QStringLiteral("%1: %2").arg(name, tr("not a Jet (Access .mdb) database file.")));
    QByteArray contents = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return binary::Error(QStringLiteral("%1: %2").arg(name, file.errorString()));
    return fromBytes(std::move(contents), password, name);
}

Result<Database> Database::fromBytes(QByteArray contents, const QString &password,
                                     const QString &displayName)
{
    Result<HeaderPage> header = readHeaderPage(contents, displayName);
    if (!header)
        return header.error();
    if (!header->acceptsPassword(password))
        return binary::Error(tr("Not a valid password."));

    auto d = std::make_unique<Private>();
    d->displayName = displayName;
    d->header = std::move(header).value();
    d->contents = std::move(contents);
    if (d->header.databaseKey != 0) {
        // Decrypted here once, and the key cleared in the (masked) header,
        // so that libmdb and the checks below read plain pages.
        cryptPages(d->contents, d->header.pageSize, d->header.databaseKey);
        using headerlayout::DatabaseKeyOffset;
        binary::put32(d->contents, DatabaseKeyOffset,
                      binary::get32(d->contents, DatabaseKeyOffset) ^ d->header.databaseKey);
    }
    if (!d->isTableDefinition(headerlayout::CatalogPage)) {
        if (d->header.databaseKey != 0)
            return d->fail(tr("the database is encrypted, which this program cannot read."));
        return d->fail(tr("the file is damaged (its table catalog is missing)."));
    }
    d->mdb = mdb_open_buffer(d->contents.data(), size_t(d->contents.size()), MDB_NOFLAGS);
    if (!d->mdb || !d->usePageStream())
        return d->fail(tr("the file is damaged (its first page cannot be read)."));
    RETURN_IF_ERROR(d->readCatalog());
    // A file cut short loses pages at its end, which may belong to any
    // table; each one's pages are looked for now, so that the loss shows
    // however the file is used.
    for (const unsigned long page : d->allTablePages) {
        const auto user = std::find_if(d->tables.begin(), d->tables.end(),
                                       [page](const Private::CatalogTable &table) { return table.entry->table_pg == page; });
        const QString name = user != d->tables.end() ? user->name : QStringLiteral("MSysObjects");
        RETURN_IF_ERROR(d->checkTablePages(page, name));
    }
    return Database(std::move(d));
}

bool Database::Private::usePageStream()
{
    stream.bytes = contents;
    const cookie_io_functions_t functions = {&PageStream::read, nullptr, &PageStream::seek, &PageStream::close};
    FILE *file = fopencookie(&stream, "r", functions);
    if (!file)
        return false;
    // A buffer of a Jet 4 page: such pages are read straight into libmdb's
    // own buffer, without a copy.
    setvbuf(file, nullptr, _IOFBF, 4096);
    if (mdb->f->stream)
        fclose(mdb->f->stream);
    mdb->f->stream = file;
    return true;
}

bool Database::Private::usageMapPagesInFile(const MdbTableDef &tableDef) const
{
    // A map of type 1 lists the pages that hold its bitmaps.
    const unsigned char *map = tableDef.usage_map;
    if (!map || tableDef.map_sz == 0 || map[0] != 1)
        return true;
    for (size_t at = 1; at + 4 <= tableDef.map_sz; at += 4) {
        const quint32 page = quint32(map[at]) | quint32(map[at + 1]) << 8 | quint32(map[at + 2]) << 16
            | quint32(map[at + 3]) << 24;
        if (qint64(page) >= header.pageCount)
            return false;
    }
    return true;
}

Status Database::Private::checkTablePages(unsigned long definitionPage, const QString &tableName)
{
    if (qint64(definitionPage) >= header.pageCount)
        return truncated();
    if (!isTableDefinition(definitionPage))
        return fail(tr("the file is damaged (table \"%1\" cannot be read).").arg(tableName));
    CatalogEntryPtr entry(static_cast<MdbCatalogEntry *>(g_malloc0(sizeof(MdbCatalogEntry))));
    entry->mdb = mdb;
    entry->object_type = MDB_TABLE;
    entry->table_pg = definitionPage;
    entry->props = g_ptr_array_new();
    std::unique_ptr<MdbTableDef, TableDefDeleter> tableDef(mdb_read_table(entry.get()));
    if (stream.readPastEnd)
        return truncated();
    if (!tableDef || !tableDef->usage_map || tableDef->map_sz == 0)
        return fail(tr("the file is damaged (table \"%1\" cannot be read).").arg(tableName));
    if (!usageMapPagesInFile(*tableDef))
        return truncated();
    // The map lists the table's pages in ascending order.
    guint32 page = 0;
    for (;;) {
        const gint32 next = mdb_map_find_next(mdb, tableDef->usage_map, guint32(tableDef->map_sz), page);
        if (stream.readPastEnd || next >= header.pageCount)
            return truncated();
        if (next <= 0 || guint32(next) <= page)
            break;
        page = guint32(next);
    }
    return {};
}

// libmdb's own catalog reader also parses every object's property blob, and
// a damaged blob sends it into an endless loop that eats all memory. The
// catalog is therefore read here, from the system table's plain columns;
// nothing this program reads needs the properties.
Status Database::Private::readCatalog()
{
    CatalogEntryPtr system(static_cast<MdbCatalogEntry *>(g_malloc0(sizeof(MdbCatalogEntry))));
    system->mdb = mdb;
    system->object_type = MDB_TABLE;
    system->table_pg = headerlayout::CatalogPage;
    system->props = g_ptr_array_new();
    qstrncpy(system->object_name, "MSysObjects", sizeof system->object_name);

    // The properties are read, unparsed, only so that a file cut short
    // within them is noticed.
    const QStringList wanted = {QStringLiteral("Id"), QStringLiteral("Name"), QStringLiteral("Type"),
                                QStringLiteral("Flags"), QStringLiteral("LvProp")};
    bool damaged = false;
    const Status status = readRows(system.get(), QStringLiteral("MSysObjects"), nullptr, wanted,
                                   [&](RowValues values) {
        QStringList row;
        for (const QByteArrayView value : values.first(4))
            row.append(QString::fromUtf8(value));
        if (row[0].isEmpty() || row[2].isEmpty())
            return; // not an object that has a table behind it
        bool idOk = false;
        bool typeOk = false;
        bool flagsOk = true;
        const qint64 id = row[0].toLongLong(&idOk);
        const int type = row[2].toInt(&typeOk);
        const quint32 flags = row[3].isEmpty() ? 0 : quint32(row[3].toLongLong(&flagsOk));
        if (!idOk || !typeOk || !flagsOk) {
            damaged = true;
            return;
        }
        if ((type & 0x7F) != MDB_TABLE)
            return;
        allTablePages.push_back(static_cast<unsigned long>(id & 0x00FFFFFF));
        constexpr quint32 SystemObjectFlags = 0x80000002;
        if ((flags & SystemObjectFlags) != 0)
            return;
        const QByteArray name = row[1].toUtf8();
        if (name.isEmpty() || name.size() > MDB_MAX_OBJ_NAME) {
            damaged = true;
            return;
        }
        CatalogEntryPtr entry(static_cast<MdbCatalogEntry *>(g_malloc0(sizeof(MdbCatalogEntry))));
        entry->mdb = mdb;
        entry->object_type = MDB_TABLE;
        entry->table_pg = static_cast<unsigned long>(id & 0x00FFFFFF);
        entry->flags = int(flags);
        entry->props = g_ptr_array_new();
        qstrncpy(entry->object_name, name.constData(), sizeof entry->object_name);
        tables.push_back({row[1], std::move(entry)});
    }, 4);
    if (stream.readPastEnd)
        return truncated();
    if (!status)
        return fail(tr("the file is damaged (its table catalog cannot be read)."));
    if (damaged)
        return fail(tr("the file is damaged (its table catalog is invalid)."));
    return {};
}

Status Database::Private::readRows(MdbCatalogEntry *entry, const QString &tableName,
                                   QList<Column> *columns, const QStringList &wanted,
                                   const std::function<void(RowValues)> &onRow, qsizetype required)
{
    if (required < 0)
        required = wanted.size();
    const auto damaged = [&] {
        return fail(tr("the file is damaged (table \"%1\" cannot be read).").arg(tableName));
    };
    // The catalog comes from the file: check that it points at a table
    // definition before libmdb follows it.
    if (!isTableDefinition(entry->table_pg))
        return damaged();
    std::unique_ptr<MdbTableDef, TableDefDeleter> tableDef(mdb_read_table(entry));
    if (!tableDef || !mdb_read_columns(tableDef.get()) || !tableDef->columns)
        return damaged();
    // libmdb keeps a table whose page usage map it could not read, and then
    // follows the missing map when it looks for the table's pages.
    if (!tableDef->usage_map || tableDef->map_sz == 0)
        return damaged();
    if (!usageMapPagesInFile(*tableDef))
        return truncated();
    const unsigned columnCount = tableDef->num_cols;
    if (columnCount > MaxColumns || columnCount != tableDef->columns->len)
        return damaged();

    const auto columnAt = [&](unsigned i) {
        return static_cast<MdbColumn *>(g_ptr_array_index(tableDef->columns, i));
    };
    std::vector<unsigned> bound;
    // Wanted columns that the table lacks: their values stay null.
    qsizetype missing = 0;
    if (wanted.isEmpty()) {
        for (unsigned i = 0; i < columnCount; ++i)
            bound.push_back(i);
    } else {
        for (qsizetype w = 0; w < wanted.size(); ++w) {
            unsigned i = 0;
            while (i < columnCount
                   && QString::fromUtf8(columnAt(i)->name).compare(wanted[w], Qt::CaseInsensitive) != 0)
                ++i;
            if (i < columnCount)
                bound.push_back(i);
            else if (w < required)
                return damaged();
            else
                ++missing;
        }
    }

    mdb_set_bind_size(mdb, BindSize);
    while (bindBuffers.size() < bound.size())
        bindBuffers.push_back(std::make_unique_for_overwrite<char[]>(BindSize));
    std::vector<int> lengths(bound.size(), 0);
    std::vector<MdbColumn *> boundColumns(bound.size());
    for (size_t k = 0; k < bound.size(); ++k) {
        MdbColumn *column = columnAt(bound[k]);
        boundColumns[k] = column;
        if (columns)
            columns->append({QString::fromUtf8(column->name), kindOf(column->col_type)});
        bindBuffers[k][0] = '\0';
        mdb_bind_column(tableDef.get(), int(bound[k]) + 1, bindBuffers[k].get(), &lengths[k]);
    }

    // No honest file holds more values than it has bits: each one takes at
    // least its bit in a row's null mask.
    const qint64 maxValues = qint64(contents.size()) * 8;
    qint64 values = 0;
    std::vector<QByteArrayView> row(bound.size() + size_t(missing));
    std::vector<QByteArray> oleValues(bound.size());
    mdb_rewind_table(tableDef.get());
    while (mdb_fetch_row(tableDef.get())) {
        if (stream.readPastEnd)
            return truncated();
        values += qMax<qint64>(1, qint64(columnCount));
        if (values > maxValues)
            return damaged();
        for (size_t k = 0; k < bound.size(); ++k) {
            const int length = lengths[k];
            lengths[k] = 0;
            if (length <= 0) {
                row[k] = QByteArrayView();
                continue;
            }
            if (size_t(length) >= BindSize - 1)
                return fail(tr("a value in table \"%1\" is too long to read.").arg(tableName));
            if (boundColumns[k]->col_type == MDB_OLE) {
                if (!readOleValue(boundColumns[k], oleValues[k]))
                    return stream.readPastEnd ? truncated() : damaged();
                // Not null even when empty: the value is there.
                row[k] = QByteArrayView(oleValues[k].constData(), oleValues[k].size());
            } else {
                row[k] = QByteArrayView(bindBuffers[k].get(), length);
            }
        }
        onRow(RowValues(row));
    }
    if (stream.readPastEnd)
        return truncated();
    return {};
}

std::optional<QByteArrayView> Database::Private::dataRow(quint32 pointer)
{
    // A row pointer holds the page number above the row number's byte.
    const qint64 page = pointer >> 8;
    const int rowNumber = int(pointer & 0xFF);
    if (page >= header.pageCount)
        stream.readPastEnd = true;
    if (page <= 0 || page >= header.pageCount)
        return std::nullopt;
    const binary::Reader file(contents, FormatName);
    auto pageReader = file.subAt(page * header.pageSize, header.pageSize, "data page");
    if (pageReader.isError())
        return std::nullopt;
    const auto row = dataPageRow(*pageReader, header.format, rowNumber);
    if (row.isError())
        return std::nullopt;
    return *row;
}

bool Database::Private::readOleValue(MdbColumn *column, QByteArray &value)
{
    // libmdb binds the 12-byte header of an OLE value: its length with two
    // flags in the top bits, then where the value lies when it is not in the
    // row itself.
    constexpr qsizetype HeaderSize = 12;
    constexpr quint32 InRow = 0x80000000;
    constexpr quint32 OnePiece = 0x40000000;
    const auto u32 = [](const char *p) { return qFromLittleEndian<quint32>(p); };
    const char *bound = static_cast<const char *>(column->bind_ptr);
    const quint32 lengthAndFlags = u32(bound);
    quint32 next = u32(bound + 4);
    value.clear();

    if (lengthAndFlags & InRow) {
        // The value follows the header in the row libmdb has just read.
        const qint64 page = qint64(mdb->cur_pg);
        const qint64 start = qint64(column->cur_value_start) + HeaderSize;
        const qint64 end = qint64(column->cur_value_start) + column->cur_value_len;
        if (page <= 0 || page >= header.pageCount || start > end || end > header.pageSize)
            return false;
        value = contents.mid(page * header.pageSize + start, end - start);
        return true;
    }
    if (lengthAndFlags & OnePiece) {
        const std::optional<QByteArrayView> row = dataRow(next);
        if (!row)
            return false;
        value = row->toByteArray();
        return true;
    }
    if ((lengthAndFlags & 0xFF000000) != 0)
        return false;
    // A chain of pieces, each starting with the pointer to the next. A chain
    // that went round would never end; no value is longer than its stated
    // length or the file.
    const qsizetype limit = qMin<qsizetype>(qsizetype(lengthAndFlags), contents.size());
    while (next != 0) {
        const std::optional<QByteArrayView> row = dataRow(next);
        if (!row || row->size() < 4 || value.size() + row->size() - 4 > limit)
            return false;
        next = u32(row->data());
        value.append(row->sliced(4));
    }
    return true;
}

Format Database::format() const
{
    return d->header.format;
}

QString Database::displayName() const
{
    return d->displayName;
}

QStringList Database::tableNames() const
{
    QStringList names;
    names.reserve(qsizetype(d->tables.size()));
    for (const auto &table : d->tables)
        names.append(table.name);
    return names;
}

const Database::Private::CatalogTable *Database::Private::findTable(const QString &name) const
{
    for (const auto &table : tables) {
        if (table.name.compare(name, Qt::CaseInsensitive) == 0)
            return &table;
    }
    return nullptr;
}

Result<Table> Database::readTable(const QString &name) const
{
    const Private::CatalogTable *found = d->findTable(name);
    if (!found)
        return d->fail(tr("there is no table \"%1\".").arg(name));

    Table table;
    table.name = found->name;
    RETURN_IF_ERROR(d->readRows(found->entry.get(), found->name, &table.columns, {},
                                [&table](RowValues values) {
        QStringList row;
        row.reserve(qsizetype(values.size()));
        for (const QByteArrayView value : values)
            row.append(QString::fromUtf8(value));
        table.rows.append(std::move(row));
    }));
    return table;
}

Status Database::scanTable(const QString &name, QList<Column> *columns,
                           const std::function<void(RowValues)> &onRow) const
{
    const Private::CatalogTable *found = d->findTable(name);
    if (!found)
        return d->fail(tr("there is no table \"%1\".").arg(name));
    return d->readRows(found->entry.get(), found->name, columns, {}, onRow);
}

} // namespace jet
