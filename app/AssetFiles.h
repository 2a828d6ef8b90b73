#ifndef VELMORAK_APP_ASSETFILES_H
#define VELMORAK_APP_ASSETFILES_H

// The game's asset files by their paths in its asset folder, which is the
// game's working directory: the one list of them. The game opens them by
// these names; the asset generator's build rule makes exactly these files,
// the browser build packs them, and the packaging check looks for them
// installed. The build and the scripts read this header itself
// (cmake/AssetFiles.cmake, scripts/asset-files.sh): they take every line of
// the form
//     static constexpr char kName[] = "folder/file";
// so each file is one such line, in kAll as well. The launcher takes the
// character's files, the kDuke names in mesh/ (its mesh, then its clips),
// from a player's folder only all together.

class AssetFiles {
public:
    // The arena and its picture, the backdrop (game/World.cpp).
    static constexpr char kArenaMesh[] = "mesh/IceCreamWorld.rvm";
    static constexpr char kArenaPicture[] = "images/IceCreamWorld.png";  // named by the mesh
    static constexpr char kSpacePicture[] = "images/Space.png";
    // The player character, its picture and its four clips (game/Duke.cpp).
    static constexpr char kDukeMesh[] = "mesh/Duke.rvm";
    static constexpr char kDukePicture[] = "images/Duke.png";  // named by the mesh
    static constexpr char kDukeStill[] = "mesh/Duke_Still.rva";
    static constexpr char kDukeWalk[] = "mesh/Duke_Walk.rva";
    static constexpr char kDukeDance[] = "mesh/Duke_Dance.rva";
    static constexpr char kDukeCry[] = "mesh/Duke_Cry.rva";
    // A saucer, its picture and its beam (game/SpaceShip.cpp).
    static constexpr char kShipMesh[] = "mesh/SpaceShip.rvm";
    static constexpr char kShipPicture[] = "images/SpaceShip.png";  // named by the mesh
    static constexpr char kBeamPicture[] = "images/Beam.tga";
    // The menu's background (hud/MainMenu.cpp) and the overlays' font (hud/Hud.cpp).
    static constexpr char kMenuBackground[] = "images/MainMenuBackground.png";
    static constexpr char kFont[] = "data/WAR2.TTF";
    static constexpr char kFontLicence[] = "data/WAR2.LICENSE";  // beside the font; the game never reads it

    // Every file above, in that order.
    static constexpr const char* kAll[] = {
        kArenaMesh, kArenaPicture, kSpacePicture, kDukeMesh, kDukePicture, kDukeStill,
        kDukeWalk,  kDukeDance,    kDukeCry,      kShipMesh, kShipPicture, kBeamPicture,
        kMenuBackground, kFont,    kFontLicence};
};

#endif
