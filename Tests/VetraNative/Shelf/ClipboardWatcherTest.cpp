#include "ShelfRig.h"

#include <gtest/gtest.h>

using namespace vetra;
using vetra::test::ShelfRig;

TEST(ClipboardWatcher, RecordsCopiesWithTheProgramInFront) {
    ShelfRig rig;
    rig.keys.frontWindow = PasteWindow{7, 42, QStringLiteral("gedit")};
    rig.hub->clipboard().start();
    rig.copyText(QStringLiteral("hello"));
    ASSERT_EQ(rig.texts(), QStringList{"hello"});
    EXPECT_EQ(rig.hub->clips().entries().first().app, QStringLiteral("gedit"));
}

struct SecretCase {
    const char* name;
    QStringList types;
    std::optional<QByteArray> hint;
    bool recorded;
};

void PrintTo(const SecretCase& c, std::ostream* os) { *os << c.name; }

class ClipboardSecretTable : public ::testing::TestWithParam<SecretCase> {};

TEST_P(ClipboardSecretTable, PasswordManagersCopiesNeverEnter) {
    ShelfRig rig;
    rig.hub->clipboard().start();
    rig.copyText(QStringLiteral("hunter2"), GetParam().types, GetParam().hint);
    EXPECT_EQ(rig.hub->clips().entries().size(), GetParam().recorded ? 1 : 0) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Marks, ClipboardSecretTable,
    ::testing::Values(SecretCase{"KeePassXC and KDE", {QStringLiteral("x-kde-passwordManagerHint")}, QByteArray("secret"), false},
                      SecretCase{"hint not secret", {QStringLiteral("x-kde-passwordManagerHint")}, QByteArray("public"), true},
                      SecretCase{"concealed type", {QStringLiteral("org.nspasteboard.ConcealedType")}, std::nullopt, false},
                      SecretCase{"plain", {}, std::nullopt, true}));

TEST(ClipboardWatcher, TheOwnersExitAndOurOwnWritesAreNotRecorded) {
    ShelfRig rig;
    rig.hub->clipboard().start();
    rig.copyText(QStringLiteral("a"));
    rig.board.copy(ClipboardContent{}); // the owner exited: nothing offered
    EXPECT_EQ(rig.texts(), QStringList{"a"});
    rig.copyText(QStringLiteral("b"));
    const QString idA = rig.hub->clips().entries()[1].id;
    rig.hub->clipboard().put(rig.hub->clips().entries()[1]);
    EXPECT_EQ(rig.texts(), (QStringList{"a", "b"}));
    EXPECT_EQ(rig.hub->clips().entries().first().id, idA);
    EXPECT_EQ(rig.board.written.size(), 1);
}

TEST(ClipboardWatcher, OffRecordsNothingAndEmptiesTheHistoryAndIsSaved) {
    ShelfRig rig;
    rig.hub->clipboard().start();
    rig.copyText(QStringLiteral("a"));
    rig.hub->clipboard().setEnabled(false);
    EXPECT_TRUE(rig.hub->clips().entries().isEmpty());
    rig.copyText(QStringLiteral("b"));
    EXPECT_TRUE(rig.hub->clips().entries().isEmpty());
    EXPECT_EQ(rig.store.value(ClipboardWatcher::key()), JSONValue(false));
    auto again = rig.make(false);
    EXPECT_FALSE(again->clipboard().enabled());
}

TEST(ClipboardWatcher, CopiesWhileTheScreensAreOffOrLockedAreDropped) {
    ShelfRig rig;
    rig.hub->clipboard().start();
    rig.screensOn = false;
    rig.copyText(QStringLiteral("while locked"));
    rig.screensOn = true;
    EXPECT_TRUE(rig.hub->clips().entries().isEmpty());
    rig.copyText(QStringLiteral("after"));
    EXPECT_EQ(rig.texts(), QStringList{"after"});
}

TEST(ClipboardWatcher, AVideoLinkIsOfferedOnceAndFileNamesNever) {
    ShelfRig rig;
    QList<YouTubeLink> offered;
    rig.hub->clipboard().onYouTube = [&](const YouTubeLink& l) { offered << l; };
    rig.hub->clipboard().start();
    rig.copyText(QStringLiteral("https://youtu.be/dQw4w9WgXcQ?t=5"));
    ClipboardContent files;
    files.types = QStringList{QStringLiteral("text/uri-list"), QStringLiteral("text/plain")};
    files.text = QStringLiteral("youtu.be/dQw4w9WgXcQ");
    files.files = {QUrl::fromLocalFile(QStringLiteral("/tmp/youtu.be/dQw4w9WgXcQ"))};
    rig.board.copy(files);
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered.first(), (YouTubeLink{QStringLiteral("dQw4w9WgXcQ"), 5}));
}
