# Run by `cmake --install` (and so by cpack) on each installed binary: its debug information
# goes to .debug/<file>.debug in the binary's folder, the binary itself is stripped and names
# that file in a debug link, where a debugger looks for it beside the binary.
#
# trel_split_debug(<objcopy> <installed binary>)
function(trel_split_debug objcopy file)
    get_filename_component(folder ${file} DIRECTORY)
    get_filename_component(name ${file} NAME)
    set(debug ${folder}/.debug/${name}.debug)
    file(MAKE_DIRECTORY ${folder}/.debug)
    execute_process(COMMAND ${objcopy} --only-keep-debug ${file} ${debug}
        RESULT_VARIABLE kept ERROR_VARIABLE why)
    if(NOT kept EQUAL 0)
        message(FATAL_ERROR "cannot keep the debug information of ${file}: ${why}")
    endif()
    execute_process(COMMAND ${objcopy} --strip-debug --strip-unneeded
            --add-gnu-debuglink=${debug} ${file}
        RESULT_VARIABLE stripped ERROR_VARIABLE why)
    if(NOT stripped EQUAL 0)
        message(FATAL_ERROR "cannot strip ${file}: ${why}")
    endif()
    message(STATUS "Stripped: ${file} (debug information in .debug/${name}.debug)")
endfunction()
