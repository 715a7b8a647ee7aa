include(GoogleTest)
# A test program of GoogleTest cases, each registered with CTest (named after RILO_TEST_PREFIX
# where the caller sets one, so that one source built for both terminals tells them apart).
function(rilo_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} TEST_PREFIX "${RILO_TEST_PREFIX}" DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# Real ANSI art that no one here wrote: our own copy in tests/screen/art, and the shared corpus
# beside the repository as well where there is one.
set(RILO_ART ${CMAKE_SOURCE_DIR}/tests/screen/art)
foreach(candidate ${CMAKE_SOURCE_DIR}/../shared/corpus/ansi ${CMAKE_SOURCE_DIR}/../../shared/corpus/ansi)
  if(NOT RILO_ART_CORPUS AND IS_DIRECTORY ${candidate})
    get_filename_component(RILO_ART_CORPUS ${candidate} ABSOLUTE)
  endif()
endforeach()
