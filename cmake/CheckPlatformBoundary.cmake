# cmake -DSOURCE_DIR=<repository> -P CheckPlatformBoundary.cmake
# Refuses, with one line per include:
# - in src/ outside src/Platform/: SDL, pthread, unistd, sched, sys/... and the other
#   operating-system headers (the platform layer stands in for them);
# - in every header of src/: SDL (headers are installed for hosts that do not build with SDL).
set(os_headers "SDL[^>\"]*|pthread\\.h|unistd\\.h|sched\\.h|sys/[^>\"]*|dlfcn\\.h|fcntl\\.h|spawn\\.h|windows\\.h")
set(sdl_headers "SDL[^>\"]*")

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
set(refused 0)
foreach(file IN LISTS files)
  if(file MATCHES "^src/Platform/")
    if(NOT file MATCHES "\\.h$")
      continue()
    endif()
    set(pattern "${sdl_headers}")
  else()
    set(pattern "${os_headers}")
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS includes)
    if(line MATCHES "#[ \t]*include[ \t]*[<\"](${pattern})[>\"]")
      message("${file}: ${line}")
      math(EXPR refused "${refused} + 1")
    endif()
  endforeach()
endforeach()

if(refused GREATER 0)
  message(FATAL_ERROR "${refused} include(s) of platform headers outside src/Platform/ "
                      "(or of SDL in a header); move the call into a platform piece")
endif()
list(LENGTH files count)
message("${count} files of src/ checked")
