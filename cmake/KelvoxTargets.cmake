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

# clang 14 cannot assemble coverage-instrumented coroutines built with AddressSanitizer ("Cannot represent a
# difference across sections"): under the fuzz preset a file of `target` that holds routines keeps the sanitizers and
# drops coverage, every other one keeps both. Files are judged by their text, read again when they change.
function(kelvox_routines_without_fuzz_coverage target)
  if(NOT KELVOX_FUZZ)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" coroutine_lines REGEX "co_(await|return|yield)")
    if(coroutine_lines)
      set_property(SOURCE "${source}" APPEND PROPERTY COMPILE_OPTIONS -fno-sanitize=fuzzer-no-link)
    endif()
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${sources})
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
