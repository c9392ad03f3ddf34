# Run by cpack on the staged tree before packing: Debian ships manual pages
# compressed with gzip -9n (-n keeps the package reproducible), and the RPM
# package holds the same files.
if(NOT CPACK_GENERATOR MATCHES "^(DEB|RPM)$")
  return()
endif()
file(GLOB_RECURSE trel_files LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(trel_file IN LISTS trel_files)
  if(trel_file MATCHES "/share/man/man[1-9]/[^/]+\\.[1-9]$")
    execute_process(COMMAND gzip -9nf "${trel_file}" RESULT_VARIABLE trel_rc)
    if(NOT trel_rc EQUAL 0)
      message(FATAL_ERROR "gzip failed on ${trel_file}")
    endif()
  endif()
endforeach()
