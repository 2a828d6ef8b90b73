# The Debian package, built with `cpack -G DEB` in the build folder:
# velmorak_<project version>_<arch>.deb, installing under /usr, with its
# shared-library dependencies worked out by dpkg-shlibdeps.

set(VELMORAK_PACKAGE_MAINTAINER "Velmorak maintainers <maintainers@velmorak.invalid>" CACHE STRING
  "Maintainer named in the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmorak)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Velmorak")
set(CPACK_PACKAGE_CONTACT "${VELMORAK_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D arcade chase: outrun three flying saucers for 30 seconds")
set(_velmorak_description
"Velmorak is a small 3D arcade chase game. You steer an animated character
across a round arena floating in space while three flying saucers, each
with its own way of hunting, try to beam him up with their tractor beams.
Survive 30 seconds to win.")
set(_velmorak_tools_text "")
if(TARGET rvinfo)
  string(APPEND _velmorak_tools_text
    "\n - rvinfo inspects .rvm meshes and .rva animations and reports their faults")
endif()
if(TARGET rvview)
  string(APPEND _velmorak_tools_text
    "\n - rvview shows animated, textured, skinned models from those files")
endif()
if(TARGET rvconvert)
  string(APPEND _velmorak_tools_text
    "\n - rvconvert brings models from glTF, FBX, COLLADA or OBJ into those formats")
endif()
if(_velmorak_tools_text)
  string(APPEND _velmorak_description "\n\nThe package also holds the game's model tools:${_velmorak_tools_text}\n")
endif()
set(CPACK_PACKAGE_DESCRIPTION "${_velmorak_description}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# `cpack --config CPackSourceConfig.cmake`: the sources without builds or git.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME velmorak-${PROJECT_VERSION})
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/_CPack_Packages/")

include(CPack)
