#include "tray/greyed_icon_win32.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tray {
namespace {

BITMAPINFO TopDown32(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// The pixels of `bitmap` as 32-bit BGRA, top row first; empty when they cannot be read.
std::vector<std::uint32_t> PixelsOf(HDC dc, HBITMAP bitmap, int width, int height) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    BITMAPINFO info = TopDown32(width, height);
    if (bitmap == nullptr ||
        GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info,
                  DIB_RGB_COLORS) != height) {
        pixels.clear();
    }
    return pixels;
}

}  // namespace

HICON GreyedIcon(HICON icon, int width, int height) {
    if (icon == nullptr || width <= 0 || height <= 0) {
        return nullptr;
    }
    // Scaled to the tray's size first, so that the parts read below have that size.
    HICON sized = static_cast<HICON>(CopyImage(icon, IMAGE_ICON, width, height, 0));
    if (sized == nullptr) {
        return nullptr;
    }
    ICONINFO parts{};
    const bool have_parts = GetIconInfo(sized, &parts) != FALSE;
    DestroyIcon(sized);
    if (!have_parts) {
        return nullptr;
    }
    HDC dc = GetDC(nullptr);
    const std::vector<std::uint32_t> color = PixelsOf(dc, parts.hbmColor, width, height);
    // The mask is white where the icon is see-through; icons with an alpha channel may leave it
    // black everywhere and say it in their alpha instead.
    const std::vector<std::uint32_t> mask = PixelsOf(dc, parts.hbmMask, width, height);
    bool has_alpha = false;
    for (std::uint32_t c : color) {
        has_alpha = has_alpha || (c >> 24) != 0;
    }

    HICON greyed = nullptr;
    void* bits = nullptr;
    const BITMAPINFO info = TopDown32(width, height);
    HBITMAP canvas = color.empty() ? nullptr
                                   : CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (canvas != nullptr) {
        auto* out = static_cast<std::uint32_t*>(bits);
        for (std::size_t i = 0; i < color.size(); ++i) {
            const std::uint32_t c = color[i];
            std::uint32_t alpha = has_alpha ? c >> 24 : 255;
            if (!has_alpha && !mask.empty() && (mask[i] & 0xFFFFFF) != 0) {
                alpha = 0;
            }
            // Premultiplied colours come back to their own value before they are greyed.
            std::uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            if (has_alpha && alpha != 0) {
                r = std::min<std::uint32_t>(255, r * 255 / alpha);
                g = std::min<std::uint32_t>(255, g * 255 / alpha);
                b = std::min<std::uint32_t>(255, b * 255 / alpha);
            }
            // A lightened grey at about half opacity: plainly the same icon, plainly idle.
            const std::uint32_t grey = (r * 30 + g * 59 + b * 11) / 100 / 2 + 96;
            alpha = alpha * 5 / 8;
            const std::uint32_t p = grey * alpha / 255;
            out[i] = (alpha << 24) | (p << 16) | (p << 8) | p;
        }
        GdiFlush();
        HBITMAP shape = CreateBitmap(width, height, 1, 1, nullptr);
        if (shape != nullptr) {
            ICONINFO greyed_parts{};
            greyed_parts.fIcon = TRUE;
            greyed_parts.hbmColor = canvas;
            greyed_parts.hbmMask = shape;
            greyed = CreateIconIndirect(&greyed_parts);
            DeleteObject(shape);
        }
        DeleteObject(canvas);
    }
    ReleaseDC(nullptr, dc);
    if (parts.hbmColor != nullptr) {
        DeleteObject(parts.hbmColor);
    }
    if (parts.hbmMask != nullptr) {
        DeleteObject(parts.hbmMask);
    }
    return greyed;
}

}  // namespace tray
