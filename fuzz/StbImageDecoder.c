/* The picture decoder's implementation, built from its header in fuzz builds only. */
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
