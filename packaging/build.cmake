# How every file of the build is made the way Debian ships programs: with the
# distribution's hardening flags, the same bytes from the same sources, and
# compressed manual pages. Included by the top-level CMakeLists.txt.

# Debian's compiler and linker flags (dpkg-buildflags, every hardening
# feature): fortified string and memory functions, stack protector, format
# checks, relocations read-only and bound at start-up. The build type keeps its
# own -g and -O, and Debug builds (no optimisation, which fortification needs)
# go without. Source and build paths are written relative, so the place of the
# checkout leaves no trace in the programs.
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(DPKG_BUILDFLAGS)
    set(hardened "$<NOT:$<CONFIG:Debug>>")
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
        execute_process(
            COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                    "${DPKG_BUILDFLAGS}" --get ${kind}
            WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
            OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
        separate_arguments(flags UNIX_COMMAND "${flags}")
        list(FILTER flags EXCLUDE REGEX "^-(g|O[0-9s]?)$")
        if(kind STREQUAL "LDFLAGS")
            add_link_options("$<${hardened}:${flags}>")
        else()
            add_compile_options("$<${hardened}:${flags}>")
        endif()
    endforeach()
    # After the source folder's map, so that it wins for a build folder inside it.
    add_compile_options("$<${hardened}:-ffile-prefix-map=${CMAKE_BINARY_DIR}=build>")
endif()

# The moment every file the build makes is dated: SOURCE_DATE_EPOCH when the
# caller sets it, else the date of the changelog's latest entry, as Debian's
# own package builds do. Every copy of the sources shares that date, with git
# or without (a commit's time is not there in an unpacked archive, and a
# file's own time is the moment it was unpacked). Every command the build runs
# gets it, so the demo bank, the manual pages and the resources built into the
# programs come out byte for byte the same from the same sources.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(PARLENTA_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
    find_program(DPKG_PARSECHANGELOG dpkg-parsechangelog)
    if(DPKG_PARSECHANGELOG)
        execute_process(COMMAND "${DPKG_PARSECHANGELOG}" -l "${CMAKE_CURRENT_LIST_DIR}/changelog" -STimestamp
            OUTPUT_VARIABLE PARLENTA_SOURCE_DATE_EPOCH
            OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
    if(NOT PARLENTA_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
        file(TIMESTAMP "${CMAKE_CURRENT_LIST_DIR}/changelog" PARLENTA_SOURCE_DATE_EPOCH "%s" UTC)
    endif()
endif()
set_property(GLOBAL PROPERTY RULE_LAUNCH_CUSTOM
    "${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${PARLENTA_SOURCE_DATE_EPOCH}")

# parlenta_install_manpage(PAGE): installs the manual page PAGE (a source file,
# or one a custom command of the same folder makes) compressed, as Debian keeps
# manual pages (gzip -9n: no name or time inside).
find_program(GZIP gzip)
function(parlenta_install_manpage page)
    get_filename_component(name "${page}" NAME)
    if(NOT GZIP)
        install(FILES "${page}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
        return()
    endif()
    set(compressed "${CMAKE_CURRENT_BINARY_DIR}/${name}.gz")
    add_custom_command(
        OUTPUT "${compressed}"
        COMMAND "${GZIP}" -9n -c "${page}" > "${compressed}"
        DEPENDS "${page}"
        COMMENT "Compressing the manual page ${name}")
    add_custom_target(${name}-gz ALL DEPENDS "${compressed}")
    install(FILES "${compressed}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
endfunction()
