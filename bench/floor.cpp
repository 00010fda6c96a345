// SPDX-License-Identifier: GPL-2.0-or-later
// The decode-only floors bench/run.sh measures the steps against, each over the files named:
//   jpeg FILE...   TurboJPEG decode at the DCT scale a 200 x 200 thumbnail is decoded at
//   web FILE...    TurboJPEG decode at the DCT scale a 2048 x 2048 web copy is decoded at, and
//                  an encode of that decode at quality 85
//   png FILE...    libpng decode of every row to 8-bit BGR
//   heif FILE...   libheif decode of the primary picture to 8-bit RGB, its turn applied (HEIC, AVIF)
//   webp FILE...   libwebp decode to 8-bit BGR
//   head FILE...   reading the first 64 KiB of each file (where the EXIF block lives)
//   scan FOLDER    readdir and stat of every entry
//   site FOLDER    scan of the folder and readdir of its thumbs/: the least a site's scan does

#include <dirent.h>
#include <fcntl.h>
#include <libheif/heif.h>
#include <png.h>
#include <sys/stat.h>
#include <turbojpeg.h>
#include <unistd.h>
#include <webp/decode.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
std::vector<unsigned char> ReadAll(const char* path)
{
    std::vector<unsigned char> bytes;
    if (std::FILE* file = std::fopen(path, "rb")) {
        std::fseek(file, 0, SEEK_END);
        bytes.resize(std::size_t(std::max(0L, std::ftell(file))));
        std::fseek(file, 0, SEEK_SET);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
        std::fclose(file);
    }
    return bytes;
}

// The output's side for a side of the photo, fitted into the box without enlarging.
int Fitted(int side, double ratio)
{
    return std::max(1, int(side * ratio));
}

// The smallest DCT scale giving at least one decoded pixel per output pixel in a box x box
// square, as the thumbnail step picks it.
tjscalingfactor ScaleFor(int width, int height, double box)
{
    const double ratio = std::min({box / width, box / height, 1.0});
    const int fitW = Fitted(width, ratio), fitH = Fitted(height, ratio);
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    tjscalingfactor best{1, 1};
    for (int i = 0; i < count; ++i) {
        const tjscalingfactor f = factors[i];
        if (f.num <= f.denom && f.num * best.denom < best.num * f.denom && width * f.num >= fitW * f.denom &&
            height * f.num >= fitH * f.denom)
            best = f;
    }
    return best;
}

// Decodes at the scale the box needs; with encoder, encodes the decode at quality 85 too.
bool DecodeJpeg(tjhandle tj, const char* path, double box, tjhandle encoder)
{
    const std::vector<unsigned char> bytes = ReadAll(path);
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(tj, bytes.data(), bytes.size(), &width, &height, &subsampling, &colorspace) != 0)
        return false;
    const tjscalingfactor scale = ScaleFor(width, height, box);
    const int w = TJSCALED(width, scale), h = TJSCALED(height, scale);
    std::vector<unsigned char> pixels(std::size_t(w) * std::size_t(h) * 3);
    if (tjDecompress2(tj, bytes.data(), bytes.size(), pixels.data(), w, 0, h, TJPF_BGR, 0) != 0)
        return false;
    if (!encoder)
        return true;
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    const bool encoded = tjCompress2(encoder, pixels.data(), w, 0, h, TJPF_BGR, &jpeg, &size, TJSAMP_420, 85, 0) == 0;
    tjFree(jpeg);
    return encoded;
}

bool DecodePng(const char* path)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_byte> row;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    row.resize(png_get_rowbytes(png, info));
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < png_get_image_height(png, info); ++y)
            png_read_row(png, row.data(), nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return true;
}

bool DecodeHeif(const char* path)
{
    const std::vector<unsigned char> bytes = ReadAll(path);
    heif_context* context = heif_context_alloc();
    heif_context_set_max_decoding_threads(context, 0); // one core, as the step's workers each are
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    const bool decoded =
        heif_context_read_from_memory_without_copy(context, bytes.data(), bytes.size(), nullptr).code ==
            heif_error_Ok &&
        heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok &&
        heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code ==
            heif_error_Ok;
    heif_image_release(image);
    heif_image_handle_release(handle);
    heif_context_free(context);
    return decoded;
}

bool DecodeWebp(const char* path)
{
    const std::vector<unsigned char> bytes = ReadAll(path);
    int width = 0, height = 0;
    std::uint8_t* bgr = WebPDecodeBGR(bytes.data(), bytes.size(), &width, &height);
    WebPFree(bgr);
    return bgr != nullptr;
}

bool ReadHead(const char* path)
{
    static std::vector<char> buffer(std::size_t(64) * 1024);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool read = ::read(fd, buffer.data(), buffer.size()) >= 0;
    return close(fd) == 0 && read;
}

bool Scan(const char* folder)
{
    DIR* dir = opendir(folder);
    if (!dir)
        return false;
    struct stat info;
    while (const dirent* entry = readdir(dir))
        fstatat(dirfd(dir), entry->d_name, &info, 0);
    return closedir(dir) == 0;
}

// The scan of a site as the file system must serve it: its photos stat'd, and thumbs/ listed
// to tell which have a thumbnail.
bool ScanSite(const char* folder)
{
    DIR* thumbs = opendir((std::string(folder) + "/thumbs").c_str());
    if (!thumbs)
        return false;
    while (readdir(thumbs)) {
    }
    return closedir(thumbs) == 0 && Scan(folder);
}

bool Run(const std::string& mode, tjhandle tj, const char* path)
{
    static tjhandle encoder = mode == "web" ? tjInitCompress() : nullptr;
    if (mode == "jpeg")
        return DecodeJpeg(tj, path, 200, nullptr);
    if (mode == "web")
        return DecodeJpeg(tj, path, 2048, encoder);
    if (mode == "png")
        return DecodePng(path);
    if (mode == "heif")
        return DecodeHeif(path);
    if (mode == "webp")
        return DecodeWebp(path);
    if (mode == "head")
        return ReadHead(path);
    if (mode == "site")
        return ScanSite(path);
    return Scan(path);
}
} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc >= 3 ? argv[1] : "";
    if (mode != "jpeg" && mode != "web" && mode != "png" && mode != "heif" && mode != "webp" && mode != "head" &&
        mode != "scan" && mode != "site") {
        std::fprintf(stderr, "usage: %s jpeg|web|png|heif|webp|head|scan|site PATH...\n", argv[0]);
        return 2;
    }
    tjhandle tj = tjInitDecompress();
    int failed = 0;
    for (int i = 2; i < argc; ++i)
        if (!Run(mode, tj, argv[i])) {
            std::fprintf(stderr, "failed: %s\n", argv[i]);
            ++failed;
        }
    tjDestroy(tj);
    return failed ? 1 : 0;
}
