# Reads the built module's export table the way a loader sees it and requires exactly the six
# entry points: `objdump -p` on a Windows DLL (its export name table), `objdump -T` on an ELF
# shared object (its defined dynamic symbols).
#   cmake -DOBJDUMP=<objdump> -DMODULE=<module file> -DPE=<ON|OFF> -P ModuleExports.cmake
set(expected QelCanUnloadNow QelGetClassFactory QelRegisterComponent QelRegisterPlugin QelShutdown
    QelStartup)

if(PE)
    execute_process(COMMAND ${OBJDUMP} -p ${MODULE} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
else()
    execute_process(COMMAND ${OBJDUMP} -T ${MODULE} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
endif()
if(failed)
    message(FATAL_ERROR "${OBJDUMP} could not read ${MODULE}")
endif()

string(REPLACE "\n" ";" lines "${dump}")
set(exported)
set(inTable OFF)
foreach(line IN LISTS lines)
    if(PE)
        if(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
            set(inTable ON)
        elseif(inTable AND line MATCHES "^[ \t]*\\[ *[0-9]+\\] (.+)$")
            list(APPEND exported "${CMAKE_MATCH_1}")
        elseif(inTable)
            set(inTable OFF)
        endif()
    elseif(line MATCHES "^[0-9a-f]+ .* \\.text\t[0-9a-f]+ +[^ ]+ +([^ ]+)$")
        list(APPEND exported "${CMAKE_MATCH_1}")
    endif()
endforeach()

list(SORT exported)
if(NOT exported STREQUAL expected)
    message(FATAL_ERROR "${MODULE} exports [${exported}], not exactly [${expected}]")
endif()
message(STATUS "${MODULE} exports exactly the six entry points")
