#include "ephone.h"

#include "commandtext.h"
#include "ecellmessagebook.h"
#include "ecellphonebook.h"
#include "ecomport.h"
#include "phonelog.h"
#include "prompt.h"
#include "smsdialogue.h"
#include "smstext.h"

#include <QMutexLocker>
#include <QRegularExpression>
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
    // Nothing here talks to the phone: a phone is first seen by the control
    // panel's refresh, on the user interface thread, and a phone that does
    // not answer must not hold it. The identity, the character set and each
    // book's capacity are learnt on first need, the first two by the
    // start-up job.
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
    // A phone that does not answer is not asked for more; what it would
    // have told is learnt at the first need, once it answers.
    if (m_silent)
        return;
    textSet();
    qCDebug(lcPhone) << "Caching mobile phone book";
    m_mobilePhoneBook->load();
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

    // Every phone is called by the same brand name: the choice shows what
    // tells them apart and is mapped back by its place in the list.
    QStringList names;
    for (EPhone* p : list)
        names.append(p->displayName());
    const QString chosen = Prompt::getItem(parent, QStringLiteral("Select Phone"),
                                           QStringLiteral("Phones:"), names, 0);
    const qsizetype index = chosen.isNull() ? -1 : names.indexOf(chosen);
    return index < 0 ? nullptr : list.at(index);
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

QList<QStringList> EPhone::commandsInTurn(const QStringList& commands, const EComPort::BodyLength& bodyLength)
{
    QList<QStringList> replies;
    std::unique_ptr<EComPort> port = acquirePort();
    for (const QString& text : commands) {
        replies.append(commandOn(*port, text, bodyLength));
        if (replies.last().last() != QLatin1String("OK"))
            break;
    }
    releasePort(std::move(port));
    return replies;
}

QStringList EPhone::commandOn(EComPort& port, const QString& text, const EComPort::BodyLength& bodyLength)
{
    QString line = QStringLiteral("AT") + text + QLatin1Char('\r');
    return port.exchange(line, bodyLength);
}

// A phone that does not answer is asked again next time; one that answers
// with an error has no character sets to choose from.
//   +CSCS: ("GSM","IRA","UCS2")
//   +CSDH: (0,1)
void EPhone::learnTextForm()
{
    const QStringList sets = command(QStringLiteral("+CSCS=?"));
    if (sets.isEmpty() || sets.last().startsWith(QLatin1String("ERROR:")))
        return;
    // The answer line is found by its name: an unsolicited code may stand
    // beside it.
    const auto answer = [](const QStringList& reply, const QString& name) {
        if (reply.last() != QLatin1String("OK"))
            return QString();
        const QStringList lines = reply.filter(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(name)));
        return lines.value(0);
    };
    TextSet chosen = PhoneCharset::choose(PhoneCharset::parseOffered(answer(sets, QStringLiteral("+CSCS:"))));
    // Some phones refuse to list their sets yet take UCS2 when asked for it.
    // Left in its own set, such a phone hands back "?" for every name it
    // cannot carry there, and the copy of it would be stored as if whole.
    if (sets.last() != QLatin1String("OK")) {
        const QStringList taken = command(PhoneCharset::selectCommand(TextSet::Ucs2));
        if (!taken.isEmpty() && taken.last().startsWith(QLatin1String("ERROR:")))
            return;
        if (!taken.isEmpty() && taken.last() == QLatin1String("OK"))
            chosen = TextSet::Ucs2;
    }
    const QStringList header = command(QStringLiteral("+CSDH=?"));
    if (!header.isEmpty() && header.last().startsWith(QLatin1String("ERROR:")))
        return;
    m_bodyLengths = answer(header, QStringLiteral("+CSDH:")).contains(QLatin1Char('1'));
    m_textSet = chosen;
    qCDebug(lcPhone).noquote() << "Character set" << PhoneCharset::name(chosen)
                               << (m_bodyLengths ? "with body lengths" : "without body lengths");
}

TextSet EPhone::textSet()
{
    QMutexLocker lock(&m_textMutex);
    if (!m_textSet)
        learnTextForm();
    return m_textSet.value_or(TextSet::Unset);
}

bool EPhone::bodyLengths()
{
    textSet();
    QMutexLocker lock(&m_textMutex);
    return m_bodyLengths;
}

QStringList EPhone::textSetup()
{
    const QString select = PhoneCharset::selectCommand(textSet());
    return select.isEmpty() ? QStringList() : QStringList{select};
}

QString EPhone::encodeNumber(const QString& number)
{
    const TextSet set = textSet();
    if (set == TextSet::Ucs2 && m_plainNumbers)
        return number;
    return PhoneCharset::encode(number, set).value_or(number);
}

std::unique_ptr<EComPort> EPhone::acquirePort()
{
    {
        // In turn of asking: a worker reading a book command by command must
        // not take the port back ahead of the window waiting for it.
        QMutexLocker lock(&m_portMutex);
        const quint64 ticket = m_nextTicket++;
        while (m_portBusy || ticket != m_nowServing)
            m_portFree.wait(&m_portMutex);
        m_portBusy = true;
    }
    std::unique_ptr<EComPort> port = EComPort::open(m_portNumber);
    port->setEcho(m_echo);
    if (m_silent)
        port->setAnswerLimit(silentAnswerLimitMs);
    return port;
}

void EPhone::releasePort(std::unique_ptr<EComPort> port)
{
    // Still the holder here, so the echo state is ours to keep.
    m_echo = port->echo();
    m_heldElsewhere = port->heldElsewhere();
    if (port->heardAnything())
        m_silent = false;
    else if (port->wentUnanswered())
        m_silent = true;
    port.reset();
    QMutexLocker lock(&m_portMutex);
    m_portBusy = false;
    ++m_nowServing;
    m_portFree.wakeAll();
}

QString EPhone::linkProblem() const
{
    return m_heldElsewhere ? QStringLiteral("the phone is busy with another program") : QString();
}

bool EPhone::sendSms(const QString& number, const QString& text)
{
    const QString why = messageRefusal(number, text);
    if (!why.isEmpty()) {
        qCDebug(lcPhone).noquote() << "Refused to send a message:" << why;
        return false;
    }
    const TextSet set = textSet();
    const SmsText::Coding coding = SmsText::coding(text, set);
    const QString line = QStringLiteral("AT+CMGS=\"%1\"\r").arg(encodeNumber(number));
    // Text mode and the data coding go with the send: another program may
    // have changed either since the message book last set them.
    QStringList setup = textSetup();
    setup << messageBook()->selectCommand() << SmsText::parametersCommand(coding);
    if (!SmsDialogue::run(this, setup, line, SmsText::wireText(text, set, coding).value_or(QString()),
                          QStringLiteral("+CMGS:"))
             .ok)
        return false;
    // Some phones lose a command that follows a send too closely.
    QThread::msleep(200);
    return true;
}

QString EPhone::messageRefusal(const QString& number, const QString& text)
{
    if (!CommandText::fitsQuotedParameter(number))
        return QStringLiteral("the number holds a double quote or a control character, which the phone would "
                              "take as the end of the command");
    return SmsText::refusal(text, textSet());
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
    const QString model = cachedIdentity(m_model, QStringLiteral("+CGMM"));
    QMutexLocker lock(&m_shownMutex);
    m_shownModel = model;
    return model;
}

QString EPhone::name()
{
    manufacturer();
    model();
    return brandName;
}

QString EPhone::brand()
{
    return brandName;
}

QString EPhone::displayName()
{
    QString model;
    {
        // Not the identity lock: a first query may hold it while it waits
        // on a phone that does not answer.
        QMutexLocker lock(&m_shownMutex);
        model = m_shownModel;
    }
    QString shown = brandName;
    if (!model.isEmpty() && model.compare(brandName, Qt::CaseInsensitive) != 0)
        shown += QLatin1Char(' ') + model;
    return shown + QStringLiteral(" (COM%1)").arg(m_portNumber);
}

void EPhone::shutdown()
{
    EComPort::abortWaits();
}
