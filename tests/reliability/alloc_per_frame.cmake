# A run of 1100 frames must make exactly as many heap allocations as a run of 100.
file(MAKE_DIRECTORY ${WORK})
function(count program frames out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env LD_PRELOAD=${COUNTER} EMBERFLOW_ALLOC_COUNT=${WORK}/count
            ${program} ${ARGN}
    RESULT_VARIABLE status OUTPUT_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${program} exited with ${status}")
  endif()
  file(READ ${WORK}/count n)
  string(STRIP "${n}" n)
  set(${out} ${n} PARENT_SCOPE)
endfunction()

foreach(frames 100 1100)
  count(${RECORDER} ${frames} record${frames} --image ${IMAGE} --frames ${frames}
        --trace ${WORK}/trace.txt --raw ${WORK}/frames.raw --key 50:32 --key 60:32)
  count(${SOAK} ${frames} soak${frames} ${frames} ${IMAGE})
endforeach()
file(REMOVE ${WORK}/frames.raw)
message(STATUS "emberflow-record: ${record100} allocations in 100 frames, ${record1100} in 1100")
message(STATUS "the frame loop alone: ${soak100} allocations in 100 frames, ${soak1100} in 1100")
if(NOT record100 EQUAL record1100 OR NOT soak100 EQUAL soak1100)
  message(FATAL_ERROR "allocations grow with the number of frames")
endif()
if(record100 EQUAL 0)
  message(FATAL_ERROR "the counter saw no allocation at all; is it preloaded?")
endif()
