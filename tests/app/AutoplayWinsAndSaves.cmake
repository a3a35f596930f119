# The automatic player wins levels headless: boatgame prints a win line per won level and
# the progress file in the data folder holds the level after the last win.
# cmake -DBOATGAME=<exe> -DDATA_DIR=<dir> -DSECONDS=<s> -DSEED=<n> -P AutoplayWinsAndSaves.cmake
file(REMOVE_RECURSE ${DATA_DIR})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
          ${BOATGAME} --headless --autoplay --seed ${SEED} --seconds ${SECONDS} --data-dir ${DATA_DIR}
  OUTPUT_VARIABLE out
  RESULT_VARIABLE rc)
message(STATUS "boatgame printed:\n${out}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "boatgame exited with ${rc}")
endif()
string(REGEX MATCHALL "Level [0-9]+: won in [0-9.]+ s" wins "${out}")
list(LENGTH wins won)
if(won LESS 1)
  message(FATAL_ERROR "no level was won")
endif()
if(NOT out MATCHES "Level 1: won in")
  message(FATAL_ERROR "level 1 was not won")
endif()
if(NOT EXISTS ${DATA_DIR}/SavedGame.json)
  message(FATAL_ERROR "no SavedGame.json in ${DATA_DIR}")
endif()
file(READ ${DATA_DIR}/SavedGame.json text)
string(JSON level GET "${text}" Level)
# Every won level advanced the stored level by one, from level 1.
math(EXPR expected "${won} + 1")
if(NOT level EQUAL expected)
  message(FATAL_ERROR "${won} won levels, but the saved level is ${level} (expected ${expected})")
endif()
