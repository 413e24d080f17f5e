# The Debian package: `cpack -G DEB` in a build folder. Its Depends line is
# worked out by dpkg-shlibdeps from the libraries the program links, so a new
# library dependency reaches the package without an edit here.
set(VELDRUNE_PACKAGE_MAINTAINER "Veldrune developers <veldrune@example.org>"
  CACHE STRING "Maintainer field of the Debian package (Name <address>)")

set(CPACK_PACKAGE_NAME veldrune)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Veldrune developers")
set(CPACK_PACKAGE_CONTACT ${VELDRUNE_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time cloth simulator")
# Lines of at most 80 columns, as Debian's description field asks.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Veldrune shows a cloth pinned at two corners that falls under gravity,"
  "drapes over a ball and moves in forces and winds that you create. A"
  "control window sets the zoom, the cloth's damping and mass, the ball's"
  "size and position, and the image the cloth is textured with; each force"
  "has a small window of its own. Drag in the main window to turn or move"
  "the view.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VELDRUNE_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# "Load Texture" runs zenity, or kdialog where zenity is missing; without
# either it can only say so in a window of its own. The libraries follow
# from dpkg-shlibdeps. A replay's --video pipes its frames to ffmpeg;
# without it --frames still writes PNGs.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "zenity | kdialog")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ffmpeg")

include(CPack)
