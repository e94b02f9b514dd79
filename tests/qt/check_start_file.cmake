# Starts the real window program on the offscreen platform with a configuration file that cannot be
# read (missing, of the wrong size) and checks that the main window comes first, that the message
# box over it names the file and the cause, and that standard error names them too. The start-up
# probe (a Qt plugin of the benchmarks) reports the first window and the message box.
#
#   cmake -DTOOL=<korvan> -DPROBE=<libkorvan_startup_probe.so> -DWORK=<scratch folder> -P check_start_file.cmake

get_filename_component(generic "${PROBE}" DIRECTORY)
get_filename_component(plugins "${generic}" DIRECTORY)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(ENV{QT_QPA_PLATFORM} offscreen)
set(ENV{QT_PLUGIN_PATH} "${plugins}")
set(ENV{QT_QPA_GENERIC_PLUGINS} korvanstartupprobe:message)
set(ENV{LANGUAGE} "")
set(ENV{LC_ALL} C.UTF-8)
set(ENV{KORVAN_SIMULATOR} 1)

file(WRITE "${WORK}/short.gsm" "only a few bytes")

function(check file cause)
  execute_process(COMMAND "${TOOL}" "${file}" WORKING_DIRECTORY "${WORK}" TIMEOUT 120
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message(STATUS "korvan ${file}: status ${status}\n${out}${err}")
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "korvan ${file} ended with ${status}")
  endif()
  if(NOT out MATCHES "probe: shown and idle [^\n]* widget \"dialog_101\"")
    message(FATAL_ERROR "korvan ${file}: the first window shown is not the main window")
  endif()
  set(expected "Failed to read configuration file|${file}|${cause}")
  string(FIND "${out}" "probe: message \"${expected}\" over \"dialog_101\"" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "korvan ${file}: no message box over the main window saying \"${expected}\"")
  endif()
  string(FIND "${err}" "korvan: Failed to read configuration file: ${file}: ${cause}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "korvan ${file}: standard error does not name the file and the cause")
  endif()
endfunction()

check(missing.gsm "The file does not exist")
check(short.gsm "Wrong size: a configuration file has 12288 bytes, or 8192 for an older one")
