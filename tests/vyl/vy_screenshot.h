// Pictures of windows as PNG files in the build folder. A window of this process is read from
// its own drawing surface, so that another program's window over it on the shared display does
// not show; a window of another process can only be read from the screen, and is raised first.
// Any thread may take one.
#pragma once

#include "vyl/vy_bmp_image.h"
#include "vyl/vy_device_context.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace VyScreenshot {

inline uint32_t Crc(const std::vector<uint8_t>& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

inline void PutBigEndian(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

inline void PutChunk(std::vector<uint8_t>& file, const char* type, const std::vector<uint8_t>& data)
{
    PutBigEndian(file, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> chunk(type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    file.insert(file.end(), chunk.begin(), chunk.end());
    PutBigEndian(file, Crc(chunk));
}

// RGB rows as a PNG with stored (uncompressed) deflate blocks: small code, any viewer reads it.
inline std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& rgb)
{
    std::vector<uint8_t> raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), rgb.begin() + y * width * 3, rgb.begin() + (y + 1) * width * 3);
    }
    std::vector<uint8_t> zlib{0x78, 0x01};
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    for (size_t offset = 0; offset < raw.size() || offset == 0; offset += 65535) {
        size_t length = std::min<size_t>(65535, raw.size() - offset);
        zlib.push_back(offset + length >= raw.size() ? 1 : 0);
        zlib.push_back(static_cast<uint8_t>(length));
        zlib.push_back(static_cast<uint8_t>(length >> 8));
        zlib.push_back(static_cast<uint8_t>(~length));
        zlib.push_back(static_cast<uint8_t>(~length >> 8));
        zlib.insert(zlib.end(), raw.begin() + offset, raw.begin() + offset + length);
        if (raw.empty()) {
            break;
        }
    }
    PutBigEndian(zlib, (b << 16) | a);
    std::vector<uint8_t> file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBigEndian(header, static_cast<uint32_t>(width));
    PutBigEndian(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});
    PutChunk(file, "IHDR", header);
    PutChunk(file, "IDAT", zlib);
    PutChunk(file, "IEND", {});
    return file;
}

// The window's place on the screen written as a PNG file; the file's size, or 0 on failure.
inline size_t SaveWindow(HWND window, const std::string& path)
{
    RECT place{};
    if (!::GetWindowRect(window, &place)) {
        return 0;
    }
    const int width = place.right - place.left;
    const int height = place.bottom - place.top;
    VyDeviceContext memory = VyDeviceContext::CreateCompatible();
    VyBmpImage bitmap = VyBmpImage::CreateDibSection(width, -height, "vy_screenshot", 1);
    HGDIOBJ previous = memory.SelectObject(bitmap.GetHandle());
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    BOOL copied = FALSE;
    if (process == ::GetCurrentProcessId()) {
        HDC own = ::GetWindowDC(window);
        copied = ::BitBlt(memory.GetHandle(), 0, 0, width, height, own, 0, 0, SRCCOPY);
        ::ReleaseDC(window, own);
    } else {
        ::SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        ::UpdateWindow(window);
        HDC screen = ::GetDC(nullptr);
        copied = ::BitBlt(memory.GetHandle(), 0, 0, width, height, screen, place.left, place.top, SRCCOPY);
        ::ReleaseDC(nullptr, screen);
    }
    std::vector<uint8_t> rgb;
    rgb.reserve(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            COLORREF colour = ::GetPixel(memory.GetHandle(), x, y);
            rgb.push_back(GetRValue(colour));
            rgb.push_back(GetGValue(colour));
            rgb.push_back(GetBValue(colour));
        }
    }
    memory.SelectObject(previous);
    if (!copied) {
        return 0;
    }
    std::vector<uint8_t> png = EncodePng(width, height, rgb);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return 0;
    }
    const size_t written = std::fwrite(png.data(), 1, png.size(), file);
    return std::fclose(file) == 0 && written == png.size() ? png.size() : 0;
}

} // namespace VyScreenshot
