#include "VetraCore/System/Downloads.h"

#include <gtest/gtest.h>

using namespace vetra;

TEST(DownloadRules, FinalNames) {
    struct Case {
        const char* name;
        std::optional<QString> final;
    } cases[] = {
        {"Keynote recording.mov.part", QStringLiteral("Keynote recording.mov")},
        {"brand-assets.zip.crdownload", QStringLiteral("brand-assets.zip")},
        {"Xcode_17.xip.download", QStringLiteral("Xcode_17.xip")},
        {"notes.txt.opdownload", QStringLiteral("notes.txt")},
        {".part", std::nullopt},
        {"Keynote recording.mov", std::nullopt},
        {"film.mkv.PART", std::nullopt},
        {"a.zip.part.part", QStringLiteral("a.zip.part")},
        {"Unconfirmed 12345.crdownload", QStringLiteral("Download")},
        {"Unconfirmed 12345.part", QStringLiteral("Unconfirmed 12345")},
    };
    for (const auto& c : cases) EXPECT_EQ(DownloadRules::finalName(QString::fromUtf8(c.name)), c.final) << c.name;
}

TEST(DownloadRules, ActiveSortsByNameLikeAFileManager) {
    const QList<Download> rows = DownloadRules::active({{QStringLiteral("Xcode_17.xip.download"), 1, 2},
                                                        {QStringLiteral("brand-assets.zip.crdownload"), 1, std::nullopt},
                                                        {QStringLiteral("Keynote recording.mov.part"), 1, 2},
                                                        {QStringLiteral("track 10.mp3.part"), 1, std::nullopt},
                                                        {QStringLiteral("track 9.mp3.part"), 1, std::nullopt},
                                                        {QStringLiteral("plain.txt"), 1, std::nullopt}});
    QStringList names;
    for (const Download& d : rows) names << d.name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("brand-assets.zip"), QStringLiteral("Keynote recording.mov"),
                                  QStringLiteral("track 9.mp3"), QStringLiteral("track 10.mp3"), QStringLiteral("Xcode_17.xip")}));
}

TEST(DownloadRules, Fraction) {
    EXPECT_FALSE((Download{{}, {}, 5, 0}).fraction());
    EXPECT_FALSE((Download{{}, {}, 5, std::nullopt}).fraction());
    EXPECT_EQ((Download{{}, {}, 5, 10}).fraction(), 0.5);
    EXPECT_EQ((Download{{}, {}, 15, 10}).fraction(), 1.0);
}

TEST(DownloadRules, FinishedNeedsTheIdGoneAndTheFinalNameThere) {
    const Download a{QStringLiteral("a.zip.part"), QStringLiteral("a.zip"), 1, std::nullopt};
    const Download b{QStringLiteral("b.zip.part"), QStringLiteral("b.zip"), 1, std::nullopt};
    const Download c{QStringLiteral("c.zip.part"), QStringLiteral("c.zip"), 1, std::nullopt};
    const QSet<QString> names{QStringLiteral("a.zip"), QStringLiteral("a.zip.part"), QStringLiteral("b.zip")};
    EXPECT_EQ(DownloadRules::finished({a, b, c}, {a}, names), QList<Download>{b})
        << "a is still active beside its final file; c vanished without one";
}

TEST(DownloadRules, ProgressAndByteCounts) {
    EXPECT_EQ(DownloadRules::progress({{}, {}, 41'000'000, std::nullopt}), QStringLiteral("41 MB"));
    EXPECT_EQ(DownloadRules::progress({{}, {}, 120'000'000, 610'000'000}), QStringLiteral("120 MB of 610 MB"));
    struct Case {
        qint64 bytes;
        const char* text;
    } cases[] = {{0, "Zero KB"}, {1, "1 byte"}, {532, "532 bytes"}, {1500, "2 KB"}, {5'600'000'000, "5.6 GB"},
                 {8'900'000'000, "8.9 GB"}, {1'250'000, "1.3 MB"}, {999'999, "1 MB"}};
    for (const auto& c : cases) EXPECT_EQ(DownloadRules::byteCount(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
}

// A partial file unwritten for a minute is stalled at that time; the next one due is the one
// still growing that was written longest ago.
TEST(DownloadRules, AFileUnwrittenForAMinuteIsStalled) {
    const double t = 1'790'000'000'000;
    const QList<PartialFile> partials{{QStringLiteral("a.iso.part"), 5, std::nullopt, t - 60'000},
                                      {QStringLiteral("b.zip.crdownload"), 5, 10, t - 59'999},
                                      {QStringLiteral("c.mp4.part"), 5, 10, t - 10'000},
                                      {QStringLiteral("d.txt.part"), 5, 10, std::nullopt},
                                      {QStringLiteral("notes.txt"), 5, 10, t - 600'000}};
    const QList<Download> rows = DownloadRules::active(partials, t);
    ASSERT_EQ(rows.size(), 4);
    struct Case {
        const char* name;
        bool stalled;
    } cases[] = {{"a.iso", true}, {"b.zip", false}, {"c.mp4", false}, {"d.txt", false}};
    for (qsizetype i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].name, QString::fromLatin1(cases[i].name));
        EXPECT_EQ(rows[i].stalled, cases[i].stalled) << cases[i].name;
    }
    EXPECT_FALSE(DownloadRules::active(partials).first().stalled) << "without a time nothing is stalled";
    EXPECT_EQ(DownloadRules::untilNextStall(partials, t), 1.0) << "b.zip, a millisecond short";
    EXPECT_EQ(DownloadRules::untilNextStall({partials[0], partials[3], partials[4]}, t), std::nullopt);
    Download stalled = rows[0];
    EXPECT_EQ(DownloadRules::progressLine(stalled), QStringLiteral("Stalled at 5 bytes"));
    stalled.stalled = false;
    EXPECT_EQ(DownloadRules::progressLine(stalled), QStringLiteral("5 bytes"));
}

TEST(DownloadRules, TheXdgDownloadFolder) {
    const QString home = QStringLiteral("/home/ana");
    EXPECT_EQ(DownloadRules::userDirsDownload(QStringLiteral("# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                             "XDG_DOWNLOAD_DIR=\"$HOME/T\u00e9l\u00e9chargements\"\n"),
                                              home),
              QStringLiteral("/home/ana/T\u00e9l\u00e9chargements"));
    EXPECT_EQ(DownloadRules::userDirsDownload(QStringLiteral("XDG_DOWNLOAD_DIR=\"/data/dl/\""), home), QStringLiteral("/data/dl"));
    EXPECT_FALSE(DownloadRules::userDirsDownload(QStringLiteral("XDG_DOWNLOAD_DIR=\"$HOME/\""), home)) << "home means none";
    EXPECT_FALSE(DownloadRules::userDirsDownload(QStringLiteral("XDG_DOWNLOAD_DIR=relative"), home));
    EXPECT_FALSE(DownloadRules::userDirsDownload(QString(), home));
}
