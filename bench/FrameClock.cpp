// A clock that advances by whole frames, preloaded into the game (or into
// any SDL 1.2 OpenGL program) so that every run plays the same frames
// however fast the machine draws them:
//   - SDL_GetTicks returns a virtual time that starts at 0 and moves on by
//     VELMORAK_FRAME_MS (default 16) milliseconds at each buffer swap;
//   - SDL_PollEvent first hands out the key presses of VELMORAK_FRAME_KEYS,
//     a list of frame:key (key one of return, up, down, escape, f1, or quit
//     for a window-close request), each in the frame named;
//   - SDL_GetKeyState shows the keys of VELMORAK_FRAME_HOLD, a list of
//     first-last:key (same names), held down from frame first to frame last;
//   - each frame listed in VELMORAK_FRAME_DUMP is written, just before its
//     swap, as a binary PPM (top row first) into VELMORAK_FRAME_DUMP_DIR;
//   - VELMORAK_FRAME_LOG names a file that gets one line per frame at exit:
//     the frame number and the real microseconds from the previous swap to
//     the end of this one, after a first line "# peak N kB" with the peak
//     resident memory.
// Frame 0 is the first frame swapped. Used by scripts/perf.sh, and linked
// into the golden-output test of the game (tests/app/FixedOutputTest.cpp).
#include <dlfcn.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_opengl.h>

namespace {

struct State {
    unsigned long frame = 0;
    double frameMs = 16.0;
    std::multimap<unsigned long, SDL_Event> keys;
    struct Hold {
        unsigned long first, last;
        SDLKey key;
    };
    std::vector<Hold> holds;
    std::vector<unsigned long> dumps;
    std::string dumpDir = ".";
    std::string logPath;
    std::vector<long> frameMicros;
    timespec last{};
    bool started = false;
};

bool keyNamed(const std::string& name, SDLKey& key) {
    static const struct {
        const char* name;
        SDLKey key;
    } kNames[] = {{"return", SDLK_RETURN}, {"up", SDLK_UP},       {"down", SDLK_DOWN},
                  {"left", SDLK_LEFT},     {"right", SDLK_RIGHT}, {"escape", SDLK_ESCAPE}, {"f1", SDLK_F1}};
    for (const auto& k : kNames) {
        if (name == k.name) {
            key = k.key;
            return true;
        }
    }
    std::fprintf(stderr, "frame clock: unknown key \"%s\"\n", name.c_str());
    return false;
}

// Calls f(first, last, name) for each "first[-last]:name" of a comma list.
template <typename F>
void forEachItem(const char* variable, F f) {
    const char* list = std::getenv(variable);
    std::string rest = list ? list : "";
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string item = rest.substr(0, comma);
        rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
        const std::size_t colon = item.find(':');
        if (colon == std::string::npos) continue;
        const unsigned long first = std::strtoul(item.c_str(), nullptr, 10);
        const std::size_t dash = item.find('-');
        const unsigned long last = dash < colon ? std::strtoul(item.c_str() + dash + 1, nullptr, 10) : first;
        f(first, last, item.substr(colon + 1));
    }
}

State& state() {
    static State* s = [] {
        State* st = new State();  // left to the end of the process: exit handlers still log
        if (const char* ms = std::getenv("VELMORAK_FRAME_MS")) st->frameMs = std::atof(ms);
        if (const char* dir = std::getenv("VELMORAK_FRAME_DUMP_DIR")) st->dumpDir = dir;
        if (const char* log = std::getenv("VELMORAK_FRAME_LOG")) st->logPath = log;
        if (const char* list = std::getenv("VELMORAK_FRAME_DUMP")) {
            for (const char* p = list; *p;) {
                char* end = nullptr;
                const unsigned long f = std::strtoul(p, &end, 10);
                if (end == p) break;
                st->dumps.push_back(f);
                p = *end == ',' ? end + 1 : end;
            }
        }
        forEachItem("VELMORAK_FRAME_KEYS", [&](unsigned long f, unsigned long, const std::string& name) {
            SDL_Event e;
            std::memset(&e, 0, sizeof e);
            if (name == "quit") {
                e.type = SDL_QUIT;
            } else {
                e.type = SDL_KEYDOWN;
                e.key.state = SDL_PRESSED;
                if (!keyNamed(name, e.key.keysym.sym)) return;
            }
            st->keys.emplace(f, e);
        });
        forEachItem("VELMORAK_FRAME_HOLD", [&](unsigned long first, unsigned long last, const std::string& name) {
            SDLKey key;
            if (keyNamed(name, key)) st->holds.push_back({first, last, key});
        });
        return st;
    }();
    return *s;
}

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void writeLog() {
    State& s = state();
    if (s.logPath.empty()) return;
    FILE* f = std::fopen(s.logPath.c_str(), "w");
    if (!f) return;
    // The peak resident memory first, as /proc tells it, then the frames.
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            if (std::strncmp(line, "VmHWM:", 6) == 0) std::fprintf(f, "# peak %ld kB\n", std::atol(line + 6));
        }
        std::fclose(status);
    }
    for (std::size_t i = 0; i < s.frameMicros.size(); ++i) std::fprintf(f, "%zu %ld\n", i, s.frameMicros[i]);
    std::fclose(f);
}

void dumpFrame(unsigned long frame) {
    using ReadPixels = void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
    using GetIntegerv = void (*)(GLenum, GLint*);
    using PixelStorei = void (*)(GLenum, GLint);
    static ReadPixels readPixels = reinterpret_cast<ReadPixels>(dlsym(RTLD_DEFAULT, "glReadPixels"));
    static GetIntegerv getIntegerv = reinterpret_cast<GetIntegerv>(dlsym(RTLD_DEFAULT, "glGetIntegerv"));
    static PixelStorei pixelStorei = reinterpret_cast<PixelStorei>(dlsym(RTLD_DEFAULT, "glPixelStorei"));
    SDL_Surface* screen = SDL_GetVideoSurface();
    if (!readPixels || !getIntegerv || !pixelStorei || !screen) return;
    const int w = screen->w, h = screen->h;
    std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3);
    GLint alignment = 4;
    getIntegerv(GL_PACK_ALIGNMENT, &alignment);
    pixelStorei(GL_PACK_ALIGNMENT, 1);
    readPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    pixelStorei(GL_PACK_ALIGNMENT, alignment);
    char name[64];
    std::snprintf(name, sizeof name, "/frame-%06lu.ppm", frame);
    FILE* f = std::fopen((state().dumpDir + name).c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    for (int y = h - 1; y >= 0; --y) std::fwrite(&rgb[static_cast<std::size_t>(y) * w * 3], 1, w * 3, f);
    std::fclose(f);
}

}  // namespace

extern "C" {

Uint32 SDL_GetTicks(void) {
    State& s = state();
    return static_cast<Uint32>(static_cast<double>(s.frame) * s.frameMs);
}

int SDL_PollEvent(SDL_Event* event) {
    static auto realPoll = real<int (*)(SDL_Event*)>("SDL_PollEvent");
    static auto realPush = real<int (*)(SDL_Event*)>("SDL_PushEvent");
    State& s = state();
    auto due = s.keys.begin();
    while (due != s.keys.end() && due->first <= s.frame) {
        realPush(&due->second);
        due = s.keys.erase(due);
    }
    return realPoll(event);
}

Uint8* SDL_GetKeyState(int* numkeys) {
    static auto realKeys = real<Uint8* (*)(int*)>("SDL_GetKeyState");
    static Uint8 keys[SDLK_LAST];
    const Uint8* sdl = realKeys(numkeys);
    State& s = state();
    if (s.holds.empty()) return const_cast<Uint8*>(sdl);
    std::memcpy(keys, sdl, sizeof keys);
    for (const State::Hold& h : s.holds) {
        if (s.frame >= h.first && s.frame <= h.last) keys[h.key] = 1;
    }
    return keys;
}

void SDL_GL_SwapBuffers(void) {
    static auto realSwap = real<void (*)(void)>("SDL_GL_SwapBuffers");
    State& s = state();
    if (!s.started) {
        s.started = true;
        std::atexit(writeLog);
        clock_gettime(CLOCK_MONOTONIC, &s.last);
    }
    for (unsigned long f : s.dumps) {
        if (f == s.frame) dumpFrame(f);
    }
    realSwap();
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    s.frameMicros.push_back((now.tv_sec - s.last.tv_sec) * 1000000L + (now.tv_nsec - s.last.tv_nsec) / 1000);
    s.last = now;
    ++s.frame;
}

}  // extern "C"
