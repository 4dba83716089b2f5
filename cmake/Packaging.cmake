# Install rules (`make install`) and the Debian package (`make package`).
#
#   bin/                 lasmira, lasmira-cli, lasmira-setup, lasmira-uninstall
#   share/applications/  lasmira.desktop (Exec names the program, found in
#                        PATH, so one entry fits any prefix)
#   share/mime/packages/ lasmira.xml, the type of *.qxl drawings
#   share/icons/hicolor/scalable/{apps,mimetypes}/
#   share/lasmira/       the shipped layer and settings files, copied into a
#                        user's data folder at first start
include(GNUInstallDirs)

set(_programs lasmira-cli lasmira-uninstall)
if(LASMIRA_BUILD_GUI)
  list(PREPEND _programs lasmira lasmira-setup)
endif()
install(TARGETS ${_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The registration files are written by the same code lasmira-setup runs.
set(_stage ${PROJECT_BINARY_DIR}/desktop-files)
add_custom_command(OUTPUT ${_stage}/applications/lasmira.desktop
  COMMAND lasmira-desktop-files ${_stage} lasmira
  DEPENDS lasmira-desktop-files
  COMMENT "Writing the desktop entry and MIME package"
  VERBATIM)
add_custom_target(lasmira_desktop_files ALL DEPENDS ${_stage}/applications/lasmira.desktop)
install(DIRECTORY ${_stage}/ DESTINATION ${CMAKE_INSTALL_DATADIR})

# The shipped data files, where the build puts them beside the program.
if(LASMIRA_BUILD_GUI)
  install(FILES $<TARGET_FILE_DIR:lasmira>/zLayer.lyr $<TARGET_FILE_DIR:lasmira>/QXsystem.sys
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lasmira OPTIONAL)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lasmira)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "lasmira developers <lasmira@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "CAM and machine control for serial-line laser cutters")
set(CPACK_PACKAGE_DESCRIPTION
  "Opens drawings (native .qxl, DXF, HPGL/PLT, DST, WXZ, BMP), orders the cuts, compiles jobs and downloads them into the controller over a serial line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_LICENSE GPL-3.0-or-later)
# Depends: the shared libraries the programs link (Qt 6, the C++
# run-time), worked out by dpkg-shlibdeps; a fixed list where it is missing.
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6, libstdc++6, libqt6core6, libqt6gui6, libqt6widgets6, libqt6serialport6, libqt6network6, libqt6svg6")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils")
# The desktop, MIME and icon databases are rebuilt by the triggers of their
# own packages when our files land in or leave these folders.
set(_triggers ${PROJECT_BINARY_DIR}/debian/triggers)
file(WRITE ${_triggers}
  "activate-noawait /usr/share/applications\n"
  "activate-noawait /usr/share/mime/packages\n"
  "activate-noawait /usr/share/icons/hicolor\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${_triggers})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
