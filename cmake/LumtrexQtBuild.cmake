# What the targets that link Qt get, and the others do not: moc and precompiled headers.
#
# moc runs only for targets that link Qt (CMAKE_AUTOMOC would scan every target).
#
# Precompiled headers for the targets that link Qt. Qt's headers cost two to three seconds
# of every file that includes them; parsed once per kind of target and reused (REUSE_FROM) by
# every library, test program and benchmark of that kind, they cost a fraction. Targets that
# link Qt Widgets get Widgets' headers as well; targets that link only Qt Gui never see them,
# so a Widgets class used outside ui/ still fails to compile. A library's position-independent
# code (-fPIC) and a test program's cannot share one file, hence a library and a test donor of
# each kind. All users of a donor compile with the same flags apart from definitions its headers
# never read, which GCC checks (-Winvalid-pch).
#
# Targets without Qt get none: GCC loads a precompiled header whole into every file, and for
# the standard headers alone that costs as much as it saves (measured: 3 % of their compile).
#
# GCC 12 does not keep "#pragma GCC diagnostic" in a precompiled header (fixed in GCC 13), so
# libstdc++'s own silencing of three middle-end warnings inside std::string is lost and they
# fire on correct code; with GCC 12 the targets that use the headers go without those three.
#
# lumtrex_qt_build() is called once, after every folder has made its targets.
# -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without them (all warnings, and proof that
# every file includes what it uses).

set(lumtrex_pch_std
  <algorithm> <array> <cstdint> <cstring> <functional> <map> <memory> <mutex> <string>
  <string_view> <unordered_map> <utility> <vector>)
set(lumtrex_pch_gui
  <QByteArray> <QColor> <QFont> <QFontMetrics> <QImage> <QObject> <QPainter> <QString>
  <QStringList> <QTimer> <QTransform>)
set(lumtrex_pch_widgets
  <QApplication> <QCheckBox> <QComboBox> <QDialog> <QFrame> <QGridLayout> <QHBoxLayout>
  <QLabel> <QLineEdit> <QMenu> <QPlainTextEdit> <QPushButton> <QToolButton> <QVBoxLayout>
  <QWidget>)
set(lumtrex_pch_test <gtest/gtest.h>)

# Whether <target> links Qt6::Widgets or Qt6::Gui through the project's own libraries
# (imported targets are not followed: PrintSupport's use of Widgets does not make a user a
# Widgets target). Sets <out> to "widgets", "gui" or "".
function(_lumtrex_qt_kind target out)
  set(pending ${target})
  set(seen "")
  set(kind "")
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(current STREQUAL "Qt6::Widgets")
      set(kind widgets)
      break()
    elseif(current STREQUAL "Qt6::Gui")
      set(kind gui)
      continue()
    endif()
    if(NOT TARGET ${current})
      continue()
    endif()
    get_target_property(imported ${current} IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(type ${current} TYPE)
    set(links "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(link IN LISTS links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(NOT link MATCHES "^\\$<")
        list(APPEND pending ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} "${kind}" PARENT_SCOPE)
endfunction()

# Every target made in <dir> and below.
function(_lumtrex_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _lumtrex_targets_below(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(_lumtrex_pch_donor name kind program)
  set(source ${PROJECT_BINARY_DIR}/pch/${name}.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// The precompiled headers' own compile unit.\n")
  endif()
  set(headers ${lumtrex_pch_std} ${lumtrex_pch_gui})
  set(libs Qt6::Gui)
  if(kind STREQUAL "widgets")
    list(APPEND headers ${lumtrex_pch_widgets})
    list(APPEND libs Qt6::Widgets)
  endif()
  if(program)
    # A program of its own, so that it compiles as the test programs do (-fPIE).
    list(APPEND headers ${lumtrex_pch_test})
    list(APPEND libs GTest::gtest GTest::gtest_main)
    add_executable(${name} ${source})
    lumtrex_test_code(${name})
  else()
    add_library(${name} OBJECT ${source})
  endif()
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  target_link_libraries(${name} PRIVATE ${libs})
  target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

function(lumtrex_qt_build)
  _lumtrex_targets_below(${PROJECT_SOURCE_DIR} targets)
  set(precompile TRUE)
  if(CMAKE_DISABLE_PRECOMPILE_HEADERS OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(precompile FALSE)
  endif()
  if(precompile)
    foreach(kind IN ITEMS gui widgets)
      _lumtrex_pch_donor(pch_lib_${kind} ${kind} FALSE)
      if(LUMTREX_TESTS)
        _lumtrex_pch_donor(pch_test_${kind} ${kind} TRUE)
      endif()
    endforeach()
  endif()
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    _lumtrex_qt_kind(${target} kind)
    if(NOT kind)
      set_target_properties(${target} PROPERTIES AUTOMOC OFF)
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    if(NOT precompile OR NOT sources)
      continue()  # made from another target's objects, or headers only
    endif()
    if(type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "OBJECT_LIBRARY")
      set(donor pch_lib)
    elseif(type STREQUAL "EXECUTABLE" AND target MATCHES "_tests$" AND LUMTREX_TESTS)
      set(donor pch_test)
    elseif(type STREQUAL "EXECUTABLE" AND target MATCHES "_bench$")
      set(donor pch_lib)  # Qt's -fPIC makes them compile as the libraries do
    else()
      continue()  # the products' programs, tools of a file or two, plug-in modules
    endif()
    target_precompile_headers(${target} REUSE_FROM ${donor}_${kind})
    if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      target_compile_options(${target} PRIVATE
        -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
    endif()
  endforeach()
endfunction()
