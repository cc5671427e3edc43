// A state push body: decoded to a JSON object, then read as a display payload.
// Only a FormatError may come out (the server answers it 400); anything else
// would be a 500 for the till's own input.

#include "models/displaypayload.h"
#include "models/formaterror.h"
#include "services/requestbody.h"

#include <cstdlib>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    DisplayPayload payload;
    try {
        payload = DisplayPayload::fromJson(decodeBody(body));
    } catch (const FormatError &) {
        return 0;
    }

    // What the screens rely on in every accepted payload.
    const bool hasState = payload.state == DisplayState::idle || payload.state == DisplayState::order
        || payload.state == DisplayState::paid;
    if (!hasState || (payload.state != DisplayState::idle && !payload.order))
        std::abort();
    if (payload.adUrls) {
        for (const QString &url : *payload.adUrls) {
            if (!url.startsWith(QLatin1String("http")))
                std::abort();
        }
    } else if (payload.adSeconds != 8) {
        std::abort();
    }
    if (payload.order && payload.order->client) {
        const QString &name = payload.order->client->name;
        if (name.isEmpty() || name != name.trimmed())
            std::abort();
    }
    return 0;
}
