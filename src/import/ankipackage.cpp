/*
 * Reads the notes of an Anki deck package into a Sheet, from a file or from bytes in memory,
 * through the zip library that zipLibrary() supplies. Both entry points open the archive and pass
 * it to readArchive, which picks the collection entry, counts the media entries and unpacks the
 * collection into a temporary file under a size cap. readNotes then opens that file read-only
 * under a connection name unique to the call, checks that notes is a plain table with a stored
 * flds column, and reads the notes in id order, splitting fields on 0x1f and naming the columns
 * after the first note's note type. Each step's failure returns as a binary::Error that names the
 * source file.
 */
#include "import/ankipackage.h"

#include "import/delimited.h"
#include "import/htmltext.h"
#include "import/ziplibrary.h"
#include "binary/regularfile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>


#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>

#include <atomic>
#include <memory>

// The package layout (a zip of "collection.anki2" / "collection.anki21" and
// numbered media files named in "media") and the notes table follow Anki's
// published collection format, schema 11.

namespace import {
namespace {

// Progress is reported once per 1024 notes and once at the end, so the callback costs little on
// large decks.
constexpr qsizetype ProgressEvery = 1024;
constexpr char FieldSeparator = 0x1f;

QString megabytes(qint64 bytes)
{
    return QStringLiteral("%1 MB").arg(double(bytes) / (1024.0 * 1024.0), 0, 'f', 1);
}

struct ZipDiscard
{
    // The deleters call through the library object, so each carries a pointer to it, and that
    // object must outlive the archive or entry.
    const ZipLibrary *zip;
    void operator()(zip_t *archive) const { zip->discard(archive); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipDiscard>;

struct ZipFileClose
{
    const ZipLibrary *zip;
    void operator()(zip_file_t *file) const { zip->fclose(file); }
};

QString zipErrorText(const ZipLibrary &zip, int code)
{
    // A libzip error code becomes text through a zip_error_t, which has to be released with
    // error_fini after the text is copied.
    zip_error_t error;
    zip.error_init_with_code(&error, code);
    const QString text = QString::fromLocal8Bit(zip.error_strerror(&error));
    zip.error_fini(&error);
    return text;
}

binary::Error brokenPackage(const QString &source, const QString &why)
{
    return binary::Error::plain(source, QStringLiteral("not a readable Anki deck package (%1)").arg(why));
}

// Unpacks the entry at `index` into `target`, refusing more than
// MaxCollectionSize bytes whatever the archive claims.
binary::ErrorOr<void> unpackEntry(const ZipLibrary &zip, zip_t *archive, zip_int64_t index, QFile &target,
                                  const QString &source)
{
    zip_stat_t stat;
    zip.stat_init(&stat);
    // The size the archive records is checked first, so a plainly oversized entry fails before a
    // byte is unpacked; the record can be false, so the loop below counts real bytes too. The size
    // shown is capped at 2^50 bytes.
    if (zip.stat_index(archive, zip_uint64_t(index), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)
        && stat.size > zip_uint64_t(MaxCollectionSize))
        return binary::Error::plain(source, QStringLiteral("its collection is %1 unpacked, more than the %2 a deck may hold")
                                                .arg(megabytes(qint64(std::min<zip_uint64_t>(stat.size, 1ULL << 50))),
                                                     megabytes(MaxCollectionSize)));
    // The entry is closed on every return from here.
    std::unique_ptr<zip_file_t, ZipFileClose> file(zip.fopen_index(archive, zip_uint64_t(index), 0), ZipFileClose{&zip});
    if (!file)
        return brokenPackage(source, QString::fromLocal8Bit(zip.strerror(archive)));
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    qint64 written = 0;
    for (;;) {
        const zip_int64_t got = zip.fread(file.get(), buffer.data(), zip_uint64_t(buffer.size()));
        if (got < 0)
            return brokenPackage(source, QString::fromLocal8Bit(zip.file_strerror(file.get())));
        if (got == 0)
            break;
        written += got;
        // Tested before the chunk is written, so the temporary file never holds more than
        // MaxCollectionSize bytes.
        if (written > MaxCollectionSize)
            return binary::Error::plain(source, QStringLiteral("its collection is more than the %1 a deck may hold")
                                                    .arg(megabytes(MaxCollectionSize)));
        if (target.write(buffer.constData(), got) != got)
            return binary::Error::plain(source, QStringLiteral("cannot unpack the collection: %1").arg(target.errorString()));
    }
    // Flushed because readNotes opens the file by name and must see every byte still buffered in
    // the QFile.
    if (!target.flush())
        return binary::Error::plain(source, QStringLiteral("cannot unpack the collection: %1").arg(target.errorString()));
    return {};
}

// An SQLite connection under a name of its own, removed on every way out.
class Connection
{
public:
    // Qt SQL keys connections by name, and the atomic counter gives each call its own
    // ("parlenta-import-0", then "-1"), even when imports run on several threads.
    Connection()
        : m_name(QStringLiteral("parlenta-import-%1").arg(s_next.fetch_add(1)))
    {
    }
    ~Connection()
    {
        // database(name, false) fetches the handle without opening it. In readNotes the
        // QSqlDatabase is declared after this object and so destroyed first, leaving no copy in
        // use when the connection is removed.
        if (QSqlDatabase::contains(m_name)) {
            QSqlDatabase::database(m_name, false).close();
            QSqlDatabase::removeDatabase(m_name);
        }
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    const QString &name() const { return m_name; }

private:
    static inline std::atomic<quint64> s_next{0};
    QString m_name;
};

// Whether `table` is an ordinary table. A view could hold a query that never
// ends and a virtual table runs code of a module, so the reader looks only
// at tables.
bool isPlainTable(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT type, sql FROM sqlite_master WHERE name = ?"));
    query.addBindValue(table);
    if (!query.exec() || !query.next())
        return false;
    // sqlite_master calls virtual tables "table" too, so the CREATE statement is checked as well.
    return query.value(0).toString() == u"table"
        && !query.value(1).toString().trimmed().startsWith(u"CREATE VIRTUAL", Qt::CaseInsensitive);
}

// Whether the table's column is stored, not computed on every read.
bool isStoredColumn(const QSqlDatabase &db, const QString &table, const QString &column)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA table_xinfo(%1)").arg(table)))
        return false;
    while (query.next()) {
        if (query.value(1).toString() == column)
            return query.value(6).toInt() == 0;
    }
    return false;
}

// The field names of every note type: the newer collections keep them in a
// table "fields", the older ones as JSON in col.models.
QHash<qint64, QStringList> fieldNames(const QSqlDatabase &db)
{
    QHash<qint64, QStringList> names;
    if (isPlainTable(db, QStringLiteral("fields"))) {
        QSqlQuery query(db);
        // Ordering by ord appends each note type's names in field order.
        if (query.exec(QStringLiteral("SELECT ntid, ord, name FROM fields ORDER BY ntid, ord"))) {
            while (query.next())
                names[query.value(0).toLongLong()].append(query.value(2).toString());
        }
    }
    // The JSON in col is read only when the fields table gave no names; malformed JSON yields an
    // empty object and so no names.
    if (names.isEmpty() && isPlainTable(db, QStringLiteral("col"))) {
        QSqlQuery query(db);
        if (query.exec(QStringLiteral("SELECT models FROM col LIMIT 1")) && query.next()) {
            const QJsonObject models = QJsonDocument::fromJson(query.value(0).toString().toUtf8()).object();
            for (auto model = models.begin(); model != models.end(); ++model) {
                QStringList list;
                for (const QJsonValue field : model.value().toObject().value(u"flds").toArray())
                    list.append(field.toObject().value(u"name").toString());
                // The object keys are note type ids written as text; a key that is not a number
                // becomes 0.
                names.insert(model.key().toLongLong(), list);
            }
        }
    }
    return names;
}

binary::ErrorOr<void> readNotes(const QString &databasePath, Sheet &sheet, const Progress &progress)
{
    const QString &source = sheet.source;
    Connection connection;
    // Without Qt's SQLite driver the handle is invalid, which is checked next.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection.name());
    if (!db.isValid())
        return binary::Error::plain(source, QStringLiteral("cannot read deck packages: Qt's SQLite driver is not installed"));
    db.setDatabaseName(databasePath);
    // Opened read-only, so nothing here writes to the unpacked collection.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!db.open())
        return brokenPackage(source, db.lastError().text());

    auto databaseError = [&](const QSqlQuery &query) {
        return brokenPackage(source, query.lastError().text());
    };
    if (!isPlainTable(db, QStringLiteral("notes")) || !isStoredColumn(db, QStringLiteral("notes"), QStringLiteral("flds")))
        return brokenPackage(source, QStringLiteral("its collection has no table of notes"));

    QSqlQuery count(db);
    if (!count.exec(QStringLiteral("SELECT count(*) FROM notes")) || !count.next())
        return databaseError(count);
    // The count only scales progress and the reservation; the loop does not rely on it being
    // right.
    const qint64 total = count.value(0).toLongLong();
    // Releases the count statement before the next queries run on the same connection.
    count.finish();

    const QHash<qint64, QStringList> names = fieldNames(db);

    QSqlQuery query(db);
    // Forward-only lets the driver step through the rows without keeping the ones already read.
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT id, mid, flds FROM notes ORDER BY id")))
        return databaseError(query);
    // Capped at a million, so a huge count does not allocate ahead of rows the MaxRecords check
    // may refuse.
    sheet.records.reserve(qsizetype(std::min<qint64>(total, 1'000'000)));
    qint64 number = 0;
    int width = 0;
    while (query.next()) {
        ++number;
        Record record;
        record.line = number;
        record.id = query.value(0).toString();
        // The counter rises first, so exactly MaxRecords notes are accepted and the next one
        // fails.
        if (number > MaxRecords)
            return binary::Error::plain(source, QStringLiteral("more than %1 notes").arg(MaxRecords));
        // Fields past the last column a sheet holds are dropped unread.
        const QString fields = query.value(2).toString();
        // Letting start equal the size counts an empty last field: "a", 0x1f, "b" gives two
        // fields, "a" followed by 0x1f gives "a" and an empty field, and an empty flds gives one
        // empty field.
        for (qsizetype start = 0; start <= fields.size() && record.fields.size() < MaxColumns;) {
            qsizetype end = fields.indexOf(QChar(FieldSeparator), start);
            if (end < 0)
                end = fields.size();
            record.fields.append(htmlToText(fields.sliced(start, end - start)));
            start = end + 1;
        }
        width = std::max(width, int(record.fields.size()));
        // Column names come from the first note's note type only; notes of other types keep their
        // fields under those names.
        if (sheet.records.isEmpty())
            sheet.columns = names.value(query.value(1).toLongLong()).mid(0, MaxColumns);
        sheet.records.append(std::move(record));
        // The total passed is never below the notes read so far, since the rows may outnumber the
        // earlier count; a false return cancels.
        if (progress && number % ProgressEvery == 0 && !progress(number, std::max(total, number)))
            return cancelledError(source);
    }
    // A failed step ends the loop just as the last row does; the query's error tells the two
    // apart.
    if (query.lastError().isValid())
        return databaseError(query);
    // Columns past the known names are numbered from where the names end: two names and four
    // fields add "Field 3" and "Field 4".
    while (sheet.columns.size() < width)
        sheet.columns.append(QStringLiteral("Field %1").arg(sheet.columns.size() + 1));
    // A final report with done equal to total marks completion and can still cancel.
    if (progress && !progress(number, number))
        return cancelledError(source);
    return {};
}

binary::ErrorOr<Sheet> readArchive(const ZipLibrary &zip, zip_t *archive, const QString &source,
                                   const Progress &progress)
{
    Sheet sheet;
    sheet.source = source;
    sheet.format = Format::AnkiPackage;
    sheet.unit = QStringLiteral("note");

    // name_locate gives -1 for an absent entry; collection.anki21 is preferred, a package with
    // only collection.anki21b is refused, and collection.anki2 is the last choice.
    const zip_int64_t modern = zip.name_locate(archive, "collection.anki21", 0);
    const zip_int64_t newest = zip.name_locate(archive, "collection.anki21b", 0);
    const zip_int64_t legacy = zip.name_locate(archive, "collection.anki2", 0);
    zip_int64_t collection = modern;
    if (collection < 0 && newest >= 0)
        return binary::Error::plain(source, QStringLiteral("this deck is in the compressed format of newer Anki versions; "
                                                           "export it again from Anki with \"Support older Anki versions\" ticked"));
    if (collection < 0)
        collection = legacy;
    if (collection < 0)
        return brokenPackage(source, QStringLiteral("it holds no collection"));

    // Every entry other than the collections, the media and meta lists and directory entries is
    // counted as a skipped media file.
    const zip_int64_t entries = zip.get_num_entries(archive, 0);
    for (zip_int64_t index = 0; index < entries; ++index) {
        const char *name = zip.get_name(archive, zip_uint64_t(index), 0);
        const QByteArrayView entry(name ? name : "");
        if (!entry.startsWith("collection.") && entry != "media" && entry != "meta" && !entry.endsWith("/"))
            ++sheet.skippedMedia;
    }

    // The XXXXXX becomes a unique part; the file is removed when this object is destroyed at the
    // end of readArchive, after readNotes has closed its connection.
    QTemporaryFile database(QDir::tempPath() + QStringLiteral("/parlenta-import-XXXXXX.anki2"));
    if (!database.open())
        return binary::Error::plain(source, QStringLiteral("cannot unpack the collection: %1").arg(database.errorString()));
    RETURN_IF_ERROR(unpackEntry(zip, archive, collection, database, source));
    // Closed so SQLite can open the file by name; the QTemporaryFile keeps the file on disk until
    // it is destroyed.
    database.close();
    RETURN_IF_ERROR(readNotes(database.fileName(), sheet, progress));
    return sheet;
}

} // namespace

binary::ErrorOr<Sheet> readAnkiPackage(const QString &path, const Progress &progress)
{
    const QString source = QFileInfo(path).fileName();
    // The archive is read through the descriptor that was checked, so a file
    // swapped for a pipe or a device after the check is never read.
    TRY_ASSIGN(const std::unique_ptr<QFile> file, binary::openRegularFile(path, {QStringLiteral("deck package"), MaxPackageSize}));
    TRY_ASSIGN(const ZipLibrary *zip, zipLibrary());
    int code = 0;
#ifdef Q_OS_UNIX
    // fdopen takes the descriptor it gets and closes it with the archive, so it gets a duplicate
    // while the QFile keeps its own.
    const int descriptor = ::dup(file->handle());
    if (descriptor < 0)
        return brokenPackage(source, QString::fromLocal8Bit(std::strerror(errno)));
    ZipArchive archive(zip->fdopen(descriptor, ZIP_RDONLY, &code), ZipDiscard{zip});
    if (!archive)
        ::close(descriptor);
#else
    ZipArchive archive(zip->open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code), ZipDiscard{zip});
#endif
    if (!archive)
        return brokenPackage(source, zipErrorText(*zip, code));
    return readArchive(*zip, archive.get(), source, progress);
}

binary::ErrorOr<Sheet> readAnkiPackageBytes(const QByteArray &bytes, const QString &source, const Progress &progress)
{
    TRY_ASSIGN(const ZipLibrary *zip, zipLibrary());
    zip_error_t error;
    zip->error_init(&error);
    // With freep 0 libzip does not free the bytes; they belong to the caller's QByteArray, which
    // outlives the archive opened here.
    zip_source_t *buffer = zip->source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    if (!buffer) {
        const QString why = QString::fromLocal8Bit(zip->error_strerror(&error));
        zip->error_fini(&error);
        return brokenPackage(source, why);
    }
    ZipArchive archive(zip->open_from_source(buffer, ZIP_RDONLY, &error), ZipDiscard{zip});
    if (!archive) {
        // open_from_source takes the source only when it succeeds, so after a failure it is freed
        // here.
        zip->source_free(buffer);
        const QString why = QString::fromLocal8Bit(zip->error_strerror(&error));
        zip->error_fini(&error);
        return brokenPackage(source, why);
    }
    zip->error_fini(&error);
    return readArchive(*zip, archive.get(), source, progress);
}

} // namespace import
