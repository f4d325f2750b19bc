#pragma once

#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Platform/Clipboard.h"
#include "VetraNative/Platform/PasteKeys.h"
#include "VetraNative/Platform/WebBrowsers.h"
#include "VetraNative/Shelf/ShelfHub.h"

#include "../../VetraCore/Connections/FakeHTTP.h"
#include "Support/TempDir.h"

#include <QStringList>

namespace vetra::test {

// A hub over fakes: a scripted clipboard, paste keys and browsers, a private store.
struct ShelfRig {
    TempDir data;
    VetraStore store{data.path()};
    LocalShelfFiles files;
    FakeHTTP http;
    FakeClipboard board;
    FakePasteKeys keys;
    FakeWebBrowsers browsers;
    bool screensOn = true;
    QStringList told;
    QStringList onPill; // "title / sub" of each line told on the pill
    int collapsed = 0;
    double clock = 1000;
    // With a player, the links the hub played; `focus` is focus mode.
    bool withPlayer = false;
    bool focus = false;
    QList<YouTubeLink> played;
    // The asks the hub raised on the pill.
    QList<PeekAsk> asked;
    std::unique_ptr<ShelfHub> hub = make(false);

    std::unique_ptr<ShelfHub> make(bool offscreen) {
        ShelfHub::Deps d;
        d.store = &store;
        d.files = &files;
        d.http = &http;
        d.iconDir = data.file(QStringLiteral("Favicons"));
        d.clipboard = &board;
        d.keys = &keys;
        d.browsers = &browsers;
        d.now = [this] { return clock; };
        d.screensOn = [this] { return screensOn; };
        d.tell = [this](const QString& text) { told << text; };
        d.tellOnPill = [this](const QString& title, const QString& sub) { onPill << title + " / " + sub; };
        d.collapse = [this] { ++collapsed; };
        if (withPlayer) d.playLink = [this](const YouTubeLink& link) { played << link; };
        d.ask = [this](const PeekAsk& ask) {
            asked << ask;
            return true;
        };
        d.focusMode = [this] { return focus; };
        d.offscreen = offscreen;
        return std::make_unique<ShelfHub>(std::move(d));
    }

    // Another program copies plain text.
    void copyText(const QString& text, QStringList extra = {}, std::optional<QByteArray> hint = std::nullopt) {
        ClipboardContent c;
        c.types = QStringList{QStringLiteral("text/plain")} + extra;
        c.text = text;
        c.passwordHint = std::move(hint);
        board.copy(c);
    }
    QStringList texts() const {
        QStringList out;
        for (const ClipEntry& e : hub->clips().entries()) out << e.text.value_or(QStringLiteral("-"));
        return out;
    }
};

} // namespace vetra::test
