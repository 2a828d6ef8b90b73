#ifndef VELMORAK_RENDER_FRAME_H
#define VELMORAK_RENDER_FRAME_H

// The bracket of every frame the game shows: the menu, the countdown, the
// match and the final sequence each draw between begin() and end().
//
// begin() clears the colour and depth buffers, loads the identity onto the
// model-view matrix, lets the camera look (measuring the frame interval
// first when asked) and sets the colour to white; end() presents the frame.
// This is the one place where buffers are swapped.
class Frame {
public:
    enum Interval {
        KEEP_INTERVAL,     // the frame interval is measured elsewhere, or not at all
        MEASURE_INTERVAL,  // Camera::update() before the camera looks
    };

    static void begin(Interval interval);
    static void end();
};

#endif
