#ifndef VELMORAK_APP_SYSTEMCONFIG_H
#define VELMORAK_APP_SYSTEMCONFIG_H

// The screen size that the 2D overlays lay themselves out by: always
// 1024 x 768, whatever the window's real size.
class SystemConfig {
public:
    static SystemConfig* getInstance();

    int getWidth();
    int getHeight();

private:
    SystemConfig();
    ~SystemConfig();
    SystemConfig(const SystemConfig&) = delete;
    SystemConfig& operator=(const SystemConfig&) = delete;

    int _height;  // screen height, pixels
    int _width;   // screen width, pixels
};

#endif
