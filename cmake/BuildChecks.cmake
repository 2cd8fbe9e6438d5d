# Checks of the build itself, run by ctest with the other tests.

# A host that links only the shared library and drives it tick by tick: the README's host
# section compiled, with a scripted editor around it (which pushes the window's close request
# through SDL itself).
include(cmake/ReadmeHostSection.cmake)
orvane_readme_host_section(${CMAKE_SOURCE_DIR}/README.md ${CMAKE_BINARY_DIR}/generated/ReadmeHostSection.inc)
add_executable(orvane_host_check ${CMAKE_SOURCE_DIR}/lib/HostCheck.cpp)
target_include_directories(orvane_host_check PRIVATE ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(orvane_host_check PRIVATE OrvaneEngine::OrvaneEngine SDL2::SDL2)
orvane_warnings(orvane_host_check)
add_test(NAME OrvaneLibrary.HostDrivesTheSharedLibrary COMMAND orvane_host_check)
set_tests_properties(OrvaneLibrary.HostDrivesTheSharedLibrary PROPERTIES TIMEOUT 120)

# The same host as an outside project builds it: against a copy of the engine installed into
# a temporary prefix, with find_package and nothing else. Built with this tree's compiler,
# configuration and sanitizers, as a host of a sanitized engine must be.
string(JOIN " " ORVANE_HOST_FLAGS ${ORVANE_SANITIZER_FLAGS})
add_test(NAME OrvaneLibrary.InstalledPackageBuildsTheHost
  COMMAND ${CMAKE_COMMAND}
    -DBUILD_DIR=${CMAKE_BINARY_DIR}
    -DHOST_DIR=${CMAKE_SOURCE_DIR}/lib/HostProject
    -DGENERATOR=${CMAKE_GENERATOR}
    -DCXX_COMPILER=${CMAKE_CXX_COMPILER}
    -DBUILD_TYPE=${CMAKE_BUILD_TYPE}
    "-DHOST_FLAGS=${ORVANE_HOST_FLAGS}"
    -P ${CMAKE_SOURCE_DIR}/cmake/TestInstalledPackage.cmake)
set_tests_properties(OrvaneLibrary.InstalledPackageBuildsTheHost PROPERTIES TIMEOUT 300)

if(ORVANE_SANITIZE MATCHES "address")
  # Mesa's driver is unloaded with the window; its allocations then have no module to name.
  set_tests_properties(OrvaneLibrary.HostDrivesTheSharedLibrary OrvaneLibrary.InstalledPackageBuildsTheHost
    PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:halt_on_error=1")
endif()

# Only src/Platform/ may name SDL: an engine file that includes an SDL header does not build.
# The probe is such a file, compiled with the engine's usage requirements.
file(WRITE ${CMAKE_BINARY_DIR}/boundary/EngineIncludesSdl.cpp "#include <SDL.h>\n")
add_library(orvane_sdl_probe OBJECT EXCLUDE_FROM_ALL ${CMAKE_BINARY_DIR}/boundary/EngineIncludesSdl.cpp)
target_link_libraries(orvane_sdl_probe PRIVATE orvane_engine)
add_test(NAME Build.EngineFileIncludingSdlDoesNotBuild
  COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target orvane_sdl_probe)
set_tests_properties(Build.EngineFileIncludingSdlDoesNotBuild PROPERTIES
  PASS_REGULAR_EXPRESSION "SDL\\.h: No such file or directory" TIMEOUT 120)

# The system folders stay visible to every compiler run, so their headers are refused by a
# look at the sources instead.
add_test(NAME Build.OnlyThePlatformLayerIncludesSystemHeaders
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
    -P ${CMAKE_SOURCE_DIR}/cmake/CheckPlatformBoundary.cmake)
set_tests_properties(Build.OnlyThePlatformLayerIncludesSystemHeaders PROPERTIES TIMEOUT 60)
