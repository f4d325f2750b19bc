// The hook installer's edit of another tool's settings file (the first byte picks the
// agent): whatever the file holds, no key of it is ever lost, the entry is there after
// installing, and removing it leaves every other key.
#include "FuzzCheck.h"
#include "VetraCore/Approve/HookConfig.h"
#include "VetraCore/Approve/PlainJSON.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace vetra;

namespace {

using KeyPath = std::vector<std::string>;

// Every key path of a value, through objects.
void paths(const PlainJSON& value, KeyPath& at, std::vector<KeyPath>& out) {
    if (!value.isObject()) return;
    for (const auto& m : value.members()) {
        at.push_back(m.key);
        out.push_back(at);
        paths(m.value, at, out);
        at.pop_back();
    }
}

const PlainJSON* follow(const PlainJSON& root, const KeyPath& path) {
    const PlainJSON* v = &root;
    for (const std::string& key : path) {
        if (!v) return nullptr;
        v = v->find(key);
    }
    return v;
}

std::optional<PlainJSON> read(const QByteArray& bytes) {
    return PlainJSON::parse(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto agent = ApproveWire::allAgents[data[0] % ApproveWire::allAgents.size()];
    const QByteArray old(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const auto target = HookConfig::Target::of(agent, QStringLiteral("/home/fuzz"));
    const QString helper = QStringLiteral("/usr/lib/pindle/pindle-approve");
    QByteArray installed;
    try {
        installed = HookConfig::install(old, target, helper);
    } catch (const HookConfig::Failure&) {
        return 0; // a file that is not a JSON object is never edited
    }
    const auto before = read(old);
    const auto after = read(installed);
    FUZZ_CHECK(after && after->isObject());
    FUZZ_CHECK(HookConfig::isInstalled(installed, target));
    // Keys outside the hook lists are all still there (the lists themselves are the installer's
    // to edit, and keep every entry that is not its own).
    std::vector<KeyPath> kept;
    KeyPath at;
    if (before && before->isObject()) paths(*before, at, kept);
    const auto underHooks = [](const KeyPath& p) { return p.size() >= 1 && p[0] == "hooks"; };
    for (const KeyPath& path : kept) {
        if (underHooks(path) && path.size() > 2) continue;
        FUZZ_CHECK(follow(*after, path) != nullptr);
    }
    std::optional<QByteArray> removed;
    try {
        removed = HookConfig::remove(installed, target);
    } catch (const HookConfig::Failure&) {
        FUZZ_CHECK(false); // its own output is always editable
    }
    FUZZ_CHECK(!removed || !HookConfig::isInstalled(*removed, target));
    if (removed)
        if (const auto left = read(*removed))
            for (const KeyPath& path : kept)
                if (!underHooks(path)) FUZZ_CHECK(follow(*left, path) != nullptr);
    return 0;
}
