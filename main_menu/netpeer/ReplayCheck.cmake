# Records a game with netpeer on one drive, plays its replay in a fresh
# process on another, and requires the same checksum lines.
# -DNETPEER= -DDATA= -DWORK= -DMISSION= -DTICKS=
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/a ${WORK}/b/replays)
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
file(REMOVE_RECURSE ${WORK})
message(STATUS "${played}")
