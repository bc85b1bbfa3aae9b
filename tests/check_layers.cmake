# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a file includes a folder above its own or a sibling of its own level, when a file
# outside gui and app includes Qt, or when a file outside platform includes the headers of X11,
# ALSA, xkbcommon, evdev or uinput: the folders are libraries linked bottom to top, only the window
# may know Qt, and only the platform's services know the platform, its key tables included.
# A level is a folder, or folders side by side (separated by ",") that never include each other.
set(order core serial platform/keys "platform/x11,platform/uinput,platform/evdev,platform/alsa" platform
          input modes devices session gui app)
set(platform_header "^#include <(X11/|alsa/|xkbcommon/|linux/input\\.h|linux/input-event-codes\\.h|linux/uinput\\.h)")

# The rank in `order` of a folder path ("platform/x11/key_state_x11.h", "platform/keys/vk_table.h");
# -1 for a folder that `order` does not know.
function(folder_of path out_folder out_rank)
  set(folder "")
  set(rank -1)
  set(index 0)
  foreach(level IN LISTS order)
    string(REPLACE "," ";" members "${level}")
    foreach(member IN LISTS members)
      string(LENGTH "${member}/" length)
      string(SUBSTRING "${path}" 0 ${length} head)
      string(LENGTH "${folder}" longest)
      if(head STREQUAL "${member}/" AND length GREATER longest)
        set(folder "${member}")
        set(rank ${index})
      endif()
    endforeach()
    math(EXPR index "${index} + 1")
  endforeach()
  set(${out_folder} "${folder}" PARENT_SCOPE)
  set(${out_rank} ${rank} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE "${SRC}" "${SRC}/*.h" "${SRC}/*.cpp")
set(faults "")
foreach(source IN LISTS sources)
  folder_of("${source}" folder rank)
  if(rank EQUAL -1)
    string(APPEND faults "${source}: in a folder that the layers do not know\n")
  endif()
  file(STRINGS "${SRC}/${source}" includes REGEX "^#include")
  foreach(line IN LISTS includes)
    if(line MATCHES "^#include <Q" AND NOT folder MATCHES "^(gui|app)$")
      string(APPEND faults "${source}: Qt outside the window: ${line}\n")
    endif()
    if(line MATCHES "${platform_header}"
       AND NOT folder MATCHES "^platform")
      string(APPEND faults "${source}: a platform header outside platform: ${line}\n")
    endif()
    if(line MATCHES "^#include \"([a-z0-9_/]+)\\.h\"")
      folder_of("${CMAKE_MATCH_1}.h" included_folder included)
      if(included GREATER rank)
        string(APPEND faults "${source}: includes a folder above its own: ${line}\n")
      elseif(included EQUAL rank AND NOT included_folder STREQUAL folder)
        string(APPEND faults "${source}: includes a folder beside its own: ${line}\n")
      endif()
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "${faults}")
endif()
