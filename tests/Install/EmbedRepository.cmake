# Takes the repository into an outer project with add_subdirectory(), builds a program of the
# outer project that links libQelHost by its namespaced name (and so the module and the
# services), and runs that program: it loads the module the embedded build made and unloads it.
include(${CMAKE_CURRENT_LIST_DIR}/NestedProject.cmake)

set(build ${TREL_WORK_DIR}/build)
trel_configure("the outer project" ${TREL_OUTER_DIR} ${build} -DTREL_SOURCE_DIR=${TREL_SOURCE_DIR}
    -DTREL_SANITIZE=${TREL_SANITIZE} -DTREL_EXPECTED_VERSION=${TREL_VERSION})
# The outer project's host by its target alone: the module and the services come with it.
trel_run("building the outer project's host"
    COMMAND ${CMAKE_COMMAND} --build ${build} --parallel 4 --target outer-host)
foreach(service ZentBinIndexer ZentPhoneticIndexer ZentSearch)
    if(NOT EXISTS ${build}/trel/bin/${service})
        message(FATAL_ERROR "Building the outer project's host did not build ${service}")
    endif()
endforeach()
trel_private_tmpdir(${TREL_WORK_DIR}/tmp)
trel_run("the outer project's host" OUTPUT described COMMAND ${build}/outer-host)
trel_expect("the outer project's host" "${described}" "plugin: Search Client Plugin\n"
    "components: 3\n" "unloaded\n")
