# VELMORAK_ASSET_FILES: the game's asset files, by their paths in the asset
# folder, read from their one list, app/AssetFiles.h (its lines
# `static constexpr char kName[] = "folder/file";`).
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../app/AssetFiles.h velmorak_asset_lines
  REGEX "^ *static constexpr char k[A-Za-z]+\\[\\] = \"[^\"]+\";")
set(VELMORAK_ASSET_FILES "")
foreach(line ${velmorak_asset_lines})
  string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" file "${line}")
  list(APPEND VELMORAK_ASSET_FILES ${file})
endforeach()
if(NOT VELMORAK_ASSET_FILES)
  message(FATAL_ERROR "app/AssetFiles.h: no asset file found in the list")
endif()
