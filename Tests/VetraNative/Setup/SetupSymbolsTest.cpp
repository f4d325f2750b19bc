#include "VetraCore/Setup/PermissionKinds.h"
#include "VetraNative/Theme/SymbolIcons.h"

#include "Support/CardShots.h"

#include <gtest/gtest.h>
#include <QImage>

using namespace vetra;
using vetra::test::hasInk;

// Every glyph the setup screens draw is in the bundled icon set: an unknown name draws
// nothing, which leaves a row with an empty icon box.
TEST(SetupSymbols, EveryGlyphTheSetupScreensDrawIsInTheIconSet) {
    QStringList names;
    for (Setup::PermissionKind kind : Setup::allPermissionKinds())
        names << Setup::permissionRow(kind).symbol;
    // The lock of the flow's footer, the privacy card's shield, the agent badge, the picker's arrows.
    names << "lock.fill" << "lock.shield.fill" << "terminal" << "chevron.up.chevron.down";
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(SymbolIcons::has(name));
        const QImage image = SymbolIcons::image(name, 14, Qt::black, 2);
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(hasInk(image));
    }
}
