#pragma once

namespace vetra {

// Which kinds of players the notch follows for music, and whether the music tile shows
// players that are hidden from the notch. Everything is followed until the user says not.
struct MediaShow {
    bool musicApps = true;       // music applications (media players on the session bus)
    bool browsers = true;        // audio playing in web browsers
    bool video = true;           // video sites and video players
    bool tileShowsHidden = true; // the music tile still lists what the notch leaves out

    bool operator==(const MediaShow&) const = default;
};

} // namespace vetra
