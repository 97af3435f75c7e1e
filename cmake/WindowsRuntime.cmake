# The DLLs every Windows binary here needs at run time, copied beside them so that the bin
# folder is a working install on its own: Qt Core and Network (built for mingw-w64) and the
# compiler's C++ runtime, libgcc and winpthreads.
set(TREL_RUNTIME_DLLS
    $<TARGET_FILE:Qt5::Core>
    $<TARGET_FILE:Qt5::Network>)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
        OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
        message(FATAL_ERROR "The compiler's runtime ${dll} is not found (${CMAKE_CXX_COMPILER})")
    endif()
    list(APPEND TREL_RUNTIME_DLLS ${path})
endforeach()

add_custom_target(TrelRuntimeDlls ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${TREL_RUNTIME_DLLS} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
    COMMENT "Copying the Qt and compiler runtime DLLs into bin"
    VERBATIM)

# Copies the runtime DLLs into `folder` before `target` links: for programs that run from a
# folder of their own.
function(trel_copy_runtime_dlls target folder)
    add_custom_command(TARGET ${target} PRE_LINK
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${TREL_RUNTIME_DLLS} ${folder}
        VERBATIM)
endfunction()
