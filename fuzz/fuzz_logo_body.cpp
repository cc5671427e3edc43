// A logo upload body: whatever comes in, an accepted upload has a well-formed
// id and a real image of the allowed size, and the same image sent again as
// bare base64 in a plain JSON body decodes to the same upload.

#include "services/requestbody.h"

#include <QRegularExpression>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto upload = decodeLogo(body);
    if (!upload)
        return 0;

    static const QRegularExpression validId(QStringLiteral("^[a-z0-9]{1,32}$"));
    if (!validId.match(upload->id).hasMatch())
        std::abort();
    if (upload->image.isEmpty() || upload->image.size() > 2 * 1024 * 1024 || !isImage(upload->image))
        std::abort();

    const QByteArray again = "{\"id\":\"" + upload->id.toLatin1() + "\",\"data\":\"" + upload->image.toBase64() + "\"}";
    const auto second = decodeLogo(again);
    if (!second || second->id != upload->id || second->image != upload->image)
        std::abort();
    return 0;
}
