# Finds Squirrel 3.1 (compiler, VM and standard library) and defines Squirrel::Squirrel.
# A standalone installation (or SQUIRREL_ROOT) wins; otherwise the complete copy that an
# IDE library package carries is used, so the source never needs to know which it got.
find_path(Squirrel_INCLUDE_DIR squirrel.h
  HINTS ${SQUIRREL_ROOT} ENV SQUIRREL_ROOT
  PATH_SUFFIXES include squirrel squirrel3 NO_CMAKE_SYSTEM_PATH)
find_library(Squirrel_LIBRARY NAMES squirrel squirrel3
  HINTS ${SQUIRREL_ROOT} ENV SQUIRREL_ROOT PATH_SUFFIXES lib)
find_library(Squirrel_STDLIB_LIBRARY NAMES sqstdlib sqstdlib3
  HINTS ${SQUIRREL_ROOT} ENV SQUIRREL_ROOT PATH_SUFFIXES lib)
if(NOT Squirrel_INCLUDE_DIR OR NOT Squirrel_LIBRARY OR NOT Squirrel_STDLIB_LIBRARY)
  unset(Squirrel_INCLUDE_DIR CACHE)
  unset(Squirrel_LIBRARY CACHE)
  unset(Squirrel_STDLIB_LIBRARY CACHE)
  find_path(Squirrel_INCLUDE_DIR squirrel.h PATHS /usr/include/codeblocks/scripting/include NO_DEFAULT_PATH)
  find_library(Squirrel_LIBRARY NAMES codeblocks PATHS /usr/lib /usr/lib/x86_64-linux-gnu NO_DEFAULT_PATH)
  set(Squirrel_STDLIB_LIBRARY "")
endif()
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Squirrel REQUIRED_VARS Squirrel_INCLUDE_DIR Squirrel_LIBRARY)
if(Squirrel_FOUND AND NOT TARGET Squirrel::Squirrel)
  add_library(Squirrel::Squirrel INTERFACE IMPORTED)
  set_target_properties(Squirrel::Squirrel PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${Squirrel_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES "${Squirrel_LIBRARY};${Squirrel_STDLIB_LIBRARY}")
endif()
