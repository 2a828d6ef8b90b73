# Installation as a distribution installs a game:
#
#   bin/velmorak                       launcher: enters the data folder, starts the game
#   lib/games/velmorak/velmorak        the game binary itself
#   bin/rvinfo, bin/rvview, ...        the model tools
#   share/games/velmorak/              mesh/, images/, data/ (the font and its licence)
#   share/applications/org.velmorak.Velmorak.desktop
#   share/metainfo/org.velmorak.Velmorak.metainfo.xml
#   share/icons/hicolor/NxN/apps/velmorak.png
#   share/man/man6/velmorak.6.gz, share/man/man1/<tool>.1.gz
#
# The game reads its assets relative to its working directory and takes no
# options, so the launcher is the one place that decides where the data lives.
# The launcher and the manual pages name installed paths, so they are written
# at install time from the prefix in force then (`cmake --install --prefix`,
# or /usr under CPack), not from the one the build was configured with.
# Everything honours DESTDIR.

set(VELMORAK_INSTALL_GAMELIBDIR "lib/games/velmorak" CACHE STRING
  "Folder of the game binary, relative to the prefix")
set(VELMORAK_INSTALL_GAMEDATADIR "${CMAKE_INSTALL_DATADIR}/games/velmorak" CACHE STRING
  "Folder of the game's assets, relative to the prefix")
# bin/ rather than games/: the launcher must be on every user's PATH, root's too.
set(VELMORAK_INSTALL_GAMEBINDIR "${CMAKE_INSTALL_BINDIR}" CACHE STRING
  "Folder of the velmorak launcher, relative to the prefix")

set(VELMORAK_DIST_DIR ${CMAKE_SOURCE_DIR}/dist)
set(VELMORAK_STAGE_DIR ${CMAKE_BINARY_DIR}/dist)
file(MAKE_DIRECTORY ${VELMORAK_STAGE_DIR})

# The game and the tools; targets that are not part of this build are left out.
set(VELMORAK_INSTALL_GAME OFF)
if(TARGET velmorak)
  set(VELMORAK_INSTALL_GAME ON)
  install(TARGETS velmorak RUNTIME DESTINATION ${VELMORAK_INSTALL_GAMELIBDIR})
endif()
set(VELMORAK_MAN_PAGES "")
if(VELMORAK_INSTALL_GAME)
  list(APPEND VELMORAK_MAN_PAGES velmorak.6)
endif()
foreach(tool rvinfo rvview rvconvert)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    if(EXISTS ${VELMORAK_DIST_DIR}/${tool}.1)
      list(APPEND VELMORAK_MAN_PAGES ${tool}.1)
    endif()
  endif()
endforeach()

# The generated assets: only the three folders the game reads, never whatever
# else a build leaves beside them. When the build generates them they are
# required: installing before they exist fails instead of shipping a game
# without data. The icons come from the same generator, from the game's art.
set(VELMORAK_INSTALL_ASSETS OFF)
if(VELMORAK_ASSETS AND TARGET velmorak_assets)
  set(VELMORAK_INSTALL_ASSETS ON)
endif()

# Launcher, manual pages and the asset check, run at install time.
find_program(VELMORAK_GZIP gzip REQUIRED)
configure_file(${CMAKE_CURRENT_LIST_DIR}/InstallGenerated.cmake.in
  ${VELMORAK_STAGE_DIR}/InstallGenerated.cmake @ONLY)
install(SCRIPT ${VELMORAK_STAGE_DIR}/InstallGenerated.cmake)

if(VELMORAK_INSTALL_ASSETS)
  install(DIRECTORY ${VELMORAK_ASSET_DIR}/mesh ${VELMORAK_ASSET_DIR}/images ${VELMORAK_ASSET_DIR}/data
    DESTINATION ${VELMORAK_INSTALL_GAMEDATADIR})
  install(DIRECTORY ${VELMORAK_ICON_DIR}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
endif()

# Desktop integration, under the reverse-DNS id that AppStream asks for.
set(VELMORAK_APP_ID org.velmorak.Velmorak)
install(FILES ${VELMORAK_DIST_DIR}/${VELMORAK_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VELMORAK_DIST_DIR}/${VELMORAK_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
