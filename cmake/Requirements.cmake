# What a part of the build needs from the system, checked where that part is
# configured. A missing package stops the configuration with one line naming
# the Debian package to install, so that no test suite or tool is left out of
# a build without a word.

# velmorak_require_package(NAME DEBIAN_PACKAGE [find_package arguments...])
macro(velmorak_require_package name package)
  find_package(${name} ${ARGN})
  if(NOT ${name}_FOUND)
    message(FATAL_ERROR "${name} not found: install ${package} (scripts/setup.sh does)")
  endif()
endmacro()

# velmorak_require_module(PREFIX PKG_CONFIG_MODULE DEBIAN_PACKAGE): a
# pkg-config module, as the imported target PkgConfig::PREFIX.
macro(velmorak_require_module prefix module package)
  pkg_check_modules(${prefix} QUIET IMPORTED_TARGET ${module})
  if(NOT ${prefix}_FOUND)
    message(FATAL_ERROR "pkg-config module ${module} not found: install ${package} (scripts/setup.sh does)")
  endif()
endmacro()

# velmorak_require_program(VARIABLE PROGRAM DEBIAN_PACKAGE): the program's
# full path in VARIABLE.
macro(velmorak_require_program variable program package)
  find_program(${variable} ${program})
  if(NOT ${variable})
    message(FATAL_ERROR "${program} not found: install ${package} (scripts/setup.sh does)")
  endif()
endmacro()
