#include "VetraCore/Assistant/AssistantHosts.h"

#include "VetraCore/Support/EnumQText.h"

namespace vetra {

namespace {
constexpr EnumRow<FocusMode> kFocusModes[] = {
    {FocusMode::off, "off"}, {FocusMode::timer, "timer"}, {FocusMode::ultra, "ultra"}};
constexpr EnumRow<NoteTarget> kNoteTargets[] = {{NoteTarget::obsidian, "obsidian"}, {NoteTarget::local, "local"}};
} // namespace

QString rawValue(FocusMode mode) { return rawText(kFocusModes, mode); }
std::optional<FocusMode> parseFocusMode(const QString& raw) { return parseText(kFocusModes, raw); }
QString rawValue(NoteTarget target) { return rawText(kNoteTargets, target); }
std::optional<NoteTarget> parseNoteTarget(const QString& raw) { return parseText(kNoteTargets, raw); }

} // namespace vetra
