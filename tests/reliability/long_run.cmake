# A long recorder run with keys must end through the exit screen with status 0.
execute_process(
  COMMAND ${RECORDER} --image ${IMAGE} --frames 30000 --key 50:32 --key 52:32 --key 8000:32
          --key 19990:0 --key 19990:75 --trace ${OUT}
  RESULT_VARIABLE status OUTPUT_VARIABLE text)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "emberflow-record exited with ${status}")
endif()
file(STRINGS ${OUT} lines)
list(LENGTH lines n)
# 20090 frames (the second code restarts the run-out at frame 19991), then 20 fade steps.
if(NOT n EQUAL 20110)
  message(FATAL_ERROR "${n} trace lines instead of 20110")
endif()
string(FIND "${text}" "emberflow" at)
if(at LESS 0)
  message(FATAL_ERROR "the credit line did not reach standard output")
endif()
