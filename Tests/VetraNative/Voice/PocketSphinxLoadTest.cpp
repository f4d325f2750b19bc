// The recogniser's library is opened when a listener first gets ready, not at start: without
// it the listener says what to install and every call after is a quiet no-op.
#include "VetraNative/Voice/SpeechRecognizer.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vetra;

TEST(PocketSphinxLoad, WithoutTheLibraryRecognitionSaysWhatToInstall) {
    const PocketSphinxRecognizer::Model model = PocketSphinxRecognizer::Model::installed();
    if (!model.present()) GTEST_SKIP() << "the pocketsphinx-en-us model is not installed";
    PocketSphinxRecognizer recognizer(model, "libpocketsphinx.so.0-not-installed");
    for (int round = 0; round < 2; ++round) {
        const auto why = recognizer.unavailable();
        ASSERT_TRUE(why);
        EXPECT_EQ(*why,
                  "speech recognition is off: its recogniser is not installed. Install libpocketsphinx3.");
    }
    recognizer.setWords(VoiceGrammar::Words{});
    recognizer.begin();
    const std::vector<std::int16_t> samples(1600, 300);
    recognizer.feed(samples.data(), int(samples.size()));
    EXPECT_EQ(recognizer.partial(), "");
    EXPECT_EQ(recognizer.finish(), "");
}

TEST(PocketSphinxLoad, TheInstalledLibraryOpensOnFirstUse) {
    const PocketSphinxRecognizer::Model model = PocketSphinxRecognizer::Model::installed();
    if (!model.present()) GTEST_SKIP() << "the pocketsphinx-en-us model is not installed";
    PocketSphinxRecognizer recognizer(model);
    EXPECT_EQ(recognizer.unavailable(), std::nullopt);
}
