# korvan_header_package(TARGET PACKAGE PACKAGE_TARGET HEADER WHAT)
# An interface target TARGET that brings a header-only Debian package: its CMake package where
# find_package finds it, else (a cross build looks for packages under its own root only) the native
# headers, which are the same for every target, through a folder that holds nothing else, so that
# the rest of /usr/include cannot reach the Windows compiler. HEADER is one of the package's headers
# under /usr/include, in the package's folder; WHAT names what needs it in the error when missing.
function(korvan_header_package target package package_target header what)
  find_package(${package} CONFIG QUIET)
  add_library(${target} INTERFACE)
  if(TARGET ${package_target})
    target_link_libraries(${target} INTERFACE ${package_target})
    return()
  endif()
  get_filename_component(header_folder ${header} DIRECTORY)
  find_path(KORVAN_${target}_INCLUDE ${header} PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT KORVAN_${target}_INCLUDE)
    message(FATAL_ERROR "${what} needs ${package} (bash scripts/deps.sh core)")
  endif()
  set(header_dir ${CMAKE_CURRENT_BINARY_DIR}/third_party)
  file(MAKE_DIRECTORY ${header_dir})
  file(CREATE_LINK ${KORVAN_${target}_INCLUDE}/${header_folder} ${header_dir}/${header_folder} SYMBOLIC)
  target_include_directories(${target} SYSTEM INTERFACE ${header_dir})
endfunction()
