#pragma once

#include "messageentry.h"
#include "phoneentry.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class EPhone;
class PhoneSimProcess;

// What an emulated phone holds when it starts.
struct SimState {
    QList<PhoneEntry> mobile; // positions are the phone's indexes
    QList<PhoneEntry> sim;
    int mobileLast = 250;
    int simLast = 250;
    QList<MessageEntry> messages;
    int messageSlots = 100;

    QJsonObject toJson() const;
};

// An emulated phone for one test, with its state file and command log in a
// folder of its own. Each gets a port number no earlier one had, so the
// EPhone made for it, which the suite never replaces, is new as well.
class SimPhone {
public:
    // The demo phone.
    explicit SimPhone(const QStringList& options = {});
    SimPhone(const SimState& state, const QStringList& options = {});
    ~SimPhone();

    // False with the reason in error() when the emulator did not come up.
    bool start();
    QString error() const { return m_error; }
    int portNumber() const { return m_port; }
    EPhone* phone() const;
    // The phone after what its first sighting learns (identity, character
    // set, both books' capacities): eight command lines, for tests that
    // count the lines after them.
    EPhone* seenPhone() const;
    void stop();

    // The state file as the phone last saved it.
    QJsonObject state() const;
    QJsonArray contacts(const QString& storage) const;
    QJsonArray messages() const;
    // The command lines the phone received since the last clearLog().
    QStringList log() const;
    void clearLog();

private:
    QStringList m_options;
    QTemporaryDir m_dir;
    std::unique_ptr<PhoneSimProcess> m_process;
    int m_port = 0;
    QString m_error;
};
