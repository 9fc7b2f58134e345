/*
 * Recognises unsolicited result codes with one anchored pattern and drops them from a list of
 * reply lines, keeping the rest in order.
 */
#include "unsolicited.h"

#include <QRegularExpression>

namespace Unsolicited {

bool isUnsolicited(const QString& line)
{
    // Built once; every listed code except RING must be followed by its colon.
    static const QRegularExpression pattern(QStringLiteral(
        "^(?:RING|\\+(?:CRING|CLIP|CCWA|CREG|CGREG|CEREG|CMTI|CDSI|CBMI|CUSD|CIEV|CSSI|CSSU|CTZV|CTZE|CGEV): ?.*)$"));
    return pattern.match(line).hasMatch();
}

QStringList withoutUnsolicited(const QStringList& lines)
{
    QStringList kept;
    kept.reserve(lines.size());
    for (const QString& line : lines) {
        if (!isUnsolicited(line))
            kept.append(line);
    }
    return kept;
}

} // namespace Unsolicited
