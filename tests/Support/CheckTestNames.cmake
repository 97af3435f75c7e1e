# Fails when a test that ctest lists carries a parameter printed as raw bytes. GoogleTest prints a
# parameter without a printer of its own byte by byte, pointers and unwritten padding included,
# and ctest names the test after that print: such a name differs from build to build, and
# memcheck reports every unwritten byte read.
#   cmake -DTESTS_DIR=<the tests' build folder> -P CheckTestNames.cmake
if(NOT IS_DIRECTORY "${TESTS_DIR}")
    message(FATAL_ERROR "no tests folder: ${TESTS_DIR}")
endif()
file(GLOB_RECURSE lists "${TESTS_DIR}/*_tests*.cmake")
if(NOT lists)
    message(FATAL_ERROR "no test lists below ${TESTS_DIR}")
endif()
set(raw "")
foreach(list IN LISTS lists)
    file(STRINGS "${list}" lines REGEX "^add_test\\(.*GetParam\\(\\) = [0-9]+-byte object <")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^add_test\\(\\[=*\\[([^#]*)#.*" "\\1" name "${line}")
        string(STRIP "${name}" name)
        string(APPEND raw "\n  ${name}")
    endforeach()
endforeach()
if(raw)
    message(FATAL_ERROR "parameters printed as raw bytes (give the type a PrintTo):${raw}")
endif()
list(LENGTH lists count)
message(STATUS "${count} test lists, no parameter printed as raw bytes")
