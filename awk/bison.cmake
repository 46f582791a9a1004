# Runs bison on the grammar and fails unless the conflicts are exactly the
# known ones, so that a grammar change cannot silently alter parses. (The
# %expect directives of a deterministic parser cannot pin reduce/reduce
# conflicts.)
#   cmake -DBISON=... -DGRAMMAR=... -DOUTPUT=... -DHEADER=... -P bison.cmake
set(expected_sr 44)
set(expected_rr 85)
execute_process(
  COMMAND ${BISON} -Wall -Wno-precedence -o ${OUTPUT} --defines=${HEADER} ${GRAMMAR}
  RESULT_VARIABLE result ERROR_VARIABLE messages)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "bison failed:\n${messages}")
endif()
set(found_sr 0)
set(found_rr 0)
if(messages MATCHES "([0-9]+) shift/reduce conflict")
  set(found_sr ${CMAKE_MATCH_1})
endif()
if(messages MATCHES "([0-9]+) reduce/reduce conflict")
  set(found_rr ${CMAKE_MATCH_1})
endif()
string(REGEX REPLACE "[^\n]*conflicts?[^\n]*\n?" "" other "${messages}")
string(REGEX REPLACE "[^\n]*note: rerun[^\n]*\n?" "" other "${other}")
if(NOT found_sr EQUAL expected_sr OR NOT found_rr EQUAL expected_rr)
  file(REMOVE ${OUTPUT} ${HEADER})
  message(FATAL_ERROR "grammar conflicts changed: ${found_sr} shift/reduce (expected ${expected_sr}), "
    "${found_rr} reduce/reduce (expected ${expected_rr})")
endif()
if(NOT other STREQUAL "")
  file(REMOVE ${OUTPUT} ${HEADER})
  message(FATAL_ERROR "bison warnings:\n${other}")
endif()
