# Fails when a symbol of the program's own code is defined, strongly, by more
# than one of FILES (the program, its modules and its private libraries): the
# sign of a library linked into two of them, each with its own globals.
# Weak and unique symbols (inline functions, templates, static locals of
# inline functions) are merged by the dynamic linker and may repeat.
if(NOT NM)
    message(FATAL_ERROR "nm is missing (binutils): cannot read the dynamic symbols")
endif()
set(count 0)
set(repeated "")
foreach(file IN LISTS FILES)
    execute_process(COMMAND "${NM}" -D --defined-only "${file}"
        RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "nm -D ${file}: ${errors}")
    endif()
    string(REPLACE "\n" ";" lines "${output}")
    foreach(line IN LISTS lines)
        # "<address> <type> <name>": C++ names and the module's C entry point.
        if(line MATCHES "^[0-9a-f]+ [TDBRS] ((_Z|parlenta).*)$")
            set(name "${CMAKE_MATCH_1}")
            string(MD5 key "${name}")
            if(DEFINED seen_${key})
                list(APPEND repeated "${name}")
            else()
                set(seen_${key} 1)
                math(EXPR count "${count} + 1")
            endif()
        endif()
    endforeach()
endforeach()
if(repeated)
    list(LENGTH repeated twice)
    list(SUBLIST repeated 0 10 first)
    message(FATAL_ERROR "${twice} symbols are defined twice, for instance: ${first}")
endif()
message(STATUS "${count} symbols, each defined once")
