#include "hud/Hud.h"

#include <iostream>
#include <map>

#include "app/Platform.h"

Hud::Hud() {}

Hud::~Hud() {}

void Hud::draw() {}

void Hud::start2DMode() {
    Platform::pushEnableBits();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, 1024, 0, 768, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void Hud::end2DMode() {
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    Platform::popEnableBits();
}

int Hud::powerOfTwo(int input) {
    int value = 1;
    while (value < input) value <<= 1;
    return value;
}

GLuint Hud::GLLoadTexture(SDL_Surface* surface, GLfloat* texcoord) {
    const int w = powerOfTwo(surface->w);
    const int h = powerOfTwo(surface->h);
    texcoord[0] = 0.0f;
    texcoord[1] = 0.0f;
    texcoord[2] = static_cast<GLfloat>(surface->w) / static_cast<GLfloat>(w);
    texcoord[3] = static_cast<GLfloat>(surface->h) / static_cast<GLfloat>(h);

    // R, G, B, A bytes in memory on a little-endian machine: what
    // glTexImage2D reads as GL_RGBA / GL_UNSIGNED_BYTE.
    SDL_Surface* image = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0x000000FF, 0x0000FF00,
                                              0x00FF0000, 0xFF000000);
    if (image == nullptr) return 0;

    // Blitting with SDL_SRCALPHA on would blend the text onto the work
    // surface; switched off, the blit copies the alpha channel itself.
    const Uint32 savedFlags = surface->flags & (SDL_SRCALPHA | SDL_RLEACCELOK);
    const Uint8 savedAlpha = Platform::surfaceAlpha(surface);
    if ((savedFlags & SDL_SRCALPHA) == SDL_SRCALPHA) SDL_SetAlpha(surface, 0, 0);

    SDL_Rect area;
    area.x = 0;
    area.y = 0;
    area.w = static_cast<Uint16>(surface->w);
    area.h = static_cast<Uint16>(surface->h);
    SDL_BlitSurface(surface, &area, image, &area);

    if ((savedFlags & SDL_SRCALPHA) == SDL_SRCALPHA) SDL_SetAlpha(surface, savedFlags, savedAlpha);

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    // A surface that must be locked has its pixels in memory only while it is.
    const bool mustLock = SDL_MUSTLOCK(image);
    if (mustLock) Platform::lockSurface(image);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, image->pixels);
    if (mustLock) Platform::unlockSurface(image);
    SDL_FreeSurface(image);
    return texture;
}

void Hud::drawLabel(double left, double bottom, int w, int h, const GLfloat* c) {
    const GLfloat l = static_cast<GLfloat>(left);
    const GLfloat b = static_cast<GLfloat>(bottom);
    const GLfloat r = static_cast<GLfloat>(left + w);
    const GLfloat t = static_cast<GLfloat>(bottom + h);
    glBegin(GL_TRIANGLE_STRIP);
    glTexCoord2f(c[0], c[1]);
    glVertex3f(l, t, 0.0f);
    glTexCoord2f(c[2], c[1]);
    glVertex3f(r, t, 0.0f);
    glTexCoord2f(c[0], c[3]);
    glVertex3f(l, b, 0.0f);
    glTexCoord2f(c[2], c[3]);
    glVertex3f(r, b, 0.0f);
    glEnd();
}

namespace {

// The fonts opened so far, by size; closed at exit, after the overlays that
// use them (which were made after the first font opened) are gone.
class FontCache {
public:
    ~FontCache() {
        for (const auto& entry : _fonts) TTF_CloseFont(entry.second);
    }
    std::map<int, TTF_Font*> _fonts;
};

}  // namespace

TTF_Font* Hud::font(int points) {
    static FontCache cache;
    const auto found = cache._fonts.find(points);
    if (found != cache._fonts.end()) return found->second;
    TTF_Font* opened = TTF_OpenFont("data/WAR2.TTF", points);
    if (opened == nullptr) {
        // The wording of this message is part of the game's fixed output.
        std::cerr << "Error loading font\n";
        return nullptr;
    }
    cache._fonts[points] = opened;
    return opened;
}

bool Hud::makeLabel(TTF_Font* font, const std::string& text, int* w, int* h, GLfloat* coordinates,
                    GLuint* texture) {
    const SDL_Color green = {0, 255, 0, 0};
    SDL_Surface* surface = font != nullptr ? TTF_RenderText_Blended(font, text.c_str(), green) : nullptr;
    if (surface == nullptr) {
        // The wording of this message is part of the game's fixed output.
        std::cerr << "Bad surface\n";
        return false;
    }
    *w = surface->w;
    *h = surface->h;
    *texture = GLLoadTexture(surface, coordinates);
    SDL_FreeSurface(surface);
    return true;
}

void Hud::drawOverlayLabel(GLuint texture, double left, double bottom, int w, int h, const GLfloat* c) {
    Platform::colour(1.0f, 1.0f, 1.0f);
    start2DMode();
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindTexture(GL_TEXTURE_2D, texture);
    drawLabel(left, bottom, w, h, c);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    end2DMode();
}
