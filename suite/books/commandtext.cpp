/*
 * Scans user text unit by unit, stopping at the first forbidden one; empty text passes both
 * checks.
 */
#include "commandtext.h"

namespace CommandText {

namespace {
constexpr char16_t ctrlZ = 26;
constexpr char16_t escape = 27;
constexpr char16_t del = 127;
} // namespace

bool fitsQuotedParameter(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Units are compared singly, so the surrogate halves of an emoji, all above 127, pass.
        if (u == u'"' || u < 32 || u == del)
            return false;
    }
    return true;
}

bool fitsMessageText(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() == ctrlZ || c.unicode() == escape)
            return false;
    }
    return true;
}

} // namespace CommandText
