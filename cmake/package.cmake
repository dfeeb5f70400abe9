# The Debian package that tools/package builds with CPack: what `cmake --install` installs, under
# /usr, with the dependencies dpkg-shlibdeps finds in the programs' libraries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME emberflow)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "emberflow")
set(CPACK_PACKAGE_CONTACT "emberflow developers <emberflow@emberflow.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time fire demo for the VGA, in a window or a terminal")
# The long description's lines stay within Debian's 80 columns.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
       "A fire burns on a 160 x 200 field of a 320 x 200, 256-colour VGA screen,\n"
       "shaped by a scrolling cooling map made from noise and a picture, swaying on\n"
       "a spring mesh, fed by a turning ring of dots and sparks. It runs exactly on\n"
       "an emulated PC of its own: emberflow shows it in a desktop window (and as a\n"
       "hack for xscreensaver), emberflow-term in a terminal; emberflow-record runs\n"
       "it headless and records frames, GIFs and videos; emberflow-image turns a\n"
       "picture into the cooling picture fire.dat.")
# misc, not games: the programs live in /usr/bin, where the README and the tests find them.
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://emberflow.example/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The recorder's --video runs ffmpeg; the window is also a hack for xscreensaver.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "ffmpeg, xscreensaver")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build[^/]*/;/\\\\.git/")
include(CPack)
