# Runs of the design-file tool: help and usage errors, a file that is no design file, and the
# example gear made by the stand-in host, checked with info and converted to SVG, DXF and PNG.
# Where rsvg-convert is installed the SVG must render; where a python3 with ezdxf is installed
# the DXF must load and audit without errors. Run with cmake -P, this same file is the checker:
# it runs PROGRAM with ARGS ('|'-separated) in WORK and compares the exit status and the output,
# then checks that every file in MADE exists and is not empty.
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
  file(MAKE_DIRECTORY "${WORK}")
  string(REPLACE "|" ";" _args "${ARGS}")
  execute_process(COMMAND "${PROGRAM}" ${_args} WORKING_DIRECTORY "${WORK}"
                  RESULT_VARIABLE _status OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  if(NOT _status STREQUAL "${STATUS}")
    message(FATAL_ERROR "exit status ${_status}, expected ${STATUS}\nstdout:\n${_out}\n"
                        "stderr:\n${_err}")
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
  return()
endif()

if(NOT TARGET dsn_tool)
  return()
endif()

set(_dsn_work ${CMAKE_CURRENT_BINARY_DIR}/dsn_tool)
file(MAKE_DIRECTORY ${_dsn_work})

# name, program, expected status, output regex ("" for none), files it must write ("" for none),
# then the arguments.
function(dsn_tool_test name program status output made)
  string(REPLACE ";" "|" _args "${ARGN}")
  string(REPLACE ";" "|" _made "${made}")
  set(_check -DPROGRAM=${program} -DSTATUS=${status} -DWORK=${_dsn_work} "-DARGS=${_args}"
             "-DMADE=${_made}")
  if(NOT output STREQUAL "")
    list(APPEND _check "-DOUTPUT=${output}")
  endif()
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} ${_check} -P ${CMAKE_CURRENT_LIST_FILE})
endfunction()

set(_dsn $<TARGET_FILE:dsn_tool>)
dsn_tool_test(DsnToolHelp ${_dsn} 0 "Usage: dsn COMMAND FILE.*Exit status" "" --help)
dsn_tool_test(DsnToolNoCommand ${_dsn} 64 "no command given" "")
dsn_tool_test(DsnToolUnknownCommand ${_dsn} 64 "unknown command 'draw'" "" draw x.dsn)
dsn_tool_test(DsnToolNoFile ${_dsn} 64 "svg needs a design file" "" svg)
dsn_tool_test(DsnToolUnknownOption ${_dsn} 64 "unknown option '--size' for dxf" "" dxf x.dsn
              --size 10)
dsn_tool_test(DsnToolMissingFile ${_dsn} 2 "cannot open no-such.dsn" "" info no-such.dsn)
dsn_tool_test(DsnToolFolderAsFile ${_dsn} 2 "cannot read \\.: Is a directory" "" info .)
file(WRITE ${_dsn_work}/text.dsn "not a design file\n")
dsn_tool_test(DsnToolNotADesignFile ${_dsn} 2
              "text.dsn: not a valid design file: offset 0: not a design file \\(bad magic\\)" ""
              dump text.dsn)

if(NOT TARGET cogmaker_host_app)
  return()
endif()
# The example gear: 20 teeth, tip and base fillets, whole gear.
file(COPY ${CMAKE_SOURCE_DIR}/examples/gear1.gr DESTINATION ${_dsn_work})
dsn_tool_test(DsnToolMakeExampleGear $<TARGET_FILE:cogmaker_host_app> 0 "" "gear1.dsn"
              --dsn-path .:${CMAKE_SOURCE_DIR}/data gear1.gr gear1.dsn)
set_tests_properties(DsnToolMakeExampleGear PROPERTIES FIXTURES_SETUP dsn_example_gear)

dsn_tool_test(DsnToolInfoOfExampleGear ${_dsn} 0
              "spline: 40.*outside radius 5\\.49.*root radius 4\\.32.*teeth: 20\n.*outline: closed\ntangent-continuous: yes"
              "" info gear1.dsn)
dsn_tool_test(DsnToolDumpOfExampleGear ${_dsn} 0 "record 159 at offset [0-9]+: arc" "" dump
              gear1.dsn)
dsn_tool_test(DsnToolJsonDumpOfExampleGear ${_dsn} 0
              "^{\"kind\": \"header\", \"version\": 1.*\n{\"kind\": \"spline\", \"type\": 4, \"flags\": 0, \"layer\": 0, \"color\": 13, \"extra\": 0, \"node_count\": [0-9]+"
              "" dump --json gear1.dsn)
dsn_tool_test(DsnToolSvgOfExampleGear ${_dsn} 0 "" "gear1.svg" svg gear1.dsn --circles)
dsn_tool_test(DsnToolDxfOfExampleGear ${_dsn} 0 "" "gear1.dxf" dxf gear1.dsn)
set(_converted DsnToolInfoOfExampleGear DsnToolDumpOfExampleGear DsnToolJsonDumpOfExampleGear DsnToolSvgOfExampleGear
               DsnToolDxfOfExampleGear)
if(TARGET dsn_png)
  dsn_tool_test(DsnToolPngOfExampleGear ${_dsn} 0 "" "small.png" png gear1.dsn -o small.png
                --size 200)
  list(APPEND _converted DsnToolPngOfExampleGear)
endif()
set_tests_properties(${_converted} PROPERTIES FIXTURES_REQUIRED dsn_example_gear)
set_tests_properties(DsnToolSvgOfExampleGear PROPERTIES FIXTURES_SETUP dsn_example_svg)
set_tests_properties(DsnToolDxfOfExampleGear PROPERTIES FIXTURES_SETUP dsn_example_dxf)

# Every shipped example: closed, smooth where it has fillets, with its own number of teeth.
file(GLOB _examples ${CMAKE_SOURCE_DIR}/examples/*.gr)
foreach(_example IN LISTS _examples)
  get_filename_component(_name ${_example} NAME_WE)
  file(STRINGS ${_example} _teeth_line REGEX "^[Nn][Uu][Mm]_[Tt][Ee][Ee][Tt][Hh]")
  string(REGEX MATCH "[0-9]+" _teeth "${_teeth_line}")
  if(_teeth STREQUAL "")
    continue()
  endif()
  string(MAKE_C_IDENTIFIER ${_name} _id)
  file(COPY ${_example} DESTINATION ${_dsn_work}/examples)
  dsn_tool_test(DsnToolMakeExample_${_id} $<TARGET_FILE:cogmaker_host_app> 0 "" ""
                --dsn-path examples:${CMAKE_SOURCE_DIR}/data examples/${_name}.gr
                examples/${_name}.dsn)
  dsn_tool_test(DsnToolExampleIsClosed_${_id} ${_dsn} 0 "teeth: ${_teeth}\n.*outline: closed\n"
                "" info examples/${_name}.dsn)
  set_tests_properties(DsnToolMakeExample_${_id} PROPERTIES FIXTURES_SETUP dsn_example_${_id})
  set_tests_properties(DsnToolExampleIsClosed_${_id} PROPERTIES FIXTURES_REQUIRED
                       dsn_example_${_id})
endforeach()

find_program(COGMAKER_RSVG_CONVERT rsvg-convert)
if(COGMAKER_RSVG_CONVERT)
  dsn_tool_test(DsnToolSvgRenders ${COGMAKER_RSVG_CONVERT} 0 "" "gear1-svg.png" gear1.svg -o
                gear1-svg.png)
  set_tests_properties(DsnToolSvgRenders PROPERTIES FIXTURES_REQUIRED dsn_example_svg)
endif()

# The first python3 on the PATH that has ezdxf (a system python may have it where another does
# not).
if(NOT DEFINED COGMAKER_EZDXF_PYTHON)
  set(COGMAKER_EZDXF_PYTHON "")
  string(REPLACE ":" ";" _path "$ENV{PATH}")
  foreach(_dir IN LISTS _path)
    if(EXISTS "${_dir}/python3" AND COGMAKER_EZDXF_PYTHON STREQUAL "")
      execute_process(COMMAND "${_dir}/python3" -c "import ezdxf" RESULT_VARIABLE _ok
                      OUTPUT_QUIET ERROR_QUIET)
      if(_ok EQUAL 0)
        set(COGMAKER_EZDXF_PYTHON "${_dir}/python3")
      endif()
    endif()
  endforeach()
  set(COGMAKER_EZDXF_PYTHON "${COGMAKER_EZDXF_PYTHON}" CACHE STRING
      "A python3 with ezdxf, for checking the DXF output (empty: skip the check)")
endif()
if(COGMAKER_EZDXF_PYTHON)
  # Loads through the recovering reader, audits, and counts the entities of the example gear.
  set(_ezdxf_check
      "import collections, sys\nfrom ezdxf import recover\ndoc, found = recover.readfile(sys.argv[1])\naudit = doc.audit()\nkinds = collections.Counter(e.dxftype() for e in doc.modelspace())\nunits = doc.header.get('$INSUNITS')\nprint('recover', len(found.errors), 'audit', len(audit.errors), 'units', units, *('%s=%d' % k for k in sorted(kinds.items())))\nsys.exit(0 if not found.errors and not audit.errors and units == 1 else 1)\n")
  file(WRITE ${_dsn_work}/check_dxf.py "${_ezdxf_check}")
  dsn_tool_test(DsnToolDxfLoadsInEzdxf ${COGMAKER_EZDXF_PYTHON} 0
                "recover 0 audit 0 units 1 ARC=100 LINE=20 SPLINE=40" "" check_dxf.py gear1.dxf)
  set_tests_properties(DsnToolDxfLoadsInEzdxf PROPERTIES FIXTURES_REQUIRED dsn_example_dxf)
endif()
