# -DVOCALITH_FUZZ=ON: every library is built with clang's fuzzer coverage and
# AddressSanitizer + UndefinedBehaviorSanitizer, and fuzz/ adds the libFuzzer
# targets. A build folder of its own (scripts/fuzz.sh makes one); the normal
# build is untouched.
option(VOCALITH_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(VOCALITH_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VOCALITH_FUZZ needs clang: configure with -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined
                      -fno-sanitize-recover=undefined -fno-omit-frame-pointer
                      -U_FORTIFY_SOURCE)
  add_link_options(-fsanitize=address,undefined)
endif()
