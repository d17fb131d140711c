/* ppm_pixels: prints the pixels of a rectangle of a binary PPM (P6, 8 bits
 * per channel) image, one "x y r g b" line per pixel, row by row. The
 * end-to-end tests read their screenshots through it: one process per
 * query instead of an ImageMagick text dump, which is far slower.
 *
 * Usage: ppm_pixels FILE X Y W H
 * Exit code 0 on success, 1 on a bad argument, 2 when the file cannot be read
 * or is not such an image, 3 when the rectangle does not lie inside the
 * image (a test asking about pixels that are not there is a broken test). */
#include <stdio.h>
#include <stdlib.h>

/* Reads the next header number, skipping white space and # comments. */
static int readHeaderNumber(FILE* f, long* out) {
    int c = fgetc(f);
    for (;;) {
        while (c == ' ' || c == '\t' || c == '\n' || c == '\r') c = fgetc(f);
        if (c != '#') break;
        while (c != '\n' && c != EOF) c = fgetc(f);
    }
    if (c < '0' || c > '9') return 0;
    long value = 0;
    while (c >= '0' && c <= '9') {
        value = value * 10 + (c - '0');
        if (value > 100000) return 0;
        c = fgetc(f);
    }
    /* Exactly one white-space character ends the number; for the last
     * header number it is the one before the pixel data. */
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return 0;
    *out = value;
    return 1;
}

static int parseInt(const char* text, long* out) {
    char* end = NULL;
    long value = strtol(text, &end, 10);
    if (end == text || *end != '\0') return 0;
    *out = value;
    return 1;
}

int main(int argc, char** argv) {
    long x0, y0, w, h;
    if (argc != 6 || !parseInt(argv[2], &x0) || !parseInt(argv[3], &y0) || !parseInt(argv[4], &w) ||
        !parseInt(argv[5], &h) || w < 0 || h < 0) {
        fprintf(stderr, "usage: %s FILE X Y W H\n", argv[0]);
        return 1;
    }
    FILE* f = fopen(argv[1], "rb");
    if (!f) {
        perror(argv[1]);
        return 2;
    }
    long width, height, maxval;
    if (fgetc(f) != 'P' || fgetc(f) != '6' || !readHeaderNumber(f, &width) ||
        !readHeaderNumber(f, &height) || !readHeaderNumber(f, &maxval) || maxval != 255) {
        fprintf(stderr, "%s: not an 8-bit binary PPM image\n", argv[1]);
        fclose(f);
        return 2;
    }
    size_t size = (size_t)width * (size_t)height * 3;
    unsigned char* data = malloc(size ? size : 1);
    if (!data || fread(data, 1, size, f) != size) {
        fprintf(stderr, "%s: image data is truncated\n", argv[1]);
        free(data);
        fclose(f);
        return 2;
    }
    fclose(f);

    long x1 = x0 + w, y1 = y0 + h;
    if (x0 < 0 || y0 < 0 || x1 > width || y1 > height) {
        fprintf(stderr, "%s: the rectangle %ld,%ld %ldx%ld is not inside the %ldx%ld image\n", argv[1], x0,
                y0, w, h, width, height);
        free(data);
        return 3;
    }
    for (long y = y0; y < y1; ++y) {
        for (long x = x0; x < x1; ++x) {
            const unsigned char* p = data + ((size_t)y * (size_t)width + (size_t)x) * 3;
            printf("%ld %ld %d %d %d\n", x, y, p[0], p[1], p[2]);
        }
    }
    free(data);
    return 0;
}
