# The folders of src/ include each other downwards only, and only platform/
# calls the operating system: run as `cmake -DSRC=<src> -P include_rules.cmake`.
file(GLOB_RECURSE files RELATIVE ${SRC} ${SRC}/*.h ${SRC}/*.cpp)

# The folders each folder may include (besides itself).
set(allowed_util "")
set(allowed_platform util)
set(logic_below_accounting util platform log settings lang)
set(allowed_log ${logic_below_accounting})
set(allowed_settings ${logic_below_accounting})
set(allowed_lang ${logic_below_accounting})
# Headers that reach the system directly; only platform/ may use them.
set(os_headers "unistd\\.h|pwd\\.h|fcntl\\.h|dirent\\.h|signal\\.h|csignal|sys/[a-z_]+\\.h|linux/[a-z_]+\\.h|fnmatch\\.h|time\\.h")

set(problems "")
foreach(file ${files})
  string(REGEX MATCH "^[^/]+" folder ${file})
  file(STRINGS ${SRC}/${file} lines REGEX "^#include ")
  foreach(line ${lines})
    if(line MATCHES "^#include \"([a-z_]+)/")
      set(target ${CMAKE_MATCH_1})
      if(NOT target STREQUAL folder AND DEFINED allowed_${folder})
        list(FIND allowed_${folder} ${target} found)
        if(found EQUAL -1)
          list(APPEND problems "${file}: ${line}")
        endif()
      endif()
    elseif(line MATCHES "^#include <(${os_headers})>" AND NOT folder STREQUAL "platform")
      list(APPEND problems "${file}: ${line} (system calls belong in platform/)")
    endif()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "includes that run the wrong way:\n  ${text}")
endif()
