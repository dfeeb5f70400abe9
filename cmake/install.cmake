# What `cmake --install` puts where: the four programs a user runs, fire.dat, the manual pages,
# the menu entry with its icons, and the documents. The developers' own programs stay in the build.
include(GNUInstallDirs)

foreach(program emberflow emberflow-term emberflow-record emberflow-image)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# The programs find it as ../share/emberflow/fire.dat from their own folder (image_lookup.cpp).
install(FILES ${CMAKE_SOURCE_DIR}/assets/fire.dat DESTINATION ${CMAKE_INSTALL_DATADIR}/emberflow)

# Manual pages carry the version of the build; the demo itself is in section 6, the tools in 1.
set(manualPages emberflow-term.6 emberflow-record.1 emberflow-image.1)
if(TARGET emberflow)
  list(APPEND manualPages emberflow.6)
endif()
foreach(page ${manualPages})
  string(REGEX REPLACE ".*\\." "" section ${page})
  set(VERSION ${PROJECT_VERSION})
  configure_file(${CMAKE_SOURCE_DIR}/docs/man/${page} ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/man/${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()

# The menu entry starts the window; its icons were made from assets/emberflow.png by tools/make-icons.
if(TARGET emberflow)
  install(FILES ${CMAKE_SOURCE_DIR}/assets/emberflow.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  foreach(size 16 22 24 32 48 64 128 256)
    install(FILES ${CMAKE_SOURCE_DIR}/assets/icons/${size}x${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME emberflow.png)
  endforeach()
endif()

install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/src/platform/common/FONT-LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)
