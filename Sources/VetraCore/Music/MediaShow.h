#pragma once

namespace vetra {

struct NowPlaying;

// The three families the user can show or hide on the notch.
enum class MediaGroup { musicApp, browser, video };

// Which kinds of players the notch follows for music, and whether the music tile shows
// players that are hidden from the pill. Everything is followed until the user says not.
struct MediaShow {
    bool musicApps = true;       // music applications (media players on the session bus)
    bool browsers = true;        // audio playing in web browsers
    bool video = true;           // video sites and video players
    bool tileShowsHidden = true; // the music tile still lists what the notch leaves out

    bool shows(MediaGroup group) const {
        switch (group) {
        case MediaGroup::musicApp:
            return musicApps;
        case MediaGroup::browser:
            return browsers;
        case MediaGroup::video:
            return video;
        }
        return musicApps;
    }
    // By the record's source kind; a record without a source counts as a music app.
    bool shows(const NowPlaying& record) const;

    bool operator==(const MediaShow&) const = default;
};

} // namespace vetra
