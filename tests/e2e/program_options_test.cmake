# SPDX-License-Identifier: GPL-3.0-or-later
# The program's command line without a display: --help and --version print and exit 0; with no
# display and no writable uinput the program says in one line what it needs and exits 1; every
# usage error exits 2 at once, before the display is looked for, with the fault on stderr.
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")
function(run_program expected_code)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
                          --unset=QT_QPA_PLATFORM ${emulator} ${EXE} ${ARGN}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 20)
  if(NOT code STREQUAL "${expected_code}")
    message(FATAL_ERROR "quorvex ${ARGN}: exit ${code}, wanted ${expected_code}\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

run_program(0 --version)
if(NOT out MATCHES "^quorvex ${VERSION}\n$")
  message(FATAL_ERROR "--version printed: ${out}")
endif()

run_program(0 --help)
foreach(option --verbose --port --config --modes --mode --device)
  if(NOT out MATCHES "${option}")
    message(FATAL_ERROR "--help does not name ${option}:\n${out}")
  endif()
endforeach()

foreach(usage "--device;toaster" "--toaster" "extra" "--config;/" "--modes;/etc/passwd"
        "--config;/etc/passwd/conf.ini")
  run_program(2 ${usage})
  if(NOT err MATCHES "^quorvex: " OR out)
    message(FATAL_ERROR "quorvex ${usage}: wanted the fault on stderr alone, got:\n${out}${err}")
  endif()
endforeach()

if(NOT EXISTS /dev/uinput)
  run_program(1)
  string(REGEX MATCHALL "\n" lines "${err}")
  list(LENGTH lines count)
  if(NOT count EQUAL 1 OR NOT err MATCHES "display" OR NOT err MATCHES "uinput")
    message(FATAL_ERROR "wanted one line naming a display and uinput, got:\n${err}")
  endif()
endif()
