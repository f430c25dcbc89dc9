# Fails when a production library defines a symbol that the test-support library defines:
# fakes, probes and temporary folders belong to tests and benchmarks only.
#   cmake -DNM=<nm> -DTESTSUPPORT=<libtestsupport.a> -DLIBRARIES=<lib;lib...> -P CheckNoTestSupport.cmake
# Only the test-support library's own strong definitions count (text, data, read-only data,
# bss); inline functions and template instances that both may carry are weak and left aside.

function(defined_symbols library kinds out)
  execute_process(COMMAND ${NM} --defined-only --format=posix ${library}
                  OUTPUT_VARIABLE listing RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm failed on ${library}: ${err}")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${listing}")
  set(symbols "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ]+) ([A-Za-z]) ")
      set(name "${CMAKE_MATCH_1}")
      string(FIND "${kinds}" "${CMAKE_MATCH_2}" kind)
      if(kind GREATER -1)
        list(APPEND symbols "${name}")
      endif()
    endif()
  endforeach()
  set(${out} "${symbols}" PARENT_SCOPE)
endfunction()

defined_symbols(${TESTSUPPORT} "TDRB" support)
list(REMOVE_DUPLICATES support)
set(found "")
foreach(library IN LISTS LIBRARIES)
  defined_symbols(${library} "TtDdRrBbWwVv" product)
  foreach(symbol IN LISTS product)
    list(FIND support "${symbol}" at)
    if(at GREATER -1)
      string(APPEND found "\n  ${library}: ${symbol}")
    endif()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "Test support in production libraries:${found}")
endif()
message(STATUS "No test-support symbol in ${LIBRARIES}")
