# Starts the real window program on the offscreen platform with --simulator and --trace FILE, reads
# the configuration with the keyboard (the input driver plugin: F10, the Korvan menu, its first item,
# the password and Enter), and checks the trace: the read's requests and answers, in the form
# korvan-cli --trace writes, with the password blanked. A FILE that cannot be written is refused
# before the window opens.
#
#   cmake -DTOOL=<korvan> -DDRIVER=<libkorvan_input_driver.so> -DWORK=<scratch folder> -P check_window_trace.cmake

get_filename_component(generic "${DRIVER}" DIRECTORY)
get_filename_component(plugins "${generic}" DIRECTORY)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
unset(ENV{KORVAN_SIMULATOR})
set(ENV{QT_QPA_PLATFORM} offscreen)
set(ENV{QT_PLUGIN_PATH} "${plugins}")
set(ENV{QT_QPA_GENERIC_PLUGINS} korvaninputdriver:read:s3cret)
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

run(0 --simulator=password=s3cret --trace "${WORK}/window.trace")
if(NOT out MATCHES "driver: message \"Configuration was read from")
  message(FATAL_ERROR "the read did not end with its message")
endif()
file(STRINGS "${WORK}/window.trace" lines)
set(requests 0)
set(answers 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^> ([0-9a-f]+)$")
    math(EXPR requests "${requests} + 1")
    string(LENGTH "${CMAKE_MATCH_1}" digits)
    string(SUBSTRING "${CMAKE_MATCH_1}" 88 42 password)
    if(NOT digits EQUAL 130 OR NOT password MATCHES "^0+$")
      message(FATAL_ERROR "a request is not 65 bytes with the password field blanked: ${line}")
    endif()
  elseif(line MATCHES "^< [0-9a-f]+$")
    math(EXPR answers "${answers} + 1")
  elseif(NOT line MATCHES "^# ")
    message(FATAL_ERROR "not a line of a trace: ${line}")
  endif()
endforeach()
# The read: one request (command 3), then 384 packets of the image.
if(NOT lines MATCHES "> 0000030" OR requests LESS 1 OR answers LESS 384)
  message(FATAL_ERROR "the trace holds no read (${requests} requests, ${answers} answers)")
endif()
file(READ "${WORK}/window.trace" text)
string(HEX "s3cret" secret)
if(text MATCHES "${secret}")
  message(FATAL_ERROR "the password is in the trace")
endif()

# A file that cannot be written: said at once, and no window opens.
set(ENV{QT_QPA_GENERIC_PLUGINS} "")
run(2 --simulator --trace "${WORK}/no-such-folder/window.trace")
if(NOT err MATCHES "korvan: --trace [^\n]*no-such-folder/window.trace: the file cannot be written")
  message(FATAL_ERROR "the unwritable trace file was not reported")
endif()
