# Runs the layer checker on a small tree with includes in both directions: it must fail,
# name each wrong one by file and line, and pass the right ones.
file(REMOVE_RECURSE ${WORK})
# file | text | the report expected for it ("" = none)
set(cases
  "engine/core/Bad.cpp|// engine code\n\n#include \"game/core/Enums.h\"\n|engine/core/Bad.cpp:3: includes \"game/core/Enums.h\": engine/core may not reach game/core"
  "game/core/Fine.cpp|#include <vector>\n#include \"engine/ui/Text.h\"\n#include \"Fine.h\"\n|"
  "game/core/Up.cpp|#include \"engine/core/Log.h\"\n  #  include \"game/mediation/Quillon.h\"\n|game/core/Up.cpp:2: includes \"game/mediation/Quillon.h\": game/core may not reach game/mediation"
  "game/gameplay/Window.cpp|#include <SDL.h>\n|game/gameplay/Window.cpp:1: includes <SDL.h>: only the engine includes the libraries it wraps"
  "engine/backends/sdl/Window.cpp|#include <SDL.h>\n#include \"engine/ui/Canvas.h\"\n|"
  "tests/game/core/LevelTest.cpp|#include \"tests/support/SmokeScene.h\"\n#include \"game/gameplay/GamePlay.h\"\n|tests/game/core/LevelTest.cpp:2: includes \"game/gameplay/GamePlay.h\": tests/game/core may not reach game/gameplay"
  "engine/newpart/Thing.cpp|#include \"engine/core/Log.h\"\n|engine/newpart/Thing.cpp: no layer covers this folder (add it to the table in tests/layers/LayerCheck.cpp)"
  "content/Scenes.cpp|#include \"game/gameplay/GamePlay.h\"\n#include \"app/InputScript.h\"\n|content/Scenes.cpp:2: includes \"app/InputScript.h\": content may not reach app"
)
set(expected "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 path)
  list(GET parts 1 text)
  list(LENGTH parts n)
  string(REPLACE "\\n" "\n" text "${text}")
  string(REPLACE "\\\"" "\"" text "${text}")
  file(WRITE ${WORK}/${path} "${text}")
  if(n GREATER 2)
    list(GET parts 2 report)
    string(REPLACE "\\\"" "\"" report "${report}")
    if(NOT report STREQUAL "")
      list(APPEND expected "${report}")
    endif()
  endif()
endforeach()

execute_process(COMMAND ${CHECKER} ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "the checker passed a tree with wrong includes:\n${out}${err}")
endif()
string(STRIP "${out}" out)
string(REPLACE "\n" ";" reported "${out}")
list(SORT reported)
list(SORT expected)
if(NOT reported STREQUAL expected)
  string(REPLACE ";" "\n" reported "${reported}")
  string(REPLACE ";" "\n" expected "${expected}")
  message(FATAL_ERROR "the checker reported\n${reported}\ninstead of\n${expected}")
endif()
