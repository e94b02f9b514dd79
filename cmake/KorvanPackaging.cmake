# Packages of the tool, versioned by the project's version:
#   Linux:   a Debian package made by `cpack -G DEB` in the release build (scripts/package-linux.sh)
#   Windows: the version file that the NSIS installer script includes (scripts/package-windows.sh)
#
# A command-line executable (korvan-cli) goes into both packages once it is part of the build.

set(KORVAN_CLI_TARGET "")
foreach(candidate korvan-cli korvan_cli)
  if(TARGET ${candidate})
    set(KORVAN_CLI_TARGET ${candidate})
    break()
  endif()
endforeach()

if(WIN32)
  # The installer script takes the version from here.
  configure_file(${PROJECT_SOURCE_DIR}/resources/windows/korvan_version.nsh.in
                 ${CMAKE_BINARY_DIR}/korvan_version.nsh @ONLY)
  if(KORVAN_CLI_TARGET)
    set_target_properties(${KORVAN_CLI_TARGET} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
                                                          OUTPUT_NAME korvan-cli)
  endif()
  return()
endif()
if(NOT TARGET korvan)
  return()
endif()

include(GNUInstallDirs)
# `cmake --install` and cpack install what is built; the package script builds only what the package holds.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(KORVAN_LINUX_RESOURCES ${PROJECT_SOURCE_DIR}/resources/linux)

if(KORVAN_CLI_TARGET)
  install(TARGETS ${KORVAN_CLI_TARGET} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The compilers' version notes (.comment) are of no use in a shipped binary, and stripping leaves
# them: they are taken out of the installed executables and module (after every install rule above,
# the subfolders' included).
if(CMAKE_OBJCOPY)
  install(CODE "
    foreach(shipped \"${CMAKE_INSTALL_BINDIR}/korvan\" \"${CMAKE_INSTALL_BINDIR}/korvan-cli\"
                    \"lib/korvan/korvan-hidraw.so\")
      set(file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${shipped}\")
      if(EXISTS \"\${file}\")
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment \"\${file}\" COMMAND_ERROR_IS_FATAL ANY)
      endif()
    endforeach()")
endif()

# The desktop entry starts the tool through a launcher that changes to the user's configuration
# folder first, so that the language setting lands there (see korvan-launcher.in).
install(CODE "
  set(korvan_resources \"${KORVAN_LINUX_RESOURCES}\")
  set(korvan_bindir \"${CMAKE_INSTALL_BINDIR}\")
  set(korvan_libexecdir \"${CMAKE_INSTALL_LIBEXECDIR}\")
  set(korvan_datadir \"${CMAKE_INSTALL_DATADIR}\")
  set(korvan_desktop_id \"${KORVAN_APPSTREAM_ID}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/KorvanInstallLaunchers.cmake\")")

# AppStream: lets software centres list the tool and offer it when the gateway is plugged in.
set(KORVAN_METAINFO ${CMAKE_BINARY_DIR}/packaging/${KORVAN_APPSTREAM_ID}.metainfo.xml)
configure_file(${KORVAN_LINUX_RESOURCES}/korvan.metainfo.xml.in ${KORVAN_METAINFO} @ONLY)
install(FILES ${KORVAN_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The manual page with the project's version and release date, compressed as Debian wants it.
configure_file(${KORVAN_LINUX_RESOURCES}/korvan.1 ${CMAKE_BINARY_DIR}/packaging/korvan.1 @ONLY)
execute_process(COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/packaging/korvan.1
                OUTPUT_FILE ${CMAKE_BINARY_DIR}/packaging/korvan.1.gz)
install(FILES ${CMAKE_BINARY_DIR}/packaging/korvan.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Debian wants a copyright file and a compressed changelog in the package's documentation folder.
# The copyright file is the Debian source package's (debian/copyright), with the maintainer and
# the source address set for this build; beside it, the notices of the code the programs hold.
set(KORVAN_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/korvan)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/debian/copyright
             ${PROJECT_SOURCE_DIR}/debian/korvan.postinst ${PROJECT_SOURCE_DIR}/debian/korvan.postrm)
file(READ ${PROJECT_SOURCE_DIR}/debian/copyright korvan_copyright)
string(REGEX REPLACE "\nUpstream-Contact: [^\n]*" "\nUpstream-Contact: ${KORVAN_MAINTAINER}" korvan_copyright "${korvan_copyright}")
string(REGEX REPLACE "\nSource: [^\n]*" "\nSource: ${KORVAN_SOURCE_URL}" korvan_copyright "${korvan_copyright}")
file(WRITE ${CMAKE_BINARY_DIR}/packaging/copyright "${korvan_copyright}")
install(FILES ${CMAKE_BINARY_DIR}/packaging/copyright ${PROJECT_SOURCE_DIR}/THIRD-PARTY DESTINATION ${KORVAN_DOC_DIR})
# The changelog of the CPack package; the Debian source package has its own (debian/changelog).
option(KORVAN_DEB_CHANGELOG "Install the generated Debian changelog (for the package cpack makes)" ON)
if(KORVAN_DEB_CHANGELOG)
  execute_process(COMMAND date -u -R -d "${KORVAN_RELEASE_DATE} 12:00" OUTPUT_VARIABLE korvan_release_time
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE date_result)
  if(NOT date_result EQUAL 0)
    message(FATAL_ERROR "KORVAN_RELEASE_DATE '${KORVAN_RELEASE_DATE}' is not a date (YYYY-MM-DD)")
  endif()
  file(WRITE ${CMAKE_BINARY_DIR}/packaging/changelog
    "korvan (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
    "  * Release ${PROJECT_VERSION}.\n\n"
    " -- ${KORVAN_MAINTAINER}  ${korvan_release_time}\n")
  execute_process(COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/packaging/changelog)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${KORVAN_DOC_DIR})
endif()
# What lintian would say of the package that is known and explained there.
install(FILES ${PROJECT_SOURCE_DIR}/debian/korvan.lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME korvan)
# The maintainer scripts of the source package, without the place where debhelper adds its own.
foreach(script postinst postrm)
  file(READ ${PROJECT_SOURCE_DIR}/debian/korvan.${script} korvan_script)
  string(REPLACE "#DEBHELPER#\n" "" korvan_script "${korvan_script}")
  file(WRITE ${CMAKE_BINARY_DIR}/packaging/control/${script} "${korvan_script}")
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvan)
set(CPACK_PACKAGE_VENDOR "The Korvan developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration tool for the Korvan GSM gateway")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # korvan_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KORVAN_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KORVAN_HOMEPAGE}")
# The long description; cpack puts the summary above it as the synopsis.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Reads the configuration of a KORVAN-X5 GSM gateway attached by USB, edits it
on ten pages, checks it and writes it back; keeps configurations in .gsm
files, upgrades the gateway's firmware and runs its service functions, in
eight languages. A udev rule lets the user at the seat open the gateway.")
# Dependencies come from the shared libraries the executables need.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own texts (buttons of message boxes, file dialogs) in the tool's language are a data package,
# which no library names; without it those texts stay English.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/packaging/control/postinst
                                       ${CMAKE_BINARY_DIR}/packaging/control/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
