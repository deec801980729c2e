# mavrel_add_test(<name> [GUI] [TIMEOUT <seconds, 120 unless given>] SOURCES ... LIBS ...)
# One GoogleTest executable whose main() creates a QCoreApplication (a QApplication with GUI, on the
# offscreen platform) after pointing the XDG state, configuration and cache folders at a temporary folder, so
# no test touches the user's own files; its cases are discovered by CTest when the tests run, with MAVREL_TEST=1.
function(mavrel_add_test name)
  cmake_parse_arguments(T "GUI" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  if(T_GUI)
    set(_main "${CMAKE_SOURCE_DIR}/tests/harness/main_gui.cpp")
    set(_qt Qt6::Widgets)
  else()
    set(_main "${CMAKE_SOURCE_DIR}/tests/harness/main_core.cpp")
    set(_qt Qt6::Core)
  endif()
  add_executable(${name} ${T_SOURCES} ${_main} "${CMAKE_SOURCE_DIR}/tests/harness/TestEnvironment.h")
  target_link_libraries(${name} PRIVATE ${T_LIBS} ${_qt} GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests/harness")
  target_compile_definitions(${name} PRIVATE MAVREL_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures")
  # Test discovery splits every list in PROPERTIES into separate words, even escaped ones, so ENVIRONMENT carries
  # exactly one variable; the harness main() sets the rest (offscreen platform, private XDG folders).
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "MAVREL_TEST=1" TIMEOUT ${T_TIMEOUT})
endfunction()

# mavrel_add_bench(<name> [GUI] SOURCES ... LIBS ...): GUI benchmarks get the main that owns a QApplication.
function(mavrel_add_bench name)
  cmake_parse_arguments(B "GUI" "" "SOURCES;LIBS" ${ARGN})
  if(B_GUI)
    add_executable(${name} ${B_SOURCES} "${CMAKE_SOURCE_DIR}/bench/harness/GuiBenchMain.cpp")
    target_link_libraries(${name} PRIVATE ${B_LIBS} Qt6::Widgets benchmark::benchmark)
  else()
    add_executable(${name} ${B_SOURCES})
    target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
  endif()
endfunction()
