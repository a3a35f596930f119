# Fuzz builds (cmake --preset fuzz): every library of the tree is compiled with
# libFuzzer's coverage instrumentation, so a target's coverage counts the code it drives
# and not only its own file; the targets themselves link libFuzzer (fuzz/CMakeLists.txt).
option(BOATGAME_FUZZ "Build the fuzz targets with libFuzzer (clang only)" OFF)
if(BOATGAME_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "BOATGAME_FUZZ needs clang (cmake --preset fuzz)")
  endif()
  # clang 14 cannot emit UBSan's indirect-call check beside the coverage counters in some
  # files ("Cannot represent a difference across sections"): that one check is left out.
  target_compile_options(boatgame_options INTERFACE -fsanitize=fuzzer-no-link -fno-sanitize=function)
endif()
