# Helpers shared by every folder of the project.
include(GNUInstallDirs)

# Warnings on our own targets only; as errors where QUARVEX_WERROR asks for it (the scripts,
# CI, developers), so that a packager's compiler with a new warning still builds the programs.
function(quarvex_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(QUARVEX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# quarvex_library(name SOURCES ... [LIBS ...] [QT]): a static library of one folder.
# QT runs moc on it; Qt-free libraries must not link Qt at all.
function(quarvex_library name)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ${ARG_QT})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  quarvex_warnings(${name})
endfunction()

# quarvex_test(name SOURCES ... [LIBS ...] [GUI] [QT]): one gtest program.
# GUI tests get a main() that selects the offscreen platform; QT (implied by GUI) runs moc.
function(quarvex_test name)
  cmake_parse_arguments(ARG "GUI;QT" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_GUI OR ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  if(ARG_GUI)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/gui_test_main.cpp)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock Qt6::Widgets Qt6::Test)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock)
  endif()
  quarvex_warnings(${name})
  if(CMAKE_CROSSCOMPILING)
    # Under an emulator (wine) every start is costly: one ctest test per program.
    add_test(NAME ${name} COMMAND ${name})
    # A program with a skipped case shows as skipped, never as passed.
    set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
    return()
  endif()
  # Parameterised cases are named by their name generators, never by their parameter's bytes.
  # A case that calls GTEST_SKIP exits with 0; ctest reports it as skipped, never as passed.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300
               SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
endfunction()

# quarvex_program(name SOURCES ... [LIBS ...] [QT]): one of the shipped programs.
function(quarvex_program name)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ${ARG_QT})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  quarvex_warnings(${name})
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()
