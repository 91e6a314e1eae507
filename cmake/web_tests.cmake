# The web build's tests in the desktop suite (make test): they run against build-web/
# (make web). Without it they skip, except where QUORL_REQUIRE_WEB=1 (CI) makes that a
# failure. The browser test drives Chromium, which the sanitizers have nothing to see in:
# it runs in the release suite only.
find_program(QUORL_NODE node)
set(QUORL_WEB_DIR ${CMAKE_SOURCE_DIR}/build-web)
set(node "")
if(QUORL_NODE)
  set(node ${QUORL_NODE})
endif()
if(TARGET test_persist_web_crypto)
  target_compile_definitions(test_persist_web_crypto PRIVATE QUORL_WEB_DIR="${QUORL_WEB_DIR}" QUORL_NODE="${node}")
endif()
if(QUORL_NODE AND NOT QUORL_SANITIZE)
  add_test(NAME web_browser COMMAND ${QUORL_NODE} ${CMAKE_SOURCE_DIR}/tests/web/browser_test.mjs ${QUORL_WEB_DIR})
  set_tests_properties(web_browser PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900)
endif()
