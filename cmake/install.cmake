# What `cmake --install` puts where: the four programs a user runs, fire.dat, the manual pages,
# the menu entry with its icons and AppStream metadata, the window as a hack for xscreensaver, and
# the documents. The developers' own programs stay in the build.
include(GNUInstallDirs)

foreach(program emberflow emberflow-term emberflow-record emberflow-image)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# The programs find it as ../share/emberflow/fire.dat from their own folder (image_lookup.cpp).
install(FILES ${CMAKE_SOURCE_DIR}/assets/fire.dat DESTINATION ${CMAKE_INSTALL_DATADIR}/emberflow)

# Manual pages carry the version of the build; the demo itself is in section 6, the tools in 1.
# They and the changelog are installed compressed, as Debian wants them (gzip -n: no time stamp).
set(manualPages emberflow-term.6 emberflow-record.1 emberflow-image.1)
if(TARGET emberflow)
  list(APPEND manualPages emberflow.6)
endif()
set(compressedDocuments)
foreach(page ${manualPages})
  string(REGEX REPLACE ".*\\." "" section ${page})
  set(VERSION ${PROJECT_VERSION})
  configure_file(${CMAKE_SOURCE_DIR}/docs/man/${page} ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.gz
                     COMMAND gzip -9 -n -c ${page} > ${page}.gz
                     DEPENDS ${CMAKE_BINARY_DIR}/man/${page}
                     WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/man)
  list(APPEND compressedDocuments ${CMAKE_BINARY_DIR}/man/${page}.gz)
  install(FILES ${CMAKE_BINARY_DIR}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
# The changelog's newest entry is this version (tests/install checks it).
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.gz
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
                   COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/docs/debian/changelog > ${CMAKE_BINARY_DIR}/doc/changelog.gz
                   DEPENDS ${CMAKE_SOURCE_DIR}/docs/debian/changelog)
list(APPEND compressedDocuments ${CMAKE_BINARY_DIR}/doc/changelog.gz)
add_custom_target(emberflow-compressed-documents ALL DEPENDS ${compressedDocuments})

# The menu entry starts the window; its icons were made from assets/emberflow.png by tools/make-icons.
if(TARGET emberflow)
  install(FILES ${CMAKE_SOURCE_DIR}/assets/emberflow.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  foreach(size 16 22 24 32 48 64 128 256)
    install(FILES ${CMAKE_SOURCE_DIR}/assets/icons/${size}x${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME emberflow.png)
  endforeach()
  # What software centres show of it, linked to the menu entry by its id, emberflow.desktop.
  install(FILES ${CMAKE_SOURCE_DIR}/assets/emberflow.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  # The screensaver: xscreensaver 6 reads a hack's entry from share/xscreensaver/config and starts
  # the hack from its own folder, libexec/xscreensaver, where a relative link leads to bin/emberflow
  # (the program resolves the link through /proc/self/exe, so fire.dat is found as from bin).
  install(FILES ${CMAKE_SOURCE_DIR}/assets/xscreensaver/emberflow.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
  file(RELATIVE_PATH hackToProgram ${CMAKE_INSTALL_FULL_LIBEXECDIR}/xscreensaver ${CMAKE_INSTALL_FULL_BINDIR}/emberflow)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/xscreensaver)
  file(CREATE_LINK ${hackToProgram} ${CMAKE_BINARY_DIR}/xscreensaver/emberflow SYMBOLIC)
  install(FILES ${CMAKE_BINARY_DIR}/xscreensaver/emberflow DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)
endif()

# copyright is in Debian's machine-readable format: emberflow's licence and the font's.
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/src/platform/common/FONT-LICENSE
              ${CMAKE_SOURCE_DIR}/docs/debian/copyright ${CMAKE_BINARY_DIR}/doc/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)
