# The smoke test of the real dialog window: the FLTK test runs the gear dialog under a private
# Xvfb server and drives it with xdotool. It skips itself when FLTK, Xvfb or xdotool is missing;
# the copy that test discovery registers only skips, so the windows open once per test run.
if(TARGET dialog_fltk_test)
  add_test(NAME dialog_gui_smoke
           COMMAND dialog_fltk_test --gtest_filter=FltkDialogSmoke.*
           WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(dialog_gui_smoke PROPERTIES
    ENVIRONMENT "COGMAKER_GUI_SMOKE=1"
    TIMEOUT 300
    LABELS gui
    SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
endif()
