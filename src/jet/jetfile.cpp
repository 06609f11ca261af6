#include "jet/jetfile.h"

#include "jet/headerlayout.h"
#include "jet/rc4.h"

#include <mdbtools.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jet {
namespace {

using namespace headerlayout;

constexpr std::int64_t MaxFileSize = JetFile::MaxFileSize;
// Each value is converted into a buffer of this size. A Memo typed into a
// form holds at most 65,535 characters, at most 196,605 bytes in UTF-8; a
// longer value is reported instead of being cut short without a word. libmdb
// fills a scratch buffer of this size for every text it converts (a 1 MB
// one made reading several times slower), so it is no larger than it needs
// to be; mdb-export uses the same size.
constexpr size_t BindSize = 200000;
// The most columns libmdb reads in a table.
constexpr unsigned MaxColumns = MDB_MAX_COLS;
constexpr std::uint8_t DataPageType = 0x01;

const char NotJet[] = "not a Jet (Access .mdb) database file.";

std::string failureText(std::string_view source, std::string_view what)
{
    std::string text;
    text.reserve(source.size() + 2 + what.size());
    text.append(source).append(": ").append(what);
    return text;
}

std::uint16_t get16(std::string_view bytes, size_t at)
{
    return std::uint16_t(std::uint8_t(bytes[at]) | std::uint8_t(bytes[at + 1]) << 8);
}

std::uint32_t get32(const char *p)
{
    return std::uint32_t(std::uint8_t(p[0])) | std::uint32_t(std::uint8_t(p[1])) << 8
        | std::uint32_t(std::uint8_t(p[2])) << 16 | std::uint32_t(std::uint8_t(p[3])) << 24;
}

void appendUtf8(std::string &text, char32_t c)
{
    if (c < 0x80) {
        text.push_back(char(c));
    } else if (c < 0x800) {
        text.push_back(char(0xC0 | (c >> 6)));
        text.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        text.push_back(char(0xE0 | (c >> 12)));
        text.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        text.push_back(char(0x80 | (c & 0x3F)));
    } else {
        text.push_back(char(0xF0 | (c >> 18)));
        text.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        text.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        text.push_back(char(0x80 | (c & 0x3F)));
    }
}

// The next character of UTF-8 text, or U+FFFD for a byte that starts none.
char32_t nextCharacter(std::string_view text, size_t &at)
{
    const auto byte = [&](size_t k) { return std::uint8_t(text[k]); };
    const std::uint8_t first = byte(at++);
    if (first < 0x80)
        return first;
    const int more = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : 0;
    if (more == 0 || at + size_t(more) > text.size())
        return 0xFFFD;
    char32_t c = first & (0x3F >> more);
    for (int k = 0; k < more; ++k) {
        if ((byte(at) & 0xC0) != 0x80)
            return 0xFFFD;
        c = (c << 6) | (byte(at++) & 0x3F);
    }
    return c;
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
std::optional<std::string_view> dataPageRow(std::string_view page, Format format, int rowNumber)
{
    if (page.empty() || std::uint8_t(page[0]) != DataPageType)
        return std::nullopt;
    const size_t countAt = format == Format::Jet3 ? 8 : 12;
    if (page.size() < countAt + 2)
        return std::nullopt;
    const int rowCount = get16(page, countAt);
    if (rowNumber >= rowCount)
        return std::nullopt;
    const size_t rowTable = countAt + 2;
    const size_t rowsStart = rowTable + 2 * size_t(rowCount);
    if (rowsStart > page.size())
        return std::nullopt;
    constexpr std::uint16_t OffsetMask = 0x1FFF;
    size_t end = page.size();
    if (rowNumber > 0)
        end = get16(page, rowTable + 2 * size_t(rowNumber - 1)) & OffsetMask;
    const size_t start = get16(page, rowTable + 2 * size_t(rowNumber)) & OffsetMask;
    if (start < rowsStart || start > end || end > page.size())
        return std::nullopt;
    return page.substr(start, end - start);
}

std::optional<std::int64_t> parseInteger(std::string_view text)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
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
    std::string_view bytes;
    std::int64_t position = 0;
    bool readPastEnd = false;

    static ssize_t read(void *cookie, char *buffer, size_t size)
    {
        // The file is a whole number of pages and libmdb reads whole pages,
        // so a read that starts inside the bytes is a page of the file; the
        // stream's buffer may ask for more than is left after the last one.
        // A read that starts at the end fails, and libmdb gives up the page.
        auto *stream = static_cast<PageStream *>(cookie);
        const auto available = std::int64_t(stream->bytes.size());
        if (stream->position >= available) {
            stream->readPastEnd = true;
            errno = EIO;
            return -1;
        }
        const std::int64_t count = std::min(std::int64_t(size), available - stream->position);
        std::memcpy(buffer, stream->bytes.data() + stream->position, size_t(count));
        stream->position += count;
        return ssize_t(count);
    }

    static int seek(void *cookie, off64_t *offset, int whence)
    {
        // libmdb looks at the end of the file before it reads a page and
        // does not read one that lies beyond it. It is told of an end far
        // beyond the bytes, so that it reads, and the read is noted.
        constexpr std::int64_t FarEnd = std::int64_t(1) << 40;
        auto *stream = static_cast<PageStream *>(cookie);
        std::int64_t position = 0;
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

// Reads the whole file at path into contents. Messages name the file by
// displayName.
Outcome readWholeFile(const std::string &path, std::string_view displayName, std::string *contents)
{
    const auto fail = [&](std::string_view what) { return Outcome::failure(failureText(displayName, what)); };
    // Only a regular file is opened, and without blocking, as the Qt side
    // opens every outside file: a named pipe would block for good and a
    // device such as /dev/zero would never end.
    const auto notAFile = [&](const struct stat &status) -> const char * {
        if (S_ISREG(status.st_mode))
            return nullptr;
        if (S_ISDIR(status.st_mode))
            return "is a folder, not a file";
        if (S_ISFIFO(status.st_mode))
            return "is a named pipe, not a file";
        if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))
            return "is a device, not a file";
        if (S_ISSOCK(status.st_mode))
            return "is a socket, not a file";
        return "is not a file";
    };
    struct stat status = {};
    if (::stat(path.c_str(), &status) != 0)
        return fail("does not exist");
    if (const char *why = notAFile(status))
        return fail(why);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(std::strerror(errno));
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &status) != 0)
        return fail(std::strerror(errno));
    if (const char *why = notAFile(status))
        return fail(why);
    if (status.st_size > MaxFileSize)
        return fail("is larger than a question bank can be (256 MiB)");
    // One byte more than the file's size, so that its end shows without
    // growing the buffer; a file that grows meanwhile still reads whole.
    contents->clear();
    contents->resize(size_t(std::max<off_t>(status.st_size, 0)) + 1);
    size_t filled = 0;
    for (;;) {
        if (filled == contents->size())
            contents->resize(2 * filled);
        const ssize_t count = ::read(fd, contents->data() + filled, contents->size() - filled);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return fail(std::strerror(errno));
        }
        if (count == 0)
            break;
        filled += size_t(count);
        if (std::int64_t(filled) > MaxFileSize)
            return fail("is larger than a question bank can be (256 MiB)");
    }
    contents->resize(filled);
    return {};
}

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

bool sameName(std::string_view a, std::string_view b)
{
    const auto lowerAscii = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; };
    if (std::equal(a.begin(), a.end(), b.begin(), b.end(),
                   [&](char x, char y) { return lowerAscii(x) == lowerAscii(y); }))
        return true;
    const auto isAscii = [](std::string_view text) {
        return std::all_of(text.begin(), text.end(), [](char c) { return std::uint8_t(c) < 0x80; });
    };
    if (isAscii(a) && isAscii(b))
        return false;
    // Letters beyond ASCII take their lower case from the C library's
    // Unicode tables, whatever the user's locale.
    static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
    const auto lower = [](char32_t c) {
        return unicode ? char32_t(towlower_l(wint_t(c), unicode)) : char32_t(std::towlower(wint_t(c)));
    };
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (lower(nextCharacter(a, i)) != lower(nextCharacter(b, j)))
            return false;
    }
    return i == a.size() && j == b.size();
}

bool HeaderFields::acceptsPassword(std::string_view password) const
{
    std::string stored;
    if (format == Format::Jet3) {
        // Jet 3 keeps the password in the database's code page. It is read as
        // Latin-1, which agrees with the Western code page except for a few
        // symbols between 0x80 and 0x9F.
        for (const char c : clearPasswordField) {
            if (c == '\0')
                break;
            appendUtf8(stored, char32_t(std::uint8_t(c)));
        }
    } else {
        for (size_t k = 0; k + 1 < clearPasswordField.size(); k += 2) {
            char32_t unit = get16(clearPasswordField, k);
            if (unit == 0)
                break;
            if (unit >= 0xD800 && unit < 0xDC00 && k + 3 < clearPasswordField.size()) {
                const char32_t low = get16(clearPasswordField, k + 2);
                if (low >= 0xDC00 && low < 0xE000) {
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                    k += 2;
                }
            }
            appendUtf8(stored, unit);
        }
    }
    return stored == password;
}

void maskHeaderRegion(std::span<char> page, Format format)
{
    const std::ptrdiff_t length = format == Format::Jet3 ? Jet3MaskLength : Jet4MaskLength;
    if (std::ptrdiff_t(page.size()) >= MaskStart + length)
        rc4Xor(MaskKey, page.data() + MaskStart, length);
}

Outcome readHeaderFields(std::string_view file, std::string_view displayName, HeaderFields *header)
{
    const auto fail = [&](std::string_view what) { return Outcome::failure(failureText(displayName, what)); };

    // The unmasked start of the page: signature, engine name and version.
    if (std::ptrdiff_t(file.size()) < MaskStart)
        return fail(file.empty() ? "the file is empty." : NotJet);
    if (!std::equal(Signature.begin(), Signature.end(), file.begin(),
                    [](std::uint8_t expected, char c) { return std::uint8_t(c) == expected; }))
        return fail(NotJet);
    const std::string_view engine = file.substr(EngineNameOffset, sizeof JetEngineName);
    if (engine == std::string_view(AceEngineName, sizeof AceEngineName))
        return fail("an Access 2007 or later (.accdb) database, which this program cannot read.");
    if (engine != std::string_view(JetEngineName, sizeof JetEngineName))
        return fail(NotJet);

    HeaderFields fields;
    switch (std::uint8_t(file[VersionOffset])) {
    case VersionJet3:
        fields.format = Format::Jet3;
        fields.pageSize = Jet3PageSize;
        break;
    case VersionJet4:
        fields.format = Format::Jet4;
        fields.pageSize = Jet4PageSize;
        break;
    default:
        return fail("a Jet database of a version this program cannot read.");
    }

    const auto size = std::ptrdiff_t(file.size());
    if (size < fields.pageSize * (CatalogPage + 1) || size % fields.pageSize != 0)
        return fail("the file is truncated or damaged.");
    fields.pageCount = size / fields.pageSize;

    // Page 0 is whole now: its fields are read from a clear copy.
    std::string page(file.substr(0, size_t(fields.pageSize)));
    maskHeaderRegion(page, fields.format);

    fields.databaseKey = get32(page.data() + DatabaseKeyOffset);

    if (fields.format == Format::Jet3) {
        fields.clearPasswordField = page.substr(PasswordOffset, Jet3PasswordLength);
    } else {
        double date = 0;
        std::memcpy(&date, page.data() + CreationDateOffset, sizeof date);
        // Jet 4 also masks the password with the whole-day part of the
        // creation date, so that a file without a password does not hold zeros.
        std::uint32_t day = 0;
        if (date >= -2147483648.0 && date < 2147483648.0)
            day = std::uint32_t(std::int32_t(date));
        fields.clearPasswordField = page.substr(PasswordOffset, Jet4PasswordLength);
        for (std::ptrdiff_t k = 0; k < Jet4PasswordLength; ++k)
            fields.clearPasswordField[size_t(k)] =
                char(std::uint8_t(fields.clearPasswordField[size_t(k)]) ^ std::uint8_t(day >> (8 * (k % 4))));
    }
    *header = std::move(fields);
    return {};
}

void cryptPages(std::span<char> file, std::ptrdiff_t pageSize, std::uint32_t databaseKey)
{
    const std::ptrdiff_t pageCount = std::ptrdiff_t(file.size()) / pageSize;
    for (std::ptrdiff_t page = 1; page < pageCount; ++page)
        rc4Xor(rc4Key(databaseKey ^ std::uint32_t(page)), file.data() + page * pageSize, pageSize);
}

struct JetFile::Private
{
    ~Private()
    {
        tables.clear(); // the entries point at the handle
        if (mdb)
            mdb_close(mdb);
    }

    std::string displayName;
    HeaderFields header;
    // The file's bytes, with its pages decrypted. libmdb reads its pages
    // from them, so they live as long as the handle.
    std::string contents;
    PageStream stream;
    MdbHandle *mdb = nullptr;
    std::vector<CatalogEntryPtr> tables;
    std::vector<std::string> tableNames;
    // The definition pages of every table, the system's own included.
    std::vector<unsigned long> allTablePages;
    // Conversion buffers, kept from one read to the next so that re-reading
    // a table costs no fresh allocations.
    std::vector<std::unique_ptr<char[]>> bindBuffers;

    Outcome fail(std::string_view what) const { return Outcome::failure(failureText(displayName, what)); }
    Outcome truncated() const { return fail("the file is truncated or damaged."); }
    Outcome damagedTable(std::string_view tableName) const
    {
        return fail("the file is damaged (table \"" + std::string(tableName) + "\" cannot be read).");
    }
    // Whether the pages a table's usage map keeps its bitmaps on lie in the
    // file: libmdb ends the whole process when one of them cannot be read.
    bool usageMapPagesInFile(const MdbTableDef &tableDef) const;
    // Hands libmdb the page stream in place of its own.
    bool usePageStream();
    // Checks that every page the usage map of the table defined on the
    // given page names lies in the file.
    Outcome checkTablePages(unsigned long definitionPage, std::string_view tableName);
    bool isTableDefinition(unsigned long page) const
    {
        if (page == 0 || std::int64_t(page) >= header.pageCount)
            return false;
        return std::uint8_t(contents[size_t(page) * size_t(header.pageSize)]) == TableDefinitionPageType;
    }
    Outcome readCatalog();
    // Reads the rows of a table, binding the wanted columns (all when
    // empty); onRow gets one value per wanted column. Of the wanted columns,
    // those after the first required ones may be missing: their values are
    // null.
    Outcome readRows(MdbCatalogEntry *entry, std::string_view tableName, std::vector<ColumnInfo> *columns,
                     std::span<const std::string_view> wanted, const std::function<void(RowValues)> &onRow,
                     std::ptrdiff_t required = -1);
    // The bytes of the data-page row a row pointer names, or nothing when it
    // names none.
    std::optional<std::string_view> dataRow(std::uint32_t pointer);
    // Reads the whole of the OLE value whose header libmdb has just bound for
    // the column; false when the file is damaged.
    bool readOleValue(MdbColumn *column, std::string &value);
};

JetFile::JetFile(std::unique_ptr<Private> d) : d(std::move(d)) {}
JetFile::~JetFile() = default;

Outcome JetFile::open(std::string contents, std::string_view password, std::string displayName,
                      std::unique_ptr<JetFile> *file)
{
    HeaderFields header;
    if (Outcome read = readHeaderFields(contents, displayName, &header); !read)
        return read;
    if (!header.acceptsPassword(password))
        return Outcome::failure("Not a valid password.");

    auto d = std::make_unique<Private>();
    d->displayName = std::move(displayName);
    d->header = std::move(header);
    d->contents = std::move(contents);
    if (d->header.databaseKey != 0) {
        // Decrypted here once, and the key cleared in the (masked) header,
        // so that libmdb and the checks below read plain pages.
        cryptPages(d->contents, d->header.pageSize, d->header.databaseKey);
        for (int k = 0; k < 4; ++k)
            d->contents[DatabaseKeyOffset + k] =
                char(std::uint8_t(d->contents[DatabaseKeyOffset + k]) ^ std::uint8_t(d->header.databaseKey >> (8 * k)));
    }
    if (!d->isTableDefinition(CatalogPage)) {
        if (d->header.databaseKey != 0)
            return d->fail("the database is encrypted, which this program cannot read.");
        return d->fail("the file is damaged (its table catalog is missing).");
    }
    d->mdb = mdb_open_buffer(d->contents.data(), d->contents.size(), MDB_NOFLAGS);
    if (!d->mdb || !d->usePageStream())
        return d->fail("the file is damaged (its first page cannot be read).");
    if (Outcome read = d->readCatalog(); !read)
        return read;
    // A file cut short loses pages at its end, which may belong to any
    // table; each one's pages are looked for now, so that the loss shows
    // however the file is used.
    for (const unsigned long page : d->allTablePages) {
        std::string_view name = "MSysObjects";
        for (size_t t = 0; t < d->tables.size(); ++t) {
            if (d->tables[t]->table_pg == page) {
                name = d->tableNames[t];
                break;
            }
        }
        if (Outcome checked = d->checkTablePages(page, name); !checked)
            return checked;
    }
    *file = std::unique_ptr<JetFile>(new JetFile(std::move(d)));
    return {};
}

Outcome JetFile::openFile(const std::string &path, std::string_view password, std::string displayName,
                          std::unique_ptr<JetFile> *file)
{
    std::string contents;
    if (Outcome read = readWholeFile(path, displayName, &contents); !read)
        return read;
    return open(std::move(contents), password, std::move(displayName), file);
}

bool JetFile::Private::usePageStream()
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

bool JetFile::Private::usageMapPagesInFile(const MdbTableDef &tableDef) const
{
    // A map of type 1 lists the pages that hold its bitmaps.
    const unsigned char *map = tableDef.usage_map;
    if (!map || tableDef.map_sz == 0 || map[0] != 1)
        return true;
    for (size_t at = 1; at + 4 <= size_t(tableDef.map_sz); at += 4) {
        if (std::int64_t(get32(reinterpret_cast<const char *>(map + at))) >= header.pageCount)
            return false;
    }
    return true;
}

Outcome JetFile::Private::checkTablePages(unsigned long definitionPage, std::string_view tableName)
{
    if (std::int64_t(definitionPage) >= header.pageCount)
        return truncated();
    if (!isTableDefinition(definitionPage))
        return damagedTable(tableName);
    CatalogEntryPtr entry = newCatalogEntry(mdb, definitionPage);
    std::unique_ptr<MdbTableDef, TableDefDeleter> tableDef(mdb_read_table(entry.get()));
    if (stream.readPastEnd)
        return truncated();
    if (!tableDef || !tableDef->usage_map || tableDef->map_sz == 0)
        return damagedTable(tableName);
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
Outcome JetFile::Private::readCatalog()
{
    CatalogEntryPtr system = newCatalogEntry(mdb, CatalogPage);
    std::snprintf(system->object_name, sizeof system->object_name, "%s", "MSysObjects");

    // The properties are read, unparsed, only so that a file cut short
    // within them is noticed.
    static constexpr std::string_view Wanted[] = {"Id", "Name", "Type", "Flags", "LvProp"};
    bool damaged = false;
    const Outcome status = readRows(system.get(), "MSysObjects", nullptr, Wanted, [&](RowValues values) {
        const std::string_view idText = values[0];
        const std::string_view name = values[1];
        const std::string_view typeText = values[2];
        const std::string_view flagsText = values[3];
        if (idText.empty() || typeText.empty())
            return; // not an object that has a table behind it
        const std::optional<std::int64_t> id = parseInteger(idText);
        const std::optional<std::int64_t> type = parseInteger(typeText);
        const std::optional<std::int64_t> flagsValue = flagsText.empty() ? std::int64_t(0) : parseInteger(flagsText);
        if (!id || !type || !flagsValue || *type < INT32_MIN || *type > INT32_MAX) {
            damaged = true;
            return;
        }
        if ((*type & 0x7F) != MDB_TABLE)
            return;
        const auto definitionPage = static_cast<unsigned long>(*id & 0x00FFFFFF);
        allTablePages.push_back(definitionPage);
        const auto flags = std::uint32_t(*flagsValue);
        constexpr std::uint32_t SystemObjectFlags = 0x80000002;
        if ((flags & SystemObjectFlags) != 0)
            return;
        if (name.empty() || name.size() > MDB_MAX_OBJ_NAME) {
            damaged = true;
            return;
        }
        CatalogEntryPtr entry = newCatalogEntry(mdb, definitionPage);
        entry->flags = int(flags);
        std::memcpy(entry->object_name, name.data(), name.size());
        entry->object_name[name.size()] = '\0';
        tables.push_back(std::move(entry));
        tableNames.emplace_back(name);
    }, 4);
    if (stream.readPastEnd)
        return truncated();
    if (!status)
        return fail("the file is damaged (its table catalog cannot be read).");
    if (damaged)
        return fail("the file is damaged (its table catalog is invalid).");
    return {};
}

Outcome JetFile::Private::readRows(MdbCatalogEntry *entry, std::string_view tableName,
                                   std::vector<ColumnInfo> *columns, std::span<const std::string_view> wanted,
                                   const std::function<void(RowValues)> &onRow, std::ptrdiff_t required)
{
    if (required < 0)
        required = std::ptrdiff_t(wanted.size());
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
    if (!usageMapPagesInFile(*tableDef))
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
            unsigned i = 0;
            while (i < columnCount && !sameName(columnAt(i)->name, wanted[w]))
                ++i;
            if (i < columnCount)
                bound.push_back(i);
            else if (std::ptrdiff_t(w) < required)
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
            columns->push_back({column->name, kindOf(column->col_type)});
        bindBuffers[k][0] = '\0';
        mdb_bind_column(tableDef.get(), int(bound[k]) + 1, bindBuffers[k].get(), &lengths[k]);
    }

    // No honest file holds more values than it has bits: each one takes at
    // least its bit in a row's null mask.
    const std::int64_t maxValues = std::int64_t(contents.size()) * 8;
    std::int64_t values = 0;
    std::vector<std::string_view> row(bound.size() + missing);
    std::vector<std::string> oleValues(bound.size());
    mdb_rewind_table(tableDef.get());
    while (mdb_fetch_row(tableDef.get())) {
        if (stream.readPastEnd)
            return truncated();
        values += std::max<std::int64_t>(1, std::int64_t(columnCount));
        if (values > maxValues)
            return damagedTable(tableName);
        for (size_t k = 0; k < bound.size(); ++k) {
            const int length = lengths[k];
            lengths[k] = 0;
            if (length <= 0) {
                row[k] = std::string_view();
                continue;
            }
            if (size_t(length) >= BindSize - 1)
                return fail("a value in table \"" + std::string(tableName) + "\" is too long to read.");
            if (boundColumns[k]->col_type == MDB_OLE) {
                if (!readOleValue(boundColumns[k], oleValues[k]))
                    return stream.readPastEnd ? truncated() : damagedTable(tableName);
                // Not null even when empty: the value is there.
                row[k] = std::string_view(oleValues[k].c_str(), oleValues[k].size());
            } else {
                row[k] = std::string_view(bindBuffers[k].get(), size_t(length));
            }
        }
        onRow(RowValues(row));
    }
    if (stream.readPastEnd)
        return truncated();
    return {};
}

std::optional<std::string_view> JetFile::Private::dataRow(std::uint32_t pointer)
{
    // A row pointer holds the page number above the row number's byte.
    const std::int64_t page = pointer >> 8;
    const int rowNumber = int(pointer & 0xFF);
    if (page >= header.pageCount)
        stream.readPastEnd = true;
    if (page <= 0 || page >= header.pageCount)
        return std::nullopt;
    const std::string_view pageBytes =
        std::string_view(contents).substr(size_t(page * header.pageSize), size_t(header.pageSize));
    return dataPageRow(pageBytes, header.format, rowNumber);
}

bool JetFile::Private::readOleValue(MdbColumn *column, std::string &value)
{
    // libmdb binds the 12-byte header of an OLE value: its length with two
    // flags in the top bits, then where the value lies when it is not in the
    // row itself.
    constexpr std::int64_t HeaderSize = 12;
    constexpr std::uint32_t InRow = 0x80000000;
    constexpr std::uint32_t OnePiece = 0x40000000;
    const char *bound = static_cast<const char *>(column->bind_ptr);
    const std::uint32_t lengthAndFlags = get32(bound);
    std::uint32_t next = get32(bound + 4);
    value.clear();

    if (lengthAndFlags & InRow) {
        // The value follows the header in the row libmdb has just read.
        const auto page = std::int64_t(mdb->cur_pg);
        const std::int64_t start = std::int64_t(column->cur_value_start) + HeaderSize;
        const std::int64_t end = std::int64_t(column->cur_value_start) + column->cur_value_len;
        if (page <= 0 || page >= header.pageCount || start > end || end > header.pageSize)
            return false;
        value.assign(contents, size_t(page * header.pageSize + start), size_t(end - start));
        return true;
    }
    if (lengthAndFlags & OnePiece) {
        const std::optional<std::string_view> row = dataRow(next);
        if (!row)
            return false;
        value.assign(*row);
        return true;
    }
    if ((lengthAndFlags & 0xFF000000) != 0)
        return false;
    // A chain of pieces, each starting with the pointer to the next. A chain
    // that went round would never end; no value is longer than its stated
    // length or the file.
    const size_t limit = std::min<size_t>(lengthAndFlags, contents.size());
    while (next != 0) {
        const std::optional<std::string_view> row = dataRow(next);
        if (!row || row->size() < 4 || value.size() + row->size() - 4 > limit)
            return false;
        next = get32(row->data());
        value.append(row->substr(4));
    }
    return true;
}

Format JetFile::format() const
{
    return d->header.format;
}

const std::string &JetFile::displayName() const
{
    return d->displayName;
}

const std::vector<std::string> &JetFile::tableNames() const
{
    return d->tableNames;
}

const std::string *JetFile::tableNamed(std::string_view name) const
{
    for (const std::string &stored : d->tableNames) {
        if (sameName(stored, name))
            return &stored;
    }
    return nullptr;
}

Outcome JetFile::scanTable(std::string_view name, std::vector<ColumnInfo> *columns,
                           const std::function<void(RowValues)> &onRow)
{
    for (size_t t = 0; t < d->tables.size(); ++t) {
        if (sameName(d->tableNames[t], name))
            return d->readRows(d->tables[t].get(), d->tableNames[t], columns, {}, onRow);
    }
    return d->fail("there is no table \"" + std::string(name) + "\".");
}

} // namespace jet
