#include "VetraCore/Voice/VoiceGrammar.h"

#include <QRegularExpression>
#include <QSet>

namespace vetra {

namespace voicegrammardetail {

QString t(const char* text) { return QString::fromUtf8(text); }

// The verbs most tasks begin with, beside the day's own words.
const QStringList& taskVerbs() {
    static const QStringList list = QString::fromUtf8("buy call email pay book fix send check finish review clean order "
                                                      "renew cancel write read")
                                        .split(u' ', Qt::SkipEmptyParts);
    return list;
}

// Little words a free run would otherwise slip in anywhere.
bool stopWord(const QString& word) {
    static const QSet<QString> words{"the", "a", "an", "to", "of", "and", "for", "my", "me", "on", "in", "at", "with", "is"};
    return words.contains(word);
}

const QStringList& numberWords() {
    static const QStringList list{
        "one",     "two",     "three",     "four",     "five",    "six",       "seven",   "eight",       "nine",
        "ten",     "eleven",  "twelve",    "thirteen", "fourteen", "fifteen",  "sixteen", "seventeen",  "eighteen",
        "nineteen", "twenty", "twenty five", "thirty", "forty",   "forty five", "fifty",  "sixty",      "ninety"};
    return list;
}

QString alternatives(const QStringList& items, const std::function<bool(const QString&)>& known) {
    QStringList kept;
    QSet<QString> seen;
    for (const QString& item : items) {
        const QStringList w = VoiceGrammar::words(item);
        if (w.isEmpty()) continue;
        bool ok = true;
        for (const QString& word : w) ok = ok && (!known || known(word));
        const QString joined = w.join(u' ');
        if (!ok || seen.contains(joined)) continue;
        seen.insert(joined);
        kept.append(joined);
    }
    return kept.join(QStringLiteral(" | "));
}

} // namespace voicegrammardetail

using namespace voicegrammardetail;

const QList<VoiceGrammar::Phrase>& VoiceGrammar::phrases() {
    static const QList<Phrase> list{
        {t("say_status"), t("(what is | what's) running | what are you up to | (what's | what is) the status"),
         t("what is running")},
        {t("add_task"), t("add [a] task <free> | add <free> to my (list | tasks)"), t("add a task buy milk")},
        {t("list_tasks"), t("(list | read) my tasks | what are my tasks | what's on my list"), t("list my tasks")},
        {t("add_note"), t("(take | write) a note <free>"), t("take a note call the bank")},
        {t("play_music"), t("play <free> | play [some] music | resume the music"), t("play some music")},
        {t("pause_music"), t("(pause | stop) the music | pause music"), t("pause the music")},
        {t("focus_timer"),
         t("start [a] focus [session] [for <number> minutes] | (stop | pause) [the] focus [session] | start ultra focus"),
         t("start a focus session")},
        {t("set_timer"), t("set a timer for <number> minutes | start a <number> minute timer"),
         t("set a timer for five minutes")},
        {t("set_alarm"), t("(set | wake me with) an alarm (for | at) <clock> | wake me up at <clock>"),
         t("set an alarm for seven thirty")},
        {t("show_card"), t("show [me] the <card> [card] | open the <card> card | go to <card>"),
         t("show the mail card")},
        {t("open_app"), t("open <app> | launch <app> | start <app>"), t("open firefox")},
        {t("run_shell"), t("what time is it | what's the date | what day is it | what's my git status"),
         t("what time is it")},
        {t("stop_agent_run"), t("stop (that | the) run | kill it | stop the agent"), t("stop the run")},
        {t("set_roast_level"),
         t("roast me [harder] | stop roasting me | tone it down | set [the] roast level to <level>"),
         t("roast me harder")},
        {t("whats_on_today"), t("(what's | what is) on today | what do i have today | what's my day"),
         t("what's on today")},
        {t("add_reminder"), t("remind me to <free> | add a reminder [to] <free>"), t("remind me to call the bank")},
        {t("triage_mail"), t("check my (mail | inbox) | triage my (mail | inbox) | read my inbox"),
         t("check my mail")},
        {t("read_urgent_mail"), t("(read | what's) [my] urgent mail | anything urgent [in my mail]"),
         t("read my urgent mail")},
        {t("draft_reply"), t("reply to <free>"), t("reply to the bank")},
        {t("archive_newsletters"), t("(archive | clear) the newsletters"), t("archive the newsletters")},
        {t("approve_pending_mail_actions"), t("(approve | deny) (them | it | the mail actions)"), t("approve them")},
        {t("claude_usage"), t("how much claude have i used | (check | what's) my usage"),
         t("how much claude have i used")},
        {t("connection_status"), t("what am i connected to | connection status | what's connected"),
         t("what am i connected to")},
        {t("test_connection"), t("test [the] <connection> [connection]"), t("test the github connection")},
        {t("open_claude_code"), t("open (claude code | codex) | new claude session | open a terminal of claude"),
         t("open claude code")},
        {t("resume_recent_session"), t("resume (my last session | claude | codex)"), t("resume my last session")},
        {t("list_devices"), t("list [the] devices | what devices are there"), t("list the devices")},
        {t("set_device"), t("turn (on | off) [the] <free>"), t("turn off the lights")},
        {t("run_scene"), t("good night | movie time | i'm leaving | wake up"), t("good night")},
        {t(""), t("thank you | thanks | hello | hey pindle | good morning | what should i do [now] | what next"),
         t("thank you")},
    };
    return list;
}

QStringList VoiceGrammar::words(const QString& text) {
    static const QRegularExpression word(QStringLiteral("[a-z]+(?:'[a-z]+)?"));
    QStringList out;
    const QString lower = text.toLower();
    for (auto it = word.globalMatch(lower); it.hasNext();) out.append(it.next().captured());
    return out;
}

QString VoiceGrammar::jsgf(const Words& in, const std::function<bool(const QString&)>& known) {
    // The free part of a request is one of the day's titles whole, or a verb and a few of the
    // day's words. A verb only leads, so none slips in between two of the words.
    QStringList free;
    for (const QString& text : in.dayWords)
        for (const QString& word : words(text))
            if (!stopWord(word)) free.append(word);
    QString freeRule = alternatives(free, known);
    const QString verbs = alternatives(taskVerbs(), known);
    QStringList sayable;
    for (const QString& text : in.dayWords) {
        QStringList kept;
        for (const QString& word : words(text))
            if (!known || known(word)) kept.append(word);
        sayable.append(kept.join(u' '));
    }
    const QString titles = alternatives(sayable, known);
    QString cards = alternatives(in.cards, known);
    QString apps = alternatives(in.apps, known);
    const QString numbers = alternatives(numberWords(), known);
    const QString connections = alternatives(
        {"anthropic", "google", "github", "home assistant", "obsidian", "claude code", "codex", "gmail"}, known);
    // A slot with nothing the recogniser can say is a word it surely can.
    for (QString* rule : {&cards, &apps, &freeRule})
        if (rule->isEmpty()) *rule = QStringLiteral("the");

    QStringList asks;
    QStringList rules;
    int n = 0;
    for (const Phrase& p : phrases()) {
        if (!p.tool.isEmpty() && !in.tools.contains(p.tool)) continue;
        const QString name = QStringLiteral("ask%1").arg(n++);
        asks.append(u'<' + name + u'>');
        rules.append(u'<' + name + QStringLiteral("> = ") + p.rule + u';');
    }
    QString out = QStringLiteral("#JSGF V1.0;\ngrammar pindle;\npublic <request> = ") + asks.join(QStringLiteral(" | ")) +
                  QStringLiteral(";\n") + rules.join(u'\n') + u'\n';
    out += QStringLiteral("<number> = ") + numbers + QStringLiteral(";\n");
    out += QStringLiteral("<clock> = <number> [o'clock | thirty | fifteen | forty five] [in the (morning | evening) | tonight];\n");
    out += QStringLiteral("<level> = zero | one | two | three;\n");
    out += QStringLiteral("<connection> = ") + (connections.isEmpty() ? QStringLiteral("google") : connections) +
           QStringLiteral(";\n");
    out += QStringLiteral("<card> = ") + cards + QStringLiteral(";\n");
    out += QStringLiteral("<app> = ") + apps + QStringLiteral(";\n");
    // A few words at most: a longer free run makes the fixed words easier to mishear.
    out += QStringLiteral("<verb> = ") + (verbs.isEmpty() ? QStringLiteral("buy") : verbs) + QStringLiteral(";\n");
    out += QStringLiteral("<word> = ") + freeRule + QStringLiteral(";\n<free> = ") +
           (titles.isEmpty() ? QString() : titles + QStringLiteral(" | ")) +
           QStringLiteral("[<verb>] <word> [<word>] [<word>];\n");
    return out;
}

QStringList VoiceGrammar::examples(const QStringList& tools) {
    QStringList out;
    for (const Phrase& p : phrases())
        if (!p.tool.isEmpty() && tools.contains(p.tool)) out.append(p.example);
    return out;
}

} // namespace vetra
