/*
 * Keeps each registered modem as its own key=value file in the configured modems folder.
 * modemRecordText writes a record as text, and parseModemRecord reads that text back.
 * readModemRecords lists the folder's ".modem" files in name order and parses each one it can
 * open.
 */
#include "modemrecord.h"

#include <QDir>
#include <QFile>

namespace tessaris::connector {

QString modemRecordPath(const ConnectorPaths& paths, const QString& name)
{
    // For example, modemsDir "/etc/x/modems" and name "Phone" give "/etc/x/modems/Phone.modem".
    return paths.modemsDir + QLatin1Char('/') + name + modemRecordSuffix;
}

QByteArray modemRecordText(const ModemRecord& record)
{
    QByteArray text;
    text += "name=" + record.name.toUtf8() + '\n';
    // An empty type is written as "modem", so a record written here and read back never has an
    // empty type.
    text += "type=" + (record.type.isEmpty() ? QByteArray("modem") : record.type.toUtf8()) + '\n';
    text += "port=" + record.port.toUtf8() + '\n';
    text += "device=" + record.device.toUtf8() + '\n';
    return text;
}

//   name=Tessaris GPRS Modem
//   type=modem
//   port=COM3
//   device=/dev/ttyACM0
ModemRecord parseModemRecord(const QByteArray& text, const QString& fileName)
{
    ModemRecord record;
    // The file name without its suffix is the fallback name: "Phone.modem" gives "Phone", which
    // stays unless a non-empty name key follows.
    if (fileName.endsWith(modemRecordSuffix))
        record.name = fileName.chopped(modemRecordSuffix.size());
    for (const QByteArray& rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        const int equals = line.indexOf('=');
        // Skips comment lines, lines without "=", and lines whose key would be empty because "="
        // comes first; a repeated key overwrites the earlier value.
        if (line.startsWith('#') || equals <= 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QString value = QString::fromUtf8(line.mid(equals + 1).trimmed());
        if (key == "name" && !value.isEmpty())
            record.name = value;
        else if (key == "type")
            record.type = value;
        else if (key == "port")
            record.port = value;
        else if (key == "device")
            record.device = value;
    }
    return record;
}

QStringList modemRecordFileNames(const ConnectorPaths& paths)
{
    return QDir(paths.modemsDir).entryList({QLatin1Char('*') + modemRecordSuffix}, QDir::Files, QDir::Name);
}

QList<ModemRecord> readModemRecords(const ConnectorPaths& paths)
{
    QList<ModemRecord> records;
    const QDir dir(paths.modemsDir);
    for (const QString& fileName : modemRecordFileNames(paths)) {
        QFile file(dir.filePath(fileName));
        // Files that cannot be opened are left out of the list without any report.
        if (file.open(QIODevice::ReadOnly))
            records.append(parseModemRecord(file.readAll(), fileName));
    }
    return records;
}

} // namespace tessaris::connector
