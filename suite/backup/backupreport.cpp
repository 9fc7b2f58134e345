/*
 * Turns a BackupReport into the text users read. summary() gives one line for a backup or a
 * restore, and notPlacedLines() lists each entry not placed. A restore summary puts the per-book
 * counts first, then one clause per distinct reason an entry was not placed, telling a lost link
 * from a book's refusal.
 */
#include "backupreport.h"

#include <QFileInfo>

namespace {

// "3 did not fit: the SIM is full", one clause per reason, in the order the
// reasons first came up.
QStringList reasonClauses(const QList<BackupReport::NotPlaced>& notPlaced)
{
    // Three lists kept index for index: each distinct reason, how many entries gave it, and the
    // linkLost flag of the first entry with it.
    QStringList reasons;
    QList<int> counts;
    QList<bool> linkLost;
    for (const BackupReport::NotPlaced& n : notPlaced) {
        // Reasons match by exact text. A repeat only adds to the count, and its own linkLost is
        // not looked at. For example, three entries with "the SIM is full" give "3 did not fit:
        // the SIM is full".
        const qsizetype at = reasons.indexOf(n.why);
        if (at >= 0) {
            ++counts[at];
            continue;
        }
        reasons.append(n.why);
        counts.append(1);
        linkLost.append(n.linkLost);
    }
    QStringList clauses;
    for (qsizetype i = 0; i < reasons.size(); ++i) {
        clauses.append(QStringLiteral("%1 %2: %3")
                           .arg(counts.at(i))
                           .arg(linkLost.at(i) ? QStringLiteral("not written") : QStringLiteral("did not fit"),
                                reasons.at(i)));
    }
    return clauses;
}

} // namespace

QString BackupReport::summary() const
{
    const QString file = QFileInfo(fileName).fileName();
    // A backup summary does not use notPlaced or unchecked.
    if (direction == Direction::Backup) {
        QString text = QStringLiteral("Saved %1 + %2 contacts and %3 messages to %4")
                           .arg(mobile.written)
                           .arg(sim.written)
                           .arg(messages.written)
                           .arg(file);
        if (alreadyThere() > 0)
            text += QStringLiteral("; %1 the phone holds twice were kept once").arg(alreadyThere());
        return text;
    }
    QStringList parts {QStringLiteral("%1 %2, %3 %4, %5 %6 written")
                           .arg(mobile.name)
                           .arg(mobile.written)
                           .arg(sim.name)
                           .arg(sim.written)
                           .arg(messages.name)
                           .arg(messages.written)};
    parts += reasonClauses(notPlaced);
    if (alreadyThere() > 0)
        parts.append(QStringLiteral("%1 already on the phone, not added again").arg(alreadyThere()));
    // The note about a file with no record of being complete comes last.
    if (unchecked)
        parts.append(QStringLiteral("%1 is a backup of an earlier version, without a record of being complete: "
                                    "whether it held the whole phone cannot be checked")
                         .arg(file));
    return parts.join(QStringLiteral("; "));
}

QStringList BackupReport::notPlacedLines() const
{
    QStringList lines;
    for (const NotPlaced& n : notPlaced)
        lines.append(QStringLiteral("%1: %2: %3").arg(n.book, n.entry, n.why));
    return lines;
}
