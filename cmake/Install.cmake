# cmake --install: the shared library, the headers of src/ under include/OrvaneEngine/ with
# their include paths kept ("Core/Orvane.h"), and the package a host finds with
# find_package(OrvaneEngine), whose target is OrvaneEngine::OrvaneEngine.
include(CMakePackageConfigHelpers)

set(ORVANE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/OrvaneEngine)

install(TARGETS OrvaneEngine EXPORT OrvaneEngineTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/src/
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/OrvaneEngine
  FILES_MATCHING PATTERN "*.h")
install(EXPORT OrvaneEngineTargets
  NAMESPACE OrvaneEngine::
  DESTINATION ${ORVANE_PACKAGE_DIR})

configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/OrvaneEngineConfig.cmake.in
  ${CMAKE_BINARY_DIR}/OrvaneEngineConfig.cmake
  INSTALL_DESTINATION ${ORVANE_PACKAGE_DIR})
install(FILES ${CMAKE_BINARY_DIR}/OrvaneEngineConfig.cmake DESTINATION ${ORVANE_PACKAGE_DIR})
