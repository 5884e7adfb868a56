# The checker of the program runs that the test fragments register, run with cmake -P: it runs
# PROGRAM with ARGS ('|'-separated, @WORK@ standing for WORK) in the working directory WORK and
# compares the exit status with STATUS and the output with the regex OUTPUT (when given). Then:
#   FRESH      WORK is emptied before the run;
#   SAVE       the standard output is saved in WORK/SAVE;
#   MADE       every file of this '|'-separated list must exist in WORK and not be empty;
#   NO_FILES   WORK must be empty after the run.
cmake_minimum_required(VERSION 3.25)
if(DEFINED FRESH)
  file(REMOVE_RECURSE "${WORK}")
endif()
file(MAKE_DIRECTORY "${WORK}")
string(REPLACE "@WORK@" "${WORK}" _args "${ARGS}")
string(REPLACE "|" ";" _args "${_args}")
execute_process(COMMAND "${PROGRAM}" ${_args} WORKING_DIRECTORY "${WORK}"
                RESULT_VARIABLE _status OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
if(NOT _status STREQUAL "${STATUS}")
  message(FATAL_ERROR "exit status ${_status}, expected ${STATUS}\nstdout:\n${_out}\n"
                      "stderr:\n${_err}")
endif()
if(DEFINED SAVE)
  file(WRITE "${WORK}/${SAVE}" "${_out}")
endif()
if(DEFINED OUTPUT AND NOT "${_out}${_err}" MATCHES "${OUTPUT}")
  message(FATAL_ERROR "output does not match '${OUTPUT}'\nstdout:\n${_out}\nstderr:\n${_err}")
endif()
string(REPLACE "|" ";" _made "${MADE}")
foreach(_file IN LISTS _made)
  if(NOT EXISTS "${WORK}/${_file}")
    message(FATAL_ERROR "${_file} was not written")
  endif()
  file(SIZE "${WORK}/${_file}" _size)
  if(_size EQUAL 0)
    message(FATAL_ERROR "${_file} is empty")
  endif()
endforeach()
if(DEFINED NO_FILES)
  file(GLOB _left RELATIVE "${WORK}" "${WORK}/*")
  if(_left)
    message(FATAL_ERROR "files left behind: ${_left}")
  endif()
endif()
