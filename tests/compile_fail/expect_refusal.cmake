# Compiles case CASE of SOURCE (syntax only) and succeeds only when the
# compiler refuses it with output that mentions MENTION: a refusal for any
# other reason (a missing header, a typo in the test) is a failure too.
execute_process(
  COMMAND ${CXX} -std=c++20 -fsyntax-only -I${SRC_DIR} -I${GEN_DIR} -DCASE=${CASE} ${SOURCE}
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE out)
if(rc EQUAL 0)
  message(FATAL_ERROR "case ${CASE} compiled, but must be refused")
endif()
if(NOT out MATCHES "error")
  message(FATAL_ERROR "case ${CASE} failed without a compiler error:\n${out}")
endif()
if(NOT out MATCHES "${MENTION}")
  message(FATAL_ERROR "case ${CASE} was refused without mentioning ${MENTION}:\n${out}")
endif()
message(STATUS "case ${CASE} refused as expected")
