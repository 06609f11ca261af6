# Installs the build into PREFIX and checks what lies where, then runs the
# installed tools: --version, and parlenta-bank check on the installed bank
# with the installed settings.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${errors}")
endif()

set(expected
    bin/parlenta bin/parlenta-bank bin/parlenta-acs bin/parlenta-agent
    ${MODULE_DIR}/parlenta-quiz.so ${MODULE_DIR}/libparlenta_forms.so
    ${MODULE_DIR}/libparlenta_appearance.so ${MODULE_DIR}/libparlenta_binary.so
    share/parlenta/Vantreldemo.mdb share/parlenta/parlenta.ini share/parlenta/handbook.html
    share/parlenta/Tiles/1.jpg share/parlenta/Tiles/28.jpg
    share/parlenta/msagent/chars/Orla.acs
    share/applications/${APP_ID}.desktop
    share/metainfo/${APP_ID}.metainfo.xml
    share/man/man1/parlenta.1.gz share/man/man1/parlenta-bank.1.gz
    share/man/man1/parlenta-acs.1.gz share/man/man1/parlenta-agent.1.gz
    share/doc/parlenta/copyright share/doc/parlenta/changelog.gz)
foreach(side 16 22 24 32 48 64 128 256)
    list(APPEND expected share/icons/hicolor/${side}x${side}/apps/parlenta.png)
endforeach()
set(missing "")
foreach(path IN LISTS expected)
    if(NOT EXISTS "${PREFIX}/${path}")
        list(APPEND missing "${path}")
    endif()
endforeach()
# The build-time generators stay out.
foreach(path bin/parlenta-character bin/parlenta-pictures)
    if(EXISTS "${PREFIX}/${path}")
        list(APPEND missing "(should not be installed) ${path}")
    endif()
endforeach()
if(missing)
    message(FATAL_ERROR "Install layout wrong: ${missing}")
endif()

foreach(tool parlenta-bank parlenta-acs parlenta-agent)
    execute_process(COMMAND "${PREFIX}/bin/${tool}" --version
        RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    if(NOT status EQUAL 0 OR NOT output MATCHES "^${tool} [0-9]")
        message(FATAL_ERROR "${tool} --version: ${status} ${output}${errors}")
    endif()
endforeach()
# The installed program finds its private libraries and paints its terms.
execute_process(COMMAND ${CMAKE_COMMAND} -E env PARLENTA_EXIT_AT_FIRST_PAINT=1 "${PREFIX}/bin/parlenta"
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT output MATCHES "^first-paint ")
    message(FATAL_ERROR "installed parlenta did not start: ${status} ${output}${errors}")
endif()
execute_process(COMMAND "${PREFIX}/bin/parlenta-bank" check
        --settings "${PREFIX}/share/parlenta/parlenta.ini" "${PREFIX}/share/parlenta/Vantreldemo.mdb"
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "parlenta-bank check on the installed bank: ${output}${errors}")
endif()
message(STATUS "Installed into ${PREFIX}: ${output}")
