cmake_minimum_required(VERSION 3.25)

# Reads the includes of every source and fails when a folder includes one it may not.
#   cmake -DROOT=<tree> -DQT_INCLUDE_ROOT=<dir holding QtCore/, QtWidgets/, ...> -P check_layers.cmake
#
# A folder's rule is the row with the longest matching folder. Each row names what the folder's sources may
# include besides themselves:
#   project   prefixes of our own headers ("..." includes);
#   qt        Qt modules whose headers it may use (<QFoo>, <QtFoo/...>), "*" for every module but
#             those listed after "-";
#   other     prefixes of other angle-bracket headers ("std" is the standard library: a bare lowercase name).
# A Qt entry "-QFoo" refuses that one header of an allowed module, "-QFoo*" every header whose name starts so
# (<QFooBar>, <QtCore/QFooBar>, <qfoobar.h>). A project entry "-path" refuses that one header (or every header
# below a "-folder/") of an allowed prefix. A folder ending in "/*" stands for each of its sub-folders with the
# same row (so each may include only itself besides the row), except a sub-folder with a row of its own.
# Folders without a row (host/win32) may include anything.

set(rules
  # folder            | project                                                  | qt              | other
  "app/base           | (none)                                                   | Core            | std"
  "app/models         | app/base/ app/models/ app/services/core/                 | Core            | std nlohmann/"
  "app/services/core  | app/base/ app/models/ app/services/core/                 | Core            | std nlohmann/"
  "platform           | app/base/ app/models/ platform/                          | * -Widgets -Gui | std nlohmann/ qcoro/ QCoro openssl/ qt6keychain/ expat.h zip.h"
  "server             | app/base/ app/models/ app/services/core/ server/         | * -Widgets -Gui | std nlohmann/ qcoro/ openssl/ unistd.h termios.h"
  "app/services       | app/base/ app/models/ app/services/ platform/            | * -Widgets      | std nlohmann/ qcoro/ QCoro openssl/ xlsxwriter zip.h libical/"
  "host/core          | (none)                                                   | (none)          | std stdint.h windows.h dlfcn.h unistd.h elf.h"
  # The floors of the UI, from the ground up: theme, widgets, layout, screens, start-up.
  "app/ui/theme       | app/services/theme_service.h                             | Core Gui Widgets Svg | std"
  "app/ui/widgets     | app/base/ app/models/ -app/models/doc_value.h app/services/ app/ui/theme/ | * -QJsonDocument | std qcoro/ QCoro"
  "app/ui/layout      | app/base/ app/models/ -app/models/doc_value.h app/services/ app/ui/theme/ app/ui/widgets/ | * -QJsonDocument | std qcoro/ QCoro"
  # Dialogs and report viewers (print preview, share bar) sit beside the widgets, under the screens that open them.
  "app/ui/dialogs     | app/base/ app/models/ -app/models/doc_value.h app/services/ app/ui/theme/ app/ui/widgets/ | * -QJson* | std qcoro/ QCoro"
  "app/ui/reports     | app/base/ app/models/ -app/models/doc_value.h app/services/ app/ui/theme/ app/ui/widgets/ platform/delivery/ | * -QJson* | std qcoro/ QCoro"
  # Screens read records and typed errors only: no wire JSON, whether Qt's or the document store's values.
  "app/ui/screens/*   | app/base/ app/models/ -app/models/doc_value.h app/services/ app/ui/theme/ app/ui/widgets/ app/ui/layout/ app/ui/dialogs/ app/ui/reports/ | * -QJson* | std qcoro/ QCoro"
  "app/ui/screens/sections | app/ui/screens/ app/ui/layout/ app/services/ app/base/ | * -QJson* | std"
  "app/main           | app/base/ app/models/ app/services/ app/ui/theme/ app/ui/widgets/ app/ui/layout/ app/ui/reports/ app/ui/screens/sections/ app/ui/screens/auth/ app/ui/screens/lock/ platform/ server/ host/core/ | * | std qcoro/ QCoro fontconfig/"
)

# Crossings that are known and on their way out (file, then the header it may still include until then). A
# new entry needs a reason a reviewer accepts; the list only ever gets shorter.
set(pending
)

if(NOT ROOT)
  message(FATAL_ERROR "check_layers: ROOT is not set")
endif()
if(NOT QT_INCLUDE_ROOT OR NOT IS_DIRECTORY "${QT_INCLUDE_ROOT}/QtCore")
  message(FATAL_ERROR "check_layers: QT_INCLUDE_ROOT (${QT_INCLUDE_ROOT}) holds no QtCore folder")
endif()

function(split_words out text)
  string(STRIP "${text}" text)
  string(REGEX REPLACE "[ \t]+" ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The Qt module a header belongs to: <QtFoo/...> names it, <QFoo> is looked up in the module folders.
file(GLOB qt_modules RELATIVE "${QT_INCLUDE_ROOT}" "${QT_INCLUDE_ROOT}/Qt*")
function(qt_module_of out header)
  set(${out} "" PARENT_SCOPE)
  if(header MATCHES "^Qt([A-Za-z]+)/")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    return()
  endif()
  foreach(m IN LISTS qt_modules)
    if(EXISTS "${QT_INCLUDE_ROOT}/${m}/${header}" AND NOT IS_DIRECTORY "${QT_INCLUDE_ROOT}/${m}/${header}")
      string(REGEX REPLACE "^Qt" "" name "${m}")
      set(${out} "${name}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# "folder/*" rows become one row per sub-folder that has no row of its own.
set(expanded "")
foreach(row IN LISTS rules)
  string(REGEX REPLACE "[ \t]*\\|.*" "" f "${row}")
  if(NOT f MATCHES "/\\*$")
    list(APPEND expanded "${row}")
    continue()
  endif()
  string(REGEX REPLACE "/\\*$" "" parent "${f}")
  string(FIND "${row}" "|" bar)
  string(SUBSTRING "${row}" ${bar} -1 columns)
  file(GLOB children LIST_DIRECTORIES true RELATIVE "${ROOT}/${parent}" "${ROOT}/${parent}/*")
  foreach(child IN LISTS children)
    if(NOT IS_DIRECTORY "${ROOT}/${parent}/${child}")
      continue()
    endif()
    set(own FALSE)
    foreach(r IN LISTS rules)
      string(REGEX REPLACE "[ \t]*\\|.*" "" rf "${r}")
      if(rf STREQUAL "${parent}/${child}")
        set(own TRUE)
      endif()
    endforeach()
    if(NOT own)
      list(APPEND expanded "${parent}/${child} ${columns}")
    endif()
  endforeach()
endforeach()
set(rules "${expanded}")

set(violations "")
set(checked 0)
foreach(row IN LISTS rules)
  string(REPLACE "|" ";" cols "${row}")
  list(GET cols 0 folder)
  list(GET cols 1 project)
  list(GET cols 2 qt)
  list(GET cols 3 other)
  string(STRIP "${folder}" folder)
  split_words(project "${project}")
  split_words(qt "${qt}")
  split_words(other "${other}")
  list(APPEND project "${folder}/")
  set(refused "")
  foreach(p IN LISTS project)
    if(p MATCHES "^-(.+)$")
      list(APPEND refused "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  list(FILTER project EXCLUDE REGEX "^-")
  set(qt_refused_prefixes "")
  foreach(q IN LISTS qt)
    if(q MATCHES "^-(.+)\\*$")
      list(APPEND qt_refused_prefixes "${CMAKE_MATCH_1}")
    endif()
  endforeach()

  # Sub-folders with a row of their own are checked under that row.
  set(nested "")
  foreach(r IN LISTS rules)
    string(REGEX REPLACE "[ \t]*\\|.*" "" f "${r}")
    if(f MATCHES "^${folder}/")
      list(APPEND nested "${f}/")
    endif()
  endforeach()

  file(GLOB_RECURSE sources "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  foreach(src IN LISTS sources)
    file(RELATIVE_PATH rel "${ROOT}" "${src}")
    set(skip FALSE)
    foreach(n IN LISTS nested)
      string(FIND "${rel}" "${n}" at)
      if(at EQUAL 0)
        set(skip TRUE)
      endif()
    endforeach()
    if(skip)
      continue()
    endif()
    math(EXPR checked "${checked} + 1")
    file(STRINGS "${src}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "[<\"]([^>\"]+)([>\"])" _ "${line}")
      set(name "${CMAKE_MATCH_1}")
      set(ok FALSE)
      if(CMAKE_MATCH_2 STREQUAL "\"")
        # Our own header: one of the allowed prefixes, or a file beside the source.
        foreach(p IN LISTS project)
          string(FIND "${name}" "${p}" at)
          if(at EQUAL 0)
            set(ok TRUE)
          endif()
        endforeach()
        get_filename_component(dir "${src}" DIRECTORY)
        if(NOT name MATCHES "/" AND EXISTS "${dir}/${name}")
          set(ok TRUE)
        endif()
        foreach(r IN LISTS refused)
          string(FIND "${name}" "${r}" at)
          if(at EQUAL 0)
            set(ok FALSE)
          endif()
        endforeach()
      else()
        qt_module_of(module "${name}")
        # The header's own name, without its module folder, for the refused prefixes.
        string(REGEX REPLACE "^Qt[A-Za-z]+/" "" base "${name}")
        string(TOLOWER "${base}" base_lower)
        set(prefix_refused FALSE)
        foreach(r IN LISTS qt_refused_prefixes)
          string(TOLOWER "${r}" r_lower)
          string(FIND "${base}" "${r}" at)
          string(FIND "${base_lower}" "${r_lower}" at_lower)
          if(at EQUAL 0 OR at_lower EQUAL 0)
            set(prefix_refused TRUE)
          endif()
        endforeach()
        if(module AND ("-${name}" IN_LIST qt OR "-${base}" IN_LIST qt OR prefix_refused))
          # refused by name or by the start of its name
        elseif(module)
          if("*" IN_LIST qt)
            if(NOT "-${module}" IN_LIST qt)
              set(ok TRUE)
            endif()
          elseif(module IN_LIST qt)
            set(ok TRUE)
          endif()
        else()
          foreach(p IN LISTS other)
            if(p STREQUAL "std")
              if(name MATCHES "^[a-z_]+$")
                set(ok TRUE)
              endif()
            else()
              string(FIND "${name}" "${p}" at)
              if(at EQUAL 0)
                set(ok TRUE)
              endif()
            endif()
          endforeach()
        endif()
      endif()
      if(NOT ok AND "${rel} ${name}" IN_LIST pending)
        set(ok TRUE)
      endif()
      if(NOT ok)
        string(APPEND violations "  ${rel}: ${name} (not allowed in ${folder}/)\n")
      endif()
    endforeach()
  endforeach()
endforeach()

# Colours of the UI come from the theme's roles (ShellColors, light and dark): a literal colour anywhere else in
# app/ui would stay the same when the theme changes. Qt::transparent and QColor() are not colours of a theme.
set(colour_patterns
  "QColor\\([ \t]*(0x|[0-9])"
  "QColor[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*\\([ \t]*(0x|[0-9])"
  "QColor::fromRgba?\\([ \t]*(0x|[0-9])"
  "QColorConstants::"
  "Qt::(white|black|red|green|blue|cyan|magenta|yellow|gray|darkGray|lightGray|darkRed|darkGreen|darkBlue|darkCyan|darkMagenta|darkYellow)([^A-Za-z0-9_]|$)"
  "\"#[0-9a-fA-F][0-9a-fA-F][0-9a-fA-F]"
  "qRgba?\\("
  "QRgb [A-Za-z_]+ = 0x")
string(JOIN "|" colour_regex ${colour_patterns})
file(GLOB_RECURSE ui_sources "${ROOT}/app/ui/*.h" "${ROOT}/app/ui/*.cpp")
foreach(src IN LISTS ui_sources)
  file(RELATIVE_PATH rel "${ROOT}" "${src}")
  if(rel MATCHES "^app/ui/theme/")
    continue()
  endif()
  file(STRINGS "${src}" lines REGEX "${colour_regex}")
  foreach(line IN LISTS lines)
    # A line holding ";" reaches here in pieces: only the pieces with a colour count.
    if(line MATCHES "^[ \t]*//" OR NOT line MATCHES "${colour_regex}")
      continue()
    endif()
    string(STRIP "${line}" line)
    string(APPEND violations "  ${rel}: literal colour outside app/ui/theme/ (${line})\n")
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "Layer violations:\n${violations}")
endif()
message(STATUS "Layers: ${checked} sources checked, no violation")
