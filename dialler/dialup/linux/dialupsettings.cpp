/*
 * Keeps the entry counters in a QSettings. Each setter calls sync() so the value reaches storage
 * at once, and missing keys read as 0 or an empty string.
 */
#include "dialupsettings.h"

namespace tessaris::dialup {

QSettingsDialupSettings::QSettingsDialupSettings()
    : m_settings(std::make_unique<QSettings>())
{
}

QSettingsDialupSettings::QSettingsDialupSettings(std::unique_ptr<QSettings> settings)
    : m_settings(std::move(settings))
{
}

int QSettingsDialupSettings::noOfDialups() const
{
    return m_settings->value(QStringLiteral("NoOfDialups"), 0).toInt();
}

void QSettingsDialupSettings::setNoOfDialups(int count)
{
    m_settings->setValue(QStringLiteral("NoOfDialups"), count);
    m_settings->sync();
}

int QSettingsDialupSettings::currentPort() const
{
    return m_settings->value(QStringLiteral("CurrentPort"), 0).toInt();
}

QString QSettingsDialupSettings::portEntry(int port) const
{
    // The key is built the way planEntry() builds it, so port 7 reads "ports/7".
    return m_settings->value(QStringLiteral("ports/%1").arg(port)).toString();
}

void QSettingsDialupSettings::setPortEntry(const QString& key, const QString& entryName)
{
    m_settings->setValue(key, entryName);
    m_settings->sync();
}

} // namespace tessaris::dialup
