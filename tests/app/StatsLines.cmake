# boatgame --stats prints its summary lines at the end of a headless run.
# cmake -DBOATGAME=<exe> -DDATA_DIR=<dir> -P StatsLines.cmake
file(REMOVE_RECURSE ${DATA_DIR})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
          ${BOATGAME} --headless --seconds 2 --level 10 --stats --data-dir ${DATA_DIR}
  OUTPUT_VARIABLE out
  ERROR_VARIABLE log
  RESULT_VARIABLE rc)
message(STATUS "boatgame printed:\n${out}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "boatgame exited with ${rc}")
endif()
set(number "[0-9]+\\.[0-9][0-9]")
foreach(line
    "stats: 120 frames, 2\\.00 game s, ${number} wall s\n"
    "stats: frame time median ${number} ms, 99th percentile ${number} ms\n"
    "stats: 0 draw calls per frame \\(headless: nothing is drawn\\)\n"
    "stats: peak resident memory [0-9]+\\.[0-9] MiB\n")
  if(NOT out MATCHES "${line}")
    message(FATAL_ERROR "no line matching '${line}'")
  endif()
endforeach()
string(REGEX MATCH "median (${number}) ms, 99th percentile (${number})" _ "${out}")
if(CMAKE_MATCH_1 GREATER CMAKE_MATCH_2)
  message(FATAL_ERROR "the median ${CMAKE_MATCH_1} ms lies above the 99th percentile ${CMAKE_MATCH_2} ms")
endif()
# --level 10 started level 10.
if(NOT log MATCHES "Starting at level 10")
  message(FATAL_ERROR "the run did not start at level 10")
endif()
