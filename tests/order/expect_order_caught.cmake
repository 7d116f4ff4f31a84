# Runs PROGRAM (planted_order_dependency) the way ctest runs a test
# executable (its shuffle and reverse orders) and fails unless:
#  - each planted test passes alone;
#  - for every seed tried, exactly one of the two orders fails, and it names
#    Planted.NeedsTheStartValue and the command that repeats it.
# cmake -DPROGRAM=... -P expect_order_caught.cmake
foreach(alone Planted.LeavesStateBehind Planted.NeedsTheStartValue)
  execute_process(COMMAND ${PROGRAM} --zuroza_order=shuffle --gtest_filter=${alone}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${alone} failed alone:\n${out}")
  endif()
endforeach()

foreach(seed RANGE 1 12)
  set(failed "")
  foreach(order shuffle reverse)
    execute_process(COMMAND ${PROGRAM} --zuroza_order=${order} --gtest_random_seed=${seed}
                    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT code EQUAL 0)
      list(APPEND failed ${order})
      if(NOT out MATCHES "\\[  FAILED  \\] Planted\\.NeedsTheStartValue"
         OR NOT out MATCHES "Repeat with: [^\n]*--zuroza_order=${order} --gtest_random_seed=${seed}")
        message(FATAL_ERROR "order ${order}, seed ${seed} failed without naming the test "
                            "and the repeat command:\n${out}")
      endif()
    endif()
  endforeach()
  list(LENGTH failed n)
  if(NOT n EQUAL 1)
    message(FATAL_ERROR "seed ${seed}: the planted order dependency failed in ${n} of the two "
                        "orders (${failed}); exactly one must fail")
  endif()
endforeach()
message(STATUS "the planted order dependency fails one order of every seed")
