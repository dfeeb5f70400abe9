// Recognising a PNG or PGM picture by its first bytes.
#include "platform/record/picture_note.h"

#include <cstdio>
#include <cstring>

#include "platform/record/report.h"

namespace {

const char* pictureKind(const unsigned char* head, size_t size) {
    static const unsigned char PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (size >= 8 && std::memcmp(head, PNG_SIGNATURE, 8) == 0) return "PNG";
    // A PGM starts with P5 (binary) or P2 (text) and white space.
    if (size >= 3 && head[0] == 'P' && (head[1] == '5' || head[1] == '2') && head[2] != 0 &&
        std::strchr(" \t\r\n", head[2]))
        return "PGM";
    return nullptr;
}

}  // namespace

void notePictureGivenAsMap(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rbe");
    if (!file) return;
    unsigned char head[8];
    size_t size = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    if (const char* kind = pictureKind(head, size))
        reportProblem(
            "%s is a %s picture, read here byte by byte as a cooling map; emberflow-image turns a picture "
            "into a fire.dat: emberflow-image %s fire.dat",
            path.c_str(), kind, path.c_str());
}
