# The files a package adds to the programs, and the Debian package itself: `cpack -G DEB` in
# the build directory gives synlint_VERSION_ARCH.deb with every program that is built.
install(FILES packaging/copyright README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

set(SYNLINT_DEB_MAINTAINER "synlint developers <synlint@packages.invalid>" CACHE STRING
  "The Maintainer field of the Debian package")

# one line of the description per companion that is built; lines under 80 columns
set(synlint_companion_text "")
if(TARGET synlint-analyze)
  string(APPEND synlint_companion_text "\nsynlint-analyze finds unreachable, unproductive and left-recursive"
    "\nrules, nullable repetitions and LL(1) conflicts, as text or SARIF.")
endif()
if(TARGET synlint-diagram)
  string(APPEND synlint_companion_text "\nsynlint-diagram draws a grammar as railroad diagrams on one"
    "\nself-contained HTML page.")
endif()
if(TARGET synlint-lsp)
  string(APPEND synlint_companion_text "\nsynlint-lsp is a language server that checks grammars in editors"
    "\nas they are typed.")
endif()
if(TARGET synlint-import)
  string(APPEND synlint_companion_text "\nsynlint-import converts grammars written in ISO EBNF, W3C EBNF,"
    "\nABNF, Go's EBNF, BNF, ANTLR 4 or Lark into synlint's notation.")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME synlint)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "syntax checker for EBNF grammars")
# the summary is the synopsis; this is the extended description
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "synlint reads a grammar written in EBNF, checks it rule by rule and
reports each problem with its file, line and column, in a form that
editors and CI read. It accepts the habits of other notations with a
warning, lists the names defined but never used and those used but
never defined, and prints a grammar back sorted and numbered, as text
or as HTML.${synlint_companion_text}
Shell completion for bash, zsh and fish is included.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SYNLINT_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends from the libraries the programs link (dpkg-shlibdeps, in dpkg-dev)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# directories as Debian wants them whatever the umask of the one who builds
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/deb-tree.cmake)
include(CPack)

if(SYNLINT_TESTS)
  add_test(NAME install.tree
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/packaging/tests/install.sh ${CMAKE_BINARY_DIR}
            ${CMAKE_BINARY_DIR}/packaging/scratch)
  set_tests_properties(install.tree PROPERTIES TIMEOUT 120)
endif()
