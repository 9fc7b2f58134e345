#pragma once

#include <QFuture>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QWaitCondition>

#include "atreply.h"
#include "phonecharset.h"

#include <atomic>
#include <memory>
#include <optional>

class ECellMessageBook;
class ECellPhoneBook;
class EComPort;
class QWidget;

// One phone attached to the computer, known by the number of its port COMn.
// Created the first time its port is seen and kept until the program ends.
class EPhone {
public:
    // The phone on this port, created on first use.
    static EPhone* phone(int portNumber);
    // The phones whose ports are present now, in port enumeration order.
    static QList<EPhone*> phones();
    // The phone to work on: none (after a warning) when no phone is attached,
    // the only one without asking, or the user's choice among several.
    static EPhone* selectPhone(QWidget* parent);

    ~EPhone();
    EPhone(const EPhone&) = delete;
    EPhone& operator=(const EPhone&) = delete;

    int portNumber() const { return m_portNumber; }

    ECellPhoneBook* mobilePhoneBook() const { return m_mobilePhoneBook.get(); }
    ECellPhoneBook* simPhoneBook() const { return m_simPhoneBook.get(); }
    ECellMessageBook* messageBook() const { return m_messageBook.get(); }

    // Sends "AT" + command + CR on a freshly opened port and returns the reply
    // lines; success is a last line of "OK". With raw set the text goes out
    // unchanged. On return `command` holds the line as framed.
    QStringList command(QString& command, bool raw = false);
    QStringList command(const QString& command);
    // Several commands in one hold of the port, so no other thread's command
    // comes between them; one reply per command, up to the first that fails.
    QList<QStringList> commandsInTurn(const QStringList& commands, const At::BodyLength& bodyLength = {});
    // One command on a port this thread holds (acquirePort), framed as
    // command() frames it.
    static QStringList commandOn(EComPort& port, const QString& text, const At::BodyLength& bodyLength = {});

    // The character set the suite uses with this phone, learnt from
    // "+CSCS=?" the first time it is needed (not cached while the phone
    // does not answer), and the commands that put the phone in it. Every
    // book operation sends them in the same hold of the port as its own
    // command: another program may have changed the set in between.
    TextSet textSet();
    QStringList textSetup();
    // Whether the phone gives the length of each message body (+CSDH=1).
    bool bodyLengths();
    // Phones in UCS2 that answer numbers in plain digits want them so too.
    bool plainNumbers() const { return m_plainNumbers; }
    void notePlainNumbers() { m_plainNumbers = true; }
    QString encodeNumber(const QString& number);

    // A dialogue of several steps holds the port from acquirePort to
    // releasePort; commands of other threads wait meanwhile.
    std::unique_ptr<EComPort> acquirePort();
    void releasePort(std::unique_ptr<EComPort> port);

    // Relies on text mode, which every message book operation selects. A
    // number or text that would end its parameter early is refused and
    // nothing is sent.
    bool sendSms(const QString& number, const QString& text);
    // Why a message with this number and text cannot be sent or stored as
    // one SMS (too long for its coding, a character that would end it
    // early), or an empty string.
    QString messageRefusal(const QString& number, const QString& text);

    // Reads the identity and the phone-memory book in the background; started
    // when the phone is first seen.
    void cacheOnStart();
    QFuture<void> startupJob() const { return m_startupJob; }
    // Seam for tests that follow a phone's dialogue command by command: phones
    // made while it is off start no background reading.
    static void setStartupCaching(bool enabled);

    QString queryValue(const QString& command);
    QString manufacturer();
    QString model();
    QString name();
    // What the user is shown to tell this phone from others: the brand, the
    // model when it is known and the port ("Tessaris TS-2410 (COM3)"). Never
    // asks the phone, so a phone that does not answer costs nothing here.
    QString displayName();
    static QString brand();

    // A phone whose last command got no answer at all: its next commands
    // wait only briefly for an answer to begin, until it says something.
    bool silent() const { return m_silent; }
    // How briefly, in milliseconds.
    static constexpr int silentAnswerLimitMs = 1000;

    // Why the last command could not reach the phone, when the link itself
    // was the reason ("the phone is busy with another program"); empty
    // otherwise.
    QString linkProblem() const;

    // Ends the waits of every phone's commands: the program is closing.
    static void shutdown();

private:
    explicit EPhone(int portNumber);
    QString cachedIdentity(QString& cache, const QString& query);
    void learnTextForm();

    int m_portNumber;

    QMutex m_portMutex;
    QWaitCondition m_portFree;
    bool m_portBusy = false;
    quint64 m_nextTicket = 0;
    quint64 m_nowServing = 0;

    std::atomic<bool> m_silent {false};
    std::atomic<bool> m_heldElsewhere {false};

    QMutex m_shownMutex;
    QString m_shownModel;

    QMutex m_identityMutex;
    QString m_manufacturer;
    QString m_model;

    QMutex m_textMutex;
    std::optional<TextSet> m_textSet;
    bool m_bodyLengths = false;
    std::atomic<bool> m_plainNumbers {false};
    // Known to the holder of the port only (acquirePort to releasePort).
    At::Echo m_echo = At::Echo::Unknown;

    std::unique_ptr<ECellPhoneBook> m_mobilePhoneBook;
    std::unique_ptr<ECellPhoneBook> m_simPhoneBook;
    std::unique_ptr<ECellMessageBook> m_messageBook;

    QFuture<void> m_startupJob;
};
