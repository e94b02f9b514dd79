# Fails when a source under DIRS includes a header of a layer it must not see: the layers depend
# downwards only (model -> link -> ops -> ui -> platform), so for instance ops never includes ui.
#
#   cmake -DDIRS="dir;dir" -DFORBIDDEN="ui;platform" [-DEXPECT_ALL=ON] -P check_layer_includes.cmake
#
# FORBIDDEN names top folders of src/ as they appear in an include ("ui" matches "ui/page.h").
# EXPECT_ALL turns the check round for its own test: every include found must be reported.

if(NOT FORBIDDEN)
  message(FATAL_ERROR "FORBIDDEN is empty")
endif()
list(JOIN FORBIDDEN "|" forbidden_alternatives)

set(offenders "")
set(includes 0)
set(files 0)
foreach(dir IN LISTS DIRS)
  if(NOT EXISTS "${dir}")  # a layer that is not written yet has nothing to check
    continue()
  endif()
  file(GLOB_RECURSE sources "${dir}/*.h" "${dir}/*.hpp" "${dir}/*.cpp" "${dir}/*.cc")
  foreach(source IN LISTS sources)
    math(EXPR files "${files} + 1")
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
      math(EXPR includes "${includes} + 1")
      if(line MATCHES "[<\"](\\./|\\.\\./)*(${forbidden_alternatives})/")
        list(APPEND offenders "${source}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

list(LENGTH offenders found)
if(EXPECT_ALL)
  if(includes EQUAL 0 OR NOT found EQUAL includes)
    message(FATAL_ERROR "the check reported ${found} of ${includes} forbidden includes: ${offenders}")
  endif()
  message(STATUS "all ${includes} forbidden includes reported")
elseif(found GREATER 0)
  string(REPLACE ";" "\n  " listing "${offenders}")
  message(FATAL_ERROR "includes against the layer order:\n  ${listing}")
else()
  message(STATUS "no forbidden include among ${includes} includes in ${files} files")
endif()
