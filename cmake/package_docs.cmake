# Run by cpack on the staged tree before packing: the documents a Debian
# package must carry, usr/share/doc/trel/copyright (in the machine-readable
# format, with the text of LICENSE) and changelog.Debian.gz (gzip -9n, so
# that the package is reproducible). The RPM package gets the copyright file
# too.
set(trel_doc "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/${CPACK_PACKAGE_NAME}")
file(MAKE_DIRECTORY "${trel_doc}")

file(READ "${CPACK_TREL_SOURCE_DIR}/LICENSE" trel_license)
# The license paragraphs follow the copyright line; in the copyright file
# each line is indented by one blank and an empty line is written " .".
string(REGEX REPLACE "^.*Copyright \\(c\\) ([^\n]*)\n\n" "" trel_terms "${trel_license}")
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" trel_holder "${trel_license}")
set(trel_holder "${CMAKE_MATCH_1}")
string(STRIP "${trel_terms}" trel_terms)
string(REPLACE "\n\n" "\n.\n" trel_terms "${trel_terms}")
string(REPLACE "\n" "\n " trel_terms "${trel_terms}")
file(WRITE "${trel_doc}/copyright" "\
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${CPACK_PACKAGE_NAME}
Upstream-Contact: ${CPACK_PACKAGE_CONTACT}

Files: *
Copyright: ${trel_holder}
License: Expat
 ${trel_terms}
")

file(CHMOD "${trel_doc}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(CHMOD "${trel_doc}/copyright" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# The RPM package carries its changelog in its header (made from the same
# CHANGELOG.md); only the Debian package has it as a file.
if(CPACK_GENERATOR STREQUAL "DEB")
  execute_process(COMMAND gzip -9nc "${CPACK_TREL_DEBIAN_CHANGELOG}"
    OUTPUT_FILE "${trel_doc}/changelog.Debian.gz" RESULT_VARIABLE trel_rc)
  if(NOT trel_rc EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${CPACK_TREL_DEBIAN_CHANGELOG}")
  endif()
  file(CHMOD "${trel_doc}/changelog.Debian.gz" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

  set(trel_overrides "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/lintian/overrides")
  configure_file("${CPACK_TREL_SOURCE_DIR}/packaging/lintian-overrides" "${trel_overrides}/${CPACK_PACKAGE_NAME}" COPYONLY)
  file(CHMOD "${trel_overrides}/${CPACK_PACKAGE_NAME}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
