/*
 * Tests the plain helpers of platformcode.h: the platform code derived from version facts, the INF
 * and installer paths built from an application folder, the bounded copy into a path buffer, and
 * the UTF-8 to UTF-16 conversion. Version cases are built by nt() from PlatformFacts fields, and
 * Q_DECLARE_METATYPE lets QtTest carry them as a data column. modemInfForSystem feeds
 * GetPlatformCode into GetModemINFLocation, so the two tables are also checked together.
 */
#include "platformcode.h"

#include <QtTest>

#include <vector>

using namespace tessaris::device;

namespace {

// Product types and architectures as the version facts hold them. x86, amd64, ia64 and storage
// come from the header's constants, and the other values are literals used only in rows that
// expect no special handling.
constexpr std::uint8_t workstation = 1;
constexpr std::uint8_t domainController = 2;
constexpr std::uint8_t server = 3;
constexpr std::uint16_t x86 = processorIntel;
constexpr std::uint16_t amd64 = processorAmd64;
constexpr std::uint16_t ia64 = processorIa64;
constexpr std::uint16_t arm = 5;
constexpr std::uint16_t arm64 = 12;
constexpr std::uint16_t storage = suiteStorageServer;
constexpr std::uint16_t enterprise = 0x0002;

// Always builds facts for the NT platform. The suites and the R2 flag default to off, so most rows
// give only the version, product type and architecture.
PlatformFacts nt(std::uint32_t major, std::uint32_t minor, std::uint8_t product, std::uint16_t architecture,
                 std::uint16_t suites = 0, bool r2 = false)
{
    PlatformFacts facts;
    facts.platformId = platformWin32Nt;
    facts.majorVersion = major;
    facts.minorVersion = minor;
    facts.productType = product;
    facts.processorArchitecture = architecture;
    facts.suiteMask = suites;
    facts.serverR2 = r2;
    return facts;
}

// Passes the length explicitly, so the QString holds exactly the converted units.
QString fromUtf16(const std::u16string& text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// Must stand at namespace scope before any data column of type PlatformFacts is declared.
Q_DECLARE_METATYPE(PlatformFacts)

class PlatformCodeTest : public QObject {
    Q_OBJECT

private slots:
    void platformCode_data();
    void platformCode();
    void modemInfForSystem_data();
    void modemInfForSystem();
    void modemInfLocation_data();
    void modemInfLocation();
    void installerLocation_data();
    void installerLocation();
    void pathBuffer_data();
    void pathBuffer();
    void pathBufferSizeOfThisBuild();
    void utf16_data();
    void utf16();
};

void PlatformCodeTest::platformCode_data()
{
    QTest::addColumn<PlatformFacts>("facts");
    QTest::addColumn<int>("code");

    // The rows show a base value per version and product type, plus 20 on an x64 processor and 40
    // on Itanium. For example, XP's 2 becomes 22 on amd64 and Server 2003's 3 becomes 43 on ia64.
    // A domain controller takes the same code as a server.
    QTest::newRow("2000") << nt(5, 0, workstation, x86) << 1;
    QTest::newRow("2000 Server") << nt(5, 0, server, x86) << 1;
    QTest::newRow("XP") << nt(5, 1, workstation, x86) << 2;
    QTest::newRow("32-bit XP on an x64 processor takes the offset") << nt(5, 1, workstation, amd64) << 22;

    QTest::newRow("Server 2003") << nt(5, 2, server, x86) << 3;
    QTest::newRow("Server 2003 domain controller") << nt(5, 2, domainController, x86) << 3;
    QTest::newRow("Server 2003 x64") << nt(5, 2, server, amd64) << 23;
    QTest::newRow("Server 2003 Itanium") << nt(5, 2, server, ia64) << 43;
    // On version 5.2 only, the R2 flag gives base 6 and the storage suite gives base 4. R2 wins
    // over storage, and both win over the x64 workstation case, which otherwise gives 22.
    QTest::newRow("Server 2003 R2") << nt(5, 2, server, x86, 0, true) << 6;
    QTest::newRow("Server 2003 R2 x64") << nt(5, 2, server, amd64, 0, true) << 26;
    QTest::newRow("R2 wins over the storage suite") << nt(5, 2, server, x86, storage, true) << 6;
    QTest::newRow("R2 wins over an x64 workstation") << nt(5, 2, workstation, amd64, 0, true) << 26;
    QTest::newRow("Storage Server 2003") << nt(5, 2, server, x86, storage) << 4;
    QTest::newRow("storage suite among others") << nt(5, 2, server, x86, storage | enterprise) << 4;
    QTest::newRow("Storage Server 2003 x64") << nt(5, 2, server, amd64, storage) << 24;
    QTest::newRow("storage suite wins over an x64 workstation") << nt(5, 2, workstation, amd64, storage) << 24;
    QTest::newRow("other suites are not storage") << nt(5, 2, server, x86, enterprise) << 3;
    QTest::newRow("x64 XP") << nt(5, 2, workstation, amd64) << 22;
    QTest::newRow("5.2 workstation on x86 is not x64 XP") << nt(5, 2, workstation, x86) << 3;
    QTest::newRow("5.2 workstation on Itanium is not x64 XP") << nt(5, 2, workstation, ia64) << 43;

    QTest::newRow("Vista") << nt(6, 0, workstation, x86) << 7;
    QTest::newRow("Vista x64") << nt(6, 0, workstation, amd64) << 27;
    QTest::newRow("Server 2008") << nt(6, 0, server, x86) << 8;
    QTest::newRow("Server 2008 domain controller") << nt(6, 0, domainController, x86) << 8;
    QTest::newRow("Server 2008 Itanium") << nt(6, 0, server, ia64) << 48;
    QTest::newRow("7") << nt(6, 1, workstation, x86) << 10;
    QTest::newRow("64-bit 7") << nt(6, 1, workstation, amd64) << 30;
    QTest::newRow("Server 2008 R2") << nt(6, 1, server, amd64) << 29;
    QTest::newRow("Server 2008 R2 Itanium") << nt(6, 1, server, ia64) << 49;
    QTest::newRow("storage suite only counts on 5.2") << nt(6, 1, server, amd64, storage) << 29;
    QTest::newRow("R2 metric only counts on 5.2") << nt(6, 1, workstation, x86, 0, true) << 10;
    QTest::newRow("ARM adds nothing") << nt(6, 1, workstation, arm) << 10;
    QTest::newRow("ARM64 adds nothing") << nt(6, 1, workstation, arm64) << 10;

    // Versions past 6.1 get 0 even on x64, so the offset is added only to a known base.
    QTest::newRow("8 is unknown even on x64") << nt(6, 2, workstation, amd64) << 0;
    QTest::newRow("8.1") << nt(6, 3, workstation, x86) << 0;
    QTest::newRow("10 on x64") << nt(10, 0, workstation, amd64) << 0;
    QTest::newRow("Server 2012 on x64") << nt(6, 2, server, amd64) << 0;
    QTest::newRow("5.3 is unknown") << nt(5, 3, workstation, amd64) << 0;
    QTest::newRow("NT 4.0 is unknown") << nt(4, 0, workstation, x86) << 0;
    // Default-constructed facts match no table entry and give 0.
    QTest::newRow("failed version query") << PlatformFacts{} << 0;

    // Only the platform id differs from NT rows, so these rows prove the platform check comes
    // before the version table.
    PlatformFacts win98 = nt(4, 10, workstation, x86);
    win98.platformId = 1;
    QTest::newRow("Windows 98") << win98 << 0;
    PlatformFacts notNt = nt(6, 1, workstation, amd64);
    notNt.platformId = 1;
    QTest::newRow("known version outside NT gets no offset") << notNt << 0;
}

void PlatformCodeTest::platformCode()
{
    QFETCH(PlatformFacts, facts);
    QFETCH(int, code);
    QCOMPARE(GetPlatformCode(facts), code);
}

void PlatformCodeTest::modemInfForSystem_data()
{
    QTest::addColumn<PlatformFacts>("facts");
    QTest::addColumn<QString>("fileName");

    // The INF follows the processor reported in the facts, not the pointer size of this build.
    // Version 6.2 gets code 0 and so gets the 32-bit file.
    QTest::newRow("32-bit 7") << nt(6, 1, workstation, x86) << "modem_inf_32.inf";
    QTest::newRow("64-bit 7, whatever the build") << nt(6, 1, workstation, amd64) << "modem_inf_64.inf";
    QTest::newRow("x64 XP") << nt(5, 2, workstation, amd64) << "modem_inf_64.inf";
    QTest::newRow("Itanium") << nt(6, 0, server, ia64) << "modem_inf_64.inf";
    QTest::newRow("8 on x64 counts as 32-bit") << nt(6, 2, workstation, amd64) << "modem_inf_32.inf";
}

void PlatformCodeTest::modemInfForSystem()
{
    QFETCH(PlatformFacts, facts);
    QFETCH(QString, fileName);
    const QString path = QString::fromStdString(GetModemINFLocation("C:\\Tessaris", GetPlatformCode(facts)));
    QCOMPARE(path, "C:\\Tessaris\\drivers\\" + fileName);
}

void PlatformCodeTest::modemInfLocation_data()
{
    QTest::addColumn<QString>("applicationDir");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("path");

    const QString dir = "C:\\Program Files\\Tessaris";
    // Codes below 20 select the 32-bit INF and codes of 20 or more the 64-bit one, as the rows for
    // 19 and 20 mark. Code 0 falls on the 32-bit side.
    QTest::newRow("code 10") << dir << 10 << dir + "\\drivers\\modem_inf_32.inf";
    QTest::newRow("code 19 is the last 32-bit") << dir << 19 << dir + "\\drivers\\modem_inf_32.inf";
    QTest::newRow("code 20 is the first 64-bit") << dir << 20 << dir + "\\drivers\\modem_inf_64.inf";
    QTest::newRow("code 30") << dir << 30 << dir + "\\drivers\\modem_inf_64.inf";
    QTest::newRow("code 48") << dir << 48 << dir + "\\drivers\\modem_inf_64.inf";
    QTest::newRow("unknown system") << dir << 0 << dir + "\\drivers\\modem_inf_32.inf";
    // Every '/' becomes a backslash, including the leading pair of a share path. The drivers
    // folder is appended after a single backslash.
    QTest::newRow("forward slashes") << "C:/Program Files/Tessaris" << 30
                                     << "C:\\Program Files\\Tessaris\\drivers\\modem_inf_64.inf";
    QTest::newRow("mixed separators") << "C:/Program Files\\Tessaris/bin" << 10
                                      << "C:\\Program Files\\Tessaris\\bin\\drivers\\modem_inf_32.inf";
    QTest::newRow("network share") << "//server/share/Tessaris" << 10
                                   << "\\\\server\\share\\Tessaris\\drivers\\modem_inf_32.inf";
    // Non-ASCII characters pass through unchanged.
    QTest::newRow("non-ASCII folder kept") << QString::fromUtf8("C:/Programme/Tessaris Übersicht") << 10
                                           << QString::fromUtf8("C:\\Programme\\Tessaris Übersicht\\drivers\\modem_inf_32.inf");
}

void PlatformCodeTest::modemInfLocation()
{
    QFETCH(QString, applicationDir);
    QFETCH(int, code);
    QFETCH(QString, path);
    QCOMPARE(QString::fromStdString(GetModemINFLocation(applicationDir.toStdString(), code)), path);
}

void PlatformCodeTest::installerLocation_data()
{
    QTest::addColumn<QString>("applicationDir");
    QTest::addColumn<QString>("path");

    // The installer path uses the same separator rule and drivers folder as the INF path.
    QTest::newRow("backslashes") << "C:\\Tessaris" << "C:\\Tessaris\\drivers\\InstallDriver.exe";
    QTest::newRow("forward slashes") << "C:/Program Files/Tessaris"
                                     << "C:\\Program Files\\Tessaris\\drivers\\InstallDriver.exe";
}

void PlatformCodeTest::installerLocation()
{
    QFETCH(QString, applicationDir);
    QFETCH(QString, path);
    QCOMPARE(QString::fromStdString(driverInstallerLocation(applicationDir.toStdString())), path);
}

void PlatformCodeTest::pathBuffer_data()
{
    QTest::addColumn<int>("pathLength");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<bool>("fits");

    // A path fits only when its length is less than the capacity, which leaves room for the
    // terminating zero: 260 characters fit in 261 but not in 260.
    QTest::newRow("empty path") << 0 << 261 << true;
    QTest::newRow("260 characters in 261") << 260 << 261 << true;
    QTest::newRow("259 characters in 260") << 259 << 260 << true;
    QTest::newRow("no room for the zero") << 260 << 260 << false;
    QTest::newRow("longer than the buffer") << 300 << 261 << false;
}

void PlatformCodeTest::pathBuffer()
{
    QFETCH(int, pathLength);
    QFETCH(int, capacity);
    QFETCH(bool, fits);

    std::u16string path(static_cast<std::size_t>(pathLength), u'p');
    // One slot past the capacity shows the fill stays inside the buffer.
    std::vector<char16_t> buffer(static_cast<std::size_t>(capacity) + 1, u'#');

    QCOMPARE(fillPathBuffer(path, buffer.data(), static_cast<std::size_t>(capacity)), fits);

    // On success every slot after the path is zero. On failure the whole capacity is zeroed, so no
    // partial path is left behind, and the extra slot stays untouched.
    const std::size_t copied = fits ? path.size() : 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(capacity); ++i)
        QCOMPARE(buffer[i], i < copied ? u'p' : u'\0');
    QCOMPARE(buffer.back(), u'#');
}

void PlatformCodeTest::pathBufferSizeOfThisBuild()
{
    // The size depends on pointer width, 260 on 64-bit builds and 261 otherwise, so this checks
    // only the build it runs in.
    QCOMPARE(pathBufferSize, sizeof(void*) == 8 ? std::size_t(260) : std::size_t(261));
}

void PlatformCodeTest::utf16_data()
{
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<QString>("text");

    // Valid sequences of two to four bytes must decode, a four-byte one into a surrogate pair. An
    // invalid byte becomes one U+FFFD each, so a cut-off three-byte sequence gives two, an
    // overlong form gives two and never yields a separator, and an encoded surrogate gives three.
    const QString replacement(QChar(0xFFFD));
    QTest::newRow("ASCII") << QByteArray("C:\\Tessaris") << "C:\\Tessaris";
    QTest::newRow("two-byte") << QByteArray("\xC3\x9C") << QString::fromUtf8("Ü");
    QTest::newRow("three-byte") << QByteArray("\xE2\x82\xAC") << QString::fromUtf8("€");
    QTest::newRow("four-byte becomes a surrogate pair") << QByteArray("a\xF0\x9F\x93\xB1z")
                                                        << QString::fromUtf8("a\xF0\x9F\x93\xB1z");
    QTest::newRow("stray continuation byte") << QByteArray("a\x80z") << "a" + replacement + "z";
    QTest::newRow("cut-off sequence at the end") << QByteArray("a\xE2\x82") << "a" + replacement + replacement;
    QTest::newRow("overlong slash is not a separator") << QByteArray("\xC0\xAF") << replacement + replacement;
    QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80") << replacement + replacement + replacement;
}

void PlatformCodeTest::utf16()
{
    QFETCH(QByteArray, utf8);
    QFETCH(QString, text);
    // The explicit size hands every byte of the QByteArray to toUtf16.
    QCOMPARE(fromUtf16(toUtf16(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())))), text);
}

QTEST_APPLESS_MAIN(PlatformCodeTest)
#include "tst_platformcode.moc"
