# What a newcomer sees on the terminal when a start goes wrong: without data
# one line naming the folders searched and how to give data; an option that
# is no option (a bare word, a misspelt name) the usage once and one line
# naming the word; a -path run with data warns of no folder it was not given;
# asked for, the usage and exit 0; a rule-changing letter group names its flags;
# a rule table that does not parse is named as damaged, not as missing; a
# damaged settings file is said to be damaged and kept aside; the working
# folders a killed run left are gone at the next start; a display on which
# no window can be made ends the run with a line that says so.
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
if(NOT said MATCHES "-dam sets: protectHumanUnits, oneHitKills \\(single player with cheats on only\\), revealAll \\(this machine's view only\\); noActionPointCost, noAmmoCost \\(single player\\); Music off\n")
  message(FATAL_ERROR "-dam did not name its flags:\n${said}")
endif()

# Data given by -path alone: no word of the default core folder not being there.
run_program(said -nosound -path ${DATA} -mission missions/outpost.mis -ticks 5)
if(NOT said_status EQUAL 0 OR said MATCHES "was not found")
  message(FATAL_ERROR "a -path run (exit ${said_status}):\n${said}")
endif()
# A rule table of the own folder that does not parse: named as damaged, not as missing.
file(WRITE ${WORK}/broken/tables/races.txt "= races\n")
run_program(said -nosound -path ${WORK}/broken -path ${DATA} -mission missions/outpost.mis -ticks 5)
if(NOT said_status EQUAL 3 OR NOT said MATCHES "The rule table tables/races.txt could not be read: it is damaged"
   OR said MATCHES "was not found in the data")
  message(FATAL_ERROR "a damaged rule table (exit ${said_status}):\n${said}")
endif()
file(REMOVE_RECURSE ${WORK}/broken)

# Settings files the writer never makes: a raw line break inside a braced
# value (a stray brace closed by another lines later), and one cut just after
# its "=". Each is said to be damaged and kept aside; the run goes on.
foreach(case IN ITEMS stray cut)
  if(case STREQUAL "stray")
    file(WRITE ${WORK}/qel.cfg "{misc.playerName} = {Ann}\r\n{misc.lastMap} = {missions/x\r\n{misc.lastIP} = {10.0.0.1}\r\n{misc.lastCampaign} = }\r\n")
  else()
    file(WRITE ${WORK}/qel.cfg "{misc.playerName} = {Ann}\r\n{misc.lastIP} = ")
  endif()
  file(REMOVE ${WORK}/qel.cfg.bad)
  run_program(said -nosound -path ${DATA} -mission missions/outpost.mis -ticks 5)
  if(NOT said_status EQUAL 0 OR NOT said MATCHES "The settings file /c:/qel.cfg is damaged" OR NOT EXISTS ${WORK}/qel.cfg.bad)
    message(FATAL_ERROR "a damaged settings file (${case}, exit ${said_status}):\n${said}")
  endif()
endforeach()
file(REMOVE ${WORK}/qel.cfg ${WORK}/qel.cfg.bad)

# What a run killed while making its working folder, and a run whose working
# folder holds a tree deeper than any the program makes, leave behind.
set(deep "${WORK}/$$current$$/run.1.abcdef")
foreach(level RANGE 1 100)
  string(APPEND deep "/d")
endforeach()
file(WRITE ${deep}/m1.sav "left by a killed run")
file(WRITE "${WORK}/$$current$$/.making.run.1.ghijkl/x.txt" "left by a run killed while making it")
run_program(said -nosound -path ${DATA} -mission missions/outpost.mis -ticks 5)
if(NOT said_status EQUAL 0 OR EXISTS "${WORK}/$$current$$/run.1.abcdef" OR EXISTS "${WORK}/$$current$$/.making.run.1.ghijkl")
  message(FATAL_ERROR "the folders a killed run left are still there (exit ${said_status}):\n${said}")
endif()
# A display given on which no window can be made: said, and the run ends
# instead of sitting unseen at its title menu.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=QEL_BACKEND --unset=CI --unset=SDL_VIDEODRIVER
                        --unset=WAYLAND_DISPLAY DISPLAY=:97531 ${PROGRAM} -nosound -path ${DATA}
                WORKING_DIRECTORY ${WORK} OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
if(status EQUAL 0 OR NOT "${output}${errors}" MATCHES "No window could be made on the display :97531"
   OR "${output}${errors}" MATCHES "Running headless")
  message(FATAL_ERROR "a display with no window (exit ${status}):\n${output}${errors}")
endif()
file(REMOVE_RECURSE ${WORK})
