# Install rules and the packages: a .deb on Linux, a .zip on Windows (`cpack` in the build).
if(TARGET quendle_shipped)
  install(PROGRAMS ${QUENDLE_PROGRAM} DESTINATION ${QUENDLE_INSTALL_BINDIR})
elseif(TARGET quendle)
  install(TARGETS quendle RUNTIME DESTINATION ${QUENDLE_INSTALL_BINDIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/screentext/TESTHELP.POP ${PROJECT_SOURCE_DIR}/screentext/TESTINFO.POP
        DESTINATION ${QUENDLE_INSTALL_DATADIR})
# The declaration a routine for --routine is written against.
install(FILES ${PROJECT_SOURCE_DIR}/include/quendle/routine.h DESTINATION ${QUENDLE_INSTALL_INCLUDEDIR}/quendle)

if(WIN32)
  # Notepad of the older systems shows LF-only text as one line.
  configure_file(${PROJECT_SOURCE_DIR}/README.md ${CMAKE_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/README.txt DESTINATION ${QUENDLE_INSTALL_DOCDIR})
else()
  # Manual pages and changelogs are installed compressed, without a time stamp in the
  # gzip header, so that two builds of one source give the same package.
  find_program(QUENDLE_GZIP gzip REQUIRED)
  set(quendle_packed ${CMAKE_BINARY_DIR}/packed)
  set(quendle_packed_files)
  foreach(source man/quendle.1 packaging/changelog)
    get_filename_component(source_name ${source} NAME)
    add_custom_command(OUTPUT ${quendle_packed}/${source_name}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${source} ${quendle_packed}/${source_name}
      COMMAND ${QUENDLE_GZIP} -9nf ${quendle_packed}/${source_name}
      DEPENDS ${PROJECT_SOURCE_DIR}/${source}
      VERBATIM)
    list(APPEND quendle_packed_files ${quendle_packed}/${source_name}.gz)
  endforeach()
  add_custom_target(quendle_packed_docs ALL DEPENDS ${quendle_packed_files})
  install(FILES ${quendle_packed}/quendle.1.gz DESTINATION ${QUENDLE_INSTALL_MANDIR})
  install(FILES ${quendle_packed}/changelog.gz ${PROJECT_SOURCE_DIR}/packaging/copyright
                ${PROJECT_SOURCE_DIR}/README.md
          DESTINATION ${QUENDLE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME quendle)
set(CPACK_PACKAGE_VENDOR "New Quendle developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "bench for x86 routines that widen bytes into words")
set(CPACK_PACKAGE_CONTACT "New Quendle developers <quendle@example.org>")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME quendle-${PROJECT_VERSION}-win32)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The dependencies are read from the binary's shared libraries by dpkg-shlibdeps.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "New Quendle times short x86 routines that widen a byte string into a word\n"
      "string (MMX, SSE2, SSE4.1, AVX2, AVX-512BW and plain x86 code) with the\n"
      "time-stamp counter, and shows the cycles per call in a 90 x 40 text console\n"
      "table. It also runs one pass without a terminal and prints the results as\n"
      "text or JSON, and compares two saved runs slot by slot.")
  string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
endif()
include(CPack)
