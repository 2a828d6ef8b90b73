# Installation as a distribution installs a game, in three components that
# become the three Debian packages (debian/*.install):
#
#   game   games/velmorak                  launcher: picks the data folder, starts the game
#          lib/games/velmorak/velmorak     the game binary itself
#          share/applications/org.velmorak.Velmorak.desktop
#          share/metainfo/org.velmorak.Velmorak.metainfo.xml
#          share/icons/hicolor/NxN/apps/velmorak.png
#          share/man/man6/velmorak.6.gz
#   data   share/games/velmorak/           mesh/, images/, data/ (data/WAR2.TTF a
#                                          link to the system's Cherry Bomb font)
#   tools  bin/rvinfo, bin/rvview, bin/rvconvert, share/man/man1/<tool>.1.gz
#
# and in each, share/doc/<package>/copyright and changelog.gz (from debian/;
# the Debian packages have dh install those instead).
#
# The game reads its assets relative to its working directory and takes no
# options, so the launcher is the one place that decides where the data lives.
# The launcher and the manual pages name installed paths, so they are written
# at install time from the prefix in force then (`cmake --install --prefix`),
# not from the one the build was configured with.
# Everything honours DESTDIR.

set(VELMORAK_INSTALL_GAMELIBDIR "lib/games/velmorak" CACHE STRING
  "Folder of the game binary, relative to the prefix")
set(VELMORAK_INSTALL_GAMEDATADIR "${CMAKE_INSTALL_DATADIR}/games/velmorak" CACHE STRING
  "Folder of the game's assets, relative to the prefix")
# games/, where Debian's games keep their programs (on every player's PATH).
set(VELMORAK_INSTALL_LAUNCHERDIR "games" CACHE STRING
  "Folder of the velmorak launcher, relative to the prefix")
option(VELMORAK_SYSTEM_FONT
  "Install data/WAR2.TTF as a link to the system's font rather than a copy" ON)

set(VELMORAK_DIST_DIR ${CMAKE_SOURCE_DIR}/dist)
set(VELMORAK_DEBIAN_DIR ${CMAKE_SOURCE_DIR}/debian)
set(VELMORAK_STAGE_DIR ${CMAKE_BINARY_DIR}/dist)
file(MAKE_DIRECTORY ${VELMORAK_STAGE_DIR})

# The package each component becomes, which also names its doc folder.
set(VELMORAK_PACKAGE_game velmorak)
set(VELMORAK_PACKAGE_data velmorak-data)
set(VELMORAK_PACKAGE_tools velmorak-tools)

# The game and the tools; targets that are not part of this build are left out.
set(VELMORAK_INSTALL_GAME OFF)
if(TARGET velmorak)
  set(VELMORAK_INSTALL_GAME ON)
  install(TARGETS velmorak RUNTIME DESTINATION ${VELMORAK_INSTALL_GAMELIBDIR} COMPONENT game)
endif()
set(VELMORAK_MAN_PAGES_game "")
if(VELMORAK_INSTALL_GAME)
  list(APPEND VELMORAK_MAN_PAGES_game velmorak.6)
endif()
set(VELMORAK_PROGRAMS_game ${VELMORAK_INSTALL_GAMELIBDIR}/velmorak)
set(VELMORAK_MAN_PAGES_tools "")
set(VELMORAK_PROGRAMS_tools "")
foreach(tool rvinfo rvview rvconvert)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
    list(APPEND VELMORAK_PROGRAMS_tools ${CMAKE_INSTALL_BINDIR}/${tool})
    if(EXISTS ${VELMORAK_DIST_DIR}/${tool}.1)
      list(APPEND VELMORAK_MAN_PAGES_tools ${tool}.1)
    endif()
  endif()
endforeach()
set(VELMORAK_MAN_PAGES_data "")
set(VELMORAK_PROGRAMS_data "")

# The generated assets: only the three folders the game reads, never whatever
# else a build leaves beside them. When the build generates them they are
# required: installing before they exist fails instead of shipping a game
# without data. The icons come from the same generator, from the game's art.
# With VELMORAK_SYSTEM_FONT the installed font is a link to the system's file
# that the build copied in (the build tree keeps its copy, so a build runs
# without installing anything), and its licence is the system's too.
set(VELMORAK_INSTALL_ASSETS OFF)
if(VELMORAK_ASSETS AND TARGET velmorak_assets)
  set(VELMORAK_INSTALL_ASSETS ON)
endif()

if(VELMORAK_INSTALL_ASSETS)
  install(DIRECTORY ${VELMORAK_ASSET_DIR}/mesh ${VELMORAK_ASSET_DIR}/images
    DESTINATION ${VELMORAK_INSTALL_GAMEDATADIR} COMPONENT data)
  if(NOT VELMORAK_SYSTEM_FONT)
    install(FILES ${VELMORAK_ASSET_DIR}/data/WAR2.TTF ${VELMORAK_ASSET_DIR}/data/WAR2.LICENSE
      DESTINATION ${VELMORAK_INSTALL_GAMEDATADIR}/data COMPONENT data)
  endif()
  install(DIRECTORY ${VELMORAK_ICON_DIR}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons COMPONENT game)
endif()

# Desktop integration, under the reverse-DNS id that AppStream asks for.
set(VELMORAK_APP_ID org.velmorak.Velmorak)
install(FILES ${VELMORAK_DIST_DIR}/${VELMORAK_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT game)
install(FILES ${VELMORAK_DIST_DIR}/${VELMORAK_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT game)

# Launcher, manual pages, font link, documents and stripping, run at install
# time once per component, after its files are in place.
find_program(VELMORAK_GZIP gzip REQUIRED)
find_program(VELMORAK_STRIP NAMES ${CMAKE_STRIP} strip)
configure_file(${CMAKE_CURRENT_LIST_DIR}/InstallGenerated.cmake.in
  ${VELMORAK_STAGE_DIR}/InstallGenerated.cmake @ONLY)
foreach(part game data tools)
  install(CODE "set(part ${part})
set(package ${VELMORAK_PACKAGE_${part}})
set(man_pages \"${VELMORAK_MAN_PAGES_${part}}\")
set(programs \"${VELMORAK_PROGRAMS_${part}}\")
include(\"${VELMORAK_STAGE_DIR}/InstallGenerated.cmake\")" COMPONENT ${part})
endforeach()
