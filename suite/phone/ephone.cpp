#include "ephone.h"

#include "backupfile.h"
#include "commandtext.h"
#include "ecellmessagebook.h"
#include "ecellphonebook.h"
#include "ecomport.h"
#include "phonelog.h"
#include "prompt.h"
#include "smsdialogue.h"

#include <QMutexLocker>
#include <QtConcurrent>
#include <QThread>

#include <atomic>
#include <map>

namespace {

struct Registry {
    QMutex mutex;
    std::map<int, std::unique_ptr<EPhone>> phones;
};

Registry& registry()
{
    static Registry r;
    return r;
}

const QString brandName = QStringLiteral("Tessaris");
std::atomic<bool> startupCaching {true};

} // namespace

EPhone::EPhone(int portNumber) : m_portNumber(portNumber)
{
    // Built here, after the port lock exists: each book talks to the phone
    // while it is made.
    m_mobilePhoneBook = std::make_unique<ECellPhoneBook>(ECellPhoneBook::PhoneMemory, this);
    m_simPhoneBook = std::make_unique<ECellPhoneBook>(ECellPhoneBook::SimCard, this);
    m_messageBook = std::make_unique<ECellMessageBook>(this);
    if (startupCaching)
        m_startupJob = QtConcurrent::run([this] { cacheOnStart(); });
}

EPhone::~EPhone()
{
    // Only the cached identity: a phone that has gone away must not hold up
    // the end of the program.
    qCDebug(lcPhone).noquote() << "DELETING" << brandName << m_manufacturer << m_model;
    // The job reads into the books about to go; its waits are all bounded.
    m_startupJob.waitForFinished();
}

void EPhone::setStartupCaching(bool enabled)
{
    startupCaching = enabled;
}

void EPhone::cacheOnStart()
{
    name();
    qCDebug(lcPhone) << "Caching mobile phone book";
    m_mobilePhoneBook->load();
}

bool EPhone::backup(const QString& fileName)
{
    const BackupFile::Report report = BackupFile::backup(*this, fileName);
    return report.opened && report.phoneRead;
}

bool EPhone::restore(const QString& fileName)
{
    return BackupFile::restore(*this, fileName).opened;
}

EPhone* EPhone::phone(int portNumber)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    std::unique_ptr<EPhone>& slot = r.phones[portNumber];
    if (!slot)
        slot.reset(new EPhone(portNumber));
    return slot.get();
}

QList<EPhone*> EPhone::phones()
{
    QList<EPhone*> list;
    for (int port : EComPort::availablePorts())
        list.append(phone(port));
    return list;
}

EPhone* EPhone::selectPhone(QWidget* parent)
{
    const QList<EPhone*> list = phones();
    if (list.isEmpty()) {
        Prompt::warning(nullptr, QStringLiteral("No Phone Found"),
                        QStringLiteral("No Phone Found.\nConnect A Phone"));
        return nullptr;
    }
    if (list.size() == 1)
        return list.first();

    QStringList names;
    for (EPhone* p : list)
        names.append(p->name());
    const QString chosen = Prompt::getItem(parent, QStringLiteral("Select Phone"),
                                           QStringLiteral("Phones:"), names, 0);
    if (chosen.isNull())
        return nullptr;
    for (EPhone* p : list) {
        if (p->name() == chosen)
            return p;
    }
    return nullptr;
}

QStringList EPhone::command(QString& command, bool raw)
{
    if (!raw)
        command = QStringLiteral("AT") + command + QLatin1Char('\r');
    std::unique_ptr<EComPort> port = acquirePort();
    QString line = command;
    const QStringList reply = port->exchange(line);
    releasePort(std::move(port));
    return reply;
}

QStringList EPhone::command(const QString& text)
{
    QString line = text;
    return command(line);
}

QList<QStringList> EPhone::commandsInTurn(const QStringList& commands)
{
    QList<QStringList> replies;
    std::unique_ptr<EComPort> port = acquirePort();
    for (const QString& text : commands) {
        QString line = QStringLiteral("AT") + text + QLatin1Char('\r');
        replies.append(port->exchange(line));
        if (replies.last().last() != QLatin1String("OK"))
            break;
    }
    releasePort(std::move(port));
    return replies;
}

std::unique_ptr<EComPort> EPhone::acquirePort()
{
    {
        QMutexLocker lock(&m_portMutex);
        while (m_portBusy)
            m_portFree.wait(&m_portMutex);
        m_portBusy = true;
    }
    return EComPort::open(m_portNumber);
}

void EPhone::releasePort(std::unique_ptr<EComPort> port)
{
    port.reset();
    QMutexLocker lock(&m_portMutex);
    m_portBusy = false;
    m_portFree.wakeOne();
}

bool EPhone::sendSms(const QString& number, const QString& text)
{
    if (!CommandText::fitsQuotedParameter(number) || !CommandText::fitsMessageText(text)) {
        qCDebug(lcPhone) << "Refused to send a message that would end its command early";
        return false;
    }
    const QString line = QStringLiteral("AT+CMGS=\"%1\"\r").arg(number);
    if (!SmsDialogue::run(this, line, text, QStringLiteral("+CMGS:")).ok)
        return false;
    // Some phones lose a command that follows a send too closely.
    QThread::msleep(200);
    return true;
}

// Identity replies come with or without the command name in front:
//   +CGMI: Tessaris        (the phone's own form)
//   Tessaris               (the bare form 27.007 writes)
//   OK
QString EPhone::queryValue(const QString& query)
{
    const QStringList reply = command(query);
    if (reply.isEmpty() || reply.last() != QLatin1String("OK"))
        return QString();
    if (reply.size() < 2)
        return QStringLiteral("");
    const QString first = reply.first();
    qCDebug(lcPhone).noquote() << ('"' + first + '"');
    const QString prefix = query + QLatin1Char(':');
    if (first.startsWith(prefix, Qt::CaseInsensitive))
        return first.mid(prefix.size()).trimmed();
    return first.trimmed();
}

QString EPhone::cachedIdentity(QString& cache, const QString& query)
{
    // Held across the query so two threads asking first send it once.
    QMutexLocker lock(&m_identityMutex);
    if (cache.isNull())
        cache = queryValue(query);
    return cache;
}

QString EPhone::manufacturer()
{
    return cachedIdentity(m_manufacturer, QStringLiteral("+CGMI"));
}

QString EPhone::model()
{
    return cachedIdentity(m_model, QStringLiteral("+CGMM"));
}

QString EPhone::name()
{
    manufacturer();
    model();
    return brandName;
}
