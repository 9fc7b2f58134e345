#pragma once

#include "emessagebook.h"
#include "messagereplies.h"

#include <QStringList>

#include <optional>

class EPhone;

// The SMS messages stored in the phone, reached with the 27.005 text-mode
// commands +CPMS, +CMGF, +CMGL, +CMGR, +CMGW and +CMGD.
class ECellMessageBook : public EMessageBook {
public:
    explicit ECellMessageBook(EPhone* phone);
    ~ECellMessageBook() override;

    // Selects the combined storage "MT" and text mode; every operation sends
    // it first and judges only its own command.
    bool selectStorage();
    QList<MessageEntry> readMessages(const QString& command);

    QString selectCommand() const { return m_selectCommand; }

    // An SMS too long for its coding, a character that would end it early.
    QString refusal(const MessageEntry& entry) override;
    // Text mode stores no time stamp: a message that has one loses it here.
    QString cannotKeep(const MessageEntry& entry) override;

protected:
    MessageEntry readEntry(int position) override;
    QList<MessageEntry> readAllEntries() override;
    int insertEntry(MessageEntry& entry) override;
    bool writeEntry(MessageEntry& entry) override;
    bool removeEntry(int position) override;
    BookChange removeIfShown(const MessageEntry& shown) override;
    // A received message is refused: a message written back (+CMGW) cannot
    // carry its time stamp. Others are deleted, while still as shown, and
    // stored anew.
    BookChange writeIfShown(const MessageEntry& shown, MessageEntry& changed) override;
    QString failureReason() override;

private:
    QStringList setup();
    MessageReplies::Bodies bodies();
    QStringList inStorage(const QString& command);
    QStringList readReply(const QString& command);
    bool storable(const MessageEntry& entry);
    std::optional<MessageEntry> parsedRead(const QStringList& reply, int position, TextSet set,
                                           MessageReplies::Bodies bodies);
    void failWith(const QString& result);
    void noteFullStorage();

    EPhone* m_phone; // not owned
    QString m_selectCommand;
    // Why the last operation failed; held with the book's lock.
    QString m_failure;
};
