#pragma once

#include "emessagebook.h"
#include "messagereplies.h"

#include <QStringList>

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

protected:
    MessageEntry readEntry(int position) override;
    QList<MessageEntry> readAllEntries() override;
    int insertEntry(MessageEntry& entry) override;
    bool writeEntry(MessageEntry& entry) override;
    bool removeEntry(int position) override;

private:
    QStringList setup();
    MessageReplies::Bodies bodies();
    QStringList inStorage(const QString& command);
    QStringList readReply(const QString& command);
    bool storable(const MessageEntry& entry);

    EPhone* m_phone; // not owned
    QString m_selectCommand;
};
