// Writes the benchmark's two photographs into a folder: photo.jpg, 12000 x 8400 (100 MP,
// TurboJPEG, quality 90) and photo.png, 8000 x 8000 (libpng, RGB, row by row). The picture is
// smooth gradients with fine noise, so both compress about as a real photograph does.

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {
// A photograph-like pixel: broad gradients plus small deterministic noise.
void Pixel(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height, unsigned char* rgb)
{
    std::uint32_t noise = x * 374761393u + y * 668265263u;
    noise = (noise ^ (noise >> 13)) * 1274126177u;
    const int n = int(noise >> 29) - 4;
    const int base[3] = {int(255 * x / width), int(255 * y / height), int(255 - 255 * (x + y) / (width + height))};
    for (int c = 0; c < 3; ++c)
        rgb[c] = (unsigned char)std::min(255, std::max(0, base[c] + n));
}

bool WriteJpeg(const std::string& path, int width, int height)
{
    std::vector<unsigned char> pixels(std::size_t(width) * std::size_t(height) * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            Pixel(x, y, width, height, &pixels[(std::size_t(y) * width + x) * 3]);
    tjhandle tj = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    const bool ok = tjCompress2(tj, pixels.data(), width, 0, height, TJPF_RGB, &jpeg, &size, TJSAMP_420, 90, 0) == 0;
    std::FILE* file = ok ? std::fopen(path.c_str(), "wb") : nullptr;
    const bool written = file && std::fwrite(jpeg, 1, size, file) == size && std::fclose(file) == 0;
    tjFree(jpeg);
    tjDestroy(tj);
    return written;
}

bool WritePng(const std::string& path, std::uint32_t width, std::uint32_t height)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, 3);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<unsigned char> row(std::size_t(width) * 3);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x)
            Pixel(x, y, width, height, &row[std::size_t(x) * 3]);
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    if (!WriteJpeg(folder + "/photo.jpg", 12000, 8400) || !WritePng(folder + "/photo.png", 8000, 8000)) {
        std::fprintf(stderr, "cannot write the benchmark photographs into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
