#include "VetraCore/Setup/PermissionKinds.h"

#include <gtest/gtest.h>

using namespace vetra::Setup;

TEST(PermissionKinds, CountsAndSettledStates) {
    PermissionStates all;
    for (PermissionKind k : allPermissionKinds())
        all.insert(k, PermissionGrant::unavailable);
    struct Case {
        const char* name;
        PermissionStates states;
        qint64 granted;
        bool asked;
    };
    PermissionStates oneMissing = all;
    oneMissing.remove(PermissionKind::focus);
    PermissionStates oneNotAsked = all;
    oneNotAsked.insert(PermissionKind::audio, PermissionGrant::notAsked);
    PermissionStates mixed = all;
    mixed.insert(PermissionKind::notifications, PermissionGrant::granted);
    mixed.insert(PermissionKind::accessibility, PermissionGrant::granted);
    mixed.insert(PermissionKind::microphone, PermissionGrant::denied);
    for (const Case& c : std::vector<Case>{{"empty", {}, 0, false},
                                           {"all unavailable", all, 0, true},
                                           {"one missing", oneMissing, 0, false},
                                           {"one not asked", oneNotAsked, 0, false},
                                           {"mixed", mixed, 2, true}}) {
        EXPECT_EQ(grantedCount(c.states), c.granted) << c.name;
        EXPECT_EQ(allAsked(c.states), c.asked) << c.name;
    }
    EXPECT_EQ(grantOf({}, PermissionKind::calendar), PermissionGrant::notAsked);
    EXPECT_EQ(parsePermissionKind(QStringLiteral("accessibility")), PermissionKind::accessibility);
    EXPECT_FALSE(parsePermissionKind(QStringLiteral("Microphone")));
}

TEST(PermissionKinds, WordsOfRowsAndThePrivacyCard) {
    EXPECT_EQ(permissionStateWords(PermissionGrant::granted), QStringLiteral("Allowed"));
    EXPECT_EQ(permissionStateWords(PermissionGrant::notAsked), QStringLiteral("Not asked yet"));
    EXPECT_EQ(permissionStateWords(PermissionGrant::unavailable),
              QStringLiteral("Not available on this desktop"));
    EXPECT_EQ(permissionRow(PermissionKind::reminders).line,
              QStringLiteral("Today\u2019s reminders, ticked off from the pill."));
    EXPECT_TRUE(privacySentence(true).endsWith(QStringLiteral("kept in your desktop keyring.")));
    EXPECT_TRUE(privacySentence(false).contains(QStringLiteral("in memory only")));
    EXPECT_FALSE(privacySentence(false).contains(QStringLiteral("keyring.")));
    // A keyring that answers but has nowhere to keep keys is not called a home for them.
    const QString nowhere = privacySentence(KeyPlace::nowhere);
    EXPECT_TRUE(nowhere.contains(QStringLiteral("keys you add cannot be saved"))) << nowhere.toStdString();
    EXPECT_FALSE(nowhere.contains(QStringLiteral("kept in your desktop keyring")));
    EXPECT_EQ(privacySentence(KeyPlace::keyring), privacySentence(true));
}

// Where the first save makes a keyring, the desktop asks for its password then: the welcome
// says that one question comes later instead of promising that nothing pops up, and the
// keyring's other words say where keys will be.
TEST(PermissionKinds, AKeyringTheFirstSaveMakesIsSaidWherever) {
    const QString never = QStringLiteral("nothing pops up later");
    for (KeyPlace place : {KeyPlace::keyring, KeyPlace::memory, KeyPlace::nowhere, KeyPlace::newKeyring}) {
        const bool asks = place == KeyPlace::newKeyring;
        const QString unlocks = permissionsUnlocks(place);
        EXPECT_EQ(unlocks.contains(never), !asks) << unlocks.toStdString();
        EXPECT_EQ(unlocks.contains(QStringLiteral("asks you for a password for a new one")), asks) << unlocks.toStdString();
        EXPECT_EQ(keyringNote(place).contains(QStringLiteral("none yet")), asks) << keyringNote(place).toStdString();
        EXPECT_EQ(firstSaveNote(place).contains(QStringLiteral("It has none yet")), asks);
    }
    EXPECT_TRUE(privacySentence(KeyPlace::newKeyring).endsWith(QStringLiteral("which the first save makes.")));
}
