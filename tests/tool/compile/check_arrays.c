/* Built against the output.txt of the job in compile_output_test.cpp,
   included unchanged, as C89, C11 and C++. Every array must hold, byte for
   byte on this machine, the words the binary stream of the same job holds
   for it: the maps in job order, then the pattern table. Prints each record's
   shape and palette for the test to compare; exits 0 when every array held. */
#include <stdio.h>
#include <string.h>

#include "output.txt"

static unsigned char stream[1L << 20];
static unsigned long stream_size;
static unsigned long consumed;
static int failures;

static void expect_stream_words(const char *what, const void *array, unsigned long size, unsigned long words) {
    if (size != words * 2) {
        printf("%s: %lu bytes, but its defines call for %lu words\n", what, size, words);
        ++failures;
    }
    if (consumed + size > stream_size || memcmp(stream + consumed, array, (size_t)size) != 0) {
        printf("%s: bytes differ from the binary stream at offset %lu\n", what, consumed);
        ++failures;
    }
    consumed += size;
}

static void print_record(const char *name, long columns, long rows, const short *palette, unsigned long size) {
    unsigned long i;
    printf("%s %ldx%ld", name, columns, rows);
    for (i = 0; i < size / sizeof palette[0]; ++i) {
        printf(" %04X", (unsigned)(unsigned short)palette[i]);
    }
    printf("\n");
}

int main(int argc, char **argv) {
    FILE *file;
    if (argc != 2 || (file = fopen(argv[1], "rb")) == NULL) {
        printf("usage: check_arrays BINARY_STREAM\n");
        return 2;
    }
    stream_size = (unsigned long)fread(stream, 1, sizeof stream, file);
    fclose(file);

    expect_stream_words("hero_sprite", hero_sprite, sizeof hero_sprite,
                        (unsigned long)W_hero_sprite * H_hero_sprite);
    expect_stream_words("Stage1", Stage1, sizeof Stage1, (unsigned long)W_Stage1 * H_Stage1);
    expect_stream_words("font4", font4, sizeof font4, (unsigned long)W_font4 * H_font4);
    expect_stream_words("PCG_DAT", PCG_DAT, sizeof PCG_DAT, (unsigned long)MAX_PCG * 16);
    if (consumed != stream_size) {
        printf("the binary stream holds %lu bytes, the arrays %lu\n", stream_size, consumed);
        ++failures;
    }
    printf("MAX_PCG %ld\n", (long)MAX_PCG);
    print_record("hero_sprite", W_hero_sprite, H_hero_sprite, pal_hero_sprite, sizeof pal_hero_sprite);
    print_record("Stage1", W_Stage1, H_Stage1, pal_Stage1, sizeof pal_Stage1);
    print_record("font4", W_font4, H_font4, pal_font4, sizeof pal_font4);
    return failures == 0 ? 0 : 1;
}
