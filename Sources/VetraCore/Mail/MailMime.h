#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vetra {

// Small pieces of Internet message handling that the .eml reader, the Gmail message reader and
// the draft writer share: character sets, encoded words and header values that are safe to
// write.
namespace MailMime {

// The "charset" parameter of a Content-Type value, lower-cased and unquoted; empty when none.
QString charsetOf(const QString& contentType);
// Bytes read in the named character set (ICU's converters know the common names and aliases).
// No name, "us-ascii" and unknown names read as UTF-8. Bytes that do not form a character
// become U+FFFD, so one bad byte never loses the text around it.
QString decodeBytes(const QByteArray& bytes, const QString& charset);

// A header value with its RFC 2047 encoded words ("=?UTF-8?B?...?=", "=?iso-8859-1?Q?...?=")
// read; white space between two adjacent encoded words is dropped. Malformed words stay as
// they are.
QString decodeWords(const QString& value);

// A header value that cannot end its line: every run of CR, LF and NUL becomes one space.
QString singleLine(const QString& value);
// A header value ready to write after "Name: ": single-lined, and, when it holds anything but
// printable ASCII, written as UTF-8 encoded words of at most 75 characters on folded lines.
// `nameLength` is the length of "Name: ", so the first line stays short too.
QString headerValue(const QString& value, int nameLength);

// Whether the text is one plain address (RFC 5322 addr-spec, dot-atom on both sides, ASCII
// only, at most 254 characters): no display name, no comments, no quotes, no white space.
bool isAddrSpec(const QString& text);
// Whether the text is a Message-ID's inside (what stands between "<" and ">"): printable ASCII
// without white space, "<" or ">", with an "@", at most 250 characters.
bool isMessageIdBody(const QString& text);

} // namespace MailMime

} // namespace vetra
