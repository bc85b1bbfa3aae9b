# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a code file does not carry the project's licence tag in its first comment line (the
# second after a shebang); data files and fixtures are covered by the package's copyright file.
file(GLOB_RECURSE sources RELATIVE "${ROOT}"
  "${ROOT}/src/*" "${ROOT}/tests/*" "${ROOT}/bench/*" "${ROOT}/fuzz/*" "${ROOT}/scripts/*"
  "${ROOT}/cmake/*" "${ROOT}/emulators/*"
  "${ROOT}/CMakeLists.txt")
set(faults "")
foreach(source IN LISTS sources)
  if(source MATCHES "node_modules/|/seeds/|/fixtures/")
    continue()
  endif()
  if(NOT source MATCHES "(\\.(cpp|h|c|cmake|sh|py|mjs|js)|CMakeLists\\.txt|/postinst|/prerm|/postrm)$")
    continue()
  endif()
  file(STRINGS "${ROOT}/${source}" head LIMIT_COUNT 2)
  if(NOT head MATCHES "SPDX-License-Identifier: GPL-3\\.0-or-later")
    string(APPEND faults "${source}: no SPDX-License-Identifier line at its top\n")
  endif()
endforeach()
if(faults)
  message(FATAL_ERROR "${faults}")
endif()
