#ifndef VELMORAK_RENDER_FRAME_H
#define VELMORAK_RENDER_FRAME_H

// The bracket of every frame the game shows: the menu, the countdown, the
// match and the final sequence each draw between begin() and end().
//
// begin() loads the identity onto the model-view matrix, lets the camera
// look (measuring the frame interval first when asked), sets the colour to
// white and clears the colour and depth buffers; end() presents the frame.
// A frame of the world is drawn into the still scene's framebuffer and may
// start from its copy instead of the clear (the copy replaces every pixel
// and depth the clear would have set); end() copies it to the window first.
// This is the one place where buffers are swapped (Platform::swapBuffers,
// which in the browser also yields to it until the next animation frame).
class StillScene;

class Frame {
public:
    enum Interval {
        KEEP_INTERVAL,     // the frame interval is measured elsewhere, or not at all
        MEASURE_INTERVAL,  // Camera::update() before the camera looks
    };

    // With a still scene whose copy is good, the frame starts from that copy
    // instead of a clear (see StillScene::startFrame).
    static void begin(Interval interval, StillScene* still = nullptr);
    static void end();
};

#endif
