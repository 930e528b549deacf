# Fails when any C++ file of ours differs from what clang-format makes of it.
file(GLOB_RECURSE files
    ${ROOT}/src/*.cpp ${ROOT}/src/*.h ${ROOT}/tools/*.cpp ${ROOT}/tools/*.h
    ${ROOT}/tests/*.cpp ${ROOT}/tests/*.h ${ROOT}/bench/*.cpp ${ROOT}/bench/*.h)
list(FILTER files EXCLUDE REGEX "/generated/")
if(files)
    execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror ${files}
        RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "Unformatted sources (run `make format`):\n${err}")
    endif()
endif()
