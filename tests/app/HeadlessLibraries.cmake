# A headless run maps neither SDL nor the libraries behind it: they are loaded with the
# first window or audio output. The dynamic loader lists what it loads (LD_DEBUG=files).
# cmake -DBOATGAME=<exe> -DDATA_DIR=<dir> -P HeadlessLibraries.cmake
file(REMOVE_RECURSE ${DATA_DIR})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env LD_DEBUG=files ${BOATGAME} --headless --seconds 2 --data-dir ${DATA_DIR}
  OUTPUT_QUIET
  ERROR_VARIABLE log
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "boatgame exited with ${rc}")
endif()
if(NOT log MATCHES "file=libcurl\\.so")
  message(FATAL_ERROR "the loader's list of libraries was not read (no libcurl in it):\n${log}")
endif()
foreach(library libSDL2 libasound libX11 libpulse libepoxy libGL libEGL)
  if(log MATCHES "file=${library}[-.]")
    message(FATAL_ERROR "a headless run loaded ${library}")
  endif()
endforeach()
