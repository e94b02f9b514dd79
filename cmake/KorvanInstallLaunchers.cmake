# Runs at install time (from an install(CODE) rule in KorvanPackaging.cmake): writes the desktop
# entry and the launcher it starts. Both name installed paths, and the prefix is known only now
# (cmake --install --prefix <dir>, or /usr when the Debian package is made).
#
# Expects korvan_resources, korvan_bindir, korvan_libexecdir and korvan_datadir (relative to the
# prefix) and korvan_desktop_id (the AppStream id, which names the desktop entry) to be set.

set(korvan_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(KORVAN_EXECUTABLE "${CMAKE_INSTALL_PREFIX}/${korvan_bindir}/korvan")
set(KORVAN_LAUNCHER "${CMAKE_INSTALL_PREFIX}/${korvan_libexecdir}/korvan/korvan-launcher")

set(korvan_launcher_file "${korvan_root}/${korvan_libexecdir}/korvan/korvan-launcher")
set(korvan_desktop_file "${korvan_root}/${korvan_datadir}/applications/${korvan_desktop_id}.desktop")
message(STATUS "Installing: ${korvan_launcher_file}")
configure_file("${korvan_resources}/korvan-launcher.in" "${korvan_launcher_file}" @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
message(STATUS "Installing: ${korvan_desktop_file}")
configure_file("${korvan_resources}/korvan.desktop.in" "${korvan_desktop_file}" @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
