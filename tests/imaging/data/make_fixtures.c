// SPDX-License-Identifier: GPL-2.0-or-later
/* Makes the JPEG fixtures the tests cannot make with TurboJPEG: arithmetic coding, plain
 * CMYK with an Adobe marker, and sampling factors TurboJPEG has no name for. Run once by hand, with
 * libjpeg's headers: cc make_fixtures.c -ljpeg -o make_fixtures && ./make_fixtures Every fixture is 32 x 32: red top
 * left, green top right, blue bottom left, and bottom right 50% gray (CMYK: black ink only) or white (RGB). */
#include <jpeglib.h>
#include <stdio.h>
#include <stdlib.h>

static const unsigned char rgb[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
static const unsigned char ink[4][4] = {{0, 255, 255, 0}, {255, 0, 255, 0}, {255, 255, 0, 0}, {0, 0, 0, 128}};

static int Quadrant(int x, int y)
{
    return (x / 16) + 2 * (y / 16);
}

static void Write(const char* name, int components, boolean arithmetic, boolean adobe, boolean oddSampling)
{
    struct jpeg_compress_struct cinfo;
    struct jpeg_error_mgr jerr;
    unsigned char row[32 * 4];
    FILE* out = fopen(name, "wb");
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, out);
    cinfo.image_width = 32;
    cinfo.image_height = 32;
    cinfo.input_components = components;
    cinfo.in_color_space = components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    if (components == 4) {
        jpeg_set_colorspace(&cinfo, JCS_CMYK);
        cinfo.write_Adobe_marker = adobe;
    }
    cinfo.arith_code = arithmetic;
    if (oddSampling) { /* luma 1x2, blue 2x1, red 1x1 */
        cinfo.comp_info[0].h_samp_factor = 1, cinfo.comp_info[0].v_samp_factor = 2;
        cinfo.comp_info[1].h_samp_factor = 2, cinfo.comp_info[1].v_samp_factor = 1;
        cinfo.comp_info[2].h_samp_factor = 1, cinfo.comp_info[2].v_samp_factor = 1;
    }
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < 32) {
        for (int x = 0; x < 32; ++x)
            for (int c = 0; c < components; ++c) {
                const int q = Quadrant(x, (int)cinfo.next_scanline);
                /* Adobe applications store inks inverted: 255 is no ink. */
                row[x * components + c] = components == 3 ? rgb[q][c] : adobe ? 255 - ink[q][c] : ink[q][c];
            }
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    fclose(out);
}

int main(void)
{
    Write("arithmetic.jpg", 3, TRUE, FALSE, FALSE);
    Write("cmyk_adobe.jpg", 4, FALSE, TRUE, FALSE);
    Write("odd_sampling.jpg", 3, FALSE, FALSE, TRUE);
    return 0;
}
