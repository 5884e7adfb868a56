# The module exports CogmakerMain and nothing else of the project.
add_test(NAME ModuleExportsTheEntryAlone
         COMMAND ${CMAKE_COMMAND} -DMODULE=$<TARGET_FILE:cogmaker_module>
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/check_exports.cmake.in)
