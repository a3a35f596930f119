# Every dependency is a Debian package (scripts/setup installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(CURL REQUIRED)
find_package(glm REQUIRED)
find_package(CLI11 CONFIG REQUIRED)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
find_package(SDL2 CONFIG REQUIRED)
# The window backend's OpenGL declarations (<GL/glcorearb.h>, libgl-dev); the functions are
# looked up at run time through SDL.
find_file(GL_COREARB_HEADER GL/glcorearb.h REQUIRED)
# Bullet through CMake's own FindBullet module: Debian's BulletConfig.cmake has relative paths.
find_package(Bullet MODULE REQUIRED)
# Debian ships cpp-httplib compiled; its pkg-config defines make the header match the library.
# boatgame-backend serves on it, the tests' HTTP server and the house-ad benchmarks' too.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
if(BOATGAME_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(BOATGAME_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
