# Installs the Windows build into a folder of its own and has a program that lives elsewhere
# load the installed module as the README tells a host to (LoadInstalledModule_win.cpp).
#   -DTREL_BUILD_DIR -DTREL_WORK_DIR -DTREL_PLUGINDIR -DTREL_MODULE_NAME -DTREL_LOADER
#   -DTREL_EMULATOR (a list: the program that runs Windows programs here, and its arguments)
file(REMOVE_RECURSE ${TREL_WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${TREL_BUILD_DIR} --prefix ${TREL_WORK_DIR}/install
    RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${installed}")
endif()
set(module ${TREL_WORK_DIR}/install/${TREL_PLUGINDIR}/${TREL_MODULE_NAME})
if(NOT EXISTS ${module})
    message(FATAL_ERROR "the install has no ${TREL_PLUGINDIR}/${TREL_MODULE_NAME}")
endif()
# The program is copied out of the build folder, away from every DLL there.
file(COPY ${TREL_LOADER} DESTINATION ${TREL_WORK_DIR}/elsewhere)
get_filename_component(loader_name ${TREL_LOADER} NAME)
# Wine's drive Z: is the Unix root.
string(REPLACE "/" "\\" windows_path "Z:${module}")
execute_process(COMMAND ${TREL_EMULATOR} ${TREL_WORK_DIR}/elsewhere/${loader_name} ${windows_path}
    WORKING_DIRECTORY ${TREL_WORK_DIR}/elsewhere
    RESULT_VARIABLE loaded ERROR_VARIABLE why)
if(NOT loaded EQUAL 0)
    message(FATAL_ERROR "loading ${module} from another folder failed (${loaded}): ${why}")
endif()
