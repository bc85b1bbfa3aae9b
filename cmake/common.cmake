# SPDX-License-Identifier: GPL-3.0-or-later
# Language level, warnings and strict Qt defines, carried by every target of the project.
add_library(quorvex_common INTERFACE)
target_compile_features(quorvex_common INTERFACE cxx_std_20)
# -ffp-contract=off: no multiply and add fused into one rounding (arm64 fuses by default), so
# that every processor computes the same pointer positions from the same samples.
target_compile_options(quorvex_common INTERFACE -Wall -Wextra -ffp-contract=off)
target_compile_definitions(quorvex_common INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_KEYWORDS)
target_include_directories(quorvex_common INTERFACE ${PROJECT_SOURCE_DIR}/src)
set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
target_link_libraries(quorvex_common INTERFACE Threads::Threads)

if(QUORVEX_FUZZ)
  # Every library is instrumented for coverage so the fuzzers can steer through it.
  target_compile_options(quorvex_common INTERFACE -fsanitize=fuzzer-no-link,address,undefined
    -fno-sanitize-recover=undefined)
  target_link_options(quorvex_common INTERFACE -fsanitize=address,undefined)
elseif(QUORVEX_SANITIZE)
  target_compile_options(quorvex_common INTERFACE -fsanitize=${QUORVEX_SANITIZE}
    -fno-omit-frame-pointer)
  target_link_options(quorvex_common INTERFACE -fsanitize=${QUORVEX_SANITIZE})
endif()

# The version, from project() alone, as a header in the build tree: #include "quorvex_version.h".
configure_file(${CMAKE_CURRENT_LIST_DIR}/quorvex_version.h.in
  ${PROJECT_BINARY_DIR}/generated/quorvex_version.h @ONLY)
target_include_directories(quorvex_common INTERFACE ${PROJECT_BINARY_DIR}/generated)

# In a cross build the tests run under the emulator, and so must the programs that they start:
# the kernel runs no foreign program by itself. The words, or empty in a native build.
list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " QUORVEX_EMULATOR)
