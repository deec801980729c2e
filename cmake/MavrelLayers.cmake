# The library levels, lowest first: one line per library, "<level> <library>".
# A library may link only libraries of earlier levels; libraries of one level never link each other.
# To add a library, add one line among those of its level (or a new level where it belongs) and the same row
# to the table in docs/ARCHITECTURE.md; the configure step fails until both agree.
set(MAVREL_LAYERS
  maker          TolvaneFoundation
  maker-ui       FoundationUi
  platform-core  mavrel_platform_core
  platform       mavrel_platform_registry
  platform       mavrel_platform_smc
  platform       mavrel_platform_disks
  platform       mavrel_platform_smart
  platform       mavrel_platform_network
  platform-devices mavrel_platform_graphics
  platform-context mavrel_platform_context
  product        MavrelFoundation
  routes         mavrel_routes
  strings        mavrel_strings
  support        mavrel_appsupport
  monitor-base   mavrel_monitor_base
  hardware       mavrel_system
  hardware       mavrel_sensors
  hardware       mavrel_storage
  hardware       mavrel_smart
  hardware       mavrel_network
  hardware-links mavrel_storage_smart
  hardware-links mavrel_graphics
  report         mavrel_report
  monitor-data   mavrel_monitor_data
  monitor-services mavrel_monitor_services
  kit            mavrel_kit
  ui             mavrel_ui
  viewkit        mavrel_viewkit
  monitor-components mavrel_monitor_components
  monitor-panels mavrel_monitor_panels
  monitor-widgets mavrel_monitor_widgets
  monitor-editor mavrel_monitor_editor
  daemon-client  mavrel_daemonclient
  daemon-onboarding mavrel_daemononboarding
  daemon         mavrel_daemon_core
  shell          mavrel_shell
)

# Fails the configure step when a library of src/ is missing from MAVREL_LAYERS or from the table in
# docs/ARCHITECTURE.md, or links a library of its own level or above.
function(mavrel_check_layers)
  set(_levels "")
  set(_libs "")
  set(_last "")
  list(LENGTH MAVREL_LAYERS _n)
  math(EXPR _odd "${_n} % 2")
  if(_odd)
    message(FATAL_ERROR "MAVREL_LAYERS: every line is \"<level> <library>\"")
  endif()
  math(EXPR _end "${_n} - 1")
  set(_index -1)
  foreach(i RANGE 0 ${_end} 2)
    math(EXPR j "${i} + 1")
    list(GET MAVREL_LAYERS ${i} _level)
    list(GET MAVREL_LAYERS ${j} _lib)
    if(NOT _level STREQUAL _last)
      if(_level IN_LIST _levels)
        message(FATAL_ERROR "MAVREL_LAYERS: the lines of level ${_level} are not together")
      endif()
      list(APPEND _levels ${_level})
      math(EXPR _index "${_index} + 1")
      set(_last ${_level})
    endif()
    if(_lib IN_LIST _libs)
      message(FATAL_ERROR "MAVREL_LAYERS: ${_lib} is listed twice")
    endif()
    if(NOT TARGET ${_lib})
      message(FATAL_ERROR "MAVREL_LAYERS: ${_lib} is listed but no such library is built")
    endif()
    list(APPEND _libs ${_lib})
    set(_rank_${_lib} ${_index})
    set(_level_${_lib} ${_level})
  endforeach()

  # Every library built from src/ has a line.
  get_property(_dirs DIRECTORY "${CMAKE_SOURCE_DIR}/src" PROPERTY SUBDIRECTORIES)
  set(_all "")
  while(_dirs)
    list(POP_FRONT _dirs _d)
    get_property(_t DIRECTORY "${_d}" PROPERTY BUILDSYSTEM_TARGETS)
    get_property(_sub DIRECTORY "${_d}" PROPERTY SUBDIRECTORIES)
    list(APPEND _all ${_t})
    list(APPEND _dirs ${_sub})
  endwhile()
  foreach(_t IN LISTS _all)
    get_target_property(_type ${_t} TYPE)
    if(_type MATCHES "^(STATIC|SHARED|MODULE|INTERFACE)_LIBRARY$" AND NOT _t IN_LIST _libs)
      message(FATAL_ERROR "Library ${_t} has no level: add it to MAVREL_LAYERS in cmake/MavrelLayers.cmake")
    endif()
  endforeach()

  # Links only go to earlier levels.
  foreach(_lib IN LISTS _libs)
    get_target_property(_a ${_lib} LINK_LIBRARIES)
    get_target_property(_b ${_lib} INTERFACE_LINK_LIBRARIES)
    foreach(_dep IN LISTS _a _b)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _dep "${_dep}")
      if(DEFINED _rank_${_dep} AND NOT _rank_${_dep} LESS _rank_${_lib})
        message(FATAL_ERROR "Layering: ${_lib} (level ${_level_${_lib}}) links ${_dep} (level ${_level_${_dep}}); "
                            "a library may only link libraries of earlier levels (cmake/MavrelLayers.cmake)")
      endif()
    endforeach()
  endforeach()

  # The table in docs/ARCHITECTURE.md names the same libraries in the same order.
  file(STRINGS "${CMAKE_SOURCE_DIR}/docs/ARCHITECTURE.md" _rows REGEX "^\\| `[^`]+` \\| `[^`]+`")
  set(_documented "")
  foreach(_row IN LISTS _rows)
    string(REGEX MATCH "^\\| `[^`]+` \\| `([^`]+)`" _m "${_row}")
    list(APPEND _documented "${CMAKE_MATCH_1}")
  endforeach()
  if(NOT _documented STREQUAL _libs)
    string(REPLACE ";" ", " _want "${_libs}")
    string(REPLACE ";" ", " _have "${_documented}")
    message(FATAL_ERROR "docs/ARCHITECTURE.md lists the libraries as (${_have}); cmake/MavrelLayers.cmake as (${_want})")
  endif()
endfunction()
