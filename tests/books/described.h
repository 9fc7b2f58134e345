#pragma once

#include "messagereplies.h"
#include "phoneentry.h"
#include "messageentry.h"

#include <QStringList>

// One line per record, so that a failed comparison shows the record that differs.
inline QString described(const PhoneEntry& e)
{
    return QStringLiteral("%1|%2|%3|%4").arg(QString::number(e.position), e.name, e.number, QString::number(e.type));
}

inline QString described(const MessageEntry& m)
{
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(QString::number(m.position), MessageReplies::statusWord(m.type), m.number, m.time, m.text);
}

template <typename Entry>
QStringList described(const QList<Entry>& entries)
{
    QStringList list;
    for (const Entry& e : entries)
        list.append(described(e));
    return list;
}
