# Shared compile options and the helper that turns a folder tree into one layer library.

add_library(tavrin_options INTERFACE)
target_compile_options(tavrin_options INTERFACE
  -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wold-style-cast)
target_compile_definitions(tavrin_options INTERFACE
  QT_NO_CAST_FROM_ASCII QT_USE_QSTRINGBUILDER QT_NO_KEYWORDS QT_NO_CONTEXTLESS_CONNECT)
target_include_directories(tavrin_options INTERFACE ${PROJECT_SOURCE_DIR})
if(TAVRIN_WERROR)
  target_compile_options(tavrin_options INTERFACE -Werror)
endif()
if(TAVRIN_SANITIZE)
  # The null-reference check is off: Qt's signal dispatch binds its QPrivateSignal tag to a null
  # reference inside its own header whenever a coroutine awaits a private signal. AddressSanitizer
  # still stops at any real null dereference.
  target_compile_options(tavrin_options INTERFACE -fsanitize=address,undefined -fno-sanitize=null
    -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(tavrin_options INTERFACE -fsanitize=address,undefined)
endif()

set(TAVRIN_PCH ${PROJECT_SOURCE_DIR}/cmake/tavrin_pch.h)

# Applies the build-speed settings every target shares: the precompiled header and unity batches.
# TAVRIN_UNIT names a namespace of each source file's own: a file's helpers live in
# `namespace TAVRIN_UNIT { ... }` so two files of one unity batch may use the same helper names.
function(tavrin_speed_up target)
  target_precompile_headers(${target} PRIVATE ${TAVRIN_PCH})
  if(TAVRIN_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 10
                          UNITY_BUILD_UNIQUE_ID TAVRIN_UNIT)
  else()
    target_compile_definitions(${target} PRIVATE TAVRIN_UNIT=file_unit)
  endif()
endfunction()

# tavrin_add_layer(name DIRS d... [EXCLUDE f...] [EXCLUDE_DIRS d...] LINKS l...)
# Every .cpp below DIRS belongs to the library, so new files need no CMake edit.
function(tavrin_add_layer name)
  cmake_parse_arguments(L "" "" "DIRS;EXCLUDE;EXCLUDE_DIRS;LINKS" ${ARGN})
  set(sources "")
  foreach(d IN LISTS L_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${d}/*.cpp ${PROJECT_SOURCE_DIR}/${d}/*.h)
    list(APPEND sources ${found})
  endforeach()
  foreach(f IN LISTS L_EXCLUDE)
    list(REMOVE_ITEM sources ${PROJECT_SOURCE_DIR}/${f})
  endforeach()
  foreach(d IN LISTS L_EXCLUDE_DIRS)
    list(FILTER sources EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/${d}/")
  endforeach()
  set(cpp ${sources})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(cpp)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC tavrin_options ${L_LINKS})
    tavrin_speed_up(${name})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE tavrin_options ${L_LINKS})
  endif()
endfunction()
