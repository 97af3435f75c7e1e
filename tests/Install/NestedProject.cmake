# Helpers of the scripts that configure, build and run projects of their own.

# trel_run(<what> [OUTPUT <variable>] COMMAND <command...>): runs the command and fails the
# test with its output when it exits with anything but 0.
function(trel_run what)
    cmake_parse_arguments(R "" "OUTPUT" "COMMAND" ${ARGN})
    execute_process(COMMAND ${R_COMMAND}
        RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT code EQUAL 0)
        message(FATAL_ERROR "${what} failed (${code}):\n${out}\n${err}")
    endif()
    if(R_OUTPUT)
        set(${R_OUTPUT} "${out}" PARENT_SCOPE)
    endif()
endfunction()

# trel_expect(<what> <text> <expected...>): every expected piece is in the text.
function(trel_expect what text)
    foreach(expected ${ARGN})
        string(FIND "${text}" "${expected}" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "${what}: \"${expected}\" is missing from:\n${text}")
        endif()
    endforeach()
endfunction()

# trel_configure(<what> <source> <build> [cmake arguments...]): configures a project with this
# build's generator, compiler, build type and sanitizer flags.
function(trel_configure what source build)
    trel_run("${what}: configuring" COMMAND ${CMAKE_COMMAND} -S ${source} -B ${build}
        -G ${TREL_GENERATOR}
        -DCMAKE_CXX_COMPILER=${TREL_CXX_COMPILER}
        -DCMAKE_BUILD_TYPE=${TREL_BUILD_TYPE}
        "-DCMAKE_CXX_FLAGS=${TREL_CXX_FLAGS}"
        "-DCMAKE_EXE_LINKER_FLAGS=${TREL_CXX_FLAGS}"
        "-DCMAKE_SHARED_LINKER_FLAGS=${TREL_CXX_FLAGS}"
        -DCMAKE_FIND_PACKAGE_NO_PACKAGE_REGISTRY=ON
        ${ARGN})
endfunction()

# Local sockets of the services these programs start live in TMPDIR: one of the test's own.
function(trel_private_tmpdir folder)
    file(MAKE_DIRECTORY ${folder})
    set(ENV{TMPDIR} ${folder})
endfunction()
