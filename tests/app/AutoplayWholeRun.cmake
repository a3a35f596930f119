# boatgame --autoplay plays the whole game headless: the splash, the main menu's Play
# through the fade, a won level, Next, a second won level, the way back to the main menu
# (the menu scene loads again), the player selection, the purchase of the cheapest
# character the coins pay for (with the kit's alert answered), choosing it, and back to
# Play. The log shows each step in order; the save file holds the purchase and the coins.
# cmake -DBOATGAME=<exe> -DDATA_DIR=<dir> -P AutoplayWholeRun.cmake
file(REMOVE_RECURSE ${DATA_DIR})
# Level 60 plays like level 10 and pays 600 coins a win: two wins buy the 250-coin character.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
          ${BOATGAME} --headless --autoplay --seed 1 --level 60 --seconds 150 --data-dir ${DATA_DIR}
  OUTPUT_VARIABLE out
  ERROR_VARIABLE log
  RESULT_VARIABLE rc)
message(STATUS "boatgame printed:\n${out}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "boatgame exited with ${rc}; it logged:\n${log}")
endif()

# [SECTION] The log: every step, in this order
set(at 0)
foreach(step
    "Scene loaded: SplashScreen"
    "Scene loaded: MainMenu"
    "Autoplay clicks PlayGame"
    "Autoplay clicks GameWinNextButton"
    "Autoplay clicks GameWinMenuButton"
    "Scene loaded: MainMenu"
    "Autoplay clicks PlayerSelection"
    "Autoplay clicks PurchasePlayer"
    "NativeKit: alert \"Player Unlocked\": You have unlocked Marina Vex."
    "Autoplay clicks SelectPlayer"
    "Autoplay bought Marina Vex for 250 coins"
    "Autoplay clicks BackButton"
    "Autoplay clicks PlayGame")
  string(SUBSTRING "${log}" ${at} -1 rest)
  string(FIND "${rest}" "${step}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "the log lacks '${step}' after position ${at}:\n${log}")
  endif()
  string(LENGTH "${step}" length)
  math(EXPR at "${at} + ${found} + ${length}")
endforeach()
# The splash is the first scene: nothing loaded before it.
string(FIND "${log}" "Scene loaded:" first)
string(FIND "${log}" "Scene loaded: SplashScreen" splash)
if(NOT first EQUAL splash)
  message(FATAL_ERROR "a scene loaded before the splash screen:\n${log}")
endif()
if(log MATCHES "\\[(warning|error)\\]")
  message(FATAL_ERROR "the run logged a warning or an error:\n${log}")
endif()

# [SECTION] The results: level 60 won first (after any lost tries), then level 61
string(REGEX MATCHALL "Level [0-9]+: (won|lost) in [0-9.]+ s" results "${out}")
set(wins "")
set(coins 0)
set(last_reward 0)
set(last_won OFF)
foreach(result IN LISTS results)
  string(REGEX MATCH "Level ([0-9]+): (won|lost)" _ "${result}")
  if(CMAKE_MATCH_2 STREQUAL "won")
    list(APPEND wins ${CMAKE_MATCH_1})
    math(EXPR last_reward "10 * ${CMAKE_MATCH_1}")
    set(last_won ON)
  else()
    set(last_reward 10)
    set(last_won OFF)
  endif()
  math(EXPR coins "${coins} + ${last_reward}")
endforeach()
list(LENGTH wins won)
if(won LESS 2)
  message(FATAL_ERROR "fewer than two levels won: ${results}")
endif()
list(GET wins 0 first_win)
list(GET wins 1 second_win)
if(NOT first_win EQUAL 60 OR NOT second_win EQUAL 61)
  message(FATAL_ERROR "the first wins are levels ${first_win} and ${second_win}, not 60 and 61")
endif()

# [SECTION] The save file: the purchase, the coins and the level
file(READ ${DATA_DIR}/SavedGame.json save)
string(JSON players LENGTH "${save}" PlayersData)
if(NOT players EQUAL 5)
  message(FATAL_ERROR "the unlock list holds ${players} entries, not 5")
endif()
foreach(index unlocked IN ZIP_LISTS "0;1;2;3;4" "ON;ON;OFF;OFF;OFF")
  string(JSON flag GET "${save}" PlayersData ${index} isUnlocked)
  if((unlocked AND NOT flag) OR (NOT unlocked AND flag))
    message(FATAL_ERROR "character ${index} is stored as unlocked=${flag}, expected ${unlocked}")
  endif()
endforeach()
# Every result paid (a win 10 x its level, a loss 10) and the purchase cost 250; the last
# result's reward may still wait for its dialog when the run ends.
string(JSON saved_coins GET "${save}" Coins)
math(EXPR all_paid "${coins} - 250")
math(EXPR last_unpaid "${coins} - 250 - ${last_reward}")
if(NOT saved_coins EQUAL all_paid AND NOT saved_coins EQUAL last_unpaid)
  message(FATAL_ERROR "${saved_coins} coins saved; the results paid ${coins}, less 250 for the purchase")
endif()
string(JSON level GET "${save}" Level)
math(EXPR expected "60 + ${won}")
if(saved_coins EQUAL last_unpaid AND last_won)
  math(EXPR expected "${expected} - 1")
endif()
if(NOT level EQUAL expected)
  message(FATAL_ERROR "${won} won levels from level 60, but the saved level is ${level} (expected ${expected})")
endif()
