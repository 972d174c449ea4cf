# Which start hosts a development CA may be built in for without a warning.
# Run: cmake -P tests/cmake/dev_ca_host_test.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/variant.cmake)

set(failures 0)
# host | local or test
foreach(row IN ITEMS
    "localhost|TRUE" "app.localhost|TRUE" "a.b.localhost|TRUE" "127.0.0.1|TRUE" "127.8.9.10|TRUE"
    "[::1]|TRUE" "service.test|TRUE"
    "www.vantiro.example|FALSE" "vantiro.example|FALSE" "localhost.vantiro.example|FALSE"
    "evil-localhost|FALSE" "localhostx|FALSE" ".localhost|FALSE" "test|FALSE" "x.testing|FALSE"
    "128.0.0.1|FALSE" "10.0.0.1|FALSE" "127.0.0.1.nip.io|FALSE" "[::2]|FALSE"
    "[::ffff:127.0.0.1]|FALSE")
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 host)
  list(GET fields 1 expected)
  vt_is_local_or_test_host("${host}" got)
  if(NOT got STREQUAL expected)
    message(SEND_ERROR "${host}: expected ${expected}, got ${got}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} host(s) judged wrongly")
endif()
