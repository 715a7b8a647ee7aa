include(GoogleTest)
# A test program of GoogleTest cases, each registered with CTest (named after RILO_TEST_PREFIX
# where the caller sets one, so that one source built for both terminals tells them apart).
function(rilo_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} TEST_PREFIX "${RILO_TEST_PREFIX}" DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
