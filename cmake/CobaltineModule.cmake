# Every module is one library built from all sources in its folder, and every test executable
# from all Test*.cpp files in its folder, so adding a file needs no edit here.

# cobaltine_module(<name> [DEPENDS <targets>...])
function(cobaltine_module name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
endfunction()

# cobaltine_tests(<module> [DEPENDS <targets>...]): one GoogleTest executable, one CTest entry.
function(cobaltine_tests module)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp"
       "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  set(target ${module}_tests)
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/tests" "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${target} PRIVATE ${module} ${ARG_DEPENDS} GTest::gtest GTest::gmock GTest::gtest_main)
  # GoogleTest, gmock and nlohmann-json are most of every test file's compile time: one
  # precompiled header per test executable pays for them once.
  target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <gmock/gmock.h> <nlohmann/json.hpp>)
  add_test(NAME ${module} COMMAND ${target} --gtest_brief=1)
  set_tests_properties(${module} PROPERTIES LABELS ${module})
endfunction()

# cobaltine_fuzz_target(<name> <source> [DEPENDS <targets>...]): a libFuzzer executable.
function(cobaltine_fuzz_target name source)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()

# cobaltine_add_subdirectories(): adds every direct subfolder that has a CMakeLists.txt. Targets
# are linked by name, which CMake resolves after all folders are read, so the order is free.
function(cobaltine_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}"
       CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt")
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
