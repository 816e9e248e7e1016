# cmake -P script: -DACTION=start starts a Wine server that stays up and prepares the
# prefix (WINEPREFIX, from the environment), so that the tests' programs do not each pay
# for starting Wine; -DACTION=stop ends that server and everything it runs.
#   -DACTION=start|stop -DWINESERVER= -DWINEBOOT=
cmake_minimum_required(VERSION 3.20)
# The server stays in the background: it must not hold a pipe that this script waits on,
# so the output goes to a file.
function(run)
  set(log ${CMAKE_CURRENT_BINARY_DIR}/wine_session.log)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_FILE ${log} ERROR_FILE ${log})
  if(NOT result EQUAL 0)
    file(READ ${log} err)
    message(FATAL_ERROR "failed (${result}): ${ARGN}\n${err}")
  endif()
endfunction()

if(ACTION STREQUAL "start")
  file(MAKE_DIRECTORY $ENV{WINEPREFIX})  # the server runs inside the prefix
  run(${WINESERVER} -p)
  run(${WINEBOOT} --init)
else()
  # Nothing to do when the server has gone already.
  execute_process(COMMAND ${WINESERVER} -k OUTPUT_QUIET ERROR_QUIET)
endif()
