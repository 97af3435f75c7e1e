# Installs the build into a fresh prefix and uses it as a host team does: checks the layout,
# builds the example consumer with find_package(TrelSearchClient 1.0) and runs it (it loads the
# module, searches the demo project through a stand-in service it starts, and unloads), builds
# the same program from pkg-config's flags and runs it, runs trelhost from the install and from a
# moved copy of it, and checks the archive cpack makes.
include(${CMAKE_CURRENT_LIST_DIR}/NestedProject.cmake)

file(REMOVE_RECURSE ${TREL_WORK_DIR})
set(prefix ${TREL_WORK_DIR}/prefix)
trel_private_tmpdir(${TREL_WORK_DIR}/tmp)

trel_run("cmake --install" COMMAND ${CMAKE_COMMAND} --install ${TREL_BUILD_DIR} --prefix ${prefix})
foreach(file
        bin/trelhost
        ${TREL_LIBDIR}/${TREL_PLATFORM_NAME}
        ${TREL_LIBDIR}/${TREL_HOST_NAME}
        ${TREL_PLATFORMDIR}/ZentBinIndexer
        ${TREL_PLATFORMDIR}/ZentPhoneticIndexer
        ${TREL_PLATFORMDIR}/ZentSearch
        ${TREL_PLUGINDIR}/${TREL_MODULE_NAME}
        ${TREL_INCLUDEDIR}/Interfaces/ISearchClient.h
        ${TREL_INCLUDEDIR}/Qel/QelEntryPoints.h
        ${TREL_INCLUDEDIR}/Platform/Threads/Mutex.h
        ${TREL_INCLUDEDIR}/StandIns/Host/QelPluginLoader.h
        ${TREL_LIBDIR}/cmake/TrelSearchClient/TrelSearchClientConfig.cmake
        ${TREL_LIBDIR}/cmake/TrelSearchClient/TrelSearchClientConfigVersion.cmake
        ${TREL_LIBDIR}/cmake/TrelSearchClient/TrelSearchClientTargets.cmake
        ${TREL_LIBDIR}/pkgconfig/TrelSearchClient.pc
        ${TREL_LIBDIR}/pkgconfig/TrelPlatform.pc)
    if(NOT EXISTS ${prefix}/${file})
        message(FATAL_ERROR "The install has no ${file}")
    endif()
endforeach()

# The libraries a host links name their major version; every binary is stripped, its debug
# information apart in .debug/ beside it and named by its debug link.
foreach(library ${TREL_PLATFORM_NAME} ${TREL_HOST_NAME})
    string(REGEX REPLACE "\\.so\\..*" ".so" base ${library})
    trel_run("reading ${library}" OUTPUT headers COMMAND ${TREL_OBJDUMP} -p ${prefix}/${TREL_LIBDIR}/${library})
    trel_expect("${library}" "${headers}" "SONAME               ${base}.${TREL_VERSION_MAJOR}\n")
    if(NOT EXISTS ${prefix}/${TREL_LIBDIR}/${base}.${TREL_VERSION_MAJOR})
        message(FATAL_ERROR "The install has no ${base}.${TREL_VERSION_MAJOR}")
    endif()
endforeach()
foreach(binary bin/trelhost ${TREL_LIBDIR}/${TREL_PLATFORM_NAME} ${TREL_PLATFORMDIR}/ZentSearch
        ${TREL_PLUGINDIR}/${TREL_MODULE_NAME})
    get_filename_component(folder ${prefix}/${binary} DIRECTORY)
    get_filename_component(name ${binary} NAME)
    trel_run("reading ${binary}" OUTPUT sections COMMAND ${TREL_OBJDUMP} -h ${prefix}/${binary})
    trel_expect("${binary}" "${sections}" ".gnu_debuglink")
    if(sections MATCHES "\\.debug_info")
        message(FATAL_ERROR "${binary} is not stripped:\n${sections}")
    endif()
    trel_run("reading its debug file" OUTPUT sections
        COMMAND ${TREL_OBJDUMP} -h ${folder}/.debug/${name}.debug)
    if(TREL_BUILD_TYPE MATCHES "Deb")
        trel_expect("the debug file of ${binary}" "${sections}" ".debug_info")
    endif()
endforeach()

# pkg-config for the platform library alone: a program that calls it directly.
find_program(TREL_PKG_CONFIG pkg-config REQUIRED)
set(ENV{PKG_CONFIG_PATH} ${prefix}/${TREL_LIBDIR}/pkgconfig)
trel_run("pkg-config TrelPlatform" OUTPUT platform_flags
    COMMAND ${TREL_PKG_CONFIG} --cflags --libs TrelPlatform)
separate_arguments(platform_flags UNIX_COMMAND "${platform_flags}")
separate_arguments(sanitizer_flags UNIX_COMMAND "${TREL_CXX_FLAGS}")
file(WRITE ${TREL_WORK_DIR}/toggles.cpp [=[
#include "Platform/Togl.h"
#include <cstdio>
int main() {
    Togl_Initialize();
    Togl_SetToggle("trel/pkg-config", true);
    std::puts(Togl_GetToggle("trel/pkg-config") ? "toggle: 1" : "toggle: 0");
}
]=])
trel_run("building with pkg-config TrelPlatform" COMMAND ${TREL_CXX_COMPILER} -std=c++17 -fPIC
    ${sanitizer_flags} ${TREL_WORK_DIR}/toggles.cpp ${platform_flags}
    -Wl,-rpath,${prefix}/${TREL_LIBDIR} -o ${TREL_WORK_DIR}/toggles)
trel_run("the pkg-config TrelPlatform program" OUTPUT toggled COMMAND ${TREL_WORK_DIR}/toggles)
trel_expect("the pkg-config TrelPlatform program" "${toggled}" "toggle: 1\n")

# find_package and the imported targets.
set(consumer ${TREL_WORK_DIR}/consumer)
trel_configure("the consumer" ${TREL_CONSUMER_DIR} ${consumer} -DCMAKE_PREFIX_PATH=${prefix})
trel_run("building the consumer" COMMAND ${CMAKE_COMMAND} --build ${consumer} --parallel 2)
trel_run("the consumer" OUTPUT found COMMAND ${consumer}/trel-consumer ${TREL_PROJECT} harbour)
trel_expect("the consumer" "${found}" "found: 3\n" "1 B-Roll/Coast/Seagulls over the harbour\n"
    "1 Interviews/Harbour master interview\n")

# pkg-config: the same program from the .pc file's flags, with the module path it names.
trel_run("pkg-config" OUTPUT pc_flags
    COMMAND ${TREL_PKG_CONFIG} --cflags --libs TrelSearchClient)
trel_run("pkg-config" OUTPUT pc_module
    COMMAND ${TREL_PKG_CONFIG} --variable=module TrelSearchClient)
string(STRIP "${pc_module}" pc_module)
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
trel_run("building the consumer with pkg-config" COMMAND ${TREL_CXX_COMPILER} -std=c++17 -fPIC
    ${sanitizer_flags} "-DTREL_MODULE=\"${pc_module}\"" ${TREL_CONSUMER_DIR}/main.cpp ${pc_flags}
    -Wl,-rpath,${prefix}/${TREL_LIBDIR} -o ${TREL_WORK_DIR}/consumer-pkg-config)
trel_run("the pkg-config consumer" OUTPUT found
    COMMAND ${TREL_WORK_DIR}/consumer-pkg-config ${TREL_PROJECT} lights)
trel_expect("the pkg-config consumer" "${found}" "found: 1\n"
    "1 B-Roll/Town/Harbour lights at night\n")

# trelhost finds the module in the plug-in folder, its libraries through its run path and the
# services beside libTrelPlatform, also once the whole install has been moved elsewhere.
trel_run("trelhost --version" OUTPUT version COMMAND ${prefix}/bin/trelhost --version)
trel_expect("trelhost --version" "${version}" "1.0")
set(moved ${TREL_WORK_DIR}/moved)
file(RENAME ${prefix} ${moved})
trel_run("trelhost from the moved install" OUTPUT found
    COMMAND ${moved}/bin/trelhost --project ${TREL_PROJECT} search harbour)
trel_expect("trelhost from the moved install" "${found}" "found: 3"
    "B-Roll/Town/Harbour lights at night")

# cpack: the same install as one archive.
trel_run("cpack" COMMAND ${CMAKE_CPACK_COMMAND} --config ${TREL_BUILD_DIR}/CPackConfig.cmake
    -B ${TREL_WORK_DIR}/package)
set(archive ${TREL_WORK_DIR}/package/${TREL_PACKAGE_NAME}.tar.gz)
if(NOT EXISTS ${archive})
    message(FATAL_ERROR "cpack made no ${archive}")
endif()
trel_run("listing the archive" OUTPUT listing COMMAND ${CMAKE_COMMAND} -E tar tf ${archive})
trel_expect("the archive" "${listing}" "${TREL_PACKAGE_NAME}/bin/trelhost\n"
    "${TREL_PACKAGE_NAME}/${TREL_PLUGINDIR}/${TREL_MODULE_NAME}\n"
    "${TREL_PACKAGE_NAME}/${TREL_PLATFORMDIR}/ZentSearch\n"
    "${TREL_PACKAGE_NAME}/${TREL_INCLUDEDIR}/Interfaces/ISearchClient.h\n"
    "${TREL_PACKAGE_NAME}/${TREL_PLUGINDIR}/.debug/${TREL_MODULE_NAME}.debug\n")
