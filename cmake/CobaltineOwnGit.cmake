# cobaltine_own_git(<output variable> <source folder> <git arguments>...): what git prints for the
# arguments in the source folder, without the final newline, or empty when git fails or the folder
# is not the top of a checkout of its own. An exported source tree placed inside another checkout
# is none: there git would answer with the outer repository's commits.
function(cobaltine_own_git output source)
  set(${output} "" PARENT_SCOPE)
  execute_process(COMMAND git -C "${source}" rev-parse --show-toplevel
                  OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE status ERROR_QUIET)
  # git names the top with every link resolved.
  file(REAL_PATH "${source}" real_source)
  if(NOT status EQUAL 0 OR NOT top STREQUAL real_source)
    return()
  endif()
  execute_process(COMMAND git -C "${source}" ${ARGN}
                  OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE status ERROR_QUIET)
  if(status EQUAL 0)
    set(${output} "${value}" PARENT_SCOPE)
  endif()
endfunction()
