# Builds a MIME database from the tool's MIME package file alone with the system's own tool and checks
# that *.gsm files are "Korvan configuration" there, with a glob that outweighs every other type the
# system gives the extension (GSM audio).
#
#   cmake -DXML=resources/linux/korvan-mime.xml -DWORK=<scratch folder> -P check_mime_type.cmake

find_program(UPDATE_MIME update-mime-database)
if(NOT UPDATE_MIME)
  message(FATAL_ERROR "update-mime-database is missing (package shared-mime-info, scripts/deps.sh qt)")
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/mime/packages")
configure_file("${XML}" "${WORK}/mime/packages/korvan.xml" COPYONLY)
execute_process(COMMAND "${UPDATE_MIME}" "${WORK}/mime" RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR errors MATCHES "[Ee]rror|[Ww]arning")
  message(FATAL_ERROR "update-mime-database refused the file: ${errors}")
endif()

file(STRINGS "${WORK}/mime/globs2" ours REGEX ":\\*\\.gsm$")
if(NOT ours STREQUAL "80:application/x-korvan-configuration:*.gsm")
  message(FATAL_ERROR "the glob of *.gsm is '${ours}'")
endif()
file(READ "${WORK}/mime/application/x-korvan-configuration.xml" described)
if(NOT described MATCHES "<comment>Korvan configuration</comment>")
  message(FATAL_ERROR "the type is not named \"Korvan configuration\": ${described}")
endif()

foreach(system IN ITEMS /usr/share/mime/globs2 /usr/local/share/mime/globs2)
  if(EXISTS "${system}")
    file(STRINGS "${system}" others REGEX ":\\*\\.gsm$")
    foreach(other IN LISTS others)
      string(REGEX MATCH "^[0-9]+" weight "${other}")
      if(NOT other MATCHES "x-korvan-configuration" AND weight GREATER_EQUAL 80)
        message(FATAL_ERROR "${system} gives *.gsm to another type at least as strongly: ${other}")
      endif()
    endforeach()
  endif()
endforeach()
message(STATUS "*.gsm: Korvan configuration")
