#pragma once

#include "VetraNative/Summary/SummaryService.h"

namespace vetra {

class ApprovalService;
class CallPeek;
class DownloadsWatcher;
class NowPlayingService;
class PanelModel;
class SessionStore;

// The summary over the app's own services: the session store, the approval service, the day
// service, the time engine, the call watcher and its card, downloads, usage and the panel model
// (read each time, since the panel is built after the services). The summary may outlive the
// store, the card and the approvals: it then reads no sessions, brings no call forward and
// lists and decides no requests. So may the download watcher: it then lists no downloads;
// and the now-playing service: it then shows nothing playing.
SummaryService::Sources summaryAppSources(SessionStore* sessions, std::function<PanelModel*()> model, CallPeek* calls,
                                          ApprovalService* approvals, DownloadsWatcher* downloads,
                                          NowPlayingService* nowPlaying);

} // namespace vetra
