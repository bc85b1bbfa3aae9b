# SPDX-License-Identifier: GPL-3.0-or-later
# Cross build for 64-bit ARM Linux (a Raspberry Pi 4 or 5) with Debian's cross compiler and the
# arm64 libraries installed through multiarch: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
# Qt's host tools (moc, rcc, uic, lrelease) stay the build machine's: the arm64 Qt packages name
# them. The tests run under qemu-aarch64-static, where it is installed.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# Plain pkg-config would read the build machine's .pc files and link its libraries.
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config for arm64")


find_program(QUORVEX_QEMU qemu-aarch64-static)
if(QUORVEX_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORVEX_QEMU})
endif()
