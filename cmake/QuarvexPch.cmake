# Precompiled headers (QUARVEX_PCH). A clean build spends most of its time parsing the same Qt
# and GoogleTest headers again in every source file: a Qt source file takes 6 s of which 5 s are
# parsing. Precompiled once for each kind of target and reused by every target of that kind, the
# whole tree builds in a fraction of the time; CI turns this on, developers' incremental builds
# (ccache) do not need it and keep the includes of every file honest.
#
# Included last, once every target exists: the kind of a target follows from what it links,
# directly or through our libraries, so a test of a Qt-free folder that links a Qt library gets
# the Qt headers (and the position-independent code that Qt asks for, which a precompiled header
# must share with the files that use it).

set(quarvex_pch_std <algorithm> <array> <cstdint> <functional> <map> <memory> <optional> <string>
  <string_view> <utility> <vector>)
set(quarvex_pch_qt <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QByteArray>
  <QtCore/QList> <QtCore/QTimer> <QtGui/QPainter> <QtWidgets/QWidget> <QtWidgets/QDialog>
  <QtWidgets/QLabel> <QtWidgets/QPushButton> <QtWidgets/QLineEdit> <QtWidgets/QBoxLayout>)
set(quarvex_pch_gtest <gtest/gtest.h> <gmock/gmock.h>)

# TRUE when target links a Qt library, directly or through the libraries it links.
function(quarvex_links_qt target out)
  get_property(known GLOBAL PROPERTY quarvex_links_qt_${target} SET)
  if(known)
    get_property(result GLOBAL PROPERTY quarvex_links_qt_${target})
    set(${out} ${result} PARENT_SCOPE)
    return()
  endif()
  set(result FALSE)
  get_target_property(links ${target} LINK_LIBRARIES)
  foreach(link ${links})
    if(link MATCHES "^Qt6::")
      set(result TRUE)
    elseif(TARGET ${link} AND NOT link MATCHES "::")
      quarvex_links_qt(${link} linked)
      if(linked)
        set(result TRUE)
      endif()
    endif()
    if(result)
      break()
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY quarvex_links_qt_${target} ${result})
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(quarvex_is_test target out)
  get_target_property(links ${target} LINK_LIBRARIES)
  if("GTest::gtest" IN_LIST links OR "GTest::gtest_main" IN_LIST links)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# The target that compiles one kind's header; the others of that kind reuse it. It is built
# with our warnings and the links that give it the include folders and Qt's compile options.
function(quarvex_pch_owner name)
  cmake_parse_arguments(ARG "" "" "HEADERS;LIBS" ${ARGN})
  set(source ${PROJECT_BINARY_DIR}/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Compiles the precompiled header only.\n")
  add_library(${name} STATIC ${source})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
  quarvex_warnings(${name})
endfunction()

function(quarvex_use_precompiled_headers)
  quarvex_collect_targets(${PROJECT_SOURCE_DIR} targets)
  set(owners_made "")
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY)$")
      continue()
    endif()
    quarvex_links_qt(${target} qt)
    quarvex_is_test(${target} test)
    if(qt AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # g++ takes a precompiled header only where every macro it saw is defined alike, and the
      # Qt modules' QT_*_LIB differ from target to target: it would refuse the header (an
      # error with -Werror) in most of them.
      continue()
    elseif(test AND qt)
      set(owner quarvex_pch_qt_test)
    elseif(test)
      set(owner quarvex_pch_test)
    elseif(qt)
      set(owner quarvex_pch_qt)
    else()
      continue() # the Qt-free libraries parse little
    endif()
    if(NOT TARGET ${owner})
      if(owner STREQUAL quarvex_pch_qt_test)
        quarvex_pch_owner(${owner} HEADERS ${quarvex_pch_std} ${quarvex_pch_qt} <QtTest/QTest>
          ${quarvex_pch_gtest} LIBS Qt6::Widgets GTest::gtest GTest::gmock)
        # Qt's test library defines its user's build folder, different in every target: only
        # its headers are taken.
        target_include_directories(${owner} PRIVATE
          $<TARGET_PROPERTY:Qt6::Test,INTERFACE_INCLUDE_DIRECTORIES>)
      elseif(owner STREQUAL quarvex_pch_test)
        quarvex_pch_owner(${owner} HEADERS ${quarvex_pch_std} ${quarvex_pch_gtest}
          LIBS GTest::gtest GTest::gmock)
      else()
        quarvex_pch_owner(${owner} HEADERS ${quarvex_pch_std} ${quarvex_pch_qt} LIBS Qt6::Widgets)
      endif()
    endif()
    set_property(TARGET ${target} PROPERTY PRECOMPILE_HEADERS_REUSE_FROM ${owner})
    add_dependencies(${target} ${owner})
  endforeach()
endfunction()

quarvex_use_precompiled_headers()
