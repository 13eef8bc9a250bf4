# Installs the build into PREFIX and checks that the manual is in the data folder
# there: cmake -DBUILD=<build> -DPREFIX=<folder> -P install_manual.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(missing "")
foreach(page manual.css index.html DE/index.html RU/index.html)
  if(NOT EXISTS ${PREFIX}/share/orvane/manual/${page})
    list(APPEND missing ${page})
  endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
if(missing)
  message(FATAL_ERROR "not installed in share/orvane/manual: ${missing}")
endif()
