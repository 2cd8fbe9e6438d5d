# Every dependency comes from the system (Debian packages); nothing is vendored.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3 CONFIG REQUIRED)
find_package(SDL2 CONFIG REQUIRED)
set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED)
find_package(GLEW REQUIRED)
find_package(Freetype REQUIRED)
find_package(assimp 5 CONFIG REQUIRED)
find_package(TBB CONFIG REQUIRED)
pkg_check_modules(LUA53 REQUIRED IMPORTED_TARGET lua5.3)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)

find_path(SOIL_INCLUDE_DIR SOIL/SOIL.h REQUIRED)
find_library(SOIL_LIBRARY SOIL REQUIRED)
add_library(orvane_soil INTERFACE)
target_include_directories(orvane_soil INTERFACE ${SOIL_INCLUDE_DIR})
target_link_libraries(orvane_soil INTERFACE ${SOIL_LIBRARY})

find_path(STB_INCLUDE_DIR stb/stb_image_write.h REQUIRED)

# What the engine outside src/Platform/ may use; SDL, libsndfile and the thread library
# are the platform layer's own.
add_library(orvane_deps INTERFACE)
target_include_directories(orvane_deps INTERFACE ${STB_INCLUDE_DIR})
target_link_libraries(orvane_deps INTERFACE
  nlohmann_json::nlohmann_json OpenGL::GL GLEW::GLEW Freetype::Freetype
  assimp::assimp TBB::tbb PkgConfig::LUA53 orvane_soil)
