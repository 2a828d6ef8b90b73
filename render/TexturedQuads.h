#ifndef VELMORAK_RENDER_TEXTUREDQUADS_H
#define VELMORAK_RENDER_TEXTUREDQUADS_H

#include <vector>

// A fixed list of textured quads without normals of their own (the space
// backdrop, a beam's sides), drawn from one array in one call. Lighting
// uses whatever normal is current; afterwards the current texture
// coordinates are the last corner's, as if the corners had been sent one by
// one.
class TexturedQuads {
public:
    struct Corner {
        float s, t;     // texture coordinates
        float x, y, z;  // position
    };

    explicit TexturedQuads(std::vector<Corner> corners);  // four corners per quad, in drawing order

    void draw() const;  // with the current texture, colour and transform

private:
    std::vector<Corner> _corners;
};

#endif
