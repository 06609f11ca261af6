/*
 * Binds libzip at run time rather than at link time. load opens the shared library and looks up
 * each function that ZipLibrary holds, recording the first problem met. zipLibrary keeps that
 * outcome in a function-local static, so the loading happens once. Afterwards it either returns
 * the one shared, read-only function table or turns the recorded problem into an error naming the
 * zip library.
 */
#include "import/ziplibrary.h"

#include <QLibrary>


namespace import {
namespace {

// The outcome of one load: the function table, and the first problem met, which stays empty when
// the library opened and every lookup succeeded.
struct Loaded
{
    ZipLibrary functions{};
    QString problem;
};

// Looks a symbol up and stores it cast to the field's function-pointer type; only the first
// failure is written to problem, so the message names the earliest missing function.
template <typename Function>
bool resolve(QLibrary &library, const char *name, Function &function, QString &problem)
{
    function = reinterpret_cast<Function>(library.resolve(name));
    if (!function && problem.isEmpty())
        problem = QStringLiteral("%1 has no function %2").arg(library.fileName(), QLatin1String(name));
    return function != nullptr;
}

Loaded load()
{
    Loaded loaded;
    // Loaded for the rest of the run: the functions are kept.
    static QLibrary library(QStringLiteral(PARLENTA_LIBZIP_NAME));
    // On a failed load the function table stays zero-initialised and the loader's own message
    // becomes the problem.
    if (!library.load()) {
        loaded.problem = library.errorString();
        return loaded;
    }
    ZipLibrary &f = loaded.functions;
    QString &problem = loaded.problem;
    // Every lookup runs even after one fails; the table is handed out only when problem is still
    // empty.
    resolve(library, "zip_discard", f.discard, problem);
    resolve(library, "zip_fclose", f.fclose, problem);
    resolve(library, "zip_error_init", f.error_init, problem);
    resolve(library, "zip_error_init_with_code", f.error_init_with_code, problem);
    resolve(library, "zip_error_strerror", f.error_strerror, problem);
    resolve(library, "zip_error_fini", f.error_fini, problem);
    resolve(library, "zip_stat_init", f.stat_init, problem);
    resolve(library, "zip_stat_index", f.stat_index, problem);
    resolve(library, "zip_fopen_index", f.fopen_index, problem);
    resolve(library, "zip_fread", f.fread, problem);
    resolve(library, "zip_strerror", f.strerror, problem);
    resolve(library, "zip_file_strerror", f.file_strerror, problem);
    resolve(library, "zip_name_locate", f.name_locate, problem);
    resolve(library, "zip_get_num_entries", f.get_num_entries, problem);
    resolve(library, "zip_get_name", f.get_name, problem);
    resolve(library, "zip_fdopen", f.fdopen, problem);
    resolve(library, "zip_open", f.open, problem);
    resolve(library, "zip_source_buffer_create", f.source_buffer_create, problem);
    resolve(library, "zip_source_free", f.source_free, problem);
    resolve(library, "zip_open_from_source", f.open_from_source, problem);
    return loaded;
}

} // namespace

binary::ErrorOr<const ZipLibrary *> zipLibrary()
{
    // Loaded once, whichever thread reads the first deck.
    static const Loaded loaded = load();
    // Because the static holds the outcome, a failed load is never retried: every later call
    // returns the same error.
    if (!loaded.problem.isEmpty())
        return binary::Error::plain(QStringLiteral("the zip library"),
                                    QStringLiteral("cannot be loaded to read deck packages (%1)").arg(loaded.problem));
    return &loaded.functions;
}

} // namespace import
