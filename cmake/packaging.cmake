# `make deb`: a Debian package of the installed tree (bin/tovemira and the
# stubs in share/tovemira/), built by CPack under /usr. The package's
# dependencies are read from the tool's own libraries.
# `make deb` and `make install` build first; cpack and cmake --install only
# package and copy what is built.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON CACHE BOOL "install and package without building every target first")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tovemira)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tovemira developers <tovemira@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Packager for native Windows launchers of Java applications")
set(CPACK_PACKAGE_DESCRIPTION
    "tovemira turns a JAR, an icon, a splash bitmap and a TOML config (or --set options) into a small\nWindows launcher executable, and inspects and checks launcher files. The launcher stubs come with it.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
