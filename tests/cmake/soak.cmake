# The soak test loads the real module and runs the real stand-in host: both must be built first.
if(TARGET soak_test)
  foreach(target IN ITEMS cogmaker_module cogmaker_host_app)
    if(TARGET ${target})
      add_dependencies(soak_test ${target})
    endif()
  endforeach()
endif()
