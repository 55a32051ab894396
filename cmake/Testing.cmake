include(GoogleTest)

# vireon_add_test(NAME SOURCES a.cpp b.cpp LIBS x y LABELS unit [TIMEOUT s] [ENV A=1 ...])
# A GoogleTest program registered with CTest as one test, labelled, so
# `ctest -L unit` etc. pick it. GUI tests get the offscreen platform.
function(vireon_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set(env "QT_QPA_PLATFORM=offscreen" "VIREON_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}" ${T_ENV})
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "${env}")
endfunction()
