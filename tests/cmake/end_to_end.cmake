# The main job as a user runs it: the stand-in host makes a gear from a shipped example with the
# shipped gear.cfg, and the design-file tool finds its outline closed.
if(TARGET cogmaker_host_app AND TARGET dsn_tool)
  set(_e2e_dir ${CMAKE_CURRENT_BINARY_DIR}/end_to_end)
  # A copy beside the output keeps the names short whatever the checkout's path.
  file(COPY ${CMAKE_SOURCE_DIR}/examples/gear1.gr DESTINATION ${_e2e_dir})
  add_test(NAME EndToEndExampleGearIsWritten
           COMMAND $<TARGET_FILE:cogmaker_host_app> gear1.gr gear1.dsn
           WORKING_DIRECTORY ${_e2e_dir})
  set_tests_properties(EndToEndExampleGearIsWritten PROPERTIES FIXTURES_SETUP example_gear
                       PASS_REGULAR_EXPRESSION "gear1.dsn")
  add_test(NAME EndToEndExampleGearIsClosed
           COMMAND $<TARGET_FILE:dsn_tool> info gear1.dsn
           WORKING_DIRECTORY ${_e2e_dir})
  set_tests_properties(EndToEndExampleGearIsClosed PROPERTIES FIXTURES_REQUIRED example_gear)
endif()

# The reference runs: every case of tests/data/reference/cases.txt made again and compared byte
# for byte with the committed files (design files, console text, the dsn tool's views of them).
if(TARGET cogmaker_host_app AND TARGET cogmaker_module AND TARGET dsn_tool)
  add_test(NAME ReferenceRunsAreUnchanged
           COMMAND ${CMAKE_COMMAND} -DCOGMAKER=$<TARGET_FILE:cogmaker_host_app>
                   -DDSN=$<TARGET_FILE:dsn_tool> -DSOURCE=${CMAKE_SOURCE_DIR}
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/reference_runs
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/reference_files.cmake)
endif()
