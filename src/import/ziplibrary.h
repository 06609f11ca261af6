#pragma once

#include "binary/error.h"

#include <zip.h>

namespace import {

// The functions of libzip that deck packages are read with. The library is
// loaded the first time a deck package is read, not with the program: it
// brings OpenSSL's libcrypto along (for encrypted archives, which decks never
// are), and linked at start-up the two stayed resident in the quiz at rest:
// bench_agentidle, Robby 48.1-48.4 MB linked, 47.0 MB loaded when used;
// Genie 48.5 and 46.8 MB.
struct ZipLibrary
{
    decltype(&::zip_discard) discard;
    decltype(&::zip_fclose) fclose;
    decltype(&::zip_error_init) error_init;
    decltype(&::zip_error_init_with_code) error_init_with_code;
    decltype(&::zip_error_strerror) error_strerror;
    decltype(&::zip_error_fini) error_fini;
    decltype(&::zip_stat_init) stat_init;
    decltype(&::zip_stat_index) stat_index;
    decltype(&::zip_fopen_index) fopen_index;
    decltype(&::zip_fread) fread;
    decltype(&::zip_strerror) strerror;
    decltype(&::zip_file_strerror) file_strerror;
    decltype(&::zip_name_locate) name_locate;
    decltype(&::zip_get_num_entries) get_num_entries;
    decltype(&::zip_get_name) get_name;
    decltype(&::zip_fdopen) fdopen;
    decltype(&::zip_open) open;
    decltype(&::zip_source_buffer_create) source_buffer_create;
    decltype(&::zip_source_free) source_free;
    decltype(&::zip_open_from_source) open_from_source;
};

// libzip, loaded once and kept; an error names the library when it cannot be
// loaded or lacks a function.
binary::ErrorOr<const ZipLibrary *> zipLibrary();

} // namespace import
