/*
 * Turns a command's final result into the text sent to the client, with the +CMEE setting choosing
 * between plain ERROR, a numeric error code and a worded one.
 */
#include "commandresult.h"

namespace tessaris::phonesim {

namespace {

const char* meErrorText(int code)
{
    // Codes without a wording here fall back to "unknown".
    switch (code) {
    case MeError::OperationNotAllowed:
        return "operation not allowed";
    case MeError::OperationNotSupported:
        return "operation not supported";
    case MeError::MemoryFull:
        return "memory full";
    case MeError::InvalidIndex:
        return "invalid index";
    case MeError::NotFound:
        return "not found";
    case MeError::TextTooLong:
        return "text string too long";
    case MeError::InvalidTextChars:
        return "invalid characters in text string";
    case MeError::DialStringTooLong:
        return "dial string too long";
    case MeError::InvalidDialChars:
        return "invalid characters in dial string";
    default:
        return "unknown";
    }
}

const char* smsErrorText(int code)
{
    switch (code) {
    case SmsError::OperationNotAllowed:
        return "operation not allowed";
    case SmsError::OperationNotSupported:
        return "operation not supported";
    case SmsError::InvalidTextParameter:
        return "invalid text mode parameter";
    case SmsError::InvalidMemoryIndex:
        return "invalid memory index";
    case SmsError::MemoryFull:
        return "memory full";
    default:
        return "unknown error";
    }
}

} // namespace

QByteArray CommandResult::finalText(int cmee) const
{
    switch (final) {
    case Final::Ok:
        return "OK";
    case Final::Error:
        return "ERROR";
    case Final::Connect:
        return "CONNECT";
    case Final::NoCarrier:
        return "NO CARRIER";
    case Final::Prompt:
        return {};
    case Final::CmeError:
        // Under cmee 0 both error kinds hide their code; under 1, cme(21) gives "+CME ERROR: 21",
        // and under any other value "+CME ERROR: invalid index".
        if (cmee == 0)
            return "ERROR";
        return "+CME ERROR: " + (cmee == 1 ? QByteArray::number(code) : QByteArray(meErrorText(code)));
    case Final::CmsError:
        if (cmee == 0)
            return "ERROR";
        return "+CMS ERROR: " + (cmee == 1 ? QByteArray::number(code) : QByteArray(smsErrorText(code)));
    }
    // Reached only for a value outside the enum.
    return "ERROR";
}

} // namespace tessaris::phonesim
