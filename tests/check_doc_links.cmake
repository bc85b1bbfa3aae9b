# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when the README or a guide links a file of the tree (another guide, a picture) that is
# not there: a guide renamed, or a picture that was never taken, leaves a dead link for the user.
file(GLOB guides RELATIVE "${ROOT}" "${ROOT}/README.md" "${ROOT}/docs/*.md")
set(faults "")
foreach(guide IN LISTS guides)
  file(READ "${ROOT}/${guide}" text)
  get_filename_component(folder "${ROOT}/${guide}" DIRECTORY)
  # Brackets and semicolons would split CMake's lists wrongly: the link's opening becomes a mark.
  string(REPLACE "](" "<link>" text "${text}")
  string(REGEX REPLACE "[][;]" " " text "${text}")
  string(REGEX MATCHALL "<link>[^)# ]+" links "${text}")
  foreach(link IN LISTS links)
    string(REPLACE "<link>" "" target "${link}")
    if(target MATCHES "^[a-z]+:")
      continue()  # a web address or mail address: not the tree's
    endif()
    if(NOT EXISTS "${folder}/${target}")
      string(APPEND faults "${guide}: links ${target}, which does not exist\n")
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "${faults}")
endif()
