# Runs a program with EMBERFLOW_VECTORS=VALUE and checks that it refuses with one line and status 2.
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env EMBERFLOW_VECTORS=${VALUE} ${emulator} ${PROGRAM} --frames 1 --trace /dev/null
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 2)
  message(FATAL_ERROR "exited with ${status}, not 2")
endif()
string(REGEX MATCHALL "\n" lineEnds "${errors}")
list(LENGTH lineEnds lines)
if(NOT lines EQUAL 1 OR NOT errors MATCHES "^emberflow-record: EMBERFLOW_VECTORS=${VALUE}: " OR NOT output STREQUAL "")
  message(FATAL_ERROR "expected one line on standard error and nothing else, got:\n${output}${errors}")
endif()
message(STATUS "refused: ${errors}")
