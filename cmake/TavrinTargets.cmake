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
  # clang's function-type check (GCC has none) is off too: clang 14 cannot emit its data for the parts of a
  # coroutine split into sections of their own ("Cannot represent a difference across sections").
  target_compile_options(tavrin_options INTERFACE -fsanitize=address,undefined -fno-sanitize=null
    $<$<CXX_COMPILER_ID:Clang>:-fno-sanitize=function> -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(tavrin_options INTERFACE -fsanitize=address,undefined)
endif()

# moc without the include folders (see cmake/moc_header_only.sh.in): every target that runs moc uses it.
if(CMAKE_AUTOMOC AND TARGET Qt6::moc)
  get_target_property(TAVRIN_REAL_MOC Qt6::moc IMPORTED_LOCATION)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/moc_header_only.sh.in ${PROJECT_BINARY_DIR}/moc_header_only.sh
                 @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                 WORLD_READ WORLD_EXECUTE)
  set(TAVRIN_MOC ${PROJECT_BINARY_DIR}/moc_header_only.sh)
endif()

# The precompiled headers, each built once by a small target of its own and reused by every target of its
# kind: "core" (the standard library, Qt Core, the JSON library) for the layers below the screens and the
# programs built on them, "ui" (Qt Widgets and the coroutine task, no JSON) for the screens, "tests" and
# "tests_ui" for the test programs of each. A reused header must see the same options as its users, so the
# host links what its users link that the header reads.
function(tavrin_pch_host kind)
  set(host tavrin_pch_${kind})
  if(TARGET ${host})
    return()
  endif()
  if(kind STREQUAL "core")
    set(links Qt6::Core nlohmann_json::nlohmann_json)
  elseif(kind STREQUAL "ui")
    set(links Qt6::Core Qt6::Gui Qt6::Widgets QCoro6::Core)
  elseif(kind STREQUAL "tests")
    set(links Qt6::Core nlohmann_json::nlohmann_json Qt6::Test GTest::gmock)
  elseif(kind STREQUAL "tests_ui")
    set(links Qt6::Core Qt6::Gui Qt6::Widgets QCoro6::Core Qt6::Test GTest::gmock)
  else()
    message(FATAL_ERROR "tavrin_pch_host: no precompiled header of kind '${kind}'")
  endif()
  add_library(${host} OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch_host.cpp)
  target_link_libraries(${host} PRIVATE tavrin_options ${links})
  target_precompile_headers(${host} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch_${kind}.h)
  set_target_properties(${host} PROPERTIES AUTOMOC OFF)
endfunction()

# Applies the build-speed settings every target shares: the precompiled header of its kind (see above), moc
# without include folders and unity batches of TAVRIN_UNITY_BATCH sources. TAVRIN_UNIT names a namespace of each source file's own: a file's helpers live in
# `namespace TAVRIN_UNIT { ... }` so two files of one unity batch may use the same helper names.
# A target that cannot share its kind's header builds one of its own (OWN_PCH): Qt Test's header reads the
# folder of the target that includes it, so a test program outside tests/ cannot reuse the tests' header.
#   tavrin_speed_up(target [PCH core|ui|tests|tests_ui] [OWN_PCH])
function(tavrin_speed_up target)
  cmake_parse_arguments(S "OWN_PCH" "PCH" "" ${ARGN})
  if(NOT S_PCH)
    set(S_PCH core)
  endif()
  if(S_OWN_PCH)
    target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch_${S_PCH}.h)
  else()
    tavrin_pch_host(${S_PCH})
    target_precompile_headers(${target} REUSE_FROM tavrin_pch_${S_PCH})
  endif()
  if(TAVRIN_MOC)
    set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${TAVRIN_MOC})
  endif()
  if(TAVRIN_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TAVRIN_UNITY_BATCH}
                          UNITY_BUILD_UNIQUE_ID TAVRIN_UNIT)
  else()
    target_compile_definitions(${target} PRIVATE TAVRIN_UNIT=file_unit)
  endif()
endfunction()

# tavrin_add_layer(name DIRS d... [EXCLUDE f...] [EXCLUDE_DIRS d...] LINKS l... [PCH kind])
# Every .cpp below DIRS belongs to the library, so new files need no CMake edit.
function(tavrin_add_layer name)
  cmake_parse_arguments(L "" "PCH" "DIRS;EXCLUDE;EXCLUDE_DIRS;LINKS" ${ARGN})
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
    tavrin_speed_up(${name} PCH ${L_PCH})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE tavrin_options ${L_LINKS})
  endif()
endfunction()
