# Runs the Microsoft-ABI host against the built module: writes its one-bin project, gives the
# run server names of its own (Windows pipes are one namespace per machine), and passes when
# every check of the host held.
#   -DTREL_EMULATOR -DTREL_HOST -DTREL_MODULE -DTREL_WORK_DIR -DTREL_DOMAIN [-DTREL_OTHER_DLL]
file(REMOVE_RECURSE ${TREL_WORK_DIR})
file(WRITE ${TREL_WORK_DIR}/project/Coast.bin "Sunrise over the bay\t1\tsun\n")
# Wine's drive Z: is the Unix root.
function(windows_path out path)
    string(REPLACE "/" "\\" path "Z:${path}")
    set(${out} ${path} PARENT_SCOPE)
endfunction()
windows_path(module ${TREL_MODULE})
windows_path(project ${TREL_WORK_DIR}/project)
set(other "")
if(TREL_OTHER_DLL)
    windows_path(other ${TREL_OTHER_DLL})
endif()
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env TREL_SERVER_DOMAIN=${TREL_DOMAIN}
        ${TREL_EMULATOR} ${TREL_HOST} ${module} ${project} ${other}
    WORKING_DIRECTORY ${TREL_WORK_DIR}
    # A file, not a pipe: wine's own background programs may keep a pipe open long after the
    # host has ended.
    OUTPUT_FILE ${TREL_WORK_DIR}/host.log ERROR_FILE ${TREL_WORK_DIR}/host.log
    RESULT_VARIABLE result)
file(READ ${TREL_WORK_DIR}/host.log output)
message("${output}")
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the host failed (${result})")
endif()
