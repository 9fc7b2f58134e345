/*
 * Builds the connector's two kinds of diagnostic line by joining a fixed prefix, the operation and
 * the text with " - ", and hands each finished line to platform::log; the report functions only
 * wrap the two builders.
 */
#include "devicelog.h"

#include "serialport.h"

namespace tessaris::device {

std::string progressLine(std::string_view operation, std::string_view text)
{
    std::string line = "Msg from ";
    line += operation;
    line += " - ";
    line += text;
    return line;
}

std::string failureLine(std::string_view operation, std::string_view text)
{
    std::string line = "ERROR ";
    line += operation;
    line += " - ";
    line += text;
    return line;
}

void reportProgress(std::string_view operation, std::string_view text)
{
    platform::log(progressLine(operation, text));
}

void reportFailure(std::string_view operation, std::string_view text)
{
    platform::log(failureLine(operation, text));
}

} // namespace tessaris::device
