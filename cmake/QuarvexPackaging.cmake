# What `cmake --install` puts beside the programs (desktop entry, icons, udev rule, systemd
# unit, manual pages, bash completion), and the Debian package that CPack makes of it.
include(GNUInstallDirs)

set(QUARVEX_PACKAGE_MAINTAINER "Tamberlin Quarvex developers <quarvex@tamberlin.invalid>"
  CACHE STRING "Maintainer named in the Debian package")

# Desktop entry and the program's icon in the hicolor theme (the SVG, and the bitmaps for
# menus that draw small icons without scaling).
install(FILES packaging/quarvex.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES app/resources/quarvex.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32 48)
  install(FILES app/resources/quarvex${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME quarvex.png)
endforeach()

# udev reads its rules from lib/udev/rules.d under /usr (or /), never under another prefix.
install(FILES packaging/60-quarvex.rules DESTINATION lib/udev/rules.d)

# The network server as a systemd template unit (quarvex-scpi@quarvex0), never enabled by the
# package itself: serving the generator is the operator's choice.
install(FILES packaging/quarvex-scpi@.service DESTINATION lib/systemd/system)

install(FILES packaging/quarvexctl.bash-completion
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME quarvexctl)

# Manual pages, compressed as Debian keeps them (-n: no name or time stamp, so the same
# sources give the same package).
find_program(QUARVEX_GZIP gzip REQUIRED)
set(manuals)
foreach(program quarvex quarvex-setup quarvexctl quarvex-sim)
  set(page ${CMAKE_CURRENT_BINARY_DIR}/man/${program}.1.gz)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
    COMMAND ${QUARVEX_GZIP} -9nc ${CMAKE_CURRENT_SOURCE_DIR}/man/${program}.1 > ${page}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/man/${program}.1 VERBATIM)
  list(APPEND manuals ${page})
endforeach()
add_custom_target(quarvex_manuals ALL DEPENDS ${manuals})
install(FILES ${manuals} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Debian wants a copyright file and a changelog with every package (changelog.gz: the
# package is native, made here and nowhere else).
configure_file(packaging/changelog.in changelog @ONLY)
set(changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${changelog}
  COMMAND ${QUARVEX_GZIP} -9nc ${CMAKE_CURRENT_BINARY_DIR}/changelog > ${changelog}
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog VERBATIM)
add_custom_target(quarvex_changelog ALL DEPENDS ${changelog})
install(FILES packaging/copyright ${changelog} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quarvex)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarvex)
set(CPACK_PACKAGE_VENDOR Tamberlin)
set(CPACK_PACKAGE_CONTACT "${QUARVEX_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "control software for the Quarvex power-waveform generator")
# The long description, one paragraph; CPack indents it and puts the summary above it.
set(CPACK_PACKAGE_DESCRIPTION "The Quarvex is an eight-channel power-waveform generator used to
test power-quality and energy meters. This package holds the main program
(quarvex), the command-line tool for scripts and test rigs (quarvexctl), a
virtual generator on a pseudo-terminal (quarvex-sim) and the setup launcher of
a distribution medium (quarvex-setup), with a udev rule that gives the
logged-in user the generator's USB adapter, and the Python driver of the
network server (the python3 module quarvex).")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The Python driver needs python3 and drives the server through pyvisa; the programs need
# neither, so they are recommended. pymeasure only for quarvex.instrument.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3, python3-pyvisa, python3-pyvisa-py")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-pymeasure")
# Byte-compile the driver at installation and remove those files again (py3compile, py3clean).
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/packaging/postinst
  ${CMAKE_CURRENT_SOURCE_DIR}/packaging/prerm)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
