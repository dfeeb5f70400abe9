# The Debian package that tools/package builds with CPack: what `cmake --install` installs, under
# /usr, with the dependencies dpkg-shlibdeps finds in the programs' libraries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME emberflow)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "emberflow")
set(CPACK_PACKAGE_CONTACT "emberflow developers <emberflow@emberflow.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time fire demo for the VGA, in a window or a terminal")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
       "A fire burns on a 160 x 200 field of a 320 x 200, 256-colour VGA screen, shaped by a scrolling\n"
       "cooling map made from noise and a picture, swaying on a spring mesh, fed by a turning ring of\n"
       "dots and sparks. It runs exactly on an emulated PC of its own: emberflow shows it in a desktop\n"
       "window, emberflow-term in a terminal; emberflow-record runs it headless and records frames,\n"
       "GIFs and videos; emberflow-image turns a picture into the cooling picture fire.dat.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://emberflow.example/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The recorder's --video runs ffmpeg; nothing else needs it.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS ffmpeg)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build[^/]*/;/\\\\.git/")
include(CPack)
