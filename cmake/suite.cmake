# One-line helpers for the suite's programs and tests.
#
#   suite_program(sed SOURCES main.cpp compile.cpp LIBS zorx)
#   suite_program(pax SOURCES ... DYNAMIC ALIASES tar cpio)
#   suite_gtest(regex_test SOURCES tests/parse_test.cpp LIBS zorx)
#   suite_bats(tests/sed.bats)

set(SUITE_TESTLIB ${PROJECT_SOURCE_DIR}/tests)
if(CMAKE_CROSSCOMPILING_EMULATOR)
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " SUITE_EMULATOR)
else()
  set(SUITE_EMULATOR "")
endif()

function(suite_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "DYNAMIC" "" "SOURCES;LIBS;ALIASES")
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE compat ${arg_LIBS})
  if(SUITE_STATIC AND NOT arg_DYNAMIC)
    target_link_options(${name} PRIVATE -static)
  endif()
  install(TARGETS ${name} RUNTIME DESTINATION bin)
  foreach(alias IN LISTS arg_ALIASES)
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E create_symlink ${name} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${alias})
    install(CODE "execute_process(COMMAND \${CMAKE_COMMAND} -E create_symlink ${name}
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${alias}\")")
  endforeach()
endfunction()

function(suite_gtest name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBS")
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBS} compat GTest::gtest_main)
  if(SUITE_STATIC)
    target_link_options(${name} PRIVATE -static)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # Long-lived tables are never freed by design: leak reports say nothing about them.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endfunction()

# A bats file is one CTest test; the bats helpers find the programs through SUITE_BIN.
function(suite_bats file)
  get_filename_component(stem ${file} NAME_WE)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "." prefix "${rel}")
  add_test(NAME ${prefix}.${stem}
    COMMAND bats ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  set_tests_properties(${prefix}.${stem} PROPERTIES
    ENVIRONMENT "SUITE_BIN=${CMAKE_RUNTIME_OUTPUT_DIRECTORY};SUITE_EMULATOR=${SUITE_EMULATOR};SUITE_TESTLIB=${SUITE_TESTLIB};SUITE_SOURCE=${PROJECT_SOURCE_DIR};TZ=UTC;LC_ALL=C.UTF-8")
endfunction()
