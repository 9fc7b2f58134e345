/*
 * Keeps every setting as a string under its key in values, parsing numbers when they are read. A
 * missing key reads as 0 for a number and as empty text otherwise, so a test sets only the keys it
 * needs.
 */
#pragma once

#include "entrysettings.h"

#include <map>
#include <string>

// A scratch settings store; `values` is what a settings file would hold.
class MemorySettings : public tessaris::dialup::EntrySettings {
public:
    std::map<std::string, std::string> values;

    int noOfDialups() const override { return number("NoOfDialups"); }
    void setNoOfDialups(int count) override { values["NoOfDialups"] = std::to_string(count); }
    int currentPort() const override { return number("CurrentPort"); }
    std::string portEntry(int port) const override { return text("ports/" + std::to_string(port)); }
    // Writes under exactly the key it is given, while portEntry reads from ports/<n>, so callers
    // must pass that form of key.
    void setPortEntry(const std::string& key, const std::string& entryName) override { values[key] = entryName; }

private:
    std::string text(const std::string& key) const
    {
        const auto found = values.find(key);
        return found == values.end() ? std::string() : found->second;
    }
    int number(const std::string& key) const
    {
        const std::string value = text(key);
        // std::stoi throws on text that does not begin with a number.
        return value.empty() ? 0 : std::stoi(value);
    }
};
