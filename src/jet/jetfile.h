#pragma once

// Reading Jet 3 and Jet 4 database files through libmdb, with nothing but
// the C++ standard library besides: parlenta-bank's dump runs on this alone,
// so that dumping a small table costs no more start-up than libmdb's own
// tools. jet::Database gives the same to the Qt side of the program.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace jet {

enum class Format { Jet3, Jet4 };

// The kinds of column a Jet table can hold.
enum class ColumnKind {
    Boolean,
    Byte,
    Integer,
    LongInteger,
    Currency,
    Single,
    Double,
    DateTime,
    Binary,
    Text,
    Ole,
    Memo,
    ReplicationId,
    Numeric,
    Other,
};

// Whether exports put the column's values in quotes, as mdb-export does.
bool isTextLike(ColumnKind kind);

// Success, or a failure with its message, which names the file and is fit to
// show the user as it stands.
class [[nodiscard]] Outcome
{
public:
    Outcome() = default;
    static Outcome failure(std::string message)
    {
        Outcome outcome;
        outcome.m_message = std::move(message);
        outcome.m_failed = true;
        return outcome;
    }
    explicit operator bool() const { return !m_failed; }
    const std::string &message() const { return m_message; }

private:
    std::string m_message;
    bool m_failed = false;
};

// What page 0 of a Jet file says about the whole file, checked before any
// other part of the file is trusted.
struct HeaderFields
{
    Format format = Format::Jet4;
    std::ptrdiff_t pageSize = 4096;
    std::ptrdiff_t pageCount = 0;
    // The password field with the page's RC4 mask removed (and, for Jet 4, the
    // creation-date mask): Jet 3 holds up to 20 code-page bytes, Jet 4 up to
    // 20 UTF-16 code units, both padded with zeros.
    std::string clearPasswordField;
    // Not zero when every page after the first is RC4-encrypted (Access's
    // "Encrypt database"); see cryptPages.
    std::uint32_t databaseKey = 0;

    // Whether the given database password (UTF-8) opens the file. Jet
    // compares passwords exactly, case included; an empty password opens a
    // file without one.
    bool acceptsPassword(std::string_view password) const;
};

// Checks the file's first page and its size: the Jet signature, a version
// this program reads (Jet 3 or Jet 4), and a whole number of pages, at least
// up to the system catalog's definition page. Messages name the file by
// displayName.
Outcome readHeaderFields(std::string_view file, std::string_view displayName, HeaderFields *header);

// Decrypts (or encrypts: RC4 is its own inverse) every page after the first
// with the database key, as Jet does: page n with the 4-byte little-endian
// key XOR n.
void cryptPages(std::span<char> file, std::ptrdiff_t pageSize, std::uint32_t databaseKey);

// Removes (or applies: it is its own inverse) the RC4 mask that Jet lays over
// part of page 0, which must be whole.
void maskHeaderRegion(std::span<char> page, Format format);

// Whether two names (UTF-8) are the same name to Jet, which ignores case.
bool sameName(std::string_view a, std::string_view b);

struct ColumnInfo
{
    std::string name; // UTF-8
    ColumnKind kind = ColumnKind::Text;
};

// A Jet 3 or Jet 4 database opened for reading. The whole file is held in
// memory and checked before any of it is handed to libmdb, so a later change
// of the file on disk cannot disturb it.
class JetFile
{
public:
    // The largest question bank read: far above any real one (a bank of text
    // runs to a few megabytes), and a file beyond it is refused unread.
    static constexpr std::int64_t MaxFileSize = std::int64_t(256) * 1024 * 1024;

    // Opens the file's bytes, checking the database password (UTF-8): a
    // wrong one fails with "Not a valid password." and reads nothing.
    // displayName names the file in messages.
    static Outcome open(std::string contents, std::string_view password, std::string displayName,
                        std::unique_ptr<JetFile> *file);
    // The same for the file at path, read whole.
    static Outcome openFile(const std::string &path, std::string_view password, std::string displayName,
                            std::unique_ptr<JetFile> *file);

    JetFile(const JetFile &) = delete;
    JetFile &operator=(const JetFile &) = delete;
    ~JetFile();

    Format format() const;
    const std::string &displayName() const;
    // The user tables (not the system tables), in catalog order, in UTF-8.
    const std::vector<std::string> &tableNames() const;
    // The user table of that name as the file spells it (case does not
    // matter), or nothing.
    const std::string *tableNamed(std::string_view name) const;

    // The values of one row as the file gives them, valid during the call:
    // text and numbers as UTF-8 text, Binary and OLE Object values as their
    // bytes. NULL and empty values are views without data, except an empty
    // OLE Object, which is an empty view with data.
    using RowValues = std::span<const std::string_view>;
    // Reads the table named (case does not matter) row by row: columns
    // receives the table's columns first, then onRow is called for each row
    // in stored order.
    Outcome scanTable(std::string_view name, std::vector<ColumnInfo> *columns,
                      const std::function<void(RowValues)> &onRow);

private:
    struct Private;
    explicit JetFile(std::unique_ptr<Private> d);

    std::unique_ptr<Private> d;
};

} // namespace jet
