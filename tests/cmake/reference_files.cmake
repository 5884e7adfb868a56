# The reference design files: each run of tests/data/reference/cases.txt is made again with the
# programs of the build and compared byte for byte with what is committed in
# tests/data/reference/NAME/: the files the run wrote, its exit status and console text
# (run.log), and what the dsn tool makes of each design file (info, and the exports the case
# names). Run with cmake -P:
#   COGMAKER, DSN  the stand-in host and the design-file tool
#   SOURCE         the source tree
#   WORK           a scratch folder, emptied first
#   REMAKE         when set, the committed files are replaced by what the build makes (see
#                  scripts/make-reference-files.sh), instead of compared with it.
cmake_minimum_required(VERSION 3.25)

set(_reference ${SOURCE}/tests/data/reference)
file(STRINGS ${_reference}/cases.txt _lines)
file(REMOVE_RECURSE "${WORK}")
set(_failures "")
set(_count 0)

foreach(_line IN LISTS _lines)
  if(_line MATCHES "^[ \t]*#" OR _line MATCHES "^[ \t]*$")
    continue()
  endif()
  string(REPLACE "|" ";" _fields "${_line}")
  list(LENGTH _fields _field_count)
  if(NOT _field_count EQUAL 4)
    message(FATAL_ERROR "cases.txt: not NAME | DATA FILE | OPTION TEXT | EXPORTS: ${_line}")
  endif()
  list(GET _fields 0 _name)
  list(GET _fields 1 _data)
  list(GET _fields 2 _options)
  list(GET _fields 3 _exports)
  string(STRIP "${_name}" _name)
  string(STRIP "${_data}" _data)
  string(STRIP "${_options}" _options)
  string(STRIP "${_exports}" _exports)
  separate_arguments(_exports UNIX_COMMAND "${_exports}")
  math(EXPR _count "${_count} + 1")

  # The run in a folder of its own with the shipped gear.cfg and the data file.
  set(_run ${WORK}/${_name})
  file(MAKE_DIRECTORY ${_run})
  file(COPY ${SOURCE}/data/gear.cfg ${SOURCE}/${_data} DESTINATION ${_run})
  get_filename_component(_data_name ${_data} NAME)
  if(_options STREQUAL "")
    set(_words ${_data_name} ${_name}.dsn)
  else()
    separate_arguments(_words UNIX_COMMAND "${_options}")
  endif()
  file(GLOB _inputs RELATIVE ${_run} ${_run}/*)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
                          --unset=DSNPath ${COGMAKER} --dsn-path . ${_words}
                  WORKING_DIRECTORY ${_run} RESULT_VARIABLE _status OUTPUT_VARIABLE _out
                  ERROR_VARIABLE _err)

  # What the run wrote, and what the dsn tool makes of each design file.
  file(GLOB _written RELATIVE ${_run} ${_run}/*)
  list(REMOVE_ITEM _written ${_inputs})
  set(_made ${_written})
  foreach(_file IN LISTS _written)
    if(NOT _file MATCHES "\\.dsn$")
      continue()
    endif()
    string(REGEX REPLACE "\\.dsn$" "" _stem ${_file})
    execute_process(COMMAND ${DSN} info ${_file} WORKING_DIRECTORY ${_run}
                    OUTPUT_FILE ${_run}/${_stem}.info.txt ERROR_VARIABLE _info_err)
    list(APPEND _made ${_stem}.info.txt)
    foreach(_export IN LISTS _exports)
      if(_export STREQUAL "svg" OR _export STREQUAL "dxf")
        execute_process(COMMAND ${DSN} ${_export} ${_file} -o ${_stem}.${_export}
                        WORKING_DIRECTORY ${_run} RESULT_VARIABLE _export_status)
        list(APPEND _made ${_stem}.${_export})
      elseif(_export STREQUAL "json")
        execute_process(COMMAND ${DSN} dump ${_file} --json WORKING_DIRECTORY ${_run}
                        OUTPUT_FILE ${_run}/${_stem}.json RESULT_VARIABLE _export_status)
        list(APPEND _made ${_stem}.json)
      else()
        message(FATAL_ERROR "cases.txt: ${_name}: unknown export '${_export}'")
      endif()
    endforeach()
  endforeach()
  file(WRITE ${_run}/run.log "exit status ${_status}\n--- standard output\n${_out}"
                             "--- standard error\n${_err}")
  list(APPEND _made run.log)
  list(SORT _made)

  set(_expected_dir ${_reference}/${_name})
  if(DEFINED REMAKE)
    file(REMOVE_RECURSE ${_expected_dir})
    file(MAKE_DIRECTORY ${_expected_dir})
    foreach(_file IN LISTS _made)
      file(COPY ${_run}/${_file} DESTINATION ${_expected_dir})
    endforeach()
    continue()
  endif()

  file(GLOB _expected RELATIVE ${_expected_dir} ${_expected_dir}/*)
  list(SORT _expected)
  if(NOT _made STREQUAL _expected)
    string(APPEND _failures
           "${_name}: the run made [${_made}], the reference holds [${_expected}]\n")
    continue()
  endif()
  foreach(_file IN LISTS _made)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${_run}/${_file}
                            ${_expected_dir}/${_file} RESULT_VARIABLE _differs)
    if(_differs)
      string(APPEND _failures "${_name}: ${_file} differs from the reference "
                              "(made: ${_run}/${_file})\n")
    endif()
  endforeach()
endforeach()

if(_count EQUAL 0)
  message(FATAL_ERROR "cases.txt holds no case")
endif()
if(NOT _failures STREQUAL "")
  message(FATAL_ERROR "${_failures}If the change means to change these outputs, make them "
                      "again with scripts/make-reference-files.sh and say so in the commit.")
endif()
if(DEFINED REMAKE)
  message(STATUS "made ${_count} reference runs in ${_reference}")
else()
  message(STATUS "${_count} reference runs match")
endif()
