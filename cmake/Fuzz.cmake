# vireon_add_fuzzer(NAME SOURCES a.cpp LIBS x [CORPUS dir])
# SOURCES define LLVMFuzzerTestOneInput. With clang and VIREON_FUZZ=ON the
# target is a libFuzzer program run for VIREON_FUZZ_SECONDS by CTest; in every
# other build the same entry point is driven by a replay main (the corpus
# files, then seeded random and mutated inputs), so the harness is always
# compiled and exercised.
option(VIREON_FUZZ "Build fuzz targets with libFuzzer (clang only)" OFF)
set(VIREON_FUZZ_SECONDS 20 CACHE STRING "Seconds each libFuzzer target runs under CTest")

function(vireon_add_fuzzer name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  set(corpus "")
  if(F_CORPUS)
    set(corpus ${F_CORPUS})
  endif()
  if(VIREON_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
    file(MAKE_DIRECTORY ${work})
    add_test(NAME ${name} COMMAND ${name} -max_total_time=${VIREON_FUZZ_SECONDS}
      -rss_limit_mb=2048 ${work} ${corpus})
    set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 600)
  else()
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/fuzz_replay_main.cpp)
    add_test(NAME ${name} COMMAND ${name} ${corpus})
    set_tests_properties(${name} PROPERTIES LABELS "unit;fuzz-replay" TIMEOUT 300)
  endif()
endfunction()
