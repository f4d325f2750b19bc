#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace vetra {

// What a spoken request may say, for a recogniser in command mode: the phrases of the tools
// that are offered, the names of the panel's cards, and the words of the day (task and event
// titles) for the free part of "add a task ...". Written as a JSGF grammar.
namespace VoiceGrammar {

struct Words {
    QStringList tools;    // the registered tools' names
    QStringList cards;    // the panel's card names ("today", "mail")
    QStringList dayWords; // titles of today's tasks and events
    QStringList apps;     // the desktop's app names
};

// One way of asking for a tool, in JSGF: "[]" optional, "|" inside "()" a choice, and the
// slots <number>, <clock>, <card>, <app>, <connection>, <level> and <free>.
struct Phrase {
    QString tool; // "" for conversation that is no tool
    QString rule;
    QString example; // a filled-in instance, to show the person
};
const QList<Phrase>& phrases();

// Lower-case words of a text as a recogniser's dictionary writes them (letters and inner
// apostrophes).
QStringList words(const QString& text);

// The grammar. `known` tells whether the recogniser can say a word; alternatives of a slot
// holding a word it cannot are left out.
QString jsgf(const Words& words, const std::function<bool(const QString& word)>& known);

// One example per offered tool, in the order of the phrase table: the listed phrases.
QStringList examples(const QStringList& tools);

} // namespace VoiceGrammar

} // namespace vetra
