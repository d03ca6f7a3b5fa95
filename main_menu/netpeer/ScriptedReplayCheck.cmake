# Generates the skirmish mission (with triggers that read the selection and
# the sight of the speech partner), records a scripted game on it with
# netpeer on one drive and plays the replay in a fresh process on another
# drive while the view changes the selection and the speech partner.
# Without ALTER_FROM the played game must print the recorded checksum lines,
# characters and final state, and the checksums must change over the game.
# With ALTER_FROM one move order at or after that tick is altered in the file
# first: the lines must agree up to the next checksum tick after the altered
# order's tick and differ there, and the replay must find itself out of sync.
# -DNETPEER= -DGENERATOR= -DDATA= -DWORK= -DTICKS= [-DALTER_FROM=]
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/a ${WORK}/b/replays)
set(mission missions/replay_skirmish.mis)
execute_process(COMMAND ${GENERATOR} --view-triggers --templates ${DATA} ${WORK}/data ${mission} RESULT_VARIABLE status
                ERROR_VARIABLE error)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the mission was not generated (${status}): ${error}")
endif()
# The generated data first, then the starter data for the rule tables.
set(search "${WORK}/data\;${DATA}")

execute_process(COMMAND ${NETPEER} script ${WORK}/a "${search}" ${mission} ${TICKS}
                OUTPUT_VARIABLE recorded ERROR_VARIABLE error RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "recording failed (${status}): ${error}\n${recorded}")
endif()
file(COPY ${WORK}/a/replays/last.rep DESTINATION ${WORK}/b/replays)

if(DEFINED ALTER_FROM)
  execute_process(COMMAND ${NETPEER} alter ${WORK}/b "${search}" replays/last.rep ${ALTER_FROM}
                  OUTPUT_VARIABLE altered ERROR_VARIABLE error RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT altered MATCHES "altered a move order of tick ([0-9]+)")
    message(FATAL_ERROR "no order altered (${status}): ${error}${altered}")
  endif()
  set(tick ${CMAKE_MATCH_1})
  # A checksum tick's value is the state before its frame's commands run.
  math(EXPR expected "((${tick} - 1) / 16) * 16 + 17")
endif()

execute_process(COMMAND ${NETPEER} play ${WORK}/b "${search}" replays/last.rep ${TICKS}
                OUTPUT_VARIABLE played ERROR_VARIABLE error RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "replay failed (${status}): ${error}\n${played}")
endif()

string(REGEX MATCHALL "checksum tick [0-9]+: [0-9A-F]+" recordedLines "${recorded}")
string(REGEX MATCHALL "checksum tick [0-9]+: [0-9A-F]+" playedLines "${played}")
list(LENGTH recordedLines count)
math(EXPR wanted "${TICKS} / 16 - 1")
if(count LESS wanted)
  message(FATAL_ERROR "only ${count} checksum ticks were recorded:\n${recorded}")
endif()

if(NOT DEFINED ALTER_FROM)
  if(NOT recorded STREQUAL played)
    message(FATAL_ERROR "the replay differs:\n--- recorded\n${recorded}--- played\n${played}")
  endif()
  # The comparison means something only when the state changes over the game.
  set(values ${recordedLines})
  list(TRANSFORM values REPLACE "checksum tick [0-9]+: " "")
  list(REMOVE_DUPLICATES values)
  list(LENGTH values distinct)
  math(EXPR few "${count} / 4")
  if(distinct LESS few)
    message(FATAL_ERROR "only ${distinct} different checksums in ${count} ticks:\n${recorded}")
  endif()
  if(NOT recorded MATCHES "characters [0-9]+: moved [1-9][0-9]*, hurt [1-9]")
    message(FATAL_ERROR "no character moved and was hurt:\n${recorded}")
  endif()
  # The scripted selection must have mattered to the game (the sides see
  # each other from the start, so the speech partner adds no sight here).
  if(NOT recorded MATCHES "selection timer set, sighting timer (un)?set")
    message(FATAL_ERROR "the selection never fired its trigger:\n${recorded}")
  endif()
  message(STATUS "${distinct} different checksums in ${count} checksum ticks; ${played}")
else()
  set(firstDifference "")
  foreach(line IN LISTS recordedLines)
    list(FIND playedLines "${line}" at)
    if(at EQUAL -1)
      string(REGEX MATCH "[0-9]+" firstDifference "${line}")
      break()
    endif()
  endforeach()
  if(NOT firstDifference STREQUAL expected)
    message(FATAL_ERROR "an order altered on tick ${tick} showed first at checksum tick '${firstDifference}', "
                        "not ${expected}:\n--- recorded\n${recorded}--- played\n${played}")
  endif()
  if(NOT played MATCHES "\\(out of sync\\)")
    message(FATAL_ERROR "the altered replay did not find itself out of sync:\n${played}")
  endif()
  message(STATUS "an order altered on tick ${tick} shows first at checksum tick ${expected}")
endif()
file(REMOVE_RECURSE ${WORK})
