// SPDX-License-Identifier: GPL-2.0-or-later
// Writes the benchmark's corpus into a folder, one site folder per measure: jpegs/ (camera-like
// 4000 x 3000 JPEGs with sensor-like noise and a camera's EXIF block, some turned by EXIF),
// pngs/ (2000 x 1500), big-jpeg/ (12000 x 9000), big-png/ (8000 x 8000), exif/ (small JPEGs with
// the same EXIF block, for the orientation step), scan/ (many small files and some thumbs),
// progressive/ (31 MP progressive JPEGs, for peak memory with every core) and current/ (many
// small photos, whose outputs the benchmark makes once, for the run that finds nothing to do),
// exif-chunks/ (a PNG holding 32,000 eXIf chunks, where PNG allows one) and exif-chunk/ (the
// same PNG with one).

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {
struct Counts {
    int Jpegs = 40, Pngs = 8, ExifFiles = 1000, ScanFiles = 30000, Progressive = 15, Current = 10000;
};

std::uint32_t Hash(std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    std::uint32_t h = a * 374761393u + b * 668265263u + c * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// A smooth scene (gradients, soft waves, a few hard-edged objects) under per-pixel, per-channel
// noise of about noiseSigma levels, as a camera sensor leaves it. The waves and objects are
// products of a column term and a row term, so a row costs a few operations a pixel.
class Scene {
public:
    Scene(int width, int height, std::uint32_t seed, double noiseSigma)
        : m_width(width), m_height(height), m_seed(seed), m_noise(noiseSigma / 147.0),
          m_columns(std::size_t(width) * 3), m_objectColumn(std::size_t(width))
    {
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width;
            for (int c = 0; c < 3; ++c)
                m_columns[std::size_t(x) * 3 + c] = std::sin(u * (2 + Hash(seed, c, 1) % 9) * 6.283 + seed);
            m_objectColumn[std::size_t(x)] = char(std::fmod(u * 3 + (seed % 5) * 0.1, 1.0) < 0.3 ? 1 : 0);
        }
    }

    void Row(int y, unsigned char* rgb) const
    {
        const double v = double(y) / m_height;
        double waves[3];
        for (int c = 0; c < 3; ++c)
            waves[c] = 35 * std::cos(v * (2 + Hash(m_seed, c, 2) % 7) * 6.283);
        const bool objectRow = std::fmod(v * 2, 1.0) < 0.4;
        for (int x = 0; x < m_width; ++x, rgb += 3) {
            const double u = double(x) / m_width;
            const double ramps[3] = {u, v, 1 - (u + v) / 2};
            const bool object = objectRow && m_objectColumn[std::size_t(x)];
            for (int c = 0; c < 3; ++c) {
                const double base = 60 + 120 * ramps[c] + waves[c] * m_columns[std::size_t(x) * 3 + c];
                rgb[c] = (unsigned char)std::clamp(int((object ? 255 - base * 0.7 : base) + Noise(x, y, c)), 0, 255);
            }
        }
    }

private:
    double Noise(int x, int y, int c) const
    {
        const std::uint32_t h = Hash(std::uint32_t(x), std::uint32_t(y), m_seed * 4 + c);
        const int sum = int(h & 255) + int((h >> 8) & 255) + int((h >> 16) & 255) + int(h >> 24);
        return (sum - 510) * m_noise;
    }

    int m_width, m_height;
    std::uint32_t m_seed;
    double m_noise;
    std::vector<double> m_columns;    // per column and channel: the wave's column term
    std::vector<char> m_objectColumn; // per column: inside an object's span
};

std::vector<unsigned char> Pixels(const Scene& scene, int width, int height)
{
    std::vector<unsigned char> pixels(std::size_t(width) * std::size_t(height) * 3);
    for (int y = 0; y < height; ++y)
        scene.Row(y, &pixels[std::size_t(y) * std::size_t(width) * 3]);
    return pixels;
}

std::string Compress(const std::vector<unsigned char>& pixels, int width, int height, int quality, int flags = 0)
{
    tjhandle tj = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    const bool ok =
        tjCompress2(tj, pixels.data(), width, 0, height, TJPF_RGB, &jpeg, &size, TJSAMP_420, quality, flags) == 0;
    std::string out = ok ? std::string(reinterpret_cast<const char*>(jpeg), size) : std::string();
    tjFree(jpeg);
    tjDestroy(tj);
    return out;
}

// One little-endian TIFF directory entry; values of more than four bytes go after the directory.
struct Entry {
    std::uint16_t Tag, Type;
    std::uint32_t Count;
    std::string Value;
};

std::string Le(std::uint32_t value, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 255);
    return out;
}
Entry Ascii(std::uint16_t tag, const std::string& text)
{
    return {tag, 2, std::uint32_t(text.size() + 1), text + '\0'};
}
Entry Short(std::uint16_t tag, std::uint32_t value)
{
    return {tag, 3, 1, Le(value, 2)};
}
Entry Long(std::uint16_t tag, std::uint32_t value)
{
    return {tag, 4, 1, Le(value, 4)};
}
Entry Rational(std::uint16_t tag, std::uint32_t num, std::uint32_t denom)
{
    return {tag, 5, 1, Le(num, 4) + Le(denom, 4)};
}

std::size_t DataSize(const Entry& e)
{
    return e.Value.size() <= 4 ? 0 : (e.Value.size() + 1) / 2 * 2;
}
std::size_t IfdSize(const std::vector<Entry>& entries)
{
    std::size_t size = 2 + 12 * entries.size() + 4;
    for (const Entry& e : entries)
        size += DataSize(e);
    return size;
}

// Appends the directory at tiff's end (offsets count from the TIFF header, tiff's first byte).
void AppendIfd(std::string& tiff, const std::vector<Entry>& entries, std::uint32_t next)
{
    std::size_t dataOffset = tiff.size() + 2 + 12 * entries.size() + 4;
    std::string data;
    tiff += Le(std::uint32_t(entries.size()), 2);
    for (const Entry& e : entries) {
        tiff += Le(e.Tag, 2) + Le(e.Type, 2) + Le(e.Count, 4);
        if (e.Value.size() <= 4) {
            tiff += e.Value + std::string(4 - e.Value.size(), '\0');
            continue;
        }
        tiff += Le(std::uint32_t(dataOffset + data.size()), 4);
        data += e.Value + std::string(DataSize(e) - e.Value.size(), '\0');
    }
    tiff += Le(next, 4) + data;
}

// A camera's EXIF block: IFD0 with the orientation, an Exif IFD with a 24 KB maker note, and
// IFD1 with an embedded JPEG preview, about 35 KB in all as cameras write it.
std::string CameraExif(int orientation, int width, int height, std::uint32_t seed, const std::string& preview)
{
    std::string makerNote(std::size_t(24) * 1024, '\0');
    for (std::size_t i = 0; i < makerNote.size(); ++i)
        makerNote[i] = char(Hash(seed, std::uint32_t(i), 7) & 255);
    std::vector<Entry> ifd0 = {Ascii(0x010F, "Quillfen Bench Camera"),
                               Ascii(0x0110, "QB-1"),
                               Short(0x0112, std::uint32_t(orientation)),
                               Rational(0x011A, 300, 1),
                               Rational(0x011B, 300, 1),
                               Short(0x0128, 2),
                               Ascii(0x0131, "Firmware 1.0"),
                               Ascii(0x0132, "2026:06:01 12:00:00"),
                               Long(0x8769, 0)};
    const std::vector<Entry> exif = {Rational(0x829A, 1, 250),
                                     Rational(0x829D, 28, 10),
                                     Short(0x8827, 400),
                                     Ascii(0x9003, "2026:06:01 12:00:00"),
                                     Rational(0x920A, 35, 1),
                                     Entry{0x927C, 7, std::uint32_t(makerNote.size()), makerNote},
                                     Long(0xA002, std::uint32_t(width)),
                                     Long(0xA003, std::uint32_t(height))};
    std::vector<Entry> ifd1 = {Short(0x0103, 6), Long(0x0201, 0), Long(0x0202, std::uint32_t(preview.size()))};
    const std::uint32_t exifOffset = std::uint32_t(8 + IfdSize(ifd0));
    const std::uint32_t ifd1Offset = std::uint32_t(exifOffset + IfdSize(exif));
    ifd0.back() = Long(0x8769, exifOffset);
    ifd1[1] = Long(0x0201, std::uint32_t(ifd1Offset + IfdSize(ifd1)));
    std::string tiff = std::string("II*\0", 4) + Le(8, 4);
    AppendIfd(tiff, ifd0, ifd1Offset);
    AppendIfd(tiff, exif, 0);
    AppendIfd(tiff, ifd1, 0);
    return tiff + preview;
}

// The JPEG with an APP1 Exif segment holding tiff right after its start marker.
std::string WithExif(const std::string& jpeg, const std::string& tiff)
{
    const std::size_t length = 2 + 6 + tiff.size();
    std::string segment = std::string("\xFF\xE1", 2) + char(length >> 8) + char(length & 255);
    return jpeg.substr(0, 2) + segment + std::string("Exif\0\0", 6) + tiff + jpeg.substr(2);
}

bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    const bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return file && std::fclose(file) == 0 && written;
}

// Most photos stand upright; some are turned by EXIF, as a camera held on its side marks them.
int OrientationOf(int index)
{
    return index % 4 == 1 ? 6 : index % 8 == 3 ? 8 : index % 10 == 7 ? 3 : 1;
}

bool WriteCameraJpeg(const std::string& path, int width, int height, int index, int quality, int flags = 0)
{
    const Scene scene(width, height, std::uint32_t(index), 6.0);
    const std::string jpeg = Compress(Pixels(scene, width, height), width, height, quality, flags);
    const Scene small(160, 120, std::uint32_t(index), 4.0);
    const std::string preview = Compress(Pixels(small, 160, 120), 160, 120, 80);
    if (jpeg.empty() || preview.empty())
        return false;
    return WriteFile(path, WithExif(jpeg, CameraExif(OrientationOf(index), width, height, index, preview)));
}

bool WritePng(const std::string& path, int width, int height, int index)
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
    png_set_IHDR(png, info, std::uint32_t(width), std::uint32_t(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const Scene scene(width, height, std::uint32_t(index), 1.5);
    std::vector<unsigned char> row(std::size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        scene.Row(y, row.data());
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

std::uint32_t Crc32(const std::string& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string BigEndian32(std::uint32_t value)
{
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

// One eXIf chunk: a big-endian EXIF block whose one IFD holds the orientation alone.
std::string ExifChunk(int orientation)
{
    std::string exif("MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01", 18);
    exif += {char(0), char(orientation), char(0), char(0)};
    exif += std::string(4, '\0'); // no next IFD
    const std::string typed = "eXIf" + exif;
    return BigEndian32(std::uint32_t(exif.size())) + typed + BigEndian32(Crc32(typed));
}

// A small PNG with count eXIf chunks after its header, each turning it a different way.
bool WriteExifChunkPng(const std::string& path, int count)
{
    if (!WritePng(path, 64, 48, 1))
        return false;
    std::string png;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            png.append(buffer, read);
        std::fclose(file);
    }
    constexpr std::size_t afterHeader = 8 + 25; // the signature and IHDR
    if (png.size() < afterHeader)
        return false;
    std::string chunks;
    for (int i = 0; i < count; ++i)
        chunks += ExifChunk(1 + i % 8);
    return WriteFile(path, png.insert(afterHeader, chunks));
}

std::string Numbered(const std::string& folder, const char* prefix, int index, const char* extension)
{
    char name[64];
    std::snprintf(name, sizeof name, "%s%05d%s", prefix, index, extension);
    return folder + "/" + name;
}

// The scan's folder: photos of each kind, other files, and a thumbnail for every second photo.
std::vector<std::function<bool()>> ScanJobs(const std::string& folder, int count)
{
    std::vector<std::function<bool()>> jobs;
    jobs.push_back([=] {
        for (int i = 0; i < count; ++i) {
            const char* extension = i % 10 == 9 ? ".txt" : i % 5 == 3 ? ".png" : i % 7 == 6 ? ".JPG" : ".jpg";
            if (!WriteFile(Numbered(folder, "scan_", i, extension), "x") ||
                (i % 2 == 0 && !WriteFile(Numbered(folder + "/thumbs", "_thumb_scan_", i, ".jpg"), "x")))
                return false;
        }
        return true;
    });
    return jobs;
}

std::vector<std::function<bool()>> Jobs(const std::string& root, const Counts& counts)
{
    std::vector<std::function<bool()>> jobs;
    jobs.push_back([=] { return WriteCameraJpeg(root + "/big-jpeg/big.jpg", 12000, 9000, 0, 90); });
    jobs.push_back([=] { return WritePng(root + "/big-png/big.png", 8000, 8000, 0); });
    for (int i = 1; i <= counts.Jpegs; ++i)
        jobs.push_back(
            [=] { return WriteCameraJpeg(Numbered(root + "/jpegs", "IMG_", i, ".jpg"), 4000, 3000, i, 92); });
    for (int i = 1; i <= counts.Pngs; ++i)
        jobs.push_back([=] { return WritePng(Numbered(root + "/pngs", "PNG_", i, ".png"), 2000, 1500, i); });
    for (int i = 1; i <= counts.ExifFiles; ++i)
        jobs.push_back([=] { return WriteCameraJpeg(Numbered(root + "/exif", "EXIF_", i, ".jpg"), 800, 600, i, 85); });
    for (int i = 1; i <= counts.Progressive; ++i)
        jobs.push_back([=] {
            return WriteCameraJpeg(Numbered(root + "/progressive", "PRO_", i, ".jpg"), 6816, 4544, i, 90,
                                   TJFLAG_PROGRESSIVE);
        });
    for (int i = 1; i <= counts.Current; ++i)
        jobs.push_back([=] { return WriteCameraJpeg(Numbered(root + "/current", "CUR_", i, ".jpg"), 64, 48, i, 80); });
    jobs.push_back([=] { return WriteExifChunkPng(root + "/exif-chunks/chunks.png", 32000); });
    jobs.push_back([=] { return WriteExifChunkPng(root + "/exif-chunk/chunks.png", 1); });
    for (auto& job : ScanJobs(root + "/scan", counts.ScanFiles))
        jobs.push_back(std::move(job));
    return jobs;
}

// Runs the jobs on every core; false when any failed.
bool RunAll(const std::vector<std::function<bool()>>& jobs)
{
    std::atomic<std::size_t> next{0};
    std::atomic<bool> ok{true};
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t)
        workers.emplace_back([&] {
            for (std::size_t i = next++; i < jobs.size(); i = next++)
                if (!jobs[i]())
                    ok = false;
        });
    for (std::thread& worker : workers)
        worker.join();
    return ok;
}
} // namespace

int main(int argc, char** argv)
{
    const bool quick = argc == 3 && std::strcmp(argv[2], "--quick") == 0;
    if (argc != 2 && !quick) {
        std::fprintf(stderr, "usage: %s FOLDER [--quick]\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    const Counts counts = quick ? Counts{8, 2, 100, 3000, 4, 1000} : Counts{};
    std::error_code error;
    for (const char* sub : {"big-jpeg", "big-png", "jpegs", "pngs", "exif", "scan/thumbs", "progressive", "current",
                            "exif-chunks", "exif-chunk"})
        std::filesystem::create_directories(root + "/" + sub, error);
    if (!RunAll(Jobs(root, counts))) {
        std::fprintf(stderr, "cannot write the benchmark corpus into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
