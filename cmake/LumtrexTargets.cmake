# Helpers shared by every folder's CMakeLists.txt.
#
# Sources are collected per folder, so adding a file to a folder needs no edit here.

# lumtrex_library(<target> [SUBDIRS ...] [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A static library from every .cpp of the current folder and of the named subfolders (not
# tests/, fuzz/ or bench/). Code includes headers by their path from the project root, so the
# root is the only public include folder.
function(lumtrex_library target)
  cmake_parse_arguments(ARG "" "" "SUBDIRS;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(sub IN LISTS ARG_SUBDIRS)
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.h)
  endforeach()
  file(GLOB srcs CONFIGURE_DEPENDS ${globs})
  list(FILTER srcs INCLUDE REGEX "\\.cpp$")
  if(NOT srcs)
    # A folder with headers only (or none yet): its users still get the include folder and
    # the libraries it names.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}
                                                   ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${target} INTERFACE ${ARG_PUBLIC_LIBS})
    return()
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${globs})
  add_library(${target} STATIC ${srcs})
  set_property(GLOBAL APPEND PROPERTY LUMTREX_PRODUCTION_LIBRARIES ${target})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}
                                               ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

# lumtrex_test_code(<target>)
# Test code compiles at -O1 where the build optimises, in every build alike (CI's too), so that
# what CI compiles and links is what a user's `scripts/dev test` compiles and links. The code
# under test keeps the build's optimisation; the tests' own code (assertion macros expanded by
# the thousand) compiles in half the time at -O1 and runs as fast where it matters. The test
# programs' precompiled headers come through here too, so both sides agree on __OPTIMIZE__.
function(lumtrex_test_code target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:-O1>)
endfunction()

# lumtrex_tests(<target> LIBS ... [EXCLUDE ...])
# One GoogleTest executable <target>_tests from tests/*.cpp, registered with CTest. EXCLUDE names
# sources of tests/ (relative to the folder) that a fixture library of their own builds; the
# tests get them by linking that library.
function(lumtrex_tests target)
  cmake_parse_arguments(ARG "" "" "LIBS;EXCLUDE" ${ARGN})
  if(NOT LUMTREX_TESTS)
    return()
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_executable(${target}_tests ${srcs})
  lumtrex_test_code(${target}_tests)
  target_include_directories(${target}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_link_libraries(${target}_tests PRIVATE ${target} ${ARG_LIBS} testsupport testsupport_main GTest::gtest GTest::gmock)
  target_compile_definitions(${target}_tests PRIVATE
    TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  # Tests of the folders that draw or show windows (ui/, the canvas) need Qt Gui; the others
  # form `nongui_tests`, labelled "nongui", which the sanitizer build runs.
  if(CMAKE_CURRENT_SOURCE_DIR MATCHES "/(ui|gfx)$")
    set(label gui)
  else()
    set(label nongui)
    if(NOT TARGET nongui_tests)
      add_custom_target(nongui_tests)
    endif()
    add_dependencies(nongui_tests ${target}_tests)
  endif()
  lumtrex_discover_tests(${target}_tests ${label})
endfunction()

# lumtrex_discover_tests(<executable> <label>)
# Registers the GoogleTest cases of an executable with CTest under the label. Every test runs
# offscreen and with the virtual default printer (A4, 600 dpi), so output code works on
# machines without printers.
function(lumtrex_discover_tests executable label)
  gtest_discover_tests(${executable} DISCOVERY_MODE PRE_TEST
                       PROPERTIES TIMEOUT 300 LABELS ${label}
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                       ENVIRONMENT_MODIFICATION "LUMTREX_VIRTUAL_PRINTER=set:1"
                       WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# lumtrex_structure_gtest(<name> [BARE] SOURCES ... LIBS ...)
# A GoogleTest program of the "structure" label: checks of how a program is put together, run
# offscreen with the virtual printer like every test. It links what the checked program links,
# so its sources should read no slot and ask for no service themselves. BARE: without the
# test-support library (GoogleTest's own main), for a deliverable that links no other.
function(lumtrex_structure_gtest name)
  cmake_parse_arguments(ARG "BARE" "" "SOURCES;LIBS" ${ARGN})
  if(NOT LUMTREX_TESTS)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  lumtrex_test_code(${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  if(ARG_BARE)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} testsupport testsupport_main GTest::gtest)
  endif()
  lumtrex_discover_tests(${name} structure)
endfunction()

# lumtrex_benchmark(<name> SOURCES ... LIBS ...)
# A Google Benchmark program; built with the tree, run by hand, never by CTest. Its own code
# compiles with the build's optimisation, as the code it measures does.
function(lumtrex_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT LUMTREX_BENCHMARKS)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} testsupport benchmark::benchmark)
endfunction()

# lumtrex_fuzzer(<name> SOURCES ... LIBS ...)
# A libFuzzer target, built only with -DLUMTREX_FUZZ=ON and clang.
function(lumtrex_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT LUMTREX_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()

# lumtrex_structure_tests()
# Checks of the layout itself, registered with CTest under the label "structure": no
# test-support symbol in a production library (nm), no private header included from another
# folder, no heavy header in a product header, no free setter of a plug-in point, no include
# cycle between folders or between files, no ui/ header included outside the ui targets, no
# registration function that only tests call; and that each check fails when the rule is broken
# on purpose.
function(lumtrex_structure_tests)
  if(NOT LUMTREX_TESTS OR NOT TARGET testsupport)
    return()
  endif()
  get_property(libraries GLOBAL PROPERTY LUMTREX_PRODUCTION_LIBRARIES)
  set(files "")
  foreach(library IN LISTS libraries)
    list(APPEND files $<TARGET_FILE:${library}>)
  endforeach()
  set(script ${PROJECT_SOURCE_DIR}/cmake/CheckNoTestSupport.cmake)
  add_test(NAME Structure.ProductionLibrariesHoldNoTestSupport
           COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DTESTSUPPORT=$<TARGET_FILE:testsupport>
                   "-DLIBRARIES=${files}" -P ${script})
  # The test-support library itself posing as a product must be caught.
  add_test(NAME Structure.NmCheckCatchesTestSupportInAProduct
           COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DTESTSUPPORT=$<TARGET_FILE:testsupport>
                   -DLIBRARIES=$<TARGET_FILE:testsupport> -P ${script})
  set(private ${PROJECT_SOURCE_DIR}/cmake/CheckPrivateIncludes.cmake)
  add_test(NAME Structure.PrivateHeaderCheckCatchesAForeignInclude
           COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR}/cmake/testdata/private_include/bad
                   -P ${private})
  add_test(NAME Structure.PrivateHeaderCheckAllowsTheOwnFolder
           COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR}/cmake/testdata/private_include/good
                   -P ${private})
  # Product headers include no Qt Widgets header outside ui/ and no heavy third-party header
  # outside its wrapper; the planted examples prove that each kind of offence is caught.
  get_target_property(qt_dirs Qt6::Widgets INTERFACE_INCLUDE_DIRECTORIES)
  list(FILTER qt_dirs INCLUDE REGEX "/QtWidgets$")
  set(heavy ${PROJECT_SOURCE_DIR}/cmake/CheckHeavyIncludes.cmake)
  set(heavy_data ${PROJECT_SOURCE_DIR}/cmake/testdata/heavy_include)
  add_test(NAME Structure.HeadersIncludeNoHeavyHeaders
           COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -DQT_WIDGETS_DIR=${qt_dirs}
                   -P ${heavy})
  add_test(NAME Structure.HeavyHeaderCheckCatchesPlantedIncludes
           COMMAND ${CMAKE_COMMAND} -DROOT=${heavy_data}/bad -DQT_WIDGETS_DIR=${qt_dirs}
                   "-DEXPECT=tables/GridView.h;print/Preview.h;doc/Reader.h;base/core/net/Client.h;platform/files/ZipArchive_p.h"
                   -P ${heavy})
  add_test(NAME Structure.HeavyHeaderCheckAllowsUiAndWrappers
           COMMAND ${CMAKE_COMMAND} -DROOT=${heavy_data}/good -DQT_WIDGETS_DIR=${qt_dirs} -P ${heavy})
  set(setters ${PROJECT_SOURCE_DIR}/cmake/CheckNoFreeSetters.cmake)
  add_test(NAME Structure.NoFreeSettersOfPlugInPoints
           COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -P ${setters})
  add_test(NAME Structure.FreeSetterCheckCatchesAPlantedSetter
           COMMAND ${CMAKE_COMMAND} -DPLANT=${PROJECT_BINARY_DIR}/planted/free_setter_bad -DKIND=bad
                   -P ${setters})
  add_test(NAME Structure.FreeSetterCheckAllowsSlotsAndTests
           COMMAND ${CMAKE_COMMAND} -DPLANT=${PROJECT_BINARY_DIR}/planted/free_setter_good -DKIND=good
                   -P ${setters})
  set_tests_properties(Structure.FreeSetterCheckCatchesAPlantedSetter PROPERTIES WILL_FAIL TRUE)
  set_tests_properties(Structure.NoFreeSettersOfPlugInPoints Structure.FreeSetterCheckCatchesAPlantedSetter
                       Structure.FreeSetterCheckAllowsSlotsAndTests PROPERTIES LABELS structure)
  set_tests_properties(Structure.NmCheckCatchesTestSupportInAProduct
                       Structure.PrivateHeaderCheckCatchesAForeignInclude PROPERTIES WILL_FAIL TRUE)
  set_tests_properties(Structure.ProductionLibrariesHoldNoTestSupport
                       Structure.NmCheckCatchesTestSupportInAProduct
                       Structure.PrivateHeaderCheckCatchesAForeignInclude
                       Structure.PrivateHeaderCheckAllowsTheOwnFolder
                       Structure.HeadersIncludeNoHeavyHeaders
                       Structure.HeavyHeaderCheckCatchesPlantedIncludes
                       Structure.HeavyHeaderCheckAllowsUiAndWrappers PROPERTIES LABELS structure)

  # The include graph of the tree (tests, benchmarks and fuzzers aside), and the same
  # checks over small planted trees, each with one fault (or none).
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(graph ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/CheckIncludeGraph.py)
  set(tree --root ${PROJECT_SOURCE_DIR} --exclude cmake/testdata)
  set(planted ${PROJECT_SOURCE_DIR}/cmake/testdata/include_graph)
  add_test(NAME Structure.NoIncludeCycleBetweenFolders COMMAND ${graph} ${tree} folders)
  add_test(NAME Structure.NoIncludeCycleBetweenFiles COMMAND ${graph} ${tree} files)
  # The test-support library is linked into tests only.
  add_test(NAME Structure.NoUiHeaderOutsideTheUiTargets COMMAND ${graph} ${tree} --exclude testsupport ui)
  add_test(NAME Structure.IncludesNamedFromTheRoot COMMAND ${graph} ${tree} rooted)
  add_test(NAME Structure.FolderCycleCheckCatchesAPlantedCycle COMMAND ${graph} --root ${planted}/folder_cycle folders)
  # A library that includes a header of tools/ closes a cycle with the tool that includes it.
  add_test(NAME Structure.FolderCycleCheckSeesTools COMMAND ${graph} --root ${planted}/tool_cycle folders)
  add_test(NAME Structure.FileCycleCheckCatchesAPlantedCycle COMMAND ${graph} --root ${planted}/file_cycle files)
  add_test(NAME Structure.UiCheckCatchesAPlantedInclude COMMAND ${graph} --root ${planted}/ui_include ui)
  add_test(NAME Structure.RootedCheckCatchesAnIncludeByNameAlone COMMAND ${graph} --root ${planted}/unrooted rooted)
  add_test(NAME Structure.IncludeGraphChecksAcceptALayeredTree
           COMMAND ${graph} --root ${planted}/layered folders files ui rooted)
  set_tests_properties(Structure.FolderCycleCheckCatchesAPlantedCycle PROPERTIES
                       PASS_REGULAR_EXPRESSION "cycle among alpha, beta:")
  set_tests_properties(Structure.FolderCycleCheckSeesTools PROPERTIES
                       PASS_REGULAR_EXPRESSION "cycle among lib, tools/bid:")
  set_tests_properties(Structure.FileCycleCheckCatchesAPlantedCycle PROPERTIES
                       PASS_REGULAR_EXPRESSION "cycle among core/First.h, core/Second.h:")
  set_tests_properties(Structure.UiCheckCatchesAPlantedInclude PROPERTIES
                       PASS_REGULAR_EXPRESSION "core/Engine.cpp:[0-9]+ includes core/ui/View.h")
  set_tests_properties(Structure.RootedCheckCatchesAnIncludeByNameAlone PROPERTIES
                       PASS_REGULAR_EXPRESSION "core/Engine.cpp:2 includes core/Engine_p.h by its name")
  set_tests_properties(Structure.NoIncludeCycleBetweenFolders Structure.NoIncludeCycleBetweenFiles
                       Structure.NoUiHeaderOutsideTheUiTargets Structure.IncludesNamedFromTheRoot
                       Structure.RootedCheckCatchesAnIncludeByNameAlone
                       Structure.FolderCycleCheckCatchesAPlantedCycle
                       Structure.FolderCycleCheckSeesTools Structure.FileCycleCheckCatchesAPlantedCycle Structure.UiCheckCatchesAPlantedInclude
                       Structure.IncludeGraphChecksAcceptALayeredTree PROPERTIES LABELS structure)

  # CI's build and a user's compile every object alike but for the debug information; a
  # planted difference (another optimisation in the other tree) is caught.
  set(same ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/CheckSameOptimisation.py
      ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  add_test(NAME Structure.CiCompilesAsAUserBuilds COMMAND ${same})
  add_test(NAME Structure.SameOptimisationCheckCatchesAPlantedFlag
           COMMAND ${same} --plant -DCMAKE_CXX_FLAGS=-O0)
  set_tests_properties(Structure.SameOptimisationCheckCatchesAPlantedFlag PROPERTIES
                       PASS_REGULAR_EXPRESSION "objects compile otherwise")
  set_tests_properties(Structure.CiCompilesAsAUserBuilds Structure.SameOptimisationCheckCatchesAPlantedFlag
                       PROPERTIES LABELS structure TIMEOUT 300)

  # Every Register...()/Install...() function is called by the product, not only by tests; and
  # the check catches a planted module that only its test registers.
  set(callers ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/CheckRegistrationCallers.py)
  set(callers_data ${PROJECT_SOURCE_DIR}/cmake/testdata/registration_callers)
  add_test(NAME Structure.EveryRegistrationHasAProductCaller COMMAND ${callers} ${tree})
  add_test(NAME Structure.RegistrationCheckCatchesATestOnlyCaller COMMAND ${callers} --root ${callers_data}/bad)
  add_test(NAME Structure.RegistrationCheckAcceptsAStartupListCaller COMMAND ${callers} --root ${callers_data}/good)
  set_tests_properties(Structure.RegistrationCheckCatchesATestOnlyCaller PROPERTIES
                       PASS_REGULAR_EXPRESSION "alpha/Module.h: InstallAlpha")
  set_tests_properties(Structure.EveryRegistrationHasAProductCaller Structure.RegistrationCheckCatchesATestOnlyCaller
                       Structure.RegistrationCheckAcceptsAStartupListCaller PROPERTIES LABELS structure)
endfunction()
