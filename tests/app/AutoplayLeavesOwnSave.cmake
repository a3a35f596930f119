# boatgame --autoplay without --data-dir leaves the player's own data folder alone: it
# plays in a temporary folder (named in the log) that is gone when the run ends.
# cmake -DBOATGAME=<exe> -DWORK=<dir> -P AutoplayLeavesOwnSave.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/home ${WORK}/xdg-data ${WORK}/tmp)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env HOME=${WORK}/home XDG_DATA_HOME=${WORK}/xdg-data TMPDIR=${WORK}/tmp
          SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
          ${BOATGAME} --headless --autoplay --seconds 3
  ERROR_VARIABLE log
  RESULT_VARIABLE rc)
message(STATUS "boatgame logged:\n${log}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "boatgame exited with ${rc}")
endif()
if(NOT log MATCHES "temporary data folder ${WORK}/tmp/boatgame-autoplay-")
  message(FATAL_ERROR "the run did not say it played in a temporary folder under ${WORK}/tmp")
endif()
foreach(dir home xdg-data tmp)
  file(GLOB_RECURSE left LIST_DIRECTORIES true ${WORK}/${dir}/*)
  if(left)
    message(FATAL_ERROR "the run left files in ${dir}: ${left}")
  endif()
endforeach()
