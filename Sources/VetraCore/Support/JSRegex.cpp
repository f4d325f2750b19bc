#include "VetraCore/Support/JSRegex.h"

#include "VetraCore/Support/IcuText.h"
#include "VetraCore/Support/Text.h"

#include <QtGlobal>

namespace vetra {

namespace icutext {
struct CompiledRegex {
    std::unique_ptr<icu::RegexPattern> pattern;
};
} // namespace icutext

namespace {

std::shared_ptr<const icutext::CompiledRegex> compileOrDie(const QString& pattern, uint32_t options) {
    auto compiled = icutext::compile(pattern, options);
    if (!compiled) qFatal("regular expression does not compile: %s", qUtf8Printable(pattern));
    auto re = std::make_shared<icutext::CompiledRegex>();
    re->pattern = std::move(compiled);
    return re;
}

struct RawMatch {
    int32_t start = 0;
    int32_t end = 0;
    QList<std::optional<QString>> groups;
};

// Calls fn for each match left to right (the engine steps past empty matches itself); stops
// when fn returns false.
template <typename Fn> void eachMatch(const icu::RegexPattern& pattern, const QString& text, Fn fn) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString input = icutext::alias(text);
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(input, status));
    if (U_FAILURE(status)) return;
    while (matcher->find(status) && U_SUCCESS(status)) {
        RawMatch m;
        m.start = matcher->start(status);
        m.end = matcher->end(status);
        for (int32_t g = 0; g <= matcher->groupCount(); ++g) {
            UErrorCode groupStatus = U_ZERO_ERROR;
            const int32_t s = matcher->start(g, groupStatus);
            const int32_t e = matcher->end(g, groupStatus);
            if (U_FAILURE(groupStatus) || s < 0)
                m.groups.append(std::nullopt);
            else
                m.groups.append(text.mid(s, e - s));
        }
        if (!fn(std::move(m))) return;
    }
}

JSRe::Match toJSRe(RawMatch&& m) { return JSRe::Match{std::move(m.groups), m.start, m.end - m.start}; }

JSRegex::Match toJSRegex(RawMatch&& m) {
    return JSRegex::Match{m.start, m.end - m.start, std::move(m.groups)};
}

QString replaceLiterally(const icu::RegexPattern& pattern, const QString& text,
                         const std::function<QString(RawMatch&&)>& with) {
    QString out;
    qsizetype previous = 0;
    eachMatch(pattern, text, [&](RawMatch&& m) {
        out += QStringView(text).mid(previous, m.start - previous);
        previous = m.end;
        out += with(std::move(m));
        return true;
    });
    out += QStringView(text).mid(previous);
    return out;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// JSRe

JSRe::JSRe(const QString& pattern, const QString& flags)
    : re_(compileOrDie(pattern, icutext::flagOptions(flags))) {}

std::optional<JSRe::Match> JSRe::exec(const QString& text) const {
    std::optional<Match> found;
    eachMatch(*re_->pattern, text, [&](RawMatch&& m) {
        found = toJSRe(std::move(m));
        return false;
    });
    return found;
}

bool JSRe::test(const QString& text) const { return exec(text).has_value(); }

QList<JSRe::Match> JSRe::matches(const QString& text) const {
    QList<Match> all;
    eachMatch(*re_->pattern, text, [&](RawMatch&& m) {
        all.append(toJSRe(std::move(m)));
        return true;
    });
    return all;
}

QStringList JSRe::split(const QString& text) const {
    QStringList pieces;
    qsizetype previous = 0;
    eachMatch(*re_->pattern, text, [&](RawMatch&& m) {
        if (m.start == m.end && previous != 0 && m.start == previous) return true;
        pieces.append(text.mid(previous, m.start - previous));
        previous = m.end;
        return true;
    });
    pieces.append(text.mid(previous));
    return pieces;
}

QString JSRe::replaceAll(const QString& text, const std::function<QString(const Match&)>& replacement) const {
    return replaceLiterally(*re_->pattern, text,
                            [&](RawMatch&& m) { return replacement(toJSRe(std::move(m))); });
}

QString JSRe::replaceAll(const QString& text, const QString& with) const {
    return replaceLiterally(*re_->pattern, text, [&](RawMatch&&) { return with; });
}

struct JSRe::Scanner::Impl {
    const QString* text = nullptr;
    icu::UnicodeString input;
    std::unique_ptr<icu::RegexMatcher> matcher;

    std::optional<Match> take() const {
        UErrorCode status = U_ZERO_ERROR;
        Match m;
        m.location = matcher->start(status);
        m.length = matcher->end(status) - m.location;
        if (U_FAILURE(status)) return std::nullopt;
        const int32_t groups = matcher->groupCount();
        m.groups.reserve(groups + 1);
        for (int32_t g = 0; g <= groups; ++g) {
            UErrorCode groupStatus = U_ZERO_ERROR;
            const int32_t s = matcher->start(g, groupStatus);
            const int32_t e = matcher->end(g, groupStatus);
            if (U_FAILURE(groupStatus) || s < 0)
                m.groups.append(std::nullopt);
            else
                m.groups.append(text->mid(s, e - s));
        }
        return m;
    }

    bool region(qsizetype from) {
        if (!matcher || !text || from < 0 || from > text->size()) return false;
        UErrorCode status = U_ZERO_ERROR;
        matcher->region(static_cast<int64_t>(from), static_cast<int64_t>(text->size()), status);
        return U_SUCCESS(status);
    }
};

JSRe::Scanner::Scanner(const JSRe& re) : impl_(new Impl) {
    UErrorCode status = U_ZERO_ERROR;
    impl_->matcher.reset(re.re_->pattern->matcher(status));
    if (U_FAILURE(status)) impl_->matcher.reset();
}

JSRe::Scanner::Scanner(const JSRe& re, const QString& text) : Scanner(re) { reset(text); }

void JSRe::Scanner::reset(const QString& text) {
    impl_->text = &text;
    // An alias of the text's own UTF-16, never a copy.
    impl_->input.setTo(false, reinterpret_cast<const char16_t*>(text.constData()), static_cast<int32_t>(text.size()));
    if (impl_->matcher) impl_->matcher->reset(impl_->input);
}

JSRe::Scanner::~Scanner() = default;

std::optional<JSRe::Match> JSRe::Scanner::find(qsizetype from) {
    if (!impl_->region(from)) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    if (!impl_->matcher->find(status) || U_FAILURE(status)) return std::nullopt;
    return impl_->take();
}

std::optional<JSRe::Match> JSRe::Scanner::lookingAt(qsizetype from) {
    if (!impl_->region(from)) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    if (!impl_->matcher->lookingAt(status) || U_FAILURE(status)) return std::nullopt;
    return impl_->take();
}

QString jsPrefix(const QString& text, qsizetype n) {
    if (n >= text.size()) return text;
    if (n <= 0) return QString();
    if (text.at(n - 1).isHighSurrogate() && text.at(n).isLowSurrogate()) return Text::graphemePrefix(text, n);
    return text.left(n);
}

QString jsTrimmed(const QString& text) { return JSFormat::trim(text); }

// ---------------------------------------------------------------------------------------------
// JSRegex

JSRegex::JSRegex(const QString& pattern, const QString& flags)
    : re_(compileOrDie(pattern, icutext::flagOptions(flags, false, false))) {}

std::optional<JSRegex::Match> JSRegex::first(const QString& text) const {
    std::optional<Match> found;
    eachMatch(*re_->pattern, text, [&](RawMatch&& m) {
        found = toJSRegex(std::move(m));
        return false;
    });
    return found;
}

bool JSRegex::test(const QString& text) const { return first(text).has_value(); }

QList<JSRegex::Match> JSRegex::all(const QString& text) const {
    QList<Match> found;
    eachMatch(*re_->pattern, text, [&](RawMatch&& m) {
        found.append(toJSRegex(std::move(m)));
        return true;
    });
    return found;
}

QString JSRegex::replace(const QString& text, const QString& with) const {
    return replaceLiterally(*re_->pattern, text, [&](RawMatch&&) { return with; });
}

} // namespace vetra
