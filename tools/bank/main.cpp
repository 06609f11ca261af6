// parlenta-bank answers --help and --version and runs dump with the plain
// C++ library and libmdb alone; for its other commands it loads its Qt
// module. Loading Qt costs more than dumping a small table, which libmdb's
// own tools do without it.

#include "dumpcommand.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

const char ModuleName[] = "parlenta-bank-commands.so";
const char ModuleEntry[] = "parlenta_bank_run";

// Standard output, written straight to its descriptor: dump hands it large
// blocks.
class StandardOutput : public bank::Output
{
public:
    bool write(std::string_view bytes) override
    {
        while (!bytes.empty()) {
            const ssize_t count = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
            if (count < 0) {
                if (errno == EINTR)
                    continue;
                m_error = errno;
                return false;
            }
            bytes.remove_prefix(size_t(count));
        }
        return true;
    }
    std::string errorText() const override { return std::strerror(m_error); }

private:
    int m_error = 0;
};

// The module lies in the installed module folder beside bin/, or in the
// build tree next to the program.
std::string moduleFolder()
{
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return ".";
    const std::string program(path, size_t(length));
    const std::string binaryFolder = program.substr(0, program.rfind('/'));
    const std::string installed = binaryFolder + "/" PARLENTA_MODULES_FROM_BIN;
    struct stat status = {};
    if (::stat(installed.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        return installed;
    return binaryFolder;
}

int runModule(int argc, char **argv)
{
    const std::string path = moduleFolder() + "/" + ModuleName;
    // Kept for the rest of the run, which it is.
    void *module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "parlenta-bank: cannot load %s: %s\n", path.c_str(), ::dlerror());
        return bank::ExitFailed;
    }
    using Run = int (*)(int, char **);
    const auto run = reinterpret_cast<Run>(::dlsym(module, ModuleEntry));
    if (!run) {
        std::fprintf(stderr, "parlenta-bank: cannot load %s: %s\n", path.c_str(), ::dlerror());
        return bank::ExitFailed;
    }
    return run(argc, argv);
}

// Runs dump, unless the settings file says more than plain key=value
// lines: then only the module's settings reader may read it.
std::optional<int> dumpWithoutQt(const std::vector<std::string> &arguments)
{
    std::string errors;
    const std::optional<bank::Options> options =
        bank::parseOptions(std::span(arguments).subspan(1), errors);
    if (!options)
        return std::nullopt;
    std::optional<std::string> settingsPassword;
    if (options->settingsFile) {
        settingsPassword = bank::plainSettingsPassword(*options->settingsFile);
        if (!settingsPassword)
            return std::nullopt;
    }
    StandardOutput out;
    const int code = bank::dump(*options, [&](std::string *password) {
        if (settingsPassword) {
            *password = *settingsPassword;
            return jet::Outcome();
        }
        if (options->passwordFile)
            return bank::readPasswordFile(*options->passwordFile, password);
        password->clear();
        return jet::Outcome();
    }, out, errors);
    std::fputs(errors.c_str(), stderr);
    return code;
}

} // namespace

int main(int argc, char *argv[])
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // --help and --version answer wherever they stand, as in other tools.
    for (const std::string &argument : arguments) {
        if (argument == "--help" || argument == "-h") {
            std::fputs(bank::Usage, stdout);
            return bank::ExitOk;
        }
        if (argument == "--version") {
            std::fputs("parlenta-bank " PARLENTA_VERSION "\n", stdout);
            return bank::ExitOk;
        }
    }
    if (!arguments.empty() && arguments.front() == "dump") {
        if (const std::optional<int> code = dumpWithoutQt(arguments))
            return *code;
    }
    return runModule(argc, argv);
}
