# Cross build for 64-bit Windows with Debian's mingw-w64 (posix threads) against a Qt 5.15 built
# for it. TREL_QT_PREFIX names that Qt; ./run build --windows passes it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TREL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TREL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TREL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TREL_MINGW_TRIPLE}-windres)
set(CMAKE_OBJDUMP ${TREL_MINGW_TRIPLE}-objdump)

set(TREL_QT_PREFIX "" CACHE PATH "Qt 5.15 built for mingw-w64")
# try_compile projects get their own copy of the toolchain; they need the same Qt.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TREL_QT_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${TREL_MINGW_TRIPLE} ${TREL_QT_PREFIX})
set(CMAKE_PREFIX_PATH ${TREL_QT_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs, and gtest's test discovery, run through wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run)
