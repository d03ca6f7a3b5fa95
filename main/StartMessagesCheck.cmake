# What a newcomer sees on the terminal when a start goes wrong: without data
# one line naming the folders searched and how to give data; an option that
# is no option (a bare word, a misspelt name) the usage once and one line
# naming the word; a -path run with data warns of no folder it was not given;
# asked for, the usage and exit 0; a rule-changing letter group names its flags.
# -DPROGRAM= -DDATA= -DWORK=
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/empty/locale)

function(run_program out_var)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env QEL_BACKEND=headless ${PROGRAM} ${ARGN}
                  WORKING_DIRECTORY ${WORK} OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
  set(${out_var} "${output}${errors}" PARENT_SCOPE)
  set(${out_var}_status "${status}" PARENT_SCOPE)
endfunction()

# Without data, and with a -path folder that holds none.
foreach(case IN ITEMS none empty)
  if(case STREQUAL "empty")
    run_program(said -nosound -path ${WORK}/empty)
  else()
    run_program(said -nosound)
  endif()
  string(REGEX MATCHALL "\n" breaks "${said}")
  list(LENGTH breaks lines)
  if(NOT said_status EQUAL 3 OR NOT lines EQUAL 1 OR NOT said MATCHES "No game data found \\(searched [^\n]*core/\\): give a data folder with -path")
    message(FATAL_ERROR "without data (${case}), exit ${said_status}, not one line:\n${said}")
  endif()
endforeach()

# A bare word where -mission was forgotten, a misspelt option, an unknown one.
foreach(words IN ITEMS "-window;missions/outpost.mis" "-windw" "-bogus")
  run_program(said ${words})
  string(REGEX MATCHALL "Command Line Options" usages "${said}")
  list(LENGTH usages count)
  list(GET words -1 refused)
  if(NOT said_status EQUAL 3 OR NOT count EQUAL 1 OR NOT said MATCHES "\"${refused}\" is not an option")
    message(FATAL_ERROR "${words}: exit ${said_status}, ${count} usages:\n${said}")
  endif()
endforeach()

# Asked for, the usage is printed once and the program ends well, starting nothing.
foreach(word IN ITEMS "-h" "-help" "--help" "-?")
  run_program(said ${word})
  string(REGEX MATCHALL "Command Line Options" usages "${said}")
  list(LENGTH usages count)
  if(NOT said_status EQUAL 0 OR NOT count EQUAL 1 OR said MATCHES "fatal|No game data")
    message(FATAL_ERROR "${word}: exit ${said_status}, ${count} usages:\n${said}")
  endif()
endforeach()

# A letter group that changes the rules names what it set, before anything starts.
run_program(said -dam -nosound)
if(NOT said MATCHES "-dam sets: No Damage\\. Actors are always alive; No Action Point or Ammo cost; Music off\n")
  message(FATAL_ERROR "-dam did not name its flags:\n${said}")
endif()

# Data given by -path alone: no word of the default core folder not being there.
run_program(said -nosound -path ${DATA} -mission missions/outpost.mis -ticks 5)
if(NOT said_status EQUAL 0 OR said MATCHES "was not found")
  message(FATAL_ERROR "a -path run (exit ${said_status}):\n${said}")
endif()
file(REMOVE_RECURSE ${WORK})
