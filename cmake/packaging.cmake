# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian packages (cpack -G DEB in the build folder): quorvex, the program and its desktop
# files (the default install component), and quorvex-emulators, the emulated devices (the
# component "emulators").
set(debian ${CMAKE_CURRENT_LIST_DIR}/debian)

# The changelog's newest entry is the version being packaged: a release adds its entry first.
file(STRINGS ${debian}/changelog newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^quorvex \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "cmake/debian/changelog begins with \"${newest}\": add the entry for "
    "version ${PROJECT_VERSION} at its top")
endif()

# Debian wants the changelog compressed, without a time stamp in the header.
set(changelog ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz)
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/debian)
add_custom_command(OUTPUT ${changelog}
  COMMAND gzip -9nc ${debian}/changelog > ${changelog}
  DEPENDS ${debian}/changelog)
add_custom_target(quorvex_changelog ALL DEPENDS ${changelog})
install(FILES ${debian}/quorvex/copyright ${changelog}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorvex)
install(FILES ${debian}/quorvex-emulators/copyright ${changelog}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorvex-emulators COMPONENT emulators EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvex)
set(CPACK_PACKAGE_VENDOR "The Quorvex developers")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
# Without npm the build has no MicroPython for the emulated micro:bit, and so no emulators' package.
set(CPACK_COMPONENTS_ALL Unspecified)
if(QUORVEX_EMULATORS_PACKAGE)
  list(APPEND CPACK_COMPONENTS_ALL emulators)
endif()

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Quorvex developers <quorvex@users.noreply.github.com>"
  CACHE STRING "Maintainer field of the Debian package")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The architecture is the target's, in Debian's name (arm64 for aarch64-linux-gnu); CPack would
# take the build machine's.
if(CMAKE_CROSSCOMPILING)
  execute_process(COMMAND dpkg-architecture -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Each description: the summary line, then lines within 80 columns.
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME quorvex)
set(CPACK_DEBIAN_UNSPECIFIED_DESCRIPTION "turn a phone or a micro:bit into a motion controller
Quorvex turns a device with an accelerometer into a motion controller for the
PC: the web browser of any phone, which opens a page that Quorvex serves on the
local network and pairs by a QR code; a BBC micro:bit over USB; or the Python
console of an older phone over Bluetooth. From the tilt and the keys it makes
pointer moves, mouse buttons, wheel turns, keys and command lines, through
XTest on X11 and through uinput on Wayland; the package's udev rule gives the
user at the seat /dev/uinput and the micro:bit's serial port.")
# dpkg-shlibdeps finds the libraries that the program links; the Qt platform plugins are loaded
# at run time, so libqt6gui6 only recommends them, and the window cannot open without one.
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_DEPENDS "qt6-qpa-plugins")
# bluetoothctl and rfcomm, to pair and bind an older phone or a Bluetooth serial module.
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_SUGGESTS "bluez")
# Applies the udev rules and loads uinput at once, instead of at the next boot.
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_CONTROL_EXTRA ${debian}/quorvex/postinst)

set(CPACK_DEBIAN_EMULATORS_PACKAGE_NAME quorvex-emulators)
set(CPACK_DEBIAN_EMULATORS_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_EMULATORS_DESCRIPTION "emulated devices to try Quorvex without hardware
Software stand-ins for the devices that Quorvex reads, each on a pseudo
terminal that the program opens as a serial port: a phone's Python 2 console
(run by jython), a BBC micro:bit's MicroPython console (MicroPython's
WebAssembly port, run by Node.js) and a board that prints its samples by
itself. The command quorvex-emulator starts one of them, tilting in a slow
circle, and the program on its port.")
# The launchers and the relay are Python 3; the phone's console is jython; the micro:bit's
# MicroPython runs on Node.js; quorvex-emulator starts the program.
set(CPACK_DEBIAN_EMULATORS_PACKAGE_DEPENDS
  "quorvex (= ${PROJECT_VERSION}), python3, jython, nodejs (>= 18)")
set(CPACK_DEBIAN_EMULATORS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_EMULATORS_PACKAGE_CONTROL_EXTRA ${debian}/quorvex-emulators/prerm)

include(CPack)
