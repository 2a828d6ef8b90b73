/*
 * A single instance, built on the first getInstance() call, answers every caller with the same
 * size.
 */
#include "app/SystemConfig.h"

SystemConfig* SystemConfig::getInstance() {
    static SystemConfig instance;
    return &instance;
}

SystemConfig::SystemConfig() : _height(768), _width(1024) {}

SystemConfig::~SystemConfig() {}

int SystemConfig::getWidth() { return _width; }

int SystemConfig::getHeight() { return _height; }
