// Test entry point for native tests: a QApplication on the offscreen platform unless
// the test environment chose another (the X11 tests run under Xvfb).
#include <QApplication>
#include "Support/RerunCases.h"
#include "Support/SpinGuard.h"
#include "Support/TestEnv.h"
#include "VetraCore/Notch/Goo.h"
#include "VetraNative/Support/OnUseModule.h"
#include "VetraNative/Theme/Theme.h"

#include <gmock/gmock.h>
#include <cstdlib>

namespace {

// Cases run in one process, in any order: one that picks a skin or a style for itself, or morphs
// an island under a skin without blur (which leaves the morphs' blur off for the process), must
// not decide how the next one draws, so each case starts from the look the program began with.
class KeepTheLook : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo&) override {
        vetra::Theme::setSkin(skin_);
        vetra::Theme::setStyle(style_);
        vetra::Theme::setGlassChosen(glass_);
        vetra::Theme::setAppearance(appearance_);
        vetra::MorphFade::setRadii(radii_);
    }

private:
    vetra::Skin skin_ = vetra::Theme::skin();
    vetra::ThemeStyle style_ = vetra::Theme::style();
    bool glass_ = vetra::Theme::glassChosen();
    vetra::ThemeName appearance_ = vetra::Theme::appearance();
    std::optional<vetra::BlurRadii> radii_ = vetra::MorphFade::radii();
};

} // namespace

int main(int argc, char** argv) {
    vetra::test::applyTestDefaults();
    vetra::test::endSpinsOnOneMessage();
    ::testing::InitGoogleMock(&argc, argv);
    vetra::test::narrowToRerunCases();
    QApplication app(argc, argv);
    vetra::OnUseModule::addFolder(QStringLiteral(VETRA_MODULE_DIR));
    ::testing::UnitTest::GetInstance()->listeners().Append(new KeepTheLook);
    return RUN_ALL_TESTS();
}
