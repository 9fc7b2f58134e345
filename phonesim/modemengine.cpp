/*
 * Feeds each byte a client writes through a mode machine. In command mode, bytes build lines that
 * go to the CommandInterpreter; a "> " prompt switches to text mode until Ctrl-Z or Escape; a
 * CONNECT switches to data mode until "+++" is followed by guard silence. The fault plan can make
 * the engine go silent or hang up after a number of lines. Echo is gathered per receive call and
 * emitted before any reply. deliver is the single place that frames replies, appends injected
 * result codes, saves state and changes mode after an answer.
 */
#include "modemengine.h"

#include <utility>

namespace tessaris::phonesim {

namespace {

constexpr char backspace = 8;
constexpr char ctrlZ = 26;
constexpr char escape = 27;
constexpr int maxLineLength = 4096;
constexpr int maxTextLength = 4096;
// Silence needed on each side of "+++" to leave data mode.
constexpr int guardTimeMs = 1000;

// Finds the first "AT" in any letter case, so noise before it is skipped; returns -1 when the line
// holds none, for example for "A" alone or an empty line.
int findAt(const QByteArray& line)
{
    for (int i = 0; i + 1 < line.size(); ++i) {
        if ((line.at(i) == 'A' || line.at(i) == 'a') && (line.at(i + 1) == 'T' || line.at(i + 1) == 't'))
            return i;
    }
    return -1;
}

} // namespace

ModemEngine::ModemEngine(PhoneState& state, Layout layout, const TextDialect& dialect, bool echo,
                         const Faults& faults, QObject* parent)
    : QObject(parent)
    , m_context(std::make_unique<ModemContext>(state, layout, dialect))
    , m_faults(faults)
{
    m_context->settings.echo = echo;
    // A stop count of 0 means the phone never answers, not even the first line.
    if (faults.stopAfter == 0)
        m_mode = Mode::Silent;
    if (faults.notFoundOnEmptyRead) {
        m_context->notFoundOnEmptyRead = true;
        // Such phones report errors by number from power-on, so a client that
        // never sends +CMEE still sees "+CME ERROR: 22" rather than "ERROR".
        m_context->factory.cmee = 1;
        m_context->settings.cmee = 1;
    }
    // Taken after echo and error reporting are set, so the saved profile matches the power-on
    // state.
    m_context->profile = m_context->settings;
    m_interpreter = std::make_unique<CommandInterpreter>(*m_context, faults.errorOn);
    m_clock.start();
    m_escapeTimer.setSingleShot(true);
    connect(&m_escapeTimer, &QTimer::timeout, this, &ModemEngine::escapeFromData);
}

ModemEngine::~ModemEngine() = default;

void ModemEngine::receive(const QByteArray& bytes)
{
    // One timestamp serves the whole chunk, so the "+++" guard time is measured between receive
    // calls, not between bytes of one call.
    const qint64 now = m_clock.elapsed();
    for (char c : bytes) {
        switch (m_mode) {
        case Mode::Command:
        case Mode::Silent:
            commandByte(c);
            break;
        case Mode::Text:
            textByte(c);
            break;
        case Mode::Data:
            dataByte(c, now);
            break;
        // Once hung up, the rest of the chunk is dropped unread.
        case Mode::Gone:
            return;
        }
    }
    flushEcho();
}

void ModemEngine::clientClosed()
{
    m_context->dataConnection = false;
    // Closing the port leaves data mode at once, with no "OK" sent.
    if (m_mode == Mode::Data) {
        m_escapeTimer.stop();
        m_plusCount = 0;
        m_mode = Mode::Command;
    }
}

void ModemEngine::flushEcho()
{
    if (!m_echo.isEmpty())
        emit echoed(std::exchange(m_echo, {}));
}

void ModemEngine::commandByte(char c)
{
    // Silent mode still reads lines but echoes nothing.
    if (m_mode == Mode::Command && m_context->settings.echo)
        m_echo += c;
    switch (c) {
    case '\r':
        processLine(std::exchange(m_line, {}));
        break;
    case '\n':
        break;
    case backspace:
        // Backspace removes a character already in the line, while the backspace itself was still
        // echoed above.
        m_line.chop(1);
        break;
    default:
        // Characters past the limit are dropped and the line is marked, so it answers ERROR
        // instead of running truncated.
        if (m_line.size() < maxLineLength)
            m_line += c;
        else
            m_lineOverflow = true;
    }
}

void ModemEngine::processLine(const QByteArray& line)
{
    // The flag is cleared for every line, even one that is then ignored, so an overlong line never
    // affects the next one.
    const bool overflow = std::exchange(m_lineOverflow, false);
    if (!line.trimmed().isEmpty())
        emit commandLineReceived(line);
    const int at = findAt(line);
    // Lines without "AT", and every line in Silent mode, are reported but get no answer and do not
    // count toward the fault plan.
    if (m_mode != Mode::Command || at < 0)
        return;
    ++m_lines;
    m_urcInsideSent = false;
    flushEcho();
    // Only what follows "AT" goes to the interpreter: for "xxAT+CGMI" the index is 2 and "+CGMI"
    // is run.
    deliver(overflow ? CommandInterpreter::LineReply{{}, CommandResult::error()}
                     : m_interpreter->executeLine(line.mid(at + 2)));
}

void ModemEngine::textByte(char c)
{
    const SessionSettings& s = m_context->settings;
    // Hex text has no room for line breaks; there they only pace the typing.
    const bool hexText = s.charset == TeCharset::Ucs2 || Charset::isUcs2Coding(s.dataCoding);
    // Records whether this byte is CR for the next call, while keeping whether the previous one
    // was.
    const bool afterCr = std::exchange(m_textAfterCr, c == '\r');
    switch (c) {
    case ctrlZ:
        flushEcho();
        m_mode = Mode::Command;
        deliver(m_interpreter->finishText(std::exchange(m_text, {})));
        return;
    case escape:
        flushEcho();
        m_mode = Mode::Command;
        m_text.clear();
        deliver(m_interpreter->cancelText());
        return;
    case '\r':
        // Every line of the text gets a fresh prompt.
        m_echo += "\r\n> ";
        if (!hexText)
            m_text += '\n';
        return;
    case '\n':
        if (s.echo)
            m_echo += c;
        // An LF right after CR adds nothing, since the CR already put a line break in the text.
        if (!afterCr && !hexText)
            m_text += '\n';
        return;
    case backspace:
        m_text.chop(1);
        break;
    default:
        // Text past the limit is dropped but still echoed.
        if (m_text.size() < maxTextLength)
            m_text += c;
    }
    if (s.echo)
        m_echo += c;
}

void ModemEngine::escapeFromData()
{
    m_plusCount = 0;
    m_mode = Mode::Command;
    emit replied("\r\nOK\r\n");
}

void ModemEngine::dataByte(char c, qint64 now)
{
    // The first '+' counts only after a guard time of silence; the next two count at any speed. A
    // fourth '+' or any other byte resets the count and cancels the pending escape. Example: last
    // byte at 3000 ms and "+++" at 4200 ms gives count 3, then OK near 5200 ms unless more bytes
    // arrive.
    if (c == '+' && m_plusCount < 3 && (m_plusCount > 0 || now - m_lastInput >= guardTimeMs)) {
        if (++m_plusCount == 3)
            m_escapeTimer.start(guardTimeMs);
    } else {
        m_plusCount = 0;
        m_escapeTimer.stop();
    }
    m_lastInput = now;
}

QByteArray ModemEngine::formatBlocks(const QList<QList<QByteArray>>& blocks)
{
    QByteArray out;
    for (const QList<QByteArray>& block : blocks) {
        for (int i = 0; i < block.size(); ++i) {
            // Each block opens with a blank line and every line ends with CR LF: {{"a","b"}} gives
            // "\r\na\r\nb\r\n".
            if (i == 0)
                out += "\r\n";
            out += block.at(i) + "\r\n";
            // The injected codes go right after the first information line of the reply, once per
            // command line, since processLine clears the flag.
            if (!m_urcInsideSent && !m_faults.urcInside.isEmpty()) {
                for (const QByteArray& urc : m_faults.urcInside)
                    out += "\r\n" + urc + "\r\n";
                m_urcInsideSent = true;
            }
        }
    }
    return out;
}

void ModemEngine::deliver(const CommandInterpreter::LineReply& reply)
{
    QByteArray out = formatBlocks(reply.blocks);
    // A prompt ends the reply without a final code, and text mode starts with an empty buffer.
    if (reply.final.final == CommandResult::Final::Prompt) {
        m_mode = Mode::Text;
        m_text.clear();
        m_textAfterCr = false;
        emit replied(out + "\r\n> ");
        // The prompt answers the line; a phone that stops there takes the
        // text and never says what became of it.
        if (m_faults.stopAfter >= 0 && m_lines >= m_faults.stopAfter)
            m_mode = Mode::Silent;
        return;
    }
    // The final code follows the current error reporting setting, then every injected code follows
    // it.
    out += "\r\n" + reply.final.finalText(m_context->settings.cmee) + "\r\n";
    for (const QByteArray& urc : m_faults.urcAfter)
        out += "\r\n" + urc + "\r\n";
    if (reply.final.final == CommandResult::Final::Connect) {
        m_mode = Mode::Data;
        m_plusCount = 0;
        // Starting the silence clock at CONNECT means a "+++" sent within the guard time after it
        // is ordinary data.
        m_lastInput = m_clock.elapsed();
    }
    // Saved before the answer leaves, so a client that saw OK finds the
    // change on disk.
    if (std::exchange(m_context->changed, false))
        emit stateChanged();
    emit replied(out);
    // Hanging up wins over going silent when both counts are reached on the same line.
    if (m_faults.hangupAfter > 0 && m_lines >= m_faults.hangupAfter) {
        m_mode = Mode::Gone;
        emit hangUpRequested();
    } else if (m_faults.stopAfter >= 0 && m_lines >= m_faults.stopAfter) {
        m_mode = Mode::Silent;
    }
}

} // namespace tessaris::phonesim
