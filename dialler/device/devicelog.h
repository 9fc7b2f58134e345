#pragma once

// The connector's diagnostic lines. Their wording is what people grep the
// log for, so every operation builds them the same way.

#include <string>
#include <string_view>

namespace tessaris::device {

// "Msg from <operation> - <text>"
std::string progressLine(std::string_view operation, std::string_view text);
// "ERROR <operation> - <text>"
std::string failureLine(std::string_view operation, std::string_view text);

// Both go to the platform layer's log sink.
void reportProgress(std::string_view operation, std::string_view text);
void reportFailure(std::string_view operation, std::string_view text);

} // namespace tessaris::device
