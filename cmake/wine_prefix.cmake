# Makes or refreshes a Wine prefix for the Windows tests, with the desktop's DPI set:
#   cmake -DWINE=<wine> -DPREFIX=<folder> -DDPI=<96|144|...> -P wine_prefix.cmake
# WINEDEBUG and WINEDLLOVERRIDES come from the environment (no Mono or Gecko prompt).
if(NOT WINE OR NOT PREFIX OR NOT DPI)
  message(FATAL_ERROR "wine_prefix: WINE, PREFIX and DPI are needed")
endif()
set(ENV{WINEPREFIX} "${PREFIX}")
execute_process(COMMAND ${WINE} wineboot --init RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "wine_prefix: wineboot failed (${rc}) in ${PREFIX}:\n${out}")
endif()
execute_process(COMMAND ${WINE} reg add "HKCU\\Control Panel\\Desktop" /v LogPixels /t REG_DWORD /d ${DPI} /f
  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "wine_prefix: setting LogPixels failed (${rc})")
endif()
# The registry is written when the prefix's server ends.
find_program(WINESERVER NAMES wineserver PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT WINESERVER)
  find_program(WINESERVER NAMES wineserver)
endif()
if(WINESERVER)
  execute_process(COMMAND ${WINESERVER} -w)
endif()
message(STATUS "wine_prefix: ${PREFIX} at ${DPI} DPI")
