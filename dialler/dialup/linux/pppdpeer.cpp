/*
 * Turns a dial-up entry into the text of its pppd peer file. The entry's name becomes a pppd-safe
 * peer and link name, each option word is quoted only when pppd needs it, and the connect line
 * carries a chat command whose own arguments are quoted for the shell.
 */
#include "pppdpeer.h"

namespace tessaris::dialup {

QString peerName(const QString& entryName)
{
    // Only blanks are replaced, after trimming, so " TessarisModem 3 " gives "TessarisModem-3",
    // and two inner blanks give two hyphens.
    QString name = entryName.trimmed();
    name.replace(QLatin1Char(' '), QLatin1Char('-'));
    return name;
}

QString pppdWord(const QString& word)
{
    // An empty word starts out not plain, so it comes back as "" and still stands as one word to
    // pppd.
    bool plain = !word.isEmpty();
    for (const QChar c : word) {
        if (c.isSpace() || c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('\\')
            || c == QLatin1Char('#')) {
            plain = false;
            break;
        }
    }
    if (plain)
        return word;
    QString quoted = QStringLiteral("\"");
    for (const QChar c : word) {
        // Inside the quotes only the double quote and the backslash are escaped, so a"b becomes
        // "a\"b". A single quote, # or blank just needs the surrounding quotes.
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return quoted + QLatin1Char('"');
}

QString connectScript(const QString& chatProgram)
{
    // pppd hands the script to /bin/sh, so the chat words are quoted for the
    // shell: the dial string holds a glob character.
    return chatProgram
        + QStringLiteral(" -v -s"
                         " ABORT 'NO CARRIER' ABORT ERROR ABORT BUSY ABORT 'NO DIALTONE' ABORT 'NO ANSWER'"
                         " TIMEOUT %1 '' AT OK-AT-OK 'ATD%2'"
                         " TIMEOUT %3 CONNECT ''")
              .arg(chatCommandTimeoutS)
              .arg(QLatin1String(entryPhoneNumber))
              .arg(chatConnectTimeoutS);
}

QByteArray peerFileText(const PeerFile& peer)
{
    QString text;
    text += QStringLiteral("# %1 on %2, written by the Tessaris Modem Connector.\n")
                .arg(peer.entryName, peer.modemName);
    // The profile comes first so that the entry's own lines win.
    text += QStringLiteral("file ") + pppdWord(peer.profileFile) + QLatin1Char('\n');
    text += pppdWord(peer.device) + QLatin1Char('\n');
    text += QStringLiteral("connect ") + pppdWord(connectScript()) + QLatin1Char('\n');
    text += QStringLiteral("linkname ") + pppdWord(peerName(peer.entryName)) + QLatin1Char('\n');
    text += QStringLiteral("updetach\n");
    return text.toUtf8();
}

} // namespace tessaris::dialup
