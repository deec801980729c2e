# cmake -DSOURCE=<tree> -DBINARY=<folder> -DPROBES=<a,b,…> -DEXPECT=<file of expected lines> -P CheckTierProbes.cmake
# Configures the tree with the probes' bad links; the configure step must fail and report every expected line
# (the lines of EXPECT, one fault each, matched with the message's own line breaks folded).
execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${BINARY}" -G Ninja -DCMAKE_BUILD_TYPE=Release
          -DMAVREL_BUILD_TESTS=OFF -DMAVREL_BUILD_BENCH=OFF "-DMAVREL_TIER_PROBE=${PROBES}"
  RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
string(REGEX REPLACE "[ \n]+" " " _all "${_out} ${_err}")
file(STRINGS "${EXPECT}" _expected)
set(_missing "")
foreach(_line IN LISTS _expected)
  string(FIND "${_all}" "${_line}" _at)
  if(_at EQUAL -1)
    list(APPEND _missing "${_line}")
  endif()
endforeach()
if(_missing)
  string(REPLACE ";" "\n  " _m "${_missing}")
  message(FATAL_ERROR "Not reported:\n  ${_m}\nOutput:\n${_out}\n${_err}")
endif()
if(PROBES STREQUAL "none")
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR "The tree without a bad link fails to configure:\n${_err}")
  endif()
elseif(_result EQUAL 0)
  message(FATAL_ERROR "The configure step passed with the bad links ${PROBES}")
endif()
