# The desktop program ignores its command line: started with options Qt would act on (an
# unknown platform plugin aborts a Qt program), it starts as usual on the platform of
# QT_QPA_PLATFORM. The start-up probe leaves every window as Esc would, so the run ends by
# itself; it prints its "startup-ms" line once the first company window is on the screen.
#   cmake -DPROGRAM=<impcust> -DWORK=<scratch folder> -P command_line_test.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/start" "${WORK}/appdata" "${WORK}/temp")
set(ENV{APPDATA} "${WORK}/appdata")
set(ENV{TEMP} "${WORK}/temp")
set(ENV{XDG_RUNTIME_DIR} "${WORK}/temp")
set(ENV{QT_QPA_PLATFORM} "offscreen")
set(ENV{IMPCUST_STARTUP_PROBE} "0")
execute_process(
  COMMAND "${PROGRAM}" -platform bogus -style nonsense -reverse extra-word
  WORKING_DIRECTORY "${WORK}/start"
  RESULT_VARIABLE result
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  TIMEOUT 120)
file(REMOVE_RECURSE "${WORK}")
if(NOT result STREQUAL "0")
  message(FATAL_ERROR "impcust ended with ${result}\nstdout: ${out}\nstderr: ${err}")
endif()
if(NOT out MATCHES "startup-ms [0-9]+ launch-ms -?[0-9]+ Form_OpenCompany")
  message(FATAL_ERROR "no company window was shown\nstdout: ${out}\nstderr: ${err}")
endif()
