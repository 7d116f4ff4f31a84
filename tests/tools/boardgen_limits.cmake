# Runs PROGRAM (boardgen) with option values out of their ranges and fails
# unless each run ends with 2, names the option, the range it takes and the
# value given, and writes no design.
# cmake -DPROGRAM=... -DOUT=<a file that must not appear> -P boardgen_limits.cmake
set(cases
    "-n|6000|-n takes 1\\.\\.5000 components, not '6000'"
    "-n|0|-n takes 1\\.\\.5000 components, not '0'"
    "-n|12x|-n takes 1\\.\\.5000 components, not '12x'"
    "-l|3|-l takes 2 or 4 layers, not '3'"
    "-s|-1|-s takes a seed of 0\\.\\.9223372036854775807, not '-1'"
    "-arcpoints|7|-arcpoints takes 8\\.\\.1024 points, not '7'"
    "-tile|1001|-tile takes 0\\.\\.1000 cells, not '1001'")
file(REMOVE ${OUT})
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 option)
  list(GET parts 1 value)
  list(GET parts 2 expected)
  execute_process(COMMAND ${PROGRAM} ${option} ${value} ${OUT}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT code EQUAL 2 OR NOT out MATCHES "${expected}" OR EXISTS ${OUT})
    message(FATAL_ERROR "boardgen ${option} ${value} ended with ${code} and printed:\n${out}")
  endif()
endforeach()
