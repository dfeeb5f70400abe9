# Runs the recorder with the given arguments on the vector path VECTORS (through EMULATOR, if
# given, when the recorder was built for another processor) and compares its trace with the
# recorded one. A path this processor cannot run is reported as skipped.
separate_arguments(args UNIX_COMMAND "${ARGS}")
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env EMBERFLOW_VECTORS=${VECTORS} ${emulator} ${RECORDER} ${args} --image ${IMAGE}
          --trace ${OUT}
  OUTPUT_QUIET
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(status EQUAL 2 AND errors MATCHES "this processor or build has no ${VECTORS} path")
  message(STATUS "golden trace skipped: this processor has no ${VECTORS} path")
  return()
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "emberflow-record exited with ${status}: ${errors}")
endif()
file(STRINGS ${GOLDEN} expected)
file(STRINGS ${OUT} actual)
list(LENGTH expected expectedCount)
list(LENGTH actual actualCount)
if(NOT expectedCount EQUAL actualCount)
  message(FATAL_ERROR "trace has ${actualCount} lines, the golden one ${expectedCount}")
endif()
math(EXPR last "${expectedCount} - 1")
foreach(i RANGE ${last})
  list(GET expected ${i} e)
  list(GET actual ${i} a)
  if(NOT e STREQUAL a)
    message(FATAL_ERROR "first difference in line ${i}:\n  golden: ${e}\n  actual: ${a}\n(after a deliberate change, refresh with tools/refresh-golden)")
  endif()
endforeach()
message(STATUS "all ${expectedCount} lines match")
