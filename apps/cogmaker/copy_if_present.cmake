# Copies SOURCE to DESTINATION when SOURCE exists and the two differ (cmake -P script).
if(EXISTS "${SOURCE}")
  get_filename_component(_dir "${DESTINATION}" DIRECTORY)
  file(MAKE_DIRECTORY "${_dir}")
  file(COPY_FILE "${SOURCE}" "${DESTINATION}" ONLY_IF_DIFFERENT)
endif()
