# Runs of dsn mesh: usage errors, a file that cannot be read, and gears made by the stand-in host
# from the shipped gear.cfg: the example gear with a 35-tooth mate meshes (text, JSON and both
# pictures), a 12-tooth pinion with an 80-tooth gear is cut into at its radial feet. The runs are
# checked by run_and_compare.cmake.
if(NOT TARGET dsn_tool)
  return()
endif()

set(_mesh_work ${CMAKE_CURRENT_BINARY_DIR}/dsn_mesh)
file(MAKE_DIRECTORY ${_mesh_work})

# name, program, expected status, output regex ("" for none), files it must write ("" for none),
# then the arguments.
function(dsn_mesh_test name program status output made)
  cogmaker_run_test(${name} ${_mesh_work} ${program} ${status} "${output}" "${made}" ${ARGN})
endfunction()

set(_dsn $<TARGET_FILE:dsn_tool>)
dsn_mesh_test(DsnMeshBadPressureAngle ${_dsn} 64 "option --pressure-angle needs an angle" ""
              mesh a.dsn b.dsn --pressure-angle 90)
dsn_mesh_test(DsnMeshNeedsTwoFiles ${_dsn} 64 "mesh needs two design files" "" mesh a.dsn
              --centre-distance 10)
dsn_mesh_test(DsnMeshBadSteps ${_dsn} 64 "option --steps needs a whole number" "" mesh a.dsn
              b.dsn --centre-distance 10 --steps 2.5)
dsn_mesh_test(DsnMeshMissingFile ${_dsn} 2 "cannot open no-such.dsn" "" mesh no-such.dsn
              no-such.dsn --centre-distance 10)

if(NOT TARGET cogmaker_host_app)
  return()
endif()
# Gears of diametral pitch 2 at 20 degrees, fillets 0.05, as a user makes them.
set(_made_gears "")
foreach(_teeth 12 20 35 80)
  file(WRITE ${_mesh_work}/g${_teeth}.gr
       "Color             \t13\nLayer             \t0\nNum_teeth         \t${_teeth}\n"
       "Diametral_pitch   \t2.000000\nFillet_radius     \t0.050000\n"
       "Base_fillet_radius\t0.050000\nBacklash          \t0.000000\n"
       "Pressure_angle        20.000000\nWhole_gear\n")
  cogmaker_run_test(DsnMeshMakeGear${_teeth} ${_mesh_work} $<TARGET_FILE:cogmaker_host_app> 0 ""
                    g${_teeth}.dsn --dsn-path .:${CMAKE_SOURCE_DIR}/data g${_teeth}.gr
                    g${_teeth}.dsn)
  set_tests_properties(DsnMeshMakeGear${_teeth} PROPERTIES FIXTURES_SETUP dsn_mesh_g${_teeth})
endforeach()

dsn_mesh_test(DsnMeshExamplePairMeshes ${_dsn} 0
              "20 teeth.*35 teeth.*operating pressure angle 20 degrees.*contact ratio 1\\.[0-9]+.*the pair meshes"
              "pair.svg" mesh g20.dsn g35.dsn --centre-distance 13.75 --svg pair.svg)
dsn_mesh_test(DsnMeshExamplePairAsJson ${_dsn} 0
              "^{\"pinion\": {\"file\": \"g20.dsn\", \"teeth\": 20,.*\"meshes\": true, \"interference\": \\[\\]}"
              "" mesh g20.dsn g35.dsn --centre-distance 13.75 --json --steps 50)
dsn_mesh_test(DsnMeshRadialFootIsCutInto ${_dsn} 1
              "the gear's tip cuts 0\\.003[0-9]* into the pinion between radius 2\\.7[0-9]* and 2\\.8[0-9]*, below its base circle 2\\.819\n.*the pair does not mesh"
              "" mesh g12.dsn g80.dsn --centre-distance 23)
# Without a centre distance: the standard pair meshes with no play at the standard distance.
dsn_mesh_test(DsnMeshTightMeshOfTheExamplePair ${_dsn} 0
              "tight mesh, with no play, is at centre distance 13\\.7(5|49999[0-9]*|50000[0-9]*)\n.*min -?[0-9.]+e-[0-9]+, .*standard clearance 0\\.175 .*: kept, no tip shortening needed.*the pair meshes"
              "" mesh g20.dsn g35.dsn --steps 50)
dsn_mesh_test(DsnMeshOutsideCirclesApart ${_dsn} 64 "the outside circles do not meet" "" mesh
              g20.dsn g35.dsn --centre-distance 15)
dsn_mesh_test(DsnMeshOneGearTwice ${_dsn} 0 "the pair meshes" "" mesh g20.dsn g20.dsn
              --centre-distance 10 --steps 20)
set_tests_properties(DsnMeshExamplePairMeshes DsnMeshExamplePairAsJson
                     DsnMeshTightMeshOfTheExamplePair DsnMeshOutsideCirclesApart
                     DsnMeshOneGearTwice PROPERTIES FIXTURES_REQUIRED "dsn_mesh_g20;dsn_mesh_g35")
set_tests_properties(DsnMeshRadialFootIsCutInto PROPERTIES FIXTURES_REQUIRED
                     "dsn_mesh_g12;dsn_mesh_g80")
if(TARGET dsn_png)
  dsn_mesh_test(DsnMeshPictureOfACut ${_dsn} 1 "" "cut.png" mesh g12.dsn g80.dsn
                --centre-distance 23 --png cut.png --steps 40)
  # The figures are drawn as text through cairo, whose fontconfig keeps its cache to the end.
  set_tests_properties(DsnMeshPictureOfACut PROPERTIES FIXTURES_REQUIRED
                       "dsn_mesh_g12;dsn_mesh_g80" ENVIRONMENT
                       "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/data/fontconfig_leaks.supp")
endif()
