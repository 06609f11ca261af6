#pragma once

// The parts of parlenta-bank that need no Qt: its command line, password
// files, plain settings files and the dump command. parlenta-bank runs a
// dump with these alone, so that it starts as fast as libmdb's own tools;
// the other commands load Qt.

#include "jet/jetfile.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bank {

inline constexpr int ExitOk = 0;
inline constexpr int ExitFailed = 1;
inline constexpr int ExitUsage = 2;

// The tool's --help.
extern const char Usage[];

// How dump writes the bytes of Binary and OLE Object values.
enum class BinaryMode { Strip, Raw, Octal, Hex };

struct Options
{
    std::optional<std::string> settingsFile;
    std::optional<std::string> passwordFile;
    BinaryMode binaryMode = BinaryMode::Raw;
    std::vector<std::string> positional;
};

// The options and file names after the command. A wrong one adds a line
// saying what is wrong to errors and gives nothing.
std::optional<Options> parseOptions(std::span<const std::string> arguments, std::string &errors);

// The first line of a password file, without its line break.
jet::Outcome readPasswordFile(const std::string &path, std::string *password);

// The [Bank] Password of a settings file written plainly: one key=value a
// line, the value without quotes, escapes, commas or spaces, in ASCII.
// Nothing when the file says anything else, which only the full settings
// reader may interpret, or cannot be read.
std::optional<std::string> plainSettingsPassword(const std::string &path);

// Where dump writes its results.
class Output
{
public:
    virtual ~Output() = default;
    virtual bool write(std::string_view bytes) = 0;
    // Why the last write failed.
    virtual std::string errorText() const = 0;
};

// Lists the tables of the bank, or writes one as CSV. password gives the
// bank's password or the reason it cannot; messages are added to errors.
int dump(const Options &options, const std::function<jet::Outcome(std::string *)> &password, Output &out,
         std::string &errors);

// Sends what libraries print on standard error to /dev/null while it
// lives: libmdb reports a damaged file there in words of its own ("read:
// Input/output error"), which say less than the message the tool prints
// afterwards.
class LibraryMessagesHidden
{
public:
    LibraryMessagesHidden();
    ~LibraryMessagesHidden();
    LibraryMessagesHidden(const LibraryMessagesHidden &) = delete;
    LibraryMessagesHidden &operator=(const LibraryMessagesHidden &) = delete;

private:
    int m_savedStandardError = -1;
};

} // namespace bank
