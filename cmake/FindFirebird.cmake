# Finds the Firebird client library (libfbclient) and its headers.
# Defines the imported target Firebird::fbclient. fb_config is asked first, then pkg-config, then the
# usual folders.
find_program(FIREBIRD_FB_CONFIG fb_config)
set(_fb_hint_libs "")
set(_fb_hint_includes "")
if(FIREBIRD_FB_CONFIG)
  execute_process(COMMAND ${FIREBIRD_FB_CONFIG} --cflags OUTPUT_VARIABLE _fb_cflags
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  execute_process(COMMAND ${FIREBIRD_FB_CONFIG} --libs OUTPUT_VARIABLE _fb_libs
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  string(REGEX MATCHALL "-I[^ ]+" _fb_incs "${_fb_cflags}")
  foreach(_i IN LISTS _fb_incs)
    string(SUBSTRING "${_i}" 2 -1 _i)
    list(APPEND _fb_hint_includes "${_i}")
  endforeach()
  string(REGEX MATCHALL "-L[^ ]+" _fb_ldirs "${_fb_libs}")
  foreach(_l IN LISTS _fb_ldirs)
    string(SUBSTRING "${_l}" 2 -1 _l)
    list(APPEND _fb_hint_libs "${_l}")
  endforeach()
endif()
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(PC_FBCLIENT QUIET fbclient)
  list(APPEND _fb_hint_includes ${PC_FBCLIENT_INCLUDE_DIRS})
  list(APPEND _fb_hint_libs ${PC_FBCLIENT_LIBRARY_DIRS})
endif()

find_path(Firebird_INCLUDE_DIR NAMES firebird/Interface.h HINTS ${_fb_hint_includes})
find_library(Firebird_LIBRARY NAMES fbclient HINTS ${_fb_hint_libs})

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Firebird REQUIRED_VARS Firebird_LIBRARY Firebird_INCLUDE_DIR)

if(Firebird_FOUND AND NOT TARGET Firebird::fbclient)
  add_library(Firebird::fbclient UNKNOWN IMPORTED)
  set_target_properties(Firebird::fbclient PROPERTIES
    IMPORTED_LOCATION "${Firebird_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${Firebird_INCLUDE_DIR}")
endif()
mark_as_advanced(Firebird_INCLUDE_DIR Firebird_LIBRARY FIREBIRD_FB_CONFIG)
