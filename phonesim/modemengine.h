#pragma once

#include "commandinterpreter.h"
#include "modemcontext.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>

namespace tessaris::phonesim {

// Ways the phone can be told to misbehave, for testing how clients cope.
struct Faults {
    int stopAfter = -1;  // after this many command lines (0: from the start), answer nothing more
    int hangupAfter = 0; // after answering this many, drop off the line
    QList<QByteArray> errorOn;
    QList<QByteArray> urcInside; // sent after the first information line of a reply
    QList<QByteArray> urcAfter;  // sent after every final result code
    // Reading only empty phone book slots fails with "not found", as on many
    // phones, instead of answering a bare OK.
    bool notFoundOnEmptyRead = false;
};

// The serial side of the phone: turns the bytes a client sends, however they
// are chunked, into command lines, message text or data, and answers them.
class ModemEngine : public QObject {
    Q_OBJECT

public:
    ModemEngine(PhoneState& state, Layout layout, const TextDialect& dialect, bool echo, const Faults& faults,
                QObject* parent = nullptr);
    ~ModemEngine() override;

    void receive(const QByteArray& bytes);
    // The last client let go of the port, which ends any call.
    void clientClosed();

signals:
    // Bytes echoed back as they arrive, and answers; the port may hold
    // answers back to play a slow phone, echo never.
    void echoed(const QByteArray& bytes);
    void replied(const QByteArray& bytes);
    void commandLineReceived(const QByteArray& line);
    void stateChanged();
    // The answer that the fault plan hangs up after has been sent.
    void hangUpRequested();

private:
    enum class Mode { Command, Text, Data, Silent, Gone };

    void commandByte(char c);
    void textByte(char c);
    void dataByte(char c, qint64 now);
    // "+++" had its silence after it: back to commands, the call held.
    void escapeFromData();
    void processLine(const QByteArray& line);
    void deliver(const CommandInterpreter::LineReply& reply);
    QByteArray formatBlocks(const QList<QList<QByteArray>>& blocks);
    void flushEcho();

    std::unique_ptr<ModemContext> m_context;
    std::unique_ptr<CommandInterpreter> m_interpreter;
    Faults m_faults;
    Mode m_mode = Mode::Command;
    QByteArray m_line;
    bool m_lineOverflow = false;
    QByteArray m_text;
    bool m_textAfterCr = false;
    QByteArray m_echo;
    int m_lines = 0;
    bool m_urcInsideSent = false;
    QElapsedTimer m_clock;
    qint64 m_lastInput = 0;
    int m_plusCount = 0;
    QTimer m_escapeTimer;
};

} // namespace tessaris::phonesim
