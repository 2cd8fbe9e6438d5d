# cmake -DBUILD_DIR=... -DHOST_DIR=... -DGENERATOR=... -DCXX_COMPILER=... -DBUILD_TYPE=...
#       -DHOST_FLAGS=... -P TestInstalledPackage.cmake
# Installs the engine built in BUILD_DIR into a fresh temporary prefix, configures and
# builds the host project in HOST_DIR against it, runs the host, and removes everything.
if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
  set(temp "$ENV{TMPDIR}")
else()
  set(temp /tmp)
endif()
string(RANDOM LENGTH 16 suffix)
set(root "${temp}/orvane-package-${suffix}")
file(MAKE_DIRECTORY "${root}")

function(step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    file(REMOVE_RECURSE "${root}")
    message(FATAL_ERROR "${what} failed: ${result}")
  endif()
endfunction()

step("install" ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${root}/prefix" --strip)
step("configure" ${CMAKE_COMMAND} -S "${HOST_DIR}" -B "${root}/build" -G "${GENERATOR}"
  "-DCMAKE_PREFIX_PATH=${root}/prefix"
  "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
  "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}"
  "-DCMAKE_CXX_FLAGS=${HOST_FLAGS}"
  "-DCMAKE_EXE_LINKER_FLAGS=${HOST_FLAGS}")
step("build" ${CMAKE_COMMAND} --build "${root}/build")
step("host check" "${root}/build/orvane_host_check")
file(REMOVE_RECURSE "${root}")
