/*
 * Decodes a PNG into a tightly packed array of RGB bytes and answers colour questions about it. A
 * failed load leaves the size at zero, so valid() is false and pixel() finds every point out of
 * bounds. Region checks build on each other: looksLike() compares the result of average(), which
 * reads through pixel().
 */
#include "Screenshot.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

Screenshot Screenshot::load(const std::filesystem::path& png) {
    Screenshot shot;
    shot.path_ = png;
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(png.c_str(), &error);
    if (!pixbuf) {
        if (error) g_error_free(error);
        return shot;
    }
    shot.width_ = gdk_pixbuf_get_width(pixbuf);
    shot.height_ = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    // Rows may end in padding and pixels may carry an alpha byte, so the copy steps by stride and
    // channels and keeps the first three bytes.
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    shot.rgb_.resize(static_cast<size_t>(shot.width_) * static_cast<size_t>(shot.height_) * 3);
    for (int y = 0; y < shot.height_; ++y) {
        for (int x = 0; x < shot.width_; ++x) {
            const guchar* p = pixels + y * stride + x * channels;
            uint8_t* q =
                &shot.rgb_[(static_cast<size_t>(y) * static_cast<size_t>(shot.width_) + static_cast<size_t>(x)) * 3];
            q[0] = p[0];
            q[1] = p[1];
            q[2] = p[2];
        }
    }
    g_object_unref(pixbuf);
    return shot;
}

Rgb Screenshot::pixel(int x, int y) const {
    // Points outside the image read as black.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    const uint8_t* q = &rgb_[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 3];
    return {q[0], q[1], q[2]};
}

Rgb Screenshot::average(int x, int y, int w, int h) const {
    long long r = 0, g = 0, b = 0, n = 0;
    for (int j = y; j < y + h && j < height_; ++j) {
        for (int i = x; i < x + w && i < width_; ++i) {
            Rgb p = pixel(i, j);
            r += p.r;
            g += p.g;
            b += p.b;
            ++n;
        }
    }
    // A rectangle wholly past the right or bottom edge covers no pixels; this avoids dividing by
    // zero.
    if (n == 0) return {};
    return {static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)};
}

bool Screenshot::looksLike(int x, int y, int w, int h, Rgb colour, int tolerance) const {
    Rgb a = average(x, y, w, h);
    // Inclusive both ways: with tolerance 25, a wanted 32 accepts 7 to 57.
    auto near = [tolerance](int p, int q) { return p - q <= tolerance && q - p <= tolerance; };
    return near(a.r, colour.r) && near(a.g, colour.g) && near(a.b, colour.b);
}
