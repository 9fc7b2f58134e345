#pragma once

// The connector's settings that creating an entry reads and writes
// ("NoOfDialups", "CurrentPort", "ports/%1"), behind an interface so that
// tests can hand in a scratch store.

#include <QSettings>
#include <QString>

#include <memory>

namespace tessaris::dialup {

class DialupSettings {
public:
    virtual ~DialupSettings() = default;
    virtual int noOfDialups() const = 0;  // 0 when never stored
    virtual void setNoOfDialups(int count) = 0;
    virtual int currentPort() const = 0;  // 0 when never stored
    virtual QString portEntry(int port) const = 0;  // empty when never stored
    // `key` as planEntry() gives it: "ports/7".
    virtual void setPortEntry(const QString& key, const QString& entryName) = 0;
};

// Over a QSettings: the application's own store by default, or the one given.
class QSettingsDialupSettings : public DialupSettings {
public:
    QSettingsDialupSettings();
    explicit QSettingsDialupSettings(std::unique_ptr<QSettings> settings);

    int noOfDialups() const override;
    void setNoOfDialups(int count) override;
    int currentPort() const override;
    QString portEntry(int port) const override;
    void setPortEntry(const QString& key, const QString& entryName) override;

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace tessaris::dialup
