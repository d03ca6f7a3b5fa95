# Runs the mission three times in three processes: as a user runs it
# ("qel -mission"), recorded by netpeer on one drive, and as that recording's
# replay in a fresh process on another drive (named from the drive and by its
# host path). The replay shows the recording's
# checksum lines, and both end at the program's result line: its tick and
# state checksum.
# -DPROGRAM= -DNETPEER= -DDATA= -DWORK= -DMISSION= -DTICKS=
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/a ${WORK}/b/replays ${WORK}/c)
execute_process(COMMAND ${CMAKE_COMMAND} -E env QEL_BACKEND=headless
                        ${PROGRAM} -path "${WORK}/c;${DATA}" -nosound -mission ${MISSION} -ticks ${TICKS}
                WORKING_DIRECTORY ${WORK}/c OUTPUT_VARIABLE program ERROR_VARIABLE program RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the program failed (${status}): ${program}")
endif()
string(REGEX MATCH "Mission [^\n]*: tick ([0-9]+), [^\n]*state checksum ([0-9A-F]+)" result_line "${program}")
if(NOT result_line)
  message(FATAL_ERROR "the program printed no result line: ${program}")
endif()
set(program_final "final tick ${CMAKE_MATCH_1}: state checksum ${CMAKE_MATCH_2}")
execute_process(COMMAND ${NETPEER} record ${WORK}/a ${DATA} ${MISSION} ${TICKS}
                OUTPUT_VARIABLE recorded RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "recording failed (${status}): ${recorded}")
endif()
file(COPY ${WORK}/a/replays/last.rep DESTINATION ${WORK}/b/replays)
execute_process(COMMAND ${NETPEER} play ${WORK}/b ${DATA} replays/last.rep ${TICKS}
                OUTPUT_VARIABLE played RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "replay failed (${status}): ${played}")
endif()
string(FIND "${recorded}" "checksum tick" first)
if(first EQUAL -1)
  message(FATAL_ERROR "the recording shows no checksum tick: ${recorded}")
endif()
if(NOT recorded STREQUAL played)
  message(FATAL_ERROR "the replay differs:\n--- recorded\n${recorded}--- played\n${played}")
endif()
# The guides name the replay by its place on the host too.
execute_process(COMMAND ${NETPEER} play ${WORK}/c ${DATA} ${WORK}/b/replays/last.rep ${TICKS}
                OUTPUT_VARIABLE played_from_host ERROR_VARIABLE error RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT played_from_host STREQUAL played)
  message(FATAL_ERROR "the replay named by its host path failed (${status}): ${error}${played_from_host}")
endif()
string(FIND "${played}" "${program_final}\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the recording and its replay do not end at the program's ${result_line}:\n${played}")
endif()
file(REMOVE_RECURSE ${WORK})
message(STATUS "${result_line}\n${played}")
