# VIREON_SANITIZE: empty, "address,undefined" or "thread".
set(VIREON_SANITIZE "" CACHE STRING "Sanitizers to build with (address,undefined | thread)")
if(VIREON_SANITIZE)
  add_compile_options(-fsanitize=${VIREON_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=${VIREON_SANITIZE})
endif()
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-Wall -Wextra)
endif()
