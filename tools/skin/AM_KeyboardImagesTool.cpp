// am_keyboard_images: draws the on-screen keyboard's images.
//   am_keyboard_images <folder>   (the GUI folder's "Images")
// The folder is made when missing; exit status 0 written, 1 a file failed,
// 2 a bad command line.

#include "tools/skin/AM_SkinKeyboard.h"

#include <cstdio>
#include <string>
#include <system_error>
#include <filesystem>

int main(int argc, char** argv)
{
    if (argc != 2 || std::string(argv[1]) == "--help") {
        std::fprintf(stderr, "usage: am_keyboard_images <folder>\n");
        return 2;
    }
    std::error_code failure;
    std::filesystem::create_directories(argv[1], failure);
    if (failure) {
        std::fprintf(stderr, "am_keyboard_images: cannot make %s: %s\n", argv[1], failure.message().c_str());
        return 1;
    }
    std::string error;
    if (!AM_SkinKeyboard::writeImages(argv[1], error)) {
        std::fprintf(stderr, "am_keyboard_images: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
