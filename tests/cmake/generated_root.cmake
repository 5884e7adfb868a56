# Gears with a generated root as a user makes them, from data files with `Generated_root` and the
# shipped gear.cfg: the 12-tooth pinion is told undercut, `dsn info` tells its undercut corners
# apart as intended, and it meshes with an 80-tooth gear where the radial-foot pinion binds.
if(NOT TARGET dsn_tool OR NOT TARGET cogmaker_host_app)
  return()
endif()

set(_gen_work ${CMAKE_CURRENT_BINARY_DIR}/generated_root)
file(MAKE_DIRECTORY ${_gen_work})
foreach(_teeth 12 80)
  file(WRITE ${_gen_work}/gg${_teeth}.gr
       "Color             \t13\nLayer             \t0\nNum_teeth         \t${_teeth}\n"
       "Diametral_pitch   \t2.000000\nFillet_radius     \t0.050000\n"
       "Base_fillet_radius\t0.050000\nBacklash          \t0.000000\n"
       "Pressure_angle        20.000000\nWhole_gear\nGenerated_root\n")
endforeach()
cogmaker_run_test(GeneratedRootPinionIsToldUndercut ${_gen_work}
                  $<TARGET_FILE:cogmaker_host_app> 0
                  "The 12-tooth gear is undercut: .* form circle of radius 2\\.83[0-9]* \\(the base circle has radius 2\\.81908\\)"
                  gg12.dsn --dsn-path .:${CMAKE_SOURCE_DIR}/data gg12.gr gg12.dsn)
cogmaker_run_test(GeneratedRootMakeGear80 ${_gen_work} $<TARGET_FILE:cogmaker_host_app> 0 ""
                  gg80.dsn --dsn-path .:${CMAKE_SOURCE_DIR}/data gg80.gr gg80.dsn)
set_tests_properties(GeneratedRootPinionIsToldUndercut PROPERTIES FIXTURES_SETUP generated_12)
set_tests_properties(GeneratedRootMakeGear80 PROPERTIES FIXTURES_SETUP generated_80)

cogmaker_run_test(GeneratedRootInfoTellsUndercutCorners ${_gen_work} $<TARGET_FILE:dsn_tool> 0
                  "tangent-continuous: yes, but for 24 undercut corners, as intended\n  undercut corner of "
                  "" info gg12.dsn)
set_tests_properties(GeneratedRootInfoTellsUndercutCorners PROPERTIES FIXTURES_REQUIRED
                     generated_12)
cogmaker_run_test(GeneratedRootPairMeshes ${_gen_work} $<TARGET_FILE:dsn_tool> 0
                  "contact ratio 1\\.3[0-9]*.*the pair meshes" "" mesh gg12.dsn gg80.dsn
                  --centre-distance 23 --steps 100)
set_tests_properties(GeneratedRootPairMeshes PROPERTIES FIXTURES_REQUIRED
                     "generated_12;generated_80")
