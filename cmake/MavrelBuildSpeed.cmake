# What keeps a cold build cheap, applied in one place to every target of the tree once it is configured
# (mavrel_speed_up_build() at the end of the top-level CMakeLists.txt), so a new library, program or test needs
# no line of its own.
#
# Unity builds join the sources of every target into batches of MAVREL_UNITY_BATCH_SIZE files, so each batch
# parses the common headers once and compiles the inline code they share once. A file that cannot join its
# neighbours is listed in MAVREL_UNITY_SKIP and compiled on its own; a target that cannot be batched at all is
# listed in MAVREL_UNITY_OFF (the gallery's pages can: each keeps its names in a namespace named after its file).
#
# Precompiled headers (MAVREL_PRECOMPILED_HEADERS, off by default) hold system and third-party headers only
# (the standard library, Qt, nlohmann-json, GoogleTest), never one of ours, so a library cannot see a higher
# library's headers through them, and a library that does not link Qt Widgets gets no Qt GUI header. Each
# flavour is compiled once, in a small donor target, and reused by every other target (REUSE_FROM), which works
# because all targets compile with the same options (executables too end with -fPIC, from Qt's interface).
# Measured on unity batches they cost more than they save (loading a 160-200 MB header image per batch), so
# they are for file-by-file builds (MAVREL_UNITY_BUILD=OFF). Clang (the fuzzing build) rejects a header
# compiled with other macro definitions, so they apply with GCC only.
#
# MAVREL_TEST_CODE_OPTIMIZATION (CI sets -O0) compiles the own sources of the tests, benchmarks and tools with
# other options than the libraries they link: CI compiles them to run them once, and optimising test code costs
# about as much as all the libraries together. The libraries keep the build type's options, so what is tested is
# what ships; benchmark figures are taken from a build without it.
option(MAVREL_UNITY_BUILD "Compile the sources of each target in batches (unity build)" ON)
option(MAVREL_PRECOMPILED_HEADERS "Precompile the system and third-party headers" OFF)
set(MAVREL_UNITY_BATCH_SIZE 8)
set(MAVREL_TEST_UNITY_BATCH_SIZE 8 CACHE STRING "Files per unity batch in the tests', benchmarks' and tools' targets")
set(MAVREL_TEST_CODE_OPTIMIZATION "" CACHE STRING
    "Options for the own sources of tests, benchmarks and tools, after the build type's (e.g. -O0); empty: none")
# Where the targets MAVREL_TEST_CODE_OPTIMIZATION applies to are defined.
set(_mavrel_test_code_dirs tests bench tools)
# Files, relative to the source folder, compiled on their own even in a unity build.
set(MAVREL_UNITY_SKIP "")
# Targets compiled file by file.
set(MAVREL_UNITY_OFF "")

set(_mavrel_pch_std
  <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstring> <functional> <limits> <map> <memory>
  <mutex> <optional> <set> <stdexcept> <string> <string_view> <thread> <unordered_map> <utility> <vector>)
set(_mavrel_pch_qtcore
  <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QLocale> <QObject>
  <QPointer> <QRegularExpression> <QString> <QStringList> <QTimer> <QUrl> <QUuid> <QVariant>)
set(_mavrel_pch_json <nlohmann/json.hpp>)
set(_mavrel_pch_widgets
  <QApplication> <QColor> <QEvent> <QHBoxLayout> <QImage> <QLabel> <QMouseEvent> <QPainter> <QPainterPath>
  <QVBoxLayout> <QWidget>)
set(_mavrel_pch_tests <gtest/gtest.h> <QTemporaryDir>)

# Every target defined under the source folder, in definition order.
function(_mavrel_all_targets out)
  set(_dirs "${CMAKE_SOURCE_DIR}")
  set(_all "")
  while(_dirs)
    list(POP_FRONT _dirs _d)
    get_property(_t DIRECTORY "${_d}" PROPERTY BUILDSYSTEM_TARGETS)
    get_property(_sub DIRECTORY "${_d}" PROPERTY SUBDIRECTORIES)
    list(APPEND _all ${_t})
    list(APPEND _dirs ${_sub})
  endwhile()
  set(${out} ${_all} PARENT_SCOPE)
endfunction()

# Every target a target links, directly or through the interfaces of what it links.
function(_mavrel_link_closure target out)
  set(_todo ${target})
  set(_seen "")
  while(_todo)
    list(POP_FRONT _todo _t)
    if(_t IN_LIST _seen OR NOT TARGET ${_t})
      continue()
    endif()
    list(APPEND _seen ${_t})
    get_target_property(_type ${_t} TYPE)
    set(_links "")
    if(NOT _type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(_direct ${_t} LINK_LIBRARIES)
      if(_direct)
        list(APPEND _links ${_direct})
      endif()
    endif()
    get_target_property(_iface ${_t} INTERFACE_LINK_LIBRARIES)
    if(_iface)
      list(APPEND _links ${_iface})
    endif()
    foreach(_l IN LISTS _links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _l "${_l}")
      if(TARGET "${_l}")
        get_target_property(_alias "${_l}" ALIASED_TARGET)
        if(_alias)
          set(_l ${_alias})
        endif()
        list(APPEND _todo "${_l}")
      endif()
    endforeach()
  endwhile()
  set(${out} ${_seen} PARENT_SCOPE)
endfunction()

function(_mavrel_pch_donor name libs headers)
  set(_src "${CMAKE_BINARY_DIR}/pch/${name}.cpp")
  file(CONFIGURE OUTPUT "${_src}" CONTENT "// Carries the precompiled header ${name}.\n")
  add_library(${name} STATIC "${_src}")
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  target_link_libraries(${name} PRIVATE ${libs})
  target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

# Whether `target` is defined in one of the folders of test code.
function(_mavrel_is_test_code target out)
  get_target_property(_dir ${target} SOURCE_DIR)
  file(RELATIVE_PATH _rel "${CMAKE_SOURCE_DIR}" "${_dir}")
  string(REGEX REPLACE "/.*" "" _top "${_rel}")
  if(_top IN_LIST _mavrel_test_code_dirs)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

function(mavrel_speed_up_build)
  _mavrel_all_targets(_targets)

  if(MAVREL_TEST_CODE_OPTIMIZATION)
    separate_arguments(_test_code_options UNIX_COMMAND "${MAVREL_TEST_CODE_OPTIMIZATION}")
    foreach(_t IN LISTS _targets)
      get_target_property(_type ${_t} TYPE)
      if(NOT _type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
        continue()
      endif()
      _mavrel_is_test_code(${_t} _test_code)
      if(_test_code)
        # After the build type's flags on the command line, so these win.
        target_compile_options(${_t} PRIVATE ${_test_code_options})
      endif()
    endforeach()
  endif()

  if(MAVREL_UNITY_BUILD)
    set(_skip "")
    foreach(_f IN LISTS MAVREL_UNITY_SKIP)
      list(APPEND _skip "${CMAKE_SOURCE_DIR}/${_f}")
    endforeach()
    foreach(_t IN LISTS _targets)
      get_target_property(_type ${_t} TYPE)
      if(NOT _type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$"
         OR _t IN_LIST MAVREL_UNITY_OFF)
        continue()
      endif()
      _mavrel_is_test_code(${_t} _test_code)
      if(_test_code)
        set(_batch ${MAVREL_TEST_UNITY_BATCH_SIZE})
      else()
        set(_batch ${MAVREL_UNITY_BATCH_SIZE})
      endif()
      set_target_properties(${_t} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${_batch})
      # In a batch every source is an included file, so GCC takes a fixture in a file's anonymous namespace for
      # a header's type and warns about each test class that derives from it.
      target_compile_options(${_t} PRIVATE $<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CXX_COMPILER_ID:GNU>>:-Wno-subobject-linkage>)
      get_target_property(_dir ${_t} SOURCE_DIR)
      get_target_property(_sources ${_t} SOURCES)
      foreach(_s IN LISTS _sources)
        get_filename_component(_abs "${_s}" ABSOLUTE BASE_DIR "${_dir}")
        if(_abs IN_LIST _skip)
          set_source_files_properties("${_abs}" DIRECTORY "${_dir}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
      endforeach()
    endforeach()
  endif()

  if(NOT MAVREL_PRECOMPILED_HEADERS OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  set(_core ${_mavrel_pch_std} ${_mavrel_pch_qtcore} ${_mavrel_pch_json})
  set(_widgets ${_core} ${_mavrel_pch_widgets})
  _mavrel_pch_donor(mavrel_pch_core "Qt6::Core;nlohmann_json::nlohmann_json" "${_core}")
  _mavrel_pch_donor(mavrel_pch_widgets "Qt6::Widgets;nlohmann_json::nlohmann_json" "${_widgets}")
  if(MAVREL_BUILD_TESTS)
    _mavrel_pch_donor(mavrel_pch_tests_core "Qt6::Core;nlohmann_json::nlohmann_json;GTest::gtest"
                      "${_core};${_mavrel_pch_tests}")
    _mavrel_pch_donor(mavrel_pch_tests_widgets "Qt6::Widgets;nlohmann_json::nlohmann_json;GTest::gtest"
                      "${_widgets};${_mavrel_pch_tests}")
  endif()

  foreach(_t IN LISTS _targets)
    get_target_property(_type ${_t} TYPE)
    if(NOT _type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$"
       OR _t MATCHES "^mavrel_pch_")
      continue()
    endif()
    _mavrel_link_closure(${_t} _closure)
    if("Qt6::Widgets" IN_LIST _closure)
      set(_flavour widgets)
    else()
      set(_flavour core)
    endif()
    if("GTest::gtest" IN_LIST _closure OR "GTest::GTest" IN_LIST _closure)
      set(_flavour tests_${_flavour})
    endif()
    target_precompile_headers(${_t} REUSE_FROM mavrel_pch_${_flavour})
  endforeach()
endfunction()
