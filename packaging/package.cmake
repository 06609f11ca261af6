# The Debian package: cmake --build build --target package. Included at the end
# of the top-level CMakeLists.txt.

# The package's own documents, where Debian keeps them: the machine-readable
# copyright file and the changelog, compressed.
set(doc_dir "${CMAKE_INSTALL_DATADIR}/doc/parlenta")
install(FILES "${CMAKE_CURRENT_LIST_DIR}/copyright" DESTINATION "${doc_dir}")
if(GZIP)
    set(changelog "${CMAKE_BINARY_DIR}/packaging/changelog.gz")
    add_custom_command(
        OUTPUT "${changelog}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/packaging"
        COMMAND "${GZIP}" -9n -c "${CMAKE_CURRENT_LIST_DIR}/changelog" > "${changelog}"
        DEPENDS "${CMAKE_CURRENT_LIST_DIR}/changelog"
        COMMENT "Compressing the changelog")
    add_custom_target(parlenta_changelog ALL DEPENDS "${changelog}")
    install(FILES "${changelog}" DESTINATION "${doc_dir}")
else()
    install(FILES "${CMAKE_CURRENT_LIST_DIR}/changelog" DESTINATION "${doc_dir}")
endif()

# Stripped programs lose the compiler's .comment section too, as Debian's own
# packages do (cmake's strip keeps it).
if(CMAKE_STRIP)
    install(CODE "set(parlenta_strip \"${CMAKE_STRIP}\")
        set(parlenta_elf_files \"${CMAKE_INSTALL_BINDIR}/parlenta*;${PARLENTA_INSTALL_MODULE_DIR}/*.so\")")
    install(CODE [[
        if(CMAKE_INSTALL_DO_STRIP)
            foreach(pattern IN LISTS parlenta_elf_files)
                file(GLOB files "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${pattern}")
                foreach(file IN LISTS files)
                    execute_process(COMMAND "${parlenta_strip}" --remove-section=.comment "${file}"
                        COMMAND_ERROR_IS_FATAL ANY)
                endforeach()
            endforeach()
        endif()]])
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME parlenta)
set(CPACK_PACKAGE_VENDOR "Parlenta")
set(CPACK_PACKAGE_CONTACT "Parlenta <feedback@parlenta.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.parlenta.example/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "flash-card quiz with a talking character")
# Lines of the long description as the control file shows them: at most 80
# characters each.
set(CPACK_PACKAGE_DESCRIPTION
"Parlenta drills you on certification-exam questions, one flash card at a
time, and has an animated character read the questions and answers aloud.
You choose the character, the typeface and colours of the text and the
picture behind the window.")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The program's private libraries, which dpkg-shlibdeps finds in the package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${PARLENTA_INSTALL_MODULE_DIR}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The speech voices and the typefaces the windows were laid out for are data
# files, and Qt's SQLite driver for the learner's record a plugin, none of
# which dpkg-shlibdeps can see; the keyring library is named as well, so that
# the passwords of the user's own banks have their place, and the zip library,
# which the program loads only when it reads a deck package.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "espeak-ng-data, fonts-liberation, libqt6sql6-sqlite, libqt6keychain1, libzip4")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
include(CPack)
