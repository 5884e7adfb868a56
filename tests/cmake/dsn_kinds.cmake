# Racks and internal gears made by the stand-in host: the example rack and ring, recognised by
# dsn info, their DXF checked by ezdxf (dsn_dxf_checks of dsn_tool.cmake); and dsn mesh of the
# guide's pairs at their standard centre distances and of a pinion too large for its ring.
if(NOT TARGET dsn_tool OR NOT TARGET cogmaker_host_app)
  return()
endif()

foreach(_name IN ITEMS rack30 ring60)
  file(COPY ${CMAKE_SOURCE_DIR}/examples/${_name}.gr DESTINATION ${_dsn_work}/kinds)
  dsn_tool_test(DsnToolMakeExample_${_name} $<TARGET_FILE:cogmaker_host_app> 0 "" ""
                --dsn-path kinds:${CMAKE_SOURCE_DIR}/data kinds/${_name}.gr kinds/${_name}.dsn)
  set_tests_properties(DsnToolMakeExample_${_name} PROPERTIES FIXTURES_SETUP
                       dsn_example_${_name})
  dsn_dxf_checks(example_${_name} kinds ${_name} dsn_example_${_name})
endforeach()
dsn_tool_test(DsnToolRackInfo ${_dsn} 0
              "teeth: 30\nrack: pitch 1\\.5707963267948966 \\(diametral pitch 2\\), flank angle 20\\.0000000000[0-9]* degrees, first tooth at x = 0\nrack: pitch line y = 0 .*tips y = 0\\.5, roots y = -0\\.675.*outline: closed.*simple: yes\n$"
              "" info kinds/rack30.dsn)
dsn_tool_test(DsnToolRingInfo ${_dsn} 0
              "teeth: 60\ninternal gear: tip radius 14\\.5456797[0-9]*, root radius 15\\.67[0-9]*, rim radius 17\\.175[0-9]*\nchains: 2 \\(2 closed\\).*simple: yes, two rings: the internal gear's teeth inside its rim\n$"
              "" info kinds/ring60.dsn)
set_tests_properties(DsnToolRackInfo PROPERTIES FIXTURES_REQUIRED dsn_example_rack30)
set_tests_properties(DsnToolRingInfo PROPERTIES FIXTURES_REQUIRED dsn_example_ring60)

# Pinions of the same system as the examples (shaved, fillets 0.05), and a ring of 30 teeth.
foreach(_part IN ITEMS g20 g28 r30)
  string(REGEX MATCH "[0-9]+" _teeth ${_part})
  set(_flag "")
  if(_part MATCHES "^r")
    set(_flag "Internal_gear\n")
  endif()
  file(WRITE ${_dsn_work}/kinds/${_part}.gr
       "Color             \t13\nLayer             \t0\nNum_teeth         \t${_teeth}\n"
       "Diametral_pitch   \t2.000000\nFillet_radius     \t0.050000\n"
       "Base_fillet_radius\t0.050000\nBacklash          \t0.000000\n"
       "Pressure_angle        20.000000\nShaved\nWhole_gear\n${_flag}")
  dsn_tool_test(DsnToolMakeKinds_${_part} $<TARGET_FILE:cogmaker_host_app> 0 "" ""
                --dsn-path kinds:${CMAKE_SOURCE_DIR}/data kinds/${_part}.gr kinds/${_part}.dsn)
  set_tests_properties(DsnToolMakeKinds_${_part} PROPERTIES FIXTURES_SETUP dsn_kinds_${_part})
endforeach()
dsn_tool_test(DsnMeshPinionAndRack ${_dsn} 0
              "rack kinds/rack30\\.dsn: 30 teeth.*pinion centre 5 above the rack's pitch line.*operating pressure angle 20 degrees.*the pair meshes"
              "" mesh kinds/g20.dsn kinds/rack30.dsn --steps 50)
dsn_tool_test(DsnMeshPinionInRing ${_dsn} 0
              "internal gear kinds/ring60\\.dsn: 60 teeth.*centre distance 10, ratio 3 .*can be assembled radially\nthe pair meshes"
              "" mesh kinds/g20.dsn kinds/ring60.dsn --steps 50)
dsn_tool_test(DsnMeshPinionInRingAsJson ${_dsn} 0
              "\"kind\": \"internal\", \"assembly\": {\"fits_concentric\": true, \"radial\": true.*\"meshes\": true"
              "" mesh kinds/g20.dsn kinds/ring60.dsn --steps 20 --json)
dsn_tool_test(DsnMeshCloseToothCountsInterfere ${_dsn} 1
              "centre distance 0\\.5[0-9]*,.*\\(tip interference: the pinion's tips strike the ring's tips.*assemble the pair axially\nthe pair does not mesh"
              "" mesh kinds/g28.dsn kinds/r30.dsn --steps 40)
set_tests_properties(DsnMeshPinionAndRack PROPERTIES FIXTURES_REQUIRED
                     "dsn_kinds_g20;dsn_example_rack30")
set_tests_properties(DsnMeshPinionInRing DsnMeshPinionInRingAsJson PROPERTIES FIXTURES_REQUIRED
                     "dsn_kinds_g20;dsn_example_ring60")
set_tests_properties(DsnMeshCloseToothCountsInterfere PROPERTIES FIXTURES_REQUIRED
                     "dsn_kinds_g28;dsn_kinds_r30")
