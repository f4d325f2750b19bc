#pragma once

#include "VetraNative/Summary/SummaryService.h"

namespace vetra {

class ApprovalService;
class CallPeek;
class CallWatch;
class DayService;
class DownloadsWatcher;
class EdsEventReader;
class NowPlayingService;
class PanelModel;
class SessionStore;
class TimeEngine;
class TileContext;
class UsageService;

// The summary over the panel's context `ctx` and the app's own services: the session store, the approval service, the day
// service, the time engine, the call watcher and its card, downloads, usage and the panel model
// (read each time, since the panel is built after the services). The summary may outlive the
// store, the card and the approvals: it then reads no sessions, brings no call forward and
// lists and decides no requests. So may the download watcher: it then lists no downloads. And
// the usage meters: the summary then reads no usage. So may the day and the calendar reader:
// it then lists no meetings and hears no ticks; the call watcher: it then shows no call; and
// the now-playing service: it then shows nothing playing; and the time engine: it then shows
// no time, stops no ring and hears nothing fire. The board is built again on every change of
// the day, the time engine, what plays (the now-playing service publishes the app's own
// player's changes too), the active downloads and the usage; the call is only read when the
// board is.
SummaryService::Sources summaryAppSources(TileContext& ctx, SessionStore* sessions, std::function<PanelModel*()> model,
                                          CallPeek* calls, ApprovalService* approvals, DownloadsWatcher* downloads,
                                          UsageService* usage, DayService* day, EdsEventReader* reader,
                                          CallWatch* callWatch, NowPlayingService* nowPlaying, TimeEngine* time);

} // namespace vetra
