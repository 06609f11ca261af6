/*
 * Turns a list of table definitions into a whole Jet 4 file held in memory, then saves it in one
 * step. writeJet4Database first checks every name, type, length and value, so building can fail
 * only on size limits. DatabaseBuilder keeps one buffer per page; allocatePage reserves a page
 * number and setPage fills it exactly once. The header comes first because its clear bytes yield
 * the key that masks every catalog SID. User tables come next, because the catalog rows and index
 * leaves need their definition page numbers. The global usage map comes last, because it records
 * the final page count.
 */
#include "jet/jet4writer.h"

#include "jet/header.h"
#include "jet/headerlayout.h"
#include "jet/jet4format.h"

#include <QDateTime>
#include <QHash>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

// Writes a Jet 4 database the way the engine lays out a new one: the header
// page, the global usage map, the four Jet system tables with their indexes
// on pages 2 to 13, then each user table (definition, usage maps, long
// values, rows), and last the catalog rows that point at them. The layout
// follows the public descriptions of the format (mdbtools' HACKING notes, the
// readers of mdbtools, mdb-reader and Jackcess, and jackcess-encrypt's notes
// on the header and SID masks).

namespace jet {

namespace {

using namespace jet4;

// Column type codes stored in table definitions.
constexpr quint8 TypeBoolean = 0x01;
constexpr quint8 TypeByte = 0x02;
constexpr quint8 TypeInteger = 0x03;
constexpr quint8 TypeLong = 0x04;
constexpr quint8 TypeDateTime = 0x08;
constexpr quint8 TypeBinary = 0x09;
constexpr quint8 TypeText = 0x0A;
constexpr quint8 TypeOle = 0x0B;
// Binary, Text, OLE and Memo are the variable-length types (isVariable). OLE and Memo can also
// keep their values outside the row (isLongValue).
constexpr quint8 TypeMemo = 0x0C;

// Column flags: fixed length; present on every column the engine creates;
// the two that only the engine's own system tables carry.
constexpr quint8 ColumnFixed = 0x01;
constexpr quint8 ColumnUpdatable = 0x02;
constexpr quint8 ColumnSystem = 0x10;
constexpr quint8 ColumnSystemSid = 0x20;
// Set only on user Text columns, whose values writeUserTable encodes with compression allowed.
// Memo values are encoded without it.
constexpr quint8 ExtCompressedUnicode = 0x01;

// A constant the engine writes into every table and column definition.
constexpr quint32 DefinitionMagic = 1625;
// Another constant at the start of every physical index definition.
constexpr quint32 IndexMagic = 1923;
constexpr quint8 TableTypeUser = 0x4E;
constexpr quint8 TableTypeSystem = 0x53;
// The fixed part of a table definition, up to and including the two usage-map pointers.
// buildTdefPage asserts it comes to exactly 63 bytes.
constexpr int TdefHeaderSize = 63;

// Fixed pages of the system part.
constexpr int GlobalMapPage = 1;
constexpr int ObjectsTdefPage = 2;
constexpr int AcesTdefPage = 3;
constexpr int QueriesTdefPage = 4;
constexpr int RelationshipsTdefPage = 5;
constexpr int SystemMapPage = 6;
constexpr int FirstLeafPage = 7;
// Pages 7 to 13 are the seven catalog index leaves: two for MSysObjects, one each for MSysACEs and
// MSysQueries, and three for MSysRelationships. That makes 14 the first page for user tables.
constexpr int FirstFreePage = 14;

// Every usage-map row the engine writes is 69 bytes: a type byte and a
// start page, then 64 bitmap bytes covering 512 pages.
constexpr int MapBitmapBytes = 64;
// 1 type byte + 4 start-page bytes + 64 bitmap bytes = 69.
constexpr int MapRowSize = 69;
constexpr int InlineMapPages = MapBitmapBytes * 8;
// A reference map is the same size: 1 type byte plus 17 four-byte page numbers makes 69 bytes.
constexpr int ReferenceMapSlots = 17;
// A bitmap page gives all but its 4-byte header to bits: 4092 * 8 = 32,736 pages per bitmap page.
constexpr int BitmapPageBits = (PageSize - 4) * 8;
// Usage-map rows per user table: owned and free-space pages of the table,
// then the same two for every Memo column; the page holds 57 such rows.
constexpr int MaxMemoColumns = (PageSize - DataPageHeaderSize) / (MapRowSize + 2) / 2 - 1;
// The global map on page 1 grows with the file; past this many pages its
// bitmap would no longer fit on the page beside its companion row.
constexpr int MaxPages = 32000;
// A page is worth offering for new rows while at least this much is free.
constexpr int UsefulFreeSpace = 64;

// Long values: inline up to 64 bytes, one long-value row up to 4076 bytes,
// otherwise a chain of 4072-byte pieces behind 4-byte next pointers.
constexpr int MaxInlineLongValue = 64;
// A chained piece's row is a 4-byte next pointer plus 4072 bytes, 4076 in all, the same as the
// largest single row.
constexpr int MaxSingleLongValue = 4076;
constexpr int LongValuePiece = 4072;
// A long value's length fills the low 24 bits of its header word. The top two bits are left for
// LongValueInline and LongValueSingle.
constexpr quint32 MaxLongValueLength = 0xFFFFFF;
constexpr quint32 LongValueInline = 0x80000000u;
constexpr quint32 LongValueSingle = 0x40000000u;
constexpr quint32 LvalOwner = 0x4C41564Cu; // "LVAL"
// The header a row holds for a long value: the length word with its flags, a row pointer (zero
// when inline), then four zero bytes.
constexpr int LongValueHeaderSize = 12;

// Index leaves: a 27-byte header, a 453-byte bitmap marking where entries
// end, then the entries.
constexpr int LeafEntriesOffset = 480;
constexpr int LeafBitmapOffset = 27;
constexpr quint8 IndexUnique = 0x01;
constexpr quint8 IndexIgnoreNulls = 0x02;
constexpr quint8 IndexRequired = 0x08;
constexpr quint8 IndexNewFormat = 0x80;
// Written before each key column's bytes in an index entry, as longKey and the ParentIdName keys
// do.
constexpr quint8 IndexKeyPresent = 0x7F;

constexpr int MaxNameLength = 64;
constexpr int MaxColumns = 255;
// Twenty matches the 20 UTF-16 code units the header's password field holds.
constexpr int MaxPasswordLength = 20;

// Catalog identifiers of the containers and the database object.
constexpr qint32 RootId = 0x0F000000;
constexpr qint32 TablesId = 0x0F000001;
constexpr qint32 DatabasesId = 0x0F000002;
constexpr qint32 RelationshipsId = 0x0F000003;
constexpr qint32 MSysDbId = 0x10000000;
// Written into the Flags column of every system catalog row.
constexpr qint32 SystemObjectFlag = qint32(0x80000000u);
constexpr qint16 ObjectTable = 1;
constexpr qint16 ObjectDatabase = 2;
constexpr qint16 ObjectContainer = 3;

// Security identifiers: the engine, the Admin user, the Users group, the
// creator template and the Admins group of the default workgroup.
const QByteArray SidEngine("\x02\x03", 2);
const QByteArray SidAdmin("\x03\x01", 2);
const QByteArray SidUsers("\x02\x01", 2);
const QByteArray SidCreator("\x02\x04", 2);
const QByteArray SidAdmins = QByteArray::fromHex(
    "01DB879320814FAB38DF561A17236A4B1172CC76E4776CB172DF561A17236A4B11"
    "DF561A17236A4B11DF561A17236A4B11DF561A17236A4B1172CC76E4776CB172DF"
    "561A17236A4B11DF561A17236A4B11DF561A17236A4B11DF561A17236A4B11DF56"
    "1A1723");

// Values of the header page the engine writes and nobody has explained.
const QByteArray HeaderConstants = QByteArray::fromHex("000100000101000002000000030000000400000005000000");
const QByteArray HeaderTrailer = QByteArray::fromHex("5406000034" "2E3000");
constexpr quint16 CodePage = 1252;
constexpr quint32 EngineBuild = 8618;
constexpr quint16 SortGeneral = 1033;
// The constants above start where the mask starts, the trailer where it ends.
constexpr qsizetype HeaderTrailerOffset = headerlayout::MaskStart + headerlayout::Jet4MaskLength;

// A column as it goes into a table definition: type, flags, extFlags and length are written into
// its descriptor as they stand.
struct Column
{
    QString name;
    quint8 type = TypeLong;
    quint8 flags = ColumnFixed | ColumnUpdatable;
    quint8 extFlags = 0;
    quint16 length = 4;
    // Assigned by makeLayout.
    int number = 0;
    // The number of variable columns before this one, which is this column's own slot when it is
    // variable.
    int varIndex = 0;
    // Counted from the end of the row's 2-byte column count; encodeRow adds those 2 bytes.
    int fixedOffset = 0;
};

bool isVariable(quint8 type)
{
    return type == TypeBinary || type == TypeText || type == TypeOle || type == TypeMemo;
}

bool isLongValue(quint8 type)
{
    return type == TypeOle || type == TypeMemo;
}

int fixedSize(quint8 type)
{
    switch (type) {
    case TypeByte: return 1;
    case TypeInteger: return 2;
    case TypeLong: return 4;
    case TypeDateTime: return 8;
    default: return 0; // Booleans live in the null mask; variable columns elsewhere.
    }
}

struct Layout
{
    QList<Column> columns; // by column number
    int fixedAreaSize = 0;
    int variableCount = 0;
};

// Example: Long, Text, Long gives numbers 0, 1, 2, fixed offsets 0 and 4, a fixed area of 8 bytes,
// varIndex values 0, 0, 1 and one variable column. A Boolean takes no fixed bytes and keeps offset
// 0.
Layout makeLayout(QList<Column> columns)
{
    Layout layout;
    for (int i = 0; i < columns.size(); ++i) {
        Column &column = columns[i];
        column.number = i;
        column.varIndex = layout.variableCount;
        if (isVariable(column.type)) {
            ++layout.variableCount;
        } else if (column.type != TypeBoolean) { // Booleans live in the null mask, at offset 0
            column.fixedOffset = layout.fixedAreaSize;
            layout.fixedAreaSize += fixedSize(column.type);
        }
    }
    layout.columns = std::move(columns);
    return layout;
}

// One column's value in a row: absent (NULL), or its fixed bytes, or its
// variable bytes. A Boolean is its presence.
struct Cell
{
    bool present = false;
    QByteArray bytes;
};

Cell cellOf(QByteArray bytes)
{
    return Cell{true, std::move(bytes)};
}

Cell longCell(qint32 value)
{
    QByteArray bytes;
    append32(bytes, quint32(value));
    return cellOf(bytes);
}

Cell integerCell(qint16 value)
{
    QByteArray bytes;
    append16(bytes, quint16(value));
    return cellOf(bytes);
}

Cell dateCell(double value)
{
    QByteArray bytes;
    appendDouble(bytes, value);
    return cellOf(bytes);
}

// Counts the same bytes encodeRow writes: 2 for the column count, the fixed area, the variable
// data and one null-mask bit per column rounded up. When there are variable columns it adds the
// end offset, one offset per variable column and the variable count. Example: a Long and a 10-byte
// Text give 2 + 4 + 10 + 1 + 2 + 2 + 2 = 23.
qsizetype rowSize(const Layout &layout, qsizetype variableBytes)
{
    qsizetype size = 2 + layout.fixedAreaSize + variableBytes + (layout.columns.size() + 7) / 8;
    if (layout.variableCount > 0)
        size += 2 + 2 * layout.variableCount + 2;
    return size;
}

QByteArray encodeRow(const Layout &layout, const QList<Cell> &cells)
{
    Q_ASSERT(cells.size() == layout.columns.size());
    QByteArray row;
    append16(row, quint16(layout.columns.size()));
    // The fixed area starts zeroed, so a NULL fixed column leaves zeros under a clear null bit.
    row.append(QByteArray(layout.fixedAreaSize, '\0'));

    std::vector<const Column *> variables(size_t(layout.variableCount), nullptr);
    QByteArray nullMask((layout.columns.size() + 7) / 8, '\0');
    for (const Column &column : layout.columns) {
        const Cell &cell = cells.at(column.number);
        if (cell.present)
            nullMask[column.number / 8] = char(quint8(nullMask[column.number / 8]) | (1u << (column.number % 8)));
        if (isVariable(column.type)) {
            // Variable columns are collected by varIndex, so their data goes into the row in that
            // order, whatever the position of fixed columns between them.
            variables[size_t(column.varIndex)] = &column;
        } else if (cell.present && column.type != TypeBoolean) {
            Q_ASSERT(cell.bytes.size() == fixedSize(column.type));
            std::memcpy(row.data() + 2 + column.fixedOffset, cell.bytes.constData(), size_t(cell.bytes.size()));
        }
    }

    if (layout.variableCount > 0) {
        // Readers walk back from the end of the row: null mask, the variable
        // count, the offsets (last variable column first), the end offset.
        QList<quint16> offsets;
        for (const Column *column : variables) {
            // Each offset is taken from the row's start before the data is appended. A NULL column
            // therefore gets the same offset as the next one, which makes its length zero.
            offsets.append(quint16(row.size()));
            const Cell &cell = cells.at(column->number);
            if (cell.present)
                row.append(cell.bytes);
        }
        // The end offset, where the last variable column's data stops; readers use it to get that
        // column's length.
        append16(row, quint16(row.size()));
        for (auto it = offsets.crbegin(); it != offsets.crend(); ++it)
            append16(row, *it);
        append16(row, quint16(layout.variableCount));
    }
    row.append(nullMask);
    return row;
}

// Where an encoded row ended up.
struct RowLocation
{
    int page = 0;
    int row = 0;
};

// keyColumns hold column numbers; buildTdefPage writes ten slots. mapPointer is a row pointer into
// a usage-map page. distinctKeys goes into the definition's 12-byte per-index header.
struct IndexDefinition
{
    QString name;
    QList<int> keyColumns;
    quint8 flags = 0;
    quint8 logicalType = 0; // 1: primary key
    int leafPage = 0;
    quint32 mapPointer = 0;
    quint32 distinctKeys = 0;
};

// A long-value column's number with row pointers to its owned-pages and free-space usage maps.
struct LongValueMaps
{
    int column = 0;
    quint32 owned = 0;
    quint32 free = 0;
};

// Everything buildTdefPage needs for one definition page. ownedMap and freeMap are row pointers to
// usage-map rows.
struct TableDefinitionPage
{
    quint8 tableType = TableTypeUser;
    quint32 rowCount = 0;
    Layout layout;
    bool listsDescriptorsByName = false; // the engine's own tables do
    QList<IndexDefinition> indexes;
    quint32 ownedMap = 0;
    quint32 freeMap = 0;
    QList<LongValueMaps> longValueMaps; // by column number
};

// The prefix is the length in bytes, not characters: "Id" gives 04 00 followed by 49 00 64 00.
void appendName(QByteArray &bytes, const QString &name)
{
    append16(bytes, quint16(2 * name.size()));
    for (const QChar c : name)
        append16(bytes, c.unicode());
}

// Builds the definition as a growing array, writes the free space at offset 2 and the total length
// at offset 8 once they are known, then pads the page to 4096 bytes. The sections come in a fixed
// order: the header, 12 bytes per index, a 25-byte descriptor per column, the column names, 52
// bytes per physical index, 28 bytes per logical index, the index names, and finally the
// long-value map entries ended by FFFF.
Result<QByteArray> buildTdefPage(const TableDefinitionPage &table)
{
    const Layout &layout = table.layout;
    QList<const Column *> descriptors;
    for (const Column &column : layout.columns)
        descriptors.append(&column);
    // Sorting changes only the order in which descriptors and names are listed. Each descriptor
    // keeps its column number, so rows are still encoded in column-number order.
    if (table.listsDescriptorsByName) {
        std::sort(descriptors.begin(), descriptors.end(), [](const Column *a, const Column *b) {
            return a->name.compare(b->name, Qt::CaseInsensitive) < 0;
        });
    }
    const bool isSystem = table.tableType == TableTypeSystem;

    QByteArray tdef;
    append8(tdef, 0x02);
    append8(tdef, 0x01);
    append16(tdef, 0);                 // free space, set below
    append32(tdef, 0);                 // no continuation page
    append32(tdef, 0);                 // definition length, set below
    append32(tdef, DefinitionMagic);
    append32(tdef, table.rowCount);
    append32(tdef, 0);                 // last AutoNumber value
    append8(tdef, 0x01);               // the engine sets it on every table
    tdef.append(QByteArray(15, '\0'));
    append8(tdef, table.tableType);
    append16(tdef, quint16(layout.columns.size()));
    append16(tdef, quint16(layout.variableCount));
    append16(tdef, quint16(layout.columns.size()));
    append32(tdef, quint32(table.indexes.size())); // logical indexes
    append32(tdef, quint32(table.indexes.size())); // physical indexes
    append32(tdef, table.ownedMap);
    append32(tdef, table.freeMap);
    Q_ASSERT(tdef.size() == TdefHeaderSize);

    for (const IndexDefinition &index : table.indexes) {
        append32(tdef, 0);
        append32(tdef, index.distinctKeys);
        append32(tdef, 0);
    }
    for (const Column *column : std::as_const(descriptors)) {
        append8(tdef, column->type);
        append32(tdef, DefinitionMagic);
        append16(tdef, quint16(column->number));
        append16(tdef, quint16(column->varIndex));
        // System tables write 0 here; user tables write the column number again.
        append16(tdef, quint16(isSystem ? 0 : column->number));
        append16(tdef, SortGeneral);
        append8(tdef, 0);
        append8(tdef, 0); // sort order version: General Legacy
        append8(tdef, column->flags);
        append8(tdef, column->extFlags);
        append32(tdef, 0);
        // Variable columns carry no fixed offset.
        append16(tdef, quint16(isVariable(column->type) ? 0 : column->fixedOffset));
        append16(tdef, column->length);
    }
    for (const Column *column : std::as_const(descriptors))
        appendName(tdef, column->name);

    for (const IndexDefinition &index : table.indexes) {
        append32(tdef, IndexMagic);
        // Ten key-column slots. Unused slots are FFFF with a zero order byte.
        for (int slot = 0; slot < 10; ++slot) {
            if (slot < index.keyColumns.size()) {
                append16(tdef, quint16(index.keyColumns.at(slot)));
                append8(tdef, 0x01); // ascending
            } else {
                append16(tdef, 0xFFFF);
                append8(tdef, 0x00);
            }
        }
        append32(tdef, index.mapPointer);
        append32(tdef, quint32(index.leafPage));
        append32(tdef, 0);
        append8(tdef, index.flags);
        tdef.append(QByteArray(5, '\0'));
    }
    // Logical indexes are listed by name, each naming the physical index
    // of the same number.
    QList<int> logicalOrder;
    for (int i = 0; i < table.indexes.size(); ++i)
        logicalOrder.append(i);
    std::sort(logicalOrder.begin(), logicalOrder.end(), [&](int a, int b) {
        return table.indexes.at(a).name.compare(table.indexes.at(b).name, Qt::CaseInsensitive) < 0;
    });
    for (const int i : std::as_const(logicalOrder)) {
        append32(tdef, DefinitionMagic);
        append32(tdef, quint32(i));
        append32(tdef, quint32(i));
        append8(tdef, 0);          // no related table
        append32(tdef, 0xFFFFFFFFu);
        append32(tdef, 0);
        append8(tdef, 0x04);       // cascade bytes as the engine writes them
        append8(tdef, 0x04);
        append8(tdef, table.indexes.at(i).logicalType);
        append32(tdef, 0);
    }
    for (const int i : std::as_const(logicalOrder))
        appendName(tdef, table.indexes.at(i).name);

    // Long-value map entries follow the descriptor order, one for each column that has maps.
    // Columns without maps get no entry.
    for (const Column *column : std::as_const(descriptors)) {
        for (const LongValueMaps &maps : table.longValueMaps) {
            if (maps.column == column->number) {
                append16(tdef, quint16(maps.column));
                append32(tdef, maps.owned);
                append32(tdef, maps.free);
            }
        }
    }
    append16(tdef, 0xFFFF);

    // Tested after the FFFF end marker, so a definition of exactly 4096 bytes still fits.
    if (tdef.size() > PageSize)
        return binary::Error(QStringLiteral("the definition of the table is too long for one page "
                                            "(fewer or shorter column names needed)"));
    // The free space is counted after the first 8 bytes. For example, a 1000-byte definition
    // leaves 4096 - 8 - 1000 = 3088.
    put16(tdef, 2, quint16(PageSize - 8 - tdef.size()));
    put32(tdef, 8, quint32(tdef.size()));
    tdef.append(QByteArray(PageSize - tdef.size(), '\0'));
    return tdef;
}

// A system-table column: variable columns are not fixed and get length 510, or 0 for long values.
// Fixed columns get their byte size, and Booleans get length 1.
Column systemColumn(const char *name, quint8 type)
{
    Column column;
    column.name = QString::fromLatin1(name);
    column.type = type;
    if (isVariable(column.type)) {
        column.flags = ColumnSystem | ColumnUpdatable;
        column.length = isLongValue(type) ? 0 : 510;
    } else {
        column.flags = ColumnSystem | ColumnUpdatable | ColumnFixed;
        column.length = type == TypeBoolean ? 1 : quint16(fixedSize(type));
    }
    return column;
}

Column sidColumn(const char *name)
{
    Column column = systemColumn(name, TypeBinary);
    column.flags |= ColumnSystemSid;
    return column;
}

// The order here sets the column numbers that writeCatalog's cells, the index key lists and the
// long-value map list in writeSystemDefinitions refer to.
Layout objectsLayout()
{
    return makeLayout({systemColumn("Id", TypeLong), systemColumn("ParentId", TypeLong),
                       systemColumn("Name", TypeText), systemColumn("Type", TypeInteger),
                       systemColumn("DateCreate", TypeDateTime), systemColumn("DateUpdate", TypeDateTime),
                       sidColumn("Owner"), systemColumn("Flags", TypeLong),
                       systemColumn("Database", TypeMemo), systemColumn("Connect", TypeMemo),
                       systemColumn("ForeignName", TypeText), systemColumn("RmtInfoShort", TypeBinary),
                       systemColumn("RmtInfoLong", TypeOle), systemColumn("Lv", TypeOle),
                       systemColumn("LvProp", TypeOle), systemColumn("LvModule", TypeOle),
                       systemColumn("LvExtra", TypeOle)});
}

Layout acesLayout()
{
    return makeLayout({systemColumn("ObjectId", TypeLong), sidColumn("SID"), systemColumn("ACM", TypeLong),
                       systemColumn("FInheritable", TypeBoolean)});
}

Layout queriesLayout()
{
    return makeLayout({systemColumn("ObjectId", TypeLong), systemColumn("Attribute", TypeByte),
                       systemColumn("Order", TypeBinary), systemColumn("Name1", TypeText),
                       systemColumn("Name2", TypeText), systemColumn("Expression", TypeMemo),
                       systemColumn("Flag", TypeInteger), systemColumn("LvExtra", TypeLong)});
}

Layout relationshipsLayout()
{
    return makeLayout({systemColumn("szRelationship", TypeText), systemColumn("grbit", TypeLong),
                       systemColumn("ccolumn", TypeLong), systemColumn("icolumn", TypeLong),
                       systemColumn("szObject", TypeText), systemColumn("szColumn", TypeText),
                       systemColumn("szReferencedObject", TypeText),
                       systemColumn("szReferencedColumn", TypeText)});
}

// Rows of page 6, where the usage maps of the system tables live.
enum SystemMapRow {
    // writeSystemDefinitions adds the rows of page 6 in this order to an empty page, so each row's
    // number equals its value here. Rows 29 and 30 are the second and third relationship index
    // maps.
    kObjectsOwnedRow = 0,
    kObjectsFreeRow = 1,
    kObjectsFirstLongValueRow = 2, // Database, Connect, RmtInfoLong, Lv, LvProp, LvModule, LvExtra
    kParentIdNameMapRow = 16,
    kIdMapRow = 17,
    kAcesOwnedRow = 18,
    kAcesFreeRow = 19,
    kAcesIndexMapRow = 20,
    kQueriesOwnedRow = 21,
    kQueriesFreeRow = 22,
    kExpressionOwnedRow = 23,
    kExpressionFreeRow = 24,
    kQueriesIndexMapRow = 25,
    kRelationshipsOwnedRow = 26,
    kRelationshipsFreeRow = 27,
    kRelationshipsFirstIndexMapRow = 28,
    kSystemMapRowCount = 31,
};

// One MSysObjects row. For a table, id is its definition page number. owner is an unmasked SID,
// masked only when the row is written.
struct CatalogObject
{
    qint32 id = 0;
    qint32 parentId = 0;
    QString name;
    qint16 type = ObjectTable;
    qint32 flags = 0;
    QByteArray owner;
};

// One MSysACEs row. rights goes into the ACM column, and inheritable becomes the Boolean's
// presence bit.
struct AccessControlEntry
{
    qint32 objectId = 0;
    QByteArray sid;
    qint32 rights = 0;
    bool inheritable = false;
};

// A Memo column's long-value pages while rows are being written.
struct LongValueColumn
{
    // Every page made for the column, in order of creation, used for its owned-pages map.
    // currentPage stays -1 until the first single value or last chain piece needs a page.
    QList<int> pages;
    int currentPage = -1;
};

// When the file is made: now, or the moment SOURCE_DATE_EPOCH names (seconds
// since 1970, UTC) when a reproducible build sets it, so that the same sources
// make the same file byte for byte. The creation date masks the header.
QDateTime creationTime()
{
    bool isNumber = false;
    const qint64 seconds = qEnvironmentVariable("SOURCE_DATE_EPOCH").toLongLong(&isNumber);
    // A missing, non-numeric or negative value falls back to the current local time. oleDate then
    // uses that local wall-clock date and time.
    if (isNumber && seconds >= 0)
        return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    return QDateTime::currentDateTime();
}

QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Holds the pages of one file while it is built. build runs once per builder: it reserves pages 0
// to 13 in the empty vector and then calls the other steps in a fixed order.
class DatabaseBuilder
{
public:
    DatabaseBuilder(const QString &password, double creationDate)
        : m_password(password), m_creationDate(creationDate)
    {
    }

    Result<QByteArray> build(const QList<TableDefinition> &tables);

private:
    Result<int> allocatePage();
    void setPage(int number, QByteArray page);
    // The reference points into a vector that allocatePage can grow, so it must not be kept across
    // an allocation.
    QByteArray &page(int number) { return m_pages[size_t(number)]; }

    void buildHeader();
    // Each SID goes into the catalog XORed with the SID key. The stored bytes therefore depend on
    // the password and the creation date folded into that key.
    QByteArray maskedSid(const QByteArray &sid) const { return rc4Xor(m_sidKey, sid); }
    Status writeUserTable(const TableDefinition &table);
    Result<QByteArray> storeLongValue(LongValueColumn &column, const QByteArray &value);
    Result<RowLocation> placeLongValueRow(LongValueColumn &column, const QByteArray &row);
    Result<QByteArray> usageMapRow(const QList<int> &pages);
    QList<int> withRoom(int page) const;
    Result<QList<RowLocation>> placeRows(quint32 owner, const QList<QByteArray> &rows, QList<int> *pages);
    Status writeCatalog();
    Status writeIndexLeaf(int leafPage, int tdefPage, QList<QByteArray> entries);
    Status writeSystemDefinitions(const QList<int> &objectPages, const QList<int> &acePages, quint32 objectRows,
                                  quint32 aceRows, quint32 aceKeys);
    void writeGlobalMap();

    QString m_password;
    double m_creationDate = 0;
    // Set by buildHeader before any catalog row is encoded.
    Rc4Key m_sidKey{};
    // Indexed by page number. An empty array marks a page that is reserved but not yet filled.
    std::vector<QByteArray> m_pages;
    // Catalog rows for the user tables, collected by writeUserTable and written by writeCatalog.
    QList<CatalogObject> m_userObjects;
};

Result<int> DatabaseBuilder::allocatePage()
{
    // Counts every reserved page: table data, long values, usage-map bitmap pages and catalog
    // pages. With 32,000 pages the message reports 32,000 * 4096 bytes = 125 MiB.
    if (m_pages.size() >= size_t(MaxPages))
        return binary::Error(QStringLiteral("the data would make the database larger than %1 pages (%2 MiB)")
                                 .arg(MaxPages)
                                 .arg(qint64(MaxPages) * PageSize / (1024 * 1024)));
    m_pages.emplace_back();
    return int(m_pages.size() - 1);
}

void DatabaseBuilder::setPage(int number, QByteArray page)
{
    Q_ASSERT(page.size() == PageSize);
    // Each page is filled exactly once; a second fill would replace rows that pointers already
    // name.
    Q_ASSERT(m_pages[size_t(number)].isEmpty());
    m_pages[size_t(number)] = std::move(page);
}

void DatabaseBuilder::buildHeader()
{
    using namespace headerlayout;
    QByteArray header(PageSize, '\0');
    const auto place = [&header](qsizetype offset, QByteArrayView bytes) {
        std::memcpy(header.data() + offset, bytes.data(), size_t(bytes.size()));
    };
    place(0, QByteArrayView(Signature));
    place(EngineNameOffset, QByteArrayView(JetEngineName, sizeof JetEngineName));
    header[VersionOffset] = char(VersionJet4);
    place(MaskStart, HeaderConstants);
    put16(header, CodePageOffset, CodePage);
    put32(header, DatabaseKeyOffset, 0); // pages are not encrypted
    // This field is already XORed with the creation mask. sidKey removes that mask again to read
    // the clear password.
    place(PasswordOffset, maskedPasswordField(m_password, m_creationDate));
    put32(header, EngineBuildOffset, EngineBuild);
    put16(header, SortOrderOffset, SortGeneral);
    QByteArray date;
    appendDouble(date, m_creationDate);
    place(CreationDateOffset, date);
    place(HeaderTrailerOffset, HeaderTrailer);
    // Fills the page's last 512 bytes, 0xE00 to 0xFFF, with the byte pair 00 01.
    for (int offset = 0xE00; offset < 0x1000; offset += 2) {
        header[offset] = 0x00;
        header[offset + 1] = 0x01;
    }

    // The SID key is folded out of the clear header, password included.
    m_sidKey = sidKey(header);
    // The key must be taken before this call, which replaces the region with its masked form.
    // Otherwise sidKey would fold masked bytes.
    maskHeaderRegion(header, Format::Jet4);
    setPage(0, header);
}

Result<QByteArray> DatabaseBuilder::build(const QList<TableDefinition> &tables)
{
    // Reserving pages 0 to 13 first makes user tables start at page 14. These pages are filled
    // later: the header now, the system pages by writeCatalog and writeGlobalMap.
    for (int i = 0; i < FirstFreePage; ++i)
        RETURN_IF_ERROR(allocatePage());
    buildHeader();
    for (const TableDefinition &table : tables)
        RETURN_IF_ERROR(writeUserTable(table));
    // The catalog comes after all tables: its rows name each table's definition page and are
    // placed after the last table's pages.
    RETURN_IF_ERROR(writeCatalog());
    // Last, because page 1 records how many pages the file has.
    writeGlobalMap();

    QByteArray file;
    file.reserve(qsizetype(m_pages.size()) * PageSize);
    for (const QByteArray &page : m_pages) {
        // Every reserved page must have been filled by now.
        Q_ASSERT(page.size() == PageSize);
        file.append(page);
    }
    return file;
}

QList<int> DatabaseBuilder::withRoom(int pageNumber) const
{
    // Offers only the given page, and only while it has at least 64 free bytes. A page number of
    // -1 gives an empty list.
    if (pageNumber >= 0 && dataPageFreeSpace(m_pages[size_t(pageNumber)]) >= UsefulFreeSpace)
        return {pageNumber};
    return {};
}

Result<QByteArray> DatabaseBuilder::usageMapRow(const QList<int> &pages)
{
    if (pages.isEmpty())
        return inlineUsageMap(0, MapBitmapBytes, {});
    const auto [low, high] = std::minmax_element(pages.cbegin(), pages.cend());
    // Example: pages {20, 300} fit the window from 0. Pages {600, 700} start at 600 and fit. Pages
    // {14, 900} start at 8 with a span of 892, too wide, so they get a reference map. Rounding the
    // start down to a multiple of 8 keeps page bits byte-aligned.
    const int start = *high < InlineMapPages ? 0 : (*low / 8) * 8;
    if (*high - start < InlineMapPages)
        return inlineUsageMap(quint32(start), MapBitmapBytes, pages);

    // The pages spread over more than one window: a reference map whose
    // bitmap pages each cover 32,736 pages. The file never grows past the
    // first such page, but the loop keeps the format's general rule.
    QByteArray map;
    append8(map, 0x01);
    std::map<int, QByteArray> bitmaps;
    for (const int p : pages) {
        // The slot is the page number divided by 32,736. Below MaxPages that is always slot 0.
        QByteArray &bitmap = bitmaps[p / BitmapPageBits];
        if (bitmap.isEmpty())
            bitmap = QByteArray(PageSize - 4, '\0');
        const int bit = p % BitmapPageBits;
        bitmap[bit / 8] = char(quint8(bitmap[bit / 8]) | (1u << (bit % 8)));
    }
    std::array<quint32, ReferenceMapSlots> slots{};
    for (const auto &[slot, bitmap] : bitmaps) {
        Q_ASSERT(slot < ReferenceMapSlots);
        // Bitmap pages are reserved here, so building a map can itself hit MaxPages and adds pages
        // the global map will count.
        TRY_ASSIGN(const int number, allocatePage());
        QByteArray bitmapPage(4, '\0');
        // A bitmap page starts with 05 01 and two zero bytes, followed by 4092 bitmap bytes.
        bitmapPage[0] = 0x05;
        bitmapPage[1] = 0x01;
        bitmapPage.append(bitmap);
        setPage(number, bitmapPage);
        slots[size_t(slot)] = quint32(number);
    }
    // Slots without a bitmap page stay 0.
    for (const quint32 slot : slots)
        append32(map, slot);
    return map;
}

Result<RowLocation> DatabaseBuilder::placeLongValueRow(LongValueColumn &column, const QByteArray &row)
{
    // Values keep sharing the column's current page until one no longer fits. A fresh page owned
    // by LvalOwner then takes over, and the old page is left with whatever room it has.
    if (column.currentPage < 0 || !dataPageFits(page(column.currentPage), row.size())) {
        TRY_ASSIGN(column.currentPage, allocatePage());
        setPage(column.currentPage, newDataPage(LvalOwner));
        column.pages.append(column.currentPage);
    }
    return RowLocation{column.currentPage, addRowToDataPage(page(column.currentPage), row)};
}

// Stores a long value too big for its row and returns the 12-byte header the
// row carries instead.
Result<QByteArray> DatabaseBuilder::storeLongValue(LongValueColumn &column, const QByteArray &value)
{
    const auto length = quint32(value.size());
    QByteArray header;
    if (value.size() <= MaxSingleLongValue) {
        TRY_ASSIGN(const RowLocation at, placeLongValueRow(column, value));
        // A single row: the length word has LongValueSingle set, and the pointer names the row
        // holding the whole value.
        append32(header, LongValueSingle | length);
        append32(header, rowPointer(at.page, at.row));
        append32(header, 0);
        return header;
    }

    // A chain: every full piece takes a page of its own (it leaves only four
    // bytes free); the last, shorter piece goes where the column's short
    // values go. The full pieces' pages are known before their rows are
    // written, so each piece can point at the next.
    const int pieceCount = int((value.size() + LongValuePiece - 1) / LongValuePiece);
    // Example: 10,000 bytes give (10000 + 4071) / 4072 = 3 pieces. Two full pages are reserved,
    // and the last 10000 - 8144 = 1856 bytes, behind a zero next pointer, go on the column's
    // current page. Piece 0 points at row 0 of the second full page, and piece 1 points at the
    // last piece.
    QList<int> fullPages;
    for (int i = 0; i < pieceCount - 1; ++i) {
        TRY_ASSIGN(const int number, allocatePage());
        setPage(number, newDataPage(LvalOwner));
        column.pages.append(number);
        fullPages.append(number);
    }
    const qsizetype lastOffset = qsizetype(pieceCount - 1) * LongValuePiece;
    QByteArray lastPiece;
    // A zero next pointer ends the chain.
    append32(lastPiece, 0);
    lastPiece.append(value.mid(lastOffset));
    TRY_ASSIGN(const RowLocation last, placeLongValueRow(column, lastPiece));
    for (int i = 0; i < pieceCount - 1; ++i) {
        QByteArray piece;
        append32(piece, i + 1 < pieceCount - 1 ? rowPointer(fullPages.at(i + 1), 0)
                                               : rowPointer(last.page, last.row));
        piece.append(value.mid(qsizetype(i) * LongValuePiece, LongValuePiece));
        // Each full page is fresh, so its piece lands at row 0, which the pointers written above
        // assume.
        addRowToDataPage(page(fullPages.at(i)), piece);
    }
    // A chained value's length word carries no flag bits.
    append32(header, length);
    append32(header, pieceCount > 1 ? rowPointer(fullPages.first(), 0) : rowPointer(last.page, last.row));
    append32(header, 0);
    return header;
}

Result<QList<RowLocation>> DatabaseBuilder::placeRows(quint32 owner, const QList<QByteArray> &rows,
                                                      QList<int> *pages)
{
    QList<RowLocation> locations;
    // Every call starts on a fresh page, so rows of different tables never share a data page.
    int current = -1;
    for (const QByteArray &row : rows) {
        if (current < 0 || !dataPageFits(page(current), row.size())) {
            TRY_ASSIGN(current, allocatePage());
            setPage(current, newDataPage(owner));
            // Records the new page for the owner's usage map.
            pages->append(current);
        }
        locations.append({current, addRowToDataPage(page(current), row)});
    }
    return locations;
}

Layout userLayout(const TableDefinition &table)
{
    QList<Column> columns;
    for (const ColumnDefinition &definition : table.columns) {
        Column column;
        column.name = definition.name;
        switch (definition.type) {
        case ColumnType::LongInteger:
            column.type = TypeLong;
            column.flags = ColumnFixed | ColumnUpdatable;
            column.length = 4;
            break;
        case ColumnType::Text:
            column.type = TypeText;
            column.flags = ColumnUpdatable;
            column.extFlags = ExtCompressedUnicode;
            // The length is in bytes, two per character, so a 255-character column has length 510.
            column.length = quint16(2 * definition.textLength);
            break;
        case ColumnType::Memo:
            column.type = TypeMemo;
            column.flags = ColumnUpdatable;
            column.length = 0;
            break;
        case ColumnType::Binary:
            column.type = TypeBinary;
            column.flags = ColumnUpdatable;
            // A Binary column's length is in bytes.
            column.length = quint16(definition.textLength);
            break;
        case ColumnType::Ole:
            column.type = TypeOle;
            column.flags = ColumnUpdatable;
            column.length = 0;
            break;
        }
        columns.append(column);
    }
    // Columns keep the definition's order, so value i of a row belongs to column number i.
    return makeLayout(columns);
}

Status DatabaseBuilder::writeUserTable(const TableDefinition &table)
{
    // The definition and map pages are reserved before anything else of the table, so they come
    // before its long-value and data pages. Both are filled at the end, once every pointer is
    // known.
    TRY_ASSIGN(const int tdefPage, allocatePage());
    TRY_ASSIGN(const int mapPage, allocatePage());
    const Layout layout = userLayout(table);
    QHash<int, LongValueColumn> longValues;

    QList<QByteArray> encodedRows;
    encodedRows.reserve(table.rows.size());
    for (int r = 0; r < table.rows.size(); ++r) {
        const QVariantList &values = table.rows.at(r);
        QList<Cell> cells(layout.columns.size());
        // Memo bytes by column, decided inline or long once the rest of the
        // row is known, so that the row stays within the engine's limit.
        std::map<int, QByteArray> memos;
        qsizetype variableBytes = 0;
        for (const Column &column : layout.columns) {
            const QVariant &value = values.at(column.number);
            // A NULL leaves the cell absent: a clear null-mask bit and no bytes.
            if (value.isNull())
                continue;
            switch (column.type) {
            case TypeLong:
                // checkValue has kept the number within the Long Integer range, so the narrowing
                // loses nothing.
                cells[column.number] = longCell(qint32(value.toLongLong()));
                break;
            case TypeText:
                // Validated beforehand: every value can be encoded.
                cells[column.number] = cellOf(encodeText(value.toString(), true).value_or(QByteArray()));
                variableBytes += cells[column.number].bytes.size();
                break;
            case TypeMemo:
                memos[column.number] = encodeText(value.toString(), false).value_or(QByteArray());
                cells[column.number].present = true;
                // At first a long value counts only its 12-byte header, the least it can take in
                // the row.
                variableBytes += LongValueHeaderSize;
                break;
            case TypeBinary:
                cells[column.number] = cellOf(value.toByteArray());
                variableBytes += cells[column.number].bytes.size();
                break;
            case TypeOle:
                memos[column.number] = value.toByteArray();
                cells[column.number].present = true;
                variableBytes += LongValueHeaderSize;
                break;
            }
        }
        // Long values are tried inline in column-number order. One that fits takes room a later
        // one might otherwise have used.
        for (auto &[number, bytes] : memos) {
            const qsizetype grown = rowSize(layout, variableBytes + bytes.size());
            // Example: a row with a Long and a 50-byte Memo is 2 + 4 + 12 + 1 + 6 = 25 bytes with
            // the header alone. Inline it grows by 50 to 75 bytes, within 4060, so the value is
            // stored inline.
            if (bytes.size() <= MaxInlineLongValue && grown <= MaxRowSize) {
                QByteArray inlineValue;
                append32(inlineValue, LongValueInline | quint32(bytes.size()));
                append32(inlineValue, 0);
                append32(inlineValue, 0);
                inlineValue.append(bytes);
                cells[number].bytes = inlineValue;
                variableBytes += bytes.size();
            }
        }
        // This check comes before any long value of the row is stored, so a row that is too large
        // fails before reserving long-value pages.
        if (rowSize(layout, variableBytes) > MaxRowSize) {
            return binary::Error(QStringLiteral("table %1, row %2: the values need %3 bytes, more than the %4 "
                                                "a row can hold")
                                     .arg(quoted(table.name))
                                     .arg(r + 1)
                                     .arg(rowSize(layout, variableBytes))
                                     .arg(MaxRowSize));
        }
        for (auto &[number, bytes] : memos) {
            // Empty bytes mean the value was not put inline. An inline value always has at least
            // its 12-byte header, even when the value itself is empty.
            if (cells[number].bytes.isEmpty()) {
                TRY_ASSIGN(cells[number].bytes, storeLongValue(longValues[number], bytes));
            }
        }
        encodedRows.append(encodeRow(layout, cells));
    }

    // Data pages come after the table's long-value pages so that they ascend
    // in row order, which is the order readers return rows in.
    QList<int> dataPages;
    RETURN_IF_ERROR(placeRows(quint32(tdefPage), encodedRows, &dataPages));

    // Row 0 is the owned-pages map and row 1 the free-space map. Then come two rows per long-value
    // column in column order, which the pointers set below rely on.
    QByteArray mapPageBytes = newDataPage(0);
    TRY_ASSIGN(const QByteArray ownedMap, usageMapRow(dataPages));
    addRowToDataPage(mapPageBytes, ownedMap);
    // Only the last data page can be offered for new rows. An empty table has no data pages, so
    // both of its maps are empty.
    TRY_ASSIGN(const QByteArray freeMap, usageMapRow(withRoom(dataPages.isEmpty() ? -1 : dataPages.last())));
    addRowToDataPage(mapPageBytes, freeMap);
    TableDefinitionPage definition;
    for (const Column &column : layout.columns) {
        if (!isLongValue(column.type))
            continue;
        // A column that never needed a page gets the default entry, with no pages and currentPage
        // -1, so both its maps come out empty.
        const LongValueColumn &lv = longValues.value(column.number);
        LongValueMaps maps;
        maps.column = column.number;
        TRY_ASSIGN(const QByteArray lvOwnedMap, usageMapRow(lv.pages));
        maps.owned = rowPointer(mapPage, addRowToDataPage(mapPageBytes, lvOwnedMap));
        TRY_ASSIGN(const QByteArray lvFreeMap, usageMapRow(withRoom(lv.currentPage)));
        maps.free = rowPointer(mapPage, addRowToDataPage(mapPageBytes, lvFreeMap));
        definition.longValueMaps.append(maps);
    }
    // Set only after all of its rows are added, since setPage accepts a page once.
    setPage(mapPage, mapPageBytes);

    definition.tableType = TableTypeUser;
    definition.rowCount = quint32(table.rows.size());
    definition.layout = layout;
    definition.ownedMap = rowPointer(mapPage, 0);
    definition.freeMap = rowPointer(mapPage, 1);
    Result<QByteArray> tdef = buildTdefPage(definition);
    // The error is prefixed with the table's name.
    if (!tdef)
        return binary::Error(QStringLiteral("table %1: %2").arg(quoted(table.name), tdef.errorMessage()));
    setPage(tdefPage, std::move(tdef).value());

    CatalogObject object;
    // A table's catalog id is its definition page number, as with the system tables in
    // writeCatalog.
    object.id = tdefPage;
    object.parentId = TablesId;
    object.name = table.name;
    object.type = ObjectTable;
    object.flags = 0;
    object.owner = SidAdmin;
    m_userObjects.append(object);
    return {};
}

QByteArray entryWithPointer(QByteArray key, RowLocation at)
{
    // The page goes in three bytes, most significant first, then the row. Page 20, row 3 gives 00
    // 00 14 03, so sorting whole entries orders equal keys by page, then by row.
    append8(key, quint8(at.page >> 16));
    append8(key, quint8(at.page >> 8));
    append8(key, quint8(at.page));
    append8(key, quint8(at.row));
    return key;
}

QByteArray longKey(qint32 value)
{
    QByteArray key;
    // A 0x7F byte, then the sign-flipped big-endian value from indexLongKey.
    append8(key, IndexKeyPresent);
    key.append(indexLongKey(value));
    return key;
}

Status DatabaseBuilder::writeCatalog()
{
    // Every system object is flagged with SystemObjectFlag.
    const auto systemObject = [](qint32 id, qint32 parent, const char *name, qint16 type, const QByteArray &owner) {
        return CatalogObject{id, parent, QString::fromLatin1(name), type, SystemObjectFlag, owner};
    };
    QList<CatalogObject> objects = {
        systemObject(TablesId, RootId, "Tables", ObjectContainer, SidEngine),
        systemObject(DatabasesId, RootId, "Databases", ObjectContainer, SidEngine),
        systemObject(RelationshipsId, RootId, "Relationships", ObjectContainer, SidEngine),
        systemObject(MSysDbId, DatabasesId, "MSysDb", ObjectDatabase, SidAdmin),
        systemObject(ObjectsTdefPage, TablesId, "MSysObjects", ObjectTable, SidEngine),
        systemObject(AcesTdefPage, TablesId, "MSysACEs", ObjectTable, SidEngine),
        systemObject(QueriesTdefPage, TablesId, "MSysQueries", ObjectTable, SidEngine),
        systemObject(RelationshipsTdefPage, TablesId, "MSysRelationships", ObjectTable, SidEngine),
    };
    // User tables follow the eight system objects, so objects and objectLocations share indices
    // below.
    objects.append(m_userObjects);

    // Who may do what: the entries the engine gives its own objects and,
    // for each new table, those the Tables container passes on to it with
    // the creator being the Admin user.
    const QList<AccessControlEntry> systemAces = {
        {ObjectsTdefPage, SidAdmin, 0x00060000, false},
        {ObjectsTdefPage, SidAdmins, 0x00060054, false},
        {ObjectsTdefPage, SidUsers, 0x00000014, false},
        {AcesTdefPage, SidAdmin, 0x00060000, false},
        {AcesTdefPage, SidAdmins, 0x00060054, false},
        {QueriesTdefPage, SidAdmin, 0x00060000, false},
        {QueriesTdefPage, SidAdmins, 0x00060014, false},
        {QueriesTdefPage, SidUsers, 0x00000014, false},
        {RelationshipsTdefPage, SidAdmin, 0x000E0000, false},
        {RelationshipsTdefPage, SidAdmins, 0x00060014, false},
        {RelationshipsTdefPage, SidUsers, 0x00000014, false},
        {TablesId, SidCreator, 0x000F00FE, true},
        {TablesId, SidAdmin, 0x000FFEFF, true},
        {TablesId, SidAdmins, 0x000FFEFF, true},
        {TablesId, SidUsers, 0x000FFEFF, true},
        {DatabasesId, SidAdmin, 0x00060000, false},
        {RelationshipsId, SidCreator, 0x000F00FE, true},
        {RelationshipsId, SidAdmin, 0x00060001, false},
        {RelationshipsId, SidAdmins, 0x000FFFFF, true},
        {RelationshipsId, SidUsers, 0x000FFFFF, true},
        {MSysDbId, SidAdmin, 0x0006000E, false},
        {MSysDbId, SidUsers, 0x0000000E, false},
        {MSysDbId, SidAdmins, 0x0006000E, false},
    };
    QList<AccessControlEntry> aces = systemAces;
    for (const CatalogObject &object : std::as_const(m_userObjects)) {
        // Each user table gets entries for Admin, Admins and Users, all with the same rights and
        // none inheritable.
        aces.append({object.id, SidAdmin, 0x000FFEFF, false});
        aces.append({object.id, SidAdmins, 0x000FFEFF, false});
        aces.append({object.id, SidUsers, 0x000FFEFF, false});
    }

    const Layout objects_ = objectsLayout();
    QList<QByteArray> objectRows;
    for (const CatalogObject &object : std::as_const(objects)) {
        QList<Cell> cells(objects_.columns.size());
        // Only the first eight columns get values; the long-value and remote columns stay NULL.
        cells[0] = longCell(object.id);
        cells[1] = longCell(object.parentId);
        // Names are stored uncompressed.
        cells[2] = cellOf(encodeText(object.name, false).value_or(QByteArray()));
        cells[3] = integerCell(object.type);
        // Both dates are the database's creation date.
        cells[4] = dateCell(m_creationDate);
        cells[5] = dateCell(m_creationDate);
        cells[6] = cellOf(maskedSid(object.owner));
        cells[7] = longCell(object.flags);
        objectRows.append(encodeRow(objects_, cells));
    }
    const Layout aces_ = acesLayout();
    QList<QByteArray> aceRows;
    for (const AccessControlEntry &ace : std::as_const(aces)) {
        QList<Cell> cells(aces_.columns.size());
        cells[0] = longCell(ace.objectId);
        cells[1] = cellOf(maskedSid(ace.sid));
        cells[2] = longCell(ace.rights);
        // The Boolean's value is just its presence bit.
        cells[3].present = ace.inheritable;
        aceRows.append(encodeRow(aces_, cells));
    }

    QList<int> objectPages;
    // Catalog rows are placed only now, so their pages follow every user table's pages.
    TRY_ASSIGN(const QList<RowLocation> objectLocations, placeRows(ObjectsTdefPage, objectRows, &objectPages));
    QList<int> acePages;
    TRY_ASSIGN(const QList<RowLocation> aceLocations, placeRows(AcesTdefPage, aceRows, &acePages));

    QList<QByteArray> parentIdName;
    QList<QByteArray> ids;
    for (int i = 0; i < objects.size(); ++i) {
        const CatalogObject &object = objects.at(i);
        // The ParentIdName key is 7F and the parent id, then 7F and the name's sort key, then the
        // row pointer. The sort key ignores case, so names under one parent must differ other than
        // by case, which the case-folded checks in checkInput ensure.
        QByteArray key = longKey(object.parentId);
        append8(key, IndexKeyPresent);
        const std::optional<QByteArray> name = indexTextKey(object.name);
        Q_ASSERT(name); // names were checked against the index alphabet
        key.append(name.value_or(QByteArray()));
        parentIdName.append(entryWithPointer(key, objectLocations.at(i)));
        ids.append(entryWithPointer(longKey(object.id), objectLocations.at(i)));
    }
    QList<QByteArray> aceObjectIds;
    QSet<qint32> distinctAceObjects;
    for (int i = 0; i < aces.size(); ++i) {
        aceObjectIds.append(entryWithPointer(longKey(aces.at(i).objectId), aceLocations.at(i)));
        // Many entries share one object id. The distinct ids give the ACE index's distinct-key
        // count.
        distinctAceObjects.insert(aces.at(i).objectId);
    }
    RETURN_IF_ERROR(writeIndexLeaf(FirstLeafPage, ObjectsTdefPage, parentIdName));
    RETURN_IF_ERROR(writeIndexLeaf(FirstLeafPage + 1, ObjectsTdefPage, ids));
    RETURN_IF_ERROR(writeIndexLeaf(FirstLeafPage + 2, AcesTdefPage, aceObjectIds));
    // The query and relationship indexes get empty leaves, since those tables have no rows.
    RETURN_IF_ERROR(writeIndexLeaf(FirstLeafPage + 3, QueriesTdefPage, {}));
    for (int i = 0; i < 3; ++i)
        RETURN_IF_ERROR(writeIndexLeaf(FirstLeafPage + 4 + i, RelationshipsTdefPage, {}));

    return writeSystemDefinitions(objectPages, acePages, quint32(objects.size()), quint32(aces.size()),
                                  quint32(distinctAceObjects.size()));
}

Status DatabaseBuilder::writeIndexLeaf(int leafPage, int tdefPage, QList<QByteArray> entries)
{
    // Entries sort by their whole bytes, key and row pointer, so equal keys
    // come in storage order.
    std::sort(entries.begin(), entries.end());
    // Entries are compared byte by byte over their whole length.
    QByteArray leaf(PageSize, '\0');
    leaf[0] = 0x04;
    leaf[1] = 0x01;
    put32(leaf, 4, quint32(tdefPage));
    int offset = 0;
    for (const QByteArray &entry : std::as_const(entries)) {
        // The entries can fill at most 4096 - 480 = 3616 bytes.
        if (LeafEntriesOffset + offset + entry.size() > PageSize)
            return binary::Error(QStringLiteral("too many tables for the catalog index (at most about 100 "
                                                "tables with short names)"));
        std::memcpy(leaf.data() + LeafEntriesOffset + offset, entry.constData(), size_t(entry.size()));
        offset += int(entry.size());
        // The bit for each entry's end offset is set: entries of 10 and 12 bytes set bits 10 and
        // 22, that is bit 2 of byte 28 and bit 6 of byte 29.
        leaf[LeafBitmapOffset + offset / 8] = char(quint8(leaf[LeafBitmapOffset + offset / 8]) | (1u << (offset % 8)));
    }
    // The free space goes at offset 2 and the owning definition page at offset 4.
    put16(leaf, 2, quint16(PageSize - LeafEntriesOffset - offset));
    setPage(leafPage, leaf);
    return {};
}

Status DatabaseBuilder::writeSystemDefinitions(const QList<int> &objectPages, const QList<int> &acePages,
                                               quint32 objectRows, quint32 aceRows, quint32 aceKeys)
{
    // Every map pointer of a system table names a row of page 6.
    const auto mapRow = [](int row) { return rowPointer(SystemMapPage, row); };
    const auto index = [&](const char *name, QList<int> keys, quint8 flags, quint8 logicalType, int leaf,
                           int map, quint32 distinct) {
        return IndexDefinition{QString::fromLatin1(name), keys, flags, logicalType, leaf, mapRow(map), distinct};
    };

    TableDefinitionPage objects;
    objects.tableType = TableTypeSystem;
    objects.rowCount = objectRows;
    objects.layout = objectsLayout();
    objects.listsDescriptorsByName = true;
    // Both indexes are unique over every row, so each has as many distinct keys as rows.
    objects.indexes = {
        index("ParentIdName", {1, 2}, IndexNewFormat | IndexUnique, 0, FirstLeafPage, kParentIdNameMapRow,
              objectRows),
        index("Id", {0}, IndexNewFormat | IndexUnique, 1, FirstLeafPage + 1, kIdMapRow, objectRows),
    };
    objects.ownedMap = mapRow(kObjectsOwnedRow);
    objects.freeMap = mapRow(kObjectsFreeRow);
    // Database, Connect, RmtInfoLong, Lv, LvProp, LvModule, LvExtra.
    const int longValueColumns[] = {8, 9, 12, 13, 14, 15, 16};
    // Maps come in pairs from row 2: column 8 gets rows 2 and 3, and column 16 gets rows 14 and
    // 15.
    for (int i = 0; i < 7; ++i) {
        objects.longValueMaps.append({longValueColumns[i], mapRow(kObjectsFirstLongValueRow + 2 * i),
                                      mapRow(kObjectsFirstLongValueRow + 2 * i + 1)});
    }
    TRY_ASSIGN(QByteArray objectsPage, buildTdefPage(objects));
    setPage(ObjectsTdefPage, std::move(objectsPage));

    TableDefinitionPage aces;
    aces.tableType = TableTypeSystem;
    aces.rowCount = aceRows;
    aces.layout = acesLayout();
    aces.listsDescriptorsByName = true;
    // Distinct object ids, not rows, since one object has several entries.
    aces.indexes = {index("ObjectId", {0}, IndexNewFormat | IndexRequired, 0, FirstLeafPage + 2,
                          kAcesIndexMapRow, aceKeys)};
    aces.ownedMap = mapRow(kAcesOwnedRow);
    aces.freeMap = mapRow(kAcesFreeRow);
    TRY_ASSIGN(QByteArray acesPage, buildTdefPage(aces));
    setPage(AcesTdefPage, std::move(acesPage));

    TableDefinitionPage queries;
    queries.tableType = TableTypeSystem;
    queries.layout = queriesLayout();
    queries.listsDescriptorsByName = true;
    queries.indexes = {index("ObjectIdAttribute", {0, 1, 2}, IndexNewFormat | IndexUnique, 1,
                             FirstLeafPage + 3, kQueriesIndexMapRow, 0)};
    queries.ownedMap = mapRow(kQueriesOwnedRow);
    queries.freeMap = mapRow(kQueriesFreeRow);
    // Column 5 is Expression.
    queries.longValueMaps = {{5, mapRow(kExpressionOwnedRow), mapRow(kExpressionFreeRow)}};
    TRY_ASSIGN(QByteArray queriesPage, buildTdefPage(queries));
    setPage(QueriesTdefPage, std::move(queriesPage));

    TableDefinitionPage relationships;
    relationships.tableType = TableTypeSystem;
    relationships.layout = relationshipsLayout();
    relationships.listsDescriptorsByName = true;
    relationships.indexes = {
        index("szRelationship", {0}, IndexNewFormat | IndexIgnoreNulls, 0, FirstLeafPage + 4,
              kRelationshipsFirstIndexMapRow, 0),
        index("szObject", {4}, IndexNewFormat | IndexIgnoreNulls, 0, FirstLeafPage + 5,
              kRelationshipsFirstIndexMapRow + 1, 0),
        index("szReferencedObject", {6}, IndexNewFormat | IndexIgnoreNulls, 0, FirstLeafPage + 6,
              kRelationshipsFirstIndexMapRow + 2, 0),
    };
    relationships.ownedMap = mapRow(kRelationshipsOwnedRow);
    relationships.freeMap = mapRow(kRelationshipsFreeRow);
    TRY_ASSIGN(QByteArray relationshipsPage, buildTdefPage(relationships));
    setPage(RelationshipsTdefPage, std::move(relationshipsPage));

    // Page 6: the usage maps of all four system tables, in a fixed order.
    std::vector<QList<int>> mapPages(kSystemMapRowCount);
    // Rows not set here stay empty lists and become empty inline maps. The 31 rows of 71 bytes
    // each take 2201 of the page's 4082 bytes.
    mapPages[kObjectsOwnedRow] = objectPages;
    // Neither list is empty: there are always eight system objects and 23 system access entries.
    mapPages[kObjectsFreeRow] = withRoom(objectPages.last());
    mapPages[kParentIdNameMapRow] = {FirstLeafPage};
    mapPages[kIdMapRow] = {FirstLeafPage + 1};
    mapPages[kAcesOwnedRow] = acePages;
    mapPages[kAcesFreeRow] = withRoom(acePages.last());
    mapPages[kAcesIndexMapRow] = {FirstLeafPage + 2};
    mapPages[kQueriesIndexMapRow] = {FirstLeafPage + 3};
    for (int i = 0; i < 3; ++i)
        mapPages[size_t(kRelationshipsFirstIndexMapRow + i)] = {FirstLeafPage + 4 + i};
    QByteArray mapPage = newDataPage(0);
    for (const QList<int> &pages : mapPages) {
        TRY_ASSIGN(const QByteArray row, usageMapRow(pages));
        addRowToDataPage(mapPage, row);
    }
    setPage(SystemMapPage, mapPage);
    return {};
}

void DatabaseBuilder::writeGlobalMap()
{
    // A set bit marks a free page: none of the pages in the file are free,
    // every page past its end is.
    const int pageCount = int(m_pages.size());
    // The bitmap grows in 4-byte steps and never drops below 64 bytes. 1000 pages give 128 bytes,
    // and pages 1000 to 1023 are marked free. 32,000 pages give 4000 bytes: a 4005-byte row plus
    // the 69-byte second row and two offsets make 4078 of 4082.
    const int bitmapBytes = std::max(MapBitmapBytes, 4 * ((pageCount + 31) / 32));
    QList<int> free;
    for (int p = pageCount; p < bitmapBytes * 8; ++p)
        free.append(p);
    QByteArray global = newDataPage(GlobalMapPage);
    addRowToDataPage(global, inlineUsageMap(0, bitmapBytes, free));
    // The second row is an empty map.
    addRowToDataPage(global, inlineUsageMap(0, MapBitmapBytes, {}));
    setPage(GlobalMapPage, global);
}

// Checks of the input, so that nothing is written that readers would
// misread or the engine would refuse.

bool isTableNameCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_'
           || u == u' ';
}

// The allowed characters are exactly those indexTextKey encodes, which writeCatalog asserts. A
// trailing space is refused because indexTextKey would trim it, giving the key of a different
// name.
Status checkTableName(const QString &name)
{
    if (name.isEmpty())
        return binary::Error(QStringLiteral("a table has an empty name"));
    if (name.size() > MaxNameLength)
        return binary::Error(
            QStringLiteral("the table name %1 is longer than %2 characters").arg(quoted(name)).arg(MaxNameLength));
    // The catalog index stores names in a sort order whose full alphabet is
    // beyond this writer, so table names keep to plain ASCII.
    const QChar first = name.at(0);
    if (!first.isLetter() || first.unicode() > 0x7F || !std::all_of(name.cbegin(), name.cend(), isTableNameCharacter)
        || name.endsWith(QLatin1Char(' ')))
        return binary::Error(
            QStringLiteral("the table name %1 must start with an ASCII letter and hold only ASCII letters, "
                           "digits, '_' and inner spaces")
                .arg(quoted(name)));
    // The system tables share the Tables parent with user tables, so their names would clash in
    // the unique ParentIdName index, whose keys ignore case. The check also refuses any other name
    // starting with MSys.
    if (name.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive))
        return binary::Error(QStringLiteral("the table name %1 is reserved for system tables").arg(quoted(name)));
    return {};
}

Status checkColumnName(const QString &table, const QString &name)
{
    if (name.isEmpty())
        return binary::Error(QStringLiteral("table %1 has a column with an empty name").arg(quoted(table)));
    if (name.size() > MaxNameLength)
        return binary::Error(QStringLiteral("table %1: the column name %2 is longer than %3 characters")
                                 .arg(quoted(table), quoted(name))
                                 .arg(MaxNameLength));
    // The characters the engine does not allow in object names.
    const bool bad = name.startsWith(QLatin1Char(' ')) || std::any_of(name.cbegin(), name.cend(), [](QChar c) {
                         return c.unicode() < 0x20 || c == QLatin1Char('.') || c == QLatin1Char('!')
                                || c == QLatin1Char('`') || c == QLatin1Char('[') || c == QLatin1Char(']');
                     });
    if (bad)
        return binary::Error(
            QStringLiteral("table %1: the column name %2 starts with a space or holds a control character "
                           "or one of . ! ` [ ]")
                .arg(quoted(table), quoted(name)));
    return {};
}

Status checkValue(const TableDefinition &table, int row, const ColumnDefinition &column, const QVariant &value)
{
    if (value.isNull())
        return {};
    const QString where
        = QStringLiteral("table %1, row %2, column %3").arg(quoted(table.name)).arg(row + 1).arg(quoted(column.name));
    switch (column.type) {
    case ColumnType::LongInteger: {
        const int type = value.typeId();
        // Only integral variant types pass; for example, a double 1.0 is refused.
        const bool integral = type == QMetaType::Int || type == QMetaType::UInt || type == QMetaType::LongLong
                              || type == QMetaType::ULongLong || type == QMetaType::Short || type == QMetaType::UShort
                              || type == QMetaType::Long || type == QMetaType::ULong;
        if (!integral)
            return binary::Error(QStringLiteral("%1: a Long Integer column needs a whole number, not a %2")
                                     .arg(where, QString::fromLatin1(value.typeName())));
        bool ok = false;
        const qlonglong number = value.toLongLong(&ok);
        // An unsigned 64-bit value is also compared as unsigned, so no such value above INT32_MAX
        // passes, whatever toLongLong gives for it.
        if (!ok || (type == QMetaType::ULongLong && value.toULongLong() > quint64(INT32_MAX)) || number < INT32_MIN
            || number > INT32_MAX)
            return binary::Error(
                QStringLiteral("%1: %2 is outside the range of a Long Integer").arg(where, value.toString()));
        return {};
    }
    case ColumnType::Text:
    case ColumnType::Memo: {
        if (value.typeId() != QMetaType::QString)
            return binary::Error(
                QStringLiteral("%1: a %2 column needs text, not a %3")
                    .arg(where, column.type == ColumnType::Text ? QStringLiteral("Text") : QStringLiteral("Memo"),
                         QString::fromLatin1(value.typeName())));
        const QString text = value.toString();
        // Length is counted in UTF-16 code units, matching the column's length of two bytes per
        // character.
        if (column.type == ColumnType::Text && text.size() > column.textLength)
            return binary::Error(QStringLiteral("%1: the text has %2 characters, more than the column's %3")
                                     .arg(where)
                                     .arg(text.size())
                                     .arg(column.textLength));
        // At most 0xFFFFFF / 2 = 8,388,607 characters, the most whose two-byte form fits the
        // 24-bit length.
        if (column.type == ColumnType::Memo && quint64(text.size()) * 2 > MaxLongValueLength)
            return binary::Error(QStringLiteral("%1: the text has %2 characters, more than a Memo holds (%3)")
                                     .arg(where)
                                     .arg(text.size())
                                     .arg(MaxLongValueLength / 2));
        // encodeText returns nothing only for a leading U+FEFF that cannot be compressed.
        // Compression is allowed for Text and not for Memo, exactly as writeUserTable encodes
        // each.
        if (!encodeText(text, column.type == ColumnType::Text))
            return binary::Error(
                QStringLiteral("%1: the text starts with U+FEFF followed by characters that cannot be stored "
                               "after it")
                    .arg(where));
        return {};
    }
    case ColumnType::Binary:
    case ColumnType::Ole: {
        const bool binary = column.type == ColumnType::Binary;
        if (value.typeId() != QMetaType::QByteArray)
            return binary::Error(QStringLiteral("%1: a %2 column needs bytes, not a %3")
                                     .arg(where, binary ? QStringLiteral("Binary") : QStringLiteral("OLE Object"),
                                          QString::fromLatin1(value.typeName())));
        const qsizetype size = value.toByteArray().size();
        // A Binary column's limit is its length in bytes; an OLE value may use the full 24-bit
        // length.
        const qsizetype limit = binary ? column.textLength : qsizetype(MaxLongValueLength);
        if (size > limit)
            return binary::Error(QStringLiteral("%1: the value has %2 bytes, more than the column's %3")
                                     .arg(where)
                                     .arg(size)
                                     .arg(limit));
        return {};
    }
    }
    return {};
}

Status checkTable(const TableDefinition &table)
{
    RETURN_IF_ERROR(checkTableName(table.name));
    if (table.columns.isEmpty())
        return binary::Error(QStringLiteral("table %1 has no columns").arg(quoted(table.name)));
    if (table.columns.size() > MaxColumns)
        return binary::Error(QStringLiteral("table %1 has %2 columns, more than %3")
                                 .arg(quoted(table.name))
                                 .arg(table.columns.size())
                                 .arg(MaxColumns));
    QSet<QString> names;
    int memoColumns = 0;
    for (const ColumnDefinition &column : table.columns) {
        RETURN_IF_ERROR(checkColumnName(table.name, column.name));
        // Column names are compared case-folded, so "Name" and "NAME" clash.
        const QString folded = column.name.toCaseFolded();
        if (names.contains(folded))
            return binary::Error(
                QStringLiteral("table %1 has two columns named %2").arg(quoted(table.name), quoted(column.name)));
        names.insert(folded);
        if (column.type == ColumnType::Text && (column.textLength < 1 || column.textLength > 255))
            return binary::Error(QStringLiteral("table %1: the Text column %2 must hold 1 to 255 characters, not %3")
                                     .arg(quoted(table.name), quoted(column.name))
                                     .arg(column.textLength));
        if (column.type == ColumnType::Binary && (column.textLength < 1 || column.textLength > 255))
            return binary::Error(QStringLiteral("table %1: the Binary column %2 must hold 1 to 255 bytes, not %3")
                                     .arg(quoted(table.name), quoted(column.name))
                                     .arg(column.textLength));
        // Only the five types the writer handles pass, so userLayout's switch sees nothing else.
        if (column.type != ColumnType::LongInteger && column.type != ColumnType::Text && column.type != ColumnType::Memo
            && column.type != ColumnType::Binary && column.type != ColumnType::Ole)
            return binary::Error(QStringLiteral("table %1: the column %2 has an unknown type")
                                     .arg(quoted(table.name), quoted(column.name)));
        if (column.type == ColumnType::Memo || column.type == ColumnType::Ole)
            ++memoColumns;
    }
    // OLE and Memo both count. The limit is 27: the table's map page holds (4096 - 14) / 71 = 57
    // rows, 28 pairs, one pair for the table itself.
    if (memoColumns > MaxMemoColumns)
        return binary::Error(QStringLiteral("table %1 has %2 Memo columns, more than %3")
                                 .arg(quoted(table.name))
                                 .arg(memoColumns)
                                 .arg(MaxMemoColumns));
    for (int r = 0; r < table.rows.size(); ++r) {
        const QVariantList &row = table.rows.at(r);
        // Each row's width is checked before its values are read by column index.
        if (row.size() != table.columns.size())
            return binary::Error(QStringLiteral("table %1, row %2: %3 values for %4 columns")
                                     .arg(quoted(table.name))
                                     .arg(r + 1)
                                     .arg(row.size())
                                     .arg(table.columns.size()));
        for (int c = 0; c < row.size(); ++c) {
            RETURN_IF_ERROR(checkValue(table, r, table.columns.at(c), row.at(c)));
        }
    }
    return {};
}

Status checkInput(const QList<TableDefinition> &tables, const QString &password)
{
    if (password.size() > MaxPasswordLength)
        return binary::Error(
            QStringLiteral("the database password is longer than %1 characters").arg(MaxPasswordLength));
    // The field is padded with zero code units, so an embedded null could not be told from the
    // padding.
    if (password.contains(QChar(u'\0')))
        return binary::Error(QStringLiteral("the database password holds a null character"));
    QSet<QString> names;
    for (const TableDefinition &table : tables) {
        RETURN_IF_ERROR(checkTable(table));
        // Table names are compared case-folded, because the catalog's name keys ignore case.
        const QString folded = table.name.toCaseFolded();
        if (names.contains(folded))
            return binary::Error(QStringLiteral("two tables are named %1").arg(quoted(table.name)));
        names.insert(folded);
    }
    return {};
}

} // namespace

Status writeJet4Database(const QString &path, const QList<TableDefinition> &tables, const QString &password)
{
    const auto failure
        = [&](const QString &reason) { return binary::Error(QStringLiteral("Cannot write %1: %2").arg(path, reason)); };
    // The whole input is checked before any page is built.
    if (const Status checked = checkInput(tables, password); !checked)
        return failure(checked.errorMessage());

    // One creation date per build: it masks the password field, seeds the SID key and fills both
    // catalog dates.
    DatabaseBuilder builder(password, oleDate(creationTime()));
    const Result<QByteArray> file = builder.build(tables);
    if (!file)
        return failure(file.errorMessage());

    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any existing file at path as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return failure(out.errorString());
    if (out.write(*file) != file->size()) {
        const QString reason = out.errorString();
        // Discards the temporary file, so commit is never reached after a short write.
        out.cancelWriting();
        return failure(reason);
    }
    if (!out.commit())
        return failure(out.errorString());
    return {};
}

} // namespace jet
