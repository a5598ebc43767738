# The Debian package, built with `cpack -G DEB` in a configured and built tree. Its runtime
# dependencies come from dpkg-shlibdeps, so they follow the libraries the program really links.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "morvane maintainers <maintainers@users.noreply.c-seed-7b43013d.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "parse, validate, inspect and rewrite PDF files")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "morvane reads one PDF file (versions 1.0 to 1.7) and tells exactly what is
inside it and where it breaks the rules of the PDF standard, to the byte: its
cross-reference table, trailers and objects, the inferred type of every object,
the page and outline trees, and every content stream. It decodes streams,
decrypts documents protected by the standard security handler, finds references
and names, writes a cleaned-up copy of a file, and browses a file in the
terminal.
.
morvane-batch checks whole archives: it runs morvane on many files, on this
machine or on a Dask cluster, resumably, with one JSON line per file and a
summary report.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# morvane-batch runs on Debian's python3 with Dask (dpkg-shlibdeps adds the libraries of the
# program to these); matplotlib draws only the chart of its --html report, so it is
# recommended, not required.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "python3, python3-distributed, python3-dask")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3-matplotlib")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build[^/]*/;/\\\\.git")

# Debian wants a copyright file and, for a package without a separate Debian revision, the
# changelog in its own format, compressed, under share/doc.
add_custom_command(
  OUTPUT changelog.gz
  COMMAND gzip -9nc ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog > changelog.gz
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog)
add_custom_target(package_docs ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
install(FILES packaging/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

include(CPack)
