# The tests' own name-service module (FixtureNssModule.cpp), alone in a folder of its own that a test or a
# benchmark hands the C library through LD_LIBRARY_PATH.
set(MAVREL_NSS_FIXTURE_DIR "${CMAKE_BINARY_DIR}/nss-fixture")
if(NOT TARGET nss_mavrelfix)
  add_library(nss_mavrelfix SHARED "${CMAKE_CURRENT_LIST_DIR}/FixtureNssModule.cpp")
  set_target_properties(nss_mavrelfix PROPERTIES PREFIX "lib" OUTPUT_NAME nss_mavrelfix SUFFIX ".so.2"
    LIBRARY_OUTPUT_DIRECTORY "${MAVREL_NSS_FIXTURE_DIR}")
endif()
