#ifndef VELMORAK_RENDER_FIXEDGLSTATE_H
#define VELMORAK_RENDER_FIXEDGLSTATE_H

// The OpenGL state every picture of the game's models is drawn in, set once
// after the window opens, by the game and by rvview alike: depth test, 2D
// textures, back faces culled, normals normalised, smooth shading, and one
// white light at its default place (towards the viewer: ambient 0.5,
// diffuse 1) lighting a material that follows the current colour. Ends
// with the model-view matrix current. Each program adds its own clear
// colour, colour and projection.
class FixedGlState {
public:
    static void apply();
};

#endif
