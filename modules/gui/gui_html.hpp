#pragma once

// Decoding of HTML character references in text typed by the user.

#include <QString>

// The text with every HTML character reference replaced by the character it stands for, as an
// HTML parser reads text content: named references ("&amp;", and the legacy names that may go
// without their semicolon, such as "&amp"), decimal ("&#38;") and hexadecimal ("&#x26;")
// references with or without the closing semicolon. A numeric reference to 0, to a surrogate or
// beyond U+10FFFF gives U+FFFD; 128 to 159 give the characters of the Windows-1252 code page. An
// ampersand that starts no known reference stays as it is.
QString html_unescape(const QString& text);
