# Where `cmake --install` and the packages put things. Windows keeps everything in one
# folder, as a zip is unpacked; elsewhere the usual tree of bin, share and man.
if(WIN32)
  set(QUENDLE_INSTALL_BINDIR .)
  set(QUENDLE_INSTALL_DATADIR .)
  set(QUENDLE_INSTALL_DOCDIR .)
  set(QUENDLE_INSTALL_INCLUDEDIR include)
else()
  include(GNUInstallDirs)
  set(QUENDLE_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
  set(QUENDLE_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/quendle)
  set(QUENDLE_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/quendle)
  set(QUENDLE_INSTALL_MANDIR ${CMAKE_INSTALL_MANDIR}/man1)
  set(QUENDLE_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR})
endif()

# The program finds the data folder from its own folder, so the path between the two is
# what it is told, not the prefix: a tree moved elsewhere keeps working.
cmake_path(ABSOLUTE_PATH QUENDLE_INSTALL_BINDIR BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX}
           NORMALIZE OUTPUT_VARIABLE quendle_full_bindir)
cmake_path(ABSOLUTE_PATH QUENDLE_INSTALL_DATADIR BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX}
           NORMALIZE OUTPUT_VARIABLE quendle_full_datadir)
file(RELATIVE_PATH QUENDLE_DATA_FROM_PROGRAM ${quendle_full_bindir} ${quendle_full_datadir})
if(NOT QUENDLE_DATA_FROM_PROGRAM STREQUAL "")
  string(APPEND QUENDLE_DATA_FROM_PROGRAM /)
endif()
