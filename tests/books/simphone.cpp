/*
 * Builds a throwaway emulated phone for one test. The state constructor writes the starting state
 * as JSON into a temporary folder. start() then launches PhoneSimProcess on a fresh port, pointing
 * it at that state file and at a log file. phone() looks up the EPhone for that port. state(),
 * contacts() and messages() read the state file back, and log() reads the command lines the
 * emulator recorded. start() must come before phone() and seenPhone().
 */
#include "simphone.h"

#include "ecellphonebook.h"
#include "ephone.h"
#include "messagereplies.h"
#include "phonesimprocess.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Above the numbers the emulator picks by itself, so no test phone ever
// lands on a number another one used.
int nextPort = 40;

// What state() sends to be sure the phone has saved; the suite never sends it.
const QString syncLine = QStringLiteral("AT");

// One phonebook in the state file's layout; "first" is always 1 and the length limits are fixed at
// 40 and 14, so only the entries and "last" vary.
QJsonObject phoneBookJson(const QList<PhoneEntry>& entries, int last)
{
    QJsonArray rows;
    for (const PhoneEntry& e : entries) {
        rows.append(QJsonObject {{"index", e.position}, {"number", e.number}, {"type", e.type}, {"name", e.name}});
    }
    return {{"first", 1}, {"last", last}, {"numberLength", 40}, {"nameLength", 14}, {"entries", rows}};
}

} // namespace

QJsonObject SimState::toJson() const
{
    QJsonArray stored;
    for (const MessageEntry& m : messages) {
        // Every message is put in "ME" storage, with type 145 when its number starts with '+' and
        // 129 otherwise.
        stored.append(QJsonObject {{"index", m.position},
                                   {"storage", "ME"},
                                   {"status", MessageReplies::statusWord(m.type)},
                                   {"number", m.number},
                                   {"type", m.number.startsWith('+') ? 145 : 129},
                                   {"timestamp", m.time},
                                   {"text", m.text}});
    }
    return {{"version", 1},
            {"phonebooks", QJsonObject {{"ME", phoneBookJson(mobile, mobileLast)}, {"SM", phoneBookJson(sim, simLast)}}},
            {"messages", QJsonObject {{"slots", messageSlots}, {"entries", stored}}}};
}

SimPhone::SimPhone(const QStringList& options) : m_options(options)
{
    // No state file is written here, and --demo goes ahead of the caller's options.
    m_options.prepend(QStringLiteral("--demo"));
}

SimPhone::SimPhone(const SimState& state, const QStringList& options) : m_options(options)
{
    QFile file(m_dir.filePath(QStringLiteral("state.json")));
    // If the file cannot be opened, nothing is written.
    if (file.open(QIODevice::WriteOnly))
        file.write(QJsonDocument(state.toJson()).toJson());
}

SimPhone::~SimPhone() = default;

bool SimPhone::start()
{
    // Each call takes a new port, also when the same SimPhone is started again.
    m_port = nextPort++;
    QStringList args = m_options;
    args << QStringLiteral("--state") << m_dir.filePath(QStringLiteral("state.json")) << QStringLiteral("--log")
         << m_dir.filePath(QStringLiteral("log.txt")) << QStringLiteral("--port") << QString::number(m_port);
    m_process = std::make_unique<PhoneSimProcess>(args);
    // On failure the reason is left in m_error for error().
    return m_process->start(&m_error);
}

EPhone* SimPhone::phone() const
{
    return EPhone::phone(m_port);
}

EPhone* SimPhone::seenPhone() const
{
    EPhone* p = phone();
    // Called only for their side effects; the returned values are discarded.
    p->name();
    p->textSet();
    p->mobilePhoneBook()->ensureCapacity();
    p->simPhoneBook()->ensureCapacity();
    return p;
}

void SimPhone::stop()
{
    if (m_process)
        m_process->stop();
}

QJsonObject SimPhone::state() const
{
    // The phone saves right after it answers; once it has answered one more
    // command, the save of the one before is done.
    if (m_process && m_process->isRunning())
        phone()->command(QString());
    QFile file(m_dir.filePath(QStringLiteral("state.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

QJsonArray SimPhone::contacts(const QString& storage) const
{
    return state().value("phonebooks").toObject().value(storage).toObject().value("entries").toArray();
}

QJsonArray SimPhone::messages() const
{
    return state().value("messages").toObject().value("entries").toArray();
}

QStringList SimPhone::log() const
{
    QFile file(m_dir.filePath(QStringLiteral("log.txt")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.removeAll(syncLine);
    return lines;
}

void SimPhone::clearLog()
{
    QFile file(m_dir.filePath(QStringLiteral("log.txt")));
    // Truncates by path, without opening the file first.
    file.resize(0);
}
