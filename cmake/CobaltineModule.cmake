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
  cobaltine_join_sources(${name})
endfunction()

# cobaltine_tests(<module> [SHARDS <n>] [OWN_HEADERS] [COST <seconds>] [ENVIRONMENT <var=value>...]
#                 [DEPENDS <targets>...]): one GoogleTest executable, one CTest entry, or with SHARDS
# one entry a shard ("<module>/<i>of<n>", GoogleTest's own sharding), so that a module whose tests
# run long spreads over the processors CTest runs in parallel. COST (an entry's seconds in the test
# build, so that CTest starts it among the long ones) and ENVIRONMENT apply to each entry.
#
# GoogleTest, gmock and nlohmann-json are most of every test file's compile time: the executables
# share one precompiled header of them (test_headers, tests/CMakeLists.txt). A precompiled header
# serves only units compiled with the flags it was made with, so an executable whose module adds
# flags of its own (Qt's position-independent code and macros) names OWN_HEADERS and precompiles
# its own.
#
# GoogleTest shards by count, and a module with a few tests far longer than the rest (the probe
# and cut sweeps) then has one shard that runs long after the others. Such tests are named in
# "long-tests.txt" beside the module's tests, a line each: the seconds the test took in the test
# build, the CTest entry's name and the GoogleTest filter of the test ("300 corsair-1
# Suite/Test.Name/1"). Each gets a CTest entry of its own ("<module>/<name>"), which CTest starts
# before the shorter ones (its cost is the seconds), and the shards run every other test. An entry
# whose filter no longer names a test fails.
function(cobaltine_tests module)
  cmake_parse_arguments(ARG "OWN_HEADERS" "SHARDS;COST" "DEPENDS;ENVIRONMENT" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp"
       "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  set(target ${module}_tests)
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/tests" "${PROJECT_SOURCE_DIR}")
  cobaltine_join_sources(${target})
  target_link_libraries(${target} PRIVATE ${module} ${ARG_DEPENDS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(ARG_OWN_HEADERS)
    target_precompile_headers(${target} PRIVATE ${COBALTINE_TEST_HEADERS})
  else()
    target_precompile_headers(${target} REUSE_FROM test_headers)
  endif()
  set(cost "")
  if(ARG_COST)
    set(cost COST ${ARG_COST})
  endif()
  if(NOT ARG_SHARDS)
    add_test(NAME ${module} COMMAND ${target} --gtest_brief=1)
    set_tests_properties(${module} PROPERTIES LABELS ${module} ${cost})
    if(ARG_ENVIRONMENT)
      set_tests_properties(${module} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
    endif()
    return()
  endif()
  set(others "")
  set(times "${CMAKE_CURRENT_SOURCE_DIR}/long-tests.txt")
  if(EXISTS "${times}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${times}")
    file(STRINGS "${times}" lines REGEX "^[0-9]")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "^([0-9]+) ([a-z0-9-]+) ([^ ]+)$")
        message(FATAL_ERROR "${times}: not \"<seconds> <name> <filter>\": ${line}")
      endif()
      set(seconds ${CMAKE_MATCH_1})
      set(name "${module}/${CMAKE_MATCH_2}")
      set(filter "${CMAKE_MATCH_3}")
      add_test(NAME ${name} COMMAND ${target} --gtest_brief=1 "--gtest_filter=${filter}")
      # GoogleTest passes a filter that names no test: the summary's count of none fails it.
      set_tests_properties(${name} PROPERTIES LABELS ${module} COST ${seconds}
        FAIL_REGULAR_EXPRESSION "\\[  PASSED  \\] 0 tests")
      if(ARG_ENVIRONMENT)
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
      endif()
      list(APPEND others "${filter}")
    endforeach()
  endif()
  set(rest "")
  if(others)
    list(JOIN others ":" excluded)
    set(rest "--gtest_filter=-${excluded}")
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(index RANGE ${last})
    math(EXPR shown "${index} + 1")
    set(name "${module}/${shown}of${ARG_SHARDS}")
    add_test(NAME ${name} COMMAND ${target} --gtest_brief=1 ${rest})
    set(environment "GTEST_TOTAL_SHARDS=${ARG_SHARDS}" "GTEST_SHARD_INDEX=${index}" ${ARG_ENVIRONMENT})
    set_tests_properties(${name} PROPERTIES LABELS ${module} ${cost} ENVIRONMENT "${environment}")
  endforeach()
endfunction()

# cobaltine_fuzz_target(<name> <source> [DEPENDS <targets>...]): a libFuzzer executable.
function(cobaltine_fuzz_target name source)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()

# cobaltine_add_subdirectories([FIRST <folder>...]): adds every direct subfolder that has a
# CMakeLists.txt, those named FIRST in their order before the others. Targets are linked by name,
# which CMake resolves after all folders are read, so the order does not change what is built; it
# is the order in which ninja starts the jobs that are ready, so folders whose units compile
# longest are named first, or the build ends on them with the other processors idle.
function(cobaltine_add_subdirectories)
  cmake_parse_arguments(ARG "" "" "FIRST" ${ARGN})
  file(GLOB children LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}"
       CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT children)
  foreach(child IN LISTS ARG_FIRST)
    if(NOT EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt")
      message(FATAL_ERROR "cobaltine_add_subdirectories: no folder ${child} with a CMakeLists.txt")
    endif()
  endforeach()
  list(REMOVE_ITEM children ${ARG_FIRST})
  foreach(child IN LISTS ARG_FIRST children)
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt")
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# cobaltine_join_sources(<target>): with COBALTINE_UNITY, compiles the target's own .cpp files in
# batches of COBALTINE_UNITY_BATCH, each batch one generated unit that includes its files by their
# path in the project. Most of a file's compile time is the headers it shares with its neighbours
# (the standard library, fmt, nlohmann-json, Qt, GoogleTest), which a batch compiles once.
# The units name their files relative to the project's root, so a clone in another folder writes
# the same units and the compiler cache hits them (CMake's own unity build names them by absolute
# path). The files a unit joins must not define the same file-local names.
function(cobaltine_join_sources target)
  if(NOT COBALTINE_UNITY)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  set(own "")
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.cpp$" AND IS_ABSOLUTE "${source}")
      cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${source}" NORMALIZE inside)
      if(inside)
        list(APPEND own "${source}")
      endif()
    endif()
  endforeach()
  list(SORT own)
  set(folder "${CMAKE_CURRENT_BINARY_DIR}/${target}.units")
  set(units "")
  set(text "")
  set(count 0)
  set(number 0)
  list(LENGTH own total)
  foreach(source IN LISTS own)
    file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${source}")
    string(APPEND text "#include \"${relative}\"\n")
    math(EXPR count "${count} + 1")
    math(EXPR total "${total} - 1")
    if(count EQUAL COBALTINE_UNITY_BATCH OR total EQUAL 0)
      set(unit "${folder}/unit_${number}.cpp")
      # Written only when its text changes, so a configure run rebuilds nothing by itself.
      file(CONFIGURE OUTPUT "${unit}" CONTENT "${text}" @ONLY)
      list(APPEND units "${unit}")
      set(text "")
      set(count 0)
      math(EXPR number "${number} + 1")
    endif()
  endforeach()
  set_source_files_properties(${own} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE ${units})
endfunction()
