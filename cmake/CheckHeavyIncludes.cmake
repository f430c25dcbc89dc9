# Headers stay light, so that compile times do not creep back: a product header (not tests/,
# bench/, fuzz/, tools/, testsupport/) includes
#   - a Qt Widgets header only inside a ui/ folder or shell/ (the targets that link Widgets);
#   - a heavy third-party header (pugixml, libzip, curl, asio, gsf, qpdf, iconv) only in the
#     one wrapper that owns the library (its .h or _p.h); everyone else goes through the wrapper.
# Source files are not checked: what a .cpp includes costs only that file.
#
# Script mode: cmake -DROOT=<source folder> -DQT_WIDGETS_DIR=<Qt's QtWidgets include folder>
#                    [-DEXPECT=<file;file...>] -P CheckHeavyIncludes.cmake
# fails with the offending lines; with EXPECT it fails unless exactly those files offend (the
# check's own test over planted examples).

cmake_policy(VERSION 3.25)

# library | pattern of its include names | the wrapper that owns it (path without .h / _p.h)
set(lumtrex_heavy_libraries
  "pugixml|^pugi(xml|config)\\.hpp$|platform/xml/XmlDom"
  "libzip|^zip(conf)?\\.h$|platform/files/ZipArchive"
  "curl|^curl/|base/core/net/HttpRequest"
  "asio|^asio(\\.hpp$|/)|newsservice/NetServerBase"
  "gsf|^gsf/|doc/storage/StructStorage"
  "qpdf|^qpdf/|print/PdfDevice"
  "iconv|^iconv\\.h$|platform/text/CodePage")

function(lumtrex_heavy_include_offences root widgets_dir out_var)
  get_filename_component(root "${root}" ABSOLUTE)
  file(GLOB widget_headers RELATIVE ${widgets_dir} ${widgets_dir}/*)
  if(NOT widget_headers)
    message(FATAL_ERROR "No Qt Widgets headers in '${widgets_dir}'")
  endif()
  # Build folders and version control lie beside the sources; only source folders are read.
  file(GLOB tops RELATIVE ${root} ${root}/*)
  set(files "")
  foreach(top IN LISTS tops)
    if(top MATCHES "^(build|\\.)" OR NOT IS_DIRECTORY ${root}/${top})
      continue()
    endif()
    file(GLOB_RECURSE found RELATIVE ${root} ${root}/${top}/*.h)
    list(APPEND files ${found})
  endforeach()
  list(FILTER files EXCLUDE REGEX "(^|/)(tests|bench|fuzz|tools|testobject|testdata)/|^(testsupport|cmake)/")

  set(offences "")
  foreach(file IN LISTS files)
    file(STRINGS ${root}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    string(REGEX REPLACE "(_p)?\\.h$" "" stem "${file}")
    set(widgets_allowed FALSE)
    if(file MATCHES "(^|/)ui/|^shell/")
      set(widgets_allowed TRUE)
    endif()
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[^<\"]*[<\"]([^>\"]*)[>\"].*$" "\\1" header "${line}")
      if(NOT widgets_allowed)
        string(REGEX REPLACE "^QtWidgets/" "" name "${header}")
        if(header MATCHES "^QtWidgets(/|$)" OR name IN_LIST widget_headers)
          list(APPEND offences "${file}: <${header}> is a Qt Widgets header outside ui/")
        endif()
      endif()
      foreach(entry IN LISTS lumtrex_heavy_libraries)
        string(REPLACE "|" ";" entry "${entry}")
        list(GET entry 0 library)
        list(GET entry -1 owner)
        list(SUBLIST entry 1 -1 pattern)
        list(REMOVE_AT pattern -1)
        list(JOIN pattern "|" pattern)
        if(header MATCHES "${pattern}" AND NOT stem STREQUAL owner)
          list(APPEND offences "${file}: <${header}> belongs to ${library}'s wrapper ${owner}")
        endif()
      endforeach()
    endforeach()
  endforeach()
  set(${out_var} "${offences}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED ROOT)
  lumtrex_heavy_include_offences(${ROOT} ${QT_WIDGETS_DIR} offences)
  list(JOIN offences "\n  " report)
  if(NOT DEFINED EXPECT)
    if(offences)
      message(FATAL_ERROR "Heavy headers included by product headers:\n  ${report}")
    endif()
    return()
  endif()
  set(caught "")
  foreach(offence IN LISTS offences)
    string(REGEX REPLACE ":.*$" "" file "${offence}")
    list(APPEND caught ${file})
  endforeach()
  list(REMOVE_DUPLICATES caught)
  list(SORT caught)
  set(expected ${EXPECT})
  list(SORT expected)
  if(NOT caught STREQUAL expected)
    message(FATAL_ERROR "Expected offences in: ${expected}\nCaught:\n  ${report}")
  endif()
  message(STATUS "Caught as expected:\n  ${report}")
endif()
