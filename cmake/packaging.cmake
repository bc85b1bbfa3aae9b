# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package (cpack -G DEB in the build folder): the program and its desktop files, the
# default install component only; the emulated devices stay out of it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvex)
set(CPACK_PACKAGE_VENDOR "The Quorvex developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn a phone or a micro:bit into a motion controller")
set(CPACK_PACKAGE_DESCRIPTION
  "Quorvex connects to a device with an accelerometer over a Bluetooth or USB serial port, types
its own script into the device's Python console, and makes pointer moves, mouse buttons, wheel
turns, keys and command lines from the tilt and the keys that the script reports. It makes its
input through XTest on X11 and through uinput on Wayland; the package's udev rule gives the
user at the seat /dev/uinput and the micro:bit's serial port.")
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL Unspecified)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Quorvex developers <quorvex@users.noreply.github.com>"
  CACHE STRING "Maintainer field of the Debian package")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps finds the libraries that the program links; the Qt platform plugins are loaded
# at run time, so libqt6gui6 only recommends them, and the window cannot open without one.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# bluetoothctl and rfcomm, to pair and bind a phone or a Bluetooth serial module.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bluez")
# Applies the udev rules and loads uinput at once, instead of at the next boot.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
