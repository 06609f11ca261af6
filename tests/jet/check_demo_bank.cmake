# The demo bank passes "parlenta-bank check", mdb-export reads 40 questions
# from each of its four sections, and "parlenta-bank dump" writes each of them
# byte for byte as mdb-export does.
execute_process(COMMAND "${BANK_TOOL}" check --settings "${SETTINGS}" "${BANK}"
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "parlenta-bank check failed:\n${out}${err}")
endif()
foreach(table FlashA FlashB FlashC FlashD)
    execute_process(COMMAND "${MDB_EXPORT}" -H -R "<<end of row>>" "${BANK}" ${table}
        OUTPUT_VARIABLE rows RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "mdb-export cannot read ${table}")
    endif()
    string(REGEX MATCHALL "<<end of row>>" records "${rows}")
    list(LENGTH records count)
    if(NOT count EQUAL 40)
        message(FATAL_ERROR "${table}: mdb-export reads ${count} rows, not 40")
    endif()
endforeach()
foreach(table FlashA FlashB FlashC FlashD)
    execute_process(COMMAND "${MDB_EXPORT}" "${BANK}" ${table} OUTPUT_VARIABLE expected RESULT_VARIABLE rc)
    execute_process(COMMAND "${BANK_TOOL}" dump --settings "${SETTINGS}" "${BANK}" ${table}
        OUTPUT_VARIABLE dumped ERROR_VARIABLE err RESULT_VARIABLE rc2)
    if(NOT rc EQUAL 0 OR NOT rc2 EQUAL 0 OR NOT dumped STREQUAL expected)
        message(FATAL_ERROR "${table}: parlenta-bank dump differs from mdb-export ${err}")
    endif()
endforeach()
