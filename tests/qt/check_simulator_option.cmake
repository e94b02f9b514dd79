# Starts the real window program on the offscreen platform with --simulator (KORVAN_SIMULATOR unset)
# and checks that it finds the simulated gateway: the first window shown is the main window, not the
# "not connected" warning. The start-up probe (a Qt plugin of the benchmarks) reports the first window
# once it is shown and idle, and ends the program.
#
#   cmake -DTOOL=<korvan> -DPROBE=<libkorvan_startup_probe.so> -DWORK=<scratch folder> -P check_simulator_option.cmake

get_filename_component(generic "${PROBE}" DIRECTORY)
get_filename_component(plugins "${generic}" DIRECTORY)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
unset(ENV{KORVAN_SIMULATOR})
set(ENV{QT_QPA_PLATFORM} offscreen)
set(ENV{QT_PLUGIN_PATH} "${plugins}")
set(ENV{QT_QPA_GENERIC_PLUGINS} korvanstartupprobe:quit)
set(ENV{LANGUAGE} "")
set(ENV{LC_ALL} C.UTF-8)

function(run expected_status)
  execute_process(COMMAND "${TOOL}" ${ARGN} WORKING_DIRECTORY "${WORK}" TIMEOUT 120
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message(STATUS "korvan ${ARGN}: status ${status}\n${out}${err}")
  if(NOT status STREQUAL "${expected_status}")
    message(FATAL_ERROR "korvan ${ARGN} ended with ${status}, not ${expected_status}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

foreach(option IN ITEMS "--simulator" "--simulator=password=1234,latency=1ms")
  run(0 ${option})
  if(NOT out MATCHES "probe: shown and idle [^\n]* widget \"dialog_101\"")
    message(FATAL_ERROR "with ${option} the first window shown is not the main window (a warning?)")
  endif()
  if(NOT err MATCHES "using the simulated gateway \\(--simulator\\)")
    message(FATAL_ERROR "with ${option} the tool did not use the simulated gateway")
  endif()
  if(err MATCHES "ignoring argument")
    message(FATAL_ERROR "with ${option} an argument was ignored")
  endif()
endforeach()

# Other arguments are still named and ignored.
run(0 --frobnicate --simulator)
if(NOT err MATCHES "ignoring argument '--frobnicate'" OR err MATCHES "ignoring argument '--simulator'")
  message(FATAL_ERROR "--frobnicate was not the one argument ignored")
endif()

# A malformed value is reported and the tool stops, as for KORVAN_SIMULATOR.
run(2 --simulator=latency=forever)
if(NOT err MATCHES "korvan: --simulator: ")
  message(FATAL_ERROR "the malformed --simulator value was not reported")
endif()
