# The Debian packages, built with `cpack -G DEB` in the build folder (or all
# at once, with Debian's build flags, by scripts/package.sh), one per install
# component, installing under /usr:
#
#   velmorak_<version>_<arch>.deb        the game (game component); depends on
#                                        its data and on the libraries that
#                                        dpkg-shlibdeps finds
#   velmorak-data_<version>_all.deb      its meshes, pictures and font link
#                                        (data); depends on fonts-cherrybomb
#   velmorak-tools_<version>_<arch>.deb  the model tools (tools), with assimp
#
# so that installing the game does not pull in the tools' libraries.

set(VELMORAK_PACKAGE_MAINTAINER "Velmorak maintainers <maintainers@velmorak.invalid>" CACHE STRING
  "Maintainer named in the Debian packages")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmorak)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Velmorak")
set(CPACK_PACKAGE_CONTACT "${VELMORAK_PACKAGE_MAINTAINER}")
# The Debian generator installs under /usr of itself; the source package keeps
# the tree at its top.
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game data tools)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

# Each description: the summary, then the long text (a blank line starts a
# paragraph; an indented line is shown as it is).
set(_velmorak_game_text
"Velmorak is a small 3D arcade chase game. You steer an animated character
across a round arena floating in space while three flying saucers, each
with its own way of hunting, try to beam him up with their tractor beams.
Survive 30 seconds to win.")

set(CPACK_DEBIAN_GAME_PACKAGE_NAME ${VELMORAK_PACKAGE_game})
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
set(CPACK_DEBIAN_GAME_PACKAGE_SHLIBDEPS ON)
# The launcher reads the names in a player's meshes with awk, which is not
# essential in Debian (od, setsid and the shell are).
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "${VELMORAK_PACKAGE_data} (= ${PROJECT_VERSION}), mawk | awk")
set(CPACK_DEBIAN_GAME_DESCRIPTION
"3D arcade chase: outrun three flying saucers for 30 seconds
${_velmorak_game_text}

A player's own meshes and pictures in ~/.local/share/velmorak/ stand in for
the game's. The model tools that make and show characters for the game are
in the package ${VELMORAK_PACKAGE_tools}.")

set(CPACK_DEBIAN_DATA_PACKAGE_NAME ${VELMORAK_PACKAGE_data})
set(CPACK_DEBIAN_DATA_PACKAGE_SECTION games)
set(CPACK_DEBIAN_DATA_PACKAGE_ARCHITECTURE all)
if(VELMORAK_SYSTEM_FONT)
  set(CPACK_DEBIAN_DATA_PACKAGE_DEPENDS fonts-cherrybomb)
endif()
set(CPACK_DEBIAN_DATA_DESCRIPTION
"data for the 3D arcade chase game Velmorak
${_velmorak_game_text}

This package holds the game's meshes, animations and pictures.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME ${VELMORAK_PACKAGE_tools})
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_TOOLS_DESCRIPTION
"model tools of the game Velmorak: inspect, view and convert characters
The game Velmorak draws skinned, animated characters from its own mesh
(.rvm) and animation (.rva) files. This package holds its tools for them:
  - rvinfo inspects .rvm meshes and .rva animations and reports their faults;
  - rvview shows animated, textured, skinned models from those files;
  - rvconvert brings models from glTF, FBX, COLLADA or OBJ into those formats.
Each has a manual page.")

# `cpack --config CPackSourceConfig.cmake`: the sources without builds or git,
# as velmorak-<version>/ in a tarball.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME velmorak-${PROJECT_VERSION})
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/\\\\.git$" "/build[^/]*/" "/_CPack_Packages/" "\\\\.deb$")

include(CPack)
