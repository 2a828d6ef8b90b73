# VELMORAK_ASSET_FILES: the game's asset files, by their paths in the asset
# folder, read from their one list, app/AssetFiles.h (its lines
# `static constexpr char kName[] = "folder/file";`).
# VELMORAK_CHARACTER_FILES: of those, the player character's mesh and then
# its clips (the kDuke names in mesh/), separated by spaces: the files the
# launcher takes from a player's folder only all together.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../app/AssetFiles.h velmorak_asset_lines
  REGEX "^ *static constexpr char k[A-Za-z]+\\[\\] = \"[^\"]+\";")
set(VELMORAK_ASSET_FILES "")
set(character_mesh "")
set(character_clips "")
foreach(line ${velmorak_asset_lines})
  string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" file "${line}")
  list(APPEND VELMORAK_ASSET_FILES ${file})
  if(line MATCHES " kDuke[A-Za-z]*\\[")
    if(file MATCHES "^mesh/[^ ]+[.]rvm$")
      list(APPEND character_mesh ${file})
    elseif(file MATCHES "^mesh/[^ ]+[.]rva$")
      list(APPEND character_clips ${file})
    endif()
  endif()
endforeach()
if(NOT VELMORAK_ASSET_FILES)
  message(FATAL_ERROR "app/AssetFiles.h: no asset file found in the list")
endif()
list(LENGTH character_mesh meshes)
if(NOT meshes EQUAL 1 OR NOT character_clips)
  message(FATAL_ERROR "app/AssetFiles.h: expected one character mesh (a kDuke name, mesh/*.rvm) and its "
    "clips (mesh/*.rva), found '${character_mesh}' and '${character_clips}'")
endif()
string(JOIN " " VELMORAK_CHARACTER_FILES ${character_mesh} ${character_clips})
