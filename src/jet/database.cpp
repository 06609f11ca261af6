#include "jet/database.h"

#include "binary/regularfile.h"
#include "jet/headerlayout.h"

#include <mdbtools.h>

#include <QDir>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace jet {
namespace {

using headerlayout::CatalogPage;
using headerlayout::DatabaseKeyOffset;
using headerlayout::TableDefinitionPageType;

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

quint16 get16(QByteArrayView bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.data() + at);
}

quint32 get32(const char *p)
{
    return qFromLittleEndian<quint32>(p);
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
std::optional<QByteArrayView> dataPageRow(QByteArrayView page, Format format, int rowNumber)
{
    if (page.isEmpty() || quint8(page[0]) != DataPageType)
        return std::nullopt;
    const qsizetype countAt = format == Format::Jet3 ? 8 : 12;
    if (page.size() < countAt + 2)
        return std::nullopt;
    const int rowCount = get16(page, countAt);
    if (rowNumber >= rowCount)
        return std::nullopt;
    const qsizetype rowTable = countAt + 2;
    const qsizetype rowsStart = rowTable + 2 * qsizetype(rowCount);
    if (rowsStart > page.size())
        return std::nullopt;
    constexpr quint16 OffsetMask = 0x1FFF;
    qsizetype end = page.size();
    if (rowNumber > 0)
        end = get16(page, rowTable + 2 * qsizetype(rowNumber - 1)) & OffsetMask;
    const qsizetype start = get16(page, rowTable + 2 * qsizetype(rowNumber)) & OffsetMask;
    if (start < rowsStart || start > end || end > page.size())
        return std::nullopt;
    return page.sliced(start, end - start);
}

std::optional<qint64> parseInteger(QByteArrayView text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

struct TableDefDeleter
{
    void operator()(MdbTableDef *table) const { mdb_free_tabledef(table); }
};

// A catalog entry of our own making.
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

CatalogEntryPtr newCatalogEntry(MdbHandle *mdb, unsigned long definitionPage)
{
    CatalogEntryPtr entry(static_cast<MdbCatalogEntry *>(g_malloc0(sizeof(MdbCatalogEntry))));
    entry->mdb = mdb;
    entry->object_type = MDB_TABLE;
    entry->table_pg = definitionPage;
    entry->props = g_ptr_array_new();
    return entry;
}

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
        // A read that starts at the end finds the end of the file: libmdb
        // takes the page for zeros without a word (a failed read would have
        // it print one on standard error), and the read is noted.
        auto *stream = static_cast<PageStream *>(cookie);
        const qint64 available = stream->bytes.size();
        if (stream->position >= available) {
            stream->readPastEnd = true;
            return 0;
        }
        const qint64 count = std::min(qint64(size), available - stream->position);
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

bool isTextLike(ColumnKind kind)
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

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

qsizetype Table::columnIndex(const QString &columnName) const
{
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (sameName(columns[i].name, columnName))
            return i;
    }
    return -1;
}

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
    std::vector<CatalogEntryPtr> tables;
    QStringList tableNames;
    // The definition pages of every table, the system's own included.
    std::vector<unsigned long> allTablePages;
    // Conversion buffers, kept from one read to the next so that re-reading
    // a table costs no fresh allocations.
    std::vector<std::unique_ptr<char[]>> bindBuffers;

    binary::Error fail(const QString &what) const { return binary::Error::plain(displayName, what); }
    binary::Error truncated() const { return fail(QStringLiteral("the file is truncated or damaged.")); }
    binary::Error damagedTable(const QString &tableName) const
    {
        return fail(QStringLiteral("the file is damaged (table \"%1\" cannot be read).").arg(tableName));
    }
    // Whether the pages a table's usage map keeps its bitmaps on lie in the
    // file: libmdb ends the whole process when one of them cannot be read.
    bool usageMapPagesInFile(const MdbTableDef &tableDef) const;
    // Whether every page the table's usage map names lies in the file.
    // libmdb would read a page past the end as zeros and say so on standard
    // error; a file cut short is reported here instead, before libmdb reads.
    bool tablePagesInFile(const MdbTableDef &tableDef);
    // Hands libmdb the page stream in place of its own.
    bool usePageStream();
    // Checks that every page the usage map of the table defined on the
    // given page names lies in the file.
    Status checkTablePages(unsigned long definitionPage, const QString &tableName);
    bool isTableDefinition(unsigned long page) const
    {
        if (page == 0 || qint64(page) >= header.pageCount)
            return false;
        return quint8(contents[qsizetype(page) * header.pageSize]) == TableDefinitionPageType;
    }
    Status readCatalog();
    // Reads the rows of a table, binding the wanted columns (all when
    // empty); onRow gets one value per wanted column. Of the wanted columns,
    // those after the first required ones may be missing: their values are
    // null.
    Status readRows(MdbCatalogEntry *entry, const QString &tableName, QList<Column> *columns,
                    std::span<const char *const> wanted, const std::function<void(RowValues)> &onRow,
                    qsizetype required = -1);
    // The bytes of the data-page row a row pointer names, or nothing when it
    // names none.
    std::optional<QByteArrayView> dataRow(quint32 pointer);
    // Reads the whole of the OLE value whose header libmdb has just bound for
    // the column; false when the file is damaged.
    bool readOleValue(MdbColumn *column, QByteArray &value);
};

Database::Database(std::unique_ptr<Private> d) : d(std::move(d)) {}
Database::Database(Database &&other) noexcept = default;
Database &Database::operator=(Database &&other) noexcept = default;
Database::~Database() = default;

Result<Database> Database::open(const QString &path, const QString &password)
{
    Result<QByteArray> contents = binary::readRegularFile(path, {QStringLiteral("Jet database"), MaxFileSize});
    if (!contents)
        return contents.error();
    return fromBytes(std::move(contents).value(), password, QDir::toNativeSeparators(path));
}

Result<qsizetype> Database::findPassword(const QString &path, const QStringList &candidates)
{
    Result<QByteArray> contents = binary::readRegularFile(path, {QStringLiteral("Jet database"), MaxFileSize});
    if (!contents)
        return contents.error();
    Result<HeaderPage> header = readHeaderPage(contents.value(), QDir::toNativeSeparators(path));
    if (!header)
        return header.error();
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        if (header->acceptsPassword(candidates.at(i)))
            return i;
    }
    return qsizetype(-1);
}

Result<Database> Database::fromBytes(QByteArray contents, const QString &password, const QString &displayName)
{
    Result<HeaderPage> header = readHeaderPage(contents, displayName);
    if (!header)
        return header.error();
    if (!header->acceptsPassword(password))
        return binary::Error(QStringLiteral("Not a valid password."));

    auto d = std::make_unique<Private>();
    d->displayName = displayName;
    d->header = std::move(header).value();
    d->contents = std::move(contents);
    if (d->header.databaseKey != 0) {
        // Decrypted here once, and the key cleared in the (masked) header,
        // so that libmdb and the checks below read plain pages.
        cryptPages(d->contents, d->header.pageSize, d->header.databaseKey);
        for (int k = 0; k < 4; ++k)
            d->contents[DatabaseKeyOffset + k] =
                char(quint8(d->contents[DatabaseKeyOffset + k]) ^ quint8(d->header.databaseKey >> (8 * k)));
    }
    if (!d->isTableDefinition(CatalogPage)) {
        if (d->header.databaseKey != 0)
            return d->fail(QStringLiteral("the database is encrypted, which this program cannot read."));
        return d->fail(QStringLiteral("the file is damaged (its table catalog is missing)."));
    }
    d->mdb = mdb_open_buffer(d->contents.data(), size_t(d->contents.size()), MDB_NOFLAGS);
    if (!d->mdb || !d->usePageStream())
        return d->fail(QStringLiteral("the file is damaged (its first page cannot be read)."));
    RETURN_IF_ERROR(d->readCatalog());
    // A file cut short loses pages at its end, which may belong to any
    // table; each one's pages are looked for now, so that the loss shows
    // however the file is used.
    for (const unsigned long page : d->allTablePages) {
        QString name = QStringLiteral("MSysObjects");
        for (size_t t = 0; t < d->tables.size(); ++t) {
            if (d->tables[t]->table_pg == page) {
                name = d->tableNames[qsizetype(t)];
                break;
            }
        }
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
    for (size_t at = 1; at + 4 <= size_t(tableDef.map_sz); at += 4) {
        if (qint64(get32(reinterpret_cast<const char *>(map + at))) >= header.pageCount)
            return false;
    }
    return true;
}

Status Database::Private::checkTablePages(unsigned long definitionPage, const QString &tableName)
{
    if (qint64(definitionPage) >= header.pageCount)
        return truncated();
    if (!isTableDefinition(definitionPage))
        return damagedTable(tableName);
    CatalogEntryPtr entry = newCatalogEntry(mdb, definitionPage);
    std::unique_ptr<MdbTableDef, TableDefDeleter> tableDef(mdb_read_table(entry.get()));
    if (stream.readPastEnd)
        return truncated();
    if (!tableDef || !tableDef->usage_map || tableDef->map_sz == 0)
        return damagedTable(tableName);
    if (!tablePagesInFile(*tableDef))
        return truncated();
    return {};
}

bool Database::Private::tablePagesInFile(const MdbTableDef &tableDef)
{
    if (!usageMapPagesInFile(tableDef))
        return false;
    // The map lists the table's pages in ascending order.
    guint32 page = 0;
    for (;;) {
        const gint32 next = mdb_map_find_next(mdb, tableDef.usage_map, guint32(tableDef.map_sz), page);
        if (next >= header.pageCount)
            stream.readPastEnd = true; // as if libmdb had read it
        if (stream.readPastEnd)
            return false;
        if (next <= 0 || guint32(next) <= page)
            return true;
        page = guint32(next);
    }
}

// libmdb's own catalog reader also parses every object's property blob, and
// a damaged blob sends it into an endless loop that eats all memory. The
// catalog is therefore read here, from the system table's plain columns;
// nothing this program reads needs the properties.
Status Database::Private::readCatalog()
{
    const QString systemTable = QStringLiteral("MSysObjects");
    CatalogEntryPtr system = newCatalogEntry(mdb, CatalogPage);
    std::snprintf(system->object_name, sizeof system->object_name, "%s", "MSysObjects");

    // The properties are read, unparsed, only so that a file cut short
    // within them is noticed.
    static constexpr const char *Wanted[] = {"Id", "Name", "Type", "Flags", "LvProp"};
    bool damaged = false;
    const Status status = readRows(system.get(), systemTable, nullptr, Wanted, [&](RowValues values) {
        const QByteArrayView idText = values[0];
        const QByteArrayView name = values[1];
        const QByteArrayView typeText = values[2];
        const QByteArrayView flagsText = values[3];
        if (idText.isEmpty() || typeText.isEmpty())
            return; // not an object that has a table behind it
        const std::optional<qint64> id = parseInteger(idText);
        const std::optional<qint64> type = parseInteger(typeText);
        const std::optional<qint64> flagsValue = flagsText.isEmpty() ? qint64(0) : parseInteger(flagsText);
        if (!id || !type || !flagsValue || *type < INT32_MIN || *type > INT32_MAX) {
            damaged = true;
            return;
        }
        if ((*type & 0x7F) != MDB_TABLE)
            return;
        const auto definitionPage = static_cast<unsigned long>(*id & 0x00FFFFFF);
        allTablePages.push_back(definitionPage);
        const auto flags = quint32(*flagsValue);
        constexpr quint32 SystemObjectFlags = 0x80000002;
        if ((flags & SystemObjectFlags) != 0)
            return;
        if (name.isEmpty() || name.size() > MDB_MAX_OBJ_NAME) {
            damaged = true;
            return;
        }
        CatalogEntryPtr entry = newCatalogEntry(mdb, definitionPage);
        entry->flags = int(flags);
        std::memcpy(entry->object_name, name.data(), size_t(name.size()));
        entry->object_name[name.size()] = '\0';
        tables.push_back(std::move(entry));
        tableNames.append(QString::fromUtf8(name));
    }, 4);
    if (stream.readPastEnd)
        return truncated();
    if (!status)
        return fail(QStringLiteral("the file is damaged (its table catalog cannot be read)."));
    if (damaged)
        return fail(QStringLiteral("the file is damaged (its table catalog is invalid)."));
    return {};
}

Status Database::Private::readRows(MdbCatalogEntry *entry, const QString &tableName, QList<Column> *columns,
                                   std::span<const char *const> wanted,
                                   const std::function<void(RowValues)> &onRow, qsizetype required)
{
    if (required < 0)
        required = qsizetype(wanted.size());
    // The catalog comes from the file: check that it points at a table
    // definition before libmdb follows it.
    if (!isTableDefinition(entry->table_pg))
        return damagedTable(tableName);
    std::unique_ptr<MdbTableDef, TableDefDeleter> tableDef(mdb_read_table(entry));
    if (!tableDef || !mdb_read_columns(tableDef.get()) || !tableDef->columns)
        return damagedTable(tableName);
    // libmdb keeps a table whose page usage map it could not read, and then
    // follows the missing map when it looks for the table's pages.
    if (!tableDef->usage_map || tableDef->map_sz == 0)
        return damagedTable(tableName);
    if (!tablePagesInFile(*tableDef))
        return truncated();
    const unsigned columnCount = tableDef->num_cols;
    if (columnCount > MaxColumns || columnCount != tableDef->columns->len)
        return damagedTable(tableName);

    const auto columnAt = [&](unsigned i) {
        return static_cast<MdbColumn *>(g_ptr_array_index(tableDef->columns, i));
    };
    std::vector<unsigned> bound;
    // Wanted columns that the table lacks: their values stay null.
    size_t missing = 0;
    if (wanted.empty()) {
        for (unsigned i = 0; i < columnCount; ++i)
            bound.push_back(i);
    } else {
        for (size_t w = 0; w < wanted.size(); ++w) {
            // The system table's columns are named in ASCII.
            unsigned i = 0;
            while (i < columnCount && qstricmp(columnAt(i)->name, wanted[w]) != 0)
                ++i;
            if (i < columnCount)
                bound.push_back(i);
            else if (qsizetype(w) < required)
                return damagedTable(tableName);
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
    std::vector<QByteArrayView> row(bound.size() + missing);
    std::vector<QByteArray> oleValues(bound.size());
    mdb_rewind_table(tableDef.get());
    while (mdb_fetch_row(tableDef.get())) {
        if (stream.readPastEnd)
            return truncated();
        values += std::max<qint64>(1, qint64(columnCount));
        if (values > maxValues)
            return damagedTable(tableName);
        for (size_t k = 0; k < bound.size(); ++k) {
            const int length = lengths[k];
            lengths[k] = 0;
            if (length <= 0) {
                row[k] = QByteArrayView();
                continue;
            }
            if (size_t(length) >= BindSize - 1)
                return fail(QStringLiteral("a value in table \"%1\" is too long to read.").arg(tableName));
            if (boundColumns[k]->col_type == MDB_OLE) {
                if (!readOleValue(boundColumns[k], oleValues[k]))
                    return stream.readPastEnd ? truncated() : damagedTable(tableName);
                // Not null even when empty (constData() never is): the value is there.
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
    const QByteArrayView pageBytes = QByteArrayView(contents).sliced(page * header.pageSize, header.pageSize);
    return dataPageRow(pageBytes, header.format, rowNumber);
}

bool Database::Private::readOleValue(MdbColumn *column, QByteArray &value)
{
    // libmdb binds the 12-byte header of an OLE value: its length with two
    // flags in the top bits, then where the value lies when it is not in the
    // row itself.
    constexpr qint64 HeaderSize = 12;
    constexpr quint32 InRow = 0x80000000;
    constexpr quint32 OnePiece = 0x40000000;
    const char *bound = static_cast<const char *>(column->bind_ptr);
    const quint32 lengthAndFlags = get32(bound);
    quint32 next = get32(bound + 4);
    // Emptied without giving up its capacity.
    value.resize(0);

    if (lengthAndFlags & InRow) {
        // The value follows the header in the row libmdb has just read.
        const auto page = qint64(mdb->cur_pg);
        const qint64 start = qint64(column->cur_value_start) + HeaderSize;
        const qint64 end = qint64(column->cur_value_start) + column->cur_value_len;
        if (page <= 0 || page >= header.pageCount || start > end || end > header.pageSize)
            return false;
        value.append(contents.constData() + page * header.pageSize + start, end - start);
        return true;
    }
    if (lengthAndFlags & OnePiece) {
        const std::optional<QByteArrayView> row = dataRow(next);
        if (!row)
            return false;
        value.append(*row);
        return true;
    }
    if ((lengthAndFlags & 0xFF000000) != 0)
        return false;
    // A chain of pieces, each starting with the pointer to the next. A chain
    // that went round would never end; no value is longer than its stated
    // length or the file.
    const qsizetype limit = std::min<qsizetype>(lengthAndFlags, contents.size());
    while (next != 0) {
        const std::optional<QByteArrayView> row = dataRow(next);
        if (!row || row->size() < 4 || value.size() + row->size() - 4 > limit)
            return false;
        next = get32(row->data());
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
    return d->tableNames;
}

Result<Table> Database::readTable(const QString &name) const
{
    Table table;
    RETURN_IF_ERROR(scanTable(name, &table.columns, [&table](RowValues values) {
        QStringList row;
        row.reserve(qsizetype(values.size()));
        for (const QByteArrayView value : values)
            row.append(QString::fromUtf8(value));
        table.rows.append(std::move(row));
    }));
    // The name as the file spells it, which may differ in case.
    for (const QString &stored : d->tableNames) {
        if (sameName(stored, name)) {
            table.name = stored;
            break;
        }
    }
    return table;
}

Status Database::scanTable(const QString &name, QList<Column> *columns,
                           const std::function<void(RowValues)> &onRow) const
{
    for (size_t t = 0; t < d->tables.size(); ++t) {
        const QString &stored = d->tableNames[qsizetype(t)];
        if (sameName(stored, name))
            return d->readRows(d->tables[t].get(), stored, columns, {}, onRow);
    }
    return d->fail(QStringLiteral("there is no table \"%1\".").arg(name));
}

} // namespace jet
