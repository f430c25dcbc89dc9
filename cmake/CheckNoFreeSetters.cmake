# Plug-in points are slots of the binding set (platform/process/Bindings.h), not free setters: no header
# outside tests declares a function `Set...Factory(`, `Set...Hook(`, `Set...Service(` or
# `Set...Handler(` at file scope.
# Script mode: cmake -DROOT=<folder> -P CheckNoFreeSetters.cmake fails with the offending lines.
# Self-test: cmake -DPLANT=<folder> -DKIND=bad|good -P CheckNoFreeSetters.cmake writes a small
# tree there (bad: a product header with a free setter; good: a slot, an owner's plain state
# setter and a test fake's setter) and checks it. The trees are written at test time so that no
# header of the source tree holds a planted setter.

function(lumtrex_check_no_free_setters root)
  get_filename_component(root ${root} ABSOLUTE)
  file(GLOB_RECURSE headers RELATIVE ${root} ${root}/*.h)
  set(offences "")
  foreach(header IN LISTS headers)
    if(header MATCHES "^build" OR header MATCHES "(^|/)tests/" OR header MATCHES "^testsupport/"
       OR header MATCHES "^cmake/testdata/")
      continue()
    endif()
    file(STRINGS ${root}/${header} lines
         REGEX "^(void|inline void) Set[A-Za-z]*(Factory|Hook|Service|Handler)\\(")
    foreach(line IN LISTS lines)
      string(APPEND offences "\n  ${header}: ${line}")
    endforeach()
  endforeach()
  if(offences)
    message(FATAL_ERROR "Free setters of plug-in points (bind a slot instead):${offences}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED ROOT)
  lumtrex_check_no_free_setters(${ROOT})
elseif(CMAKE_SCRIPT_MODE_FILE AND DEFINED PLANT)
  file(REMOVE_RECURSE ${PLANT})
  set(setter "void Set")
  if(KIND STREQUAL "bad")
    file(WRITE ${PLANT}/alpha/Plugged.h
         "#pragma once\n#include <functional>\n${setter}ViewFactory(std::function<void*()> factory);\n")
  else()
    file(WRITE ${PLANT}/alpha/Plugged.h
         "#pragma once\nstruct BViewFactory { using Type = int; };\nvoid SetOpenMode(int mode);\n")
    file(WRITE ${PLANT}/alpha/tests/Fake.h "#pragma once\n${setter}FakeService(int value);\n")
  endif()
  lumtrex_check_no_free_setters(${PLANT})
endif()
