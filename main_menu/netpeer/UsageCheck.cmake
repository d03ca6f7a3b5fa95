# netpeer's words to a person: asked for, the usage names every form the
# guides use and the program ends well; a replay path that names no file
# says so, not that the file is no replay.
# -DNETPEER= -DDATA= -DWORK=
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/drive)

foreach(word IN ITEMS "--help" "-h")
  execute_process(COMMAND ${NETPEER} ${word} OUTPUT_VARIABLE said ERROR_VARIABLE errors RESULT_VARIABLE status)
  foreach(form IN ITEMS "netpeer record|play|script|alter" "netpeer --host" "netpeer --join" "netpeer --guest")
    string(FIND "${said}" "${form}" at)
    if(NOT status EQUAL 0 OR at EQUAL -1)
      message(FATAL_ERROR "netpeer ${word}: exit ${status}, no \"${form}\" in:\n${said}${errors}")
    endif()
  endforeach()
endforeach()

execute_process(COMMAND ${NETPEER} play ${WORK}/drive ${DATA} replays/none.rep 5
                WORKING_DIRECTORY ${WORK} OUTPUT_VARIABLE said ERROR_VARIABLE errors RESULT_VARIABLE status)
if(status EQUAL 0 OR NOT errors MATCHES "replays/none.rep not found" OR errors MATCHES "is no replay")
  message(FATAL_ERROR "a missing replay, exit ${status}:\n${said}${errors}")
endif()
file(REMOVE_RECURSE ${WORK})
