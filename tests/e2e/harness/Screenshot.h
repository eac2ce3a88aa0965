#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// The pixels of a saved screenshot.
class Screenshot {
public:
    Screenshot() = default;
    static Screenshot load(const std::filesystem::path& png);

    bool valid() const { return width_ > 0; }
    int width() const { return width_; }
    int height() const { return height_; }
    const std::filesystem::path& path() const { return path_; }

    Rgb pixel(int x, int y) const;
    // The mean colour of a rectangle.
    Rgb average(int x, int y, int w, int h) const;
    // Whether the mean colour of the rectangle is within `tolerance` of the colour on each channel.
    bool looksLike(int x, int y, int w, int h, Rgb colour, int tolerance = 40) const;

private:
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> rgb_;
    std::filesystem::path path_;
};
