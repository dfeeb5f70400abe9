// Which container, and so which codec, a video's file name asks for.
#pragma once

#include <cctype>
#include <string_view>

enum class VideoContainer {
    Mp4,        // .mp4, H.264
    Matroska,   // .mkv, H.264
    QuickTime,  // .mov, H.264
    WebM,       // .webm, VP9
};

// The container of a name ending in .mp4, .mkv, .mov or .webm, in any case; false for any other.
inline bool videoContainerFor(std::string_view path, VideoContainer& out) {
    struct Ending {
        std::string_view suffix;
        VideoContainer container;
    };
    static constexpr Ending ENDINGS[] = {{".mp4", VideoContainer::Mp4},
                                         {".mkv", VideoContainer::Matroska},
                                         {".mov", VideoContainer::QuickTime},
                                         {".webm", VideoContainer::WebM}};
    for (const Ending& e : ENDINGS) {
        if (path.size() <= e.suffix.size()) continue;
        std::string_view end = path.substr(path.size() - e.suffix.size());
        bool same = true;
        for (size_t i = 0; i < end.size(); ++i)
            same = same && std::tolower(static_cast<unsigned char>(end[i])) == e.suffix[i];
        if (same) {
            out = e.container;
            return true;
        }
    }
    return false;
}
