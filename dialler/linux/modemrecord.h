#pragma once

#include "connectorpaths.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace tessaris::connector {

// A modem the set-up registered, kept as "<modemsDir>/<name>.modem" with
// "key=value" lines. Device set-up writes these and dial-up reads them: one
// format, kept here.
struct ModemRecord {
    QString name;
    QString type;    // "modem" for every record the set-up writes
    QString port;    // "COM3"
    QString device;  // "/dev/ttyACM0"; empty when the port was not present
};

inline const QString modemRecordSuffix = QStringLiteral(".modem");

QString modemRecordPath(const ConnectorPaths& paths, const QString& name);
QByteArray modemRecordText(const ModemRecord& record);
// A record without a name key is called by its file's name.
ModemRecord parseModemRecord(const QByteArray& text, const QString& fileName = QString());
// Every readable record, by file name.
QList<ModemRecord> readModemRecords(const ConnectorPaths& paths);
// The names the records' files take, whatever their name keys say.
QStringList modemRecordFileNames(const ConnectorPaths& paths);

} // namespace tessaris::connector
