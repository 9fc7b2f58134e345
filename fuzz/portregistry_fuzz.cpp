// The port registry's files: whatever an emulator (or anyone able to write
// to the folder) left there is read as a port or passed over.
//
// Input: the file.

#include "fuzzinput.h"
#include "linux/portregistry.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdlib>

namespace {

// Qt's JSON reader is not instrumented, so the fuzzer would see no
// difference between noise and a registry entry; these branches tell it
// which inputs reach the fields, and which values are unusual.
int shapeOf(const QByteArray& json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isObject())
        return 0;
    int shape = 1;
    const QJsonObject o = doc.object();
    for (auto it = o.begin(); it != o.end(); ++it) {
        const QJsonValue v = it.value();
        if (it.key() == QLatin1String("device"))
            shape += v.isString() ? (v.toString().isEmpty() ? 2 : 4) : 8;
        else if (it.key() == QLatin1String("friendlyName"))
            shape += v.isString() ? 16 : 32;
        else if (it.key() == QLatin1String("pid")) {
            const double pid = v.toDouble();
            if (!v.isDouble())
                shape += 64;
            else if (std::fabs(pid) > 9.2e18)
                shape += 128;
            else if (std::fabs(pid) > 2147483647.0)
                shape += 256;
            else if (pid != std::floor(pid))
                shape += 512;
            else if (pid <= 0)
                shape += 1024;
            else
                shape += 2048;
        }
    }
    return shape;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzInput::silenceQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string json(reinterpret_cast<const char*>(data), size);
    const std::optional<tessaris::platform::RegisteredPort> port = tessaris::platform::parseRegisteredPort(json, 3);
    if (port && (port->device.empty() || port->number != 3))
        std::abort();
    // The shape only steers the search; it is never negative.
    if (shapeOf(QByteArray::fromStdString(json)) < 0)
        std::abort();
    return 0;
}
