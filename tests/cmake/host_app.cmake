# Tests of the stand-in host program: its help, its usage errors, a module that cannot be
# loaded, and the exit status that follows a run's end. Each runs in a fresh scratch directory
# (@WORK@ in the arguments), checked by run_and_compare.cmake.
if(NOT TARGET cogmaker_host_app)
  return()
endif()

# name, expected status, output regex ("" for none), [NO_FILES: the scratch directory must
# stay empty], then the arguments.
function(cogmaker_host_test name status output)
  set(_words ${ARGN})
  set(_check -DPROGRAM=$<TARGET_FILE:cogmaker_host_app> -DSTATUS=${status} -DFRESH=1
             -DWORK=${CMAKE_CURRENT_BINARY_DIR}/host_app/${name})
  if(_words AND "${_words}" MATCHES "^NO_FILES")
    list(POP_FRONT _words)
    list(APPEND _check -DNO_FILES=1)
  endif()
  string(REPLACE ";" "|" _args "${_words}")
  list(APPEND _check "-DARGS=${_args}")
  if(NOT output STREQUAL "")
    list(APPEND _check "-DOUTPUT=${output}")
  endif()
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} ${_check}
                               -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/run_and_compare.cmake)
  # No display, so the dialog cannot open whatever machine runs the tests, and no DSNPath of
  # the caller's.
  set_tests_properties(${name} PROPERTIES ENVIRONMENT_MODIFICATION
                       "DISPLAY=unset:;WAYLAND_DISPLAY=unset:;DSNPath=unset:")
endfunction()

cogmaker_host_test(HostAppHelpListsTheExitStatus 0 "--dsn-path.*\n  64  usage error\n  70  "
                   --help)
cogmaker_host_test(HostAppVersion 0 "cogmaker [0-9]+\\.[0-9]+" --version)
cogmaker_host_test(HostAppMissingModule 70 "cannot load the module"
                   --module @WORK@/no-such-module.so gear1.gr)
cogmaker_host_test(HostAppUnknownOption 64 "unknown option --bogus" --bogus)
cogmaker_host_test(HostAppOptionWithoutValue 64 "needs a value" --dsn-path)
cogmaker_host_test(HostAppRepeatNotANumber 64 "--repeat needs" --repeat x)
cogmaker_host_test(HostAppRepeatZero 64 "--repeat needs" --repeat=0)

if(TARGET cogmaker_module)
  # No display: the dialog ends the run as cancelled, with nothing written.
  cogmaker_host_test(HostAppCancelledRun 3 "" NO_FILES --dsn-path @WORK@)
  # No gear.cfg along the path: the run is aborted after its message window opened, and the
  # design file it began is not kept.
  cogmaker_host_test(HostAppAbortedRun 2 "Translation Aborted" NO_FILES
                     --dsn-path @WORK@ ${CMAKE_SOURCE_DIR}/examples/gear1.gr out.dsn)
  # A design file that cannot be opened: the run reports failure.
  cogmaker_host_test(HostAppFailedRun 1 "Gear generation failed" NO_FILES
                     --dsn-path @WORK@ ${CMAKE_SOURCE_DIR}/examples/gear1.gr nowhere/out.dsn)
  # A word with a blank reaches the module as one word: the open error names it whole.
  cogmaker_host_test(HostAppWordWithBlank 1 "File Open Error: [^\n]*\"no dir/out\\.dsn\""
                     --dsn-path @WORK@ ${CMAKE_SOURCE_DIR}/examples/gear1.gr "no dir/out.dsn")
  # A data file of many lines that are not understood: a line of 1300 characters is one box,
  # not one for each piece the reader takes, and counts as one line; after five boxes one
  # counts the rest.
  string(CONCAT _counted
         "K' at line no\\. 2\n\nData file error: Unknown line type 'Bad' at line no\\. 3\n"
         ".*line no\\. 5\n\nData file error: 7 more lines of [^\n]*many-bad-lines\\.gr were "
         "not understood and passed over; they are not shown one by one\\.\n.*succeeded")
  cogmaker_host_test(HostAppManyBadLinesOfADataFileAreCounted 0 "${_counted}"
                     ${CMAKE_CURRENT_SOURCE_DIR}/data/datafile/many-bad-lines.gr @WORK@/out.dsn)
  # The default path ends in the shipped data directory; the module stays loaded between calls.
  cogmaker_host_test(HostAppRepeatedRun 0 "succeeded:.*gear1.dsn.*succeeded:.*gear1.dsn"
                     --repeat 2 ${CMAKE_SOURCE_DIR}/examples/gear1.gr @WORK@/gear1.dsn)
endif()
