# Compile settings shared by every target of ours.

set(KELVOX_WARNINGS -Wall -Wextra -Wpedantic -Werror)

if(KELVOX_SANITIZE)
  set(KELVOX_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${KELVOX_SANITIZER_FLAGS})
  add_link_options(${KELVOX_SANITIZER_FLAGS})
endif()

if(KELVOX_FUZZ)
  set(KELVOX_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${KELVOX_FUZZ_FLAGS})
  add_link_options(-fsanitize=address,undefined)
endif()

function(kelvox_warnings target)
  target_compile_options(${target} PRIVATE ${KELVOX_WARNINGS})
endfunction()

# A static library made of every source file below `dir`; headers are included as "folder/File.h" from src/.
function(kelvox_library name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  kelvox_warnings(${name})
endfunction()

# One GoogleTest executable per library; each test case becomes its own ctest entry.
function(kelvox_test_executable name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} kelvox_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests")
  kelvox_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       WORKING_DIRECTORY "${CMAKE_BINARY_DIR}"
                       PROPERTIES ENVIRONMENT "KELVOX_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()
