# Fails when a source under DIRS includes a platform header: Windows, Qt, hidapi, POSIX and Linux
# headers, or the tool's own platform layer. Every layer but the platform folders must build
# for both front ends.
#
#   cmake -DDIRS="dir;dir" [-DEXPECT_ALL=ON] -P check_platform_headers.cmake
#
# EXPECT_ALL turns the check round for its own test: every include found must be reported.

set(windows_headers "windows|winbase|winuser|windef|wingdi|winnt|winerror|commctrl|commdlg|shellapi|shlobj|setupapi|hidsdi|hidpi|hidclass|dbt|objbase|tchar|process|io")
set(posix_headers "unistd|pthread|fcntl|dlfcn|poll|termios|dirent|signal|libudev|pwd|grp|spawn|semaphore")

set(offenders "")
set(includes 0)
foreach(dir IN LISTS DIRS)
  if(NOT EXISTS "${dir}")  # a layer that is not written yet has nothing to check
    continue()
  endif()
  file(GLOB_RECURSE sources "${dir}/*.h" "${dir}/*.hpp" "${dir}/*.cpp" "${dir}/*.cc")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
      math(EXPR includes "${includes} + 1")
      string(TOLOWER "${line}" lower)
      set(bad FALSE)
      if(lower MATCHES "[<\"/](${windows_headers})\\.h[>\"]")
        set(bad TRUE)
      elseif(lower MATCHES "[<\"/](${posix_headers})\\.h[>\"]" OR lower MATCHES "[<\"](sys|linux|arpa|netinet)/")
        set(bad TRUE)
      elseif(lower MATCHES "hidapi")
        set(bad TRUE)
      elseif(line MATCHES "[<\"](Q[A-Za-z]+|Qt[A-Za-z]*/[^>\"]*)[>\"]")
        set(bad TRUE)
      elseif(lower MATCHES "[<\"]platform/")
        set(bad TRUE)
      endif()
      if(bad)
        list(APPEND offenders "${source}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

list(LENGTH offenders found)
if(EXPECT_ALL)
  if(includes EQUAL 0 OR NOT found EQUAL includes)
    message(FATAL_ERROR "the check reported ${found} of ${includes} platform includes: ${offenders}")
  endif()
  message(STATUS "all ${includes} platform includes reported")
elseif(found GREATER 0)
  string(REPLACE ";" "\n  " listing "${offenders}")
  message(FATAL_ERROR "platform headers in platform-free code:\n  ${listing}")
else()
  message(STATUS "no platform header among ${includes} includes")
endif()
