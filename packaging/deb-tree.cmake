# Run by cpack on the staged tree before it is packed: what Debian wants of a binary package
# and a plain install does not need. Manual pages compressed (gzip -9n: best compression, no
# name or time stamp, so that the package is reproducible) and a changelog, named as that of
# a native package (no Debian revision: the source tree is the package's own).
set(tree "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")

file(GLOB pages "${tree}/share/man/man*/*")
foreach(page ${pages})
  if(NOT page MATCHES "\\.gz$" AND NOT IS_DIRECTORY "${page}")
    execute_process(COMMAND gzip -9nf "${page}" COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()

if(CPACK_GENERATOR STREQUAL "DEB")
  # Debian's zsh looks for the completions of packages in vendor-completions, and leaves
  # site-functions to the local administrator
  if(IS_DIRECTORY "${tree}/share/zsh/site-functions")
    file(RENAME "${tree}/share/zsh/site-functions" "${tree}/share/zsh/vendor-completions")
  endif()
  if(EXISTS "${tree}/bin/synlint")
    file(MAKE_DIRECTORY "${tree}/share/lintian/overrides")
    file(COPY_FILE "${CMAKE_CURRENT_LIST_DIR}/lintian-overrides"
      "${tree}/share/lintian/overrides/${CPACK_PACKAGE_NAME}")
  endif()
  # the date follows SOURCE_DATE_EPOCH when it is set
  string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  set(doc "${tree}/share/doc/${CPACK_PACKAGE_NAME}")
  file(WRITE "${doc}/changelog"
    "${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium\n\n"
    "  * Version ${CPACK_PACKAGE_VERSION}, packaged from the source tree with CPack.\n\n"
    " -- ${CPACK_DEBIAN_PACKAGE_MAINTAINER}  ${date}\n")
  execute_process(COMMAND gzip -9nf "${doc}/changelog" COMMAND_ERROR_IS_FATAL ANY)
endif()
