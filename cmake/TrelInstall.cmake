# What `cmake --install` puts where, the targets it exports for find_package(TrelSearchClient),
# the pkg-config file, and the archives `cpack` makes of an install.
#
#   bin/trelhost                                   the command-line host
#   lib/libTrelPlatform.so.1  lib/libQelHost.so.1  the platform library and the host framework
#   lib/ZentBinIndexer ...                         the services, beside libTrelPlatform
#   lib/TrelSearchClient/plugins/libTrelSearchClient.so   the plug-in module
#   include/TrelSearchClient/{Interfaces,Qel,Platform,StandIns/Host}/   the headers a host uses
#   lib/cmake/TrelSearchClient/  lib/pkgconfig/TrelSearchClient.pc  lib/pkgconfig/TrelPlatform.pc
#   .debug/<binary>.debug beside each binary          the debug information, the binaries stripped
#
# On Windows the DLLs, the services and the module are all in bin/.
include(CMakePackageConfigHelpers)

set(TREL_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/TrelSearchClient)
set(TREL_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# Installed binaries find the libraries beside libTrelPlatform through a run path relative to
# their own folder, so an install can be moved as a whole. The module and trelhost, installed
# away from that folder, look beside themselves (where everything lies in the build folder)
# and then there.
function(trel_install_rpath target folder)
    file(RELATIVE_PATH to_libraries ${CMAKE_INSTALL_PREFIX}/${folder}
        ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR})
    string(REGEX REPLACE "/$" "" to_libraries "${to_libraries}")
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN;$ORIGIN/${to_libraries}")
endfunction()
trel_install_rpath(TrelSearchClient ${TREL_INSTALL_PLUGINDIR})
trel_install_rpath(trelhost ${CMAKE_INSTALL_BINDIR})

set_target_properties(TrelSearchInterfaces PROPERTIES EXPORT_NAME Interfaces)
set_target_properties(TrelSearchClient PROPERTIES EXPORT_NAME Module)

install(TARGETS TrelSearchInterfaces TrelPlatform QelHost
    EXPORT TrelSearchClientTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS TrelSearchClient
    EXPORT TrelSearchClientTargets
    RUNTIME DESTINATION ${TREL_INSTALL_PLUGINDIR}
    LIBRARY DESTINATION ${TREL_INSTALL_PLUGINDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS ZentBinIndexer ZentPhoneticIndexer ZentSearch
    EXPORT TrelSearchClientTargets
    RUNTIME DESTINATION ${TREL_INSTALL_PLATFORMDIR})
install(TARGETS trelhost
    EXPORT TrelSearchClientTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Installed binaries are stripped; their debug information lies apart beside them, in .debug/.
if(CMAKE_OBJCOPY)
    foreach(installed
            "TrelPlatform|${TREL_INSTALL_PLATFORMDIR}" "QelHost|${TREL_INSTALL_PLATFORMDIR}"
            "TrelSearchClient|${TREL_INSTALL_PLUGINDIR}" "trelhost|${CMAKE_INSTALL_BINDIR}"
            "ZentBinIndexer|${TREL_INSTALL_PLATFORMDIR}"
            "ZentPhoneticIndexer|${TREL_INSTALL_PLATFORMDIR}"
            "ZentSearch|${TREL_INSTALL_PLATFORMDIR}")
        string(REPLACE "|" ";" installed "${installed}")
        list(GET installed 0 target)
        list(GET installed 1 folder)
        install(CODE "include(\"${PROJECT_SOURCE_DIR}/cmake/TrelSplitDebug.cmake\")
trel_split_debug(\"${CMAKE_OBJCOPY}\"
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${folder}/$<TARGET_FILE_NAME:${target}>\")")
    endforeach()
else()
    message(STATUS "No objcopy: installed binaries keep their debug information")
endif()
if(WIN32)
    # A DLL is found beside the program, so Qt's and the compiler's runtime come along.
    install(FILES ${TREL_RUNTIME_DLLS} DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The headers a host compiles against, under the paths the code includes them by: the
# interfaces with their UIDs, the frame's side of the binary contract (no implementation
# templates), the platform libraries' declarations and the host framework of libQelHost.
install(FILES
    Interfaces/IFuture.h
    Interfaces/IFutureCompletor.h
    Interfaces/IRequestPrecondition.h
    Interfaces/ISearchClient.h
    Interfaces/ISearchClientFactory.h
    Interfaces/ISearchClientFindMobFuture.h
    Interfaces/ISearchClientGetIndexStatsFuture.h
    Interfaces/ISearchClientGetPropertyFuture.h
    Interfaces/ISearchClientSendXMLFuture.h
    Interfaces/ISearchClientSetXMLFutureCompletor.h
    Interfaces/ISearchFuture.h
    Interfaces/ISearchFutureCompletor.h
    Interfaces/ISearchStringList.h
    DESTINATION ${TREL_INSTALL_INCLUDEDIR}/Interfaces)
install(FILES
    Qel/IQelClassFactory.h
    Qel/IQelSingleton.h
    Qel/IQelUnknown.h
    Qel/QelEntryPoints.h
    Qel/QelInterfaceTraits.h
    Qel/QelRef.h
    Qel/QelResult.h
    Qel/QelUID.h
    Qel/TrelSearchClientComponents.h
    DESTINATION ${TREL_INSTALL_INCLUDEDIR}/Qel)
install(FILES
    Platform/IQelComponentDescription.h
    Platform/IQelComponentRegistrar.h
    Platform/IQelHostString.h
    Platform/IQelObjectCreator.h
    Platform/IQelPluginDescription.h
    Platform/Togl.h
    Platform/TrelAppLauncher.h
    Platform/TrelPlatformExport.h
    Platform/TrelSearchSupport.h
    Platform/ZnText.h
    DESTINATION ${TREL_INSTALL_INCLUDEDIR}/Platform)
install(FILES Platform/Threads/Mutex.h DESTINATION ${TREL_INSTALL_INCLUDEDIR}/Platform/Threads)
install(FILES
    StandIns/Host/CQelComponentDescription.h
    StandIns/Host/CQelComponentRegistrar.h
    StandIns/Host/CQelHostString.h
    StandIns/Host/CQelHostUnknown.h
    StandIns/Host/CQelObjectCreator.h
    StandIns/Host/CQelPluginDescription.h
    StandIns/Host/QelHostExport.h
    StandIns/Host/QelHostObject.h
    StandIns/Host/QelPluginLoader.h
    DESTINATION ${TREL_INSTALL_INCLUDEDIR}/StandIns/Host)
install(FILES README.md CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# find_package(TrelSearchClient 1.0): the namespaced targets, a version file that accepts any
# 1.x, and the module's folder and file as variables.
install(EXPORT TrelSearchClientTargets
    NAMESPACE TrelSearchClient::
    DESTINATION ${TREL_INSTALL_CMAKEDIR})
configure_package_config_file(cmake/TrelSearchClientConfig.cmake.in
    ${PROJECT_BINARY_DIR}/TrelSearchClientConfig.cmake
    INSTALL_DESTINATION ${TREL_INSTALL_CMAKEDIR}
    PATH_VARS TREL_INSTALL_PLUGINDIR TREL_INSTALL_INCLUDEDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/TrelSearchClientConfigVersion.cmake
    VERSION ${PROJECT_VERSION}
    COMPATIBILITY SameMajorVersion)
install(FILES
    ${PROJECT_BINARY_DIR}/TrelSearchClientConfig.cmake
    ${PROJECT_BINARY_DIR}/TrelSearchClientConfigVersion.cmake
    DESTINATION ${TREL_INSTALL_CMAKEDIR})

# pkg-config: the prefix is found from the .pc file's own folder, so a moved install still
# answers with its own paths.
file(RELATIVE_PATH TREL_PKGCONFIG_TO_PREFIX ${CMAKE_INSTALL_PREFIX}/${TREL_INSTALL_PKGCONFIGDIR}
    ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" TREL_PKGCONFIG_TO_PREFIX "${TREL_PKGCONFIG_TO_PREFIX}")
configure_file(cmake/TrelSearchClient.pc.in ${PROJECT_BINARY_DIR}/TrelSearchClient.pc.in @ONLY)
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/TrelSearchClient.pc
    INPUT ${PROJECT_BINARY_DIR}/TrelSearchClient.pc.in)
install(FILES ${PROJECT_BINARY_DIR}/TrelSearchClient.pc DESTINATION ${TREL_INSTALL_PKGCONFIGDIR})
# The platform library (search support, feature toggles, text) on its own, for a host that
# calls it directly.
configure_file(cmake/TrelPlatform.pc.in ${PROJECT_BINARY_DIR}/TrelPlatform.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/TrelPlatform.pc DESTINATION ${TREL_INSTALL_PKGCONFIGDIR})

# cpack: the install as one archive, a .tar.gz on Linux and a .zip on Windows.
set(CPACK_PACKAGE_NAME TrelSearchClient)
set(CPACK_PACKAGE_VENDOR "Zent Orm")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Search client plug-in, its host framework, stand-in services and trelhost")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_SYSTEM_NAME win64)
else()
    set(CPACK_GENERATOR TGZ)
    set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME})
endif()
# Kept apart: including CPack leaves its own variable set to the source package's name.
set(TREL_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
set(CPACK_PACKAGE_FILE_NAME ${TREL_PACKAGE_FILE_NAME})
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
