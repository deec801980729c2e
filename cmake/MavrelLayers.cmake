# The tiers of the libraries, lowest first, and per library the libraries it may link.
#
# mavrel_tier(<tier> [LINKS <tiers>...] QT <modules>...)
#   A tier: the lower tiers its libraries may link and the Qt modules they may use (directly or through any
#   library they link). A tier never links a tier above it; tiers not named in LINKS are out of reach even when
#   lower (the daemon reaches foundation and platform only, the kits none of the hardware).
# mavrel_library(<library> <tier> [MAY_LINK <libraries>...])
#   A library (or program) of src/ and the libraries of this project it may link: each of a tier named in its
#   tier's LINKS, or of its own tier and declared above it (so no cycle can form).
#
# To add a library: its folder under the tier's folder of src/, one mavrel_library line below, and its row in the
# table of docs/ARCHITECTURE.md; the configure step fails until they agree.

set(MAVREL_TIER_NAMES "")
macro(mavrel_tier tier)
  cmake_parse_arguments(_mt "" "" "LINKS;QT" ${ARGN})
  list(APPEND MAVREL_TIER_NAMES ${tier})
  set(MAVREL_TIER_LINKS_${tier} ${_mt_LINKS})
  set(MAVREL_TIER_QT_${tier} ${_mt_QT})
endmacro()

set(MAVREL_TIER_LIBRARIES "")
macro(mavrel_library lib tier)
  cmake_parse_arguments(_ml "" "" "MAY_LINK" ${ARGN})
  list(APPEND MAVREL_TIER_LIBRARIES ${lib})
  set(MAVREL_TIER_OF_${lib} ${tier})
  set(MAVREL_MAY_LINK_${lib} ${_ml_MAY_LINK})
endmacro()

# ----- The tiers -----
set(_mavrel_gui_qt Gui Widgets Svg SvgWidgets OpenGL OpenGLWidgets)
mavrel_tier(foundation QT Core)
mavrel_tier(platform   LINKS foundation QT Core DBus)
mavrel_tier(daemon     LINKS foundation platform QT Core DBus)
mavrel_tier(support    LINKS foundation platform QT Core DBus Concurrent ${_mavrel_gui_qt})
mavrel_tier(kit        LINKS foundation platform support QT Core DBus Concurrent ${_mavrel_gui_qt})
mavrel_tier(hardware   LINKS foundation platform support QT Core DBus Gui Widgets Svg OpenGL)
mavrel_tier(monitor    LINKS foundation platform support hardware QT Core DBus Concurrent ${_mavrel_gui_qt})
mavrel_tier(panels     LINKS foundation platform support kit hardware monitor QT Core DBus Concurrent ${_mavrel_gui_qt})
mavrel_tier(app        LINKS foundation platform support kit hardware monitor panels
                       QT Core DBus Concurrent Network ${_mavrel_gui_qt})

# ----- The libraries -----
# foundation: QtCore only, linked into both programs.
mavrel_library(mavrel_paths foundation)
mavrel_library(TolvaneFoundation foundation MAY_LINK mavrel_paths)
mavrel_library(mavrel_routes foundation MAY_LINK TolvaneFoundation)
mavrel_library(mavrel_operations foundation MAY_LINK TolvaneFoundation)

# platform: the machine read through our stand-ins, and the product library over them.
mavrel_library(mavrel_platform_core platform MAY_LINK mavrel_paths TolvaneFoundation)
mavrel_library(mavrel_platform_registry platform MAY_LINK mavrel_platform_core TolvaneFoundation)
mavrel_library(mavrel_platform_smc platform MAY_LINK mavrel_platform_core TolvaneFoundation)
mavrel_library(mavrel_platform_disks platform MAY_LINK mavrel_platform_core TolvaneFoundation)
mavrel_library(mavrel_platform_smart platform MAY_LINK mavrel_platform_core)
mavrel_library(mavrel_platform_network platform MAY_LINK mavrel_platform_core TolvaneFoundation)
mavrel_library(mavrel_platform_graphics platform MAY_LINK mavrel_platform_core mavrel_platform_registry TolvaneFoundation)
mavrel_library(mavrel_platform_context platform
  MAY_LINK mavrel_platform_registry mavrel_platform_smc mavrel_platform_core TolvaneFoundation)
mavrel_library(MavrelFoundation platform
  MAY_LINK TolvaneFoundation mavrel_platform_context mavrel_platform_registry mavrel_platform_core)

mavrel_library(mavrel_launchitems platform MAY_LINK MavrelFoundation TolvaneFoundation)

# daemon: the root program, beside the application and never linked by it.
mavrel_library(mavrel_daemon_core daemon
  MAY_LINK mavrel_routes mavrel_launchitems MavrelFoundation mavrel_platform_smart mavrel_platform_context mavrel_platform_registry
           mavrel_platform_core TolvaneFoundation)
mavrel_library(MavrelDaemon daemon MAY_LINK mavrel_daemon_core)

# support: what every screen and model of the application shares.
mavrel_library(FoundationUi support MAY_LINK TolvaneFoundation)
mavrel_library(mavrel_strings support MAY_LINK TolvaneFoundation)
mavrel_library(mavrel_appsupport support MAY_LINK TolvaneFoundation mavrel_platform_core)
mavrel_library(mavrel_treewalk support MAY_LINK mavrel_paths)
mavrel_library(mavrel_filescan support MAY_LINK mavrel_treewalk mavrel_paths mavrel_operations MavrelFoundation mavrel_platform_core TolvaneFoundation)
mavrel_library(mavrel_cleaner support
  MAY_LINK mavrel_filescan mavrel_operations mavrel_strings mavrel_appsupport MavrelFoundation mavrel_platform_core TolvaneFoundation)
mavrel_library(mavrel_uninstaller support
  MAY_LINK mavrel_launchitems mavrel_cleaner mavrel_filescan mavrel_strings mavrel_appsupport mavrel_platform_core mavrel_paths TolvaneFoundation)

# kit: the widget toolkits, which know nothing of hardware or monitors.
mavrel_library(mavrel_kit kit MAY_LINK mavrel_appsupport mavrel_strings mavrel_platform_core)
mavrel_library(mavrel_visuals kit MAY_LINK mavrel_appsupport)
mavrel_library(mavrel_ui kit MAY_LINK mavrel_kit mavrel_visuals MavrelFoundation)
mavrel_library(mavrel_viewkit kit MAY_LINK mavrel_kit mavrel_appsupport)

# hardware: one model per area over the platform tier, and the adaptors that join two areas.
mavrel_library(mavrel_monitor_base hardware MAY_LINK TolvaneFoundation)
mavrel_library(mavrel_system hardware
  MAY_LINK TolvaneFoundation MavrelFoundation mavrel_monitor_base mavrel_platform_context mavrel_platform_registry
           mavrel_platform_core mavrel_strings)
mavrel_library(mavrel_sensors hardware
  MAY_LINK mavrel_platform_context mavrel_platform_smc mavrel_monitor_base MavrelFoundation mavrel_strings TolvaneFoundation)
mavrel_library(mavrel_storage hardware
  MAY_LINK TolvaneFoundation MavrelFoundation mavrel_monitor_base mavrel_platform_disks mavrel_strings mavrel_appsupport)
mavrel_library(mavrel_smart hardware MAY_LINK MavrelFoundation TolvaneFoundation mavrel_platform_smart mavrel_strings)
mavrel_library(mavrel_network hardware
  MAY_LINK TolvaneFoundation MavrelFoundation mavrel_monitor_base mavrel_platform_network mavrel_appsupport)
mavrel_library(mavrel_storage_smart hardware MAY_LINK mavrel_storage mavrel_smart mavrel_platform_smart)
mavrel_library(mavrel_graphics hardware
  MAY_LINK TolvaneFoundation MavrelFoundation mavrel_monitor_base mavrel_platform_graphics mavrel_system mavrel_strings
           mavrel_appsupport)
mavrel_library(mavrel_hardware_models hardware
  MAY_LINK mavrel_system mavrel_sensors mavrel_storage mavrel_graphics mavrel_network TolvaneFoundation)
mavrel_library(mavrel_report hardware
  MAY_LINK mavrel_hardware_models TolvaneFoundation mavrel_platform_core mavrel_system mavrel_storage mavrel_smart mavrel_sensors mavrel_graphics
           mavrel_network mavrel_storage_smart)

mavrel_library(mavrel_optimizer hardware
  MAY_LINK mavrel_launchitems TolvaneFoundation MavrelFoundation mavrel_storage mavrel_strings)

# monitor: the widget data model and the measuring loop.
mavrel_library(mavrel_monitor_data monitor
  MAY_LINK mavrel_hardware_models mavrel_monitor_base mavrel_system mavrel_sensors mavrel_storage mavrel_graphics mavrel_network
           mavrel_appsupport mavrel_strings MavrelFoundation TolvaneFoundation)
mavrel_library(mavrel_monitor_services monitor
  MAY_LINK mavrel_hardware_models mavrel_monitor_data mavrel_monitor_base mavrel_system mavrel_sensors mavrel_storage mavrel_storage_smart
           mavrel_graphics mavrel_network MavrelFoundation mavrel_platform_core mavrel_strings TolvaneFoundation)

# panels: the widget views, the stored panels with their runtime, and the widget kinds.
mavrel_library(mavrel_monitor_components panels MAY_LINK mavrel_viewkit mavrel_monitor_data mavrel_appsupport)
mavrel_library(mavrel_monitor_panels panels MAY_LINK mavrel_hardware_models mavrel_monitor_data mavrel_kit mavrel_viewkit)
mavrel_library(mavrel_monitor_widgets panels MAY_LINK mavrel_monitor_components mavrel_monitor_panels mavrel_monitor_data mavrel_ui)

mavrel_library(mavrel_monitor_editor panels MAY_LINK mavrel_monitor_widgets mavrel_monitor_panels mavrel_monitor_data)

# app: the daemon's client, the shell and the program.
mavrel_library(mavrel_daemonclient app MAY_LINK mavrel_routes mavrel_platform_smart mavrel_strings TolvaneFoundation)
mavrel_library(mavrel_daemononboarding app MAY_LINK mavrel_daemonclient mavrel_kit)
mavrel_library(mavrel_resultsbrowser app MAY_LINK mavrel_uninstaller mavrel_ui mavrel_kit mavrel_strings mavrel_appsupport TolvaneFoundation)
mavrel_library(mavrel_cleanerui app MAY_LINK mavrel_resultsbrowser mavrel_uninstaller mavrel_cleaner mavrel_ui mavrel_strings mavrel_appsupport TolvaneFoundation)
mavrel_library(mavrel_uninstallerui app MAY_LINK mavrel_resultsbrowser mavrel_uninstaller mavrel_ui mavrel_strings mavrel_appsupport TolvaneFoundation)
mavrel_library(mavrel_optimizerui app
  MAY_LINK mavrel_optimizer mavrel_launchitems mavrel_cleaner mavrel_storage mavrel_ui mavrel_strings mavrel_appsupport TolvaneFoundation)
mavrel_library(mavrel_screens app MAY_LINK mavrel_ui mavrel_kit mavrel_visuals mavrel_uninstaller mavrel_operations mavrel_strings mavrel_appsupport)
mavrel_library(mavrel_pages app
  MAY_LINK mavrel_hardware_models mavrel_ui mavrel_monitor_services mavrel_system mavrel_sensors mavrel_storage mavrel_smart mavrel_graphics mavrel_strings
           mavrel_appsupport mavrel_monitor_data MavrelFoundation TolvaneFoundation mavrel_screens)
mavrel_library(mavrel_shell app
  MAY_LINK mavrel_hardware_models mavrel_monitor_editor mavrel_screens mavrel_pages mavrel_cleanerui mavrel_uninstallerui mavrel_optimizerui mavrel_optimizer mavrel_ui mavrel_monitor_panels mavrel_daemonclient mavrel_daemononboarding mavrel_kit mavrel_strings
           mavrel_appsupport TolvaneFoundation mavrel_monitor_widgets mavrel_viewkit mavrel_monitor_services
           mavrel_system mavrel_storage mavrel_sensors mavrel_graphics mavrel_network mavrel_storage_smart mavrel_report)
mavrel_library(Mavrel app MAY_LINK mavrel_shell mavrel_platform_context)

# ----- The check -----

# The links of a target as written (LINK_ONLY wrappers removed).
function(_mavrel_direct_links target out)
  set(_r "")
  get_target_property(_type ${target} TYPE)
  if(NOT _type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(_a ${target} LINK_LIBRARIES)
  else()
    set(_a "")
  endif()
  get_target_property(_b ${target} INTERFACE_LINK_LIBRARIES)
  foreach(_dep IN LISTS _a _b)
    if(_dep MATCHES "-NOTFOUND$")
      continue()
    endif()
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _dep "${_dep}")
    list(APPEND _r "${_dep}")
  endforeach()
  list(REMOVE_DUPLICATES _r)
  set(${out} "${_r}" PARENT_SCOPE)
endfunction()

# One fault: reported, counted, and the configure step goes on to find the others.
macro(_mavrel_tier_fault)
  string(CONCAT _fault_text ${ARGN})
  message(SEND_ERROR "${_fault_text}")
  math(EXPR _faults "${_faults} + 1")
endmacro()

# Fails the configure step, after reporting every fault, when a library or program of src/ has no line, links a
# library its line does not name, names one its tier may not reach, reaches (through any library of this project)
# a Qt module its tier may not use, or when the table in docs/ARCHITECTURE.md disagrees.
function(mavrel_check_layers)
  set(_faults 0)
  set(_rank 0)
  foreach(_tier IN LISTS MAVREL_TIER_NAMES)
    set(_rank_${_tier} ${_rank})
    math(EXPR _rank "${_rank} + 1")
    foreach(_low IN LISTS MAVREL_TIER_LINKS_${_tier})
      if(NOT DEFINED _rank_${_low})
        message(FATAL_ERROR "Tiers: tier ${_tier} links ${_low}, which is not a tier below it")
      endif()
    endforeach()
  endforeach()

  # Every line names a built target of a known tier, once; what it may link is reachable.
  set(_seen "")
  foreach(_lib IN LISTS MAVREL_TIER_LIBRARIES)
    set(_tier ${MAVREL_TIER_OF_${_lib}})
    if(_lib IN_LIST _seen)
      message(FATAL_ERROR "Tiers: ${_lib} is listed twice")
    endif()
    if(NOT _tier IN_LIST MAVREL_TIER_NAMES)
      message(FATAL_ERROR "Tiers: ${_lib} is of tier ${_tier}, which is not declared")
    endif()
    if(NOT TARGET ${_lib})
      message(FATAL_ERROR "Tiers: ${_lib} is listed but no such library or program is built")
    endif()
    foreach(_dep IN LISTS MAVREL_MAY_LINK_${_lib})
      set(_dt ${MAVREL_TIER_OF_${_dep}})
      if(_dt STREQUAL _tier)
        if(NOT _dep IN_LIST _seen)
          _mavrel_tier_fault("Tiers: ${_lib} may link ${_dep} of its own tier ${_tier} only if ${_dep} is listed above it")
        endif()
      elseif(NOT _dt IN_LIST MAVREL_TIER_LINKS_${_tier})
        string(REPLACE ";" ", " _links_text "${MAVREL_TIER_LINKS_${_tier}}")
        _mavrel_tier_fault("Tiers: ${_lib} (tier ${_tier}) may not link ${_dep} (tier ${_dt}), "
                            "tier ${_tier} links only ${_links_text}")
      endif()
    endforeach()
    list(APPEND _seen ${_lib})
  endforeach()

  # Every library and program built from src/ has a line.
  get_property(_dirs DIRECTORY "${CMAKE_SOURCE_DIR}/src" PROPERTY SUBDIRECTORIES)
  while(_dirs)
    list(POP_FRONT _dirs _d)
    get_property(_t DIRECTORY "${_d}" PROPERTY BUILDSYSTEM_TARGETS)
    get_property(_sub DIRECTORY "${_d}" PROPERTY SUBDIRECTORIES)
    list(APPEND _dirs ${_sub})
    foreach(_one IN LISTS _t)
      get_target_property(_type ${_one} TYPE)
      if(_type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|INTERFACE_LIBRARY|EXECUTABLE)$"
         AND NOT _one IN_LIST MAVREL_TIER_LIBRARIES)
        _mavrel_tier_fault("Tiers: ${_one} has no tier: add a mavrel_library line in cmake/MavrelLayers.cmake")
      endif()
    endforeach()
  endwhile()

  # The links as written: only what the line names, and Qt modules of the tier (directly or through the
  # libraries of this project below).
  foreach(_lib IN LISTS MAVREL_TIER_LIBRARIES)
    set(_tier ${MAVREL_TIER_OF_${_lib}})
    _mavrel_direct_links(${_lib} _deps)
    foreach(_dep IN LISTS _deps)
      if(DEFINED MAVREL_TIER_OF_${_dep} AND NOT _dep IN_LIST MAVREL_MAY_LINK_${_lib})
        _mavrel_tier_fault("Tiers: ${_lib} (tier ${_tier}) links ${_dep} (tier ${MAVREL_TIER_OF_${_dep}}), "
                            "which its line in cmake/MavrelLayers.cmake does not allow")
      endif()
    endforeach()
    set(_todo ${_lib})
    set(_done "")
    set(_reported "")
    while(_todo)
      list(POP_FRONT _todo _cur)
      if(_cur IN_LIST _done)
        continue()
      endif()
      list(APPEND _done ${_cur})
      _mavrel_direct_links(${_cur} _deps)
      foreach(_dep IN LISTS _deps)
        if(_dep MATCHES "^Qt6?::(.+)$")
          if(NOT CMAKE_MATCH_1 IN_LIST MAVREL_TIER_QT_${_tier})
            if(_cur STREQUAL _lib)
              set(_via "")
            else()
              set(_via " through ${_cur}")
            endif()
            if(NOT _dep IN_LIST _reported)
              list(APPEND _reported ${_dep})
              string(REPLACE ";" ", " _qt_text "${MAVREL_TIER_QT_${_tier}}")
              _mavrel_tier_fault("Tiers: ${_lib} (tier ${_tier}) links ${_dep}${_via}, "
                                 "tier ${_tier} may use only Qt ${_qt_text}")
            endif()
          endif()
        elseif(DEFINED MAVREL_TIER_OF_${_dep})
          list(APPEND _todo ${_dep})
        endif()
      endforeach()
    endwhile()
  endforeach()

  if(_faults GREATER 0)
    message(FATAL_ERROR "Tiers: ${_faults} forbidden links (above); cmake/MavrelLayers.cmake says what each library may link")
  endif()

  # The table in docs/ARCHITECTURE.md names the same libraries, in the same order, with the same tiers.
  set(_want "")
  foreach(_lib IN LISTS MAVREL_TIER_LIBRARIES)
    get_target_property(_type ${_lib} TYPE)
    if(NOT _type STREQUAL "EXECUTABLE")
      list(APPEND _want "${_lib}:${MAVREL_TIER_OF_${_lib}}")
    endif()
  endforeach()
  file(STRINGS "${CMAKE_SOURCE_DIR}/docs/ARCHITECTURE.md" _rows REGEX "^\\| `[^`]+` \\| `[^`]+` \\| [a-z]+ \\|")
  set(_documented "")
  foreach(_row IN LISTS _rows)
    string(REGEX MATCH "^\\| `[^`]+` \\| `([^`]+)` \\| ([a-z]+) \\|" _m "${_row}")
    list(APPEND _documented "${CMAKE_MATCH_1}:${CMAKE_MATCH_2}")
  endforeach()
  if(NOT _documented STREQUAL _want)
    string(REPLACE ";" ", " _w "${_want}")
    string(REPLACE ";" ", " _h "${_documented}")
    message(FATAL_ERROR "docs/ARCHITECTURE.md lists the libraries as (${_h}); cmake/MavrelLayers.cmake as (${_w})")
  endif()
endfunction()
