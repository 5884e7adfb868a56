# Runs of the design-file tool: help and usage errors, a file that is no design file, and the
# example gears made by the stand-in host, checked with info and converted to SVG, DXF and PNG.
# The outputs are then checked by real clients where they are installed: rsvg-convert renders
# the SVG, ezdxf audits the DXF and compares every entity with its record (clients/check_dxf.py),
# the PNG decodes and is not blank (clients/check_png.py, and ImageMagick's identify). A gear of
# 65535 teeth converts under a memory limit. The runs share one work folder and are checked by
# run_and_compare.cmake.
if(NOT TARGET dsn_tool)
  return()
endif()

set(_dsn_work ${CMAKE_CURRENT_BINARY_DIR}/dsn_tool)
file(MAKE_DIRECTORY ${_dsn_work})

# name, program, expected status, output regex ("" for none), files it must write ("" for none),
# then the arguments. With DSN_TOOL_SAVE set, the standard output is saved in that file.
function(dsn_tool_test name program status output made)
  set(COGMAKER_RUN_SAVE "${DSN_TOOL_SAVE}")
  cogmaker_run_test(${name} ${_dsn_work} ${program} ${status} "${output}" "${made}" ${ARGN})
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
              "spline: 40.*outside radius 5\\.49.*root radius 4\\.32.*teeth: 20\n.*outline: closed\ntangent-continuous: yes\nsimple: yes\n"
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

# The clients that check the outputs. A check whose client is missing is not run: without a
# python3 at all the Python checks are left out; a python3 without ezdxf runs check_dxf.py, which
# then exits 77 and the test shows as skipped.
set(_clients ${CMAKE_CURRENT_LIST_DIR}/../clients)
find_program(COGMAKER_RSVG_CONVERT rsvg-convert)
find_program(COGMAKER_IDENTIFY identify)
find_program(COGMAKER_PYTHON3 python3)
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
set(_ezdxf_python "${COGMAKER_EZDXF_PYTHON}")
if(NOT _ezdxf_python AND COGMAKER_PYTHON3)
  set(_ezdxf_python "${COGMAKER_PYTHON3}")
endif()

# name, fixture it needs, then the command, run in the tool's work folder; 77 skips.
function(dsn_client_test name fixture)
  add_test(NAME ${name} COMMAND ${ARGN} WORKING_DIRECTORY ${_dsn_work})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${fixture}" SKIP_RETURN_CODE 77)
endfunction()

# A design file, its DXF and its JSON dump, and ezdxf's verdict on the DXF: it audits, and every
# entity is the curve of its record. DIR/NAME.dsn must be made by the test of fixture MADE.
function(dsn_dxf_checks id dir name made)
  dsn_tool_test(DsnToolDxf_${id} ${_dsn} 0 "" "${dir}/${name}.dxf" dxf ${dir}/${name}.dsn)
  set(DSN_TOOL_SAVE ${dir}/${name}.json)
  dsn_tool_test(DsnToolJson_${id} ${_dsn} 0 "^{\"kind\": \"header\"" "${dir}/${name}.json" dump
                --json ${dir}/${name}.dsn)
  set_tests_properties(DsnToolDxf_${id} DsnToolJson_${id} PROPERTIES FIXTURES_REQUIRED ${made}
                       FIXTURES_SETUP dsn_dxf_${id})
  if(_ezdxf_python)
    dsn_client_test(DsnToolDxfInEzdxf_${id} dsn_dxf_${id} ${_ezdxf_python}
                    ${_clients}/check_dxf.py ${dir}/${name}.dxf ${dir}/${name}.json)
  endif()
endfunction()

# Every shipped example, listed by name so that a missing one fails the configuration: closed,
# smooth where it has fillets, with its own number of teeth, and its DXF checked by ezdxf.
foreach(_name IN ITEMS gear1 gear-14_5deg gear-fine-pitch gear-layer5 gear-module2)
  set(_example ${CMAKE_SOURCE_DIR}/examples/${_name}.gr)
  file(STRINGS ${_example} _teeth_line REGEX "^[Nn][Uu][Mm]_[Tt][Ee][Ee][Tt][Hh]")
  string(REGEX MATCH "[0-9]+" _teeth "${_teeth_line}")
  if(_teeth STREQUAL "")
    message(FATAL_ERROR "cogmaker: ${_example} names no number of teeth")
  endif()
  string(MAKE_C_IDENTIFIER ${_name} _id)
  file(COPY ${_example} DESTINATION ${_dsn_work}/examples)
  dsn_tool_test(DsnToolMakeExample_${_id} $<TARGET_FILE:cogmaker_host_app> 0 "" ""
                --dsn-path examples:${CMAKE_SOURCE_DIR}/data examples/${_name}.gr
                examples/${_name}.dsn)
  dsn_tool_test(DsnToolExampleIsClosed_${_id} ${_dsn} 0
                "teeth: ${_teeth}\n.*outline: closed\n.*simple: yes\n"
                "" info examples/${_name}.dsn)
  set_tests_properties(DsnToolMakeExample_${_id} PROPERTIES FIXTURES_SETUP dsn_example_${_id})
  set_tests_properties(DsnToolExampleIsClosed_${_id} PROPERTIES FIXTURES_REQUIRED
                       dsn_example_${_id})
  dsn_dxf_checks(example_${_id} examples ${_name} dsn_example_${_id})
endforeach()

# One tooth of the example gear: an open chain, whose DXF must match it as well. Only the module
# itself can clear "the whole gear", so a small program runs it with the setting cleared.
if(TARGET cogmaker_module_core)
  add_executable(dsn_clients_one_tooth ${_clients}/one_tooth.cpp)
  target_link_libraries(dsn_clients_one_tooth PRIVATE cogmaker_module_core)
  # The example gear without its Whole_gear line, which would switch the setting on again.
  file(STRINGS ${CMAKE_SOURCE_DIR}/examples/gear1.gr _lines REGEX "^[A-Za-z_]")
  list(FILTER _lines EXCLUDE REGEX "^[Ww][Hh][Oo][Ll][Ee]_[Gg][Ee][Aa][Rr]")
  list(JOIN _lines "\n" _lines)
  file(WRITE ${_dsn_work}/one/gear1.gr "${_lines}\n")
  dsn_tool_test(DsnToolMakeOneTooth $<TARGET_FILE:dsn_clients_one_tooth> 0 "" "one/gear1.dsn"
                one:${CMAKE_SOURCE_DIR}/data one/gear1.gr one/gear1.dsn)
  set_tests_properties(DsnToolMakeOneTooth PROPERTIES FIXTURES_SETUP dsn_one_tooth)
  dsn_tool_test(DsnToolOneToothIsOpen ${_dsn} 1 "spline: 2\n.*chains: 1 \\(0 closed\\)" "" info
                one/gear1.dsn)
  set_tests_properties(DsnToolOneToothIsOpen PROPERTIES FIXTURES_REQUIRED dsn_one_tooth)
  dsn_dxf_checks(one_tooth one gear1 dsn_one_tooth)
  # An open outline is drawn by strokes alone: the pictures must still show it.
  if(TARGET dsn_png AND COGMAKER_PYTHON3)
    dsn_tool_test(DsnToolPngOfOneTooth ${_dsn} 0 "" "one/gear1.png" png one/gear1.dsn --size 64)
    set_tests_properties(DsnToolPngOfOneTooth PROPERTIES FIXTURES_REQUIRED dsn_one_tooth
                         FIXTURES_SETUP dsn_one_tooth_png)
    dsn_client_test(DsnToolPngOfOneToothIsNotBlank dsn_one_tooth_png ${COGMAKER_PYTHON3}
                    ${_clients}/check_png.py one/gear1.png 64)
  endif()
  if(COGMAKER_RSVG_CONVERT AND COGMAKER_PYTHON3)
    dsn_tool_test(DsnToolSvgOfOneTooth ${_dsn} 0 "" "one/gear1.svg" svg one/gear1.dsn)
    dsn_tool_test(DsnToolSvgOfOneToothRenders ${COGMAKER_RSVG_CONVERT} 0 "" "one/gear1-svg.png"
                  one/gear1.svg -o one/gear1-svg.png)
    set_tests_properties(DsnToolSvgOfOneTooth PROPERTIES FIXTURES_REQUIRED dsn_one_tooth
                         FIXTURES_SETUP dsn_one_tooth_svg)
    set_tests_properties(DsnToolSvgOfOneToothRenders PROPERTIES FIXTURES_REQUIRED
                         dsn_one_tooth_svg FIXTURES_SETUP dsn_one_tooth_svg_png)
    dsn_client_test(DsnToolSvgOfOneToothIsNotBlank dsn_one_tooth_svg_png ${COGMAKER_PYTHON3}
                    ${_clients}/check_png.py one/gear1-svg.png)
  endif()
endif()

# The SVG renders; the picture it renders and the tool's own PNG decode and are not blank.
if(COGMAKER_RSVG_CONVERT)
  dsn_tool_test(DsnToolSvgRenders ${COGMAKER_RSVG_CONVERT} 0 "" "gear1-svg.png" gear1.svg -o
                gear1-svg.png)
  set_tests_properties(DsnToolSvgRenders PROPERTIES FIXTURES_REQUIRED dsn_example_svg
                       FIXTURES_SETUP dsn_svg_rendered)
  if(COGMAKER_PYTHON3)
    dsn_client_test(DsnToolSvgRenderingIsNotBlank dsn_svg_rendered ${COGMAKER_PYTHON3}
                    ${_clients}/check_png.py gear1-svg.png)
  endif()
endif()
if(TARGET dsn_png)
  set_tests_properties(DsnToolPngOfExampleGear PROPERTIES FIXTURES_SETUP dsn_example_png)
  if(COGMAKER_PYTHON3)
    dsn_client_test(DsnToolPngIsNotBlank dsn_example_png ${COGMAKER_PYTHON3}
                    ${_clients}/check_png.py small.png 200)
  endif()
  if(COGMAKER_IDENTIFY)
    dsn_tool_test(DsnToolPngDecodesInImageMagick ${COGMAKER_IDENTIFY} 0
                  "^200x200 [1-9][0-9]* colours, deviation 0\\.[0-9]*[1-9]" "" -format
                  "%wx%h %k colours, deviation %[fx:standard_deviation]" small.png)
    set_tests_properties(DsnToolPngDecodesInImageMagick PROPERTIES FIXTURES_REQUIRED
                         dsn_example_png)
  endif()
endif()

# An output that is not a plain file, here a named pipe, is written into, never replaced.
if(UNIX)
  foreach(_command svg dxf)
    set(_last "</svg>")
    if(_command STREQUAL "dxf")
      set(_last "^EOF")
    endif()
    add_test(NAME DsnTool_${_command}_IntoNamedPipe
             COMMAND sh ${_clients}/write_into_pipe.sh ${_dsn} ${_command} gear1.dsn "${_last}"
             WORKING_DIRECTORY ${_dsn_work})
    set_tests_properties(DsnTool_${_command}_IntoNamedPipe PROPERTIES FIXTURES_REQUIRED
                         dsn_example_gear TIMEOUT 60)
  endforeach()
endif()

# A gear of 65535 teeth made with the shipped gear.cfg (diametral pitch 2, 20 degrees, the
# example's fillets: a design file of about 53 MB, 524280 records) is read, checked and
# converted in bounded memory; svg and dxf read it as a stream, through a pipe. The tool keeps
# about 130 bytes of each curve record for its outline and reads the records one at a time, so
# each command must work within one and a half times the file's size, and 16 MiB more for the
# program's own mappings (the address space that a run on a gear of 20 teeth needs). Its address
# space peaks at about 86 MiB; a tool that held the file, or per-record objects, would not
# finish within the limit. dsn mesh holds both gears whole: a 20-tooth pinion with this gear
# must mesh within eight times the file's size.
# Address-space limits do not suit the sanitizers, which reserve terabytes for their shadow.
if(UNIX AND NOT COGMAKER_SANITIZE)
  set(_many ${_dsn_work}/many)
  configure_file(${CMAKE_SOURCE_DIR}/data/gear.cfg ${_many}/gear.cfg COPYONLY)
  file(WRITE ${_many}/many.gr
       "Color 13\nLayer 0\nNum_teeth 65535\nDiametral_pitch 2\nFillet_radius 0.05\n"
       "Base_fillet_radius 0.05\nBacklash 0\nPressure_angle 20\nWhole_gear\n")
  file(WRITE ${_many}/g20.gr
       "Color 13\nLayer 0\nNum_teeth 20\nDiametral_pitch 2\nFillet_radius 0.05\n"
       "Base_fillet_radius 0.05\nBacklash 0\nPressure_angle 20\nWhole_gear\n")
  dsn_tool_test(DsnToolMakeGearOf65535Teeth $<TARGET_FILE:cogmaker_host_app> 0 "" "many/many.dsn"
                --dsn-path many many/many.gr many/many.dsn)
  dsn_tool_test(DsnToolMakeItsPinion $<TARGET_FILE:cogmaker_host_app> 0 "" "many/g20.dsn"
                --dsn-path many many/g20.gr many/g20.dsn)
  set_tests_properties(DsnToolMakeGearOf65535Teeth DsnToolMakeItsPinion PROPERTIES
                       FIXTURES_SETUP dsn_many_teeth)

  set(_within sh ${_clients}/within_memory.sh)
  set(_limit 3/2:many/many.dsn+16384)
  add_test(NAME DsnToolInfoOf65535TeethInBoundedMemory
           COMMAND ${_within} ${_limit} - - ${_dsn} info many/many.dsn
           WORKING_DIRECTORY ${_dsn_work})
  set_tests_properties(DsnToolInfoOf65535TeethInBoundedMemory PROPERTIES
                       PASS_REGULAR_EXPRESSION "teeth: 65535\n.*outline: closed\n.*simple: yes\n")
  add_test(NAME DsnToolSvgOf65535TeethInBoundedMemory
           COMMAND ${_within} ${_limit} many/many.dsn /dev/null ${_dsn} svg /dev/stdin -o -
           WORKING_DIRECTORY ${_dsn_work})
  add_test(NAME DsnToolDxfOf65535TeethInBoundedMemory
           COMMAND ${_within} ${_limit} many/many.dsn /dev/null ${_dsn} dxf /dev/stdin -o -
           WORKING_DIRECTORY ${_dsn_work})
  # The standard centre distance: (20 + 65535) / (2 * 2).
  add_test(NAME DsnMeshOf65535TeethInBoundedMemory
           COMMAND ${_within} 8/1:many/many.dsn+16384 - - ${_dsn} mesh many/g20.dsn
                   many/many.dsn --centre-distance 16388.75 --steps 20
           WORKING_DIRECTORY ${_dsn_work})
  set_tests_properties(DsnMeshOf65535TeethInBoundedMemory PROPERTIES
                       PASS_REGULAR_EXPRESSION "65535 teeth.*the pair meshes\n")
  set(_bounded DsnToolInfoOf65535TeethInBoundedMemory DsnToolSvgOf65535TeethInBoundedMemory
               DsnToolDxfOf65535TeethInBoundedMemory DsnMeshOf65535TeethInBoundedMemory)
  if(TARGET dsn_png)
    add_test(NAME DsnToolPngOf65535TeethInBoundedMemory
             COMMAND ${_within} ${_limit} - - ${_dsn} png many/many.dsn
             WORKING_DIRECTORY ${_dsn_work})
    set_tests_properties(DsnToolPngOf65535TeethInBoundedMemory PROPERTIES FIXTURES_SETUP
                         dsn_many_teeth_png)
    list(APPEND _bounded DsnToolPngOf65535TeethInBoundedMemory)
    if(COGMAKER_PYTHON3)
      dsn_client_test(DsnToolPngOf65535TeethIsNotBlank dsn_many_teeth_png ${COGMAKER_PYTHON3}
                      ${_clients}/check_png.py many/many.png 512)
    endif()
  endif()
  # One at a time: each takes a tenth of a gigabyte or more of a shared machine.
  set_tests_properties(${_bounded} PROPERTIES FIXTURES_REQUIRED dsn_many_teeth
                       SKIP_RETURN_CODE 77 RESOURCE_LOCK dsn_many_teeth_memory)
endif()

# Inputs that are no design files, or that never end, are refused early or read in bounded
# memory (clients/hostile_input.sh): a 1.5 GB file of zeros, /dev/zero, named pipes that give
# zeros or records without end, within 64 MiB; and for dsn mesh, which holds its gears whole and
# reads at most 128 MiB of a file, a file and a pipe that are larger, within 1 GiB.
if(UNIX AND NOT COGMAKER_SANITIZE)
  foreach(_case sparse-zeros dev-zero fifo-zeros fifo-records fifo-endless mesh-large)
    set(_limit 65536)
    if(_case STREQUAL "mesh-large")
      set(_limit 1048576)
    endif()
    add_test(NAME DsnToolRefusesOrBoundsHostileInput_${_case}
             COMMAND sh ${_clients}/hostile_input.sh ${_case} ${_dsn} ${_limit}
             WORKING_DIRECTORY ${_dsn_work})
    set_tests_properties(DsnToolRefusesOrBoundsHostileInput_${_case} PROPERTIES
                         SKIP_RETURN_CODE 77 TIMEOUT 60)
  endforeach()
  set_tests_properties(DsnToolRefusesOrBoundsHostileInput_mesh-large PROPERTIES RESOURCE_LOCK
                       dsn_many_teeth_memory)
endif()

if(NOT TARGET cogmaker_host_app)
  return()
endif()

# The metric example: a module of 2 mm (diametral pitch 1/2 per millimetre) and 30 teeth, drawn
# in millimetres: ezdxf reads $INSUNITS 4 and an outside diameter of m (N + 2) = 64 mm.
dsn_tool_test(DsnToolDxfInMillimetres ${_dsn} 0 "" "examples/gear-module2-mm.dxf" dxf
              examples/gear-module2.dsn --units mm -o examples/gear-module2-mm.dxf)
set_tests_properties(DsnToolDxfInMillimetres PROPERTIES
                     FIXTURES_REQUIRED "dsn_example_gear_module2;dsn_dxf_example_gear_module2"
                     FIXTURES_SETUP dsn_dxf_module2_mm)
if(_ezdxf_python)
  dsn_client_test(DsnToolDxfInMillimetresInEzdxf dsn_dxf_module2_mm ${_ezdxf_python}
                  ${_clients}/check_dxf.py examples/gear-module2-mm.dxf examples/gear-module2.json
                  --units mm --outside-diameter 64)
endif()

# A gear without base fillets: its design file holds arcs of radius 0 where the fillets would
# be; its drawings leave them out, and ezdxf finds every other record and no arc of radius 0.
file(WRITE ${_dsn_work}/sharp/sharp.gr
     "Color 13\nLayer 0\nNum_teeth 20\nDiametral_pitch 2\nFillet_radius 0.05\n"
     "Base_fillet_radius 0\nBacklash 0\nPressure_angle 20\nShaved\nWhole_gear\n")
dsn_tool_test(DsnToolMakeGearWithoutBaseFillets $<TARGET_FILE:cogmaker_host_app> 0 ""
              "sharp/sharp.dsn" --dsn-path sharp:${CMAKE_SOURCE_DIR}/data sharp.gr sharp.dsn)
set_tests_properties(DsnToolMakeGearWithoutBaseFillets PROPERTIES FIXTURES_SETUP dsn_sharp)
dsn_tool_test(DsnToolInfoCountsTheFilletsOfNoExtent ${_dsn} 0
              "left out, having no extent: 40 records, not drawn in SVG or DXF: 40 41 .* and 20 more\n.*outline: closed"
              "" info sharp/sharp.dsn)
set_tests_properties(DsnToolInfoCountsTheFilletsOfNoExtent PROPERTIES FIXTURES_REQUIRED dsn_sharp)
dsn_dxf_checks(sharp sharp sharp dsn_sharp)
