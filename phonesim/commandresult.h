#pragma once

#include <QByteArray>
#include <QList>

namespace tessaris::phonesim {

// Error numbers of +CME ERROR and +CMS ERROR that this phone gives.
namespace MeError {
constexpr int OperationNotAllowed = 3;
constexpr int OperationNotSupported = 4;
constexpr int MemoryFull = 20;
constexpr int InvalidIndex = 21;
constexpr int NotFound = 22;
constexpr int TextTooLong = 24;
constexpr int InvalidTextChars = 25;
constexpr int DialStringTooLong = 26;
constexpr int InvalidDialChars = 27;
constexpr int Unknown = 100;
} // namespace MeError

namespace SmsError {
constexpr int OperationNotAllowed = 302;
constexpr int OperationNotSupported = 303;
constexpr int InvalidTextParameter = 305;
constexpr int InvalidMemoryIndex = 321;
constexpr int MemoryFull = 322;
constexpr int Unknown = 500;
} // namespace SmsError

struct CommandResult {
    enum class Final { Ok, Error, CmeError, CmsError, Connect, NoCarrier, Prompt };

    QList<QByteArray> lines; // information text, one entry per line
    Final final = Final::Ok;
    int code = 0;

    static CommandResult ok() { return {}; }
    static CommandResult error() { return {{}, Final::Error, 0}; }
    static CommandResult cme(int code) { return {{}, Final::CmeError, code}; }
    static CommandResult cms(int code) { return {{}, Final::CmsError, code}; }
    static CommandResult line(const QByteArray& text) { return {{text}, Final::Ok, 0}; }

    bool failed() const { return final == Final::Error || final == Final::CmeError || final == Final::CmsError; }

    // The final result code as sent under +CMEE=<cmee>; empty for a prompt.
    QByteArray finalText(int cmee) const;
};

} // namespace tessaris::phonesim
