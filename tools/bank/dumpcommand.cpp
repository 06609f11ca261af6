/*
 * Implements the dump command and its helpers without Qt. parseOptions turns the words after the
 * command into Options. readPasswordFile or plainSettingsPassword supply the password through the
 * callback that dump receives. dump then opens the Jet file and either lists its user tables or
 * streams one table through CsvWriter. CsvWriter gathers rows in a 64 KiB buffer and hands them to
 * an Output. While the library works, a LibraryMessagesHidden keeps its own standard-error chatter
 * out of the way, and dump collects the messages it means to show in errors.
 */
#include "dumpcommand.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace bank {

// Appended to errors after a dump command line with the wrong number of file arguments.
const char Usage[] =
    "Usage: parlenta-bank COMMAND [OPTIONS] FILE...\n"
    "Builds, dumps and checks Parlenta question banks (Jet .mdb files).\n"
    "\n"
    "Commands:\n"
    "  parlenta-bank build (--settings INI | --password-file PWFILE) OUTPUT.mdb SOURCE...\n"
    "      Writes a new bank with one table per SOURCE (.tsv or .csv, UTF-8),\n"
    "      named after the file. The database password is the [Bank] Password\n"
    "      of the settings file INI, or the first line of PWFILE.\n"
    "  parlenta-bank import [OPTIONS] OUTPUT.mdb FILE\n"
    "      Writes a new bank with the questions of a CSV/TSV file, an Anki deck\n"
    "      or note export or a .kvtml vocabulary file in one section\n"
    "      (parlenta-bank import --help lists its options).\n"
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

namespace {

// A password file is read only as far as its first line; anything larger
// than this cannot be a password file.
constexpr long MaxPasswordFileSize = 4096;
// A settings file of the program is a page of text.
constexpr long MaxSettingsFileSize = 64 * 1024;

// Names match exactly and with case: "Hex" or "HEX" gives nothing, which parseOptions reports as
// an unknown binary mode.
std::optional<BinaryMode> binaryModeNamed(std::string_view name)
{
    if (name == "strip")
        return BinaryMode::Strip;
    if (name == "raw")
        return BinaryMode::Raw;
    if (name == "octal")
        return BinaryMode::Octal;
    if (name == "hex")
        return BinaryMode::Hex;
    return std::nullopt;
}

// Lets FilePtr close the file on every return path of readSmallFile; when fopen fails the pointer
// is null and the deleter is not called.
struct FileCloser
{
    void operator()(std::FILE *file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The file's bytes when it opens and holds at most maxSize; else nothing,
// with errno set when it did not open.
std::optional<std::string> readSmallFile(const std::string &path, long maxSize, bool *tooLarge)
{
    *tooLarge = false;
    // The e in the mode is the glibc flag for opening the file close-on-exec.
    const FilePtr file(std::fopen(path.c_str(), "rbe"));
    if (!file)
        return std::nullopt;
    // One byte more than the limit is asked for, so a single read tells a file at the limit from a
    // larger one. With maxSize 4096, a 4096-byte file reads 4096 bytes and passes, while a
    // 5000-byte file reads 4097 and is too large.
    std::string bytes(size_t(maxSize) + 1, '\0');
    const size_t count = std::fread(bytes.data(), 1, bytes.size(), file.get());
    if (std::ferror(file.get())) {
        // fread need not set errno, and callers print strerror(errno), so a read error that left
        // errno at 0 is reported as EIO.
        if (errno == 0)
            errno = EIO;
        return std::nullopt;
    }
    if (count > size_t(maxSize)) {
        *tooLarge = true;
        return std::nullopt;
    }
    // Drops the unused zero bytes of the buffer, so the result is exactly the file's contents.
    bytes.resize(count);
    return bytes;
}

// Strips spaces and tabs only, at both ends; a line of nothing but blanks becomes empty. Example:
// "  a b\t" gives "a b".
std::string_view trimmed(std::string_view text)
{
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos)
        return {};
    return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

// Writes CSV as mdb-export does, byte for byte: values of text-like
// columns in double quotes with quotes doubled, other values as they stand,
// NULL and empty values as nothing (an empty OLE Object as ""). Text ends
// at a zero byte; Binary, OLE Object and replication IDs are written whole
// in the chosen binary mode.
class CsvWriter
{
public:
    // The buffer is reserved once at its flush size, so appending rows rarely reallocates.
    CsvWriter(Output &out, BinaryMode mode) : m_out(out), m_mode(mode) { m_buffer.reserve(BufferSize); }
    // Writes what is left when the writer goes out of scope, but the result is lost here, so dump
    // calls flush itself to learn of a failed write.
    ~CsvWriter() { flush(); }

    // Column names go out bare: not quoted, and any quotes in them are not doubled.
    void header(const std::vector<jet::ColumnInfo> &columns)
    {
        for (size_t c = 0; c < columns.size(); ++c) {
            if (c > 0)
                m_buffer.push_back(',');
            m_buffer.append(columns[c].name);
        }
        m_buffer.push_back('\n');
    }

    void row(const std::vector<jet::ColumnInfo> &columns, jet::JetFile::RowValues values)
    {
        for (size_t c = 0; c < values.size(); ++c) {
            if (c > 0)
                m_buffer.push_back(',');
            value(columns[c].kind, values[c]);
        }
        m_buffer.push_back('\n');
        // Rows gather until the buffer reaches 64 KiB, so output goes out in large writes and
        // memory stays near one buffer plus one row.
        if (m_buffer.size() >= BufferSize)
            flush();
    }

    bool flush()
    {
        // An empty buffer counts as written. The buffer is cleared even when the write fails, so
        // the failed bytes are not sent a second time.
        const bool written = m_buffer.empty() || m_out.write(m_buffer);
        m_buffer.clear();
        return written;
    }

private:
    static constexpr size_t BufferSize = 64 * 1024;

    // The three kinds whose bytes are kept whole, zero bytes included, and which the binary mode
    // applies to.
    static bool isBinary(jet::ColumnKind kind)
    {
        return kind == jet::ColumnKind::Binary || kind == jet::ColumnKind::Ole
            || kind == jet::ColumnKind::ReplicationId;
    }

    void value(jet::ColumnKind kind, std::string_view bytes)
    {
        // A null data pointer marks a NULL value, which is written as nothing between the commas.
        if (bytes.data() == nullptr)
            return;
        const bool binary = isBinary(kind);
        // Text stops at its first zero byte, while binary kinds keep every byte.
        if (!binary)
            bytes = bytes.substr(0, bytes.find('\0'));
        // Kinds that isTextLike rejects are written bare with no quotes. Only the kinds it accepts
        // are quoted and pass through the binary mode.
        if (!jet::isTextLike(kind)) {
            m_buffer.append(bytes);
            return;
        }
        m_buffer.push_back('"');
        // Strip matches none of these branches, so a binary value becomes just its two quotes.
        if (!binary || m_mode == BinaryMode::Raw) {
            appendDoublingQuotes(bytes);
        } else if (m_mode == BinaryMode::Octal) {
            for (const char c : bytes)
                octal(c);
        } else if (m_mode == BinaryMode::Hex) {
            for (const char c : bytes)
                hex(c);
        }
        m_buffer.push_back('"');
    }

    // Appended in runs between quotes: most values hold none.
    void appendDoublingQuotes(std::string_view bytes)
    {
        // Each pass copies up to and including the next quote, then adds a second quote. a"b gives
        // a" plus ", then b, so a""b.
        for (;;) {
            const size_t quote = bytes.find('"');
            if (quote == std::string_view::npos) {
                m_buffer.append(bytes);
                return;
            }
            m_buffer.append(bytes.substr(0, quote + 1)).push_back('"');
            bytes.remove_prefix(quote + 1);
        }
    }

    // Each byte becomes a backslash and three octal digits, highest bits first: byte 65 gives 1,
    // 0, 1, so \101, and byte 255 gives \377.
    void octal(char c)
    {
        const auto byte = static_cast<unsigned char>(c);
        const char escape[] = {'\\', char('0' + (byte >> 6)), char('0' + ((byte >> 3) & 7)), char('0' + (byte & 7))};
        m_buffer.append(escape, sizeof escape);
    }

    // Two upper-case digits per byte, with no prefix or separator: byte 200 splits into 12 and 8,
    // so "C8".
    void hex(char c)
    {
        static constexpr char Digits[] = "0123456789ABCDEF";
        const auto byte = static_cast<unsigned char>(c);
        m_buffer.push_back(Digits[byte >> 4]);
        m_buffer.push_back(Digits[byte & 15]);
    }

    Output &m_out;
    BinaryMode m_mode;
    std::string m_buffer;
};

} // namespace

// Options may come before, between or after the file names, and a later --settings,
// --password-file or -b replaces an earlier one. The word after a value-taking option is taken as
// its value even when it starts with --. Words with a single dash other than -b are kept as
// positional.
std::optional<Options> parseOptions(std::span<const std::string> arguments, std::string &errors)
{
    Options options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        if (argument == "--settings" || argument == "--password-file") {
            if (i + 1 >= arguments.size()) {
                errors += argument + " needs a file name.\n";
                return std::nullopt;
            }
            auto &slot = argument == "--settings" ? options.settingsFile : options.passwordFile;
            slot = arguments[++i];
        } else if (argument == "-b" || argument == "--bin" || argument.starts_with("--bin=")) {
            std::string name;
            if (argument.starts_with("--bin=")) {
                // --bin=hex gives "hex"; the six characters dropped are the prefix itself.
                name = argument.substr(6);
            } else if (i + 1 < arguments.size()) {
                name = arguments[++i];
            } else {
                errors += argument + " needs one of strip, raw, octal, hex.\n";
                return std::nullopt;
            }
            const std::optional<BinaryMode> mode = binaryModeNamed(name);
            if (!mode) {
                errors += "Unknown binary mode " + name + ": give strip, raw, octal or hex.\n";
                return std::nullopt;
            }
            options.binaryMode = *mode;
        } else if (argument.starts_with("--")) {
            errors += "Unknown option " + argument + ".\n";
            return std::nullopt;
        } else {
            options.positional.push_back(argument);
        }
    }
    // Checked after the loop, so the order in which the two options were given does not matter.
    if (options.settingsFile && options.passwordFile) {
        errors += "Give either --settings or --password-file, not both.\n";
        return std::nullopt;
    }
    return options;
}

jet::Outcome readPasswordFile(const std::string &path, std::string *password)
{
    bool tooLarge = false;
    // Cleared so that the strerror below reports this call's failure, not one left from earlier.
    errno = 0;
    std::optional<std::string> bytes = readSmallFile(path, MaxPasswordFileSize, &tooLarge);
    if (tooLarge)
        return jet::Outcome::failure(path + ": too large for a password file.");
    if (!bytes)
        return jet::Outcome::failure(path + ": " + std::strerror(errno));
    // Without a line break, find gives npos and the whole file is the line. An empty file gives an
    // empty password, which still counts as success.
    std::string line = bytes->substr(0, bytes->find('\n'));
    // A CRLF file's carriage return is not part of the password.
    if (line.ends_with('\r'))
        line.pop_back();
    *password = std::move(line);
    return {};
}

// Any line that is not blank, a ; comment, a plain [section] or a plain key=value makes the whole
// answer nothing. One unusual line therefore hands the file back to the full settings reader.
std::optional<std::string> plainSettingsPassword(const std::string &path)
{
    bool tooLarge = false;
    const std::optional<std::string> bytes = readSmallFile(path, MaxSettingsFileSize, &tooLarge);
    if (!bytes)
        return std::nullopt;
    const auto isPlain = [](std::string_view text, std::string_view allowedPunctuation) {
        for (const char c : text) {
            const bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            if (!alphanumeric && allowedPunctuation.find(c) == std::string_view::npos)
                return false;
        }
        return true;
    };
    // ORing 0x20 folds ASCII upper case to lower, so "BANK" and "bank" match "Bank" here.
    const auto sameLetters = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
            return (x | 0x20) == (y | 0x20);
        });
    };
    std::optional<std::string> password;
    std::string_view section;
    std::string_view rest = *bytes;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        // The last line may lack a line break; rest then becomes empty and ends the loop.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        line = trimmed(line);
        if (line.empty() || line.starts_with(';'))
            continue;
        if (line.starts_with('[')) {
            if (!line.ends_with(']'))
                return std::nullopt;
            section = line.substr(1, line.size() - 2);
            // A section spelt like Bank in another case, such as [bank], makes the answer nothing,
            // so only the exact [Bank] is ever read here.
            if (!isPlain(section, "_-. ") || (sameLetters(section, "Bank") && section != "Bank"))
                return std::nullopt;
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            return std::nullopt;
        const std::string_view key = trimmed(line.substr(0, equals));
        if (key.empty() || !isPlain(key, "_-. ") || (sameLetters(key, "Password") && key != "Password"))
            return std::nullopt;
        // Keys of other sections, and keys before the first section (whose section is empty), are
        // only checked for plainness.
        if (section != "Bank" || key != "Password")
            continue;
        // The value is not trimmed at its start. "Password = x" leaves " x", whose space is not
        // allowed, so the answer is nothing; trailing blanks were already cut by trimmed(line).
        const std::string_view value = line.substr(equals + 1);
        // A second Password in [Bank] also gives nothing rather than picking one. An empty value
        // counts as plain and gives an empty password.
        if (password || !isPlain(value, "!$&'()*+-./:<=>?^_`{|}~"))
            return std::nullopt;
        password = std::string(value);
    }
    // A file with no [Bank] Password at all also gives nothing.
    return password;
}

int dump(const Options &options, const std::function<jet::Outcome(std::string *)> &password, Output &out,
         std::string &errors)
{
    // The argument count is checked before the password callback runs, so a usage mistake never
    // reads a password or settings file.
    if (options.positional.empty() || options.positional.size() > 2) {
        errors += "dump takes a bank FILE and at most one TABLE.\n";
        errors += Usage;
        return ExitUsage;
    }
    std::string pwd;
    if (const jet::Outcome given = password(&pwd); !given) {
        errors += given.message() + '\n';
        return ExitFailed;
    }
    // Library messages go to /dev/null from here to the end of the function, covering both the
    // open and the scan; errors still collects the tool's own messages.
    const LibraryMessagesHidden quiet;
    const std::string &path = options.positional[0];
    std::unique_ptr<jet::JetFile> file;
    if (const jet::Outcome opened = jet::JetFile::openFile(path, pwd, path, &file); !opened) {
        errors += opened.message() + '\n';
        return ExitFailed;
    }
    // With only FILE, the user tables are listed one name a line; the result of this write is not
    // checked.
    if (options.positional.size() == 1) {
        std::string names;
        for (const std::string &name : file->tableNames())
            names.append(name).push_back('\n');
        out.write(names);
        return ExitOk;
    }
    std::vector<jet::ColumnInfo> columns;
    bool headerWritten = false;
    CsvWriter writer(out, options.binaryMode);
    // The header is written at the first row, by which time scanTable has filled columns.
    const jet::Outcome read = file->scanTable(options.positional[1], &columns, [&](jet::JetFile::RowValues values) {
        if (!headerWritten) {
            writer.header(columns);
            headerWritten = true;
        }
        writer.row(columns, values);
    });
    if (!read) {
        // Rows already gathered are written before the error is reported, so the output holds what
        // was read before the failure.
        writer.flush();
        errors += read.message() + '\n';
        return ExitFailed;
    }
    // A table with no rows still gets its header line.
    if (!headerWritten)
        writer.header(columns);
    if (!writer.flush()) {
        errors += "The output cannot be written: " + out.errorText() + '\n';
        return ExitFailed;
    }
    return ExitOk;
}

// Flushing first sends anything stdio still holds to the real standard error before the redirect.
// The saved copy is close-on-exec, so child processes do not inherit it. If /dev/null cannot be
// opened or the copy fails, standard error is left as it was and m_savedStandardError stays
// negative.
LibraryMessagesHidden::LibraryMessagesHidden()
{
    std::fflush(stderr);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0)
        return;
    m_savedStandardError = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (m_savedStandardError >= 0)
        ::dup2(null, STDERR_FILENO);
    ::close(null);
}

// A negative saved descriptor means nothing was redirected. Output buffered in the meantime is
// flushed into /dev/null before the real standard error is put back.
LibraryMessagesHidden::~LibraryMessagesHidden()
{
    if (m_savedStandardError < 0)
        return;
    std::fflush(stderr);
    ::dup2(m_savedStandardError, STDERR_FILENO);
    ::close(m_savedStandardError);
}

} // namespace bank
