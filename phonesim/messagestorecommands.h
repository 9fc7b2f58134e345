#pragma once

#include "commandfamily.h"
#include "modemcontext.h"

namespace tessaris::phonesim {

// Listing, reading, writing, sending and deleting messages in text mode.
class MessageStoreCommands : public CommandFamily {
public:
    explicit MessageStoreCommands(ModemContext& context) : m_context(context) {}

    bool execute(const AtCommand& command, CommandResult& result) override;
    CommandResult finishText(const QByteArray& text) override;
    void cancelText() override { m_pending = {}; }

private:
    CommandResult list(const AtCommand& command);
    CommandResult read(const AtCommand& command);
    CommandResult remove(const AtCommand& command);
    CommandResult startText(const AtCommand& command, bool send);
    CommandResult sendFromStorage(const AtCommand& command);

    // The header line and the text of one message, as +CMGL or +CMGR shows it.
    QList<QByteArray> show(const Message& message, bool listing) const;
    std::optional<QString> parseStatus(const AtParam& param) const;
    int record(const QString& number, int type, const QString& text, int dataCoding);

    struct PendingText {
        bool active = false;
        bool send = false;
        QString number;
        int type = 129;
        MessageStatus status = MessageStatus::StoredUnsent;
    };

    ModemContext& m_context;
    PendingText m_pending;
};

} // namespace tessaris::phonesim
