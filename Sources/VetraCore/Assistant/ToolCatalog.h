#pragma once

#include "VetraCore/Assistant/ToolRegistry.h"

#include <QHash>
#include <QList>
#include <QString>

namespace vetra {

// The definitions of every tool the assistant can offer, with the descriptions the model reads
// to choose one. Binds nothing: the tool bindings pair them with the features' hosts, and the
// home feature registers the last six itself. Built once on first use; safe to read from any
// thread afterwards.
namespace ToolCatalog {
const ToolDef& openClaudeCode();
const ToolDef& resumeRecentSession();
const ToolDef& addTask();
const ToolDef& addNote();
const ToolDef& listTasks();
const ToolDef& playMusic();
const ToolDef& pauseMusic();
const ToolDef& focusTimer();
const ToolDef& showCard();
const ToolDef& openApp();
const ToolDef& openURL();
const ToolDef& runShell();
const ToolDef& sayStatus();
const ToolDef& stopAgentRun();
const ToolDef& setRoastLevel();
const ToolDef& setTimer();
const ToolDef& setAlarm();
const ToolDef& whatsOnToday();
const ToolDef& addReminder();
const ToolDef& createTrigger();
const ToolDef& listTriggers();
const ToolDef& planMyDay();
const ToolDef& logCheckIn();
const ToolDef& snoozeCheckIn();
const ToolDef& triageMail();
const ToolDef& readUrgentMail();
const ToolDef& draftReply();
const ToolDef& archiveNewsletters();
const ToolDef& approvePendingMailActions();
const ToolDef& botMessage();
const ToolDef& claudeUsage();
const ToolDef& connectionStatus();
const ToolDef& testConnection();
const ToolDef& listDevices();
const ToolDef& setDevice();
const ToolDef& runScene();
const ToolDef& alexaSay();
const ToolDef& alexaRoutine();
const ToolDef& readSensor();

// All 39, in the catalog's order.
const QList<ToolDef>& all();
// The progress word of the tools that bring none of their own.
const QHash<QString, QString>& builtInWords();
} // namespace ToolCatalog

} // namespace vetra
