#pragma once
// Reading the font configuration and its caches is the first thing any text on screen waits for. A
// FontConfigWarmUp made first thing in main does it on a thread of its own while the application
// connects to the display; the toolkit then finds it done.

#include <thread>

namespace platform {

class FontConfigWarmUp {
public:
    FontConfigWarmUp();
    ~FontConfigWarmUp(); // waits for the thread: never leave it running into exit

    FontConfigWarmUp(const FontConfigWarmUp &) = delete;
    FontConfigWarmUp &operator=(const FontConfigWarmUp &) = delete;

private:
    std::jthread m_thread;
};

} // namespace platform
