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
        for (const auto& why : {recognizer.missing(), recognizer.unavailable()}) {
            ASSERT_TRUE(why);
            EXPECT_EQ(*why,
                      "speech recognition is off: its recogniser is not installed. Install libpocketsphinx3.");
        }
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
    // The check before a hold opens the library and reads no model; the first use loads it.
    EXPECT_EQ(recognizer.missing(), std::nullopt);
    EXPECT_FALSE(recognizer.loaded());
    EXPECT_EQ(recognizer.unavailable(), std::nullopt);
    EXPECT_TRUE(recognizer.loaded());
}
