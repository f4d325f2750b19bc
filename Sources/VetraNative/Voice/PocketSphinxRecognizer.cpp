#include "VetraNative/Voice/SpeechRecognizer.h"

#include "VetraCore/Support/Env.h"
#include "VetraNative/Support/SharedLibrary.h"

#include <QFileInfo>

#include <algorithm>
#include <mutex>
#include <vector>

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

// Every function of the recogniser's libraries (pocketsphinx and the sphinxbase it needs) the
// decoder calls, reached through the library opened when a listener first gets ready.
#define VETRA_POCKETSPHINX_CALLS(X)                                                                          \
    X(cmd_ln_free_r)                                                                                         \
    X(cmd_ln_init)                                                                                           \
    X(err_set_logfp)                                                                                         \
    X(ps_add_word)                                                                                           \
    X(ps_args)                                                                                               \
    X(ps_end_utt)                                                                                            \
    X(ps_free)                                                                                               \
    X(ps_get_hyp)                                                                                            \
    X(ps_init)                                                                                               \
    X(ps_lookup_word)                                                                                        \
    X(ps_process_raw)                                                                                        \
    X(ps_set_jsgf_string)                                                                                    \
    X(ps_set_lm_file)                                                                                        \
    X(ps_set_search)                                                                                         \
    X(ps_start_utt)

namespace vetra {

namespace pocketsphinxdetail {
struct Calls {
    VETRA_POCKETSPHINX_CALLS(VETRA_LIBRARY_SLOT)
};

std::optional<Calls> load(const QByteArray& soname) {
    SharedLibrary library(soname);
    Calls calls;
    VETRA_POCKETSPHINX_CALLS(VETRA_LIBRARY_BIND)
    if (!library.whole()) {
        VLOG(QStringLiteral("voice: the recogniser library is not installed: ") + library.problem());
        return std::nullopt;
    }
    return calls;
}

// Names the app's phrases use that the stock dictionary lacks.
const std::pair<const char*, const char*> extraWords[] = {
    {"pindle", "P IH N D AH L"}, {"codex", "K OW D EH K S"}, {"anthropic", "AE N TH R AA P IH K"},
    {"vetra", "V EH T R AH"}};

// The decoder library keeps its log stream, and parts of its model loading, in process-wide
// state: a "-logfn" per decoder reopens that one stream under every other decoder still
// loading, which crashed when two listeners made their decoders at once. So logging is
// switched off once for the process, and decoders are made and freed one at a time.
std::mutex& decoderLifeLock() {
    static std::mutex lock;
    return lock;
}

void quietLibraryLog(const Calls& sp) {
    static std::once_flag once;
    std::call_once(once, [&sp] { sp.err_set_logfp(nullptr); });
}
} // namespace pocketsphinxdetail

struct PocketSphinxRecognizer::Decoder {
    std::optional<pocketsphinxdetail::Calls> sp; // the library's functions, once opened
    bool looked = false;                         // the library was looked for
    ps_decoder_t* ps = nullptr;
    bool lmLoaded = false;
    bool inUtterance = false;
    std::vector<std::int16_t> heard; // this utterance, for the open model's second look
    ~Decoder() {
        if (!ps) return;
        const std::lock_guard lock(pocketsphinxdetail::decoderLifeLock());
        sp->ps_free(ps);
    }
};

PocketSphinxRecognizer::Model PocketSphinxRecognizer::Model::installed() {
    const QString root = QStringLiteral("/usr/share/pocketsphinx/model/en-us");
    return {root + QStringLiteral("/en-us"), root + QStringLiteral("/cmudict-en-us.dict"),
            root + QStringLiteral("/en-us.lm.bin")};
}

bool PocketSphinxRecognizer::Model::present() const {
    return QFileInfo(acoustic + QStringLiteral("/mdef")).exists() && QFileInfo(dictionary).exists();
}

PocketSphinxRecognizer::PocketSphinxRecognizer(Model model, QByteArray library)
    : d_(std::make_unique<Decoder>()), model_(std::move(model)), library_(std::move(library)) {}

PocketSphinxRecognizer::~PocketSphinxRecognizer() = default;

std::optional<QString> PocketSphinxRecognizer::missing() {
    if (!model_.present())
        return QStringLiteral("speech recognition is off: its English model is not installed. Install "
                              "pocketsphinx-en-us.");
    if (!d_->looked) d_->sp = pocketsphinxdetail::load(library_);
    d_->looked = true;
    if (!d_->sp)
        return QStringLiteral(
            "speech recognition is off: its recogniser is not installed. Install libpocketsphinx3.");
    return std::nullopt;
}

std::optional<QString> PocketSphinxRecognizer::unavailable() {
    if (const auto why = missing()) return why;
    if (ready()) return std::nullopt;
    return QStringLiteral("speech recognition is not available right now");
}

bool PocketSphinxRecognizer::loaded() const { return d_->ps != nullptr; }

bool PocketSphinxRecognizer::ready() {
    if (d_->ps) return true;
    if (!d_->looked) d_->sp = pocketsphinxdetail::load(library_);
    d_->looked = true;
    if (!d_->sp) return false;
    const QByteArray hmm = model_.acoustic.toUtf8();
    const QByteArray dict = model_.dictionary.toUtf8();
    pocketsphinxdetail::quietLibraryLog(*d_->sp);
    const std::lock_guard lock(pocketsphinxdetail::decoderLifeLock());
    cmd_ln_t* config = d_->sp->cmd_ln_init(nullptr, d_->sp->ps_args(), TRUE, "-hmm", hmm.constData(), "-dict",
                                           dict.constData(), nullptr);
    if (!config) return false;
    d_->ps = d_->sp->ps_init(config);
    d_->sp->cmd_ln_free_r(config);
    if (!d_->ps) return false;
    for (const auto& [word, phones] : pocketsphinxdetail::extraWords)
        if (!d_->sp->ps_lookup_word(d_->ps, word)) d_->sp->ps_add_word(d_->ps, word, phones, FALSE);
    return true;
}

void PocketSphinxRecognizer::setWords(const VoiceGrammar::Words& words) { wanted_ = words; }

void PocketSphinxRecognizer::begin() {
    if (!ready()) return;
    // An utterance abandoned half-way is closed before the next one opens.
    if (d_->inUtterance) d_->sp->ps_end_utt(d_->ps);
    d_->inUtterance = false;
    if (wanted_) {
        ps_decoder_t* ps = d_->ps;
        const auto lookup = d_->sp->ps_lookup_word;
        const QString text = VoiceGrammar::jsgf(*wanted_, [ps, lookup](const QString& word) {
            return lookup(ps, word.toUtf8().constData()) != nullptr;
        });
        wanted_.reset();
        if (text != grammar_) {
            if (d_->sp->ps_set_jsgf_string(d_->ps, "grammar", text.toUtf8().constData()) == 0) {
                grammar_ = text;
            } else {
                VLOG(QStringLiteral("voice: the phrase grammar was refused"));
            }
        }
    }
    if (grammar_.isEmpty()) return;
    d_->sp->ps_set_search(d_->ps, "grammar");
    d_->heard.clear();
    d_->inUtterance = d_->sp->ps_start_utt(d_->ps) == 0;
}

void PocketSphinxRecognizer::feed(const std::int16_t* samples, int count) {
    if (!d_->inUtterance || count <= 0) return;
    // A block of exact zeros is no sound at all (an idle device, never a room): fed in, it
    // would drag the live cepstral mean the next words are heard against.
    if (std::all_of(samples, samples + count, [](std::int16_t v) { return v == 0; })) return;
    d_->heard.insert(d_->heard.end(), samples, samples + count);
    d_->sp->ps_process_raw(d_->ps, samples, size_t(count), FALSE, FALSE);
}

QString PocketSphinxRecognizer::partial() {
    if (!d_->inUtterance) return {};
    int32 score = 0;
    const char* hyp = d_->sp->ps_get_hyp(d_->ps, &score);
    return hyp ? QString::fromUtf8(hyp) : QString();
}

QString PocketSphinxRecognizer::finish() {
    if (!d_->inUtterance) return {};
    d_->inUtterance = false;
    d_->sp->ps_end_utt(d_->ps);
    int32 score = 0;
    const char* hyp = d_->sp->ps_get_hyp(d_->ps, &score);
    const QString text = hyp ? QString::fromUtf8(hyp).trimmed() : QString();
    // No path through the grammar took the utterance: the open model has a second look.
    return text.isEmpty() ? fallback() : text;
}

QString PocketSphinxRecognizer::fallback() {
    if (d_->heard.empty()) return {};
    if (!d_->lmLoaded) {
        if (!QFileInfo(model_.language).exists()) return {};
        d_->lmLoaded = d_->sp->ps_set_lm_file(d_->ps, "lm", model_.language.toUtf8().constData()) == 0;
        if (!d_->lmLoaded) return {};
    }
    d_->sp->ps_set_search(d_->ps, "lm");
    QString text;
    if (d_->sp->ps_start_utt(d_->ps) == 0) {
        d_->sp->ps_process_raw(d_->ps, d_->heard.data(), d_->heard.size(), FALSE, TRUE);
        d_->sp->ps_end_utt(d_->ps);
        int32 score = 0;
        const char* hyp = d_->sp->ps_get_hyp(d_->ps, &score);
        if (hyp) text = QString::fromUtf8(hyp).trimmed();
    }
    d_->sp->ps_set_search(d_->ps, "grammar");
    return text;
}

} // namespace vetra

#undef VETRA_POCKETSPHINX_CALLS
