#pragma once

// The connector's settings that creating an entry reads and writes
// ("NoOfDialups", "CurrentPort", "ports/%1"), without Qt, so a back end that
// has no Qt can take them; the program hands in a store over its own
// settings, tests a scratch one. Text is UTF-8.

#include <string>

namespace tessaris::dialup {

class EntrySettings {
public:
    virtual ~EntrySettings() = default;
    virtual int noOfDialups() const = 0;              // 0 when never stored
    virtual void setNoOfDialups(int count) = 0;
    virtual int currentPort() const = 0;              // 0 when never stored
    virtual std::string portEntry(int port) const = 0;  // empty when never stored
    // `key` as planEntry() gives it: "ports/7".
    virtual void setPortEntry(const std::string& key, const std::string& entryName) = 0;
};

} // namespace tessaris::dialup
